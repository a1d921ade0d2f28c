/*
 * Maps a five-character SQLSTATE to an HTTP status. Specific codes are checked first, then the
 * "PT" family where a procedure supplies the status, then the two-character class, with 400 for
 * anything left over.
 */
#include "rest/db_errors.hpp"

#include <string>

namespace plova::rest {

unsigned status_for_sqlstate(std::string_view code, bool anonymous) {
  // Any code that is not exactly five characters long becomes 500.
  if (code.size() != 5) return 500;
  std::string_view cls = code.substr(0, 2);
  // Insufficient privilege becomes 401 for callers without a session, asking them to sign in, and
  // 403 for everyone else.
  if (code == "42501") return anonymous ? 401 : 403;
  if (code == "42883" || code == "42P01") return 404;
  if (code == "P0001") return 400;
  if (code == "23503" || code == "23505") return 409;
  if (code == "25006") return 405;
  if (code == "42P17") return 500;
  if (code.substr(0, 2) == "PT") {
    // "PT" + an HTTP status lets a procedure pick the status itself.
    unsigned status = 0;
    // PT404 gives 404. PT4X4 gives 500 because of the letter, and PT200 gives 500 because only 400
    // to 599 are honoured.
    for (char c : code.substr(2)) {
      if (c < '0' || c > '9') return 500;
      status = status * 10 + unsigned(c - '0');
    }
    return status >= 400 && status < 600 ? status : 500;
  }
  if (cls == "08") return 503;
  if (cls == "09") return 500;
  if (cls == "0L" || cls == "0P") return 403;
  if (cls == "23") return 400;
  if (cls == "22") return 400;
  if (cls == "25" || cls == "2D" || cls == "38" || cls == "39" || cls == "3B" || cls == "40" || cls == "55" ||
      cls == "57" || cls == "58" || cls == "F0" || cls == "HV" || cls == "XX" || cls == "P0") {
    return 500;
  }
  if (cls == "28") return 403;
  if (cls == "53") return 503;
  if (cls == "54") return 413;
  if (cls == "42") return 400;
  return 400;
}

}  // namespace plova::rest
