/*
 * Serves a line-based JSON control protocol on a Unix socket for tests. Operations sit in a table
 * from name to handler, filled through register_op during static initialization by the built-in
 * ops here and by other files. start reads PLOVA_TEST_CONTROL, listens on that path and reads each
 * connection one line at a time, asynchronously. handle_line parses the line, finds the op and
 * calls its handler with the HostRuntime saved in server and an answer callback; each call of that
 * callback writes one reply line. link_opener_for_tests can replace the real link opener with one
 * that records URIs for the opened_links op.
 */
#include "linux/test_hooks/test_control.hpp"

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "linux/gobject_ptr.hpp"
#include "linux/host_runtime.hpp"

namespace plova::linux_host::test_hooks {
namespace {

using nlohmann::json;

// A function-local static, so registrations from other files' static initializers find the table
// already built, in whatever order those files initialize.
std::map<std::string, OpHandler>& ops() {
  static std::map<std::string, OpHandler> table;
  return table;
}

class RecordingLinkOpener : public LinkOpener {
 public:
  bool open_uri(const std::string& uri) override {
    // The mutex lets open_uri and opened run on different threads.
    std::lock_guard lock(mutex_);
    opened_.push_back(uri);
    return true;
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

// Set only by link_opener_for_tests; while it is null, opened_links answers an empty array.
RecordingLinkOpener* recorder = nullptr;

struct Server {
  HostRuntime* runtime = nullptr;
  GObjectPtr<GSocketService> service;
  std::string path;
};
// start sets runtime before the service starts, so a handler never sees a null runtime.
Server server;

// One client connection: reads request lines and writes answer lines, in order.
struct Connection {
  GObjectPtr<GSocketConnection> socket;
  GObjectPtr<GDataInputStream> input;
};

void read_next(std::shared_ptr<Connection> connection);

void write_line(const std::shared_ptr<Connection>& connection, const json& answer) {
  // An indent of -1 keeps each answer on one line, as the protocol needs; the replace handler
  // keeps invalid UTF-8 in strings from throwing.
  auto text = answer.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  auto* out = g_io_stream_get_output_stream(G_IO_STREAM(connection->socket.get()));
  g_output_stream_write_all(out, text.data(), text.size(), nullptr, nullptr, nullptr);
}

void handle_line(const std::shared_ptr<Connection>& connection, const std::string& line) {
  // With exceptions off, bad JSON yields a discarded value, and the is_object check below rejects
  // it.
  auto request = json::parse(line, nullptr, false);
  // Captures the shared_ptr so that a handler answering later still writes to a live connection.
  auto answer = [connection](json result, std::string error) {
    if (error.empty())
      write_line(connection, {{"ok", true}, {"result", std::move(result)}});
    else
      write_line(connection, {{"ok", false}, {"error", std::move(error)}});
  };
  if (!request.is_object() || !request.contains("op") || !request["op"].is_string()) {
    answer(nullptr, "a request is a JSON object with an \"op\"");
    return;
  }
  auto it = ops().find(request["op"].get<std::string>());
  if (it == ops().end()) {
    answer(nullptr, "unknown op " + request["op"].get<std::string>());
    return;
  }
  // Only exceptions thrown before the handler returns are caught, such as at() on a missing field
  // or window_of's runtime_error; they become error answers.
  try {
    it->second(*server.runtime, request, answer);
  } catch (const std::exception& e) {
    answer(nullptr, e.what());
  }
}

void read_next(std::shared_ptr<Connection> connection) {
  // The C callback carries only a raw pointer, so a heap copy of the shared_ptr travels with it
  // and is taken back into a unique_ptr. The connection thus lives as long as a read is pending.
  auto* holder = new std::shared_ptr<Connection>(connection);
  g_data_input_stream_read_line_async(
      connection->input.get(), G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Connection>> kept(static_cast<std::shared_ptr<Connection>*>(data));
        gsize length = 0;
        GCharPtr line(g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, nullptr));
        if (!line) return;  // the test closed the connection
        handle_line(*kept, std::string(line.get(), length));
        // The next read is queued only after this line was handled, so requests on one connection
        // are taken in order.
        read_next(*kept);
      },
      holder);
}

json describe_window(HostWindow& w) {
  auto* widget = GTK_WIDGET(w.window());
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(w.window(), &width, &height);
  gtk_window_get_position(w.window(), &x, &y);
  json xid = nullptr;
  // An X window id exists only on X11; on other backends xid stays null.
  if (auto* gdk_window = gtk_widget_get_window(widget); gdk_window && GDK_IS_X11_WINDOW(gdk_window))
    xid = static_cast<unsigned long>(gdk_x11_window_get_xid(gdk_window));
  const char* uri = webkit_web_view_get_uri(w.view());
  return {
      {"label", w.label()},
      {"title", gtk_window_get_title(w.window()) ? gtk_window_get_title(w.window()) : ""},
      {"visible", static_cast<bool>(gtk_widget_get_visible(widget))},
      {"mapped", static_cast<bool>(gtk_widget_get_mapped(widget))},
      {"active", static_cast<bool>(gtk_window_is_active(w.window()))},
      {"width", width},
      {"height", height},
      {"x", x},
      {"y", y},
      {"xid", xid},
      {"uri", uri ? uri : ""},
  };
}

HostWindow& window_of(HostRuntime& rt, const json& request) {
  // Without a label, the op acts on "main".
  auto label = request.value("label", std::string("main"));
  auto* w = rt.windows->find(label);
  if (!w) throw std::runtime_error("no window labelled " + label);
  return *w;
}

void eval(HostRuntime& rt, const json& request, OpReply reply) {
  auto& w = window_of(rt, request);
  auto body = request.at("script").get<std::string>();
  // The reply moves to the heap for the async callback, which owns it and frees it after
  // answering.
  auto* kept = new OpReply(std::move(reply));
  // The body runs as an async function, so it may await and must `return` its answer.
  webkit_web_view_call_async_javascript_function(
      w.view(), body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<OpReply> answer(static_cast<OpReply*>(data));
        GError* raw = nullptr;
        auto value = adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw));
        GErrorPtr error(raw);
        if (!value) {
          (*answer)(nullptr, error ? error->message : "script failed");
          return;
        }
        // undefined has no JSON form, so it answers success with a null result.
        if (jsc_value_is_undefined(value.get())) {
          (*answer)(nullptr, "");
          return;
        }
        GCharPtr text(jsc_value_to_json(value.get(), 0));
        (*answer)(text ? json::parse(text.get(), nullptr, false) : json(nullptr), "");
      },
      kept);
}

