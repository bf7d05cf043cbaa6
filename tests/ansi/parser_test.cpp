// The interpreter's parser: text, sequences, invalid sequences, cursor commands, hooks.
#include <gtest/gtest.h>

#include <string>

#include "ansi/ansi.hpp"
#include "ansi/harness.hpp"
#include "pc/host/console.hpp"

// A macro rather than a constant so that it joins the literals beside it. It must stay a literal
// of its own: a hex escape takes in every hex digit that follows, so an A or B written directly
// after it would become part of the escape.
#define E "\x1b"

namespace {

using ansitest::Script;

// The characters after an Esc are held back until the sequence is decided. If it turns out invalid
// they are shown as ordinary text without the Esc: [5Z fills three cells and leaves the cursor in
// column 4. A recognised mode sequence shows nothing, even though it has no effect.
TEST(AnsiParser, InvalidSequencesShowAsText) {
  // In the six-parameter case the ten held characters are [1;2;3;4;5, the next semicolon breaks
  // the sequence and is lost, and 6m follows as plain text, twelve cells in all. A CR inside a
  // sequence first lets [3 appear, then returns, so X replaces the bracket and gives X3. The clear
  // hook here only counts, which is why [3 is still on the screen after the FF.
  ansitest::runScripts({
      {.name = "plain text", .bytes = "Hi", .whereX = 3, .whereY = 1, .attr = 0x07,
       .expect = {{.col = 1, .row = 1, .text = "Hi ", .attr = 0x07}}},
      {.name = "Esc X swallows the Esc", .bytes = E "XY", .whereX = 3, .whereY = 1, .attr = 0x07,
       .expect = {{.col = 1, .row = 1, .text = "XY "}}},
      {.name = "unknown final shows what followed the Esc", .bytes = E "[5Z", .whereX = 4,
       .whereY = 1, .attr = 0x07, .expect = {{.col = 1, .row = 1, .text = "[5Z "}}},
      {.name = "unknown final with parameters", .bytes = E "[1;2y", .whereX = 6, .whereY = 1,
       .attr = 0x07, .expect = {{.col = 1, .row = 1, .text = "[1;2y "}}},
      {.name = "sixth parameter: ten stored characters, the fifth ; lost",
       .bytes = E "[1;2;3;4;5;6m", .whereX = 13, .whereY = 1, .attr = 0x07,
       .expect = {{.col = 1, .row = 1, .text = "[1;2;3;4;56m "}}},
      {.name = "Esc inside a sequence shows as its glyph and starts nothing",
       .bytes = E "[12" E "AB", .whereX = 7, .whereY = 1, .attr = 0x07,
       .expect = {{.col = 1, .row = 1, .text = "[12\x1b" "AB "}}},
      {.name = "CR inside a sequence returns", .bytes = E "[3\rX", .whereX = 2, .whereY = 1,
       .attr = 0x07, .expect = {{.col = 1, .row = 1, .text = "X3 "}}},
      {.name = "FF inside a sequence calls the clear hook", .bytes = E "[3\fY", .whereX = 4,
       .whereY = 1, .attr = 0x07, .expect = {{.col = 1, .row = 1, .text = "[3Y "}}, .clears = 1},
      {.name = "BEL inside a sequence calls the bell hook", .bytes = E "[7\aZ", .whereX = 4,
       .whereY = 1, .attr = 0x07, .expect = {{.col = 1, .row = 1, .text = "[7Z "}}, .clears = 0,
       .bells = 1},
      {.name = "private modes change nothing", .bytes = E "[=3h" E "[?7l", .whereX = 5, .whereY = 5,
       .attr = 0x07, .expect = {{.col = 1, .row = 5, .text = "     "}}, .clears = 0, .bells = 0,
       .startX = 5, .startY = 5},
      {.name = "mode set and reset change nothing", .bytes = E "[0h" E "[1l", .whereX = 5,
       .whereY = 5, .attr = 0x07, .expect = {{.col = 1, .row = 5, .text = "     "}}, .clears = 0,
       .bells = 0, .startX = 5, .startY = 5},
  });
}

// Commands start from 10,10 unless the window matters, so a command that is ignored can be told
// from one that homes. Moves treat the edges differently: A and D stop at row 1 and column 1,
// whereas B and C do nothing at all when the target lies beyond the window, as with 10 + 16 = 26
// rows or 10 + 71 = 81 columns.
TEST(AnsiParser, CursorCommands) {
  // Numbers keep five digits and 16 bits. 000003 is cut to 00000, and column 0 counts as 1; 65537
  // wraps to 1; 40000 becomes -25536 as a signed value, so moving down by it ends above the window
  // and is held at row 1. In the window starting at 11,6, row 3 and column 4 are screen column 11
  // + 4 - 1 = 14 and row 6 + 3 - 1 = 8.
  ansitest::runScripts({
      {.name = "H homes", .bytes = E "[H", .whereX = 1, .whereY = 1, .attr = 0x07, .expect = {},
       .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "row;col H", .bytes = E "[3;7H", .whereX = 7, .whereY = 3, .attr = 0x07,
       .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "f like H", .bytes = E "[4;9f", .whereX = 9, .whereY = 4, .attr = 0x07, .expect = {},
       .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "empty row is 1", .bytes = E "[;5H", .whereX = 5, .whereY = 1, .attr = 0x07,
       .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "doubled ; starts no parameter", .bytes = E "[1;;5H", .whereX = 5, .whereY = 1,
       .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "sixth digit dropped", .bytes = E "[5;000003H", .whereX = 1, .whereY = 5,
       .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "value kept in 16 bits", .bytes = E "[65537;2H", .whereX = 2, .whereY = 1,
       .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "past the bottom ignored", .bytes = E "[26;1H", .whereX = 10, .whereY = 10,
       .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "A", .bytes = E "[3A", .whereX = 10, .whereY = 7, .attr = 0x07, .expect = {},
       .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "0A moves one", .bytes = E "[0A", .whereX = 10, .whereY = 9, .attr = 0x07,
       .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "empty A moves one", .bytes = E "[A", .whereX = 10, .whereY = 9, .attr = 0x07,
       .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "A past the top stops at row 1", .bytes = E "[30A", .whereX = 10, .whereY = 1,
       .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "B", .bytes = E "[3B", .whereX = 10, .whereY = 13, .attr = 0x07, .expect = {},
       .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "B past the bottom does nothing", .bytes = E "[16B", .whereX = 10, .whereY = 10,
       .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "wrapped negative B goes to row 1", .bytes = E "[40000B", .whereX = 10, .whereY = 1,
       .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "C", .bytes = E "[5C", .whereX = 15, .whereY = 10, .attr = 0x07, .expect = {},
       .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "C past column 80 does nothing", .bytes = E "[71C", .whereX = 10, .whereY = 10,
       .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "D stops at column 1", .bytes = E "[20D", .whereX = 1, .whereY = 10, .attr = 0x07,
       .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "s then u", .bytes = E "[s" E "[20;30H" E "[u", .whereX = 10, .whereY = 10,
       .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "u without s goes to 1,1", .bytes = E "[5;5H" E "[u", .whereX = 1, .whereY = 1,
       .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 10, .startY = 10},
      {.name = "positions are window-relative", .bytes = E "[3;4HX", .whereX = 5, .whereY = 3,
       .attr = 0x07, .expect = {{.col = 14, .row = 8, .text = "X"}}, .clears = 0, .bells = 0,
       .startX = 1, .startY = 1, .startAttr = 0x07, .filled = false, .x1 = 11, .y1 = 6, .x2 = 50,
       .y2 = 20},
      {.name = "C past the window's right edge does nothing", .bytes = E "[2;40H" E "[C",
       .whereX = 40, .whereY = 2, .attr = 0x07, .expect = {}, .clears = 0, .bells = 0, .startX = 1,
       .startY = 1, .startAttr = 0x07, .filled = false, .x1 = 11, .y1 = 6, .x2 = 50, .y2 = 20},
  });
}

// The counting hooks clear nothing and leave the cursor alone, so these scripts show which inputs
// reach a hook and how often. J with no parameter and J with 2 each count once, giving 2; J with 3
// is accepted without a call and without showing any text.
TEST(AnsiParser, ClearAndBellHooks) {
  ansitest::runScripts({
      {.name = "FF and BEL", .bytes = "\f\a", .whereX = 1, .whereY = 1, .attr = 0x07, .expect = {},
       .clears = 1, .bells = 1},
      {.name = "J without a parameter and 2J clear the window", .bytes = E "[J" E "[2J",
       .whereX = 1, .whereY = 1, .attr = 0x07, .expect = {}, .clears = 2},
      {.name = "3J does nothing", .bytes = E "[3J", .whereX = 4, .whereY = 4, .attr = 0x07,
       .expect = {{.col = 1, .row = 4, .text = "    "}}, .clears = 0, .bells = 0, .startX = 4,
       .startY = 4},
  });
}

// Uses the interpreter's own clearing routine instead of the counter. Two marked cells, one of
// them away from the corner, and a cursor at 9,9 show that it both blanks the window and homes the
// cursor.
TEST(AnsiParser, ReadyMadeClearHookClearsTheWindow) {
  ansitest::resetAll();
  pc::console::putCell(1, 1, 'x', 0x07);
  pc::console::putCell(5, 5, 'y', 0x07);
  pc::console::gotoXY(9, 9);
  // Must follow resetAll, which installs the counting hook.
  ansi.clearHook = consoleClearWindow;
  ansitest::feed("\f");
  EXPECT_EQ(pc::console::cell(1, 1).ch, ' ');
  EXPECT_EQ(pc::console::cell(5, 5).ch, ' ');
  EXPECT_EQ(pc::console::whereX(), 1);
  EXPECT_EQ(pc::console::whereY(), 1);
}

// A sequence may arrive split over several calls, so the parser state has to survive between them.
// The pieces join to 31;44 and a final m.
TEST(AnsiParser, UnfinishedSequenceWaitsForItsNextCharacters) {
  ansitest::resetAll();
  ansitest::feed(E "[3");
  EXPECT_EQ(ansi.ansiState, AnsiNumber);
  ansitest::feed("1");
  // Parameters alone have no effect; the attribute changes when the final letter arrives.
  EXPECT_EQ(pc::console::textAttr(), 0x07);
  ansitest::feed(";");
  EXPECT_EQ(ansi.ansiState, AnsiSemi);
  ansitest::feed("44mA");
  EXPECT_EQ(ansi.ansiState, AnsiText);
  // A completed sequence also drops its held characters, otherwise they would turn up as text
  // later.
  EXPECT_EQ(ansi.ansiRawCount, 0);
  // 31 selects PC colour 4 as foreground and 44 selects colour 1 as background, which makes 0x14;
  // the A that follows is drawn with it.
  EXPECT_EQ(pc::console::textAttr(), 0x14);
  EXPECT_EQ(pc::console::cell(1, 1).ch, 'A');
  EXPECT_EQ(pc::console::cell(1, 1).attr, 0x14);
}

TEST(AnsiParser, FeedRemembersThePort) {
  ansitest::resetAll();
  // Supplies a non-null, aligned address to compare. No ComPort is constructed in it.
  alignas(8) static unsigned char storage[64];
  ComPortRef port = reinterpret_cast<ComPortRef>(storage);
  ansiFeed(port, 'a');
  EXPECT_EQ(commLink.AnsiPort, port);
}

}  // namespace
