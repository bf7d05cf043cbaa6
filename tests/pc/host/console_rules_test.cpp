// The console's rules as scripts: a window, an attribute and bytes written in; the cells
// and the cursor that come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/host/console.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"

namespace {

namespace con = pc::console;

// Drives the console with windows, attributes and bytes, then compares the screen cells, the
// attributes and the cursor with what the rules demand. Screen positions count from 1 at the top
// left, while cursor positions from whereX and whereY are relative to the current window, so
// expectations mix both systems. Console state lasts from call to call, which is why tests start
// from a reset and the script table resets again for each script. The ConsoleModes tests reset for
// themselves, some of them with a video setting of their own.
struct Text {
  int col, row;  // screen coordinates
  std::string text;
};

struct Script {
  const char* name;
  int x1, y1, x2, y2;  // the window
  std::string bytes;
  int whereX, whereY;  // the cursor after, relative to the window
  std::vector<Text> expect;
};

// Columns count from 1 but the string from 0, so column 10 starts at index 9.
std::string screenAt(int col, int row, std::size_t len) {
  return pc::test::screenText(row).substr(static_cast<std::size_t>(col - 1), len);
}

class ConsoleRules : public ::testing::Test {
 protected:
  void SetUp() override { pc::reset(); }
};

TEST_F(ConsoleRules, BytesInCellsAndCursorOut) {
  // Trailing blanks in the expected text are compared too and prove that nothing was written
  // there. In "LF moves down", LF takes the cursor from 3,1 to 3,2, C lands there and leaves 4,2.
  // In the 5 by 2 window, J fills the last cell and scrolls at once, so K starts the new bottom
  // row and the cursor ends at 2,2. In the one-cell window each character scrolls away as soon as
  // it is written.
  const std::vector<Script> scripts = {
      {"plain text advances", 1, 1, 80, 25, "AB", 3, 1, {{1, 1, "AB "}}},
      {"CR to the left edge", 1, 1, 80, 25, "ABC\rX", 2, 1, {{1, 1, "XBC"}}},
      {"LF moves down, keeps the column", 1, 1, 80, 25, "AB\nC", 4, 2, {{1, 1, "AB "}, {1, 2, "  C"}}},
      {"BS moves left without erasing", 1, 1, 80, 25, "AB\b\b", 1, 1, {{1, 1, "AB "}}},
      {"BS then a character overwrites", 1, 1, 80, 25, "AB\bX", 3, 1, {{1, 1, "AX "}}},
      {"BS stops at the window's left edge", 10, 5, 20, 10, "\b\bA\b\b\bB", 2, 1, {{10, 5, "B "}}},
      {"BEL leaves the cells alone", 1, 1, 80, 25, "A\aB", 3, 1, {{1, 1, "AB "}}},
      {"CR in a window goes to its left edge", 10, 5, 20, 10, "ABC\rX", 2, 1, {{10, 5, "XBC"}}},
      {"wrap past the right edge", 1, 1, 5, 3, "ABCDEFG", 3, 2, {{1, 1, "ABCDE "}, {1, 2, "FG "}}},
      {"wrap at the bottom scrolls the window", 1, 1, 5, 2, "ABCDEFGHIJK", 2, 2,
       {{1, 1, "FGHIJ"}, {1, 2, "K    "}}},
      {"the last cell of the window scrolls at once", 1, 1, 3, 2, "ABCDEF", 1, 2,
       {{1, 1, "DEF"}, {1, 2, "   "}}},
      {"LF at the bottom scrolls, keeping the column", 3, 2, 6, 3, "AB\nC\n", 4, 2,
       {{3, 2, "  C "}, {3, 3, "    "}}},
      {"control bytes other than BEL BS LF CR are glyphs", 1, 1, 80, 25, "\t\f\x1b\x01", 5, 1,
       {{1, 1, "\t\f\x1b\x01"}}},
      {"high bytes are stored as they are", 1, 1, 80, 25, "\xDB\xB0\xFF", 4, 1, {{1, 1, "\xDB\xB0\xFF"}}},
      {"window of one cell", 80, 25, 80, 25, "ZY", 1, 1, {{79, 25, "  "}}},
      {"CR LF starts the next row", 2, 2, 30, 10, "one\r\ntwo", 4, 2, {{2, 2, "one"}, {2, 3, "two"}}},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    // SetUp runs once for the whole test, so without this the window and text of the previous
    // script would carry over.
    pc::reset();
    con::window(s.x1, s.y1, s.x2, s.y2);
    con::write(s.bytes);
    EXPECT_EQ(con::whereX(), s.whereX);
    EXPECT_EQ(con::whereY(), s.whereY);
    for (const Text& t : s.expect) EXPECT_EQ(screenAt(t.col, t.row, t.text.size()), t.text);
  }
}

TEST_F(ConsoleRules, ScrollFillsTheNewRowWithTheAttributeInsideTheWindowOnly) {
  // Three markers just beyond the left, right and top edges show whether the scroll touches
  // anything outside the window.
  con::putCell(1, 10, 'L', 0x07);   // left of the window
  con::putCell(30, 10, 'R', 0x07);  // right of it
  con::putCell(5, 4, 'U', 0x07);    // above it
  con::window(2, 5, 29, 10);
  con::setTextAttr(0x1E);
  con::write("top");
  // The window covers screen rows 5 to 10, so its row 6 is screen row 10, the bottom one. The LF
  // after "bottom" therefore scrolls the text to row 9.
  con::gotoXY(1, 6);
  con::write("bottom\n");
  EXPECT_EQ(screenAt(2, 9, 6), "bottom");  // moved up one row
  EXPECT_EQ(screenAt(2, 5, 3), "   ");      // "top" scrolled out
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
  // Never written, so it keeps the reset attribute: setting an attribute repaints nothing.
  EXPECT_EQ(con::cell(3, 1).attr, 0x07);
}

TEST_F(ConsoleRules, GotoXYIsRelativeAndIgnoresPositionsOutsideTheWindow) {
  con::window(10, 5, 20, 10);
  struct Case {
    int col, row;
    bool moves;
    int screenX, screenY;
  };
  // The window is 11 columns by 6 rows, so 11,6 is the last position inside. The screen position
  // is the window's corner plus the position less 1: 3,2 gives 10+2 = 12 and 5+1 = 6. The zeros in
  // rows that do not move are not compared.
  const Case cases[] = {
      {1, 1, true, 10, 5},  {11, 6, true, 20, 10}, {3, 2, true, 12, 6},
      {12, 1, false, 0, 0}, {1, 7, false, 0, 0},   {0, 1, false, 0, 0},
      {1, 0, false, 0, 0},  {-1, -1, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Puts the cursor at a known inside position first, so that an ignored move is seen as still
    // 4,3.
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
  // Moves off the home position; otherwise a rejected window that still homed the cursor would go
  // unnoticed.
  con::gotoXY(5, 5);
  // One fault per rectangle: left 0, top 0, left beyond right, top beyond bottom, right beyond 80,
  // bottom beyond 25.
  const int invalid[][4] = {{0, 1, 80, 24}, {1, 0, 80, 24}, {10, 1, 9, 24}, {1, 10, 80, 9},
                            {1, 1, 81, 24}, {1, 1, 80, 26}};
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
  con::write("inside");
  con::setTextAttr(0x4F);
  // Window column 3 is screen column 5+3-1 = 7, so columns 7 to 10 are cleared and "in" stays with
  // its old attribute.
  con::gotoXY(3, 1);
  con::clrEol();
  EXPECT_EQ(screenAt(5, 5, 6), "in    ");
  EXPECT_EQ(con::cell(6, 5).attr, 0x07);
  EXPECT_EQ(con::cell(7, 5).attr, 0x4F);
  EXPECT_EQ(con::cell(10, 5).attr, 0x4F);
  EXPECT_EQ(con::cell(11, 5).attr, 0x07);
  EXPECT_EQ(con::whereX(), 3);  // clrEol leaves the cursor
  EXPECT_EQ(con::whereY(), 1);

  con::setTextAttr(0x1F);
  con::gotoXY(4, 3);
  con::clrScr();
  EXPECT_EQ(con::whereX(), 1);
  EXPECT_EQ(con::whereY(), 1);
  // Scans all 2000 cells, as a clear that spilled over could do so on any side of the window.
  // ASSERT ends the test at the first wrong cell instead of reporting each one.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      bool inside = col >= 5 && col <= 10 && row >= 5 && row <= 8;
      ASSERT_EQ(con::cell(col, row).attr, inside ? 0x1F : 0x07) << col << "," << row;
    }
  EXPECT_EQ(screenAt(1, 1, 7), "outside");
}

TEST_F(ConsoleRules, PutCellWritesStraightIntoTheScreen) {
  con::window(1, 1, 80, 24);
  con::gotoXY(7, 3);
  // Takes screen coordinates and ignores the window, which ends at row 24 here. Neither the cursor
  // nor the output stream may notice.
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
    pc::VideoKind video;
    int mode, rows;
  };
  const Case cases[] = {{pc::VideoKind::Color, 3, 25},  {pc::VideoKind::Mono, 7, 25},
                        {pc::VideoKind::Cga, 3, 25},    {pc::VideoKind::Mda, 7, 25},
                        {pc::VideoKind::Color50, 3, 50}};
  for (const Case& c : cases) {
    pc::Settings s;
    s.video = c.video;
    pc::reset(s);
    EXPECT_EQ(con::modeAtStart(), c.mode);
    // Straight after a reset the current mode and the mode at start agree; only a later mode
    // change can part them.
    EXPECT_EQ(con::currentMode(), c.mode);
    EXPECT_EQ(con::rows(), c.rows);
    EXPECT_EQ(con::windMaxY(), c.rows);
  }
}

TEST(ConsoleModes, FiftyRowsScrollAtRowFiftyUntilTextModeBringsTwentyFive) {
  pc::Settings s;
  s.video = pc::VideoKind::Color50;
  pc::reset(s);
  con::gotoXY(1, 50);
  // Row 50 is the bottom row, so the LF scrolls and the text moves to row 49.
  con::write("last\n");
  EXPECT_EQ(pc::test::screenText(49).substr(0, 4), "last");

  // An attribute other than the default, so that textMode putting back 0x07 can be seen.
  con::setTextAttr(0x1E);
  con::textMode(con::mode::CO80);
  EXPECT_EQ(con::rows(), 25);
  EXPECT_EQ(con::windMaxY(), 25);
  EXPECT_EQ(con::windMaxX(), 80);
  EXPECT_EQ(con::textAttr(), 0x07);
  EXPECT_EQ(con::currentMode(), 3);
  EXPECT_EQ(con::modeAtStart(), 3);
  EXPECT_EQ(pc::test::screenText(1), std::string(80, ' '));
  // Row 26 existed while there were 50 rows; after the change, reading it must give a blank.
  EXPECT_EQ(con::cell(1, 26).ch, ' ');  // beyond the screen now
}

TEST(ConsoleModes, TextModesSetTheWidthAndOddModesGiveColour) {
  struct Case {
    int request, mode, maxX;
  };
  // The last two requests are none of the named modes, and both end as mode 3 with 80 columns.
  const Case cases[] = {{con::mode::BW40, 0, 40}, {con::mode::CO40, 1, 40}, {con::mode::BW80, 2, 80},
                        {con::mode::CO80, 3, 80}, {con::mode::Mono, 7, 80}, {0x103, 3, 80},
                        {5, 3, 80}};
  for (const Case& c : cases) {
    pc::reset();
    // A small window and a character at screen 5,5 give textMode something to undo: the window
    // must grow back to the full width, the cursor go home and the character vanish.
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
  pc::reset();
  con::textMode(con::mode::CO40);
  // Forty characters fill row 1 and the 41st lands at 1,2, leaving the cursor at 2,2.
  con::write(std::string(41, 'a'));
  EXPECT_EQ(con::whereX(), 2);
  EXPECT_EQ(con::whereY(), 2);
}

}  // namespace
