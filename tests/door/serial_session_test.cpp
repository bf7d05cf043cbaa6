// A call over a COM port: the door opens it through the UART or the FOSSIL driver of the
// PC, talks to a scripted caller and leaves the line up for LORD at the end.
#include <gtest/gtest.h>

#include <string>

#include "module/program.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/testing/machine.hpp"
#include "pc/testing/serial.hpp"
#include "support/door_fixture.hpp"

namespace doortest {
namespace {

class SerialSession : public DoorTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    auto lines = localDropLines();
    lines[1] = "2";  // ANSI caller, plain console
    lines[8] = "1";  // COM1
    lines[9] = "19200";
    lines[11] = GetParam();
    writeDrop(lines);
    writePlayers({makePlayer(1, 1, 0), makePlayer(600000, 1, 7)});
  }
};

TEST_P(SerialSession, VisitOverTheLineLeavesTheCallerConnected) {
  boot(false);
  pc::test::ScriptedLine& caller = pc::test::wireScriptedLine(1);
  // The caller types once the door waits at its first prompt: the UART driver's opening
  // drains what its receiver held before.
  ScriptedIdle::install(0x2F, {[&] { caller.send("YAY "); }});
  EXPECT_EQ(run({"1", "C:\\LORD"}, quilryMain), 0);
  const std::string sent = caller.takeSent();
  // The default colours, then the banner's clear.
  EXPECT_EQ(sent.substr(0, 13), "\x1B[0;37m\x1B[40m\x0C");
  EXPECT_NE(sent.find("Shall you enter? [\x1B[0;35mN\x1B[0;32m]:\x1B[1;37m Y\r\n"),
            std::string::npos);
  EXPECT_NE(sent.find("going to make a warrior out of this child. \r\n"), std::string::npos);
  EXPECT_EQ(sent.substr(sent.size() - 27), "\x1B[1;32m<\x1B[0;32mMORE\x1B[1;32m>");
  EXPECT_EQ(sent.find("De-initializing"), std::string::npos);  // the console's alone
  EXPECT_EQ(sent.find("Node 1"), std::string::npos);
  EXPECT_TRUE(caller.dtr());
  EXPECT_TRUE(caller.rts());
  EXPECT_FALSE(caller.droppedByPc());
  EXPECT_EQ(playerInFile(1).gold(), 100000);
  EXPECT_EQ(playerInFile(1).children(), 2);
  EXPECT_NE(pc::test::screenText(25).find("Node 1 19200"), std::string::npos);
}

TEST_P(SerialSession, HangUpEndsTheCallWithTheForcedSave) {
  boot(false);
  pc::test::ScriptedLine& caller = pc::test::wireScriptedLine(1);
  const int code = run({"1", "C:\\LORD"}, [&] {
    installMemoryHandler();
    CommInit();
    doorStartup();
    caller.send("Y");
    readPlayerRecord();
    std::uint8_t key = 0;
    getKey(key);
    EXPECT_EQ(key, 'Y');
    playerFile.playerRecord.setGold(5);
    caller.hangUp();
    getKey(key);
    ADD_FAILURE() << "the wait returned";
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(pc::test::consoleOutput().find("Carrier Dropped, returning TO BBS."),
            std::string::npos);
  EXPECT_EQ(playerInFile(1).gold(), 5);
  EXPECT_EQ(playerInFile(1).state155(), 0);
  EXPECT_EQ(playerInFile(1).state170(), 0);
  EXPECT_EQ(caller.takeSent().find("Carrier"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SerialSession, ::testing::Values("INTERNAL", "FOSSIL"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace doortest
