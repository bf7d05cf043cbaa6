#pragma once
// Glue between the PC layer's own parts (not for the system's code).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
// Whether a file of this name has room in its folder for the hidden name of its new file.
bool newFileNameFits(const std::string& name);
// A file being written whole (File::replace on a host path): into a new file that takes
// the target's place at the end, or, where a new file could not stand as the old one
// stood, and for devices, FIFOs and terminals, into the target itself.
struct Replacement {
  int fd = -1;
  std::string target;   // the file the name leads to
  std::string newPath;  // the new file's name, once it has one
  bool unnamed = false;   // the new file has no name yet (linked in at the end)
  bool copyOld = false;   // the new file starts as a copy of the old (copyOldContents)
  bool inPlace = false;   // written into the target itself
  bool cutAtEnd = false;  // in place: what the old file has beyond the new end goes
  bool flush = false;     // in place: flushed to the disk at the end
};
// A file the program may not write is refused with its DOS error, as DOS refuses it.
std::uint16_t openForReplacement(const std::string& path, bool keepContents, Replacement& r);
std::uint16_t copyOldContents(const Replacement& r);
// Flushes and closes, then puts the new file in the target's place; on failure removes
// the new file. 0 or the DOS error.
std::uint16_t finishReplacement(Replacement& r);
void dropReplacement(Replacement& r);  // closes; a new file is removed
bool writeAll(int fd, const char* p, std::size_t n);  // false with errno set
// A stop request (SIGTERM, SIGINT) that came during a long file operation halts here,
// unless a SignalHold lives.
void actOnStopRequests();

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
