#pragma once
// /realtime/v1: the websocket endpoint (taken over from the HTTPS server on upgrade), the hub of
// channels, private-channel authorisation and the delivery of database events. With test controls
// on, POST /realtime/v1/test/drop-sockets cuts every socket so reconnection can be exercised.
#include <boost/asio/thread_pool.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/pg.hpp"
#include "http/router.hpp"
#include "realtime/authorizer.hpp"
#include "realtime/hub.hpp"
#include "realtime/outbox_listener.hpp"

namespace plova::realtime {

class SocketSession;

struct RealtimeSettings {
  std::string publishable_key;
  std::string jwt_secret;
  std::string conninfo;  // for the outbox listener's own connection
  bool test_controls = false;
};

class RealtimeService : public http::Module {
 public:
  RealtimeService(db::Pool& pool, RealtimeSettings settings);
  ~RealtimeService() override;

  http::Response handle(http::RequestContext& ctx) override;
  // Takes over an upgrade request (the router has checked the publishable key).
  void take(http::TlsStream stream, http::HttpRequest request);

  Hub& hub() { return hub_; }
  Authorizer& authorizer() { return authorizer_; }
  boost::asio::thread_pool& workers() { return workers_; }
  const RealtimeSettings& settings() const { return settings_; }
  std::uint64_t next_channel_id();

 private:
  void deliver(const OutboxEvent& event);

  RealtimeSettings settings_;
  Hub hub_;
  Authorizer authorizer_;
  boost::asio::thread_pool workers_{4};
  std::mutex sessions_mutex_;
  std::vector<std::weak_ptr<SocketSession>> sessions_;
  std::atomic<std::uint64_t> channel_ids_{0};
  std::unique_ptr<OutboxListener> outbox_;
};

}  // namespace plova::realtime
