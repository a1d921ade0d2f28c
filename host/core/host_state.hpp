#pragma once
// The process-wide state objects shared by every command and event handler. Each guards its
// own fields, and no method takes a second object's lock, so no code ever holds two locks.
// Nothing here is written to disk.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace plova {

class Settings {
 public:
  bool close_to_tray() const { return close_to_tray_.load(); }
  void set_close_to_tray(bool enabled) { close_to_tray_.store(enabled); }

  std::optional<double> list_width() const {
    std::lock_guard lock(mutex_);
    return list_width_;
  }
  void set_list_width(std::optional<double> width) {
    std::lock_guard lock(mutex_);
    list_width_ = width;
  }

 private:
  std::atomic<bool> close_to_tray_{true};
  mutable std::mutex mutex_;
  std::optional<double> list_width_;
};

// An optional text behind its own mutex; the host stores such texts unread.
class GuardedText {
 public:
  std::optional<std::string> get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void set(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
};

// The web client's serialized sign-in state, relayed between windows.
class SharedSession : public GuardedText {};
// The latest online-popup card.
class PopupState : public GuardedText {};

struct HostState {
  Settings settings;
  SharedSession shared_session;
  PopupState popup;
};

}  // namespace plova
