// The console's screen model: cells, text window, cursor and attribute, with the PC's
// rules for each byte written. A display (display_*.cpp) shows the model on the host.
#include "pc/console/console.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "pc/config/settings.hpp"
#include "pc/config/sysop_stream.hpp"
#include "pc/console/console_host.hpp"
#include "pc/console/display.hpp"
#include "pc/line/cp437.hpp"

namespace pc::console {
namespace {

// Keeps a text screen in memory and applies each written byte to it: a few control bytes move the
// cursor, scroll or beep, and the others store a cell and advance. All functions share one global
// state. A change to the cells is reported to the display, if one is attached, by row or as a
// whole, while written text also goes as UTF-8 to a bounded record and to the display. The cursor
// stays inside the window and the window inside the current mode's screen, which the unchecked
// cell access relies on. consoleBoot resets this model before it attaches a display and opens the
// keyboard.
struct Screen {
  // Sized for the largest screen and always laid out 80 to a row, so a mode change never moves or
  // reallocates cells.
  std::array<Cell, MaxRows * Columns> cells{};
  int rows = 25;
  int cols = Columns;  // 40 in the 40-column modes; the cells stay 80 wide
  int mode = mode::CO80;
  int startMode = mode::CO80;
  int x1 = 1, y1 = 1, x2 = Columns, y2 = 25;  // the window, screen coordinates
  int cx = 1, cy = 1;                         // the cursor, screen coordinates
  std::uint8_t attr = 0x07;
};

struct Console {
  Screen screen;
  std::unique_ptr<detail::Display> display;
  // What a stream console would have printed since the reset. Kept bounded: a long run
  // must not grow it without end, and tests look only at recent output.
  std::string recorded;
};
Console state;
constexpr std::size_t RecordLimit = 8u << 20;

// Takes 1-based screen coordinates and checks nothing: column 5 of row 3 is index 2 * 80 + 4 =
// 164.
Cell& at(int col, int row) { return state.screen.cells[(row - 1) * Columns + (col - 1)]; }

void touch(int row) {
  if (state.display) state.display->rowChanged(row);
}

void stream(std::string_view utf8) {
  if (state.recorded.size() + utf8.size() > RecordLimit) {
    // Dropping half at once keeps the costly erase rare. The cut then moves past UTF-8
    // continuation bytes, so the rest starts with a whole character.
    std::size_t cut = state.recorded.size() / 2;
    while (cut < state.recorded.size() &&
           (static_cast<std::uint8_t>(state.recorded[cut]) & 0xC0) == 0x80)
      ++cut;
    state.recorded.erase(0, cut);
  }
  state.recorded += utf8;
  if (state.display) state.display->streamed(utf8);
}

// The same for one ASCII character, as most text comes: the append taken in.
[[gnu::flatten]] void streamChar(char c) {
  // stream trims, records and forwards the character itself, hence the return.
  if (state.recorded.size() + 1 > RecordLimit) {
    stream(std::string_view(&c, 1));
    return;
  }
  state.recorded.push_back(c);
  if (state.display) state.display->streamedChar(c);
}

void fill(int x1, int x2, int row, std::uint8_t attr) {
  for (int x = x1; x <= x2; ++x) at(x, row) = Cell{' ', attr};
  touch(row);
}

void scrollWindowUp() {
  const int width = state.screen.x2 - state.screen.x1 + 1;
  // Goes from top to bottom, so each row is read before it is overwritten. Columns outside the
  // window stay put, and a window of one row is just blanked.
  for (int y = state.screen.y1; y < state.screen.y2; ++y) {
    const Cell* below = &at(state.screen.x1, y + 1);
    std::copy(below, below + width, &at(state.screen.x1, y));
    touch(y);
  }
  fill(state.screen.x1, state.screen.x2, state.screen.y2, state.screen.attr);
}

void lineFeed() {
  if (state.screen.cy < state.screen.y2)
    ++state.screen.cy;
  else
    scrollWindowUp();
}

// Reports no rows; the caller has to tell the display, as setMode does with screenChanged.
void clearAll(std::uint8_t attr) {
  for (Cell& c : state.screen.cells) c = Cell{' ', attr};
}

int columnsOf(int m) { return m == mode::BW40 || m == mode::CO40 ? 40 : Columns; }

// The old window may not fit the new size, so window and cursor are reset along with it. rows must
// not exceed MaxRows, the height of the cell array.
void setMode(int m, int rows) {
  state.screen.mode = m;
  state.screen.cols = columnsOf(m);
  state.screen.rows = rows;
  state.screen.x1 = 1;
  state.screen.y1 = 1;
  state.screen.x2 = state.screen.cols;
  state.screen.y2 = rows;
  state.screen.cx = 1;
  state.screen.cy = 1;
  state.screen.attr = 0x07;
  clearAll(0x07);
  if (state.display) state.display->screenChanged();
}

}  // namespace

void window(int x1, int y1, int x2, int y2) {
  // The limits are those of the current mode, so a window reaching column 80 is refused in a
  // 40-column mode. A refusal leaves the cursor alone too.
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > state.screen.cols || y2 > state.screen.rows)
    return;
  state.screen.x1 = x1;
  state.screen.y1 = y1;
  state.screen.x2 = x2;
  state.screen.y2 = y2;
  state.screen.cx = x1;
  state.screen.cy = y1;
}

