// Cursor moves and erasing for the interpreter's commands.
#include "ansi/ansi.hpp"
#include "ansi/ansi_text.hpp"
#include "pc/console.hpp"

void clampGoto(int col, int row) {
  // The console ignores a position outside its window, so a move past the right or
  // bottom edge leaves the cursor where it was.
  pc::console::gotoXY(col < 1 ? 1 : col, row < 1 ? 1 : row);
}

void eraseRegion(int col1, int row1, int col2, int row2) {
  const int col = pc::console::whereX();
  const int row = pc::console::whereY();
  pc::console::gotoXY(col1, row1);
  // Erased cells get the unreversed colours.
  if (ansi.reverseOn) pc::console::setTextAttr(swapHalves(pc::console::textAttr()));
  if (row1 == row2) {
    eraseSpan(col1, col2);
  } else {
    eraseSpan(col1, ansi.screenCols);
    for (int r = row1 + 1; r < row2; ++r) {
      pc::console::gotoXY(1, r);
      eraseSpan(1, ansi.screenCols);
    }
    pc::console::gotoXY(1, row2);
    eraseSpan(1, col2);
  }
  pc::console::gotoXY(col, row);
  if (ansi.reverseOn) pc::console::setTextAttr(swapHalves(pc::console::textAttr()));
}

void eraseSpan(int fromCol, int toCol) {
  pc::console::gotoXY(fromCol, pc::console::whereY());
  // A blank written in the window's last column would wrap the cursor and, on the
  // bottom row, scroll the window; clearing to the end of the line erases the same cells.
  const int width = pc::console::windMaxX() - pc::console::windMinX() + 1;
  if (toCol == ansi.screenCols || toCol >= width) {
    pc::console::clrEol();
    return;
  }
  for (int c = fromCol; c <= toCol; ++c) pc::console::writeChar(' ');
}
