#pragma once
// The communications layer's program-wide values that the local ANSI interpreter shares:
// the status word, the port a cursor report answers on and the procedure that sends it.
// comm/ owns and sets them; they are declared here, below it, because the interpreter's
// cursor report reads them and comm/ builds on ansi/.
#include <cstdint>

struct ComPort;
using ComPortRef = ComPort*;  // a port reference; empty = nullptr

// The ANSI interpreter answers a cursor position request through AnsiReply on AnsiPort,
// when both are set. The communications layer's start-up sets AnsiReply.
using AnsiReplyProc = void (*)(ComPortRef port, std::uint8_t ch);

// One record for the whole program; `commLink = {}` is the state at program start.
struct CommLink {
  std::uint16_t ComStatus = 0;  // the result of the last port operation, 0 for success
  ComPortRef AnsiPort = nullptr;
  AnsiReplyProc AnsiReply = nullptr;
};

inline CommLink commLink;