int windMinX() { return state.screen.x1; }
int windMinY() { return state.screen.y1; }
int windMaxX() { return state.screen.x2; }
int windMaxY() { return state.screen.y2; }

void gotoXY(int col, int row) {
  // With a window from column 10 to 20, col 11 gives 10 + 11 - 1 = 20, the last one accepted.
  int x = state.screen.x1 + col - 1;
  int y = state.screen.y1 + row - 1;
  if (col < 1 || row < 1 || x > state.screen.x2 || y > state.screen.y2) return;
  state.screen.cx = x;
  state.screen.cy = y;
}

int whereX() { return state.screen.cx - state.screen.x1 + 1; }
int whereY() { return state.screen.cy - state.screen.y1 + 1; }

std::uint8_t textAttr() { return state.screen.attr; }
void setTextAttr(std::uint8_t attr) { state.screen.attr = attr; }

void writeChar(std::uint8_t c) {
  switch (c) {
    case 7:
      stream("\a");
      detail::consoleBell();
      return;
    case 8:
      // Recorded even at the left edge, where the cursor does not move.
      stream("\b");
      if (state.screen.cx > state.screen.x1) --state.screen.cx;
      return;
    case 10:
      stream("\n");
      lineFeed();  // down only: the PC's line feed keeps the column
      return;
    case 13:
      stream("\r");
      state.screen.cx = state.screen.x1;
      return;
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) {
    streamChar(static_cast<char>(c));  // its own glyph, one byte of UTF-8
  } else {
    // Control codes not handled above have glyphs too and come here, as do 0x7F and the upper
    // half.
    std::string glyph;
    line::appendCp437AsUtf8(glyph, c);
    stream(glyph);
  }
  // The cell keeps the CP437 byte; only the stream sees UTF-8.
  at(state.screen.cx, state.screen.cy) = Cell{c, state.screen.attr};
  touch(state.screen.cy);
  // The wrap happens at once, not with the next byte. Filling an 80-column row and then sending CR
  // LF leaves an empty row, and a byte in the window's bottom right corner scrolls. The stream
  // gets no line break for a wrap.
  if (++state.screen.cx > state.screen.x2) {
    state.screen.cx = state.screen.x1;
    lineFeed();
  }
}

void write(std::string_view text) {
  for (char c : text) writeChar(static_cast<std::uint8_t>(c));
}

void writeLine(std::string_view text) {
  write(text);
  writeChar('\r');
  writeChar('\n');
}

void clrScr() {
  for (int y = state.screen.y1; y <= state.screen.y2; ++y)
    fill(state.screen.x1, state.screen.x2, y, state.screen.attr);
  state.screen.cx = state.screen.x1;
  state.screen.cy = state.screen.y1;
  // The record gets a form feed even when the window covers only part of the screen.
  stream("\f");
}

