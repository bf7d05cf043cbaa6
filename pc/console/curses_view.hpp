#pragma once
// Which screen rows a terminal shows, and where. A terminal as tall as the screen shows
// every row in place. One a row short (80x24, the default of most terminals, for the
// 25-row screen) leaves one row out: the row above the status line while the cursor is
// above that row, otherwise the top row, so that the status line at the bottom and the
// cursor's row are always on the terminal.

namespace pc::console::detail {

struct TtyView {
  int hiddenRow = 0;  // the screen row left out (1-based); 0: none

  // The view of a screen of `screenRows` rows with the cursor on `cursorRow`, on a terminal
  // of `lines` lines; false when the terminal is too short for any view.
  static bool choose(int screenRows, int lines, int cursorRow, TtyView& view) {
    if (lines >= screenRows) {
      view.hiddenRow = 0;
      return true;
    }
    if (lines < screenRows - 1) return false;
    view.hiddenRow = cursorRow >= screenRows - 1 ? 1 : screenRows - 1;
    return true;
  }

  bool shows(int row) const { return row != hiddenRow; }
  // The terminal line (0-based) that a shown screen row is drawn on.
  int line(int row) const { return hiddenRow != 0 && row > hiddenRow ? row - 2 : row - 1; }

  bool operator==(const TtyView&) const = default;
};

}  // namespace pc::console::detail
