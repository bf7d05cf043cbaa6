#pragma once
// A telnet caller of a door behind a TCP server (socat, systemd-socket-activate): it
// connects to a loopback port, waiting while the server comes up, reads what comes, types,
// and hangs up.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/sockets.hpp"

namespace support {

class TelnetCaller {
 public:
  explicit TelnetCaller(int port) : fd_(connectWhenListening(port)) {}
  ~TelnetCaller() { hangUp(); }
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Whether `text` came within the limit (or had come already).
  bool waitFor(const std::string& text,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end || !pump(50))
        return got_.find(text) != std::string::npos;
    }
    return true;
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Whether the far side closed within the limit.
  bool waitClosed(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
      if (!pump(50)) return true;
    return false;
  }
  void hangUp() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  const std::string& got() const { return got_; }

 private:
  // False once the far side has closed.
  bool pump(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    got_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  int fd_ = -1;
  std::string got_;
};

}  // namespace support
