#pragma once
// Runs the nudge shake on a short-lived thread of its own. One process-wide flag keeps two
// shakes from overlapping: of two nudges arriving together only one starts a thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "core/windows/window_ops.hpp"

namespace plova {

class Shaker {
 public:
  using Spawn = std::function<void(std::function<void()>)>;
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  // By default each shake runs on a detached std::thread and really sleeps between steps;
  // tests pass their own.
  explicit Shaker(Spawn spawn = {}, Sleep sleep = {});

  // Starts a shake of `window` unless one is running; false when one already was.
  bool start(std::shared_ptr<MainWindowOps> window);
  bool running() const { return flag_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;  // shared with the running thread, which may outlive this
  Spawn spawn_;
  Sleep sleep_;
};

}  // namespace plova
