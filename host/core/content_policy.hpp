#pragma once
// The Content-Security-Policy sent with every embedded file. It is derived from the build
// settings so that a hosted build and a local-backend build each allow exactly their own
// backend and web sites.
#include <string>
#include <string_view>

namespace plova {

struct PolicySources {
  std::string backend_url;        // e.g. "https://ref.supabase.co" or "https://127.0.0.1:54321"
  std::string website_url;        // the product's web site
  std::string maker_website_url;  // the maker's web site (allowed with and without "www.")
  std::string video_call_domain;  // e.g. "daily.co"; every subdomain may be framed
};

// Throws HostError when an address in the settings is not an absolute address.
std::string content_security_policy(const PolicySources& sources);

// Whether a frame may be navigated to `uri` under the policy's frame-src. The engine asks the
// host about frame navigations and top-level ones alike, so the host lets through exactly
// what the policy would let a frame load, plus the frames' own empty documents.
bool frame_navigation_allowed(std::string_view uri, const PolicySources& sources);

}  // namespace plova
