/*
 * Runs the HTTPS server: a Listener accepts TCP connections and gives each one a Session on its
 * own strand. The Session performs the TLS handshake, then loops: read one request, answer it,
 * read the next while keep-alive holds. Each request's header is read first, so
 * ServerSettings::spools_body can choose between an in-memory body capped at body_limit and a file
 * in spool_dir capped at spool_limit. Parsed requests go to the Router on the worker pool, and the
 * Response comes back to the connection's strand as a Beast message for writing. Upgrade requests
 * are given to the router's upgrade handler instead.
 */
#include "http/server.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <thread>

namespace plova::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// Bounds the wait for each request header and for each write; the handshake uses 15 seconds and
// the closing shutdown 5 seconds instead.
constexpr auto kIdleTimeout = std::chrono::seconds(60);

// One TLS connection. Every async callback captures shared_from_this, so the session lives while
// an operation is pending and is released once a handler returns without starting another. Per
// request, header_parser_ is moved into either parser_ or file_parser_ once the header has been
// seen.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // The peer address is read once; if the socket cannot report it, remote_ stays empty and the
  // router gets an empty string.
  Session(tcp::socket socket, ssl::context& tls, const Router& router, asio::thread_pool& workers,
          const ServerSettings& settings)
      : stream_(std::move(socket), tls), router_(router), workers_(workers), settings_(settings) {
    beast::error_code ec;
    auto endpoint = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
    if (!ec) remote_ = endpoint.address().to_string();
  }

  void start() {
    // The socket's executor is the strand the Listener made for it, so dispatching here keeps all
    // stream work on that strand.
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->handshake(); });
  }

 private:
  void handshake() {
    // When the 15-second timer expires, the tcp_stream cancels the handshake and the callback sees
    // an error; nothing more is started, so the session is released.
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(15));
    stream_.async_handshake(ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->read();
    });
  }

  void read() {
    // A fresh header parser for every request, since a Beast parser parses one message only.
    header_parser_.emplace();
    header_parser_->header_limit(64 * 1024);
    // The body limit depends on where the body goes; it is set on the parser that reads it.
    header_parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // The idle timeout covers both waiting for the next request on a kept-alive connection and
    // reading its header.
    beast::get_lowest_layer(stream_).expires_after(kIdleTimeout);
    bhttp::async_read_header(stream_, buffer_, *header_parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_header(ec);
    });
  }

  void on_header(beast::error_code ec) {
    // end_of_stream means the client closed between requests; any other error drops the connection
    // without an answer.
    if (ec == bhttp::error::end_of_stream) return close();
    if (ec) return;
    // spools_body decides from the header alone, before any body bytes are read.
    if (settings_.spools_body && settings_.spools_body(header_parser_->get())) return read_to_file();
    // Moving the header parser into a string_body parser keeps the parsed header and the bytes
    // already buffered in buffer_.
    parser_.emplace(std::move(*header_parser_));
    parser_->body_limit(settings_.body_limit);
    bhttp::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_read(ec);
    });
  }

  void on_read(beast::error_code ec) {
    if (ec == bhttp::error::end_of_stream) return close();
    // An oversized body gets a 413 and the connection is closed after it instead of being reused.
    if (ec == bhttp::error::body_limit) return write(plain_error(413, "request body too large"), false);
    if (ec) return;
    // The request moves into a shared_ptr so the worker task can use it after this handler has
    // returned.
    auto request = std::make_shared<HttpRequest>(parser_->release());
    // The timer is off while a worker builds the answer, so slow database work cannot time out the
    // connection; write arms it again.
    beast::get_lowest_layer(stream_).expires_never();
    // Upgrades are handled right here on the strand, not on the worker pool.
    if (beast::websocket::is_upgrade(*request)) return upgrade(std::move(*request));
    // respond runs on the worker and posts the finished message back to the strand.
    asio::post(workers_, [self = shared_from_this(), request] {
      self->respond(self->router_.dispatch(*request, self->remote_), *request);
    });
  }

  // Large uploads go straight to a file in the spool folder; the module reads them from there and the
  // file is removed once the answer is ready.
  void read_to_file() {
    // One counter for all sessions, atomic because sessions run on several io threads; with the
    // process id it makes each name distinct, e.g. pid 4242 and the third upload give
    // "upload-4242-3" in spool_dir.
    static std::atomic<unsigned long long> counter{0};
    spool_path_ = settings_.spool_dir + "/upload-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    file_parser_.emplace(std::move(*header_parser_));
    file_parser_->body_limit(settings_.spool_limit);
    beast::error_code ec;
    // If the file cannot be created (missing or unwritable spool_dir), the client gets 500 and the
    // connection closes.
    file_parser_->get().body().open(spool_path_.c_str(), beast::file_mode::write, ec);
    if (ec) return write(plain_error(500, "cannot store the upload"), false);
    // A client that sent Expect: 100-continue waits for the interim response before sending the
    // body, so that is written first.
    if (auto expect = file_parser_->get().find(bhttp::field::expect);
        expect != file_parser_->get().end() && beast::iequals(expect->value(), "100-continue")) {
      // The interim response lives in a shared_ptr captured by the callback, so it outlives the
      // async write.
      auto go_on = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, 11);
      return bhttp::async_write(stream_, *go_on, [self = shared_from_this(), go_on](beast::error_code ec, std::size_t) {
        if (!ec) self->read_file_body();
      });
    }
    read_file_body();
  }

  void read_file_body() {
    bhttp::async_read(stream_, buffer_, *file_parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_file_read(ec);
    });
  }

  void on_file_read(beast::error_code ec) {
    // spool_path_ is moved out, leaving the member empty for the next request on this connection;
    // the local copy travels to the worker.
    std::string spooled = std::move(spool_path_);
    if (ec) {
      // On any read error the partial file is closed and deleted; only the size limit gets an
      // answer, other errors end the session silently.
      file_parser_->get().body().close();
      std::remove(spooled.c_str());
      if (ec == bhttp::error::body_limit) {
        return write(plain_error(413, "The object exceeded the maximum allowed size"), false);
      }
      return;
    }
    // The file body is closed, and only the header part (base) becomes the HttpRequest, whose
    // string body is empty; the module finds the data through body_file.
    auto message = file_parser_->release();
    message.body().close();
    auto request = std::make_shared<HttpRequest>(std::move(message.base()));
    beast::get_lowest_layer(stream_).expires_never();
    asio::post(workers_, [self = shared_from_this(), request, spooled] {
      Response response = self->router_.dispatch(*request, self->remote_, spooled);
      // The spool file is deleted right after dispatch returns, before the answer is written, so a
      // module cannot use it once it has answered.
      std::remove(spooled.c_str());
      self->respond(std::move(response), *request);
    });
  }

  // Runs on a worker: turns the module's answer into a message and queues it on the connection.
  void respond(Response response, const HttpRequest& request) {
    bool keep_alive = request.keep_alive();
    bool head = request.method() == bhttp::verb::head;
    // A file answer to anything but HEAD streams from disk with file_body; scan mode opens the
    // file for reading.
    if (!response.file.empty() && !head) {
      auto message = std::make_shared<bhttp::response<bhttp::file_body>>(bhttp::status(response.status), request.version());
      beast::error_code ec;
      message->body().open(response.file.c_str(), beast::file_mode::scan, ec);
      if (!ec) {
        message->set(bhttp::field::server, "plova-backend");
        if (!response.content_type.empty()) message->set(bhttp::field::content_type, response.content_type);
        for (auto& [name, value] : response.headers) message->insert(name, value);
        message->keep_alive(keep_alive);
        // prepare_payload sets Content-Length from the opened file's size.
        message->prepare_payload();
        // respond runs on a worker thread, so the write is posted to the stream's strand; the
        // stream is touched only there.
        asio::post(stream_.get_executor(), [self = shared_from_this(), message] { self->write(message, message->keep_alive()); });
        return;
      }
      // A file that cannot be opened turns the answer into a JSON 404, which then takes the string
      // path below.
      response = Response::json(404, {{"statusCode", "404"}, {"error", "not_found"}, {"message", "Object not found"}});
    }
    // For HEAD with a file answer, the header still states the file's length: e.g. a 5000-byte
    // file gives Content-Length 5000 over an empty body. A size lookup error leaves 0, and the
    // string body's length stands.
    std::uint64_t file_size = 0;
    if (!response.file.empty()) {
      std::error_code size_error;
      file_size = std::filesystem::file_size(response.file, size_error);
    }
    auto message = to_message(std::move(response), request.version(), keep_alive, head);
    if (file_size > 0) message->content_length(file_size);
    asio::post(stream_.get_executor(), [self = shared_from_this(), message] { self->write(message, message->keep_alive()); });
  }

  // Hands the connection to the module that speaks the upgraded protocol; this session ends here.
  void upgrade(HttpRequest request) {
    Response refusal;
    const UpgradeHandler* handler = router_.upgrade_handler(request, refusal);
    // A refused upgrade gets the router's answer and the connection closes; otherwise the stream
    // moves into the handler, and this session, with no pending operation, is released when the
    // last shared_ptr drops.
    if (!handler) return write(to_message(std::move(refusal), request.version(), false, false), false);
    (*handler)(std::move(stream_), std::move(request), remote_);
  }

  // Answer for problems found while reading, before the router is involved: the JSON {"message":
  // text}, always closing the connection. Callers pass fixed literals, placed between the quotes
  // as they are.
  std::shared_ptr<bhttp::response<bhttp::string_body>> plain_error(unsigned status, const char* text) {
    auto res = std::make_shared<bhttp::response<bhttp::string_body>>(bhttp::status(status), 11);
    res->set(bhttp::field::content_type, "application/json");
    res->body() = std::string(R"({"message":")") + text + "\"}";
    res->keep_alive(false);
    res->prepare_payload();
    return res;
  }

  // prepare_payload runs before a HEAD body is cleared, so Content-Length still states the length
  // the GET answer would have.
  std::shared_ptr<bhttp::response<bhttp::string_body>> to_message(Response r, unsigned version, bool keep_alive, bool head) {
    auto res = std::make_shared<bhttp::response<bhttp::string_body>>(bhttp::status(r.status), version);
    res->set(bhttp::field::server, "plova-backend");
    if (!r.content_type.empty()) res->set(bhttp::field::content_type, r.content_type);
    for (auto& [name, value] : r.headers) res->insert(name, value);
    res->keep_alive(keep_alive);
    res->body() = std::move(r.body);
    res->prepare_payload();
    if (head) res->body().clear();
    return res;
  }

  template <class Message>
  void write(std::shared_ptr<Message> res, bool keep_alive) {
    beast::get_lowest_layer(stream_).expires_after(kIdleTimeout);
    bhttp::async_write(stream_, *res, [self = shared_from_this(), res, keep_alive](beast::error_code ec, std::size_t) {
      if (ec) return;
      if (!keep_alive) return self->close();
      self->read();
    });
  }

  void close() {
    // Shutdown gets 5 seconds, its result is ignored, and the session is released when the
    // callback returns.
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
    stream_.async_shutdown([self = shared_from_this()](beast::error_code) {});
  }

  beast::ssl_stream<beast::tcp_stream> stream_;
  // Borrowed from run_server; the session does not own these.
  const Router& router_;
  asio::thread_pool& workers_;
  const ServerSettings& settings_;
  // Holds bytes read past the current message; it is kept across requests so data the client sent
  // early is not lost.
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::empty_body>> header_parser_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::optional<bhttp::request_parser<bhttp::file_body>> file_parser_;
  std::string spool_path_;
  std::string remote_;
};

