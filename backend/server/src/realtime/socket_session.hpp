#pragma once
// One client websocket: reads Phoenix frames, keeps this socket's joined channels, and writes
// replies and fanned-out frames through one queue. Everything runs on the socket's strand; database
// checks run on the service's workers and come back to the strand.
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "http/router.hpp"
#include "realtime/authorizer.hpp"
#include "realtime/hub.hpp"
#include "realtime/phoenix_frame.hpp"

namespace plova::realtime {

class RealtimeService;

class SocketSession : public Subscriber, public std::enable_shared_from_this<SocketSession> {
 public:
  using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
  SocketSession(TlsStream stream, RealtimeService& service);

  void start(http::HttpRequest request);
  void send_frame(OutFramePtr frame) override;
  // Closes the connection without a goodbye, as a network failure would.
  void drop();

 private:
  struct Channel {
    std::uint64_t id = 0;
    std::string topic;  // "realtime:<sub topic>"
    std::string join_ref;
    bool is_private = false;
    bool self = false;
    bool ack = false;
    bool presence_enabled = false;
    std::string presence_key;
    Rights rights;
    long long expires_at = 0;  // seconds since the epoch; 0 = no token expiry
    std::uint64_t generation = 0;
  };
  struct Identity {
    std::string role = "anon";
    nlohmann::json claims = {{"role", "anon"}};
    long long expires_at = 0;
    std::string problem;  // why the token was refused; empty when usable
  };

  void read();
  void on_text(const std::string& text);
  void on_binary(const std::string& bytes);
  void on_join(const Frame& frame);
  void finish_join(Frame frame, Channel channel, Identity identity);
  void on_leave(const Frame& frame);
  void on_broadcast(const std::string& topic, const std::string& join_ref, const std::string& ref,
                    const std::string& event, OutFramePtr out, bool has_ref);
  void on_presence(const Frame& frame);
  void on_access_token(const Frame& frame);
  void close_channel(const std::string& topic, const std::string& message);
  void leave_all();
  void schedule_expiry();
  void on_expiry_timer();
  Identity identify(const std::string& token) const;
  Hub::Room room(const Channel& channel) const { return {channel.topic, channel.is_private}; }
  void send_text(std::string text);
  void write_next();

  boost::beast::websocket::stream<TlsStream> ws_;
  RealtimeService& service_;
  boost::beast::flat_buffer buffer_;
  std::deque<OutFramePtr> queue_;
  bool writing_ = false;
  bool closed_ = false;
  std::string token_;  // the socket's current access token (empty: anonymous)
  std::map<std::string, Channel> channels_;
  std::map<std::string, std::uint64_t> pending_;  // topic -> generation of a join in progress
  std::uint64_t generation_ = 0;
  boost::asio::steady_timer expiry_timer_;
};

}  // namespace plova::realtime
