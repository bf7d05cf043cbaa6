// The console's screen model: cells, text window, cursor and attribute, with the PC's
// rules for each byte written. A display (display_*.cpp) shows the model on the host.
#include "pc/console.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "pc/cp437.hpp"
#include "pc/display.hpp"
#include "pc/internal.hpp"
#include "pc/machine.hpp"
#include "pc/run_report.hpp"

namespace pc::console {
namespace {

// Holds one screen model for the whole console and mirrors its changes to a display when there is
// one. Each byte given to writeChar goes two ways: as UTF-8 into the bounded record and the
// display's stream, and as a cell or cursor move into the model. Without a display, the model and
// the record work just the same. Window and cursor are kept in 1-based screen coordinates, while
// gotoXY, whereX and whereY count from the window's corner. The pc::detail functions at the end
// open, reset and close the display and keyboard around this state.
struct Screen {
  std::array<Cell, MaxRows * Columns> cells{};
  int rows = 25;
  int cols = Columns;  // 40 in the 40-column modes; the cells stay 80 wide
  int mode = mode::CO80;
  int startMode = mode::CO80;
  int x1 = 1, y1 = 1, x2 = Columns, y2 = 25;  // the window, screen coordinates
  int cx = 1, cy = 1;                          // the cursor, screen coordinates
  std::uint8_t attr = 0x07;
};

Screen screen;
std::unique_ptr<detail::Display> display;

// What a stream console would have printed since the reset. Kept bounded: a long run
// must not grow it without end, and tests look only at recent output.
std::string recorded;
constexpr std::size_t RecordLimit = 8u << 20;

// Rows are always Columns cells apart, also in the 40-column modes. Nothing is checked here:
// callers must pass 1-based coordinates inside the array.
Cell& at(int col, int row) { return screen.cells[(row - 1) * Columns + (col - 1)]; }

void touch(int row) {
  if (display) display->rowChanged(row);
}

void stream(std::string_view utf8) {
  // When the next piece would pass the limit, the older half is dropped, so the record is a recent
  // tail and not the full output.
  if (recorded.size() + utf8.size() > RecordLimit) {
    std::size_t cut = recorded.size() / 2;
    // Moves the cut past UTF-8 continuation bytes, so the record does not begin inside a
    // character.
    while (cut < recorded.size() && (static_cast<std::uint8_t>(recorded[cut]) & 0xC0) == 0x80)
      ++cut;
    recorded.erase(0, cut);
  }
  recorded += utf8;
  if (display) display->streamed(utf8);
}

void fill(int x1, int x2, int row, std::uint8_t attr) {
  for (int x = x1; x <= x2; ++x) at(x, row) = Cell{' ', attr};
  touch(row);
}

void scrollWindowUp() {
  const int width = screen.x2 - screen.x1 + 1;
  // Goes from the top down so that each row is read before it is overwritten. Only the window's
  // columns move, and in a one-row window the loop does nothing, leaving just the blank fill.
  for (int y = screen.y1; y < screen.y2; ++y) {
    const Cell* below = &at(screen.x1, y + 1);
    std::copy(below, below + width, &at(screen.x1, y));
    touch(y);
  }
  fill(screen.x1, screen.x2, screen.y2, screen.attr);
}

void lineFeed() {
  if (screen.cy < screen.y2)
    ++screen.cy;
  else
    scrollWindowUp();
}

void clearAll(std::uint8_t attr) {
  for (Cell& c : screen.cells) c = Cell{' ', attr};
}

int columnsOf(int m) { return m == mode::BW40 || m == mode::CO40 ? 40 : Columns; }

// Every mode change resets window, cursor and attribute and clears all the cells, including those
// outside the visible size. The display hears of it once, not row by row.
void setMode(int m, int rows) {
  screen.mode = m;
  screen.cols = columnsOf(m);
  screen.rows = rows;
  screen.x1 = 1;
  screen.y1 = 1;
  screen.x2 = screen.cols;
  screen.y2 = rows;
  screen.cx = 1;
  screen.cy = 1;
  screen.attr = 0x07;
  clearAll(0x07);
  if (display) display->screenChanged();
}

}  // namespace

void window(int x1, int y1, int x2, int y2) {
  // A window that does not fit is ignored whole, and the cursor stays too.
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > screen.cols || y2 > screen.rows) return;
  screen.x1 = x1;
  screen.y1 = y1;
  screen.x2 = x2;
  screen.y2 = y2;
  screen.cx = x1;
  screen.cy = y1;
}

int windMinX() { return screen.x1; }
int windMinY() { return screen.y1; }
int windMaxX() { return screen.x2; }
int windMaxY() { return screen.y2; }

// With the window's corner at column 10, row 5, gotoXY(3, 2) puts the cursor at screen column 12,
// row 6. A target outside the window is ignored.
void gotoXY(int col, int row) {
  int x = screen.x1 + col - 1;
  int y = screen.y1 + row - 1;
  if (col < 1 || row < 1 || x > screen.x2 || y > screen.y2) return;
  screen.cx = x;
  screen.cy = y;
}

int whereX() { return screen.cx - screen.x1 + 1; }
int whereY() { return screen.cy - screen.y1 + 1; }

std::uint8_t textAttr() { return screen.attr; }
void setTextAttr(std::uint8_t attr) { screen.attr = attr; }

