// The status line and the clock: drawn on the console only, never sent to the caller.
#include "door/status_line.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "comm/front_end.hpp"
#include "comm/timers.hpp"
#include "door/drop_file.hpp"
#include "door/environment.hpp"
#include "door/session.hpp"
#include "door/watchdogs.hpp"
#include "pc/console.hpp"
#include "pc/hw.hpp"
#include "terminal/key_input.hpp"
#include "terminal/output.hpp"
#include "terminal/text.hpp"

namespace {

// Writes on row 25 with the whole screen as the window. A character that would go past
// column 80 would wrap and scroll the whole screen, so the last cell is written straight
// into the screen and the rest of the text is dropped.
class StatusWriter {
 public:
  void write(std::string_view text) {
    for (char ch : text) {
      if (full_) return;
      const auto c = static_cast<std::uint8_t>(ch);
      if (pc::console::cursorScreenX() >= pc::console::Columns) {
        pc::console::putCell(pc::console::Columns, 25, c, pc::console::textAttr());
        full_ = true;
        return;
      }
      pc::console::writeChar(c);
    }
  }

 private:
  bool full_ = false;
};

void startStatusRow() {
  pc::console::window(1, 1, pc::console::Columns, 25);
  pc::console::gotoXY(1, 25);
  pc::console::clrEol();
}

}  // namespace

std::string_view graphicsName(std::uint8_t mode) {
  if (mode < 1 || mode > graphicsNames.size()) return {};
  return graphicsNames[mode - 1];
}

void drawStatusLine1() {
  startStatusRow();
  StatusWriter out;
  consoleFore(15);
  out.write(callLink.dropInfo.nameFirst);
  out.write(" ");
  out.write(callLink.dropInfo.nameLast);
  consoleFore(statusFore);
  out.write(" \x10");
  out.write(session.programName);
  out.write(" ");
  out.write(session.programVersion);
  out.write(" \x10");
  out.write("Node ");
  out.write(std::to_string(session.node));
  if (callLink.localMode) {
    out.write(" Local");
  } else {
    out.write(" ");
    out.write(std::to_string(callLink.dropInfo.connectSpeed));
  }
}

void drawStatusLine2() {
  startStatusRow();
  StatusWriter out;
  consoleFore(statusFore);
  out.write(
      "F1 Help \x10"
      "F2 Chat \x10"
      "F7 +2 \x10"
      "F8 -2 \x10"
      "F10 Kick Off");
  if (environment.desqviewFlag)
    out.write(
        "\x10"
        "DV ");
  if (environment.os2Flag)
    out.write(
        "\x10"
        "OS/2 ");
  if (environment.windowsFlag)
    out.write(
        "\x10"
        "WIN ");
  out.write("\x10");
  out.write(graphicsName(callLink.dropInfo.graphicsMode));
  out.write(" \x10");
  out.write(session.driverName);
  out.write(" ");
}

namespace {

// The status line drawn again, out of line: the tick that finds nothing to draw, several
// times for every character sent, then saves no registers for it.
[[gnu::noinline]] void redrawStatus() {
  const int x = pc::console::whereX();
  const int y = pc::console::whereY();
  const std::uint16_t fore = output.curFore;
  const std::uint16_t back = output.curBack;
  consoleFore(statusFore);
  consoleBack(statusBack);
  // Node 0 becomes node 1 only at the end of the start-up; until then the caller line
  // stays pending rather than show a node that is not the one in use.
  const bool nodePending = statusLine.statusMode != 2 && session.node == 0;
  if (statusLine.statusRedraw && !nodePending) {
    statusLine.statusRedraw = false;
    if (statusLine.statusMode == 2)
      drawStatusLine2();
    else
      drawStatusLine1();
  }
  output.curFore = fore;
  output.curBack = back;
  consoleFore(static_cast<std::uint8_t>(fore));
  consoleBack(static_cast<std::uint8_t>(back));
  pc::console::window(1, 1, pc::console::Columns, 23);
  pc::console::gotoXY(x, y);
}

}  // namespace

void statusTick() {
  keyInput.statusCalls = static_cast<std::int16_t>(keyInput.statusCalls + 1);
  if (TimerExpired(callLink.timeLimitTimer)) timeLimitExit();
  if (!callLink.localMode && !CarrierDetect(callLink.port)) carrierExit();
  if (keyInput.statusCalls > 1000) keyInput.statusCalls = 0;
  // A redraw waits for the count, not the clock: the waits meanwhile must not sleep.
  if (statusLine.statusRedraw && (statusLine.statusMode == 2 || session.node != 0))
    pc::hw::lookAgainAt(0);
  if (keyInput.statusCalls == 1) redrawStatus();
}

std::string clockTextFor(std::int32_t s) {
  if (s < 0) s = 0;
  std::string minutes = std::to_string(s / 60);
  if (minutes.size() < 6) minutes.insert(0, 6 - minutes.size(), ' ');
  std::string seconds = std::to_string(s % 60);
  if (seconds.size() < 2) seconds.insert(0, 1, '0');
  return minutes + ":" + seconds;
}

namespace {

// The clock's seconds changed since a look found them drawn: drawn again, out of line, as
// the status line's redraw is.
[[gnu::noinline]] void drawClock(std::int32_t secs) {
  // The text for a number of seconds is made once: most calls find the same seconds.
  static std::int32_t textSecs = -1;
  static std::string text;
  if (secs != textSecs) {
    textSecs = secs;
    text = clockTextFor(secs);
  }
  if (text == statusLine.clockText) {
    statusLine.clockShownSecs = secs;
    return;
  }
  const std::size_t n = std::min<std::size_t>(text.size(), 9);
  for (std::size_t i = 0; i < n; ++i)
    pc::console::putCell(70 + static_cast<int>(i), 25, static_cast<std::uint8_t>(text[i]),
                         clockAttr);
  statusLine.clockWait = clockEvery;
  statusLine.clockText = cutText(text, 11);
  statusLine.clockShownSecs = -1;  // known once a look finds it drawn
}

}  // namespace

void clockTick() {
  if (statusLine.clockWait > 0) {
    --statusLine.clockWait;
    pc::hw::lookAgainAt(0);  // the skipped calls count passes, not time
    return;
  }
  const std::int32_t secs = SecsLeft(callLink.timeLimitTimer);
  if (secs != statusLine.clockShownSecs) drawClock(secs);
}

void statusTickWhenOn() {
  if (statusLine.statusOn) statusTick();
}

void clockTickWhenOn() {
  if (statusLine.statusOn) clockTick();
}
