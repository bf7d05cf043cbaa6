// The ws: line: a browser caller over a WebSocket (RFC 6455, framing in by libwslay) on a
// socket the line's own HTTP server handed over. Binary frames out, each header and
// payload in one call; masked frames in, text or binary, whole or in fragments. An
// unmasked frame, a message over 1 MiB, more control frames waiting to go than
// MAX_QUEUED (a caller who pings and never reads), a close or a socket gone ends the call
// as a hang-up. A ping goes out every PING_NS and a browser that has not been heard from
// by the next one is taken as gone, unless the line itself held its frames back.
#include "pc/line/web/line_ws.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pc/config/host_paths.hpp"
#include "pc/config/setting_checks.hpp"
#include "pc/config/sysop_stream.hpp"
#include "pc/hw.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/line/line.hpp"
#include "pc/line/web/nettle_library.hpp"
#include "pc/line/web/server.hpp"
#include "pc/line/web/unix_listener.hpp"
#include "pc/line/web/web_options.hpp"
#include "pc/line/web/wslay_library.hpp"

namespace pc::line {
namespace {

using config::detail::shownValue;
using hw::monotonicNs;
const web::Wslay& ws() { return web::wslay(); }

constexpr std::int64_t PING_NS = 30'000'000'000;
constexpr std::uint64_t MAX_MESSAGE = 1 << 20;
// Input taken off the socket and not yet into the line's ring: beyond this, the socket
// is left to hold the rest (the browser waits), so memory stays bounded however fast it
// sends.
constexpr std::size_t PENDING_CAP = 64 * 1024;
// Control frames (pongs, mostly) waiting to go to a browser that does not read.
constexpr std::size_t MAX_QUEUED = 64;
// The sysop hears of refused upgrades at most once a second; the rest are counted.
constexpr std::int64_t REFUSAL_NOTICE_NS = 1'000'000'000;
// During a call idle watches the other browsers; a program that has not idled for this
// long has them served by the line's reads instead.
constexpr std::int64_t SERVER_LOOK_NS = 100'000'000;
constexpr std::uint8_t Del = 0x7F, Backspace = 0x08;

// How the line was set up at start: what it says while it waits, and what to clean up.
struct Setup {
  std::string shown;     // "ws:..." as the sysop's lines name it
  std::string waitText;  // "a browser on http://.../#key=..."
  std::string unixPath;  // the socket file to remove at the end ("" on TCP)
  ino_t unixInode = 0;
};

// Serving from the start, so a port in use is refused at once; the browser that opens
// the WebSocket first with the call's key, once the program opens the port, is the
// caller.
class WsLine : public Line {
 public:
  WsLine(const LineOptions& options, web::Access access, int listener, Setup setup)
      : Line(options), setup_(std::move(setup)) {
    server_ = std::make_unique<web::Server>(
        listener, std::move(access),
        [this](const std::string& peer, const std::string& reason) { refused(peer, reason); });
  }
  ~WsLine() override {
    if (open_) {
      open_ = false;
      closeTransport(false);
    }
    if (watching_) hw::removeIdleWatch(&serverWatch_);
  }

  bool farSidePending() const override { return waitingForCaller_; }

  bool awaitFarSide(std::string& why, const WaitNotice& waiting) override {
    if (!waitingForCaller_) return open_;
    server_->expectCaller(true);
    if (waiting) waiting(setup_.waitText);
    while (!server_->hasCaller()) {
      const std::int64_t now = monotonicNs();
      const std::int64_t due = server_->deadlineNs();
      int ms = 1000;  // a signal for the program is looked at once a second at least
      if (due != 0)
        ms = static_cast<int>(std::clamp<std::int64_t>((due - now) / 1'000'000 + 1, 0, 1000));
      pollfd p{server_->pollFd(), POLLIN, 0};
      const int r = poll(&p, 1, ms);
      if (!detail::farSideWaitGoesOn()) {
        why = "no browser on " + shownValue(setup_.shown.substr(3)) + ": stopped waiting";
        return giveUp();
      }
      if (r < 0 && errno != EINTR) {
        why = "cannot wait on " + shownValue(setup_.shown.substr(3)) + ": " + std::strerror(errno);
        return giveUp();
      }
      server_->step(monotonicNs());
    }
    startCall();
    return true;
  }

