#include "linux/web_engine.hpp"

#include "core/app_identity.hpp"
#include "core/app_origin.hpp"
#include "core/content_policy.hpp"
#include "core/host_error.hpp"
#include "core/web_origin.hpp"
#include "generated/build_settings.hpp"
#include "linux/app_scheme.hpp"

namespace plova::linux_host {
namespace {

std::string per_user_folder(const char* base) {
  GCharPtr path(g_build_filename(base, std::string(kAppIdentifier).c_str(), nullptr));
  return path.get();
}

// Trusts exactly the local backend's own certificate for its host, never "any certificate".
void trust_local_backend_certificate(WebKitWebContext* context) {
  if (build::kLocalCertificatePem.empty()) return;
  auto backend = parse_web_origin(build::kBackendUrl);
  if (!backend) throw HostError("The backend address of this build is not valid.");
  GError* raw = nullptr;
  const std::string pem(build::kLocalCertificatePem);
  auto certificate = adopt(g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), &raw));
  GErrorPtr error(raw);
  if (!certificate) throw HostError("The local backend certificate of this build can't be read.");
  std::string host = backend->host;
  if (host.starts_with('[')) host = host.substr(1, host.size() - 2);
  webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), host.c_str());
}

}  // namespace

WebEngine::WebEngine()
    : data_directory_(per_user_folder(g_get_user_data_dir())),
      policy_sources_{std::string(build::kBackendUrl), std::string(build::kWebsiteUrl),
                      std::string(build::kMakerWebsiteUrl), std::string(build::kVideoCallDomain)},
      content_policy_(content_security_policy(policy_sources_)) {
  const auto cache_directory = per_user_folder(g_get_user_cache_dir());
  data_manager_ = adopt(webkit_website_data_manager_new("base-data-directory", data_directory_.c_str(),
                                                        "base-cache-directory", cache_directory.c_str(), nullptr));
  context_ = adopt(webkit_web_context_new_with_website_data_manager(data_manager_.get()));
  if (!context_) throw HostError("The web engine can't be started.");

  // The scheme is secure (so pages get a secure context for media and crypto) and CORS-enabled
  // (so workers and fetch work on it), but deliberately not local: a local scheme would give
  // the pages file-like powers and break workers.
  auto* security = webkit_web_context_get_security_manager(context_.get());
  const std::string scheme(kAppScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  register_app_scheme(context_.get(), content_policy_);

  trust_local_backend_certificate(context_.get());
}

}  // namespace plova::linux_host
