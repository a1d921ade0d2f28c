#pragma once
// Delivers events raised with realtime.send(): a thread with its own database connection LISTENs
// for the commit-time wake-up, then takes the committed rows in the order they were raised. A slow
// poll covers wake-ups missed while the connection was being re-established.
#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace plova::realtime {

struct OutboxEvent {
  std::string topic;  // without the "realtime:" prefix
  std::string event;
  nlohmann::json payload;
  bool is_private = true;
};

class OutboxListener {
 public:
  using Deliver = std::function<void(const OutboxEvent&)>;
  OutboxListener(std::string conninfo, Deliver deliver);
  ~OutboxListener();
  OutboxListener(const OutboxListener&) = delete;
  OutboxListener& operator=(const OutboxListener&) = delete;

 private:
  void run();

  std::string conninfo_;
  Deliver deliver_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace plova::realtime
