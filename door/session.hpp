#pragma once
// The door session: its program-wide state, start-up, shutdown and exit procedure.
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/com_port.hpp"
#include "comm/timers.hpp"
#include "pc/dos.hpp"

// ---- settings ----
inline std::string programName = "Corvane IGM Driver";  // at most 60 characters
inline std::string programVersion = "3.05";             // at most 10 characters
void setProgramName(std::string_view name);
void setProgramVersion(std::string_view version);

constexpr std::uint16_t maxDropMinutes = 1440;
constexpr std::uint8_t defaultFore = 7;
constexpr std::uint8_t defaultBack = 0;
constexpr std::int32_t keyboardTimeoutStartSecs = 180;
constexpr std::uint16_t portInSize = 2048;
constexpr std::uint16_t portOutSize = 2078;

// ---- the session ----
inline std::string nodeText;     // parameter 1 as typed
inline std::uint8_t node = 0;    // its low 8 bits; 0 becomes 1 at the end of the start-up
inline std::string hostPath;     // parameter 2, ending in a backslash
inline std::string playerFileName;
inline std::string dropFileName;
inline bool localMode = false;   // no caller: the console alone
inline std::uint8_t portNumber = 0;  // COM number - 1
inline std::uint8_t driverKind = 0;  // 1 UART, 3 FOSSIL
inline std::string driverName = "NONE";
inline ComPortRef port = nullptr;
inline PortState savedPortState{};
inline EventTimer keyboardTimer{};
inline EventTimer timeLimitTimer{};
inline EventTimer writeBackTimer{};  // never moved: the minutes written back come from it
inline bool dropFileRead = false;
inline bool shutdownDone = false;
inline pc::ExitProc previousExitProc = nullptr;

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
