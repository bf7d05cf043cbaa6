#pragma once
// The door's call as the colour-code output and the key wait see it, one record for the
// whole program. The door start-up fills it; the shutdown and the watchdogs read it.
#include "comm/com_port.hpp"
#include "comm/timers.hpp"
#include "terminal/drop_info.hpp"

struct CallLink {
  DropInfo dropInfo;       // INFO.<node> as read, and as written back
  bool localMode = false;  // no caller: the console alone
  ComPortRef port = nullptr;
  EventTimer keyboardTimer{};
  EventTimer timeLimitTimer{};
};

inline CallLink callLink;
