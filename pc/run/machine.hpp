#pragma once
// Starting, running and resetting the emulated PC.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/config.hpp"
#include "pc/console.hpp"
#include "pc/hw.hpp"
#include "pc/line.hpp"

namespace pc::run {

// The process entry of a PC program: reads the settings (exit code 1 with a one-line
// message naming the variable when one cannot be honoured), boots the PC, runs
// programMain, halts with 0 when it returns, runs the exit chain, writes DOORPC_SCREEN,
// puts the host terminal back and returns the exit code for main() to return.
// With --help or -h (standard output, exit code 0) it prints `help` and the settings; with
// --version, `name` and `version`; nothing else runs then.
struct ProgramText {
  std::string_view name;  // as the program is installed: "quilry"
  std::string_view version;
  std::string_view help;  // what the program is and its arguments, a few lines
};
int runProgram(int argc, char** argv, void (*programMain)(), const ProgramText& text = {});

// ---- in-process use (tests) ----
// A fresh PC: vectors and handlers as at boot, empty exit chain, flag on, console cleared
// in mode 3 at 80x25 with attribute 7, no keys, fake clock stopped at `ticks` (see
// test::setTicks), no devices beyond those the settings wire. The console is not shown.
void reset(const config::Settings& s = config::Settings{});

// Runs body as a program would run (argv[0] is "PROGRAM"), catches its halt and runs
// the exit chain; returns the exit code. Does not exit the process.
int runInProcess(const std::vector<std::string>& args, const std::function<void()>& body);

namespace detail {
// --help, -h or --version as the first argument: prints the text and gives its exit code.
bool programText(int argc, char** argv, const ProgramText& text, int& exitCode);
// The folders and files the settings name, as they stand before anything starts
// (setting_paths.cpp): every DOORPC_DRIVE_x a folder; DOORPC_SCREEN a device, FIFO or
// terminal that can be written, or a file (new or regular) in a folder that can be
// written. False with a one-line message naming the variable.
bool checkSettingPaths(const config::Settings& s, std::string& error);
config::ConsoleKind chosenConsole(
    const config::Settings& s);                 // the console kind the settings and terminal chose
bool writeScreenDump(const std::string& path);  // the DOORPC_SCREEN format, replaced whole
}  // namespace detail

}  // namespace pc::run
