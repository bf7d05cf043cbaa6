/*
 * Plays the caller's side of a TCP line within the test's own thread. The constructor opens the
 * listening socket, accept takes a connection from it, and waitFor and send then collect incoming
 * bytes in received_ through pump. Nothing reads in the background, so received_ grows only during
 * those two calls. When the other side closes, pump sets conn_ to -1, which ends both loops.
 */
#include "e2e/line_peer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace e2e {

using support::loopbackListener;

LinePeer::LinePeer() { listen_ = loopbackListener(port_); }

LinePeer::~LinePeer() {
  if (conn_ >= 0) close(conn_);
  if (listen_ >= 0) close(listen_);
}

bool LinePeer::accept(std::chrono::milliseconds limit) {
  pollfd p{listen_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
  conn_ = ::accept(listen_, nullptr, nullptr);
  // A readable poll does not promise bytes, so the read in pump has to return at once instead of
  // holding the test past its limit.
  if (conn_ >= 0) fcntl(conn_, F_SETFL, O_NONBLOCK);
  return conn_ >= 0;
}

void LinePeer::pump(int timeoutMs) {
  if (conn_ < 0) return;
  pollfd p{conn_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buf[8192];
  const ssize_t n = read(conn_, buf, sizeof buf);
  if (n > 0) {
    received_.append(buf, static_cast<std::size_t>(n));
  } else if (n == 0) {
    close(conn_);
    conn_ = -1;
  }
}

bool LinePeer::waitFor(const std::string& text, std::chrono::milliseconds limit, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Searched before the deadline and the line are checked, so text that came just before a
    // hang-up still counts.
    if (received_.size() >= from && received_.find(text, from) != std::string::npos) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline || conn_ < 0) return false;
    // The cast cuts a remaining 0.4 ms down to 0, and polls of 0 would spin; the added one makes
    // it wait 1 ms.
    pump(static_cast<int>(
             std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) +
         1);
  }
}

void LinePeer::send(const std::string& bytes, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t done = 0;
  while (conn_ >= 0 && done < bytes.size()) {
    const ssize_t n =
        ::send(conn_, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
      pump(10);  // the program may be waiting for us to take its bytes
    } else {
      throw std::runtime_error("caller write");
    }
  }
}

bool waitListening(int port, std::chrono::milliseconds limit) {
  char want[16];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    while (std::getline(tcp, line)) {
      // "  sl  local_address rem_address   st ..."; state 0A is LISTEN
      if (line.find(want) != std::string::npos && line.find(" 0A ") != std::string::npos) {
        return true;
      }
    }
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

}  // namespace e2e
