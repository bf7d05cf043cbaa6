#pragma once
// Where the door session calls up into the module: the player's record saved when a
// watchdog ends the call, and at the shutdown. Procedure variables, set once at start-up by
// the program entry; an unset one saves nothing.
#include <cstdint>

struct RecordHooks {
  // A watchdog exit: the record saved with both state bytes 0, and not written again.
  void (*watchdogSave)() = nullptr;
  // The shutdown: the record written back if it was read; its DOS error, 0 when written.
  std::uint16_t (*shutdownSave)() = nullptr;
};

inline RecordHooks recordHooks;
