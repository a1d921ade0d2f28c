#pragma once
// Notification texts are shown literally. The desktop notification protocol treats the summary
// as plain text, but a server that announces "body-markup" reads the body as a small markup
// language, so there the body's markup characters are escaped.
#include <string>
#include <string_view>

namespace plova {

// Replaces & < > " ' with their entity references.
std::string escape_markup(std::string_view text);

struct NotificationText {
  std::string summary;
  std::string body;
};
NotificationText notification_text(std::string_view title, std::string_view body, bool server_reads_body_markup);

}  // namespace plova
