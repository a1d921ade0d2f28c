#include "linux/main_thread.hpp"

#include <glib.h>

#include <memory>

namespace plova::linux_host {

void run_on_main_thread(std::function<void()> work) {
  using Work = std::function<void()>;
  // Owned by GLib until the destroy notify below takes it back.
  auto* boxed = std::make_unique<Work>(std::move(work)).release();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { std::unique_ptr<Work>(static_cast<Work*>(data)); });
}

}  // namespace plova::linux_host
