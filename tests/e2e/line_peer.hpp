#pragma once
// The caller's end of a TCP line: the test listens and QUILRY connects to it
// (DOORPC_COMn=connect:127.0.0.1:PORT), or QUILRY listens and the test finds out when.
#include <chrono>
#include <string>

#include "support/sockets.hpp"

namespace e2e {

using namespace std::chrono_literals;
using support::freeLoopbackPort;

class LinePeer {
 public:
  LinePeer();  // listening on a free loopback port
  ~LinePeer();
  LinePeer(const LinePeer&) = delete;
  LinePeer& operator=(const LinePeer&) = delete;

  int port() const { return port_; }
  bool accept(std::chrono::milliseconds limit = 10s);
  const std::string& received() const { return received_; }
  bool waitFor(const std::string& text, std::chrono::milliseconds limit = 10s,
               std::size_t from = 0);
  // The caller types; throws when the line is gone or will not take the bytes in time.
  void send(const std::string& bytes, std::chrono::milliseconds limit = 10s);
  int fd() const { return conn_; }

 private:
  void pump(int timeoutMs);
  int listen_ = -1, conn_ = -1, port_ = 0;
  std::string received_;
};

// True once something listens on 127.0.0.1:port (read from /proc/net/tcp, so no
// connection is made).
bool waitListening(int port, std::chrono::milliseconds limit = 10s);

}  // namespace e2e
