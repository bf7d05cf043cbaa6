#pragma once
// The door session's values. The door start-up fills them and the shutdown reads them; the
// call's side that the colour-code output and the key wait need as well (local or not, the
// port, the two timers, the drop file) is terminal's call link.
#include <cstdint>
#include <string>

#include "comm/com_port.hpp"
#include "comm/timers.hpp"
#include "pc/dos.hpp"
#include "terminal/call_link.hpp"

// The door session's values, one record for the whole program. `session = {}` puts every
// one back at its start value.
struct DoorSession {
  // ---- settings ----
  std::string programName = "Corvane IGM Driver";  // at most 60 characters
  std::string programVersion = "3.05";             // at most 10 characters

  // ---- the call ----
  std::string nodeText;   // parameter 1 as typed
  std::uint8_t node = 0;  // its low 8 bits; 0 becomes 1 at the end of the start-up
  std::string hostPath;   // parameter 2, ending in a backslash
  std::string playerFileName;
  std::string dropFileName;
  bool dropFileRead = false;
  std::uint8_t portNumber = 0;  // COM number - 1
  std::uint8_t driverKind = 0;  // 1 UART, 3 FOSSIL
  std::string driverName = "NONE";
  PortState savedPortState{};
  EventTimer writeBackTimer{};  // never moved: the minutes written back come from it
  bool shutdownDone = false;
  pc::dos::ExitProc previousExitProc = nullptr;
};

inline DoorSession session;
