#pragma once
// TCP sockets on 127.0.0.1 for a test's callers and servers, on ports the kernel picks.
#include <chrono>

namespace support {

int boundLoopback(int& port);     // a socket bound to a free port, which `port` receives
int loopbackListener(int& port);  // the same, listening for one caller
int freeLoopbackPort();           // a port that was free a moment ago and nothing listens on
int connectLoopback(int port);    // a connection to the port, or -1 when refused
// The same, trying for up to `limit` while the far side starts listening; -1 when nobody
// listened in time.
int connectWhenListening(int port, std::chrono::milliseconds limit = std::chrono::seconds(5));

// Both ends of one TCP connection over 127.0.0.1 (not inherited by children). With `tight`
// the caller's receive buffer and the door's send buffer are as small as the kernel
// allows, so a caller that never reads stops the door's output after a few kilobytes.
struct LoopbackPair {
  explicit LoopbackPair(bool tight);
  ~LoopbackPair();
  LoopbackPair(const LoopbackPair&) = delete;
  LoopbackPair& operator=(const LoopbackPair&) = delete;
  int caller = -1;
  int door = -1;
};

}  // namespace support
