/*
 * Reads and writes the window-state file as a JSON object keyed by window label, and follows open
 * windows in a book. Parsing keeps only records whose ten members are all present and correctly
 * typed, and serializing writes all ten back. WindowStateBook starts from parsed states:
 * follow_geometry records normal geometry, follow_flags records state changes and saves the
 * position from just before a window becomes maximized.
 */
#include "core/windows/window_state.hpp"

#include <nlohmann/json.hpp>

namespace plova {
namespace {

using nlohmann::json;

std::optional<WindowStateRecord> record_from(const json& j) {
  if (!j.is_object()) return std::nullopt;
  WindowStateRecord r;
  auto whole = [&j](const char* key, int& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    auto v = it->get<long long>();
    // An integer outside the 32-bit signed range rejects the whole record instead of being cut
    // down.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
  };
  auto flag = [&j](const char* key, bool& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  if (!whole("width", r.width) || !whole("height", r.height) || !whole("x", r.x) || !whole("y", r.y) ||
      !whole("prev_x", r.prev_x) || !whole("prev_y", r.prev_y) || !flag("maximized", r.maximized) ||
      !flag("visible", r.visible) || !flag("decorated", r.decorated) || !flag("fullscreen", r.fullscreen))
    return std::nullopt;
  return r;
}

}  // namespace

WindowStates parse_window_states(std::string_view text) {
  WindowStates states;
  // Parsed without exceptions: invalid text yields a discarded value, which is not an object, so
  // no records.
  auto j = json::parse(text, nullptr, false);
  if (!j.is_object()) return states;
  for (const auto& [label, value] : j.items()) {
    if (auto record = record_from(value)) states.emplace(label, *record);
  }
  return states;
}

std::string serialize_window_states(const WindowStates& states) {
  json j = json::object();
  for (const auto& [label, r] : states) {
    j[label] = {{"width", r.width},   {"height", r.height},   {"x", r.x},
                {"y", r.y},           {"prev_x", r.prev_x},   {"prev_y", r.prev_y},
                {"maximized", r.maximized}, {"visible", r.visible}, {"decorated", r.decorated},
                {"fullscreen", r.fullscreen}};
  }
  // Invalid UTF-8 in a label is replaced instead of throwing; two-space indent and a final
  // newline.
  return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

RestoredPlace restored_place(const WindowStateRecord& record) {
  RestoredPlace place;
  // A zero or negative size leaves width and height empty, so the window keeps its default size.
  if (record.width > 0 && record.height > 0) {
    place.width = record.width;
    place.height = record.height;
  }
  place.x = record.x;
  place.y = record.y;
  place.maximized = record.maximized;
  return place;
}

const WindowStateRecord* WindowStateBook::find(std::string_view label) const {
  auto it = states_.find(label);
  return it == states_.end() ? nullptr : &it->second;
}

void WindowStateBook::follow_geometry(const std::string& label, int width, int height, int x, int y) {
  // An unseen label gets a default record first; geometry arriving while maximized or full screen
  // is dropped.
  auto& r = states_[label];
  if (r.maximized || r.fullscreen) return;
  r.width = width;
  r.height = height;
  r.x = x;
  r.y = y;
}

void WindowStateBook::follow_flags(const std::string& label, bool maximized, bool visible, bool decorated,
                                   bool fullscreen) {
  auto& r = states_[label];
  // Only the change into maximized saves prev_x and prev_y from the last normal position; repeated
  // maximized reports keep it.
  if (maximized && !r.maximized) {
    r.prev_x = r.x;
    r.prev_y = r.y;
  }
  r.maximized = maximized;
  r.visible = visible;
  r.decorated = decorated;
  r.fullscreen = fullscreen;
}

}  // namespace plova
