#pragma once
// TCP sockets on 127.0.0.1 for a test's callers and servers, on ports the kernel picks.
namespace support {

int boundLoopback(int& port);     // a socket bound to a free port, which `port` receives
int loopbackListener(int& port);  // the same, listening for one caller
int freeLoopbackPort();           // a port that was free a moment ago and nothing listens on
int connectLoopback(int port);    // a connection to the port, or -1 when refused

}  // namespace support
