#pragma once
// Glue between the PC layer's own parts (not for the system's code).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine.hpp"
#include "pc/settings.hpp"

namespace pc::detail {

// The folders and files the settings name, as they stand before anything starts
// (setting_paths.cpp): every DOORPC_DRIVE_x a folder; DOORPC_SCREEN a device, FIFO or
// terminal that can be written, or a file (new or regular) in a folder that can be
// written. False with a one-line message naming the variable.
bool checkSettingPaths(const Settings& s, std::string& error);

// A setting's value in a message: cut to a readable length (shown_value.cpp).
std::string shownValue(std::string_view value);

// Files (files.cpp, file_replace.cpp).
std::uint16_t dosErrorOf(int hostErrno, std::uint16_t otherwise);  // the DOS error for errno
std::string folderOf(const std::string& path);  // "a/b" -> "a", "b" -> ".", "/b" -> "/"
// Where a file replaced whole goes: `path` itself, or the file its chain of symbolic links
// ends at. `exists` tells whether that is there already.
bool replacementTarget(const std::string& path, std::string& target, bool& exists, int& hostErrno);
// The file replacement of File::replace on a host path: a descriptor to write to; for a
// regular file or a new name, the new file's path (empty when written in place).
std::uint16_t openForReplacement(const std::string& path, bool keepContents, int& fd,
                                 std::string& newPath, std::string& target);
// Flushes and closes fd, then renames newPath over target (nothing more when newPath is
// empty); on failure removes newPath. 0 or the DOS error.
std::uint16_t finishReplacement(int fd, const std::string& newPath, const std::string& target);
void dropReplacement(int fd, const std::string& newPath);  // closes and removes the new file
bool writeAll(int fd, const char* p, std::size_t n);       // false with errno set

// Console and keyboard (console.cpp, keyboard.cpp, display_*.cpp).
// consoleBoot: the model in the start mode of `video`, shown as `kind`; keys from
// DOORPC_KEYS when `keys` is set, else from standard input (none with ConsoleKind::None
// unless keys is set). Returns false with a message when it cannot start.
bool consoleBoot(ConsoleKind kind, VideoKind video, const std::string& keys, std::string& error);
void consoleShutdown();                 // puts the host terminal back; idempotent
void consoleReset(VideoKind video);     // a fresh, unshown console and empty key queue (tests)
bool writeScreenDump(const std::string& path);  // the DOORPC_SCREEN format, replaced whole
void consoleFlush();                    // bring the host terminal up to date (before idle)
int keyboardFd();                       // descriptor idle should watch for keys, or -1
void keyboardService();                 // read what the keyboard descriptor has
void keyboardQuiet();                   // idle's poll found the keyboard descriptor empty
std::int64_t keyboardDeadlineNs();      // when a lone Esc counts as a key, 0 = none
void consoleBell();                     // the speaker: the host terminal's bell
// A line of the PC layer's own for the sysop (empty: take it away): on a tty console in
// place of the screen, else as a sysop message on standard error (never to a caller).
void consoleNotice(const std::string& text);

// --help, -h or --version as the first argument: prints the text and gives its exit code.
bool programText(int argc, char** argv, const ProgramText& text, int& exitCode);

// Machine (machine.cpp, clock.cpp): the console kind the settings and terminal chose.
ConsoleKind chosenConsole(const Settings& s);

// Serial half (io.cpp, pic8259.cpp, uart*.cpp, fossil.cpp, line_*.cpp; serial_boot.cpp).
// serialBoot wires DOORPC_COMn and the FOSSIL; false with a one-line message naming the
// variable when a setting cannot be honoured.
bool serialBoot(const Settings& s, std::string& error);
// The DOORPC_COMn values' form alone (backend, address, port, options), opening nothing:
// false with the same kind of message as serialBoot.
bool checkSerialSettings(const Settings& s, std::string& error);
void serialShutdown();  // flush and close every line; idempotent
void serialReset();     // no devices, no FOSSIL (tests)
void dropAllCarriers(); // SIGHUP

}  // namespace pc::detail
