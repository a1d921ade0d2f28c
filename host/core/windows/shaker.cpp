/*
 * Runs a shake on a spawned worker: start claims the shared flag atomically, the worker walks the
 * window along shake_path, then clears the flag so a later start can run.
 */
#include "core/windows/shaker.hpp"

#include <thread>

#include "core/windows/shake_steps.hpp"

namespace plova {

Shaker::Shaker(Spawn spawn, Sleep sleep)
    : flag_(std::make_shared<std::atomic<bool>>(false)), spawn_(std::move(spawn)), sleep_(std::move(sleep)) {
  if (!spawn_) spawn_ = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
  if (!sleep_) sleep_ = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

bool Shaker::start(std::shared_ptr<MainWindowOps> window) {
  if (flag_->exchange(true)) return false;
  // The worker holds its own copies of the flag, window and sleep, so it can outlive this Shaker.
  spawn_([flag = flag_, window = std::move(window), sleep = sleep_] {
    if (auto start = window->outer_position_physical()) {
      const double scale = window->scale_factor().value_or(1.0);
      const auto path = shake_path(*start, scale);
      for (size_t i = 0; i < path.size(); ++i) {
        window->move_outer_physical(path[i]);
        // The last entry puts the window back where it started: nothing to hold after it.
        if (i + 1 < path.size()) sleep(kShakeStepTime);
      }
    }
    // Also cleared when the position could not be read, so a failed shake never blocks later ones.
    flag->store(false);
  });
  return true;
}

}  // namespace plova
