/*
 * Turns a title and body into the two notification strings. The body is escaped only when the
 * server parses it as markup; the summary is always copied as is.
 */
#include "core/services/notification_text.hpp"

namespace plova {

std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Example: "R&D <ok>" becomes "R&amp;D &lt;ok&gt;". Every other byte, including each byte of a
  // UTF-8 sequence, is copied unchanged.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

NotificationText notification_text(std::string_view title, std::string_view body, bool server_reads_body_markup) {
  return {std::string(title), server_reads_body_markup ? escape_markup(body) : std::string(body)};
}

}  // namespace plova
