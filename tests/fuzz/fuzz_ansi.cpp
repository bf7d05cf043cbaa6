// The local ANSI interpreter against the console model: whatever a caller's output holds,
// the cursor stays inside the window, nothing outside the window changes, the parser's
// storage stays in bounds and a cursor report tells where the cursor is.
//
// Input: video (25 or 50 rows), the window's corners, the attribute and the cursor to
// start with; then the bytes sent to the caller.
#include <array>
#include <cstdint>
#include <string>

#include "ansi/ansi.hpp"
#include "comm/com_port.hpp"
#include "fuzz_input.hpp"
#include "module/program_state.hpp"
#include "pc/config/settings.hpp"
#include "pc/console/console.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"

namespace con = pc::console;

namespace {

ComPort replyPort{};
std::string reply;
void collectReply(ComPortRef, std::uint8_t ch) { reply.push_back(static_cast<char>(ch)); }
void noBell() {}

struct Window {
  int x1, y1, x2, y2;
};

Window currentWindow() {
  return {con::windMinX(), con::windMinY(), con::windMaxX(), con::windMaxY()};
}

void checkCursor(const Window& w) {
  const int x = con::cursorScreenX();
  const int y = con::cursorScreenY();
  if (x < w.x1 || x > w.x2 || y < w.y1 || y > w.y2)
    fuzz::fail("cursor inside the window", std::to_string(x) + "," + std::to_string(y));
  fuzz::check(con::whereX() == x - w.x1 + 1 && con::whereY() == y - w.y1 + 1,
              "whereX/whereY are the cursor relative to the window");
}

void checkParser() {
  fuzz::check(ansi.ansiState <= AnsiNumber, "parser state is one of its five");
  fuzz::check(ansi.ansiIndex >= 1 && ansi.ansiIndex <= AnsiParamCount, "parameter index in range");
  fuzz::check(ansi.ansiRawCount <= AnsiRawSize, "raw count in range");
  for (const AnsiParamText& p : ansi.ansiParams)
    fuzz::check(p.length <= AnsiParamDigits, "parameter digits in range");
}

// The report of a cursor position request: Esc [ row ; col R, cut at 8 characters.
void checkReply() {
  if (reply.empty()) return;
  std::string want =
      "\x1b[" + std::to_string(con::whereY()) + ";" + std::to_string(con::whereX()) + "R";
  if (want.size() > 8) want.resize(8);
  if (reply != want)
    fuzz::fail("cursor report names the cursor", fuzz::show(reply) + " vs " + fuzz::show(want));
  reply.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  // Booting the PC clears a megabyte of memory: done only when the video changes. The
  // interpreter never changes the mode, so the window is all there is to put back.
  static int booted = -1;
  const int video = in.byte() & 1;
  if (video != booted) {
    pc::config::Settings settings;
    settings.video = video ? pc::config::VideoKind::Color50 : pc::config::VideoKind::Color;
    pc::run::reset(settings);
    booted = video;
  }
  const int rows = con::rows();
  con::window(1, 1, con::Columns, rows);
  const int x1 = 1 + in.below(con::Columns), y1 = 1 + in.below(rows);
  const int x2 = x1 + in.below(con::Columns - x1 + 1), y2 = y1 + in.below(rows - y1 + 1);
  const std::uint8_t attr = in.byte();
  const int startX = 1 + in.byte(), startY = 1 + in.byte();

  // A screen whose every cell differs from a blank, so a stray write shows.
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= con::Columns; ++c)
      con::putCell(c, r, static_cast<std::uint8_t>('A' + (r + c) % 26),
                   static_cast<std::uint8_t>(r + c));
  con::window(x1, y1, x2, y2);
  con::setTextAttr(attr);
  con::gotoXY(startX, startY);

  resetProgramState();
  ansi.clearHook = consoleClearWindow;
  ansi.bellHook = noBell;
  commLink.AnsiReply = collectReply;
  reply.clear();

  const Window w = currentWindow();
  fuzz::check(w.x1 == x1 && w.y1 == y1 && w.x2 == x2 && w.y2 == y2, "window as set");
  const std::string bytes = in.rest();
  for (char c : bytes) {
    ansiFeed(&replyPort, static_cast<std::uint8_t>(c));
    const Window now = currentWindow();
    fuzz::check(now.x1 == w.x1 && now.y1 == w.y1 && now.x2 == w.x2 && now.y2 == w.y2,
                "the window is the program's, never the caller's");
    checkCursor(w);
    checkParser();
    checkReply();
  }
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= con::Columns; ++c) {
      if (c >= w.x1 && c <= w.x2 && r >= w.y1 && r <= w.y2) continue;
      const con::Cell cell = con::cell(c, r);
      if (cell.ch != 'A' + (r + c) % 26 || cell.attr != static_cast<std::uint8_t>(r + c))
        fuzz::fail("cells outside the window unchanged",
                   std::to_string(c) + "," + std::to_string(r));
    }
  }
  return 0;
}
