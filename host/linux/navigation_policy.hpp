#pragma once
#include <webkit2/webkit2.h>

#include "core/content_policy.hpp"

namespace plova::linux_host {

// Keeps a view on the private origin: no new windows, and no top-level navigation away from
// "plova://app/" (outside links go through open_link instead). `sources` must outlive the view.
void guard_navigation(WebKitWebView* view, const PolicySources& sources);

}  // namespace plova::linux_host
