#include "linux/navigation_policy.hpp"

#include <string_view>

#include "core/app_origin.hpp"

namespace plova::linux_host {
namespace {

// The engine asks here for frame navigations as well as top-level ones and does not say which
// is which. What the content policy lets a frame load (the video-call rooms, the web sites)
// passes here; everything else outside the private origin is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  const auto& sources = *static_cast<const PolicySources*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string_view target = uri ? uri : "";
      if (is_app_uri(target) || frame_navigation_allowed(target, sources)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      return FALSE;  // responses keep the engine's own handling
  }
}

// Load events are reported for the top-level document only, so this is where a top-level
// navigation that passed as a possible frame load is stopped.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  if (uri && is_app_uri(uri)) return;
  webkit_web_view_stop_loading(view);
  if (event == WEBKIT_LOAD_COMMITTED) webkit_web_view_load_uri(view, std::string(kAppPageUri).c_str());
}

// A refused top-level load must not replace the page with the engine's error page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*, gpointer) {
  return failing_uri && !is_app_uri(failing_uri);
}

// No view ever opens a second view of its own.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void guard_navigation(WebKitWebView* view, const PolicySources& sources) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<PolicySources*>(&sources));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace plova::linux_host
