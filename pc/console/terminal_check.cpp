// Whether the terminal on standard output can show the full-screen console: its TERM
// must be known to terminfo and able to move the cursor. Asked of terminfo alone, before
// curses takes the terminal, so that a refusal leaves nothing drawn and nothing held.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "pc/config/setting_checks.hpp"
#include "pc/console/display.hpp"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace pc::console::detail {

bool terminalCanShowConsole(std::string& error) {
  const char* term = std::getenv("TERM");
  const std::string named = "(TERM=" + config::detail::shownValue(term ? term : "") + ")";
  const std::string wayOut = "; DOORPC_CONSOLE=stream shows the console as plain text";
  TERMINAL* before = cur_term;
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    error = "DOORPC_CONSOLE: tty: the terminal is not known " + named + wayOut;
    return false;
  }
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(set_curterm(before));
  if (!addressable) {
    error = "DOORPC_CONSOLE: tty: the terminal cannot place its cursor " + named + wayOut;
    return false;
  }
  return true;
}

}  // namespace pc::console::detail
