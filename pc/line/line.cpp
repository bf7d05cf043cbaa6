// The line core: input buffer, output queue, carrier and DTR, and the descriptor stream.
#include "pc/line/line.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pc/hw.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/signal_requests.hpp"
#include "pc/line/cp437.hpp"

namespace pc::line {
namespace detail {
volatile std::sig_atomic_t carriersDroppedFlag = 0;
}  // namespace detail
namespace {
constexpr std::uint8_t FormFeed = 12;
constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t Delete = 0x7F;
constexpr std::uint8_t Esc = 0x1B;

// After Esc, a letter or digit that is an Alt key: not the O that starts a function or cursor
// key's sequence (Esc O P is F1), as the console's key decoder reads it too.
bool altKey(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z' && b != 'O') || (b >= '0' && b <= '9');
}
}  // namespace

void setCarriersDropped(bool on) { detail::carriersDroppedFlag = on ? 1 : 0; }

Line::Line(const LineOptions& options) : options_(options), input_(INPUT_SIZE), queue_(QUEUE_SIZE) {
  if (options_.telnet) putRaw(telnet_.greeting());
}

Line::~Line() = default;

void Line::fillInput() {
  std::uint8_t buf[INPUT_SIZE];
  const std::size_t room = input_.room();
  if (room == 0) return;
  const long n = readSome(buf, room);
  if (n == 0) {
    farHangUp();
    return;
  }
  if (n < 0) return;
  hw::core::inputArrived();
  if (!options_.telnet && !options_.utf8) {
    pushKeys(buf, static_cast<std::size_t>(n));
    return;
  }
  // Decoding only shrinks the bytes, so what was read fits.
  decoded_.clear();
  reply_.clear();
  if (options_.telnet)
    telnet_.receive(buf, static_cast<std::size_t>(n), decoded_, reply_);
  else
    decoded_.assign(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  if (options_.utf8) {
    // The Backspace key of a modern terminal sends DEL, where the PC's sends 08h.
    text_.clear();
    for (char c : decoded_)
      utf8_.feed(c == static_cast<char>(Delete) ? Backspace : static_cast<std::uint8_t>(c), text_);
    decoded_.swap(text_);
  } else {
    // So does a telnet client's.
    for (char& c : decoded_)
      if (c == static_cast<char>(Delete)) c = static_cast<char>(Backspace);
  }
  pushKeys(reinterpret_cast<const std::uint8_t*>(decoded_.data()), decoded_.size());
  if (!reply_.empty()) putRaw(reply_);
}

// Esc and a letter or digit in one read is what a terminal sends for Alt and that key: the
// PC's Alt key, which no prompt a caller answers takes, so it goes, as the console's prompts
// ignore it. A lone Esc, or one before anything else, stays.
void Line::pushKeys(const std::uint8_t* keys, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (keys[i] == Esc && i + 1 < n && altKey(keys[i + 1])) {
      ++i;
      continue;
    }
    input_.push(RxChar{keys[i], 0});
  }
}

void Line::fill() {
  const bool dry = input_.empty();
  fillInput();
  if (dry && !input_.empty()) {
    burstStartNs_ = hw::monotonicNs();
    ++bursts_;
    takenInBurst_ = 0;
  }
}

void Line::pull() {
  if (!open_) return;
  if (carriersDropped()) {
    farHangUp();
    return;
  }
  // Topped up by the buffer: a read a character or two at a time would cost a system
  // call each while a paste streams in.
  if (!wantsRefill()) return;
  const std::size_t before = input_.size();
  fill();
  lastPullEmpty_ = input_.size() == before;
}

void Line::pullIfDue(std::int64_t nowNs) {
  if (!open_ || !wantsRefill()) return;
  if (lastPullEmpty_ && nowNs - lastPullNs_ < PULL_INTERVAL_NS) return;
  lastPullNs_ = nowNs;
  pull();
}

void Line::upkeepNow(bool wantInput) {
  if (wantInput && !lastPullEmpty_) {
    pull();
    return;
  }
  polls_ = 0;
  const std::int64_t now = hw::monotonicNs();
  if (wantInput) pullIfDue(now);
  flushIfStale(now);
}

void Line::putRaw(const std::string& bytes) {
  if (!open_) return;
  if (queue_.room() < bytes.size()) {
    ++dropped_;
    return;
  }
  if (queue_.empty()) oldestUnflushedNs_ = hw::monotonicNs();
  for (char c : bytes) queue_.push(static_cast<std::uint8_t>(c));
}

bool Line::put(std::uint8_t byte) {
  if (!open_) return true;  // a hung-up line takes everything into nowhere
  const bool wasEmpty = queue_.empty();
  const bool asItIs =
      options_.utf8 ? byte < 0x80 && byte != FormFeed : !(options_.telnet && byte == telnet::IAC);
  if (asItIs) {
    if (queue_.full()) {
      ++dropped_;
      return false;
    }
    if (wasEmpty) oldestUnflushedNs_ = hw::monotonicNs();
    queue_.push(byte);
    return afterPut(wasEmpty);
  }
  text_.assign(1, static_cast<char>(byte));
  if (options_.utf8 && byte == FormFeed) {
    text_ = "\x1b[2J\x1b[H";
  } else if (options_.utf8 && byte >= 0x80) {
    text_.clear();
    appendCp437AsUtf8(text_, byte);  // no byte of it is IAC
  } else if (options_.telnet && byte == telnet::IAC) {
    text_ += static_cast<char>(byte);
  }
  if (queue_.room() < text_.size()) {
    ++dropped_;
    return false;
  }
  if (wasEmpty) oldestUnflushedNs_ = hw::monotonicNs();
  for (char c : text_) queue_.push(static_cast<std::uint8_t>(c));
  return afterPut(wasEmpty);
}

bool Line::afterPut(bool wasEmpty) {
  if (queue_.size() >= HIGH_WATER) updateCongestion();
  if (flushBlocked_) return true;
  // A transmitter that has been quiet starts on its first byte at once, so the echo of a
  // key is not held back by the screen the program composes after it; the rest of a
  // burst waits for its batch or for idle.
  // While input streams, its echoes wait for idle and leave together.
  if ((wasEmpty && !streaming() && oldestUnflushedNs_ - lastWriteNs_ >= FLUSH_QUIET_NS) ||
      queue_.size() >= BATCH)
    flush();
  else if (wasEmpty)
    hw::core::noteUpkeep(oldestUnflushedNs_ + FLUSH_QUIET_NS);
  return true;
}

void Line::updateCongestion() {
  if (queue_.size() > HIGH_WATER) congested_ = true;
  if (queue_.size() < LOW_WATER) congested_ = false;
}

void Line::flush() {
  while (open_ && !queue_.empty()) {
    std::size_t na = 0, nb = 0;
    const std::uint8_t* a = queue_.span1(na);
    const std::uint8_t* b = queue_.span2(nb);
    ++writeCalls_;
    const long n = writeSome(a, na, b, nb);
    if (n < 0) {
      farHangUp();
      break;
    }
    if (n == 0) break;
    queue_.drop(static_cast<std::size_t>(n));
    lastWriteNs_ = hw::monotonicNs();
  }
  flushBlocked_ = !queue_.empty();
  if (flushBlocked_) oldestUnflushedNs_ = hw::monotonicNs();
  updateCongestion();
}

void Line::flushIfStale(std::int64_t nowNs) {
  if (queue_.empty()) return;
  if (queue_.size() != sizeAtCheck_) {
    sizeAtCheck_ = queue_.size();
    quietSinceNs_ = nowNs;
  }
  if (nowNs - quietSinceNs_ >= FLUSH_QUIET_NS || nowNs - oldestUnflushedNs_ >= FLUSH_AGE_NS)
    flush();
}

void Line::drain(std::int64_t timeoutNs) {
  const std::int64_t end = hw::monotonicNs() + timeoutNs;
  flush();
  while (open_ && !queue_.empty() && outputFd() >= 0) {
    const std::int64_t left = end - hw::monotonicNs();
    if (left <= 0) break;
    pollfd p{outputFd(), POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left / 1'000'000 + 1)) < 0 && errno != EINTR) break;
    flush();
  }
}

