#pragma once
// A browser's side of a ws: line, by hand: the upgrade request, masked frames in pieces of
// any size, and the server's frames read back.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>

#include "support/serial_helpers.hpp"
#include "support/sockets.hpp"

namespace ws_client {

// A call's key as the board would make one: 128 random bits as 32 hex digits.
inline std::string randomKey() {
  std::random_device random;
  std::string key;
  for (int i = 0; i < 32; ++i) key += "0123456789abcdef"[random() % 16];
  return key;
}

// The key in a file only its owner may read, as key=FILE wants it; its path.
inline std::string writeKeyFile(const std::string& path, const std::string& key) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    const std::string line = key + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
  }
  return path;
}

// The browser's upgrade request; an empty origin is the page's own (of `host`), an empty
// host the line's address; extra header lines end in CR LF.
inline std::string upgradeRequest(int port, const std::string& origin = "",
                                  const std::string& key = "", const std::string& host = "",
                                  const std::string& extra = "") {
  const std::string h = host.empty() ? "127.0.0.1:" + std::to_string(port) : host;
  std::string r = "GET /ws" + (key.empty() ? std::string() : "?key=" + key) +
                  " HTTP/1.1\r\nHost: " + h +
                  "\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
  r += "Origin: " + (origin.empty() ? "http://" + h : origin) + "\r\n" + extra + "\r\n";
  return r;
}

// A client frame: FIN, the opcode, masked (or not, to test the refusal).
inline std::string frame(std::uint8_t opcode, const std::string& payload, bool masked = true,
                         bool fin = true) {
  std::string f;
  f += static_cast<char>((fin ? 0x80 : 0) | opcode);
  const std::uint8_t m = masked ? 0x80 : 0;
  const std::size_t n = payload.size();
  if (n < 126) {
    f += static_cast<char>(m | n);
  } else if (n < 65536) {
    f += static_cast<char>(m | 126);
    f += static_cast<char>(n >> 8);
    f += static_cast<char>(n & 0xFF);
  } else {
    f += static_cast<char>(m | 127);
    for (int i = 7; i >= 0; --i)
      f += static_cast<char>((static_cast<std::uint64_t>(n) >> (8 * i)) & 0xFF);
  }
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) f.append(key, 4);
  for (std::size_t i = 0; i < n; ++i)
    f += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
  return f;
}

struct Frame {
  std::uint8_t opcode = 0;
  std::string payload;
};

// Takes whole server frames off the front of `bytes`.
inline bool nextFrame(std::string& bytes, Frame& out) {
  if (bytes.size() < 2) return false;
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::size_t len = b(1) & 0x7F, head = 2;
  if (len == 126) {
    if (bytes.size() < 4) return false;
    len = (std::size_t{b(2)} << 8) | b(3);
    head = 4;
  } else if (len == 127) {
    if (bytes.size() < 10) return false;
    len = 0;
    for (int i = 0; i < 8; ++i) len = (len << 8) | b(2 + static_cast<std::size_t>(i));
    head = 10;
  }
  if (bytes.size() < head + len) return false;
  out.opcode = b(0) & 0x0F;
  out.payload = bytes.substr(head, len);
  bytes.erase(0, head + len);
  return true;
}

inline void sendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (w <= 0) return;
    done += static_cast<std::size_t>(w);
  }
}

// The HTTP answer's header to a request on a connection made for it (-1: none); the
// connection is closed.
inline std::string answerOn(int fd, const std::string& request) {
  if (fd < 0) return "refused";
  sendAll(fd, request);
  std::string got;
  serial_helpers::waitFor(fd, "\r\n\r\n", got, 3000);
  close(fd);
  return got.substr(0, got.find("\r\n"));
}

// The same on a new connection to the loopback port.
inline std::string answerTo(int port, const std::string& request) {
  return answerOn(support::connectLoopback(port), request);
}

}  // namespace ws_client
