// Colour-code output: the bytes the caller gets for texts and colour calls, the console's
// attribute, line ends cut at 255, the pager, plain-text callers and local calls.
#include <gtest/gtest.h>

#include <string>

#include "pc/console/keyboard.hpp"
#include "pc/testing/machine.hpp"
#include "support/door_fixture.hpp"

namespace doortest {
namespace {

// Sends text and colour calls through the door's output routines and compares the exact bytes on
// the fake port with the attribute, cursor and characters on the console. FakePort::take empties
// what it returns, so each check sees just the bytes since the previous take, and some tests call
// it only to drop earlier output. The colour tests also depend on output.lastFore, the foreground
// last sent, which decides whether a colour is sent again. The pager tests follow
// output.lineCount, which line ends raise and which clear, gotoXY and a key wait set anew.
class Output : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    startCall(2);  // the console shows the characters as they are
  }
};

struct WalkCase {
  const char* text;
  const char* sent;
};

TEST_F(Output, ColourCodeWalk) {
  const WalkCase cases[] = {
      {.text = "`2Hello there", .sent = "\x1B[0;32mHello there"},
      // the same colour again sends nothing
      {.text = "`2a`2b", .sent = "\x1B[0;32mab"},
      {.text = "`%x", .sent = "\x1B[1;37mx"},  // white: bright 37
      {.text = "`0x", .sent = "\x1B[1;32mx"},  // light green, not black
      {.text = "`8`9`!`@`#`$",
       .sent = "\x1B[1;30m\x1B[1;34m\x1B[1;36m\x1B[1;31m\x1B[1;35m\x1B[1;33m"},
      {.text = "`1`3`4`5`6`7",
       .sent = "\x1B[0;34m\x1B[0;36m\x1B[0;31m\x1B[0;35m\x1B[0;33m\x1B[0;37m"},
      // one backquote shown, then green
      {.text = "``2x", .sent = "`\x1B[0;32mx"},
      {.text = "`ax", .sent = "`ax"},    // no code character: both shown
      {.text = "end`", .sent = "end`"},  // a backquote standing last
      {.text = "`", .sent = "`"},
      {.text = "", .sent = ""},
      {.text = "`2a`4b`2c", .sent = "\x1B[0;32ma\x1B[0;31mb\x1B[0;32mc"},
  };
  for (const WalkCase& c : cases) {
    // 99 matches no colour, so the first code in each text must send its sequence. Otherwise the
    // second case, which starts with green, would find green still in effect from the first and
    // lose its opening sequence.
    output.lastFore = 99;
    FakePort::take();
    writeCodes(c.text);
    EXPECT_EQ(FakePort::take(), c.sent) << "text: " << c.text;
  }
}

// The second green is sent in full although green was already in effect, unlike the `2a`2b case
// above.
TEST_F(Output, ClearForgetsTheColourInEffect) {
  writeCodes("`2a");
  clear();
  writeCodes("`2b");
  EXPECT_EQ(FakePort::take(), "\x1B[0;32ma\x0C\x1B[0;32mb");
  EXPECT_EQ(output.lineCount, 1);
}

// The attribute is background * 16 + foreground, while the sequences number the colours
// differently: setColors(4, 1) gives 0x14 on the console but 31 and 44 on the line. Foregrounds 8
// to 15 send a leading 1 and the code of the colour eight lower. Backgrounds are reduced to 0 to
// 7, so 12 acts as 4.
TEST_F(Output, ColourCallsSendTheirSequencesAndSetTheConsole) {
  struct Case {
    std::function<void()> call;
    const char* sent;
    std::uint8_t attr;  // console attribute afterwards, from 0x07
  };
  const Case cases[] = {
      // 11 taken as background 3
      {.call = [] { setColors(0, 11); }, .sent = "\x1B[0;30;46m", .attr = 0x30},
      {.call = [] { setColors(15, 0); }, .sent = "\x1B[1;37;40m", .attr = 0x0F},
      {.call = [] { setColors(4, 1); }, .sent = "\x1B[0;31;44m", .attr = 0x14},
      {.call = [] { setBack(4); }, .sent = "\x1B[41m", .attr = 0x47},
      {.call = [] { setBack(12); }, .sent = "\x1B[41m", .attr = 0x47},
      {.call = [] { setFore(8); }, .sent = "\x1B[1;30m", .attr = 0x08},
      {.call = [] { setFore(0); }, .sent = "\x1B[0;30m", .attr = 0x00},
      {.call = [] { setFore(14); }, .sent = "\x1B[1;33m", .attr = 0x0E},
  };
  for (const Case& c : cases) {
    output.lastFore = 99;
    // A known start shows that setBack keeps the foreground: 0x07 becomes 0x47.
    pc::console::setTextAttr(0x07);
    FakePort::take();
    c.call();
    EXPECT_EQ(FakePort::take(), c.sent);
    EXPECT_EQ(pc::console::textAttr(), c.attr) << c.sent;
  }
}

