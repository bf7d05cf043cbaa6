#pragma once
// The runner's steps around a program: --help and --version, the settings' paths, the
// console chosen, the screen dump.
#include <string>

#include "pc/config/settings.hpp"

namespace pc::run {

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