  std::string farAddress() const override {
    return waitingForCaller_ ? "" : server_->callerAddress();
  }

  std::string note() const override {
    if (refusals_ == 0) return "";
    return std::to_string(refusals_) + (refusals_ == 1 ? " upgrade" : " upgrades") + " refused";
  }

  // The port's look at its devices' deadlines goes by this one; the next ping is idle's to
  // wait for (serverWatch_), so that a call's every register access need not read the
  // clock for a moment 30 s away.
  std::int64_t deadlineNs() const override {
    if (waitingForCaller_) return server_->deadlineNs();
    // Input the line holds is owed to the ring as soon as it has room.
    if (holdsInput() && wantsRefill()) return monotonicNs();
    return 0;
  }

 private:
  // The other browsers during a call, watched by idle beside the caller's socket: their
  // connections, their time limits, and the caller's socket while output waits for room.
  // Its deadline is also the next ping's, which the line's own service (idle's too, in
  // the same round) sends.
  struct ServerWatch : hw::IdleWatch {
    explicit ServerWatch(WsLine& l) : line(l) {}
    int fd() override { return line.server_->pollFd(); }
    short events() override { return POLLIN; }
    std::int64_t deadlineNs() override {
      const std::int64_t http = line.server_->deadlineNs();
      return http != 0 && http < line.nextPingNs_ ? http : line.nextPingNs_;
    }
    void beforeBlock() override { idling = true; }
    void service(short revents) override {
      idling = false;
      ++rounds;
      const std::int64_t due = line.server_->deadlineNs();
      if (revents == 0 && due == 0) return;
      const std::int64_t now = monotonicNs();
      if (revents == 0 && now < due) return;
      // What waits goes as the socket takes it; a socket gone shows at the caller's own
      // descriptor, where the line's service ends the call.
      if (line.server_->step(now)) line.sendQueued();
    }
    WsLine& line;
    bool idling = false;       // in idle's wait, which looks at the server after it
    std::uint64_t rounds = 0;  // idle's looks at it
  };

  // The other browsers, from a read outside idle, when idle has not looked at them for a
  // while.
  void lookAtServer() {
    if (serverWatch_.idling) return;
    const std::int64_t now = monotonicNs();
    if (serverWatch_.rounds != roundsSeen_) {
      roundsSeen_ = serverWatch_.rounds;
      lookedNs_ = now;
      return;
    }
    if (now - lookedNs_ < SERVER_LOOK_NS) return;
    lookedNs_ = now;
    if (server_->step(now)) sendQueued();
  }

  bool giveUp() {
    waitingForCaller_ = false;
    open_ = false;
    closeServer();
    return false;
  }

  void closeServer() {
    if (watching_) hw::removeIdleWatch(&serverWatch_);
    watching_ = false;
    server_->close();
    if (!setup_.unixPath.empty()) web::removeUnixListener(setup_.unixPath, setup_.unixInode);
    setup_.unixPath.clear();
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
    ws().context_server_init(&ctx_, &cb, this);
    ws().config_set_max_recv_msg_length(ctx_, MAX_MESSAGE);
    nextPingNs_ = monotonicNs() + PING_NS;
    // The caller's socket is the line's descriptor from now on, so a key wakes idle on it
    // and is read at once; the server has one of its own.
    lookedNs_ = monotonicNs();
    hw::addIdleWatch(&serverWatch_);
    watching_ = true;
  }

