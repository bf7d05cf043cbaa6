#pragma once
// Starting, running and resetting the emulated PC.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/settings.hpp"

namespace pc {

// The process entry of a PC program: reads the settings (exit code 1 with a one-line
// message naming the variable when one cannot be honoured), boots the PC, runs
// programMain, halts with 0 when it returns, runs the exit chain, writes DOORPC_SCREEN,
// puts the host terminal back and returns the exit code for main() to return.
// With --help or -h (standard output, exit code 0) it prints `help` and the settings; with
// --version, `name` and `version`; nothing else runs then.
struct ProgramText {
  std::string_view name;     // as the program is installed: "quilry"
  std::string_view version;
  std::string_view help;     // what the program is and its arguments, a few lines
};
int runProgram(int argc, char** argv, void (*programMain)(), const ProgramText& text = {});

// ---- in-process use (tests) ----
// A fresh PC: vectors and handlers as at boot, empty exit chain, flag on, console cleared
// in mode 3 at 80x25 with attribute 7, no keys, fake clock stopped at `ticks` (see
// test::setTicks), no devices beyond those the settings wire. The console is not shown.
void reset(const Settings& s = Settings{});

// Runs body as a program would run (argv[0] is "PROGRAM"), catches its halt and runs
// the exit chain; returns the exit code. Does not exit the process.
int runInProcess(const std::vector<std::string>& args, const std::function<void()>& body);

namespace test {
void setTicks(std::uint32_t ticks);       // fake clock: the count stays there
void advanceTicks(std::uint32_t ticks);   // moves it on (wrapping at midnight)
void useRealClock();                      // back to the host clock with the settings' rate
void typeKeys(std::string_view bytes);    // terminal bytes, decoded as the keyboard does
std::string screenText(int row);          // 80 characters of a screen row, as CP437 bytes
std::string consoleOutput();              // what a stream console would have printed
                                          // since reset (UTF-8), always recorded
}  // namespace test

}  // namespace pc
