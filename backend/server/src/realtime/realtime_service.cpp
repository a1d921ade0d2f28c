/*
 * Accepts upgraded websocket connections as SocketSessions and keeps weak references to them for
 * the test drop endpoint. Database events from the outbox listener become broadcast frames on the
 * hub. Private-channel checks run on a pool of four worker threads owned here.
 */
#include "realtime/realtime_service.hpp"

#include <boost/beast/http.hpp>

#include "core/api_error.hpp"
#include "realtime/phoenix_frame.hpp"
#include "realtime/socket_session.hpp"

namespace plova::realtime {

namespace bhttp = boost::beast::http;

RealtimeService::RealtimeService(db::Pool& pool, RealtimeSettings settings)
    : settings_(std::move(settings)), authorizer_(pool) {
  // The callback captures this and runs on the listener's thread, so deliver reaches the hub from
  // there.
  outbox_ = std::make_unique<OutboxListener>(settings_.conninfo, [this](const OutboxEvent& event) { deliver(event); });
}

RealtimeService::~RealtimeService() {
  // The listener, whose callback uses this, is released before the workers are joined and before
  // the hub and other members are destroyed.
  outbox_.reset();
  workers_.join();
}

std::uint64_t RealtimeService::next_channel_id() { return ++channel_ids_; }

void RealtimeService::deliver(const OutboxEvent& event) {
  std::string topic = "realtime:" + event.topic;
  // One shared encoded frame serves every member of the room.
  auto frame = std::make_shared<const OutFrame>(OutFrame{false, encode_broadcast(topic, event.event, event.payload)});
  hub_.broadcast({topic, event.is_private}, frame);
}

void RealtimeService::take(http::TlsStream stream, http::HttpRequest request) {
  auto session = std::make_shared<SocketSession>(std::move(stream), *this);
  {
    std::lock_guard lock(sessions_mutex_);
    // Expired entries are pruned on each new connection, so the list does not grow with closed
    // sessions.
    std::erase_if(sessions_, [](const std::weak_ptr<SocketSession>& s) { return s.expired(); });
    sessions_.push_back(session);
  }
  session->start(std::move(request));
}

http::Response RealtimeService::handle(http::RequestContext& ctx) {
  if (settings_.test_controls && ctx.path == "/test/drop-sockets" && ctx.request.method() == bhttp::verb::post) {
    // Live sessions are collected under the mutex and dropped after it is released; the count
    // reports only sessions still alive.
    std::vector<std::shared_ptr<SocketSession>> live;
    {
      std::lock_guard lock(sessions_mutex_);
      for (auto& weak : sessions_) {
        if (auto s = weak.lock()) live.push_back(std::move(s));
      }
      sessions_.clear();
    }
    for (auto& s : live) s->drop();
    return http::Response::json(200, {{"dropped", live.size()}});
  }
  // Any other path or method, or test controls being off, gives 404.
  throw ApiError(404, {{"message", "no such endpoint"}});
}

}  // namespace plova::realtime
