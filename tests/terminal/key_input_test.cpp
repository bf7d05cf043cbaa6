// The key wait: keys from either side, the sysop's function keys inside it, line errors,
// the keyboard timeout and idle time given away.
#include <gtest/gtest.h>

#include <string>

#include "pc/console/keyboard.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/testing/machine.hpp"
#include "support/door_fixture.hpp"

namespace doortest {
namespace {

// Calls getKey with keys scripted at the console and bytes queued on a fake port, then checks
// which key came back, what became of the timers and what the caller was sent. SetUp starts a call
// and writes two players with the caller as record 1, so that an ending which saves the player has
// a record to go to. Keys and clock steps are set up before key() is called, because the call
// blocks until something ends the wait. Waits that end the program go through run, which hands
// back the exit code for checking.
class KeyWait : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    startCall();
    writePlayers({makePlayer(1000, 1, 0), makePlayer(2000, 2, 50)});
    session.playerFileName = "C:\\LORD\\PLAYER.DAT";
    callLink.dropInfo.recordNumber = 1;
  }
  static std::uint8_t key() {
    std::uint8_t k = 0;
    getKey(k);
    return k;
  }
};

TEST_F(KeyWait, CallersKeyComesRawAndRestartsTheKeyboardTimer) {
  pc::test::advanceTicks(SecsToTicks(100));
  FakePort::queue("y");
  EXPECT_EQ(key(), 'y');
  EXPECT_TRUE(keyInput.lastKeyRemote);
  // The full 180 s are back. Without the restart 80 would be left, as the next test finds after a
  // console key.
  EXPECT_EQ(SecsLeft(callLink.keyboardTimer), 180);
  EXPECT_EQ(FakePort::take(), "");  // no echo
}

TEST_F(KeyWait, ConsoleKeyIsTheSysopsAndLeavesTheTimerAlone) {
  pc::test::advanceTicks(SecsToTicks(100));
  pc::test::typeKeys("n");
  EXPECT_EQ(key(), 'n');
  EXPECT_FALSE(keyInput.lastKeyRemote);
  EXPECT_EQ(SecsLeft(callLink.keyboardTimer), 80);
}

TEST_F(KeyWait, ConsoleKeyWinsWhenBothArriveTogether) {
  FakePort::queue("c");
  pc::test::typeKeys("s");
  EXPECT_EQ(key(), 's');
  // The flag is true although the key returned is the console's, so it does not tell whose key
  // came back when both sides typed.
  EXPECT_TRUE(keyInput.lastKeyRemote);
}

TEST_F(KeyWait, KeysTypedAheadAtTheConsoleAllArriveInOrder) {
  pc::test::typeKeys("abc");
  EXPECT_EQ(key(), 'a');
  EXPECT_EQ(key(), 'b');
  EXPECT_EQ(key(), 'c');
}

TEST_F(KeyWait, CallersNulIsTakenButDoesNotEndTheWait) {
  FakePort::input.emplace_back(0, 0);
  FakePort::queue("k");
  EXPECT_EQ(key(), 'k');
  EXPECT_TRUE(FakePort::input.empty());
}

TEST_F(KeyWait, FunctionKeysActInsideTheWait) {
  const std::int32_t before = SecsLeft(callLink.timeLimitTimer);
  pc::test::typeKeys("\x1B[18~");  // F7
  // The literal is split before the c because \x1Bc would be read as one longer hex escape.
  pc::test::typeKeys(
      "\x1B[15~\x1B[A\x1B"
      "c");  // F5, a cursor key and Alt-C: nothing
  pc::test::typeKeys("q");
  EXPECT_EQ(key(), 'q');
  EXPECT_EQ(SecsLeft(callLink.timeLimitTimer), before + 120);
  // Each F8 takes off 120 s as F7 added 120 s: before + 120 - 2 * 120 = before - 120.
  pc::test::typeKeys("\x1B[19~\x1B[19~z");  // F8 twice
  EXPECT_EQ(key(), 'z');
  EXPECT_EQ(SecsLeft(callLink.timeLimitTimer), before - 120);
}