TEST_F(Output, SetForeRemembersAndSetColorsSkipsTheTest) {
  setFore(2);
  FakePort::take();
  setFore(2);
  EXPECT_EQ(FakePort::take(), "");
  setColors(2, 0);  // sent although 2 is in effect
  EXPECT_EQ(FakePort::take(), "\x1B[0;32;40m");
  setBack(3);  // leaves lastFore alone
  // Green is still the remembered foreground, so the only bytes taken next are those of setBack.
  setFore(2);
  EXPECT_EQ(FakePort::take(), "\x1B[46m");
  EXPECT_EQ(output.curFore, 2);
  EXPECT_EQ(output.curBack, 3);
}

TEST_F(Output, CursorAndErase) {
  gotoXY(1, 19);
  EXPECT_EQ(FakePort::take(), "\x1B[19;1f");
  EXPECT_EQ(output.lineCount, 19);
  EXPECT_EQ(pc::console::whereY(), 19);
  clearEol();
  EXPECT_EQ(FakePort::take(), "\x1B[K");
  // Column 5, rows 3 to 4: each row gets its own cursor move and erase, and the cursor stays on
  // the last row. The sequence puts the row before the column, the reverse of gotoXY's arguments.
  clearLines(5, 3, 4);
  EXPECT_EQ(FakePort::take(), "\x1B[3;5f\x1B[K\x1B[4;5f\x1B[K");
  EXPECT_EQ(pc::console::whereY(), 4);
  clearLines(1, 4, 3);  // nothing when the rows are the wrong way round
  EXPECT_EQ(FakePort::take(), "");
}

TEST_F(Output, PlainTextCallerGetsNoColourButStillTheControls) {
  output.colourOn = false;
  pc::console::setTextAttr(0x07);
  // The codes are removed from the text, not passed on as characters, and the console keeps its
  // attribute too.
  writeCodes("`2Hi `%there");
  setFore(4);
  setBack(2);
  setColors(1, 2);
  EXPECT_EQ(FakePort::take(), "Hi there");
  EXPECT_EQ(pc::console::textAttr(), 0x07);
  clear();
  clearEol();
  gotoXY(3, 2);
  EXPECT_EQ(FakePort::take(), "\x0C\x1B[K\x1B[2;3f");
}

TEST_F(Output, LocalCallSendsNothingButColoursTheConsole) {
  callLink.localMode = true;
  pc::console::setTextAttr(0x07);
  writeCodes("`@red");
  setBack(1);
  clear();
  clearEol();
  gotoXY(2, 2);
  line("x");
  EXPECT_EQ(FakePort::take(), "");
  // Background 1 over foreground 12: 1 * 16 + 12 = 0x1C.
  EXPECT_EQ(pc::console::textAttr(), 0x1C);
  EXPECT_EQ(output.curFore, 12);
}

// The limit covers the text and its CR LF together: 253 + 2 just fits, 254 leaves room for the CR
// alone, and 255 leaves room for neither.
TEST_F(Output, LineEndIsCutAt255) {
  line(std::string(253, 'a'));
  EXPECT_EQ(FakePort::take(), std::string(253, 'a') + "\r\n");
  line(std::string(254, 'b'));
  EXPECT_EQ(FakePort::take(), std::string(254, 'b') + "\r");
  line(std::string(255, 'c'));
  EXPECT_EQ(FakePort::take(), std::string(255, 'c'));
  writeCodes(std::string(300, 'd'));
  EXPECT_EQ(FakePort::take(), std::string(255, 'd'));
}

