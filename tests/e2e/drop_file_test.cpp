// The drop file as LORD gets it back: lines rebuilt from what was read, the minutes
// brought up to date, and the file written where the program was started.
#include <thread>

#include "e2e/e2e_fixture.hpp"

namespace e2e {
namespace {

// Declines at the door and answers the pause.
void shortVisit(DoorProcess& door) {
  ASSERT_TRUE(walkToMore(door, declineAtTheDoor()));
  door.send(" ");
}

struct Driver {
  const char* line12;  // as LORD wrote it
  const char* fossil;  // DOORPC_FOSSIL for the driver that line chooses
  const char* writtenBack;
};
void PrintTo(const Driver& d, std::ostream* os) { *os << d.line12; }

class WriteBack : public testing::TestWithParam<Driver> {};

TEST_P(WriteBack, LinesComeBackRebuiltFromWhatWasRead) {
  Call call;
  call.drop.record = "0004";
  call.drop.graphics = "02";
  call.drop.rip = "rip yes";
  call.drop.fairy = "FAIRY YES";
  call.drop.line6 = "  a text of LORD's  ";
  call.drop.first = "Baron";
  call.drop.last = "Gild the Second";
  call.drop.port = "01";
  call.drop.speed = "057600";
  call.drop.line11 = "-7";
  call.drop.driver = GetParam().line12;
  call.drop.line13 = "host \x01 line";
  call.drop.clean = "CLEAN MODE ON";
  call.wiredCom = "1";
  DoorProcess& door = call.start({{"DOORPC_FOSSIL", GetParam().fossil}});
  shortVisit(door);
  EXPECT_EQ(door.wait(), 0);
  const auto lines = dropLines(call.folder.read("INFO.1"));
  const std::vector<std::string> expected{"4",
                                          "2",
                                          "RIP NO",
                                          "FAIRY YES",
                                          "29",
                                          "  a text of LORD's  ",
                                          "Baron",
                                          "Gild the Second",
                                          "1",
                                          "57600",
                                          "-7",
                                          GetParam().writtenBack,
                                          "host \x01 line",
                                          "CLEAN MODE ON"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(call.folder.read("INFO.1").substr(0, 6), "4\r\n2\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    DropFile, WriteBack,
    testing::Values(Driver{.line12 = "FOSSIL", .fossil = "on", .writtenBack = "FOSSIL"},
                    Driver{.line12 = "INTERNAL", .fossil = "off", .writtenBack = "INTERNAL"},
                    Driver{.line12 = "UART", .fossil = "off", .writtenBack = "INTERNAL"},
                    Driver{.line12 = "fossil", .fossil = "off", .writtenBack = "INTERNAL"}),
    [](const testing::TestParamInfo<Driver>& info) {
      std::string n = info.param.line12;
      return n == "fossil" ? std::string("LowerCaseFossil") : n;
    });

// The minutes written back are those given less those spent; the sysop's two extra minutes
// stay within the module. The clock runs thirty times faster, so a few seconds of waiting
// are minutes of the call.
TEST(DropFile, MinutesLeftAreThoseGivenLessThoseSpent) {
  constexpr int kRate = 30;  // the keyboard timeout is then 6 s away
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.minutes = "30";
  KeysFifo keys;
  const auto started = std::chrono::steady_clock::now();
  DoorProcess& door = call.start({{"DOORPC_CLOCK", ",x30"}, {"DOORPC_KEYS", keys.path()}});
  ASSERT_TRUE(keys.open());
  ASSERT_TRUE(door.waitCaller(kEnter));
  const auto prompted = std::chrono::steady_clock::now();
  keys.send("\x1b[18~");                // F7
  std::this_thread::sleep_for(4400ms);  // 2 min 12 s of the call
  door.send("n");
  ASSERT_TRUE(door.waitCaller(kMore));
  door.send(" ");
  const auto answered = std::chrono::steady_clock::now();
  ASSERT_EQ(door.wait(), 0);
  const auto ended = std::chrono::steady_clock::now();

  auto minutesLeft = [&](std::chrono::steady_clock::duration spent) {
    const double secs = std::chrono::duration<double>(spent).count() * kRate;
    return static_cast<int>((30 * 60 - secs) / 60);
  };
  const int most = minutesLeft(answered - prompted);
  const int least = minutesLeft(ended - started);
  const int written = std::stoi(dropLines(call.folder.read("INFO.1")).at(4));
  EXPECT_GE(written, least);
  EXPECT_LE(written, most);
  EXPECT_LE(written, 27);
}

// LORD starts the program in a node folder of its own: the host's drop file is read, the
// one in the current folder written, and the node is used as typed.
TEST(DropFile, NodeAsTypedAndWrittenIntoTheCurrentFolder) {
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.speed = "019200";
  call.writeDrop = false;
  call.folder.write("INFO.01", call.drop.text());
  call.cwd = call.folder.drive() / "NODE1";
  std::filesystem::create_directory(call.cwd);
  DoorProcess& door = call.start({}, {"01", "C:\\LORD\\"});
  shortVisit(door);
  EXPECT_EQ(door.wait(), 0);
  EXPECT_EQ(call.folder.read("INFO.01"), call.drop.text()) << "the host's file is left alone";
  EXPECT_FALSE(call.folder.exists("INFO.1"));
  const auto lines = dropLines(readBytes(call.cwd / "INFO.01"));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[9], "19200");
  EXPECT_EQ(lines[6], "Lady");
  EXPECT_NE(door.console().find("Node 1 19200"), std::string::npos);
}

// Line 5 as LORD wrote it and what comes back after a short visit: the time is capped at a
// day, blanks ahead of the digits are allowed, and the product is formed in 32 bits.
struct Minutes {
  const char* name;
  const char* line5;
  const char* writtenBack;
};
void PrintTo(const Minutes& m, std::ostream* os) { *os << m.line5; }

class MinutesRead : public testing::TestWithParam<Minutes> {};

TEST_P(MinutesRead, AndWrittenBack) {
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.minutes = GetParam().line5;
  DoorProcess& door = call.start();
  shortVisit(door);
  EXPECT_EQ(door.wait(), 0);
  EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(4), GetParam().writtenBack);
}

INSTANTIATE_TEST_SUITE_P(
    DropFile, MinutesRead,
    testing::Values(Minutes{.name = "AboveADay", .line5 = "2000", .writtenBack = "1439"},
                    Minutes{.name = "TwentyHours", .line5 = "1200", .writtenBack = "1199"},
                    Minutes{.name = "LeadingBlanks", .line5 = "  45", .writtenBack = "44"}),
    [](const testing::TestParamInfo<Minutes>& info) { return std::string(info.param.name); });

// The forms in which LORD's directory may be given; each finds INFO.1 and PLAYER.DAT.
class HostDirectory : public testing::TestWithParam<std::string> {};

TEST_P(HostDirectory, FindsLordsFiles) {
  Call call;
  call.drop.record = std::to_string(kRich);
  std::string dir = GetParam();
  if (dir == "host path") dir = call.folder.lord().string();
  DoorProcess& door = call.start({}, {"1", dir});
  ASSERT_TRUE(walkToMore(door, giveUpAChild())) << door.console();
  door.send(" ");
  EXPECT_EQ(door.wait(), 0);
  EXPECT_EQ(childrenOf(call.playersAfter(), kRich), 4);
}

INSTANTIATE_TEST_SUITE_P(DropFile, HostDirectory,
                         testing::Values(std::string("C:\\LORD"), std::string("C:\\LORD\\"),
                                         std::string("c:\\lord"), std::string("host path")),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return std::string(info.index == 0   ? "Plain"
                                              : info.index == 1 ? "TrailingBackslash"
                                              : info.index == 2 ? "LowerCase"
                                                                : "HostPath");
                         });

// Node 0 reads INFO.0 and shows as node 1.
TEST(DropFile, NodeZeroIsShownAsOne) {
  Call call;
  call.drop.record = std::to_string(kRich);
  call.writeDrop = false;
  call.folder.write("INFO.0", call.drop.text());
  DoorProcess& door = call.start({}, {"0", "C:\\LORD"});
  shortVisit(door);
  EXPECT_EQ(door.wait(), 0);
  EXPECT_NE(door.console().find("Node 1 19200"), std::string::npos);
  EXPECT_EQ(dropLines(call.folder.read("INFO.0")).size(), 14u);
}

// A short drop file is no error: the missing lines read as empty, so as 0 and false, and
// are written back that way. A text longer than 255 characters comes back cut.
TEST(DropFile, ShortFileAndLongLine) {
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.line6 = std::string(300, 'x');
  const std::string full = call.drop.text();
  std::string nine;
  std::size_t at = 0;
  for (int i = 0; i < 9; ++i) at = full.find("\r\n", at) + 2;
  nine = full.substr(0, at);
  call.writeDrop = false;
  call.folder.write("INFO.1", nine);
  call.wiredCom = "1";
  DoorProcess& door = call.start();
  shortVisit(door);
  EXPECT_EQ(door.wait(), 0);
  const auto lines = dropLines(call.folder.read("INFO.1"));
  const std::vector<std::string> expected{std::to_string(kRich),
                                          "3",
                                          "RIP NO",
                                          "FAIRY NO",
                                          "29",
                                          std::string(255, 'x'),
                                          "Lady",
                                          "Ink",
                                          "1",
                                          "0",
                                          "0",
                                          "INTERNAL",
                                          "",
                                          "CLEAN MODE OFF"};
  EXPECT_EQ(lines, expected);
  EXPECT_NE(door.console().find("Node 1 0"), std::string::npos);
}

}  // namespace
}  // namespace e2e
