// The console's rules as scripts: a window, an attribute and bytes written in; the cells
// and the cursor that come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/config/settings.hpp"
#include "pc/console/console.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"

namespace {

namespace con = pc::console;

// Drives the console through its public calls and reads back the cells, the attributes and the
// cursor. The first test runs a table of scripts, each on a freshly reset machine: set a window,
// write bytes, compare. The others take up scrolling, attributes, cursor moves, clearing, direct
// cell writes and video modes one at a time. The console's state outlives a test, so a reset has
// to come before anything is written. Window and cursor positions count from 1; cells are
// addressed by screen position, the cursor mostly by its place in the window.
struct Text {
  int col, row;  // screen coordinates
  std::string text;
};

// One run of the console. Only the cells listed in expect are compared, so a script has to list a
// blank wherever it matters that nothing was written.
struct Script {
  const char* name;
  int x1, y1, x2, y2;  // the window
  std::string bytes;
  int whereX, whereY;  // the cursor after, relative to the window
  std::vector<Text> expect;
};

// Columns count from 1 and the string from 0, hence the subtraction. A length that runs past the
// end of the row gives a shorter string, which then fails the comparison.
std::string screenAt(int col, int row, std::size_t len) {
  return pc::test::screenText(row).substr(static_cast<std::size_t>(col - 1), len);
}

// Starts each test on the default machine. The ConsoleModes tests don't use it because they reset
// with settings or modes of their own.
class ConsoleRules : public ::testing::Test {
 protected:
  void SetUp() override { pc::run::reset(); }
};

TEST_F(ConsoleRules, BytesInCellsAndCursorOut) {
  // Filling the last cell scrolls at once, without waiting for another character. In the window of
  // 5 by 2, "ABCDE" fills row 1 and "FGHIJ" row 2; the J scrolls the window, and K lands at the
  // start of the emptied row, leaving the cursor at 2,2. In the window of one cell each letter is
  // scrolled away as soon as it is written, so only blanks remain.
  const std::vector<Script> scripts = {
      {.name = "plain text advances",
       .x1 = 1,
       .y1 = 1,
       .x2 = 80,
       .y2 = 25,
       .bytes = "AB",
       .whereX = 3,
       .whereY = 1,
       .expect = {{.col = 1, .row = 1, .text = "AB "}}},
      {.name = "CR to the left edge",
       .x1 = 1,
       .y1 = 1,
       .x2 = 80,
       .y2 = 25,
       .bytes = "ABC\rX",
       .whereX = 2,
       .whereY = 1,
       .expect = {{.col = 1, .row = 1, .text = "XBC"}}},
      {.name = "LF moves down, keeps the column",
       .x1 = 1,
       .y1 = 1,
       .x2 = 80,
       .y2 = 25,
       .bytes = "AB\nC",
       .whereX = 4,
       .whereY = 2,
       .expect = {{.col = 1, .row = 1, .text = "AB "}, {.col = 1, .row = 2, .text = "  C"}}},
      {.name = "BS moves left without erasing",
       .x1 = 1,
       .y1 = 1,
       .x2 = 80,
       .y2 = 25,
       .bytes = "AB\b\b",
       .whereX = 1,
       .whereY = 1,
       .expect = {{.col = 1, .row = 1, .text = "AB "}}},
      {.name = "BS then a character overwrites",
       .x1 = 1,
       .y1 = 1,
       .x2 = 80,
       .y2 = 25,
       .bytes = "AB\bX",
       .whereX = 3,
       .whereY = 1,
       .expect = {{.col = 1, .row = 1, .text = "AX "}}},
      {.name = "BS stops at the window's left edge",
       .x1 = 10,
       .y1 = 5,
       .x2 = 20,
       .y2 = 10,
       .bytes = "\b\bA\b\b\bB",
       .whereX = 2,
       .whereY = 1,
       .expect = {{.col = 10, .row = 5, .text = "B "}}},
      {.name = "BEL leaves the cells alone",
       .x1 = 1,
       .y1 = 1,
       .x2 = 80,
       .y2 = 25,
       .bytes = "A\aB",
       .whereX = 3,
       .whereY = 1,
       .expect = {{.col = 1, .row = 1, .text = "AB "}}},
      {.name = "CR in a window goes to its left edge",
       .x1 = 10,
       .y1 = 5,
       .x2 = 20,
       .y2 = 10,
       .bytes = "ABC\rX",
       .whereX = 2,
       .whereY = 1,
       .expect = {{.col = 10, .row = 5, .text = "XBC"}}},
      {.name = "wrap past the right edge",
       .x1 = 1,
       .y1 = 1,
       .x2 = 5,
       .y2 = 3,
       .bytes = "ABCDEFG",
       .whereX = 3,
       .whereY = 2,
       .expect = {{.col = 1, .row = 1, .text = "ABCDE "}, {.col = 1, .row = 2, .text = "FG "}}},
      {.name = "wrap at the bottom scrolls the window",
       .x1 = 1,
       .y1 = 1,
       .x2 = 5,
       .y2 = 2,
       .bytes = "ABCDEFGHIJK",
       .whereX = 2,
       .whereY = 2,
       .expect = {{.col = 1, .row = 1, .text = "FGHIJ"}, {.col = 1, .row = 2, .text = "K    "}}},
      {.name = "the last cell of the window scrolls at once",
       .x1 = 1,
       .y1 = 1,
       .x2 = 3,
       .y2 = 2,
       .bytes = "ABCDEF",
       .whereX = 1,
       .whereY = 2,
       .expect = {{.col = 1, .row = 1, .text = "DEF"}, {.col = 1, .row = 2, .text = "   "}}},
      {.name = "LF at the bottom scrolls, keeping the column",
       .x1 = 3,
       .y1 = 2,
       .x2 = 6,
       .y2 = 3,
       .bytes = "AB\nC\n",
       .whereX = 4,
       .whereY = 2,
       .expect = {{.col = 3, .row = 2, .text = "  C "}, {.col = 3, .row = 3, .text = "    "}}},
      {.name = "control bytes other than BEL BS LF CR are glyphs",
       .x1 = 1,
       .y1 = 1,
       .x2 = 80,
       .y2 = 25,
       .bytes = "\t\f\x1b\x01",
       .whereX = 5,
       .whereY = 1,
       .expect = {{.col = 1, .row = 1, .text = "\t\f\x1b\x01"}}},
      {.name = "high bytes are stored as they are",
       .x1 = 1,
       .y1 = 1,
       .x2 = 80,
       .y2 = 25,
       .bytes = "\xDB\xB0\xFF",
       .whereX = 4,
       .whereY = 1,
       .expect = {{.col = 1, .row = 1, .text = "\xDB\xB0\xFF"}}},
      {.name = "window of one cell",
       .x1 = 80,
       .y1 = 25,
       .x2 = 80,
       .y2 = 25,
       .bytes = "ZY",
       .whereX = 1,
       .whereY = 1,
       .expect = {{.col = 79, .row = 25, .text = "  "}}},
      {.name = "CR LF starts the next row",
       .x1 = 2,
       .y1 = 2,
       .x2 = 30,
       .y2 = 10,
       .bytes = "one\r\ntwo",
       .whereX = 4,
       .whereY = 2,
       .expect = {{.col = 2, .row = 2, .text = "one"}, {.col = 2, .row = 3, .text = "two"}}},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    // SetUp has run only once for the whole table, so each script needs its own reset to be rid of
    // the last one's cells and window.
    pc::run::reset();
    // Setting the window also homes the cursor, so the bytes start in its top left cell.
    con::window(s.x1, s.y1, s.x2, s.y2);
    con::write(s.bytes);
    EXPECT_EQ(con::whereX(), s.whereX);
    EXPECT_EQ(con::whereY(), s.whereY);
    // Some texts reach one column beyond the window: "ABCDE " reads six cells of a window five
    // wide, to show that the wrap left the sixth alone.
    for (const Text& t : s.expect) EXPECT_EQ(screenAt(t.col, t.row, t.text.size()), t.text);
  }
}

TEST_F(ConsoleRules, ScrollFillsTheNewRowWithTheAttributeInsideTheWindowOnly) {
  // Three marks just outside the window, which a scroll of too many columns or rows would move or
  // erase.
  con::putCell(1, 10, 'L', 0x07);   // left of the window
  con::putCell(30, 10, 'R', 0x07);  // right of it
  con::putCell(5, 4, 'U', 0x07);    // above it
  con::window(2, 5, 29, 10);
  con::setTextAttr(0x1E);
  con::write("top");
  // Row 6 of the window is screen row 10, its last, so the line feed below has to scroll.
  con::gotoXY(1, 6);
  con::write("bottom\n");
  EXPECT_EQ(screenAt(2, 9, 6), "bottom");  // moved up one row
  EXPECT_EQ(screenAt(2, 5, 3), "   ");     // "top" scrolled out
  // The new row must have the attribute over its full width, columns 2 to 29, and not only where
  // text stood.
  for (int col = 2; col <= 29; ++col) {
    EXPECT_EQ(con::cell(col, 10).ch, ' ') << col;
    EXPECT_EQ(con::cell(col, 10).attr, 0x1E) << col;
  }
  EXPECT_EQ(con::cell(1, 10).ch, 'L');
  EXPECT_EQ(con::cell(30, 10).ch, 'R');
  EXPECT_EQ(con::cell(5, 4).ch, 'U');
  EXPECT_EQ(con::cell(1, 10).attr, 0x07);
}

TEST_F(ConsoleRules, CharactersTakeTheCurrentAttribute) {
  con::setTextAttr(0x4F);
  con::write("A");
  con::setTextAttr(0x9A);
  con::write("B");
  EXPECT_EQ(con::cell(1, 1).attr, 0x4F);
  EXPECT_EQ(con::cell(2, 1).attr, 0x9A);
  // A cell not yet written keeps the attribute it had at the reset; setting a new one changes
  // nothing already on the screen.
  EXPECT_EQ(con::cell(3, 1).attr, 0x07);
}

TEST_F(ConsoleRules, GotoXYIsRelativeAndIgnoresPositionsOutsideTheWindow) {
  // This window is 11 columns by 6 rows, so 11,6 is the last position inside it, at screen column
  // 10 + 11 - 1 = 20 and row 5 + 6 - 1 = 10.
  con::window(10, 5, 20, 10);
  struct Case {
    int col, row;
    bool moves;
    // Read only when the move is expected to happen; otherwise they stay 0.
    int screenX, screenY;
  };
  const Case cases[] = {
      {.col = 1, .row = 1, .moves = true, .screenX = 10, .screenY = 5},
      {.col = 11, .row = 6, .moves = true, .screenX = 20, .screenY = 10},
      {.col = 3, .row = 2, .moves = true, .screenX = 12, .screenY = 6},
      {.col = 12, .row = 1, .moves = false, .screenX = 0, .screenY = 0},
      {.col = 1, .row = 7, .moves = false, .screenX = 0, .screenY = 0},
      {.col = 0, .row = 1, .moves = false, .screenX = 0, .screenY = 0},
      {.col = 1, .row = 0, .moves = false, .screenX = 0, .screenY = 0},
      {.col = -1, .row = -1, .moves = false, .screenX = 0, .screenY = 0},
  };
  for (const Case& c : cases) {
    // A known start that no case asks for, so an ignored move can be told from one that happened.
    con::gotoXY(4, 3);
    con::gotoXY(c.col, c.row);
    SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
    if (c.moves) {
      EXPECT_EQ(con::cursorScreenX(), c.screenX);
      EXPECT_EQ(con::cursorScreenY(), c.screenY);
      EXPECT_EQ(con::whereX(), c.col);
      EXPECT_EQ(con::whereY(), c.row);
    } else {
      EXPECT_EQ(con::whereX(), 4);
      EXPECT_EQ(con::whereY(), 3);
    }
  }
}

TEST_F(ConsoleRules, WindowHomesTheCursorAndIgnoresInvalidRectangles) {
  con::window(3, 4, 50, 20);
  EXPECT_EQ(con::cursorScreenX(), 3);
  EXPECT_EQ(con::cursorScreenY(), 4);
  // Moves off the home position, so that a refused window which still homed the cursor would show.
  con::gotoXY(5, 5);
  // Each rectangle breaks one rule: left or top below 1, right before left, bottom above top,
  // column 81 of 80, row 26 of 25.
  const int invalid[][4] = {{0, 1, 80, 24}, {1, 0, 80, 24}, {10, 1, 9, 24},
                            {1, 10, 80, 9}, {1, 1, 81, 24}, {1, 1, 80, 26}};
  for (const auto& w : invalid) {
    con::window(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(con::windMinX(), 3);
    EXPECT_EQ(con::windMinY(), 4);
    EXPECT_EQ(con::windMaxX(), 50);
    EXPECT_EQ(con::windMaxY(), 20);
    EXPECT_EQ(con::whereX(), 5);  // not homed either
    EXPECT_EQ(con::whereY(), 5);
  }
  con::window(1, 1, 80, 24);  // the door's window
  EXPECT_EQ(con::windMaxY(), 24);
  EXPECT_EQ(con::whereX(), 1);
  EXPECT_EQ(con::whereY(), 1);
}

TEST_F(ConsoleRules, ClearsUseTheCurrentAttributeWithinTheWindow) {
  con::write("outside");
  con::window(5, 5, 10, 8);
  // Six letters fill the window's first row exactly and the cursor wraps to the second; nothing
  // scrolls.
  con::write("inside");
  con::setTextAttr(0x4F);
  // Column 3 of the window is screen column 7, so clrEol blanks columns 7 to 10 and "in" remains.
  con::gotoXY(3, 1);
  con::clrEol();
  EXPECT_EQ(screenAt(5, 5, 6), "in    ");
  EXPECT_EQ(con::cell(6, 5).attr, 0x07);
  EXPECT_EQ(con::cell(7, 5).attr, 0x4F);
  EXPECT_EQ(con::cell(10, 5).attr, 0x4F);
  EXPECT_EQ(con::cell(11, 5).attr, 0x07);
  EXPECT_EQ(con::whereX(), 3);  // clrEol leaves the cursor
  EXPECT_EQ(con::whereY(), 1);

  // A third attribute tells the cells clrScr fills from those clrEol has already coloured.
  con::setTextAttr(0x1F);
  con::gotoXY(4, 3);
  con::clrScr();
  EXPECT_EQ(con::whereX(), 1);
  EXPECT_EQ(con::whereY(), 1);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      bool inside = col >= 5 && col <= 10 && row >= 5 && row <= 8;
      // The whole screen is checked, inside and outside the window. ASSERT ends the test at the
      // first wrong cell, where EXPECT could report up to 2000.
      ASSERT_EQ(con::cell(col, row).attr, inside ? 0x1F : 0x07) << col << "," << row;
    }
  EXPECT_EQ(screenAt(1, 1, 7), "outside");
}

TEST_F(ConsoleRules, PutCellWritesStraightIntoTheScreen) {
  con::window(1, 1, 80, 24);
  con::gotoXY(7, 3);
  con::putCell(75, 25, '9', 0x1F);  // outside the window too
  con::putCell(81, 1, 'X', 0x07);   // off the screen: nothing
  con::putCell(1, 26, 'X', 0x07);
  EXPECT_EQ(con::cell(75, 25).ch, '9');
  EXPECT_EQ(con::cell(75, 25).attr, 0x1F);
  EXPECT_EQ(con::whereX(), 7);
  EXPECT_EQ(con::whereY(), 3);
  EXPECT_EQ(pc::test::consoleOutput(), "");  // not streamed
}

TEST(ConsoleModes, ModeAndRowsAtStartFollowTheVideoSetting) {
  struct Case {
    pc::config::VideoKind video;
    int mode, rows;
  };
  // Mono and Mda start in mode 7 and the others in mode 3. Color50 shares its mode with Color and
  // differs only in the number of rows.
  const Case cases[] = {{.video = pc::config::VideoKind::Color, .mode = 3, .rows = 25},
                        {.video = pc::config::VideoKind::Mono, .mode = 7, .rows = 25},
                        {.video = pc::config::VideoKind::Cga, .mode = 3, .rows = 25},
                        {.video = pc::config::VideoKind::Mda, .mode = 7, .rows = 25},
                        {.video = pc::config::VideoKind::Color50, .mode = 3, .rows = 50}};
  for (const Case& c : cases) {
    pc::config::Settings s;
    s.video = c.video;
    pc::run::reset(s);
    EXPECT_EQ(con::modeAtStart(), c.mode);
    EXPECT_EQ(con::currentMode(), c.mode);
    EXPECT_EQ(con::rows(), c.rows);
    // The window at the start covers all rows, including the 50 of Color50.
    EXPECT_EQ(con::windMaxY(), c.rows);
  }
}

TEST(ConsoleModes, FiftyRowsScrollAtRowFiftyUntilTextModeBringsTwentyFive) {
  pc::config::Settings s;
  s.video = pc::config::VideoKind::Color50;
  pc::run::reset(s);
  // Row 50 is the bottom of the window, so the line feed scrolls and "last" moves up to row 49.
  con::gotoXY(1, 50);
  con::write("last\n");
  EXPECT_EQ(pc::test::screenText(49).substr(0, 4), "last");

  // Set to something other than 0x07 so that the return to it by textMode can be seen.
  con::setTextAttr(0x1E);
  con::textMode(con::mode::CO80);
  EXPECT_EQ(con::rows(), 25);
  EXPECT_EQ(con::windMaxY(), 25);
  EXPECT_EQ(con::windMaxX(), 80);
  EXPECT_EQ(con::textAttr(), 0x07);
  EXPECT_EQ(con::currentMode(), 3);
  EXPECT_EQ(con::modeAtStart(), 3);
  EXPECT_EQ(pc::test::screenText(1), std::string(80, ' '));
  EXPECT_EQ(con::cell(1, 26).ch, ' ');  // beyond the screen now
}

TEST(ConsoleModes, TextModesSetTheWidthAndOddModesGiveColour) {
  struct Case {
    int request, mode, maxX;
  };
  // The last two requests, 0x103 and 5, are none of the named modes; both end up as mode 3 with 80
  // columns.
  const Case cases[] = {{.request = con::mode::BW40, .mode = 0, .maxX = 40},
                        {.request = con::mode::CO40, .mode = 1, .maxX = 40},
                        {.request = con::mode::BW80, .mode = 2, .maxX = 80},
                        {.request = con::mode::CO80, .mode = 3, .maxX = 80},
                        {.request = con::mode::Mono, .mode = 7, .maxX = 80},
                        {.request = 0x103, .mode = 3, .maxX = 80},
                        {.request = 5, .mode = 3, .maxX = 80}};
  for (const Case& c : cases) {
    pc::run::reset();
    // A small window with an x in its first cell, screen position 5,5, gives textMode something to
    // undo: the window must be full again, the cursor home and the cell blank.
    con::window(5, 5, 10, 10);
    con::write("x");
    con::textMode(c.request);
    SCOPED_TRACE(c.request);
    EXPECT_EQ(con::currentMode(), c.mode);
    EXPECT_EQ(con::windMaxX(), c.maxX);
    EXPECT_EQ(con::windMinX(), 1);
    EXPECT_EQ(con::windMinY(), 1);
    EXPECT_EQ(con::whereX(), 1);
    EXPECT_EQ(con::cell(5, 5).ch, ' ');
  }
  // In 40 columns text wraps at column 40.
  pc::run::reset();
  con::textMode(con::mode::CO40);
  // Forty letters fill row 1 and the 41st goes to the first column of row 2, which leaves the
  // cursor at 2,2.
  con::write(std::string(41, 'a'));
  EXPECT_EQ(con::whereX(), 2);
  EXPECT_EQ(con::whereY(), 2);
}

}  // namespace