TEST_F(Output, PagerStopsAfterTwentyThreeLines) {
  clear();
  // The count starts at 1 after clear, so 22 lines bring it to 23, one short of the pause.
  for (int i = 1; i <= 22; ++i) line("row " + std::to_string(i));
  EXPECT_EQ(FakePort::take().find("<More>"), std::string::npos);
  EXPECT_EQ(output.lineCount, 23);
  // Typed before the line is written, because the pause inside line() waits for a key.
  pc::test::typeKeys("x");
  line("row 23");
  // Six backspaces, six spaces and six backspaces wipe the six characters of <More>, then the form
  // feed starts a new page.
  EXPECT_EQ(FakePort::take(), "row 23\r\n<More>\b\b\b\b\b\b      \b\b\b\b\b\b\x0C");
  EXPECT_EQ(output.lineCount, 1);
  EXPECT_FALSE(pc::console::keyPressed());  // the key was taken
  EXPECT_EQ(pc::test::screenText(1).substr(0, 6), std::string(6, ' '));
}

TEST_F(Output, KeyWaitAndGotoRestartThePagerCount) {
  clear();
  for (int i = 0; i < 20; ++i) line("x");
  pc::test::typeKeys("k");
  std::uint8_t key = 0;
  getKey(key);
  EXPECT_EQ(output.lineCount, 1);
  // The key wait put the count back to 1, so these 22 lines reach only 23. Carried on from 21,
  // they would have passed the limit.
  for (int i = 0; i < 22; ++i) line("y");
  EXPECT_EQ(FakePort::take().find("<More>"), std::string::npos);
  gotoXY(1, 23);
  pc::test::typeKeys("k");
  line("z");  // 23 + 1 = 24
  EXPECT_NE(FakePort::take().find("<More>"), std::string::npos);
}

TEST_F(Output, FullTransmitBufferLosesTheCharacterForTheCallerOnly) {
  FakePort::transmitReady = false;
  // The console is positioned directly, since the door's own gotoXY would also write to the port.
  pc::console::gotoXY(1, 1);
  writeCodes("lost");
  EXPECT_EQ(FakePort::take(), "");
  EXPECT_EQ(pc::test::screenText(1).substr(0, 4), "lost");
}

TEST_F(Output, FailedPutCharEndsTheProgram) {
  FakePort::putStatus = 12921;
  bool returned = false;
  const int code = run({}, [&] {
    // A failing status from the port ends the program inside sendChar, so the flag after it stays
    // false, while the exit code is still 0.
    sendChar('x');
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(code, 0);
  EXPECT_NE(pc::test::consoleOutput().find("\r\nFailed TO PutChar!\r\n"), std::string::npos);
}

TEST_F(Output, ConsoleShowsSequencesOnlyWithoutTheInterpreter) {
  pc::console::gotoXY(1, 1);
  writeCodes("`2Hi");
  // Nine characters: the seven of the colour sequence, shown as they are, and then Hi.
  EXPECT_EQ(pc::test::screenText(1).substr(0, 9), "\x1B[0;32mHi");
  callLink.dropInfo.graphicsMode = 3;
  output.lastFore = 99;
  pc::console::gotoXY(1, 2);
  pc::console::setTextAttr(0x07);
  writeCodes("`4Yo");
  // In graphics mode 3 the sequence leaves no characters on the screen and shows only as
  // foreground 4 in the cell.
  EXPECT_EQ(pc::test::screenText(2).substr(0, 3), "Yo ");
  EXPECT_EQ(pc::console::cell(1, 2).attr & 0x0F, 4);
}

// The extremes are the lowest 16-bit and the highest 32-bit signed values.
TEST_F(Output, NumbersAsText) {
  EXPECT_EQ(intText(0), "0");
  EXPECT_EQ(intText(-32768), "-32768");
  EXPECT_EQ(longText(2147483647), "2147483647");
  EXPECT_EQ(longText(-5), "-5");
}

}  // namespace
}  // namespace doortest