// Accepts connections in a loop; each accepted socket gets its own strand, so one Session's
// handlers never run at the same time.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& io, ssl::context& tls, tcp::endpoint endpoint, const Router& router,
           asio::thread_pool& workers, const ServerSettings& settings)
      : io_(io), tls_(tls), acceptor_(asio::make_strand(io)), router_(router), workers_(workers), settings_(settings) {
    acceptor_.open(endpoint.protocol());
    // Each setup call throws on failure; reuse_address lets a restart bind a port still in
    // TIME_WAIT.
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
  }

  void accept() {
    acceptor_.async_accept(asio::make_strand(io_), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      if (!ec) {
        // no_delay turns off Nagle's algorithm so small answers go out at once.
        socket.set_option(tcp::no_delay(true));
        std::make_shared<Session>(std::move(socket), self->tls_, self->router_, self->workers_, self->settings_)->start();
      }
      // Accept errors other than cancellation are skipped and accepting goes on;
      // operation_aborted, seen when the acceptor closes, ends the loop.
      if (ec != asio::error::operation_aborted) self->accept();
    });
  }

 private:
  asio::io_context& io_;
  ssl::context& tls_;
  tcp::acceptor acceptor_;
  const Router& router_;
  asio::thread_pool& workers_;
  const ServerSettings& settings_;
};

}  // namespace

