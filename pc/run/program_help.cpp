// --help and --version: what a program is and how it is set, for a sysop at a shell.
#include <cstdio>
#include <string>

#include "pc/run/machine.hpp"

namespace pc::run::detail {
namespace {

// The machine's settings, shared by every program.
constexpr const char* SettingsHelp =
    "Settings (environment, read once at start; any other DOORPC_ name is refused):\n"
    "  DOORPC_COM1..DOORPC_COM8  the line on that port: stdio, fd:N,\n"
    "                  connect:HOST:PORT, listen:HOST:PORT, tty:PATH, pty:PATH,\n"
    "                  ws:HOST:PORT or ws:unix:PATH, then options telnet, utf8,\n"
    "                  baud=N, pace (e.g. listen:127.0.0.1:2323,telnet); on ws: also\n"
    "                  key=FILE, url=FILE, host=NAME, proxy=ADDRESS\n"
    "  DOORPC_DRIVE_C..DOORPC_DRIVE_Z  the host folder a drive letter stands for\n"
    "  DOORPC_FOSSIL on|off   DOORPC_UART 16550a|16550|16450|8250b\n"
    "  DOORPC_DOS dos5|dos3|dos6|nt|win3|os2|desqview\n"
    "  DOORPC_VIDEO color|mono|cga|mda|color50\n"
    "  DOORPC_CLOCK [START][,xRATE]   DOORPC_CONSOLE tty|stream|none\n"
    "  DOORPC_KEYS FILE (console keys)   DOORPC_SCREEN FILE (last screen)\n"
    "  DOORPC_LOG FILE (a line per run: how it ended and why)\n";

}  // namespace

// Only the first argument is looked at, so "prog 1 --help" returns false like any ordinary start.
// True means the text was printed and exitCode set; on false exitCode keeps the value it had.
bool programText(int argc, char** argv, const ProgramText& text, int& exitCode) {
  // The null test must come before the std::string below, which may not be built from a null
  // pointer.
  if (argc < 2 || argv[1] == nullptr) return false;
  const std::string arg = argv[1];
  if (arg == "--version") {
    // The precision bounds each text by its size, so it needs no closing NUL; printf takes that
    // precision as an int, hence the casts.
    std::printf("%.*s %.*s\n", static_cast<int>(text.name.size()), text.name.data(),
                static_cast<int>(text.version.size()), text.version.data());
  } else if (arg == "--help" || arg == "-h") {
    // Nothing is printed between the two texts, so the program's help must end in its own line
    // feed.
    std::printf("%.*s%s", static_cast<int>(text.help.size()), text.help.data(), SettingsHelp);
    std::printf("More in the manual page %.*s(1).\n", static_cast<int>(text.name.size()),
                text.name.data());
  } else {
    return false;
  }
  // Buffered output may fail only when flushed, for example on a full disk; that gives exit code
  // 1, yet the argument still counts as handled.
  exitCode = std::fflush(stdout) == 0 ? 0 : 1;
  return true;
}

}  // namespace pc::run::detail
