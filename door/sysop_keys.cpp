// The sysop's function keys.
#include "door/sysop_keys.hpp"

#include <cstdint>

#include "comm/timers.hpp"
#include "door/chat.hpp"
#include "door/session.hpp"
#include "door/status_line.hpp"
#include "pc/console.hpp"
#include "terminal/key_input.hpp"

// The new limit counts from what is left now: with 300 seconds left, F7's 120 sets the timer to
// 420.
void addTime(std::int32_t secs) {
  SetTimerSecs(callLink.timeLimitTimer, SecsLeft(callLink.timeLimitTimer) + secs);
}

void subTime(std::int32_t secs) {
  SetTimerSecs(callLink.timeLimitTimer, SecsLeft(callLink.timeLimitTimer) - secs);
}

void sysopKey(std::uint8_t& key, std::uint8_t scan) {
  namespace scan_ = pc::console::scan;
  key = 0;
  switch (scan) {
    case scan_::F1:
      statusLine.statusMode = statusLine.statusMode == 1 ? 2 : 1;
      // statusTick draws only when its count becomes 1, so starting from 0 makes the call below
      // show the other line at once.
      keyInput.statusCalls = 0;
      statusLine.statusRedraw = true;
      statusTick();
      break;
    case scan_::F2:
      // F2 pressed during a chat does nothing and leaves key at 0, so chats never nest.
      if (!sysopChat.inChat) {
        sysopChat.inChat = true;
        chat();
        sysopChat.inChat = false;
        key = 3;
      }
      break;
    case scan_::F7: addTime(120); break;
    case scan_::F8: subTime(120); break;
    case scan_::F10: returnToBbsExit();
    default: break;
  }
}
