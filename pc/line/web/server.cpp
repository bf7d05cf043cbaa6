// Serving the browsers: read a request (bounded), answer it, close; the first valid
// upgrade becomes the caller.
#include "pc/line/web/server.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "pc/line/web/page.hpp"

namespace pc::line::web {
namespace {

constexpr const char* Reason(int status) {
  switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
    default: return "Service Unavailable";
  }
}

// An answer with a short text of its own.
std::string plainAnswer(int status, std::string_view text, std::string_view extra = {}) {
  std::string body(text);
  body += "\n";
  return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + std::string(extra) + "\r\n" +
         body;
}

constexpr int Handed = -2;  // a connection whose socket became the caller's

// A TCP address as "HOST:PORT" ("[HOST]:PORT" for IPv6); "" for anything else.
std::string addressText(const sockaddr_storage& a, socklen_t len) {
  if (a.ss_family != AF_INET && a.ss_family != AF_INET6) return "";
  char host[NI_MAXHOST], port[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), len, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "";
  return a.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + port
                                 : std::string(host) + ":" + port;
}

// The address the browser reached, as its Host names it when it typed the address.
std::string localAddress(int fd) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return "";
  return addressText(a, len);
}

void watch(int epoll, int fd, std::uint32_t events, int op) {
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = fd;
  epoll_ctl(epoll, op, fd, &ev);
}

}  // namespace

Server::Server(int listener, Access access, Refused refused)
    : listener_(listener),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      access_(std::move(access)),
      refused_(std::move(refused)) {
  fcntl(listener_, F_SETFL,
        fcntl(listener_, F_GETFL) | O_NONBLOCK);  // accept takes what waits, no more
  watch(epoll_, listener_, EPOLLIN, EPOLL_CTL_ADD);
}

Server::~Server() { close(); }

void Server::close() {
  for (Connection& c : connections_)
    if (c.fd >= 0) ::close(c.fd);
  connections_.clear();
  if (listener_ >= 0) ::close(listener_);
  if (epoll_ >= 0) ::close(epoll_);
  listener_ = epoll_ = -1;
  caller_ = -1;  // the line closes its own socket
}

std::int64_t Server::deadlineNs() const {
  std::int64_t d = 0;
  for (const Connection& c : connections_)
    if (d == 0 || c.endNs < d) d = c.endNs;
  return d;
}

Server::Connection* Server::find(int fd) {
  for (Connection& c : connections_)
    if (c.fd == fd) return &c;
  return nullptr;
}

void Server::drop(std::size_t i) {
  if (connections_[i].fd >= 0) ::close(connections_[i].fd);  // leaves the epoll set with it
  connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
}

void Server::watchCallerOutput(bool on) {
  if (caller_ < 0 || epoll_ < 0 || on == callerOutput_) return;
  callerOutput_ = on;
  if (on)
    watch(epoll_, caller_, EPOLLOUT, EPOLL_CTL_ADD);
  else
    epoll_ctl(epoll_, EPOLL_CTL_DEL, caller_, nullptr);
}

bool Server::step(std::int64_t nowNs) {
  if (epoll_ < 0) return false;
  epoll_event ready[16];
  const int n = epoll_wait(epoll_, ready, 16, 0);
  bool callerReady = false;
  for (int i = 0; i < n; ++i) {
    const int fd = ready[i].data.fd;
    if (fd == listener_) {
      accept(nowNs);
    } else if (fd == caller_) {
      callerReady = true;
    } else if (Connection* c = find(fd)) {
      serve(*c);
    }
  }
  for (std::size_t i = connections_.size(); i-- > 0;) {
    Connection& c = connections_[i];
    if (c.fd < 0 || nowNs >= c.endNs) drop(i);
  }
  return callerReady;
}

void Server::accept(std::int64_t nowNs) {
  for (;;) {
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const int fd =
        accept4(listener_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN, or out of descriptors: those waiting stay in the backlog
    }
    if (connections_.size() >= MAX_CONNECTIONS) drop(0);  // the oldest has had the longest
    Connection c;
    c.fd = fd;
    if (!access_.unixSocket) c.peer = addressText(from, len);
    c.endNs = nowNs + REQUEST_TIME_NS;
    connections_.push_back(std::move(c));
    watch(epoll_, fd, EPOLLIN, EPOLL_CTL_ADD);
  }
}

void Server::serve(Connection& c) {
  if (c.reader.state() == RequestReader::State::More) {
    char buf[2048];
    for (;;) {
      const ssize_t r = ::recv(c.fd, buf, sizeof buf, 0);
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        ::close(c.fd);
        c.fd = -1;  // dropped at the end of the step
        return;
      }
      if (r < 0) {
        if (errno == EINTR) continue;
        return;  // the rest of the request later
      }
      std::size_t used = 0;
      const std::string_view got(buf, static_cast<std::size_t>(r));
      if (c.reader.feed(got, used) == RequestReader::State::More) continue;
      answer(c);
      if (c.fd == Handed) {
        early_.assign(got.substr(used));
        return;
      }
      break;
    }
  }
  if (c.fd >= 0 && write(c)) {
    ::close(c.fd);
    c.fd = -1;
  }
}

