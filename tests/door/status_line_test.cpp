// The status line on row 25, the clock, F1 and the time keys.
#include <gtest/gtest.h>

#include <string>

#include "door/sysop_keys.hpp"
#include "support/door_fixture.hpp"

namespace doortest {
namespace {

// Drives the sysop's row 25, its clock and the function keys by calling the door's own routines,
// then checks the screen cells, the shared state and what reached the fake port. The fixture
// starts a call and puts known caller and program values into the globals the row is built from.
// Tests change those globals and then force a redraw through refresh(), because an ordinary tick
// draws at one point of a long count. The tests of keys that end the call go through run(), which
// hands back the exit code.
class StatusLineDisplay : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    startCall();
    callLink.dropInfo.nameFirst = "Sir";
    callLink.dropInfo.nameLast = "Quill";
    session.programName = "Quillery";
    session.programVersion = "1.15";
    session.node = 1;
    session.driverName = "UART";
  }
  // A refresh that redraws, as after F1.
  static void refresh() {
    // A tick counts first and draws when the count is 1, so starting from 0 makes the single
    // statusTick() below draw.
    keyInput.statusCalls = 0;
    statusLine.statusRedraw = true;
    statusTick();
  }
  static std::string row25() { return pc::test::screenText(25); }
  // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
  // is erased and the result is empty.
  static std::string trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }
};

TEST_F(StatusLineDisplay, ClockText) {
  // Minutes never roll into hours: 86400 / 60 gives 1440:00. They are padded to six places, nine
  // characters in all, and a seventh digit widens the text to ten instead of being cut. Negative
  // time shows as zero.
  const std::pair<std::int32_t, const char*> cases[] = {
      {125, "     2:05"}, {60, "     1:00"}, {59, "     0:59"},    {725, "    12:05"},
      {0, "     0:00"},   {-4, "     0:00"}, {86400, "  1440:00"}, {60000060, "1000001:00"},
  };
  for (const auto& [secs, text] : cases) EXPECT_EQ(clockTextFor(secs), text) << secs;
}

TEST_F(StatusLineDisplay, ClockIsDrawnIntoTheCornerAndThenRested) {
  SetTimerSecs(callLink.timeLimitTimer, 125);
  pc::console::gotoXY(3, 4);
  clockTick();
  // substr counts from 0 and the console from 1, so offset 69 with length 9 is columns 70 to 78.
  EXPECT_EQ(row25().substr(69, 9), "     2:05");
  EXPECT_EQ(pc::console::cell(70, 25).attr, 0x5E);
  EXPECT_EQ(pc::console::cell(78, 25).attr, 0x5E);
  EXPECT_EQ(pc::console::whereX(), 3);  // the cursor does not move
  EXPECT_EQ(statusLine.clockWait, clockEvery);
  SetTimerSecs(callLink.timeLimitTimer, 600);
  // Drawing sets clockWait to clockEvery. That many calls just count it down, and the call after
  // them looks at the timer again.
  for (int i = 0; i < clockEvery; ++i) clockTick();
  EXPECT_EQ(row25().substr(69, 9), "     2:05");  // still resting
  clockTick();
  EXPECT_EQ(row25().substr(69, 9), "    10:00");
  // An unchanged text is not drawn again and leaves the next call free to look.
  pc::console::putCell(70, 25, 'X', 0x07);
  for (int i = 0; i < clockEvery; ++i) clockTick();
  clockTick();
  EXPECT_EQ(pc::console::cell(70, 25).ch, 'X');
  EXPECT_EQ(statusLine.clockWait, 0);
}

TEST_F(StatusLineDisplay, CallerLineForLocalAndRemoteCalls) {
  callLink.localMode = true;
  refresh();
  EXPECT_EQ(trimmed(row25()), "Sir Quill \x10Quillery 1.15 \x10Node 1 Local");
  EXPECT_EQ(pc::console::cell(1, 25).attr, 0x5F);   // name in white
  EXPECT_EQ(pc::console::cell(11, 25).attr, 0x5B);  // the rest in light cyan
  EXPECT_EQ(pc::console::cell(80, 25).attr, 0x5B);  // the whole row in the status colours
  callLink.localMode = false;
  callLink.dropInfo.connectSpeed = 19200;
  refresh();
  EXPECT_EQ(trimmed(row25()), "Sir Quill \x10Quillery 1.15 \x10Node 1 19200");
  EXPECT_EQ(FakePort::take(), "");  // never sent to the caller
}

TEST_F(StatusLineDisplay, F1SwitchesToTheHelpLineAndBack) {
  refresh();
  // A nonzero start shows that sysopKey itself clears the key.
  std::uint8_t key = 7;
  environment.os2Flag = true;
  sysopKey(key, 59);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(statusLine.statusMode, 2);
  // The literals are split after \x10 because a following F would be read as another hex digit of
  // the escape.
  EXPECT_EQ(trimmed(row25()),
            "F1 Help \x10"
            "F2 Chat \x10"
            "F7 +2 \x10"
            "F8 -2 \x10"
            "F10 Kick Off\x10"
            "OS/2 \x10"
            ".ANS \x10UART");
  sysopKey(key, 59);
  EXPECT_EQ(statusLine.statusMode, 1);
  EXPECT_EQ(trimmed(row25()).substr(0, 9), "Sir Quill");
}

