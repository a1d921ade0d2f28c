/*
 * Builds the Content-Security-Policy text from four build-setting addresses and answers whether a
 * frame may navigate to an address. Each setting is parsed into an origin by origin_of.
 * backend_sources, maker_sources and video_call_source widen the origins into source expressions,
 * append_unique removes repeats, and directive joins them. frame_navigation_allowed rebuilds the
 * frame list on each call and matches the target against it with source_matches. source_matches
 * understands only the two forms that this list produces.
 */
#include "core/content_policy.hpp"

#include <algorithm>
#include <vector>

#include "core/host_error.hpp"
#include "core/web_origin.hpp"

namespace plova {
namespace {

WebOrigin origin_of(const std::string& url, const char* setting) {
  auto origin = parse_web_origin(url);
  // Throws instead of returning a partial policy, and names the setting so the failing one can be
  // found.
  if (!origin) throw HostError(std::string("The build setting ") + setting + " is not a web address.");
  return *origin;
}

// A hosted backend lives on a subdomain of its provider's domain (ref.supabase.co), and
// storage, realtime and functions may use sibling subdomains, so the whole parent domain is
// allowed. A local backend is an address and port: only that exact origin is allowed.
std::vector<std::string> backend_sources(const WebOrigin& backend, std::initializer_list<const char*> schemes) {
  std::vector<std::string> out;
  if (backend.is_address_or_localhost()) {
    for (auto scheme : schemes) out.push_back(backend.text_with_scheme(scheme));
    return out;
  }
  std::string domain = backend.host;
  if (std::count(domain.begin(), domain.end(), '.') >= 2) domain = domain.substr(domain.find('.') + 1);
  for (auto scheme : schemes) out.push_back(std::string(scheme) + "://*." + domain);
  return out;
}

std::vector<std::string> maker_sources(const WebOrigin& maker) {
  std::vector<std::string> out{maker.text()};
  // An address or localhost origin has no www twin.
  if (maker.is_address_or_localhost()) return out;
  WebOrigin other = maker;
  if (other.host.starts_with("www."))
    other.host = other.host.substr(4);
  else
    other.host = "www." + other.host;
  out.push_back(other.text());
  return out;
}

std::string video_call_source(std::string domain) {
  if (auto sep = domain.find("://"); sep != std::string::npos) domain = domain.substr(sep + 3);
  while (!domain.empty() && domain.back() == '/') domain.pop_back();
  if (domain.empty()) throw HostError("The build setting videoCallDomain is empty.");
  return "https://*." + domain;
}

void append_unique(std::vector<std::string>& list, const std::vector<std::string>& more) {
  for (const auto& s : more) {
    // Keeps first-seen order and skips exact repeats, for example when websiteUrl and
    // makerWebsiteUrl share an origin.
    if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
  }
}

std::string directive(const char* name, const std::vector<std::string>& sources) {
  std::string out = name;
  for (const auto& s : sources) out += " " + s;
  return out;
}

std::vector<std::string> frame_sources(const PolicySources& sources) {
  std::vector<std::string> frame{video_call_source(sources.video_call_domain)};
  append_unique(frame, {origin_of(sources.website_url, "websiteUrl").text()});
  append_unique(frame, maker_sources(origin_of(sources.maker_website_url, "makerWebsiteUrl")));
  return frame;
}

// Matches one CSP source expression of the forms this policy uses: "https://host[:port]"
// or "https://*.domain".
bool source_matches(const std::string& source, const WebOrigin& target) {
  constexpr std::string_view kWildcard = "https://*.";
  if (source.starts_with(kWildcard)) {
    const std::string suffix = source.substr(kWildcard.size() - 1);  // ".domain"
    return target.scheme == "https" && target.port.empty() && target.host.size() > suffix.size() &&
           target.host.ends_with(suffix);
  }
  auto allowed = parse_web_origin(source);
  // Exact sources need scheme, host and port all to match, and an empty port matches only an empty
  // port.
  return allowed && allowed->scheme == target.scheme && allowed->host == target.host && allowed->port == target.port;
}

}  // namespace

bool frame_navigation_allowed(std::string_view uri, const PolicySources& sources) {
  // The frames' own empty documents have no origin to parse, so they are let through before
  // parsing.
  if (uri == "about:blank" || uri == "about:srcdoc") return true;
  auto target = parse_web_origin(uri);
  if (!target) return false;
  for (const auto& source : frame_sources(sources)) {
    if (source_matches(source, *target)) return true;
  }
  return false;
}

std::string content_security_policy(const PolicySources& sources) {
  const WebOrigin backend = origin_of(sources.backend_url, "backendUrl");
  const WebOrigin website = origin_of(sources.website_url, "websiteUrl");
  const WebOrigin maker = origin_of(sources.maker_website_url, "makerWebsiteUrl");

  std::vector<std::string> media{"'self'", "blob:"};
  append_unique(media, backend_sources(backend, {"https"}));

  std::vector<std::string> connect{"'self'"};
  append_unique(connect, backend_sources(backend, {"https", "wss"}));
  append_unique(connect, {website.text()});
  append_unique(connect, maker_sources(maker));

  // frame-src is built by the same helper that frame_navigation_allowed uses, so the header and
  // the navigation check agree.
  const std::vector<std::string> frame = frame_sources(sources);

  const std::vector<std::string> directives{
      directive("default-src", {"'self'"}),
      directive("script-src", {"'self'"}),
      directive("style-src", {"'self'", "'unsafe-inline'"}),
      directive("font-src", {"'self'"}),
      directive("img-src", {"'self'", "data:", "https:"}),
      directive("media-src", media),
      directive("connect-src", connect),
      directive("frame-src", frame),
      directive("object-src", {"'none'"}),
      directive("base-uri", {"'none'"}),
      directive("form-action", {"'none'"}),
      directive("frame-ancestors", {"'none'"}),
  };
  std::string policy;
  // Directives are joined with "; " in table order, with no trailing separator.
  for (const auto& d : directives) {
    if (!policy.empty()) policy += "; ";
    policy += d;
  }
  return policy;
}

}  // namespace plova
