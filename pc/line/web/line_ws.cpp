// The ws: line: a browser caller over a WebSocket (RFC 6455, framing by libwslay) on a
// socket the line's own HTTP server handed over. Binary frames out; masked frames in,
// text or binary, whole or in fragments. An unmasked frame, a message over 1 MiB, a close
// or a socket gone ends the call as a hang-up. A ping goes out every PING_NS and
// a browser that has not answered by the next one is taken as gone.
#include "pc/line/web/line_ws.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wslay/wslay.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pc/config/setting_checks.hpp"
#include "pc/hw.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/line/line.hpp"
#include "pc/line/web/server.hpp"

namespace pc::line {
namespace {

constexpr std::int64_t PING_NS = 30'000'000'000;
constexpr std::uint64_t MAX_MESSAGE = 1 << 20;
constexpr std::uint8_t Del = 0x7F, Backspace = 0x08;

// Serving from the start, so a port in use is refused at once; the browser that opens
// the WebSocket first, once the program opens the port, is the caller.
class WsLine : public Line {
 public:
  WsLine(const LineOptions& options, std::unique_ptr<web::Server> server, std::string arg)
      : Line(options), server_(std::move(server)), arg_(std::move(arg)) {}
  ~WsLine() override {
    if (open_) {
      open_ = false;
      closeTransport(false);
    }
  }

  bool farSidePending() const override { return waitingForCaller_; }

  bool awaitFarSide(std::string& why, const WaitNotice& waiting) override {
    if (!waitingForCaller_) return open_;
    if (waiting) waiting("a browser on http://" + arg_ + "/");
    while (!server_->hasCaller()) {
      const std::int64_t now = hw::monotonicNs();
      const std::int64_t due = server_->deadlineNs();
      int ms = 1000;  // a signal for the program is looked at once a second at least
      if (due != 0)
        ms = static_cast<int>(std::clamp<std::int64_t>((due - now) / 1'000'000 + 1, 0, 1000));
      pollfd p{server_->pollFd(), POLLIN, 0};
      const int r = poll(&p, 1, ms);
      if (!detail::farSideWaitGoesOn()) {
        why = "no browser on " + config::detail::shownValue(arg_) + ": stopped waiting";
        return giveUp();
      }
      if (r < 0 && errno != EINTR) {
        why = "cannot wait on " + config::detail::shownValue(arg_) + ": " + std::strerror(errno);
        return giveUp();
      }
      server_->step(hw::monotonicNs());
    }
    startCall();
    return true;
  }

  std::string farAddress() const override {
    return waitingForCaller_ ? "" : detail::peerAddress(sock_);
  }

  std::int64_t deadlineNs() const override {
    if (waitingForCaller_) return 0;
    const std::int64_t http = server_->deadlineNs();
    return http != 0 && http < nextPingNs_ ? http : nextPingNs_;
  }

 private:
  bool giveUp() {
    waitingForCaller_ = false;
    open_ = false;
    server_->close();
    return false;
  }

  // The caller's socket from the server, framed by wslay from now on.
  void startCall() {
    waitingForCaller_ = false;
    sock_ = server_->caller();
    early_ = server_->takeEarlyBytes();
    detail::tuneCallerSocket(sock_);
    wslay_event_callbacks cb{};
    cb.recv_callback = &WsLine::onRecv;
    cb.send_callback = &WsLine::onSend;
    cb.on_frame_recv_start_callback = &WsLine::onFrameStart;
    cb.on_msg_recv_callback = &WsLine::onMessage;
    wslay_event_context_server_init(&ctx_, &cb, this);
    wslay_event_config_set_max_recv_msg_length(ctx_, MAX_MESSAGE);
    nextPingNs_ = hw::monotonicNs() + PING_NS;
  }

 protected:
  long readSome(std::uint8_t* buf, std::size_t n) override {
    if (waitingForCaller_) return -1;
    if (!ctx_) return 0;
    const std::int64_t now = hw::monotonicNs();
    server_->step(now);  // other browsers: the page, or "busy" for an upgrade
    if (pending_.empty() && !gone_) {
      if (wslay_event_recv(ctx_) != 0 || !wslay_event_want_read(ctx_)) gone_ = true;
      sendQueued();
    }
    if (!pending_.empty()) {
      const std::size_t k = std::min(n, pending_.size() - taken_);
      std::memcpy(buf, pending_.data() + taken_, k);
      taken_ += k;
      if (taken_ == pending_.size()) {
        pending_.clear();
        taken_ = 0;
      }
      return static_cast<long>(k);
    }
    return gone_ ? 0 : -1;
  }

  long writeSome(const std::uint8_t* a, std::size_t na, const std::uint8_t* b,
                 std::size_t nb) override {
    if (waitingForCaller_) return 0;
    if (!ctx_ || gone_) return -1;
    // A frame partly sent stays with wslay and is finished first, as the socket takes it.
    if (wslay_event_get_queued_msg_count(ctx_) != 0 && !sendQueued()) return gone_ ? -1 : 0;
    frame_.assign(a, a + na);
    frame_.insert(frame_.end(), b, b + nb);
    wslay_event_msg msg{WSLAY_BINARY_FRAME, frame_.data(), frame_.size()};
    if (wslay_event_queue_msg(ctx_, &msg) != 0) return -1;
    sendQueued();
    return gone_ ? -1 : static_cast<long>(na + nb);
  }

