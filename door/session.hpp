#pragma once
// The door session: its program-wide state, start-up, shutdown and exit procedure.
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/com_port.hpp"
#include "comm/timers.hpp"
#include "door/drop_file.hpp"
#include "pc/dos.hpp"

// The door session's values, one record for the whole program. `session = {}` puts every
// one back at its start value.
struct DoorSession {
  // ---- settings ----
  std::string programName = "Corvane IGM Driver";  // at most 60 characters
  std::string programVersion = "3.05";             // at most 10 characters

  // ---- the call ----
  std::string nodeText;     // parameter 1 as typed
  std::uint8_t node = 0;    // its low 8 bits; 0 becomes 1 at the end of the start-up
  std::string hostPath;     // parameter 2, ending in a backslash
  std::string playerFileName;
  std::string dropFileName;
  DropInfo dropInfo;        // INFO.<node> as read, and as written back
  bool dropFileRead = false;
  bool localMode = false;   // no caller: the console alone
  std::uint8_t portNumber = 0;  // COM number - 1
  std::uint8_t driverKind = 0;  // 1 UART, 3 FOSSIL
  std::string driverName = "NONE";
  ComPortRef port = nullptr;
  PortState savedPortState{};
  EventTimer keyboardTimer{};
  EventTimer timeLimitTimer{};
  EventTimer writeBackTimer{};  // never moved: the minutes written back come from it
  bool shutdownDone = false;
  pc::ExitProc previousExitProc = nullptr;
};

inline DoorSession session;

void setProgramName(std::string_view name);
void setProgramVersion(std::string_view version);

constexpr std::uint16_t maxDropMinutes = 1440;
constexpr std::uint8_t defaultFore = 7;
constexpr std::uint8_t defaultBack = 0;
constexpr std::int32_t keyboardTimeoutStartSecs = 180;
constexpr std::uint16_t portInSize = 2048;
constexpr std::uint16_t portOutSize = 2078;

namespace driver {
constexpr std::uint8_t Uart = 1;
constexpr std::uint8_t Fossil = 3;
}  // namespace driver

// C:\LORD -> C:\LORD\; an empty path, C: and C:\LORD\ stay as they are.
std::string ensureTrailingBackslash(std::string path);

void doorStartup();
void doorShutdown();  // at most once per run
void doorExitProcedure();
[[noreturn]] void returnToBbsExit();

// Start-up pieces, also used on their own.
void showUsage();   // console only
void showBanner();  // through the colour-code output
