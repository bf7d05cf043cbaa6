#pragma once
// Starting and running the emulated PC.
#include <string_view>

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

}  // namespace pc::run
