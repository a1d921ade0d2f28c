#pragma once
// Windows and web views belong to the main thread's event loop; work that may start on another
// thread (an asynchronous command answering, an event from a worker) is posted there.
#include <functional>

namespace plova::linux_host {

// Runs `work` now when called on the main loop's thread, otherwise queues it there.
void run_on_main_thread(std::function<void()> work);

}  // namespace plova::linux_host
