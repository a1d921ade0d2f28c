#pragma once
// HTTP statuses for database errors, as PostgREST answers them.
#include <string_view>

namespace plova::rest {

// `anonymous`: the caller had no user session (a permission failure then asks to sign in: 401).
unsigned status_for_sqlstate(std::string_view sqlstate, bool anonymous);

}  // namespace plova::rest
