/*
 * Each fake appends a short line to the one Journal it was given, so calls across chat windows,
 * the popup, the main window and events read back as a single ordered sequence. The Journal is
 * held by reference and must outlive every fake built on it. Public fields let a test set what the
 * queries answer and whether creation fails, and then read back what was created. FakeMainWindow
 * keeps no journal: it records each resize and move in its own lists and updates the state its
 * queries return.
 */
#pragma once
// Recording stand-ins for the platform's window operations, writing one shared journal so a
// test can check the order of window actions and events together.
#include <map>
#include <string>
#include <vector>

#include "core/windows/window_ops.hpp"
#include "fakes.hpp"

namespace plova::testing {

using Journal = std::vector<std::string>;

// Broadcasts start with "*" and targeted emits start with the label, so the two can be told apart
// in the journal; payloads are dumped as compact JSON.
class JournalEvents : public EventSink {
 public:
  explicit JournalEvents(Journal& journal) : journal_(journal) {}
  void emit_to_all(std::string_view event, const nlohmann::json& payload) override {
    journal_.push_back("* " + std::string(event) + " " + payload.dump());
  }
  void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) override {
    journal_.push_back(std::string(label) + " " + std::string(event) + " " + payload.dump());
  }

 private:
  Journal& journal_;
};

class FakeChats : public ChatWindowOps {
 public:
  explicit FakeChats(Journal& journal) : journal_(journal) {}
  bool bring_forward(const std::string& label) override {
    // Only labels created earlier and not yet closed can be brought forward; an unknown label
    // returns false and adds no journal line.
    if (!open.count(label)) return false;
    journal_.push_back("forward " + label);
    return true;
  }
  // The count is the size of the map, so creating the same label twice counts as one window, since
  // the second spec overwrites the first.
  int count_chat_windows() override { return static_cast<int>(open.size()); }
  std::optional<MainWindowFrame> main_window_frame() override { return frame; }
  std::optional<Rect> main_window_monitor() override { return monitor; }
  bool create_chat_window(const ChatWindowSpec& spec) override {
    // With creation_succeeds set to false, nothing is stored or journaled, which lets a test
    // exercise the caller's failure path.
    if (!creation_succeeds) return false;
    open[spec.label] = spec;
    journal_.push_back("create " + spec.label);
    return true;
  }
  void close_chat_windows() override {
    journal_.push_back("close chats");
    open.clear();
  }

  // Keyed by label, with the full spec kept so a test can inspect what was requested for each
  // window.
  std::map<std::string, ChatWindowSpec> open;
  std::optional<MainWindowFrame> frame;
  std::optional<Rect> monitor;
  bool creation_succeeds = true;

 private:
  Journal& journal_;
};

class FakePopup : public PopupOps {
 public:
  explicit FakePopup(Journal& journal) : journal_(journal) {}
  bool popup_exists() override { return exists; }
  void show_popup() override { journal_.push_back("show popup"); }
  std::optional<Monitor> popup_monitor() override { return monitor; }
  bool create_popup(const std::optional<Point>& position) override {
    if (!creation_succeeds) return false;
    exists = true;
    // Keeps the requested position, which stays nullopt when the caller passed none.
    created_at = position;
    journal_.push_back("create popup");
    return true;
  }
  void close_popup() override {
    // Only an existing popup writes a journal line, so closing twice logs once.
    if (exists) journal_.push_back("close popup");
    exists = false;
  }

  bool exists = false;
  bool creation_succeeds = true;
  std::optional<Monitor> monitor;
  std::optional<Point> created_at;

 private:
  Journal& journal_;
};

class JournalMainWindow : public MainWindowControl {
 public:
  explicit JournalMainWindow(Journal& journal) : journal_(journal) {}
  void show_main_window() override { journal_.push_back("show main"); }

 private:
  Journal& journal_;
};

// The main window as a set of readable states; moves and resizes change them like a desktop.
class FakeMainWindow : public MainWindowOps {
 public:
  bool exists() override { return present; }
  std::optional<bool> is_visible() override { return visible; }
  std::optional<bool> is_minimized() override { return minimized; }
  std::optional<bool> is_maximized() override { return maximized; }
  std::optional<bool> is_fullscreen() override { return fullscreen; }
  std::optional<bool> has_focus() override { return focused; }
  void request_attention() override { ++attention_requests; }
  std::optional<double> scale_factor() override { return scale; }
  std::optional<Size> inner_size_physical() override { return inner_physical; }
  std::optional<Point> outer_position_physical() override { return position_physical; }
  std::optional<Rect> monitor_physical() override { return monitor; }
  void resize_inner_logical(Size size) override {
    resizes.push_back(size);
    // The physical size changes only if one was known, and the logical size is multiplied by the
    // scale, with a missing scale counting as 1; for example, 430 x 600 at scale 2 reads back as
    // 860 x 1200.
    if (inner_physical) inner_physical = Size{size.width * scale.value_or(1), size.height * scale.value_or(1)};
  }
  void move_outer_logical(Point p) override {
    logical_moves.push_back(p);
    // Converted in the same way as resizes: a logical move to (50, 40) at scale 2 reads back as
    // (100, 80).
    if (position_physical) position_physical = Point{p.x * scale.value_or(1), p.y * scale.value_or(1)};
  }
  void move_outer_physical(Point p) override {
    physical_moves.push_back(p);
    // A physical move is stored unchanged.
    if (position_physical) position_physical = p;
  }

  bool present = true;
  // The defaults describe a visible, focused, normal window at scale 1 on a 1920 x 1080 monitor; a
  // test sets a field to nullopt to model a query the platform cannot answer.
  std::optional<bool> visible = true, minimized = false, maximized = false, fullscreen = false, focused = true;
  std::optional<double> scale = 1.0;
  std::optional<Size> inner_physical = Size{390, 720};
  std::optional<Point> position_physical = Point{100, 100};
  std::optional<Rect> monitor = Rect{0, 0, 1920, 1080};
  int attention_requests = 0;
  std::vector<Size> resizes;
  std::vector<Point> logical_moves;
  std::vector<Point> physical_moves;
};

}  // namespace plova::testing
