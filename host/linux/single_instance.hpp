#pragma once
// One instance per user. With a session bus, GtkApplication's D-Bus name does the work; without
// one, a lock file decides who runs, and a Unix socket beside it carries the second start's
// request to show the main window.
#include <functional>
#include <memory>
#include <string>

namespace plova::linux_host {

bool session_bus_available();

class LockFileInstance {
 public:
  enum class Outcome { Primary, AlreadyRunning };

  // Takes the per-user lock. On Outcome::Primary the returned object keeps the lock and calls
  // `on_second_start` on the main loop whenever another start knocks. On AlreadyRunning the
  // running instance has been asked to show its main window.
  static std::pair<Outcome, std::unique_ptr<LockFileInstance>> acquire(std::function<void()> on_second_start);

  ~LockFileInstance();
  LockFileInstance(const LockFileInstance&) = delete;
  LockFileInstance& operator=(const LockFileInstance&) = delete;

  // Starts answering knocks; called once the main loop runs.
  void listen();

 private:
  LockFileInstance(int lock_fd, std::string socket_path, std::function<void()> on_second_start);
  struct Listener;
  int lock_fd_;
  std::string socket_path_;
  std::function<void()> on_second_start_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace plova::linux_host
