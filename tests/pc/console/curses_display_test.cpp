// The tty display on a pseudo-terminal: the terminal gets our drawing, in colour, with
// CP437 glyphs; a program's control bytes reach it only as glyphs; keys come back raw;
// the terminal's settings are put back at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/console/console.hpp"
#include "pc/console/console_host.hpp"
#include "pc/console/keyboard.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"

namespace {

namespace con = pc::console;

std::string drain(int fd, int waitMs) {
  std::string out;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, waitMs) == 1) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    waitMs = 100;
  }
  return out;
}

TEST(TtyDisplay, DrawsCellsOnThePseudoTerminalAndPutsItBack) {
  pc::run::reset();
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 30;
  ws.ws_col = 100;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  const char* oldTerm = std::getenv("TERM");
  std::string savedTerm = oldTerm ? oldTerm : "";
  setenv("TERM", "xterm-256color", 1);
  // The glyphs as Unicode, whatever the locale the tests run in.
  const char* oldLocale = std::getenv("LC_ALL");
  std::string savedLocale = oldLocale ? oldLocale : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  std::fflush(stdout);
  int savedIn = dup(STDIN_FILENO), savedOut = dup(STDOUT_FILENO);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);

  // Nothing may be reported while standard output is the pseudo-terminal.
  std::string error, drawn;
  termios during{};
  std::vector<int> keys;
  bool booted = pc::console::detail::consoleBoot(pc::config::ConsoleKind::Tty,
                                                 pc::config::VideoKind::Color, "", error);
  if (booted) {
    tcgetattr(slave, &during);
    con::setTextAttr(0x1E);
    con::write("Yellow\xDB\xB3");
    con::setTextAttr(0x87);
    con::write("\x1b[31mnot red\a");
    con::putCell(80, 25, '#', 0x07);
    pc::console::detail::consoleFlush();
    drawn = drain(master, 2000);
    ssize_t typed = write(master, "\x1bOPq", 4);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (typed == 4 && keys.size() < 3 && std::chrono::steady_clock::now() < until) {
      if (pc::console::keyPressed())
        keys.push_back(pc::console::readKey());
      else
        poll(nullptr, 0, 5);
    }
    pc::console::detail::consoleShutdown();
    drain(master, 200);
  }
  dup2(savedIn, STDIN_FILENO);
  dup2(savedOut, STDOUT_FILENO);
  close(savedIn);
  close(savedOut);
  if (oldTerm)
    setenv("TERM", savedTerm.c_str(), 1);
  else
    unsetenv("TERM");
  if (oldLocale)
    setenv("LC_ALL", savedLocale.c_str(), 1);
  else
    unsetenv("LC_ALL");
  termios after{};
  tcgetattr(slave, &after);
  close(slave);
  close(master);
  pc::run::reset();

  ASSERT_TRUE(booted) << error;
  EXPECT_NE(drawn.find("Yellow\u2588\u2502"), std::string::npos);
  EXPECT_NE(drawn.find("\u2190[31mnot red"), std::string::npos);  // Esc as its glyph
  EXPECT_NE(drawn.find("\x1b[93m"), std::string::npos);  // light yellow, straight from the 16
  EXPECT_NE(drawn.find("\x1b[44m"), std::string::npos);  // on blue
  EXPECT_NE(drawn.find(";5m"), std::string::npos) << testing::PrintToString(drawn);  // blink
  EXPECT_NE(drawn.find('\a'), std::string::npos);                                    // the bell
  EXPECT_NE(drawn.find('#'), std::string::npos);  // the bottom-right cell
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(keys, (std::vector<int>{0, pc::console::scan::F1, 'q'}));
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
}

}  // namespace
