#pragma once
// Where the colour-code output and the key wait call up into the door session: the clock
// and status line, the three watchdog exits, the sysop's function keys and the time slice
// given away while waiting. Procedure variables, pointed once at start-up by the program
// entry at the door's operations of the same names; an unset one does nothing.
#include <cstdint>

struct DoorHooks {
  void (*clockTick)() = nullptr;  // each runs only while the status line is on
  void (*statusTick)() = nullptr;
  void (*timeLimitExit)() = nullptr;  // the exits do not return
  void (*carrierExit)() = nullptr;
  void (*keyboardTimeoutExit)() = nullptr;
  void (*sysopKey)(std::uint8_t& key, std::uint8_t scan) = nullptr;
  void (*giveUpTimeSlice)() = nullptr;
};

inline DoorHooks doorHooks;

inline void runDoorHook(void (*hook)()) {
  if (hook != nullptr) hook();
}