std::string Line::takeQueued() {
  std::string out;
  out.reserve(queue_.size());
  while (!queue_.empty()) out.push_back(static_cast<char>(queue_.pop()));
  updateCongestion();
  return out;
}

FarSignals Line::signals() const {
  FarSignals s = far_;
  s.dcd = carrier();
  s.cts = far_.cts && !congested_;
  return s;
}

void Line::setDtr(bool on) {
  const bool falling = dtr_ && !on;
  dtr_ = on;
  if (!falling || !open_) return;
  // The modem hangs up: nothing more goes either way.
  droppedByPc_ = true;
  open_ = false;
  queue_.clear();
  congested_ = false;
  closeTransport(true);
}

void Line::setBreak(bool on) {
  if (on == break_) return;
  break_ = on;
  if (open_) transportBreak(on);
}

void Line::farHangUp() {
  if (!open_) return;
  open_ = false;
  queue_.clear();
  congested_ = false;
  closeTransport(false);
}

int Line::fd() const { return open_ ? pollFd() : -1; }

short Line::events() const {
  if (!open_) return 0;
  short ev = 0;
  if (wantsRefill()) ev |= POLLIN;
  if (!queue_.empty() && pollsOutput()) ev |= POLLOUT;
  return ev;
}

void Line::service(short revents) {
  if (!open_) return;
  if (carriersDropped()) {
    farHangUp();
    return;
  }
  refreshSignals();
  if ((revents & (POLLHUP | POLLERR)) && input_.full()) {
    // Gone with more sent than the input holds: no read would find the end, and the poll
    // would report the hang-up again and again. What came in stays to be taken.
    farHangUp();
    return;
  }
  if ((revents & (POLLIN | POLLHUP | POLLERR)) || (holdsInput() && wantsRefill())) {
    fill();
  } else if (wantsRefill()) {  // asked for input and found none
    lastPullNs_ = hw::monotonicNs();
    lastPullEmpty_ = true;
  }
  if (open_ && !queue_.empty()) flush();
}