void Server::answer(Connection& c) {
  using State = RequestReader::State;
  if (c.reader.state() == State::TooLarge) {
    c.head = plainAnswer(431, "request too large");
  } else if (c.reader.state() == State::Bad) {
    c.head = plainAnswer(400, "bad request");
  } else {
    const Request& r = c.reader.request();
    const bool head = r.method == "HEAD";
    if (r.method != "GET" && !head) {
      c.head = plainAnswer(405, "only GET", "Allow: GET, HEAD\r\n");
    } else if (r.target == "/ws" || r.target.rfind("/ws?", 0) == 0) {
      int status = 0;
      const std::string yes = upgradeAnswer(c, status);
      if (status == 101) {
        // The answer is small and the socket new: it goes out whole, or the browser is gone.
        if (::send(c.fd, yes.data(), yes.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(yes.size())) {
          caller_ = c.fd;
          // The caller's socket is the line's now: out of the connections and of the set.
          epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
          c.fd = Handed;
        } else {
          ::close(c.fd);
          c.fd = -1;
        }
        return;
      }
      c.head = yes;
    } else if (const Asset* a = findAsset(r.target)) {
      const bool zipped = !a->gzipped.empty() && hasToken(r.acceptEncoding, "gzip");
      const std::string_view body = zipped ? a->gzipped : a->bytes;
      c.head =
          "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(a->type) +
          "\r\nContent-Length: " + std::to_string(body.size()) +
          (zipped ? "\r\nContent-Encoding: gzip" : "") +
          "\r\nVary: Accept-Encoding\r\nCache-Control: " +
          // The page is asked for each time; its files carry the build's version in their
          // address and are kept (a reload finds them even once the door is gone).
          (r.target.find("?v=") != std::string::npos ? "max-age=31536000, immutable" : "no-cache") +
          "\r\nX-Content-Type-Options: nosniff"
          "\r\nContent-Security-Policy: default-src 'self'; style-src 'self' 'unsafe-inline'; "
          "connect-src 'self' ws: wss:\r\nConnection: close\r\n\r\n";
      if (!head) c.body = body;
    } else {
      c.head = plainAnswer(404, "not found");
    }
  }
  // Nothing more is read: the answer is all that is left.
  watch(epoll_, c.fd, EPOLLOUT, EPOLL_CTL_MOD);
}

std::string Server::upgradeAnswer(Connection& c, int& status) {
  const Request& r = c.reader.request();
  // A plain GET of the same address is the page asking why its upgrade failed: it gets
  // the same answer, but only a real upgrade is a refusal to tell the sysop of.
  const bool upgrading = hasToken(r.upgrade, "websocket");
  const std::string from =
      access_.unixSocket || !r.forwardedFor.empty()
          ? forwardedFor(access_, r.forwardedFor, c.peer.substr(0, c.peer.rfind(':')),
                         access_.unixSocket)
          : std::string();
  const std::string who = !from.empty() ? from : !c.peer.empty() ? c.peer : "the proxy";
  const auto refuse = [&](int code, std::string_view text, const char* reason) {
    status = code;
    if (upgrading && refused_) refused_(who, reason);
    return plainAnswer(code, text);
  };
  if (!hostAllowed(access_, r.host, localAddress(c.fd)))
    return refuse(403, "this line serves its own address only", "foreign Host");
  if (!sameOrigin(r)) return refuse(403, "this line serves its own page only", "foreign Origin");
  if (caller_ >= 0) return refuse(503, "the line is busy: a caller is on it", "busy");
  if (!expecting_) return refuse(503, "no caller is expected on this line", "no caller expected");
  const std::string key = keyInTarget(r.target);
  if (!sameKey(key, access_.key))
    return refuse(403, "the key was refused: it is not this call's",
                  key.empty() ? "no key" : "wrong key");
  const std::string accept = acceptFor(r.key);
  if (!upgrading || !hasToken(r.connection, "upgrade") || accept.empty() ||
      r.version != "HTTP/1.1") {
    status = 400;
    return plainAnswer(400, "not a WebSocket upgrade");
  }
  if (r.wsVersion != "13") {
    status = 426;
    return plainAnswer(426, "WebSocket version 13 only", "Sec-WebSocket-Version: 13\r\n");
  }
  status = 101;
  callerAddress_ = !from.empty() ? from : c.peer;
  return std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n") +
         "Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n";
}

bool Server::write(Connection& c) {
  while (c.sent < c.head.size() + c.body.size()) {
    const char* p;
    std::size_t n;
    if (c.sent < c.head.size()) {
      p = c.head.data() + c.sent;
      n = c.head.size() - c.sent;
    } else {
      p = c.body.data() + (c.sent - c.head.size());
      n = c.body.size() - (c.sent - c.head.size());
    }
    const ssize_t w = ::send(c.fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (w <= 0) return true;  // gone: nothing more to do for it
    c.sent += static_cast<std::size_t>(w);
  }
  // All of it is out; the browser's end closes once it has read it.
  ::shutdown(c.fd, SHUT_WR);
  return true;
}

}  // namespace pc::line::web
