#pragma once
// The door session: start-up, shutdown and exit procedure, and the settings they use. The
// session's program-wide values are the record in terminal/door_session.hpp.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_session.hpp"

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