void Line::close() {
  if (!open_) return;
  drain(2'000'000'000);
  open_ = false;
  closeTransport(false);
}

// ---- FdLine ----

FdLine::FdLine(const LineOptions& options, int inFd, int outFd, bool ownsFds)
    : Line(options), inFd_(inFd), outFd_(outFd), ownsFds_(ownsFds) {
  if (inFd_ >= 0) takeDescriptors(inFd_, outFd_);
}

void FdLine::takeDescriptors(int inFd, int outFd) {
  inFd_ = inFd;
  outFd_ = outFd;
  int type = 0;
  socklen_t len = sizeof type;
  isSocket_ = getsockopt(outFd_, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
  struct stat a {
  }, b{};
  sameFile_ = inFd_ != outFd_ && fstat(inFd_, &a) == 0 && fstat(outFd_, &b) == 0 &&
              a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  blockingError_ = 0;
  inFlags_ = fcntl(inFd_, F_GETFL);
  if (inFlags_ < 0 || fcntl(inFd_, F_SETFL, inFlags_ | O_NONBLOCK) != 0) blockingError_ = errno;
  if (outFd_ != inFd_) {
    outFlags_ = fcntl(outFd_, F_GETFL);
    if ((outFlags_ < 0 || fcntl(outFd_, F_SETFL, outFlags_ | O_NONBLOCK) != 0) &&
        blockingError_ == 0)
      blockingError_ = errno;
  }
  if (blockingError_ != 0) {  // refused: the descriptors go back as they came
    if (inFlags_ >= 0) fcntl(inFd_, F_SETFL, inFlags_);
    if (outFd_ != inFd_ && outFlags_ >= 0) fcntl(outFd_, F_SETFL, outFlags_);
  }
}

FdLine::~FdLine() {
  if (open_) {
    open_ = false;
    closeTransport(false);
  }
}

std::string FdLine::farAddress() const {
  if (pending_ || !isSocket_) return "";
  return detail::peerAddress(inFd_);
}

std::string detail::peerAddress(int fd) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return "";
  char host[NI_MAXHOST], port[NI_MAXSERV];
  if (a.ss_family != AF_INET && a.ss_family != AF_INET6) return "";
  if (getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "";
  return a.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + port
                                 : std::string(host) + ":" + port;
}

bool detail::farSideWaitGoesOn() {
  if (!hw::core::signalPending.load()) return true;
  if (hw::core::stopRequested()) return false;
  hw::core::serviceSignals();  // SIGUSR1's screen dump
  return true;
}

long FdLine::readSome(std::uint8_t* buf, std::size_t n) {
  if (pending_) return -1;
  for (;;) {
    const ssize_t r = ::read(inFd_, buf, n);
    if (r > 0) return static_cast<long>(r);
    if (r == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
    return 0;  // EIO from a tty whose other side closed, ECONNRESET: gone
  }
}

long FdLine::writeSome(const std::uint8_t* a, std::size_t na, const std::uint8_t* b,
                       std::size_t nb) {
  if (pending_) return 0;
  iovec iov[2] = {{const_cast<std::uint8_t*>(a), na}, {const_cast<std::uint8_t*>(b), nb}};
  const int count = nb ? 2 : 1;
  for (;;) {
    ssize_t r;
    if (isSocket_) {
      msghdr msg{};
      msg.msg_iov = iov;
      msg.msg_iovlen = static_cast<decltype(msg.msg_iovlen)>(count);
      r = ::sendmsg(outFd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    } else {
      r = ::writev(outFd_, iov, count);
    }
    if (r >= 0) return static_cast<long>(r);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

void FdLine::closeTransport(bool hangUp) {
  if (inFd_ < 0) return;                                   // the far side never came
  if (hangUp && isSocket_) ::shutdown(outFd_, SHUT_RDWR);  // even if the BBS holds a copy
  if (inFlags_ >= 0) fcntl(inFd_, F_SETFL, inFlags_);
  if (outFd_ != inFd_ && outFlags_ >= 0) fcntl(outFd_, F_SETFL, outFlags_);
  if (ownsFds_) {
    ::close(inFd_);
    if (outFd_ != inFd_) ::close(outFd_);
  }
  inFlags_ = outFlags_ = -1;
}

void FdLine::transportBreak(bool on) {
  // A telnet line signals a break as IAC BRK; a plain stream has no way to.
  if (on && options().telnet) {
    std::string brk;
    brk.push_back(static_cast<char>(telnet::IAC));
    brk.push_back(static_cast<char>(telnet::BRK));
    putRaw(brk);
  }
}

}  // namespace pc::line
