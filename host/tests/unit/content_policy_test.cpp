/*
 * Tests content_security_policy, which builds the web view's CSP text from four sources: backend
 * URL, website URL, maker website URL and video call domain. It also tests
 * frame_navigation_allowed, which applies the same frame rules to a navigation URI. A backend on a
 * supabase.co subdomain widens to an https and wss wildcard on supabase.co, while another backend
 * is used as its exact origin. Sources that aren't addresses throw HostError.
 */
#include <gtest/gtest.h>

#include "core/content_policy.hpp"
#include "core/host_error.hpp"
#include "generated/build_settings.hpp"

namespace plova {
namespace {

TEST(ContentPolicy, HostedBuildAllowsBackendDomainAndBothMakerHosts) {
  // A bare maker host also allows its www form, and a scheme-less video domain becomes an https
  // wildcard over its subdomains.
  const auto policy = content_security_policy({"https://plovaprojectref.supabase.co", "https://plova.app",
                                               "https://quorlbyzeph.com", "daily.co"});
  EXPECT_EQ(policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
            "img-src 'self' data: https:; media-src 'self' blob: https://*.supabase.co; "
            "connect-src 'self' https://*.supabase.co wss://*.supabase.co https://plova.app "
            "https://quorlbyzeph.com https://www.quorlbyzeph.com; "
            "frame-src https://*.daily.co https://plova.app https://quorlbyzeph.com https://www.quorlbyzeph.com; "
            "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
}

TEST(ContentPolicy, LocalBackendAllowsExactlyItsOrigin) {
  const std::string local = "https://127.0.0.1:54321";
  // When the same origin fills three slots, it appears only once per directive.
  const auto policy = content_security_policy({local, local, local, "daily.co"});
  EXPECT_NE(policy.find("media-src 'self' blob: https://127.0.0.1:54321;"), std::string::npos) << policy;
  EXPECT_NE(policy.find("connect-src 'self' https://127.0.0.1:54321 wss://127.0.0.1:54321;"), std::string::npos)
      << policy;
  EXPECT_NE(policy.find("frame-src https://*.daily.co https://127.0.0.1:54321;"), std::string::npos) << policy;
  // An IP origin is never turned into a wildcard and gets no www form.
  EXPECT_EQ(policy.find("*.0.0.1"), std::string::npos);
  EXPECT_EQ(policy.find("www."), std::string::npos);

  // The trailing slash is dropped, so this slot normalizes to the same origin as the other two.
  const auto by_name = content_security_policy({"https://localhost:8443/", "https://localhost:8443",
                                                "https://localhost:8443", "daily.co"});
  EXPECT_NE(by_name.find("wss://localhost:8443"), std::string::npos) << by_name;
}

TEST(ContentPolicy, MakerSiteGivenWithWwwAlsoAllowsTheBareHost) {
  const auto policy = content_security_policy({"https://ref.supabase.co", "https://plova.app",
                                               "https://www.quorlbyzeph.com/", "https://daily.co"});
  // When the maker site is given with www, the bare host is added after it.
  EXPECT_NE(policy.find("https://www.quorlbyzeph.com https://quorlbyzeph.com"), std::string::npos) << policy;
  // A full https URL for the video domain gives the same wildcard as a bare domain.
  EXPECT_NE(policy.find("frame-src https://*.daily.co "), std::string::npos) << policy;
}

TEST(ContentPolicy, RefusesSettingsThatAreNotAddresses) {
  EXPECT_THROW(content_security_policy({"supabase.co", "https://plova.app", "https://q.com", "daily.co"}), HostError);
  // An empty video call domain throws as well.
  EXPECT_THROW(content_security_policy({"https://a.b.co", "https://plova.app", "https://q.com", ""}), HostError);
}

// Checks that the settings compiled into this build are accepted.
TEST(ContentPolicy, BuildSettingsOfThisBuildGiveAPolicy) {
  const auto policy = content_security_policy({std::string(build::kBackendUrl), std::string(build::kWebsiteUrl),
                                               std::string(build::kMakerWebsiteUrl),
                                               std::string(build::kVideoCallDomain)});
  EXPECT_TRUE(policy.starts_with("default-src 'self'; "));
}

}  // namespace
}  // namespace plova

namespace plova {
namespace {

TEST(FrameNavigation, AllowsWhatFrameSrcAllowsAndNothingElse) {
  const PolicySources hosted{"https://ref.supabase.co", "https://plova.app", "https://quorlbyzeph.com", "daily.co"};
  // about:blank and about:srcdoc count as allowed frame addresses.
  for (const char* uri : {"https://team.daily.co/room", "https://plova.app/x", "https://www.quorlbyzeph.com/",
                          "https://quorlbyzeph.com/a?b", "about:blank", "about:srcdoc"}) {
    EXPECT_TRUE(frame_navigation_allowed(uri, hosted)) << uri;
  }
  // These are refused: the bare video domain, which its wildcard doesn't cover, plain http,
  // another port and lookalike suffixes. The backend host is refused too, since it is absent from
  // frame-src.
  for (const char* uri : {"https://daily.co/", "http://team.daily.co/", "https://evil.com/", "https://plova.app:444/",
                          "https://team.daily.co.evil.com/", "https://evildaily.co/", "https://ref.supabase.co/",
                          "plova://app/index.html", "javascript:alert(1)", "data:text/html,x", ""}) {
    EXPECT_FALSE(frame_navigation_allowed(uri, hosted)) << uri;
  }
  const std::string local = "https://127.0.0.1:54321";
  EXPECT_TRUE(frame_navigation_allowed("https://127.0.0.1:54321/messenger", {local, local, local, "daily.co"}));
  // The port must match exactly.
  EXPECT_FALSE(frame_navigation_allowed("https://127.0.0.1:54322/", {local, local, local, "daily.co"}));
}

}  // namespace
}  // namespace plova
