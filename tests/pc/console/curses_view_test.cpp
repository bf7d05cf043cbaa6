// The rows a terminal shows of the screen: all of them in place where it is tall enough;
// a row short, the status line and the cursor's row always; shorter, none.
#include "pc/console/curses_view.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pc::console::detail::TtyView;

// The screen row on each terminal line, for a terminal of `lines` lines.
std::vector<int> shownRows(int screenRows, int lines, int cursorRow) {
  TtyView view;
  if (!TtyView::choose(screenRows, lines, cursorRow, view)) return {};
  std::vector<int> onLine(static_cast<std::size_t>(lines), 0);
  for (int row = 1; row <= screenRows; ++row)
    if (view.shows(row)) onLine.at(static_cast<std::size_t>(view.line(row))) = row;
  return onLine;
}

std::vector<int> range(int from, int to) {
  std::vector<int> rows;
  for (int r = from; r <= to; ++r) rows.push_back(r);
  return rows;
}

std::vector<int> with(std::vector<int> rows, int last) {
  rows.push_back(last);
  return rows;
}

TEST(TtyView, ShowsTheStatusLineAndTheCursorsRow) {
  const struct {
    int screenRows, lines, cursorRow;
    std::vector<int> onLines;  // empty: the terminal is too short
  } cases[] = {
      {.screenRows = 25, .lines = 25, .cursorRow = 24, .onLines = range(1, 25)},
      {.screenRows = 25, .lines = 26, .cursorRow = 1, .onLines = with(range(1, 25), 0)},
      // 80x24: row 24 left out while the cursor is above it; below, the top row.
      {.screenRows = 25, .lines = 24, .cursorRow = 1, .onLines = with(range(1, 23), 25)},
      {.screenRows = 25, .lines = 24, .cursorRow = 23, .onLines = with(range(1, 23), 25)},
      {.screenRows = 25, .lines = 24, .cursorRow = 24, .onLines = range(2, 25)},
      {.screenRows = 25, .lines = 24, .cursorRow = 25, .onLines = range(2, 25)},
      {.screenRows = 25, .lines = 23, .cursorRow = 1, .onLines = {}},
      {.screenRows = 50, .lines = 49, .cursorRow = 10, .onLines = with(range(1, 48), 50)},
      {.screenRows = 50, .lines = 48, .cursorRow = 10, .onLines = {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenRows << " rows on " << c.lines
                                    << " lines, cursor on row " << c.cursorRow);
    EXPECT_EQ(shownRows(c.screenRows, c.lines, c.cursorRow), c.onLines);
  }
}

}  // namespace
