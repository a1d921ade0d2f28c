/*
 * Runs one client's Phoenix session over the websocket. Each message read is parsed as a text or
 * binary frame and dispatched to handlers for heartbeat, join, leave, access token, presence and
 * broadcast. Joined channels live in channels_ keyed by full topic and are registered with the
 * hub. Private joins and token refreshes consult the authorizer on worker threads and return to
 * the socket's executor, where generation numbers and channel ids discard results that arrive too
 * late. Outgoing frames pass through one queue written one at a time, and a timer closes channels
 * once their token expiry passes.
 */
#include "realtime/socket_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <random>

#include "core/jwt.hpp"
#include "realtime/realtime_service.hpp"

namespace plova::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {
// A queue this long means the client is not reading; send_frame drops the socket instead of
// growing the queue further.
constexpr std::size_t kMaxQueuedFrames = 20000;
constexpr const char* kTopicPrefix = "realtime:";

long long now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string sub_topic(const std::string& topic) {
  // rfind at position 0 is a prefix test: "realtime:room1" gives "room1", and other topics come
  // back unchanged.
  return topic.rfind(kTopicPrefix, 0) == 0 ? topic.substr(std::char_traits<char>::length(kTopicPrefix)) : topic;
}

std::string random_key() {
  // One generator per thread, seeded once; keys are 32 hex characters and name channels that
  // joined without a presence key.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 32; ++i) key.push_back(hex[rng() & 15]);
  return key;
}

// Reads object[section][name] as a boolean; missing sections, non-objects and non-boolean values
// all count as false, so {"broadcast":{"self":"yes"}} gives false.
bool flag(const nlohmann::json& object, const char* section, const char* name) {
  if (!object.is_object()) return false;
  auto it = object.find(section);
  if (it == object.end() || !it->is_object()) return false;
  auto value = it->find(name);
  return value != it->end() && value->is_boolean() && value->get<bool>();
}

std::string text_at(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return {};
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Binary pushes carry refs as strings where empty means no ref; replies send that as null.
nlohmann::json ref_or_null(const std::string& ref) { return ref.empty() ? nlohmann::json(nullptr) : nlohmann::json(ref); }

std::string unauthorized_read(const std::string& topic) {
  return "Unauthorized: You do not have permissions to read from this Channel topic: " + sub_topic(topic);
}
}  // namespace

SocketSession::SocketSession(TlsStream stream, RealtimeService& service)
    : ws_(std::move(stream)), service_(service), expiry_timer_(ws_.get_executor()) {}

void SocketSession::start(http::HttpRequest request) {
  // The TCP stream deadline is cleared so only the websocket timeouts set below govern the
  // connection.
  beast::get_lowest_layer(ws_).expires_never();
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = std::chrono::seconds(30);
  timeouts.idle_timeout = std::chrono::seconds(60);  // clients beat every 25 s
  // With pings off, a client that sends nothing for 60 seconds is timed out; its heartbeats are
  // what keep it alive.
  timeouts.keep_alive_pings = false;
  ws_.set_option(timeouts);
  // A message over 1 MiB fails the read, which ends the session through read's error path.
  ws_.read_message_max(1024 * 1024);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& res) { res.set(beast::http::field::server, "plova-backend"); }));
  // The request lives in a shared_ptr captured by the handler, so it outlives this call until
  // async_accept completes.
  auto req = std::make_shared<http::HttpRequest>(std::move(request));
  ws_.async_accept(*req, [self = shared_from_this(), req](beast::error_code ec) {
    if (ec) {
      // A failed handshake only marks the session closed; nothing has been joined yet, so there is
      // nothing to leave.
      self->closed_ = true;
      return;
    }
    self->read();
  });
}

void SocketSession::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->closed_ = true;
      // On any read error the queue is dropped, every channel leaves the hub and the expiry timer
      // is cancelled, so no pending handler keeps the session alive.
      self->queue_.clear();
      self->leave_all();
      self->expiry_timer_.cancel();
      return;
    }
    std::string data = beast::buffers_to_string(self->buffer_.data());
    // The whole buffer is consumed so the next read starts empty.
    self->buffer_.consume(self->buffer_.size());
    if (self->ws_.got_text()) self->on_text(data);
    else self->on_binary(data);
    // Reading continues only while the session is open; a handler that marked it closed ends the
    // loop.
    if (!self->closed_) self->read();
  });
}