// Loads the TLS certificate and key from PEM files and starts the listener. It runs the io_context
// on io_threads threads, the caller included, until SIGINT or SIGTERM, then stops and joins the
// worker pool.
void run_server(const ServerSettings& settings, const Router& router) {
  ssl::context tls(ssl::context::tls_server);
  // Turning off SSLv2, SSLv3, TLS 1.0 and TLS 1.1 leaves TLS 1.2 and newer.
  tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                  ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
  tls.use_certificate_chain_file(settings.certificate_file);
  tls.use_private_key_file(settings.private_key_file, ssl::context::pem);

  asio::io_context io(int(settings.io_threads));
  asio::thread_pool workers(settings.worker_threads);
  auto endpoint = tcp::endpoint(asio::ip::make_address(settings.address), settings.port);
  std::make_shared<Listener>(io, tls, endpoint, router, workers, settings)->accept();

  asio::signal_set signals(io, SIGINT, SIGTERM);
  // stop makes every io.run() return, in the extra threads as well as the caller's.
  signals.async_wait([&](beast::error_code, int) { io.stop(); });
  std::cerr << "plova-backend listening on https://" << settings.address << ":" << settings.port << std::endl;

  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread runs the io_context too: io_threads 2 adds one thread.
  for (unsigned i = 1; i < settings.io_threads; ++i) threads.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& t : threads) t.join();
  // The worker pool is stopped only after all io threads have returned.
  workers.stop();
  workers.join();
}

}  // namespace plova::http
