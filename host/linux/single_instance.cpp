/*
 * Keeps one instance per user when there is no session bus. acquire takes an exclusive,
 * non-blocking flock on a lock file in the user's runtime folder. A start that loses connects to
 * the Unix socket beside that file and writes "show". The winner keeps the lock descriptor for the
 * object's lifetime. listen, called later, opens the socket and runs on_second_start for each
 * incoming connection. The destructor stops the listener, removes the socket file and closes the
 * descriptor, which frees the lock for the next start.
 */
#include "linux/single_instance.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/app_identity.hpp"
#include "linux/gobject_ptr.hpp"

namespace plova::linux_host {
namespace {

// Joins the runtime folder with the app identifier plus the suffix, so the lock and the socket
// share one name stem; the result is copied into a std::string on return.
std::string runtime_path(const char* suffix) {
  GCharPtr path(g_build_filename(g_get_user_runtime_dir(), (std::string(kAppIdentifier) + suffix).c_str(), nullptr));
  return path.get();
}

// Asks the running instance to show its main window. It may have taken the lock a moment ago
// and not be listening yet, so a refused connection is retried for a short while.
void knock(const std::string& socket_path) {
  auto client = adopt(g_socket_client_new());
  auto address = adopt(g_unix_socket_address_new(socket_path.c_str()));
  // Fifty attempts 100 ms apart give a new primary about five seconds to start listening; if no
  // attempt connects, the knock is dropped without any error.
  for (int attempt = 0; attempt < 50; ++attempt) {
    auto connection = adopt(g_socket_client_connect(client.get(), G_SOCKET_CONNECTABLE(address.get()), nullptr, nullptr));
    if (connection) {
      auto* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
      // The listener closes each connection without reading it, so the connection itself is the
      // request and the text is not checked.
      g_output_stream_write_all(out, "show\n", 5, nullptr, nullptr, nullptr);
      g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

// Reports only whether a session bus connection can be made; the error itself is not looked at.
bool session_bus_available() {
  GError* raw = nullptr;
  auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  return bus != nullptr;
}

struct LockFileInstance::Listener {
  GObjectPtr<GSocketService> service;
};

LockFileInstance::LockFileInstance(int lock_fd, std::string socket_path, std::function<void()> on_second_start)
    : lock_fd_(lock_fd), socket_path_(std::move(socket_path)), on_second_start_(std::move(on_second_start)) {}

// The socket file is removed only if listen ran; closing lock_fd_ releases the flock.
LockFileInstance::~LockFileInstance() {
  if (listener_) {
    g_socket_service_stop(listener_->service.get());
    g_socket_listener_close(G_SOCKET_LISTENER(listener_->service.get()));
    unlink(socket_path_.c_str());
  }
  close(lock_fd_);
}

std::pair<LockFileInstance::Outcome, std::unique_ptr<LockFileInstance>> LockFileInstance::acquire(
    std::function<void()> on_second_start) {
  g_mkdir_with_parents(g_get_user_runtime_dir(), 0700);
  const auto lock_path = runtime_path(".lock");
  const auto socket_path = runtime_path(".socket");
  // O_CLOEXEC keeps the locked descriptor out of child processes, which would otherwise share the
  // open file and hold the flock after this process ends.
  int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A failed open is handled like a lost lock: the start knocks and reports AlreadyRunning.
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    return {Outcome::Primary,
            std::unique_ptr<LockFileInstance>(new LockFileInstance(fd, socket_path, std::move(on_second_start)))};
  }
  if (fd >= 0) close(fd);
  knock(socket_path);
  return {Outcome::AlreadyRunning, nullptr};
}

void LockFileInstance::listen() {
  if (listener_) return;
  // Only the lock holder gets this far, so the socket file can't belong to a live instance.
  unlink(socket_path_.c_str());  // left behind by an instance that crashed
  listener_ = std::make_unique<Listener>();
  listener_->service = adopt(g_socket_service_new());
  auto address = adopt(g_unix_socket_address_new(socket_path_.c_str()));
  g_socket_listener_add_address(G_SOCKET_LISTENER(listener_->service.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, nullptr);
  g_signal_connect(listener_->service.get(), "incoming",
                   G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*, gpointer self) -> gboolean {
                     g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
                     static_cast<LockFileInstance*>(self)->on_second_start_();
                     // Returning TRUE tells GSocketService that the connection was handled.
                     return TRUE;
                   }),
                   this);
  g_socket_service_start(listener_->service.get());
}

}  // namespace plova::linux_host
