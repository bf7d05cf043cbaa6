// The sysop's chat: opened by F2 inside a key wait, both sides' keys in their colours,
// word wrap, backspace and Esc.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/hw/cpu.hpp"
#include "pc/testing/machine.hpp"
#include "support/door_fixture.hpp"

namespace doortest {
namespace {

// Each DOS idle call runs the next scripted step: the wait only idles when no key came.
class Chat : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    startCall();
    environment.environmentKind = envkind::Dos;
    ScriptedIdle::install(0x28);
    statusTick();  // the first refresh: the console window is rows 1 to 23 from now on
  }
  static std::uint8_t key() {
    std::uint8_t k = 0;
    getKey(k);
    return k;
  }
};

TEST_F(Chat, F2OpensAChatThatEndsWithEscAndAKeyOfThree) {
  std::string row20;
  pc::test::typeKeys("\x1BOQ");
  pc::test::typeKeys("hi");
  ScriptedIdle::steps = {
      [] { FakePort::queue("yo"); },
      [&] {
        row20 = pc::test::screenText(20);
        EXPECT_EQ(pc::console::cell(2, 20).attr, 0x0B);  // the sysop in light cyan
        EXPECT_EQ(pc::console::cell(3, 20).attr, 0x0B);
        EXPECT_EQ(pc::console::cell(4, 20).attr, 0x0E);  // the caller in yellow
        EXPECT_EQ(pc::console::cell(5, 20).attr, 0x0E);
        pc::test::typeKeys("\x1B");
      },
  };
  EXPECT_EQ(key(), 3);
  EXPECT_EQ(row20.substr(0, 6), "\xAFhiyo ");
  for (int row = 19; row <= 23; ++row)
    EXPECT_EQ(pc::test::screenText(row), std::string(80, ' ')) << row;
  EXPECT_FALSE(sysopChat.inChat);
  const std::string sent = FakePort::take();
  EXPECT_NE(sent.find("\x1B[19;1f\x1B[0;30;46m With a blinding FLASH!"), std::string::npos);
  EXPECT_EQ(sent.find("[ESC] to exit."), std::string::npos);  // the console's alone
  EXPECT_NE(sent.find("\x1B[1;36mhi\x1B[1;33myo\x1B"), std::string::npos);
}

TEST_F(Chat, WordPastColumnSeventyFiveMovesToTheNextLine) {
  pc::test::typeKeys("\x1BOQ");
  pc::test::typeKeys(std::string(70, 'a') + " bx\bcd");
  std::string row20, row21;
  ScriptedIdle::steps = {[&] {
    row20 = pc::test::screenText(20);
    row21 = pc::test::screenText(21);
    pc::test::typeKeys("\x1B");
  }};
  EXPECT_EQ(key(), 3);
  EXPECT_EQ(row20, "\xAF" + std::string(70, 'a') + std::string(9, ' '));
  EXPECT_EQ(row21.substr(0, 4), "bcd ");
}

TEST_F(Chat, EnterStartsAMarkedLineAndRowTwentyTwoIsCleared) {
  pc::test::typeKeys("\x1BOQ");
  pc::test::typeKeys("one\rtwo\rthree");
  std::string rows;
  ScriptedIdle::steps = {[&] {
    for (int row = 20; row <= 23; ++row) rows += pc::test::screenText(row).substr(0, 8) + "|";
    pc::test::typeKeys("\x1B");
  }};
  EXPECT_EQ(key(), 3);
  EXPECT_EQ(rows, "\xAFone    |\xAFtwo    |\xAFthree  |        |");
}

TEST_F(Chat, F2InsideAChatDoesNothing) {
  pc::test::typeKeys("\x1BOQ");
  pc::test::typeKeys("\x1BOQ");
  pc::test::typeKeys("z");
  ScriptedIdle::steps = {[] {
    EXPECT_TRUE(sysopChat.inChat);
    pc::test::typeKeys("\x1B");
  }};
  EXPECT_EQ(key(), 3);
  EXPECT_EQ(ScriptedIdle::ran, 1u);
}

}  // namespace
}  // namespace doortest
