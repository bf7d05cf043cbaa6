// The ways a call ends other than the scenes' own pause: wrong command lines and drop
// files, ports that are missing, the watchdogs, the sysop's keys and PLAYER.DAT failures.
// Each is checked for its exit code, what the console and the caller see, and what became
// of PLAYER.DAT and the drop file.
#include <signal.h>

#include <thread>

#include "e2e/e2e_fixture.hpp"

namespace e2e {
namespace {

// A drop file whose rewrite shows: the speed comes back as plain decimal.
DropFile canaryDrop() {
  DropFile d;
  d.record = std::to_string(kRich);
  d.speed = "019200";
  return d;
}
bool dropRewritten(const Call& call) {
  const auto lines = dropLines(call.folder.read("INFO.1"));
  return lines.size() == 14 && lines[9] == "19200";
}

// ---- start-up refusals: nothing is touched, the caller hears nothing ----

TEST(StartUp, OneParameterShowsTheUsageText) {
  Call call;
  call.drop = canaryDrop();
  DoorProcess& door = call.start({}, {"1"});
  EXPECT_EQ(door.wait(), 0);
  EXPECT_NE(
      door.console().find("**** One or more of the required param strings are missing!!!! ****\r\n"
                          "Make sure the following lines are in your 3RDPARTY.DAT file.\r\n"
                          "Proper usage for this file is :\r\n"
                          "Quillery * C:\\LORDs\\Directory\r\n"),
      std::string::npos)
      << door.console();
  EXPECT_EQ(door.caller(), "");
  EXPECT_EQ(call.folder.read("INFO.1"), call.drop.text());
  EXPECT_EQ(call.playersAfter(), call.playersBefore());
}

TEST(StartUp, NodeThatIsNotANumberEndsSilently) {
  Call call;
  call.drop = canaryDrop();
  DoorProcess& door = call.start({}, {"X", "C:\\LORD"});
  EXPECT_EQ(door.wait(), 0);
  EXPECT_EQ(door.console().find_first_not_of("\f\r\n "), std::string::npos) << door.console();
  EXPECT_EQ(door.caller(), "");
  EXPECT_EQ(call.folder.read("INFO.1"), call.drop.text());
  EXPECT_EQ(call.playersAfter(), call.playersBefore());
}

TEST(StartUp, MissingDropFileIsReportedOnTheConsoleOnly) {
  Call call;
  call.writeDrop = false;
  DoorProcess& door = call.start();
  EXPECT_EQ(door.wait(), 0);
  EXPECT_NE(door.console().find("The INFO.* file was ** NOT ** found!!!"), std::string::npos)
      << door.console();
  EXPECT_EQ(door.caller(), "");
  EXPECT_FALSE(call.folder.exists("INFO.1"));
  EXPECT_EQ(call.playersAfter(), call.playersBefore());
}

TEST(StartUp, PortAboveEightEndsSilentlyAndRewritesTheDropFile) {
  Call call;
  call.drop = canaryDrop();
  call.drop.port = "9";
  call.wiredCom = "1";
  DoorProcess& door = call.start();
  EXPECT_EQ(door.wait(), 0);
  EXPECT_EQ(door.caller(), "");
  EXPECT_TRUE(dropRewritten(call));
  EXPECT_EQ(dropLines(call.folder.read("INFO.1"))[8], "9");
  EXPECT_EQ(call.playersAfter(), call.playersBefore());
}

class Drivers : public testing::TestWithParam<const char*> {};

TEST_P(Drivers, PortThatCannotBeOpened) {
  Call call;
  call.drop = canaryDrop();
  call.drop.driver = GetParam();
  call.drop.port = "2";
  call.wiredCom = "1";  // nothing on COM2
  DoorProcess& door = call.start();
  EXPECT_EQ(door.wait(), 0);
  EXPECT_NE(door.console().find("\r\nAsync Structure was NOT initialized properly!"),
            std::string::npos)
      << door.console();
  EXPECT_EQ(door.caller(), "");
  EXPECT_TRUE(dropRewritten(call));
  EXPECT_EQ(call.playersAfter(), call.playersBefore());
}

// ---- watchdogs: forced-exit save, message on the console only ----

enum class Then { Wait, HangUp, Sighup };  // what happens at the first prompt

struct Watchdog {
  const char* name;
  const char* minutes;
  const char* clock;
  Then then;
  const char* message;
};
void PrintTo(const Watchdog& w, std::ostream* os) { *os << w.name; }

const Watchdog kWatchdogs[] = {
    {.name = "TimeLimit",
     .minutes = "1",
     .clock = ",x60",
     .then = Then::Wait,
     .message = "(*** Time limit exceeded ***)"},
    {.name = "CarrierLoss",
     .minutes = "30",
     .clock = ",x10",
     .then = Then::HangUp,
     .message = "Carrier Dropped, returning TO BBS."},
    // The host's hang-up signal drops the carrier of the line.
    {.name = "HangUpSignal",
     .minutes = "30",
     .clock = ",x10",
     .then = Then::Sighup,
     .message = "Carrier Dropped, returning TO BBS."},
    {.name = "KeyboardTimeout",
     .minutes = "30",
     .clock = ",x100",
     .then = Then::Wait,
     .message = "Keyboard Timeout!"},
};

class Watchdogs : public testing::TestWithParam<std::tuple<std::string, Watchdog>> {};

TEST_P(Watchdogs, EndTheCallWithTheForcedSave) {
  const auto& [driver, dog] = GetParam();
  Call call;
  call.drop = canaryDrop();
  call.drop.driver = driver;
  call.drop.minutes = dog.minutes;
  DoorProcess& door = call.start({{"DOORPC_CLOCK", dog.clock}});
  // The whole prompt, up to its last colour and blank: only what follows it counts.
  ASSERT_TRUE(door.waitCaller(kEnterAnsi));
  const std::size_t before = door.caller().size();
  if (dog.then == Then::HangUp) door.hangUp();
  if (dog.then == Then::Sighup) kill(door.pid(), SIGHUP);
  EXPECT_EQ(door.wait(30s), 0);
  EXPECT_NE(door.console().find(std::string("\r\n") + dog.message + "\r\n"), std::string::npos)
      << door.console();
  EXPECT_EQ(door.caller().size(), before) << "the caller is sent nothing more";

  const std::string after = call.playersAfter();
  EXPECT_EQ(byteOf(after, kRich, kState155), 0);
  EXPECT_EQ(byteOf(after, kRich, kState170), 0);
  EXPECT_EQ(changedBytes(call.playersBefore(), after, kRich),
            (std::vector<std::size_t>{kState155, kState170}));
  EXPECT_TRUE(othersUnchanged(call.playersBefore(), after, kRich));
  EXPECT_TRUE(dropRewritten(call));
}

INSTANTIATE_TEST_SUITE_P(Exit, Watchdogs,
                         testing::Combine(testing::Values(std::string("FOSSIL"),
                                                          std::string("INTERNAL")),
                                          testing::ValuesIn(kWatchdogs)),
                         [](const testing::TestParamInfo<std::tuple<std::string, Watchdog>>& info) {
                           return std::string(std::get<1>(info.param).name) +
                                  (std::get<0>(info.param) == "FOSSIL" ? "_Fossil" : "_Uart");
                         });

// The sysop's keys are no sign of life from the caller: a silent caller is timed out
// however busy the console is.
TEST(KeyboardTimeout, SysopTypingDoesNotKeepTheCallAlive) {
  Call call;
  call.drop = canaryDrop();
  KeysFifo keys;
  DoorProcess& door = call.start({{"DOORPC_CLOCK", ",x100"}, {"DOORPC_KEYS", keys.path()}});
  ASSERT_TRUE(keys.open());
  ASSERT_TRUE(door.waitCaller(kEnter));
  // F5 does nothing; it still is a console key. The timeout is 1.8 s away.
  const auto until = std::chrono::steady_clock::now() + 6s;
  while (std::chrono::steady_clock::now() < until &&
         !door.waitConsole("Keyboard Timeout!", 100ms)) {
    keys.send("\x1b[15~");
  }
  EXPECT_NE(door.console().find("Keyboard Timeout!"), std::string::npos);
  EXPECT_EQ(door.wait(), 0);
}

// ---- the sysop's keys ----

// Plays up to the pause after an adoption, with the sysop's keyboard on a FIFO.
void adoptAndPause(Call& call, KeysFifo& keys, const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all = env;
  all["DOORPC_KEYS"] = keys.path();
  DoorProcess& door = call.start(all);
  ASSERT_TRUE(keys.open());
  ASSERT_TRUE(walkToMore(door, adoptAChild(), kMoreAnsi));
}

TEST_P(Drivers, KickOffTellsTheCallerAndKeepsThePurchase) {
  Call call;
  call.drop = canaryDrop();
  call.drop.driver = GetParam();
  KeysFifo keys;
  adoptAndPause(call, keys, {});
  if (HasFatalFailure()) return;
  const std::size_t before = call.door->caller().size();
  keys.send("\x1b[21~");  // F10
  EXPECT_EQ(call.door->wait(), 0);
  EXPECT_EQ(call.door->caller().substr(before), "\r\nReturning TO BBS, please stAND-by....\r\n");
  EXPECT_NE(call.door->console().find("\r\nReturning TO BBS, please stAND-by....\r\n"),
            std::string::npos);
  const std::string after = call.playersAfter();
  EXPECT_EQ(goldOf(after, kRich), 3000000 - 500000);
  EXPECT_EQ(childrenOf(after, kRich), 6);
  EXPECT_EQ(byteOf(after, kRich, kState155), 0x5A) << "no forced-exit save";
  EXPECT_TRUE(dropRewritten(call));
}

TEST_P(Drivers, TakingTimeAwayEndsTheCallAndTheForcedSaveKeepsThePurchase) {
  Call call;
  call.drop = canaryDrop();
  call.drop.driver = GetParam();
  call.drop.minutes = "3";
  KeysFifo keys;
  adoptAndPause(call, keys, {});
  if (HasFatalFailure()) return;
  keys.send("\x1b[19~\x1b[19~");  // F8 twice: four minutes off the three left
  EXPECT_EQ(call.door->wait(), 0);
  EXPECT_NE(call.door->console().find("(*** Time limit exceeded ***)"), std::string::npos);
  const std::string after = call.playersAfter();
  EXPECT_EQ(goldOf(after, kRich), 3000000 - 500000);
  EXPECT_EQ(childrenOf(after, kRich), 6);
  EXPECT_EQ(byteOf(after, kRich, kState155), 0);
  EXPECT_EQ(byteOf(after, kRich, kState170), 0);
  EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(4), "2")
      << "the minutes written back are those given less those spent";
}

INSTANTIATE_TEST_SUITE_P(Exit, Drivers, testing::Values("FOSSIL", "INTERNAL"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "FOSSIL" ? "Fossil" : "Uart";
                         });

// ---- PLAYER.DAT failures: the DOS error number is the exit code ----

TEST(PlayerFile, MissingFileExitsWithErrorTwo) {
  Call call;
  call.drop = canaryDrop();
  call.folder.remove("PLAYER.DAT");
  DoorProcess& door = call.start();
  EXPECT_EQ(door.wait(), 2);
  EXPECT_FALSE(call.folder.exists("PLAYER.DAT"));
  EXPECT_TRUE(dropRewritten(call));
  EXPECT_EQ(door.caller().find(kEnter), std::string::npos);
}

TEST(PlayerFile, RecordPastTheEndExitsWithErrorHundred) {
  Call call;
  call.drop = canaryDrop();
  call.drop.record = "5";  // the file holds records 0 to 4
  DoorProcess& door = call.start();
  EXPECT_EQ(door.wait(), 100);
  EXPECT_EQ(call.playersAfter(), call.playersBefore()) << "the file is not extended";
  EXPECT_TRUE(dropRewritten(call));
}

// ---- a local call: the console alone ----

TEST(LocalCall, PlaysOnTheConsoleAndSendsNothingToAPort) {
  Call call;
  call.drop = canaryDrop();
  call.drop.port = "0";
  call.drop.graphics = "2";
  call.wiredCom = "1";  // a line on COM1 that must stay silent
  call.consoleKeys = "yGy ";
  DoorProcess& door = call.start();
  EXPECT_EQ(door.wait(), 0);
  EXPECT_EQ(door.caller(), "");
  EXPECT_NE(door.console().find("Node 1 Local"), std::string::npos);
  EXPECT_NE(door.console().find(std::string(kSellRow) + " Y\r\n"), std::string::npos)
      << door.console();
  EXPECT_NE(door.console().find(kMoreRow), std::string::npos);
  EXPECT_EQ(door.console().find("\x1b["), std::string::npos) << "no sequences are built";
  const std::string after = call.playersAfter();
  EXPECT_EQ(goldOf(after, kRich), 3250000);
  EXPECT_EQ(childrenOf(after, kRich), 4);
  const auto lines = dropLines(call.folder.read("INFO.1"));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[1], "3") << "a local call is written back as ANSI";
  EXPECT_EQ(lines[8], "0");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The console as the sysop is left with it, from the screen dump written at the end: the
// shutdown has cleared the window, and the status line with its clock stays on row 25.
TEST(Shutdown, LeavesAClearedWindowAndTheStatusLine) {
  Call call;
  call.drop.record = std::to_string(kRich);
  const std::filesystem::path dump = call.folder.drive() / "screen.txt";
  DoorProcess& door = call.start({{"DOORPC_SCREEN", dump.string()}});
  ASSERT_TRUE(walkToMore(door, declineAtTheDoor()));
  door.send(" ");
  EXPECT_EQ(door.wait(), 0);
  EXPECT_NE(door.console().find("De-initializing Async Handler!"), std::string::npos);

  std::vector<std::string> lines;
  {
    const std::string all = readBytes(dump);
    std::size_t start = 0;
    for (std::size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
      lines.push_back(all.substr(start, nl - start));
    }
  }
  ASSERT_EQ(lines.size(), 51u);
  for (int row = 0; row < 23; ++row) {
    EXPECT_EQ(lines[row].find_first_not_of(' '), std::string::npos) << "row " << row + 1;
    // Cleared in the colour 7 on 0 the shutdown sets.
    std::string grey;
    for (int col = 0; col < 80; ++col) grey += "07";
    EXPECT_EQ(lines[26 + row], grey) << "row " << row + 1;
  }
  EXPECT_EQ(lines[24].rfind("Lady Ink \u25BAQuillery 1.15 \u25BANode 1 19200", 0), 0u) << lines[24];
  EXPECT_EQ(lines[25], "");
  const std::string& attrs = lines[50];
  ASSERT_EQ(attrs.size(), 160u);
  EXPECT_EQ(attrs.substr(0, 2), "5F") << "the name in white on magenta";
  EXPECT_EQ(attrs.substr(2 * 9, 2), "5B") << "the rest in light cyan";
  EXPECT_EQ(attrs.substr(2 * 69, 18), std::string("5E5E5E5E5E5E5E5E5E")) << "the clock";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The host stopping the program (SIGTERM) ends it through the normal shutdown: the record
// as the scene left it, no forced-exit save, the drop file written back.
TEST(Signals, TerminateRunsTheShutdown) {
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.speed = "019200";
  DoorProcess& door = call.start();
  ASSERT_TRUE(walkToMore(door, adoptAChild(), kMoreAnsi));
  kill(door.pid(), SIGTERM);
  EXPECT_EQ(door.wait(), 0);
  const std::string after = call.playersAfter();
  EXPECT_EQ(goldOf(after, kRich), 2500000);
  EXPECT_EQ(childrenOf(after, kRich), 6);
  EXPECT_EQ(byteOf(after, kRich, kState155), 0x5A);
  EXPECT_EQ(byteOf(after, kRich, kState170), 0xA5);
  EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(9), "19200");
}

}  // namespace
}  // namespace e2e
