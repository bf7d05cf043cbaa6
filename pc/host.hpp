#pragma once
// The face of pc/host/, the host's side: lines and their backends (sockets, ttys, ptys,
// telnet, UTF-8), the console shown on the terminal or streamed, the keyboard and its key
// decoder, code page 437, the speaker.
#include "pc/host/console.hpp"
#include "pc/host/console_host.hpp"
#include "pc/host/cp437.hpp"
#include "pc/host/display.hpp"
#include "pc/host/key_decoder.hpp"
#include "pc/host/keyboard.hpp"
#include "pc/host/line.hpp"
#include "pc/host/speaker.hpp"
#include "pc/host/telnet.hpp"
#include "pc/host/utf8_input.hpp"