TEST_F(KeyWait, LineErrorIsShownAndTheCharacterStillDelivered) {
  FakePort::input.emplace_back('e', 12901);
  // These wait behind the faulty character and go with the single purge, so only 'e' is delivered
  // and the queue ends empty.
  FakePort::queue("rest");
  EXPECT_EQ(key(), 'e');
  EXPECT_EQ(FakePort::purgedInput, 1);
  EXPECT_TRUE(FakePort::input.empty());
  EXPECT_NE(pc::test::consoleOutput().find("\r\n\r\nLineError\r\n"), std::string::npos);
  EXPECT_EQ(FakePort::take(), "");  // the caller is not told
}

TEST_F(KeyWait, SilentCallerTimesOutHoweverBusyTheSysop) {
  playerFile.recordLoaded = true;
  // The file holds 1000 gold for record 1, so finding 777 there later proves that the record in
  // memory was saved.
  playerFile.playerRecord = makePlayer(777, 3, 50);
  playerFile.playerRecord.setState155(9);
  playerFile.playerRecord.setState170(9);
  std::uint8_t got = 0;
  const int code = run({}, [&] {
    pc::test::typeKeys("a");
    got = key();
    // One second past the 180 s limit. The 'b' typed next is already waiting, yet the second key()
    // does not return, so got keeps 'a' and never becomes 'X'.
    pc::test::advanceTicks(SecsToTicks(181));
    pc::test::typeKeys("b");
    key();
    got = 'X';
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(got, 'a');
  EXPECT_NE(pc::test::consoleOutput().find("\r\nKeyboard Timeout!\r\n\r\n"), std::string::npos);
  EXPECT_EQ(FakePort::take(), "");
  const PlayerRecord saved = playerInFile(1);
  EXPECT_EQ(saved.gold(), 777);
  EXPECT_EQ(saved.state155(), 0);
  EXPECT_EQ(saved.state170(), 0);
  EXPECT_FALSE(playerFile.recordLoaded);
}

TEST_F(KeyWait, LocalCallNeverPollsThePortNorTimesOutTheKeyboard) {
  callLink.localMode = true;
  FakePort::queue("r");
  // Far beyond the 180 s that would end a remote caller's wait.
  pc::test::advanceTicks(SecsToTicks(600));
  pc::test::typeKeys("l");
  EXPECT_EQ(key(), 'l');
  EXPECT_EQ(FakePort::input.size(), 1u);
}

TEST_F(KeyWait, TimeLimitEndsALocalWait) {
  callLink.localMode = true;
  const int code = run({}, [&] {
    pc::test::advanceTicks(SecsToTicks(3601));
    pc::test::typeKeys("l");
    key();
    ADD_FAILURE() << "the wait returned";
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(pc::test::consoleOutput().find("(*** Time limit exceeded ***)"), std::string::npos);
  EXPECT_EQ(playerInFile(1).state155(), 0);  // read first, then saved
}

TEST_F(KeyWait, CarrierLossEndsTheWait) {
  FakePort::carrier = false;
  const int code = run({}, [&] {
    pc::test::typeKeys("l");
    key();
    ADD_FAILURE() << "the wait returned";
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(pc::test::consoleOutput().find("\r\nCarrier Dropped, returning TO BBS.\r\n"),
            std::string::npos);
}

TEST_F(KeyWait, LocalWaitGivesUpTheTimeSliceEveryHundredPasses) {
  callLink.localMode = true;
  environment.environmentKind = envkind::Dos;
  // The sysop presses a key at the first idle call.
  int statusCallsAtIdle = -1;
  // The script supplies the only key, so the wait cannot end before its first idle call. It notes
  // the status count before typing, which shows how far the loop had got when it first gave time
  // away.
  ScriptedIdle::install(0x28, {[&] {
                          statusCallsAtIdle = keyInput.statusCalls;
                          pc::test::typeKeys("i");
                        }});
  EXPECT_EQ(key(), 'i');
  EXPECT_EQ(ScriptedIdle::calls, 1u);
  EXPECT_EQ(statusCallsAtIdle, 99);
}

}  // namespace
}  // namespace doortest