  // One sysop line a refusal, at most one a second; the log line counts them all.
  void refused(const std::string& peer, const std::string& reason) {
    ++refusals_;
    const std::int64_t now = monotonicNs();
    if (lastNoticeNs_ != 0 && now - lastNoticeNs_ < REFUSAL_NOTICE_NS) {
      ++unsaid_;
      return;
    }
    std::string line = setup_.shown + ": refused a browser at " + peer + ": " + reason;
    if (unsaid_ != 0) line += " (and " + std::to_string(unsaid_) + " more since the last said)";
    unsaid_ = 0;
    lastNoticeNs_ = now;
    config::detail::sysopMessage(line);
  }

 protected:
  bool holdsInput() const override { return pending_.size() > taken_; }

  long readSome(std::uint8_t* buf, std::size_t n) override {
    if (waitingForCaller_) {
      // Serviced by idle before the program opened the port: it goes on without a caller
      // (a local call), and browsers are told so.
      server_->expectCaller(false);
      server_->step(monotonicNs());
      return -1;
    }
    if (!ctx_) return 0;
    lookAtServer();
    receive();
    if (holdsInput()) {
      const std::size_t k = std::min(n, pending_.size() - taken_);
      std::memcpy(buf, pending_.data() + taken_, k);
      taken_ += k;
      if (taken_ == pending_.size()) {
        pending_.clear();
        taken_ = 0;
      } else if (taken_ >= PENDING_CAP) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken_));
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
    // A frame partly sent is finished first, as the socket takes it.
    if (!sendQueued()) return gone_ ? -1 : 0;
    // One binary frame for all that waits: the header and both parts of the queue in one
    // call.
    const std::size_t len = na + nb;
    std::uint8_t head[10];
    std::size_t hn = 2;
    head[0] = 0x82;
    if (len < 126) {
      head[1] = static_cast<std::uint8_t>(len);
    } else if (len < 65536) {
      head[1] = 126;
      head[2] = static_cast<std::uint8_t>(len >> 8);
      head[3] = static_cast<std::uint8_t>(len);
      hn = 4;
    } else {
      head[1] = 127;
      for (int i = 0; i < 8; ++i)
        head[2 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(len) >> (56 - 8 * i));
      hn = 10;
    }
    iovec iov[3] = {
        {head, hn}, {const_cast<std::uint8_t*>(a), na}, {const_cast<std::uint8_t*>(b), nb}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = nb ? 3 : 2;
    ssize_t w;
    do w = ::sendmsg(sock_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (w < 0 && errno == EINTR);
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      gone_ = true;
      return -1;
    }
    // What the socket did not take is kept and goes before anything else.
    std::size_t sent = w < 0 ? 0 : static_cast<std::size_t>(w);
    for (const iovec& v : iov) {
      const std::size_t skip = std::min(sent, v.iov_len);
      sent -= skip;
      out_.append(static_cast<const char*>(v.iov_base) + skip, v.iov_len - skip);
    }
    server_->watchCallerOutput(!out_.empty());
    return static_cast<long>(len);
  }

  // Until the call the server's descriptor, then the caller's own socket while the ring
  // has room: a browser gone meanwhile is found by the line's reads, after the input that
  // came before its end. Room for output is watched in the server's set (sendQueued).
  int pollFd() const override {
    if (waitingForCaller_) return server_->pollFd();
    return wantsRefill() ? sock_ : -1;
  }
  bool pollsOutput() const override { return false; }
  int outputFd() const override { return sock_; }

  void refreshSignals() override {
    const std::int64_t now = monotonicNs();
    if (waitingForCaller_) {
      // A browser's connection whose time is up goes now: its end is the deadline idle
      // just woke for, and would wake it again at once.
      if (const std::int64_t http = server_->deadlineNs(); http != 0 && now >= http)
        server_->step(now);
      return;
    }
    if (!ctx_) return;
    // Frames are read even while the ring is full (otherwise the read for the ring reads
    // them): a ping is answered, a close seen.
    if (!wantsRefill()) receive();
    if (gone_ && !holdsInput()) {  // what came before the end is taken first
      farHangUp();
      return;
    }
    if (now < nextPingNs_) return;
    if (pinged_ && !heard_ && !heldBack_) {
      gone_ = true;  // no answer to the last ping in a whole interval
      farHangUp();
      return;
    }
    pinged_ = true;
    heard_ = heldBack_ = false;
    wslay_event_msg ping{WSLAY_PING, nullptr, 0};
    ws().queue_msg(ctx_, &ping);
    sendQueued();
    nextPingNs_ = now + PING_NS;
  }