void SocketSession::send_frame(OutFramePtr frame) {
  // The hub may call this from other threads; posting to the socket's executor serialises every
  // use of queue_ and writing_.
  asio::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
    if (self->closed_) return;
    if (self->queue_.size() >= kMaxQueuedFrames) {
      // A client this far behind is gone in all but name; cut it so it reconnects afresh.
      self->drop();
      return;
    }
    self->queue_.push_back(std::move(frame));
    // Only one async_write may be outstanding; while one is, its completion handler picks up this
    // frame.
    if (!self->writing_) self->write_next();
  });
}

// Callers already run on the socket's executor, so this queues directly, without posting and
// without the queue limit.
void SocketSession::send_text(std::string text) {
  auto frame = std::make_shared<const OutFrame>(OutFrame{false, std::move(text)});
  if (closed_) return;
  queue_.push_back(std::move(frame));
  if (!writing_) write_next();
}

void SocketSession::write_next() {
  writing_ = true;
  // The frame stays at the front until its write completes, which keeps its data buffer alive for
  // async_write.
  const auto& frame = queue_.front();
  // The text or binary flag is set per frame just before each write.
  ws_.text(!frame->binary);
  ws_.async_write(asio::buffer(frame->data), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->closed_ = true;
      self->writing_ = false;
      self->queue_.clear();
      return;
    }
    self->queue_.pop_front();
    // The write chain stops when the queue empties; the next queued frame restarts it.
    if (self->queue_.empty()) self->writing_ = false;
    else self->write_next();
  });
}

