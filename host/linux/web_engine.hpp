#pragma once
// The one web context every window shares: persistent website data in the per-user data
// folder (so local storage is common to all windows), the private "plova" scheme serving the
// embedded client, and the local backend's certificate when this build has one.
#include <webkit2/webkit2.h>

#include <string>

#include "core/content_policy.hpp"
#include "linux/gobject_ptr.hpp"

namespace plova::linux_host {

class WebEngine {
 public:
  // Throws HostError when the engine cannot be set up from this build's configuration.
  WebEngine();

  WebKitWebContext* context() const { return context_.get(); }
  const std::string& content_policy() const { return content_policy_; }
  const PolicySources& policy_sources() const { return policy_sources_; }
  const std::string& data_directory() const { return data_directory_; }

 private:
  std::string data_directory_;
  PolicySources policy_sources_;
  std::string content_policy_;
  GObjectPtr<WebKitWebsiteDataManager> data_manager_;
  GObjectPtr<WebKitWebContext> context_;
};

}  // namespace plova::linux_host