TEST_F(StatusLineDisplay, HelpLineNamesEnvironmentsAndGraphicsModes) {
  statusLine.statusMode = 2;
  environment.desqviewFlag = environment.os2Flag = environment.windowsFlag = true;
  callLink.dropInfo.graphicsMode = 1;
  session.driverName = "Fossil";
  refresh();
  // Offset 44 is the \x10 that closes "F10 Kick Off", so the comparison begins where the variable
  // part of the line does.
  EXPECT_EQ(trimmed(row25()).substr(44),
            "\x10"
            "DV \x10"
            "OS/2 \x10"
            "WIN \x10"
            ".ASC \x10"
            "Fossil");
  EXPECT_EQ(graphicsName(2), ".ANS");
  // No name for a mode outside 1 to 3.
  environment.desqviewFlag = environment.os2Flag = environment.windowsFlag = false;
  // The missing name still leaves its blank and separator, hence "\x10 \x10" before the driver.
  for (std::uint8_t mode : {0, 4, 255}) {
    callLink.dropInfo.graphicsMode = mode;
    refresh();
    EXPECT_EQ(trimmed(row25()).substr(44),
              "\x10 \x10"
              "Fossil")
        << int(mode);
  }
}

TEST_F(StatusLineDisplay, LongNamesStopAtColumnEightyWithoutScrolling) {
  pc::console::gotoXY(1, 1);
  pc::console::write("top row");
  callLink.dropInfo.nameFirst = std::string(70, 'F');
  callLink.dropInfo.nameLast = std::string(40, 'L');
  refresh();
  // 70 + 1 + 9 = 80, so the last name is cut after nine letters. A scroll would show as a changed
  // row 1 or as text in row 24.
  EXPECT_EQ(row25(), std::string(70, 'F') + " " + std::string(9, 'L'));
  EXPECT_EQ(pc::test::screenText(1).substr(0, 7), "top row");
  EXPECT_EQ(trimmed(pc::test::screenText(24)), "");
  // Exactly eighty columns also fill the row without a scroll.
  callLink.dropInfo.nameFirst = std::string(79, 'G');
  callLink.dropInfo.nameLast.clear();
  refresh();
  EXPECT_EQ(row25(), std::string(79, 'G') + " ");
  EXPECT_EQ(pc::test::screenText(1).substr(0, 7), "top row");
}

TEST_F(StatusLineDisplay, RefreshPutsBackColoursWindowAndCursor) {
  setColors(14, 1);
  pc::console::gotoXY(5, 7);
  refresh();
  // Background 1 times 16 plus foreground 14 is 0x1E.
  EXPECT_EQ(pc::console::textAttr(), 0x1E);
  EXPECT_EQ(output.curFore, 14);
  EXPECT_EQ(output.curBack, 1);
  EXPECT_EQ(pc::console::windMaxY(), 23);
  EXPECT_EQ(pc::console::whereX(), 5);
  EXPECT_EQ(pc::console::whereY(), 7);
  // A cursor below the new window ends at its top left corner.
  pc::console::window(1, 1, 80, 24);
  // Row 24 is inside this window but outside the one a refresh leaves, which ends at row 23, so
  // the old position cannot be restored.
  pc::console::gotoXY(9, 24);
  refresh();
  EXPECT_EQ(pc::console::whereX(), 1);
  EXPECT_EQ(pc::console::whereY(), 1);
}

TEST_F(StatusLineDisplay, RefreshComesWhenTheCountReachesOne) {
  refresh();
  pc::console::putCell(1, 25, 'X', 0x07);
  // With the redraw already asked for, the count alone holds the drawing back.
  statusLine.statusRedraw = true;
  for (int i = 0; i < 999; ++i) statusTick();  // 2 .. 1000
  EXPECT_EQ(pc::console::cell(1, 25).ch, 'X');
  statusTick();  // 1001 wraps to 0
  EXPECT_EQ(keyInput.statusCalls, 0);
  statusTick();
  EXPECT_EQ(pc::console::cell(1, 25).ch, 'S');
}

TEST_F(StatusLineDisplay, F8WithLittleTimeLeftEndsTheCall) {
  writePlayers({makePlayer(5, 5, 1)});
  session.playerFileName = "C:\\LORD\\PLAYER.DAT";
  // F8 takes two minutes, so 100 seconds fall to about -20.
  SetTimerSecs(callLink.timeLimitTimer, 100);
  const int code = run({}, [] {
    std::uint8_t key = 0;
    sysopKey(key, 66);
    EXPECT_LT(SecsLeft(callLink.timeLimitTimer), 1);
    // The expired limit is noticed here: the call ends inside sendChar, the x never reaches the
    // port, and the message appears on the console alone.
    sendChar('x');
    ADD_FAILURE() << "the call went on";
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(pc::test::consoleOutput().find("\r\n(*** Time limit exceeded ***)\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(FakePort::take(), "");
}

TEST_F(StatusLineDisplay, F10SaysGoodbyeToTheCallerAndHalts) {
  const int code = run({}, [] {
    std::uint8_t key = 0;
    sysopKey(key, 68);
    ADD_FAILURE() << "F10 returned";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FakePort::take(), "\r\nReturning TO BBS, please stAND-by....\r\n");
}

TEST_F(StatusLineDisplay, OtherScanCodesDoNothing) {
  const std::int32_t before = SecsLeft(callLink.timeLimitTimer);
  // These include F3 to F6 (61 to 64), F9 (67) and the up arrow (72). The key is still cleared,
  // but time, status mode and the caller's line stay untouched.
  for (std::uint8_t scan : {61, 62, 63, 64, 67, 72, 0, 200}) {
    std::uint8_t key = 9;
    sysopKey(key, scan);
    EXPECT_EQ(key, 0);
  }
  EXPECT_EQ(SecsLeft(callLink.timeLimitTimer), before);
  EXPECT_EQ(statusLine.statusMode, 1);
  EXPECT_EQ(FakePort::take(), "");
}

}  // namespace
}  // namespace doortest
