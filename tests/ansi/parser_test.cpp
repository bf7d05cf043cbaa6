// The interpreter's parser: text, sequences, invalid sequences, cursor commands, hooks.
#include <gtest/gtest.h>

#include <string>

#include "ansi/ansi.hpp"
#include "ansi/harness.hpp"
#include "pc/host/console.hpp"

#define E "\x1b"

namespace {

using ansitest::Script;

TEST(AnsiParser, InvalidSequencesShowAsText) {
  ansitest::runScripts({
      {"plain text", "Hi", 3, 1, 0x07, {{1, 1, "Hi ", 0x07}}},
      {"Esc X swallows the Esc", E "XY", 3, 1, 0x07, {{1, 1, "XY "}}},
      {"unknown final shows what followed the Esc", E "[5Z", 4, 1, 0x07, {{1, 1, "[5Z "}}},
      {"unknown final with parameters", E "[1;2y", 6, 1, 0x07, {{1, 1, "[1;2y "}}},
      {"sixth parameter: ten stored characters, the fifth ; lost", E "[1;2;3;4;5;6m", 13, 1,
       0x07, {{1, 1, "[1;2;3;4;56m "}}},
      {"Esc inside a sequence shows as its glyph and starts nothing", E "[12" E "AB", 7, 1,
       0x07, {{1, 1, "[12\x1b" "AB "}}},
      {"CR inside a sequence returns", E "[3\rX", 2, 1, 0x07, {{1, 1, "X3 "}}},
      {"FF inside a sequence calls the clear hook", E "[3\fY", 4, 1, 0x07, {{1, 1, "[3Y "}}, 1},
      {"BEL inside a sequence calls the bell hook", E "[7\aZ", 4, 1, 0x07, {{1, 1, "[7Z "}}, 0, 1},
      {"private modes change nothing", E "[=3h" E "[?7l", 5, 5, 0x07, {{1, 5, "     "}}, 0, 0,
       5, 5},
      {"mode set and reset change nothing", E "[0h" E "[1l", 5, 5, 0x07, {{1, 5, "     "}}, 0,
       0, 5, 5},
  });
}

TEST(AnsiParser, CursorCommands) {
  ansitest::runScripts({
      {"H homes", E "[H", 1, 1, 0x07, {}, 0, 0, 10, 10},
      {"row;col H", E "[3;7H", 7, 3, 0x07, {}, 0, 0, 10, 10},
      {"f like H", E "[4;9f", 9, 4, 0x07, {}, 0, 0, 10, 10},
      {"empty row is 1", E "[;5H", 5, 1, 0x07, {}, 0, 0, 10, 10},
      {"doubled ; starts no parameter", E "[1;;5H", 5, 1, 0x07, {}, 0, 0, 10, 10},
      {"sixth digit dropped", E "[5;000003H", 1, 5, 0x07, {}, 0, 0, 10, 10},
      {"value kept in 16 bits", E "[65537;2H", 2, 1, 0x07, {}, 0, 0, 10, 10},
      {"past the bottom ignored", E "[26;1H", 10, 10, 0x07, {}, 0, 0, 10, 10},
      {"A", E "[3A", 10, 7, 0x07, {}, 0, 0, 10, 10},
      {"0A moves one", E "[0A", 10, 9, 0x07, {}, 0, 0, 10, 10},
      {"empty A moves one", E "[A", 10, 9, 0x07, {}, 0, 0, 10, 10},
      {"A past the top stops at row 1", E "[30A", 10, 1, 0x07, {}, 0, 0, 10, 10},
      {"B", E "[3B", 10, 13, 0x07, {}, 0, 0, 10, 10},
      {"B past the bottom does nothing", E "[16B", 10, 10, 0x07, {}, 0, 0, 10, 10},
      {"wrapped negative B goes to row 1", E "[40000B", 10, 1, 0x07, {}, 0, 0, 10, 10},
      {"C", E "[5C", 15, 10, 0x07, {}, 0, 0, 10, 10},
      {"C past column 80 does nothing", E "[71C", 10, 10, 0x07, {}, 0, 0, 10, 10},
      {"D stops at column 1", E "[20D", 1, 10, 0x07, {}, 0, 0, 10, 10},
      {"s then u", E "[s" E "[20;30H" E "[u", 10, 10, 0x07, {}, 0, 0, 10, 10},
      {"u without s goes to 1,1", E "[5;5H" E "[u", 1, 1, 0x07, {}, 0, 0, 10, 10},
      {"positions are window-relative", E "[3;4HX", 5, 3, 0x07, {{14, 8, "X"}}, 0, 0, 1, 1, 0x07,
       false, 11, 6, 50, 20},
      {"C past the window's right edge does nothing", E "[2;40H" E "[C", 40, 2, 0x07, {}, 0, 0,
       1, 1, 0x07, false, 11, 6, 50, 20},
  });
}

TEST(AnsiParser, ClearAndBellHooks) {
  ansitest::runScripts({
      {"FF and BEL", "\f\a", 1, 1, 0x07, {}, 1, 1},
      {"J without a parameter and 2J clear the window", E "[J" E "[2J", 1, 1, 0x07, {}, 2},
      {"3J does nothing", E "[3J", 4, 4, 0x07, {{1, 4, "    "}}, 0, 0, 4, 4},
  });
}

TEST(AnsiParser, ReadyMadeClearHookClearsTheWindow) {
  ansitest::resetAll();
  pc::console::putCell(1, 1, 'x', 0x07);
  pc::console::putCell(5, 5, 'y', 0x07);
  pc::console::gotoXY(9, 9);
  ansi.clearHook = consoleClearWindow;
  ansitest::feed("\f");
  EXPECT_EQ(pc::console::cell(1, 1).ch, ' ');
  EXPECT_EQ(pc::console::cell(5, 5).ch, ' ');
  EXPECT_EQ(pc::console::whereX(), 1);
  EXPECT_EQ(pc::console::whereY(), 1);
}

TEST(AnsiParser, UnfinishedSequenceWaitsForItsNextCharacters) {
  ansitest::resetAll();
  ansitest::feed(E "[3");
  EXPECT_EQ(ansi.ansiState, AnsiNumber);
  ansitest::feed("1");
  EXPECT_EQ(pc::console::textAttr(), 0x07);
  ansitest::feed(";");
  EXPECT_EQ(ansi.ansiState, AnsiSemi);
  ansitest::feed("44mA");
  EXPECT_EQ(ansi.ansiState, AnsiText);
  EXPECT_EQ(ansi.ansiRawCount, 0);
  EXPECT_EQ(pc::console::textAttr(), 0x14);
  EXPECT_EQ(pc::console::cell(1, 1).ch, 'A');
  EXPECT_EQ(pc::console::cell(1, 1).attr, 0x14);
}

TEST(AnsiParser, FeedRemembersThePort) {
  ansitest::resetAll();
  alignas(8) static unsigned char storage[64];
  ComPortRef port = reinterpret_cast<ComPortRef>(storage);
  ansiFeed(port, 'a');
  EXPECT_EQ(commLink.AnsiPort, port);
}

}  // namespace
