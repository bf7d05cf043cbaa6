#pragma once
// The face of pc/line/: the caller's line and its backends (standard input and output, an
// inherited descriptor, TCP, a tty, a pty, the browser's WebSocket), telnet and UTF-8 on it.
#include "pc/line/cp437.hpp"
#include "pc/line/line.hpp"
#include "pc/line/telnet.hpp"
#include "pc/line/utf8_input.hpp"
