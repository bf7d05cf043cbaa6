#pragma once
// Glue between the PC layer's own parts (not for the system's code).
#include <cstdint>
#include <string>

#include "pc/settings.hpp"

namespace pc::detail {

// Console and keyboard (console.cpp, keyboard.cpp, display_*.cpp).
// consoleBoot: the model in the start mode of `video`, shown as `kind`; keys from
// DOORPC_KEYS when `keys` is set, else from standard input (none with ConsoleKind::None
// unless keys is set). Returns false with a message when it cannot start.
bool consoleBoot(ConsoleKind kind, VideoKind video, const std::string& keys, std::string& error);
void consoleShutdown();                 // puts the host terminal back; idempotent
void consoleReset(VideoKind video);     // a fresh, unshown console and empty key queue (tests)
bool writeScreenDump(const std::string& path);  // the DOORPC_SCREEN format, via rename
void consoleFlush();                    // bring the host terminal up to date (before idle)
int keyboardFd();                       // descriptor idle should watch for keys, or -1
void keyboardService();                 // read what the keyboard descriptor has
void keyboardQuiet();                   // idle's poll found the keyboard descriptor empty
std::int64_t keyboardDeadlineNs();      // when a lone Esc counts as a key, 0 = none
void consoleBell();                     // the speaker: the host terminal's bell

// Machine (machine.cpp, clock.cpp): the console kind the settings and terminal chose.
ConsoleKind chosenConsole(const Settings& s);

// Serial half (io.cpp, pic8259.cpp, uart*.cpp, fossil.cpp, line_*.cpp; serial_boot.cpp).
// serialBoot wires DOORPC_COMn and the FOSSIL; false with a one-line message naming the
// variable when a setting cannot be honoured.
bool serialBoot(const Settings& s, std::string& error);
void serialShutdown();  // flush and close every line; idempotent
void serialReset();     // no devices, no FOSSIL (tests)
void dropAllCarriers(); // SIGHUP

}  // namespace pc::detail
