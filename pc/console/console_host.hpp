#pragma once
// The console and keyboard on the host's terminal (not for the system's code).
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/config/settings.hpp"

namespace pc::console::detail {

// consoleBoot: the model in the start mode of `video`, shown as `kind`; keys from
// DOORPC_KEYS when `keys` is set, else from standard input (none with ConsoleKind::None
// unless keys is set). Returns false with a message when it cannot start.
bool consoleBoot(config::ConsoleKind kind, config::VideoKind video, const std::string& keys,
                 std::string& error);
void consoleShutdown();                      // puts the host terminal back; idempotent
void consoleReset(config::VideoKind video);  // a fresh, unshown console and empty key queue (tests)
void consoleFlush();                         // bring the host terminal up to date (before idle)
int keyboardFd();                            // descriptor idle should watch for keys, or -1
void keyboardService();                      // read what the keyboard descriptor has
void keyboardQuiet();                        // idle's poll found the keyboard descriptor empty
std::int64_t keyboardDeadlineNs();           // when a lone Esc counts as a key, 0 = none
void consoleBell();                          // the speaker: the host terminal's bell
// A line of the PC layer's own for the sysop (empty: take it away): on a tty console in
// place of the screen, else as a sysop message on standard error (never to a caller).
void consoleNotice(const std::string& text);
// Bytes from the terminal as one burst: at their end a lone Esc is Esc.
void keyboardTakeBurst(std::string_view bytes);
// What a stream console would have printed since reset (UTF-8), always recorded.
const std::string& consoleRecorded();

}  // namespace pc::console::detail
