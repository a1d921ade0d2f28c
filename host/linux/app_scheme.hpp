#pragma once
#include <webkit2/webkit2.h>

#include <string>

namespace plova::linux_host {

// Serves the embedded client under "plova://app/": each file decompressed in memory, with its
// content type and the content policy in the headers of every answer, 404 for anything else.
void register_app_scheme(WebKitWebContext* context, std::string content_policy);

}  // namespace plova::linux_host