void SocketSession::drop() {
  // dispatch runs inline when already on the executor. Closing the socket makes the pending read
  // fail, and read's error path then leaves every channel.
  asio::dispatch(ws_.get_executor(), [self = shared_from_this()] {
    beast::error_code ec;
    beast::get_lowest_layer(self->ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(self->ws_).socket().close(ec);
  });
}

void SocketSession::on_text(const std::string& text) {
  auto frame = parse_text_frame(text);
  if (!frame) return;
  if (frame->topic == "phoenix") {
    // Heartbeats get an ok reply with a null join_ref; any other event on the "phoenix" topic is
    // ignored.
    if (frame->event == "heartbeat") send_text(encode_reply(nullptr, frame->ref, "phoenix", "ok", nlohmann::json::object()));
    return;
  }
  const std::string& event = frame->event;
  if (event == "phx_join") return on_join(*frame);
  if (event == "phx_leave") return on_leave(*frame);
  if (event == "access_token") return on_access_token(*frame);
  if (event == "presence") return on_presence(*frame);
  if (event == "broadcast") {
    const auto& p = frame->payload;
    std::string user_event = text_at(p, "event");
    // A broadcast without an inner payload is sent with {}.
    nlohmann::json body = p.is_object() && p.contains("payload") ? p["payload"] : nlohmann::json::object();
    auto out = std::make_shared<const OutFrame>(OutFrame{false, encode_broadcast(frame->topic, user_event, body)});
    // Non-string refs count as absent, so has_ref is false and no error or ack reply is sent.
    std::string join_ref = frame->join_ref.is_string() ? frame->join_ref.get<std::string>() : "";
    std::string ref = frame->ref.is_string() ? frame->ref.get<std::string>() : "";
    return on_broadcast(frame->topic, join_ref, ref, user_event, out, !ref.empty());
  }
  // Unrecognised events on a joined topic are ignored; on a topic this socket has not joined they
  // get an error reply.
  if (!channels_.count(frame->topic)) {
    send_text(encode_reply(frame->join_ref, frame->ref, frame->topic, "error", {{"reason", "unmatched topic"}}));
  }
}

void SocketSession::on_binary(const std::string& bytes) {
  auto push = parse_broadcast_push(bytes);
  if (!push) return;
  OutFramePtr out;
  if (push->json_payload) {
    // A JSON payload that fails to parse drops the push silently, while unparseable metadata is
    // only left out.
    auto payload = nlohmann::json::parse(push->payload, nullptr, false);
    if (payload.is_discarded()) return;
    auto meta = push->metadata.empty() ? nlohmann::json(nullptr) : nlohmann::json::parse(push->metadata, nullptr, false);
    if (meta.is_discarded()) meta = nullptr;
    out = std::make_shared<const OutFrame>(OutFrame{false, encode_broadcast(push->topic, push->event, payload, meta)});
  } else {
    // Raw payloads go out as kind 4 binary frames with the metadata text passed through unchanged.
    out = std::make_shared<const OutFrame>(
        OutFrame{true, encode_binary_broadcast(push->topic, push->event, push->metadata, push->payload)});
  }
  on_broadcast(push->topic, push->join_ref, push->ref, push->event, out, !push->ref.empty());
}

SocketSession::Identity SocketSession::identify(const std::string& token) const {
  Identity identity;
  // An empty token or the publishable key yields the default anon identity, which has no expiry.
  if (token.empty() || token == service_.settings().publishable_key) return identity;
  JwtCheck check = jwt_verify_hs256(token, service_.settings().jwt_secret, now_seconds());
  if (check.problem == JwtProblem::expired) {
    identity.problem = "InvalidJWTToken: Token has expired";
    return identity;
  }
  if (check.problem != JwtProblem::none) {
    identity.problem = "InvalidJWTToken: Invalid value for JWT claim";
    return identity;
  }
  // Only the authenticated and anon roles are accepted; any other role, or none, is refused.
  std::string role = check.claims.value("role", "");
  if (role != "authenticated" && role != "anon") {
    identity.problem = "InvalidJWTToken: role not allowed";
    return identity;
  }
  identity.role = role;
  // A missing or non-numeric exp gives 0, which channels treat as no expiry.
  identity.expires_at = check.claims.contains("exp") && check.claims["exp"].is_number() ? check.claims["exp"].get<long long>() : 0;
  identity.claims = std::move(check.claims);
  return identity;
}

void SocketSession::on_join(const Frame& frame) {
  const auto& payload = frame.payload;
  nlohmann::json config = payload.is_object() && payload.contains("config") ? payload["config"] : nlohmann::json::object();
  std::string token = text_at(payload, "access_token");
  // A join token replaces the socket's token; later joins without one reuse it.
  if (!token.empty()) token_ = token;
  Identity identity = identify(token_);
  if (!identity.problem.empty()) {
    send_text(encode_reply(frame.join_ref, frame.ref, frame.topic, "error", {{"reason", identity.problem}}));
    return;
  }
  if (auto old = channels_.find(frame.topic); old != channels_.end()) {
    // A second join of the same topic replaces the first, as Phoenix does.
    service_.hub().leave(room(old->second), old->second.id);
    // The replaced channel is closed with its old join_ref as both join_ref and ref.
    send_text(encode_text_frame({old->second.join_ref, old->second.join_ref, frame.topic, "phx_close", nlohmann::json::object()}));
    channels_.erase(old);
  }
  Channel channel;
  channel.id = service_.next_channel_id();
  channel.topic = frame.topic;
  channel.join_ref = frame.join_ref.is_string() ? frame.join_ref.get<std::string>() : "";
  // The channel is private only when config.private is true.
  channel.is_private = config.is_object() && config.value("private", false) == true;
  channel.self = flag(config, "broadcast", "self");
  channel.ack = flag(config, "broadcast", "ack");
  channel.presence_enabled = flag(config, "presence", "enabled");
  channel.presence_key = config.is_object() && config.contains("presence") ? text_at(config["presence"], "key") : "";
  // Without a key each channel gets a random one, so it shows as its own presence entry.
  if (channel.presence_key.empty()) channel.presence_key = random_key();
  // The generation stored in pending_ lets finish_join reject a result when a leave or another
  // join of the topic came first.
  channel.generation = ++generation_;
  pending_[frame.topic] = channel.generation;

  // Public channels get every right at once and finish the join on this call stack.
  if (!channel.is_private) {
    channel.rights = Rights::all();
    return finish_join(frame, std::move(channel), std::move(identity));
  }
  // The authorizer runs on the worker pool with the claims as JSON text; the result is posted back
  // to the socket's executor, and the captured self keeps the session alive meanwhile.
  asio::post(service_.workers(), [self = shared_from_this(), frame, channel = std::move(channel), identity = std::move(identity)]() mutable {
    channel.rights = self->service_.authorizer().check(sub_topic(channel.topic), identity.role, identity.claims.dump());
    asio::post(self->ws_.get_executor(), [self, frame = std::move(frame), channel = std::move(channel), identity = std::move(identity)]() mutable {
      self->finish_join(std::move(frame), std::move(channel), std::move(identity));
    });
  });
}

void SocketSession::finish_join(Frame frame, Channel channel, Identity identity) {
  // A socket closed while the check ran gets no reply.
  if (closed_) return;
  auto pending = pending_.find(channel.topic);
  if (pending == pending_.end() || pending->second != channel.generation) return;  // left or joined again meanwhile
  pending_.erase(pending);
  // A refused join sends an error reply and records no channel.
  if (!channel.rights.may_join()) {
    send_text(encode_reply(frame.join_ref, frame.ref, frame.topic, "error", {{"reason", unauthorized_read(frame.topic)}}));
    return;
  }
  channel.expires_at = identity.expires_at;
  auto reply = std::make_shared<const OutFrame>(
      OutFrame{false, encode_reply(frame.join_ref, frame.ref, frame.topic, "ok", {{"postgres_changes", nlohmann::json::array()}})});
  // Members receive presence only when presence was enabled in the join config and the rights
  // allow reading it.
  Member member{weak_from_this(), channel.rights.read_broadcast, channel.presence_enabled && channel.rights.read_presence};
  auto joined = channels_.emplace(channel.topic, std::move(channel)).first;
  service_.hub().join(room(joined->second), joined->second.id, std::move(member), {reply});
  // Expiry is recomputed so the new channel's token expiry is counted.
  schedule_expiry();
}

void SocketSession::on_leave(const Frame& frame) {
  // Erasing pending_ makes any authorization still in flight for this topic be discarded by
  // finish_join.
  pending_.erase(frame.topic);
  auto it = channels_.find(frame.topic);
  // The ok reply is sent even when the topic was never joined.
  send_text(encode_reply(frame.join_ref, frame.ref, frame.topic, "ok", nlohmann::json::object()));
  if (it == channels_.end()) return;
  service_.hub().leave(room(it->second), it->second.id);
  send_text(encode_text_frame({it->second.join_ref, it->second.join_ref, frame.topic, "phx_close", nlohmann::json::object()}));
  channels_.erase(it);
  schedule_expiry();
}

void SocketSession::on_broadcast(const std::string& topic, const std::string& join_ref, const std::string& ref,
                                 const std::string&, OutFramePtr out, bool has_ref) {
  auto it = channels_.find(topic);
  if (it == channels_.end()) {
    // Errors go back only to pushes that carried a ref.
    if (has_ref) send_text(encode_reply(ref_or_null(join_ref), ref, topic, "error", {{"reason", "unmatched topic"}}));
    return;
  }
  Channel& channel = it->second;
  if (!channel.rights.write_broadcast) {
    if (has_ref) {
      send_text(encode_reply(ref_or_null(channel.join_ref), ref, topic, "error",
                             {{"reason", "Unauthorized: You do not have permissions to write to this Channel topic: " + sub_topic(topic)}}));
    }
    return;
  }
  // Unless self was requested, the sender's own channel id is excluded from the fan-out.
  service_.hub().broadcast(room(channel), out, channel.self ? std::nullopt : std::optional<std::uint64_t>(channel.id));
  // An ack is sent only when the join asked for one and the push carried a ref.
  if (channel.ack && has_ref) send_text(encode_reply(ref_or_null(channel.join_ref), ref, topic, "ok", nlohmann::json::object()));
}

void SocketSession::on_presence(const Frame& frame) {
  auto it = channels_.find(frame.topic);
  if (it == channels_.end()) {
    send_text(encode_reply(frame.join_ref, frame.ref, frame.topic, "error", {{"reason", "unmatched topic"}}));
    return;
  }
  Channel& channel = it->second;
  if (!channel.rights.write_presence) {
    send_text(encode_reply(frame.join_ref, frame.ref, frame.topic, "error",
                           {{"reason", "Unauthorized: You do not have permissions to track presence on this Channel topic: " +
                                           sub_topic(frame.topic)}}));
    return;
  }
  std::string what = text_at(frame.payload, "event");
  if (what == "track") {
    nlohmann::json meta = frame.payload.contains("payload") ? frame.payload["payload"] : nlohmann::json::object();
    // Presence is stored under the key chosen at join time.
    service_.hub().track(room(channel), channel.id, channel.presence_key, meta);
  } else if (what == "untrack") {
    service_.hub().untrack(room(channel), channel.id);
  } else {
    send_text(encode_reply(frame.join_ref, frame.ref, frame.topic, "error", {{"reason", "unknown presence event"}}));
    return;
  }
  send_text(encode_reply(frame.join_ref, frame.ref, frame.topic, "ok", nlohmann::json::object()));
}

void SocketSession::on_access_token(const Frame& frame) {
  std::string token = text_at(frame.payload, "access_token");
  // An empty token is ignored; any other token is kept for later joins even if this topic is not
  // joined.
  if (token.empty()) return;
  token_ = token;
  auto it = channels_.find(frame.topic);
  if (it == channels_.end()) return;
  Identity identity = identify(token);
  // An unusable new token closes only this channel, with a system message giving the reason.
  if (!identity.problem.empty()) return close_channel(frame.topic, identity.problem);
  // Public channels need no new rights check; only their expiry moves.
  if (!it->second.is_private) {
    it->second.expires_at = identity.expires_at;
    return schedule_expiry();
  }
  // The new token may belong to someone with other rights: check the channel again.
  std::uint64_t id = it->second.id;
  std::string topic = frame.topic;
  asio::post(service_.workers(), [self = shared_from_this(), id, topic, identity = std::move(identity)]() mutable {
    Rights rights = self->service_.authorizer().check(sub_topic(topic), identity.role, identity.claims.dump());
    asio::post(self->ws_.get_executor(), [self, id, topic, rights, expires = identity.expires_at] {
      auto it = self->channels_.find(topic);
      if (self->closed_ || it == self->channels_.end() || it->second.id != id) return;
      if (!rights.may_join()) return self->close_channel(topic, unauthorized_read(topic));
      it->second.rights = rights;
      it->second.expires_at = expires;
      self->service_.hub().update_rights(self->room(it->second), id, rights.read_broadcast, rights.read_presence);
      // Losing the right to write presence removes any presence this channel had tracked.
      if (!rights.write_presence) self->service_.hub().untrack(self->room(it->second), id);
      self->schedule_expiry();
    });
  });
}

void SocketSession::close_channel(const std::string& topic, const std::string& message) {
  auto it = channels_.find(topic);
  if (it == channels_.end()) return;
  // Leaving the hub first stops further broadcasts to this channel before the close frames are
  // queued.
  service_.hub().leave(room(it->second), it->second.id);
  std::string join_ref = it->second.join_ref;
  // The system message goes out before phx_close.
  send_text(encode_text_frame({join_ref, nullptr, topic, "system",
                               {{"message", message}, {"status", "error"}, {"extension", "system"}, {"channel", sub_topic(topic)}}}));
  send_text(encode_text_frame({join_ref, join_ref, topic, "phx_close", nlohmann::json::object()}));
  channels_.erase(it);
  schedule_expiry();
}

void SocketSession::leave_all() {
  for (auto& [topic, channel] : channels_) service_.hub().leave(room(channel), channel.id);
  channels_.clear();
  pending_.clear();
}

void SocketSession::schedule_expiry() {
  // 0 means no channel has a token expiry, and then no timer is armed.
  long long soonest = 0;
  for (const auto& [topic, channel] : channels_) {
    if (channel.expires_at > 0 && (soonest == 0 || channel.expires_at < soonest)) soonest = channel.expires_at;
  }
  // The cancelled wait completes with an error, which its handler ignores.
  expiry_timer_.cancel();
  if (soonest == 0 || closed_) return;
  // The wait is clamped at zero: with exp 1000 and now 990 the timer fires after 10.05 s, and an
  // expiry already past fires after 50 ms.
  long long wait = std::max(0LL, soonest - now_seconds());
  expiry_timer_.expires_after(std::chrono::seconds(wait) + std::chrono::milliseconds(50));
  expiry_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) self->on_expiry_timer();
  });
}

void SocketSession::on_expiry_timer() {
  long long now = now_seconds();
  std::vector<std::string> expired;
  for (const auto& [topic, channel] : channels_) {
    // Topics are collected first because close_channel erases from channels_.
    if (channel.expires_at > 0 && channel.expires_at <= now) expired.push_back(topic);
  }
  for (const auto& topic : expired) {
    // Measured in whole seconds: with expiry 1000 and now 1003 the message says 3 seconds ago.
    long long ago = now - channels_[topic].expires_at;
    close_channel(topic, "Token has expired " + std::to_string(ago) + " seconds ago");
  }
  // Rearms the timer for the channels that remain.
  schedule_expiry();
}

}  // namespace plova::realtime
