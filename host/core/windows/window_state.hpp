#pragma once
// Remembered window geometry, per window label, kept across runs in ".window-state.json".
// Sizes and positions are physical pixels. Only size, position and the maximized state are
// ever applied again; visibility, decorations and full screen are recorded for completeness
// but the host alone decides those.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plova {

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";

struct WindowStateRecord {
  int width = 0;   // inner size
  int height = 0;
  int x = 0;       // outer position
  int y = 0;
  int prev_x = 0;  // the position before the window was last maximized
  int prev_y = 0;
  bool maximized = false;
  bool visible = false;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const WindowStateRecord&) const = default;
};

using WindowStates = std::map<std::string, WindowStateRecord, std::less<>>;

// The records of a window-state file. Text that is not a JSON object of records gives no
// records at all; a single record with a missing or mistyped member is left out.
WindowStates parse_window_states(std::string_view text);
std::string serialize_window_states(const WindowStates& states);

// What a window should get back when it is created: size (when the record has one), position
// and the maximized state.
struct RestoredPlace {
  std::optional<int> width, height;
  int x = 0, y = 0;
  bool maximized = false;
};
RestoredPlace restored_place(const WindowStateRecord& record);

// The states of all windows seen, starting from the file's and following the open windows.
class WindowStateBook {
 public:
  explicit WindowStateBook(WindowStates states = {}) : states_(std::move(states)) {}

  const WindowStateRecord* find(std::string_view label) const;
  // The window's normal (not maximized) geometry; ignored while it is maximized, so the size
  // to return to is kept.
  void follow_geometry(const std::string& label, int width, int height, int x, int y);
  void follow_flags(const std::string& label, bool maximized, bool visible, bool decorated, bool fullscreen);
  const WindowStates& states() const { return states_; }

 private:
  WindowStates states_;
};

}  // namespace plova