void writeChar(std::uint8_t c) {
  switch (c) {
    case 7:
      stream("\a");
      detail::consoleBell();
      return;
    case 8:
      stream("\b");
      // Backspace only moves: it erases nothing and stops at the window's left edge.
      if (screen.cx > screen.x1) --screen.cx;
      return;
    case 10:
      stream("\n");
      lineFeed();  // down only: the PC's line feed keeps the column
      return;
    case 13:
      stream("\r");
      screen.cx = screen.x1;
      return;
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7F) {
    const char ascii = static_cast<char>(c);  // its own glyph, one byte of UTF-8
    stream(std::string_view(&ascii, 1));
  } else {
    std::string glyph;
    appendCp437AsUtf8(glyph, c);
    stream(glyph);
  }
  at(screen.cx, screen.cy) = Cell{c, screen.attr};
  touch(screen.cy);
  // The wrap happens as soon as the last column is filled, not at the next character, so writing
  // the window's bottom right cell scrolls it.
  if (++screen.cx > screen.x2) {
    screen.cx = screen.x1;
    lineFeed();
  }
}

void write(std::string_view text) {
  for (char c : text) writeChar(static_cast<std::uint8_t>(c));
}

void writeLine(std::string_view text) {
  write(text);
  // The line feed keeps the column, so the carriage return is what brings the cursor back to the
  // left edge.
  writeChar('\r');
  writeChar('\n');
}

void clrScr() {
  for (int y = screen.y1; y <= screen.y2; ++y) fill(screen.x1, screen.x2, y, screen.attr);
  screen.cx = screen.x1;
  screen.cy = screen.y1;
  stream("\f");
}

void clrEol() { fill(screen.cx, screen.x2, screen.cy, screen.attr); }

void textMode(int m) {
  // The 8-line-font bit and anything that is no text mode give the colour mode, as a
  // program asking for an odd mode on a colour card would end up with.
  int low = m & 0xFF;
  if (low != mode::BW40 && low != mode::CO40 && low != mode::BW80 && low != mode::Mono)
    low = mode::CO80;
  // Always 25 rows, even if the machine started with MaxRows.
  setMode(low, 25);
  stream("\f");
}

int currentMode() { return screen.mode; }
int modeAtStart() { return screen.startMode; }
int rows() { return screen.rows; }

void putCell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  // Works in screen coordinates, past the window: the cursor does not move and nothing enters the
  // record. The column limit is the full storage width, also in a 40-column mode.
  if (col < 1 || row < 1 || col > Columns || row > screen.rows) return;
  at(col, row) = Cell{ch, attr};
  touch(row);
}

Cell cell(int col, int row) {
  if (col < 1 || row < 1 || col > Columns || row > screen.rows) return Cell{};
  return at(col, row);
}

int cursorScreenX() { return screen.cx; }
int cursorScreenY() { return screen.cy; }

}  // namespace pc::console

namespace pc::detail {

namespace {

// Both callers shut the display down first, so the setMode here changes the model without
// notifying anyone.
void resetModel(VideoKind video) {
  using namespace pc::console;
  int start = video == VideoKind::Mono || video == VideoKind::Mda ? mode::Mono : mode::CO80;
  screen.startMode = start;
  setMode(start, video == VideoKind::Color50 ? MaxRows : 25);
  recorded.clear();
}

}  // namespace

bool consoleBoot(ConsoleKind kind, VideoKind video, const std::string& keys, std::string& error) {
  consoleShutdown();
  resetModel(video);
  keyboardClear();
  KeySource source = KeySource::File;
  // A keys setting wins over the console kind; only without one does the kind decide where keys
  // come from.
  if (keys.empty()) {
    source = kind == ConsoleKind::Tty      ? KeySource::Stdin
             : kind == ConsoleKind::Stream ? KeySource::StdinTerminal
                                           : KeySource::None;
  }
  if (kind == ConsoleKind::Tty) {
    console::display = makeTtyDisplay(error);
    if (!console::display) return false;
  } else if (kind == ConsoleKind::Stream) {
    console::display = makeStreamDisplay();
  }
  // The model was reset before this display existed, so it has to be told to show the whole
  // screen.
  if (console::display) console::display->screenChanged();
  // If the keyboard fails, the display already opened is closed again, so a failed boot leaves
  // none behind.
  if (!keyboardOpen(source, keys, error)) {
    consoleShutdown();
    return false;
  }
  return true;
}

void consoleShutdown() {
  if (console::display) {
    // Flushed before closing, while the display can still put out what is pending. The keyboard is
    // closed even when there was no display.
    console::display->flush();
    console::display->close();
    console::display.reset();
  }
  keyboardClose();
}

void consoleReset(VideoKind video) {
  consoleShutdown();
  resetModel(video);
  keyboardClear();
}

void consoleFlush() {
  if (console::display) console::display->flush();
}

void consoleBell() {
  if (console::display) console::display->bell();
}

// A reference to the live record: later output changes it and a reset empties it, so copy it to
// keep it.
const std::string& consoleRecorded() { return console::recorded; }

void consoleNotice(const std::string& text) {
  // The display may take the notice itself; the text goes to the sysop's stream only if it does
  // not or there is none.
  if (console::display && console::display->notice(text)) return;
  sysopMessage(text);
}

}  // namespace pc::detail
