#pragma once
#include <memory>

#include "core/host_services.hpp"

namespace plova::linux_host {

// Opens addresses with the desktop's default handler for their scheme.
std::unique_ptr<LinkOpener> make_desktop_link_opener();

}  // namespace plova::linux_host
