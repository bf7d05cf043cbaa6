// Stream backends: the standard handles, an inherited descriptor, a TCP connection made
// or accepted at start.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/config/setting_checks.hpp"
#include "pc/hw.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/line/line.hpp"

namespace pc::line {
namespace {

// The standard handles; a terminal there is put in raw mode while the line has it.
class StdioLine : public FdLine {
 public:
  explicit StdioLine(const LineOptions& options) : FdLine(options, 0, 1, false) {
    if (blockingError() == 0 && isatty(0) && tcgetattr(0, &saved_) == 0) {
      termios raw = saved_;
      cfmakeraw(&raw);
      haveSaved_ = tcsetattr(0, TCSANOW, &raw) == 0;
    }
  }
  ~StdioLine() override {
    if (open_) {
      open_ = false;
      closeTransport(false);
    }
  }

 protected:
  void closeTransport(bool hangUp) override {
    if (haveSaved_) tcsetattr(0, TCSANOW, &saved_);
    haveSaved_ = false;
    FdLine::closeTransport(hangUp);
  }

 private:
  termios saved_{};
  bool haveSaved_ = false;
};

constexpr unsigned long MaxPort = 65535;

// HOST:PORT with a TCP port of 1 to 65535 (0 would let the system pick one nobody knows).
bool splitHostPort(const std::string& arg, std::string& host, std::string& port) {
  const std::size_t colon = arg.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == arg.size()) return false;
  host = arg.substr(0, colon);
  port = arg.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (port.size() > 5) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  const unsigned long n = std::stoul(port);
  return n >= 1 && n <= MaxPort;
}

void tuneSocket(int fd) {
  int one = 1;
  // Our own batching decides when bytes go; Nagle would only hold an echo back.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Waits for `fd` to become readable; false when a signal for the program came first.
bool waitReadable(int fd) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, 1000);
    if (r > 0) return true;
    if (!detail::farSideWaitGoesOn()) return false;
    if (r < 0 && errno != EINTR) return true;  // let the caller see the error
  }
}

// listen:HOST:PORT: bound and listening from the start, so a port in use is refused at
// once; the caller is accepted when the program opens the port, and then nobody else
// can connect.
class ListenLine : public FdLine {
 public:
  ListenLine(const LineOptions& options, int listener, std::string arg)
      : FdLine(options, -1, -1, true), listener_(listener), arg_(std::move(arg)) {
    pending_ = true;
  }
  ~ListenLine() override { stopListening(); }

  bool awaitFarSide(std::string& why, const WaitNotice& waiting) override {
    if (!pending_) return open_;
    if (waiting) waiting("a caller on " + arg_);
    int fd = -1;
    while (fd < 0) {
      if (!waitReadable(listener_)) {
        why = "no caller on " + config::detail::shownValue(arg_) + ": stopped waiting";
        return giveUp();
      }
      fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0 && errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
        why = "cannot accept on " + config::detail::shownValue(arg_) + ": " + std::strerror(errno);
        return giveUp();
      }
    }
    stopListening();
    tuneSocket(fd);
    takeDescriptors(fd, fd);
    pending_ = false;
    return true;
  }

 private:
  bool giveUp() {
    stopListening();
    pending_ = false;
    open_ = false;
    return false;
  }
  void stopListening() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }

  int listener_;
  std::string arg_;
};

}  // namespace

bool checkHostPort(const std::string& arg, std::string& error) {
  std::string host, port;
  if (splitHostPort(arg, host, port)) return true;
  error = "bad address \"" + config::detail::shownValue(arg) + "\" (HOST:PORT, PORT 1..65535)";
  return false;
}

namespace {

// A caller's descriptor the line cannot make non-blocking would hold the door in a read
// before its first byte: refused at start instead.
std::unique_ptr<Line> nonBlocking(std::unique_ptr<FdLine> line, const std::string& which,
                                  std::string& error) {
  if (const int e = line->blockingError()) {
    error = which + " cannot be made non-blocking: " + std::strerror(e);
    return nullptr;
  }
  return line;
}

}  // namespace

std::unique_ptr<Line> openStdioLine(const LineOptions& options, std::string& error) {
  return nonBlocking(std::make_unique<StdioLine>(options), "standard input or output", error);
}

std::unique_ptr<Line> adoptFdLine(int fd, const LineOptions& options) {
  return std::make_unique<FdLine>(options, fd, fd, true);
}

std::unique_ptr<Line> openFdLine(const std::string& arg, const LineOptions& options,
                                 std::string& error) {
  if (arg.empty() || arg.size() > 9 || arg.find_first_not_of("0123456789") != std::string::npos) {
    error = "bad descriptor \"" + config::detail::shownValue(arg) + "\"";
    return nullptr;
  }
  const int fd = std::stoi(arg);
  if (fcntl(fd, F_GETFD) < 0) {
    error = "descriptor " + arg + " is not open";
    return nullptr;
  }
  return nonBlocking(std::make_unique<FdLine>(options, fd, fd, true), "descriptor " + arg, error);
}

namespace {

// The first socket among HOST:PORT's addresses that `use` makes ready (connects, or binds
// and listens); -1 with a message saying what could not be done ("connect to", "listen
// on") otherwise.
template <typename Use>
int socketFor(const std::string& arg, bool passive, const char* what, Use use, std::string& error) {
  std::string host, port;
  if (!splitHostPort(arg, host, port)) {
    checkHostPort(arg, error);
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (passive) hints.ai_flags = AI_PASSIVE;
  addrinfo* list = nullptr;
  if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list); rc != 0) {
    error = std::string("cannot ") + what + " " + config::detail::shownValue(arg) + ": " +
            gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  int lastErr = 0;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      lastErr = errno;
      continue;
    }
    if (use(fd, ai)) break;
    lastErr = errno;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(list);
  if (fd < 0)
    error = std::string("cannot ") + what + " " + config::detail::shownValue(arg) + ": " +
            std::strerror(lastErr);
  return fd;
}

}  // namespace

std::unique_ptr<Line> openConnectLine(const std::string& arg, const LineOptions& options,
                                      std::string& error) {
  const int fd = socketFor(
      arg, false, "connect to",
      [](int s, const addrinfo* ai) {
        int rc;
        do {
          rc = connect(s, ai->ai_addr, ai->ai_addrlen);
        } while (rc < 0 && errno == EINTR && !hw::core::signalPending.load());
        return rc == 0;
      },
      error);
  if (fd < 0) return nullptr;
  tuneSocket(fd);
  return std::make_unique<FdLine>(options, fd, fd, true);
}

int detail::listeningSocket(const std::string& arg, int backlog, std::string& error) {
  return socketFor(
      arg, true, "listen on",
      [backlog](int s, const addrinfo* ai) {
        int one = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        return bind(s, ai->ai_addr, ai->ai_addrlen) == 0 && listen(s, backlog) == 0;
      },
      error);
}

void detail::tuneCallerSocket(int fd) { tuneSocket(fd); }

std::unique_ptr<Line> openListenLine(const std::string& arg, const LineOptions& options,
                                     std::string& error) {
  const int listener = detail::listeningSocket(arg, 1, error);
  if (listener < 0) return nullptr;
  return std::make_unique<ListenLine>(options, listener, arg);
}

}  // namespace pc::line
