#pragma once
// The PC text console: 80 columns of character and attribute cells (25 rows, or 50 in the
// 8-line-font mode at start), reached through a text window. Every rule here is the PC's:
// the window is 1-based and setting it homes the cursor; the cursor is set and read
// relative to the window and a position outside it is ignored; BEL beeps, BS moves left
// but not past the window's left edge, LF moves down and scrolls the window at its
// bottom filling the new row with the current attribute, CR goes to the left edge, any
// other byte is its CP437 glyph and the cursor advances, wrapping past the right edge.
#include <cstdint>
#include <string_view>

namespace pc::console {

constexpr int Columns = 80;
constexpr int MaxRows = 50;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
};

// Text modes as the BIOS numbers them.
namespace mode {
constexpr int BW40 = 0, CO40 = 1, BW80 = 2, CO80 = 3, Mono = 7;
}

void window(int x1, int y1, int x2, int y2);  // ignored when not a valid rectangle
int windMinX();                               // window corners in screen coordinates, 1-based
int windMinY();
int windMaxX();
int windMaxY();

void gotoXY(int col, int row);  // relative to the window; outside: ignored
int whereX();                   // relative to the window
int whereY();

std::uint8_t textAttr();
void setTextAttr(std::uint8_t attr);

void writeChar(std::uint8_t c);  // at the cursor, with the rules above
void write(std::string_view text);
void writeLine(std::string_view text);  // text, CR, LF
void clrScr();                          // clear the window with the attribute, home
void clrEol();                          // cursor to the window's right edge

void textMode(int m);  // sets rows to 25, window to the screen, attribute 7, clears
int currentMode();
int modeAtStart();  // the mode the program found at start (DOORPC_VIDEO)
int rows();         // 25, or 50 in the 8-line-font mode at start

// Direct cell access (1-based screen coordinates, no cursor or window involved).
void putCell(int col, int row, std::uint8_t ch, std::uint8_t attr);
Cell cell(int col, int row);
int cursorScreenX();  // the cursor in screen coordinates
int cursorScreenY();

}  // namespace pc::console