// Includes the cursor's own cell, leaves the cursor where it is and adds nothing to the record.
void clrEol() { fill(state.screen.cx, state.screen.x2, state.screen.cy, state.screen.attr); }

void textMode(int m) {
  // The 8-line-font bit and anything that is no text mode give the colour mode, as a
  // program asking for an odd mode on a colour card would end up with.
  int low = m & 0xFF;
  if (low != mode::BW40 && low != mode::CO40 && low != mode::BW80 && low != mode::Mono)
    low = mode::CO80;
  // Always 25 rows, so a screen that started with 50 shrinks here.
  setMode(low, 25);
  stream("\f");
}

int currentMode() { return state.screen.mode; }
int modeAtStart() { return state.screen.startMode; }
int rows() { return state.screen.rows; }

void putCell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  // The column limit is the stored width, not the mode's, so columns 41 to 80 stay reachable in a
  // 40-column mode.
  if (col < 1 || row < 1 || col > Columns || row > state.screen.rows) return;
  at(col, row) = Cell{ch, attr};
  touch(row);
}

Cell cell(int col, int row) {
  if (col < 1 || row < 1 || col > Columns || row > state.screen.rows) return Cell{};
  return at(col, row);
}

int cursorScreenX() { return state.screen.cx; }
int cursorScreenY() { return state.screen.cy; }

}  // namespace pc::console

namespace pc::console::detail {

namespace {

void resetModel(config::VideoKind video) {
  using namespace pc::console;
  int start =
      video == config::VideoKind::Mono || video == config::VideoKind::Mda ? mode::Mono : mode::CO80;
  state.screen.startMode = start;
  // Color50 differs from the other colour adapters only in its 50 rows; the mode number is the
  // same CO80.
  setMode(start, video == config::VideoKind::Color50 ? MaxRows : 25);
  state.recorded.clear();
}

}  // namespace

bool consoleBoot(config::ConsoleKind kind, config::VideoKind video, const std::string& keys,
                 std::string& error) {
  // Lets a second boot start with the old display and keyboard closed.
  consoleShutdown();
  resetModel(video);
  keyboardClear();
  KeySource source = KeySource::File;
  if (keys.empty()) {
    source = kind == config::ConsoleKind::Tty      ? KeySource::Stdin
             : kind == config::ConsoleKind::Stream ? KeySource::StdinTerminal
                                                   : KeySource::None;
  }
  if (kind == config::ConsoleKind::Tty) {
    console::state.display = makeTtyDisplay(error);
    if (!console::state.display) return false;
  } else if (kind == config::ConsoleKind::Stream) {
    console::state.display = makeStreamDisplay();
  }
  // The model was reset before this display existed, so it has not yet been told of the screen.
  if (console::state.display) console::state.display->screenChanged();
  if (!keyboardOpen(source, keys, error)) {
    // The display is already up at this point and has to be closed again.
    consoleShutdown();
    return false;
  }
  return true;
}

void consoleShutdown() {
  // Pending changes are flushed before the close. Dropping the pointer makes a repeated call skip
  // this part; the cells and the record survive.
  if (console::state.display) {
    console::state.display->flush();
    console::state.display->close();
    console::state.display.reset();
  }
  keyboardClose();
}

void consoleReset(config::VideoKind video) {
  // Comes first so that the reset below has no display to draw on.
  consoleShutdown();
  resetModel(video);
  keyboardClear();
}

void consoleFlush() {
  if (console::state.display) console::state.display->flush();
}

void consoleBell() {
  if (console::state.display) console::state.display->bell();
}

const std::string& consoleRecorded() { return console::state.recorded; }

void consoleNotice(const std::string& text) {
  // Falls through to the sysop message when there is no display or its notice returns false.
  if (console::state.display && console::state.display->notice(text)) return;
  config::detail::sysopMessage(text);
}

}  // namespace pc::console::detail
