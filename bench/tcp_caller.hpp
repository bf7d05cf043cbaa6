#pragma once
// A caller over TCP on 127.0.0.1: bytes as they are for a listen: line, or for a ws: line
// the browser's side of a WebSocket (its upgrade, each send a masked frame, the server's
// binary frames read back as bytes, its pings answered).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/sockets.hpp"
#include "support/ws_client.hpp"

namespace quilrybench {

class TcpCaller {
 public:
  // Connects, trying for up to `limit` while the far side starts listening, and for a
  // WebSocket sends the upgrade; fd() is -1 when nobody listened in time.
  TcpCaller(int port, bool websocket, const std::string& key = "",
            std::chrono::milliseconds limit = std::chrono::seconds(5))
      : websocket_(websocket), upgraded_(!websocket) {
    fd_ = support::connectWhenListening(port, limit);
    if (fd_ < 0) return;
    int one = 1;  // as a browser's WebSocket and a terminal program do
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (websocket_) ws_client::sendAll(fd_, ws_client::upgradeRequest(port, "", key));
  }
  ~TcpCaller() {
    if (fd_ >= 0) close(fd_);
  }
  TcpCaller(const TcpCaller&) = delete;
  TcpCaller& operator=(const TcpCaller&) = delete;

  int fd() const { return fd_; }

  // The caller types: for a WebSocket, the keys in one frame as a browser sends them.
  void send(const std::string& bytes) {
    ws_client::sendAll(fd_, websocket_ ? ws_client::frame(2, bytes) : bytes);
  }

  // One read of what has come, its bytes appended to `to`; false at the end of the call
  // (the socket closed, the upgrade refused, or a close frame).
  bool take(std::string& to) {
    char buf[8192];
    const ssize_t r = read(fd_, buf, sizeof buf);
    if (r == 0) return false;
    if (r < 0) return true;  // nothing after all
    if (!websocket_) {
      to.append(buf, static_cast<std::size_t>(r));
      return true;
    }
    raw_.append(buf, static_cast<std::size_t>(r));
    if (!upgraded_) {
      const std::size_t end = raw_.find("\r\n\r\n");
      if (end == std::string::npos) return true;
      if (raw_.rfind("HTTP/1.1 101 ", 0) != 0) return false;
      raw_.erase(0, end + 4);
      upgraded_ = true;
    }
    ws_client::Frame f;
    while (ws_client::nextFrame(raw_, f)) {
      if (f.opcode == 8) return false;
      if (f.opcode == 9) ws_client::sendAll(fd_, ws_client::frame(10, f.payload));
      if (f.opcode == 1 || f.opcode == 2 || f.opcode == 0) to += f.payload;
    }
    return true;
  }

 private:
  int fd_ = -1;
  bool websocket_;
  bool upgraded_;
  std::string raw_;  // a WebSocket's bytes not yet taken as frames
};

}  // namespace quilrybench