  int pollFd() const override { return waitingForCaller_ ? -1 : server_->pollFd(); }
  bool pollsOutput() const override { return false; }  // the epoll set says so by POLLIN
  int outputFd() const override { return sock_; }

  void refreshSignals() override {
    const std::int64_t now = hw::monotonicNs();
    // A browser's connection whose time is up goes now: its end is the deadline idle just
    // woke for, and would wake it again at once.
    if (const std::int64_t http = server_->deadlineNs(); http != 0 && now >= http)
      server_->step(now);
    if (now < nextPingNs_ || !ctx_) return;
    if (pinged_ && !heard_) {
      gone_ = true;  // no answer to the last ping in a whole interval
      farHangUp();
      return;
    }
    pinged_ = true;
    heard_ = false;
    wslay_event_msg ping{WSLAY_PING, nullptr, 0};
    wslay_event_queue_msg(ctx_, &ping);
    sendQueued();
    nextPingNs_ = now + PING_NS;
  }

  void closeTransport(bool hangUp) override {
    if (ctx_) {
      if (!gone_) {
        // Frames still with wslay go out while the socket takes them (briefly), then a close.
        wslay_event_queue_close(ctx_, hangUp ? WSLAY_CODE_NORMAL_CLOSURE : WSLAY_CODE_GOING_AWAY,
                                nullptr, 0);
        const std::int64_t end = hw::monotonicNs() + (hangUp ? 100'000'000 : 2'000'000'000);
        while (sendQueued() == false && !gone_ && hw::monotonicNs() < end) {
          pollfd p{sock_, POLLOUT, 0};
          if (poll(&p, 1, 50) < 0 && errno != EINTR) break;
        }
      }
      wslay_event_context_free(ctx_);
      ctx_ = nullptr;
    }
    if (sock_ >= 0) {
      ::shutdown(sock_, SHUT_RDWR);
      ::close(sock_);
      sock_ = -1;
    }
    server_->close();
  }

 private:
  // Sends what wslay holds while the socket takes it; true when nothing is left.
  bool sendQueued() {
    if (!ctx_) return true;
    if (wslay_event_want_write(ctx_) && wslay_event_send(ctx_) != 0) gone_ = true;
    const bool left = !gone_ && wslay_event_want_write(ctx_);
    server_->watchCallerOutput(left);
    return !left;
  }

  static ssize_t onRecv(wslay_event_context_ptr ctx, std::uint8_t* buf, std::size_t len, int,
                        void* self) {
    auto* l = static_cast<WsLine*>(self);
    if (!l->early_.empty()) {
      const std::size_t k = std::min(len, l->early_.size());
      std::memcpy(buf, l->early_.data(), k);
      l->early_.erase(0, k);
      return static_cast<ssize_t>(k);
    }
    for (;;) {
      const ssize_t r = ::recv(l->sock_, buf, len, 0);
      if (r > 0) return r;
      if (r < 0 && errno == EINTR) continue;
      wslay_event_set_error(ctx, r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)
                                     ? WSLAY_ERR_WOULDBLOCK
                                     : WSLAY_ERR_CALLBACK_FAILURE);
      return -1;
    }
  }

  static ssize_t onSend(wslay_event_context_ptr ctx, const std::uint8_t* data, std::size_t len, int,
                        void* self) {
    auto* l = static_cast<WsLine*>(self);
    for (;;) {
      const ssize_t w = ::send(l->sock_, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w >= 0) return w;
      if (errno == EINTR) continue;
      wslay_event_set_error(ctx, errno == EAGAIN || errno == EWOULDBLOCK
                                     ? WSLAY_ERR_WOULDBLOCK
                                     : WSLAY_ERR_CALLBACK_FAILURE);
      return -1;
    }
  }

  static void onFrameStart(wslay_event_context_ptr, const wslay_event_on_frame_recv_start_arg*,
                           void* self) {
    static_cast<WsLine*>(self)->heard_ = true;
  }

  static void onMessage(wslay_event_context_ptr, const wslay_event_on_msg_recv_arg* m, void* self) {
    auto* l = static_cast<WsLine*>(self);
    if (m->opcode != WSLAY_TEXT_FRAME && m->opcode != WSLAY_BINARY_FRAME) return;
    // The browser's Backspace key may come as DEL; the PC's is BS.
    for (std::size_t i = 0; i < m->msg_length; ++i) {
      const std::uint8_t c = m->msg[i];
      l->pending_.push_back(c == Del ? Backspace : c);
    }
  }

  std::unique_ptr<web::Server> server_;
  std::string arg_;
  bool waitingForCaller_ = true;
  int sock_ = -1;
  std::string early_;  // bytes that came with the upgrade request
  wslay_event_context_ptr ctx_ = nullptr;
  std::vector<std::uint8_t> pending_, frame_;
  std::size_t taken_ = 0;
  bool gone_ = false;
  bool pinged_ = false, heard_ = false;
  std::int64_t nextPingNs_ = 0;
};

}  // namespace

std::unique_ptr<Line> openWsLine(const std::string& arg, const LineOptions& options,
                                 std::string& error) {
  const int listener = detail::listeningSocket(arg, 64, error);
  if (listener < 0) return nullptr;
  return std::make_unique<WsLine>(options, std::make_unique<web::Server>(listener), arg);
}

}  // namespace pc::line
