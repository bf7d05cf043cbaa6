#pragma once
// The HTTP side of a ws: line: a listening socket and the browsers' connections to it, all
// in one epoll set so that idle watches one descriptor for them. It serves the page and its files
// to any number of browsers at once, each connection with a time limit and a size limit
// on its request, and hands the first valid WebSocket upgrade over as the caller; later
// upgrades are refused.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/line/web/access.hpp"
#include "pc/line/web/http_request.hpp"

namespace pc::line::web {

class Server {
 public:
  static constexpr std::int64_t REQUEST_TIME_NS =
      10'000'000'000;                                 // to send the request and take the answer
  static constexpr std::size_t MAX_CONNECTIONS = 64;  // beyond that the oldest goes

  // Told of each refused upgrade: who asked (the browser's address as far as it is
  // known) and why.
  using Refused = std::function<void(const std::string& peer, const std::string& reason)>;

  // Owns the listener from now on; on a Unix socket (access.unixSocket) the peers are the
  // proxy in front.
  Server(int listener, Access access, Refused refused);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int pollFd() const { return epoll_; }
  // Serves what is ready now and ends connections whose time is up; never blocks. True
  // when the caller's socket was among the ready (watchCallerOutput).
  bool step(std::int64_t nowNs);
  std::int64_t deadlineNs() const;  // the earliest connection's end, 0 with none

  // The caller's socket once a browser upgraded (-1 before), with the bytes that came
  // after its request. It leaves the epoll set: the line watches it for its input.
  bool hasCaller() const { return caller_ >= 0; }
  int caller() const { return caller_; }
  // The caller's address: the browser's behind a proxy (X-Forwarded-For), the peer's on
  // TCP; "" when not known.
  const std::string& callerAddress() const { return callerAddress_; }
  // Whether an upgrade may become the caller: not while the program goes on without
  // opening the port (a local call), where upgrades are told no caller is expected.
  void expectCaller(bool on) { expecting_ = on; }
  std::string takeEarlyBytes() { return std::move(early_); }
  // The caller's socket in the set while the line has output waiting for its room.
  void watchCallerOutput(bool on);
  void close();

 private:
  struct Connection {
    int fd = -1;
    std::string peer;  // "HOST:PORT" on TCP, "" from a Unix socket
    std::int64_t endNs = 0;
    RequestReader reader;
    std::string head;       // the answer's header (and a small body)
    std::string_view body;  // a file's bytes, built in
    std::size_t sent = 0;
  };
  void accept(std::int64_t nowNs);
  void serve(Connection& c);
  void answer(Connection& c);
  // The answer to GET /ws: the upgrade, or why not ("" and the status when refused).
  std::string upgradeAnswer(Connection& c, int& status);
  bool write(Connection& c);  // true when it is all out
  void drop(std::size_t i);
  Connection* find(int fd);

  int listener_, epoll_;
  Access access_;
  Refused refused_;
  bool expecting_ = true;
  int caller_ = -1;
  std::string callerAddress_;
  bool callerOutput_ = false;
  std::string early_;
  std::vector<Connection> connections_;
};

}  // namespace pc::line::web