// An immediately invoked lambda, so the built-in ops are registered while this file's statics are
// initialized.
const bool built_in_ops = [] {
  register_op("ping", [](HostRuntime&, const json&, OpReply reply) { reply({{"pid", getpid()}}, ""); });
  register_op("windows", [](HostRuntime& rt, const json&, OpReply reply) {
    json list = json::array();
    for (const auto& label : rt.windows->labels()) list.push_back(describe_window(*rt.windows->find(label)));
    reply(list, "");
  });
  register_op("eval", eval);
  register_op("open_window", [](HostRuntime& rt, const json& request, OpReply reply) {
    WindowConfig config;
    config.label = request.at("label").get<std::string>();
    // Without these fields the window is 390 x 720 and is shown, since show defaults to true.
    config.width = request.value("width", 390);
    config.height = request.value("height", 720);
    auto& w = rt.windows->open(config);
    if (request.value("show", true)) w.show_and_focus();
    reply(nullptr, "");
  });
  register_op("hide_window", [](HostRuntime& rt, const json& request, OpReply reply) {
    gtk_widget_hide(GTK_WIDGET(window_of(rt, request).window()));
    reply(nullptr, "");
  });
  register_op("close_window", [](HostRuntime& rt, const json& request, OpReply reply) {
    // gtk_window_close goes through delete-event, so a close handler may still keep the window
    // open.
    rt.windows->request_close(request.at("label").get<std::string>());
    reply(nullptr, "");
  });
  register_op("emit", [](HostRuntime& rt, const json& request, OpReply reply) {
    const auto event = request.at("event").get<std::string>();
    const auto payload = request.value("payload", json(nullptr));
    // With a label, the event goes to that one window; without one, it goes to every window.
    if (request.contains("label"))
      rt.windows->emit_to(request["label"].get<std::string>(), event, payload);
    else
      rt.windows->emit_to_all(event, payload);
    reply(nullptr, "");
  });
  register_op("opened_links", [](HostRuntime&, const json&, OpReply reply) {
    reply(recorder ? json(recorder->opened()) : json::array(), "");
  });
  register_op("host_state", [](HostRuntime& rt, const json&, OpReply reply) {
    const auto width = rt.state.settings.list_width();
    const auto session = rt.state.shared_session.get();
    const auto card = rt.state.popup.get();
    reply({{"close_to_tray", rt.state.settings.close_to_tray()},
           {"list_width", width ? json(*width) : json(nullptr)},
           {"shared_session", session ? json(*session) : json(nullptr)},
           {"popup_card", card ? json(*card) : json(nullptr)}},
          "");
  });
  register_op("quit", [](HostRuntime& rt, const json&, OpReply reply) {
    // The reply is written before quitting so that the test receives it.
    reply(nullptr, "");
    g_application_quit(G_APPLICATION(rt.app));
  });
  return true;
}();

}  // namespace

bool register_op(const std::string& name, OpHandler handler) {
  ops()[name] = std::move(handler);
  return true;
}

std::unique_ptr<LinkOpener> link_opener_for_tests(std::unique_ptr<LinkOpener> real) {
  const char* record = g_getenv("PLOVA_TEST_RECORD_LINKS");
  // Only the exact value "1" turns recording on; for any other value the real opener comes back
  // unchanged.
  if (!record || std::string(record) != "1") return real;
  auto replacement = std::make_unique<RecordingLinkOpener>();
  recorder = replacement.get();
  return replacement;
}

void start(HostRuntime& runtime) {
  const char* path = g_getenv("PLOVA_TEST_CONTROL");
  // Nothing listens when PLOVA_TEST_CONTROL is unset or empty.
  if (!path || !*path) return;
  (void)built_in_ops;
  server.runtime = &runtime;
  server.path = path;
  // Removes a socket file left at the path, since binding fails if the path exists.
  unlink(path);
  server.service = adopt(g_socket_service_new());
  auto address = adopt(g_unix_socket_address_new(path));
  GError* raw = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(server.service.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &raw)) {
    GErrorPtr error(raw);
    g_printerr("plova test control: can't listen on %s: %s\n", path, error ? error->message : "");
    return;
  }
  g_signal_connect(server.service.get(), "incoming",
                   G_CALLBACK(+[](GSocketService*, GSocketConnection* socket, GObject*, gpointer) -> gboolean {
                     auto connection = std::make_shared<Connection>();
                     // The connection is retained because reads continue after this signal handler
                     // returns.
                     connection->socket = retain(socket);
                     connection->input = adopt(
                         g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket))));
                     read_next(connection);
                     // Returning TRUE marks the connection as handled.
                     return TRUE;
                   }),
                   nullptr);
  g_socket_service_start(server.service.get());
}

}  // namespace plova::linux_host::test_hooks
