/*
 * Opens IPv4 TCP sockets on the loopback address, binding to port 0 so that the kernel picks a
 * free port. The listener and the free-port probe build on the bound socket, and the connected
 * pair builds on the listener. The plain functions leave closing a returned descriptor to their
 * caller, while the pair closes both of its ends itself.
 */
#include "support/sockets.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <thread>

namespace support {

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

}  // namespace

int boundLoopback(int& port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) throw std::runtime_error("socket");
  sockaddr_in a = loopback(0);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
  socklen_t len = sizeof a;
  // bind was asked for port 0, so only getsockname can tell which port was given.
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return s;
}

int loopbackListener(int& port) {
  const int s = boundLoopback(port);
  if (listen(s, 1) != 0) throw std::runtime_error("listen");
  return s;
}

int freeLoopbackPort() {
  int port = 0;
  close(boundLoopback(port));
  return port;
}

int connectLoopback(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  const sockaddr_in a = loopback(port);
  if (connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

int connectWhenListening(int port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int s;
  // Connects before looking at the clock, so even a zero limit gets one try. Each try has a fresh
  // socket.
  while ((s = connectLoopback(port)) < 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return s;
}

LoopbackPair::~LoopbackPair() {
  if (caller >= 0) close(caller);
  if (door >= 0) close(door);
}

LoopbackPair::LoopbackPair(bool tight) {
  int port = 0;
  const int listener = loopbackListener(port);
  caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int least = 1;  // the kernel raises it to its floor
  // Before the connection: the window offered in the handshake follows it.
  if (tight) setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &least, sizeof least);
  const sockaddr_in a = loopback(port);
  // The kernel completes the handshake from the listener's backlog, so connect returns before
  // accept4 runs and one thread can do both.
  if (caller >= 0 && connect(caller, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
    door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (door < 0) {
    // The destructor does not run when a constructor throws, so the caller's socket must be closed
    // here.
    if (caller >= 0) close(caller);
    throw std::runtime_error("a loopback connection");
  }
  if (tight) setsockopt(door, SOL_SOCKET, SO_SNDBUF, &least, sizeof least);
}

}  // namespace support