  void closeTransport(bool hangUp) override {
    if (ctx_) {
      if (!gone_) {
        // Frames still waiting go out while the socket takes them (briefly), then a close.
        ws().queue_close(ctx_, hangUp ? WSLAY_CODE_NORMAL_CLOSURE : WSLAY_CODE_GOING_AWAY, nullptr,
                         0);
        const std::int64_t end = monotonicNs() + (hangUp ? 100'000'000 : 2'000'000'000);
        while (sendQueued() == false && !gone_ && monotonicNs() < end) {
          pollfd p{sock_, POLLOUT, 0};
          if (poll(&p, 1, 50) < 0 && errno != EINTR) break;
        }
      }
      ws().context_free(ctx_);
      ctx_ = nullptr;
    }
    if (sock_ >= 0) {
      ::shutdown(sock_, SHUT_RDWR);
      ::close(sock_);
      sock_ = -1;
    }
    closeServer();
  }

 private:
  // Reads what the socket has, as far as the input held back allows.
  void receive() {
    if (!ctx_ || gone_) return;
    drained_ = false;
    if (ws().recv(ctx_) != 0 || !ws().want_read(ctx_)) gone_ = true;
    sendQueued();
  }

  // Sends what waits (the rest of a frame of ours, then wslay's control frames) while the
  // socket takes it; true when nothing is left. Nothing of wslay's starts while a frame of
  // ours is half out.
  bool sendQueued() {
    if (!ctx_) return true;
    // (After the browser's end, what waits still goes: the close that says why.)
    bool failed = false;
    while (!out_.empty()) {
      const ssize_t w = ::send(sock_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (w < 0) {
        failed = gone_ = true;
        break;
      }
      out_.erase(0, static_cast<std::size_t>(w));
    }
    if (!failed && out_.empty() && ws().want_write(ctx_) && ws().send(ctx_) != 0)
      failed = gone_ = true;
    const bool left = !failed && (!out_.empty() || ws().want_write(ctx_));
    server_->watchCallerOutput(left);
    return !left;
  }

  static ssize_t onRecv(wslay_event_context_ptr ctx, std::uint8_t* buf, std::size_t len, int,
                        void* self) {
    auto* l = static_cast<WsLine*>(self);
    if (ws().get_queued_msg_count(ctx) > MAX_QUEUED) {
      // Answers pile up for a browser that does not read them: it is taken as gone.
      ws().set_error(ctx, WSLAY_ERR_CALLBACK_FAILURE);
      return -1;
    }
    if (l->pending_.size() - l->taken_ >= PENDING_CAP) {
      l->heldBack_ = true;  // the ring is behind: the browser's next frames wait in the socket
      ws().set_error(ctx, WSLAY_ERR_WOULDBLOCK);
      return -1;
    }
    if (!l->early_.empty()) {
      const std::size_t k = std::min(len, l->early_.size());
      std::memcpy(buf, l->early_.data(), k);
      l->early_.erase(0, k);
      return static_cast<ssize_t>(k);
    }
    // wslay reads until the socket has nothing; a read that took less than it asked for
    // has seen the socket empty, and the next would find it so.
    if (l->drained_) {
      ws().set_error(ctx, WSLAY_ERR_WOULDBLOCK);
      return -1;
    }
    for (;;) {
      const ssize_t r = ::recv(l->sock_, buf, len, 0);
      if (r > 0) {
        l->drained_ = static_cast<std::size_t>(r) < len;
        return r;
      }
      if (r < 0 && errno == EINTR) continue;
      ws().set_error(ctx, r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)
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
      ws().set_error(ctx, errno == EAGAIN || errno == EWOULDBLOCK ? WSLAY_ERR_WOULDBLOCK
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
  ServerWatch serverWatch_{*this};
  bool watching_ = false;  // serverWatch_ is idle's
  std::uint64_t roundsSeen_ = 0;
  std::int64_t lookedNs_ = 0;  // when the server was last known looked at
  Setup setup_;
  bool waitingForCaller_ = true;
  int sock_ = -1;
  std::string early_;     // bytes that came with the upgrade request
  bool drained_ = false;  // this receive's read found the socket emptied
  wslay_event_context_ptr ctx_ = nullptr;
  std::vector<std::uint8_t> pending_;  // messages received, not yet in the ring
  std::size_t taken_ = 0;
  std::string out_;  // the part of a frame of ours the socket has not taken yet
  bool gone_ = false;
  bool pinged_ = false, heard_ = false;
  bool heldBack_ = false;  // since the last ping the line left the browser's frames unread
  std::int64_t nextPingNs_ = 0;
  std::uint64_t refusals_ = 0, unsaid_ = 0;
  std::int64_t lastNoticeNs_ = 0;
};

bool unixArg(const std::string& arg) { return arg.rfind("unix:", 0) == 0; }

}  // namespace

bool checkWebAddress(const std::string& arg, std::string& error) {
  if (!unixArg(arg)) return checkHostPort(arg, error);
  if (arg.size() > 5 && arg.size() - 5 < sizeof(sockaddr_un::sun_path)) return true;
  error = "bad socket path \"" + shownValue(arg) + "\" (unix:PATH, PATH 1 to " +
          std::to_string(sizeof(sockaddr_un::sun_path) - 1) + " characters)";
  return false;
}

std::unique_ptr<Line> openWsLine(const std::string& arg, const LineOptions& options,
                                 std::string& error) {
  web::WebOptions o;
  if (!checkWebAddress(arg, error) || !web::parseWebOptions(options.web, o, error) ||
      web::wslay(error) == nullptr || web::nettle(error) == nullptr)
    return nullptr;
  web::Access access;
  access.hosts = o.hosts;
  access.proxies = o.proxies;
  if (!o.keyFile.empty()) {
    if (!web::readKeyFile(o.keyFile, access.key, error)) return nullptr;
  } else {
    access.key = web::makeKey();
    if (access.key.empty()) {
      error = std::string("no random key for the call: ") + std::strerror(errno);
      return nullptr;
    }
  }
  Setup setup;
  setup.shown = "ws:" + arg;
  std::string url;
  int listener;
  if (unixArg(arg)) {
    access.unixSocket = true;
    // Made absolute: it is removed at the end, wherever the program is then.
    config::detail::absoluteHostPath(arg.substr(5), setup.unixPath);
    listener = web::unixListener(setup.unixPath, setup.unixInode, error);
    // Behind the proxy the page's address is the board's: the URL is the key's part of it.
    url = "#key=" + access.key;
    setup.waitText = "a browser through " + arg;
  } else {
    access.address = arg;
    listener = detail::listeningSocket(arg, 64, error);
    url = "http://" + arg + "/#key=" + access.key;
    setup.waitText = "a browser on http://" + arg + "/";
  }
  if (listener < 0) return nullptr;
  if (!o.urlFile.empty()) {
    if (!web::writeUrlFile(o.urlFile, url, error)) {
      if (!setup.unixPath.empty()) web::removeUnixListener(setup.unixPath, setup.unixInode);
      ::close(listener);
      return nullptr;
    }
    setup.waitText += " (its address with the key in " + shownValue(o.urlFile) + ")";
  } else if (access.unixSocket) {
    setup.waitText += " (the page's address and " + url + ")";
  } else {
    setup.waitText = "a browser on " + url;
  }
  return std::make_unique<WsLine>(options, std::move(access), listener, std::move(setup));
}

}  // namespace pc::line
