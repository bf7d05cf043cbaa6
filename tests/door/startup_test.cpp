// The start-up and shutdown of a door session and the program's ways out.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "comm/comm_init.hpp"
#include "comm/comm_layer.hpp"
#include "door/sysop_keys.hpp"
#include "pc/config/settings.hpp"
#include "pc/dos.hpp"
#include "pc/dos/dos.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/signal_requests.hpp"
#include "pc/testing/machine.hpp"
#include "support/door_fixture.hpp"

namespace doortest {
namespace {

// Runs door sessions from the command line to the exit chain and compares what they leave behind:
// console text, drop file, player file and exit code. Most tests write a drop file, let run call
// doorStartup, and look at the files afterwards, since the shutdown works from the exit procedure
// even when the start fails halfway. The last two groups skip the start-up, set the session state
// by hand and call doorShutdown directly, with hooks in the port driver and INT 10 that record the
// order of its steps.
constexpr const char* deinit = "De-initializing Async Handler!\r\n";

class StartUp : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    writePlayers({makePlayer(1, 1, 0), makePlayer(2, 2, 9)});
  }
  // The drop file's lines after the run, from the current folder.
  std::vector<std::string> dropLinesWritten(const std::string& name = "INFO.1") {
    std::vector<std::string> lines;
    std::string text = readFileBytes(lord / name);
    // Cuts off one line a round. Text after the last CR LF is not returned, so a last line without
    // its line end would be missed.
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos; text.erase(0, p + 2))
      lines.push_back(text.substr(0, p));
    return lines;
  }
  // The index counts from 0: 1 is the graphics mode, 4 the minutes, 8 the port and 11 the driver.
  static std::vector<std::string> dropWith(int index, const std::string& value) {
    auto lines = localDropLines();
    lines[static_cast<std::size_t>(index)] = value;
    return lines;
  }
  static int count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t p = 0; (p = haystack.find(needle, p)) != std::string::npos; ++p) ++n;
    return n;
  }
};

TEST(TrailingBackslash, Table) {
  // An empty path, or one that ends in a colon or a backslash, stays as it is. Any other gets a
  // backslash, even one with forward slashes.
  const std::pair<const char*, const char*> cases[] = {{"C:\\LORD", "C:\\LORD\\"},
                                                       {"C:\\LORD\\", "C:\\LORD\\"},
                                                       {"C:", "C:"},
                                                       {"", ""},
                                                       {"/srv/lord", "/srv/lord\\"},
                                                       {"X", "X\\"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ensureTrailingBackslash(in), out) << in;
}

TEST_F(StartUp, MissingParameterGivesTheUsageTextAndNoShutdown) {
  writeDrop(localDropLines());
  // Kept to show that this way out does not rewrite the drop file, although a readable one is
  // there.
  const std::string before = readFileBytes(lord / "INFO.1");
  const std::uint32_t t0 = pc::hw::tickCount();
  setProgramName("Quillery");
  const int code = run({"1"}, [] { doorStartup(); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(pc::test::consoleOutput(),
            "\f**** One or more of the required param strings are missing!!!! ****\r\n"
            "Make sure the following lines are in your 3RDPARTY.DAT file.\r\n"
            "Proper usage for this file is :\r\n"
            "Quillery * C:\\LORDs\\Directory\r\n"
            "\r\n");
  // The message stays up for about 1.5 seconds, at 18.2 ticks a second.
  EXPECT_GE(pc::hw::tickCount() - t0, 27u);
  EXPECT_EQ(readFileBytes(lord / "INFO.1"), before);
}

TEST_F(StartUp, NodeThatIsNoNumberEndsSilently) {
  writeDrop(localDropLines());
  const std::string before = readFileBytes(lord / "INFO.1");
  EXPECT_EQ(run({"X", "C:\\LORD"}, [] { doorStartup(); }), 0);
  EXPECT_EQ(pc::test::consoleOutput(), "");
  EXPECT_EQ(readFileBytes(lord / "INFO.1"), before);
}

TEST_F(StartUp, LocalCallStartsAndEndsThroughTheExitProcedure) {
  // The file says 2, so the 3 found later comes from the start-up and not from the host.
  writeDrop(dropWith(1, "2"));
  bool ready = false;
  const int code = run({"1", "C:\\LORD"}, [&] {
    doorStartup();
    // Set inside the run, because the checks in this block would pass unseen if doorStartup ended
    // the program.
    ready = true;
    EXPECT_EQ(session.hostPath, "C:\\LORD\\");
    EXPECT_EQ(session.playerFileName, "C:\\LORD\\PLAYER.DAT");
    EXPECT_EQ(session.dropFileName, "C:\\LORD\\INFO.1");
    EXPECT_TRUE(callLink.localMode);
    EXPECT_TRUE(session.dropFileRead);
    EXPECT_EQ(callLink.dropInfo.graphicsMode, 3);
    EXPECT_EQ(session.driverName, "UART");
    EXPECT_EQ(callLink.port, nullptr);
    EXPECT_EQ(pc::dos::exitProc(), doorExitProcedure);
    // The door's procedure is first in the exit chain and keeps the one it replaced, so that
    // CommExit still gets its turn afterwards.
    EXPECT_EQ(session.previousExitProc, CommExit);
    EXPECT_EQ(statusLine.clockWait, clockEvery);
    EXPECT_EQ(pc::test::screenText(1).substr(21, 35), "\xDA" + std::string(33, '\xC4') + "\xBF");
    EXPECT_EQ(pc::test::screenText(2).substr(21, 35), "\xB3         Compiled using          \xB3");
    EXPECT_EQ(pc::test::screenText(6).substr(21, 35), "\xC0" + std::string(33, '\xC4') + "\xD9");
    // The banner is 35 columns wide and starts in column 22; what lies left of it stays blank.
    EXPECT_EQ(pc::test::screenText(6).substr(0, 21), std::string(21, ' '));
    EXPECT_EQ(pc::console::cell(22, 1).attr, 0x40);  // black on red
    EXPECT_EQ(pc::console::textAttr(), 0x0F);        // white on black afterwards
    EXPECT_EQ(pc::test::screenText(25).substr(0, 48),
              "Sir Quill \x10"
              "Corvane IGM Driver 3.05 \x10"
              "Node 1 Local");
    // The window ends above row 25, so scrolling text cannot carry the status line away.
    EXPECT_EQ(pc::console::windMaxY(), 23);
  });
  EXPECT_TRUE(ready);
  EXPECT_EQ(code, 0);
  const std::string out = pc::test::consoleOutput();
  // The message and one form feed must be the very last output.
  EXPECT_EQ(out.substr(out.size() - std::string(deinit).size() - 1), std::string(deinit) + "\f");
  EXPECT_EQ(count(out, "De-initializing"), 1);
  const auto lines = dropLinesWritten();
  EXPECT_EQ(lines[1], "3");   // a local call goes back as full ANSI
  EXPECT_EQ(lines[4], "29");  // the banner's half second started the 30th minute
  EXPECT_EQ(pc::console::textAttr(), 0x07);
  // Each exit procedure has taken itself off the chain by the end.
  EXPECT_EQ(pc::dos::exitProc(), nullptr);
}

TEST_F(StartUp, BannerNamesTheEnvironment) {
  settings.dos = pc::config::DosKind::Win3;
  // The setting takes effect with a new boot.
  boot();
  writeDrop(localDropLines());
  run({"1", "C:\\LORD"}, [] {
    doorStartup();
    EXPECT_EQ(pc::test::screenText(6).substr(21, 35), "\xB3      Running under Windows      \xB3");
    // The line for the environment pushes the bottom border from row 6 to row 7.
    EXPECT_EQ(pc::test::screenText(7).substr(21, 1), "\xC0");
  });
}

TEST_F(StartUp, NodeZeroReadsInfoZeroAndShowsNodeOne) {
  writeDrop(localDropLines(), "INFO.0");
  run({"0", "C:\\LORD"}, [] {
    doorStartup();
    EXPECT_EQ(pc::test::screenText(25).find("Node"), std::string::npos);  // not yet drawn
    EXPECT_EQ(session.node, 1);
    // The number is raised to 1 for display, while the text stays 0 because the drop file's name
    // is made from it.
    EXPECT_EQ(session.nodeText, "0");
    statusTick();  // the next refresh draws the line again
    EXPECT_NE(pc::test::screenText(25).find("Node 1 Local"), std::string::npos);
  });
  EXPECT_EQ(dropLinesWritten("INFO.0").size(), 14u);
}

TEST_F(StartUp, DriveOnlyHostPath) {
  // A bare drive gets no backslash, so the names join straight onto the colon. The file is read
  // from the drive's root here but written to the current folder.
  writeFileBytes(root / "INFO.2", dropFileText(localDropLines()));
  run({"2", "C:"}, [] {
    doorStartup();
    EXPECT_EQ(session.hostPath, "C:");
    EXPECT_EQ(session.playerFileName, "C:PLAYER.DAT");
    EXPECT_EQ(session.dropFileName, "C:INFO.2");
  });
  EXPECT_TRUE(std::filesystem::exists(lord / "INFO.2"));  // written into the current folder
}

TEST_F(StartUp, MinutesAreCappedAndMultipliedIn32Bits) {
  // 2000 minutes would be 120000 seconds and are cut to a day, 86400. 1200 minutes make 72000,
  // which 16 bits would wrap to 6464.
  const std::pair<const char*, std::int32_t> cases[] = {{"2000", 86400}, {"1200", 72000}, {"0", 0}};
  for (const auto& [minutes, secs] : cases) {
    boot();
    writeDrop(dropWith(4, minutes));
    run({"1", "C:\\LORD"}, [&] {
      doorStartup();
      // One second of play covers the time the start-up itself takes.
      EXPECT_NEAR(SecsLeft(callLink.timeLimitTimer), secs, 1) << minutes;
      EXPECT_NEAR(SecsLeft(session.writeBackTimer), secs, 1) << minutes;
    });
  }
}

TEST_F(StartUp, PortNumberAboveEightEndsSilentlyAndRewritesTheDropFile) {
  auto lines = dropWith(8, "9");
  // The port is not local, so this 2 must come back as 2 and is not raised to 3.
  lines[1] = "2";
  writeDrop(lines);
  bool returned = false;
  EXPECT_EQ(run({"1", "C:\\LORD"},
                [&] {
                  doorStartup();
                  returned = true;
                }),
            0);
  EXPECT_FALSE(returned);
  const std::string out = pc::test::consoleOutput();
  // After any leading form feeds the shutdown message is the first text, so no error was shown.
  EXPECT_EQ(out.substr(out.find_first_not_of('\f')), std::string(deinit) + "\f");
  lines[4] = "30";
  EXPECT_EQ(dropLinesWritten(), lines);
}

TEST_F(StartUp, PortThatCannotBeOpened) {
  for (const char* driver : {"INTERNAL", "FOSSIL"}) {
    // With the FOSSIL driver off and no line wired to COM1, neither way of opening the port can
    // work.
    settings.fossil = false;
    boot();
    auto lines = dropWith(8, "1");
    lines[11] = driver;
    writeDrop(lines);
    EXPECT_EQ(run({"1", "C:\\LORD"}, [] { doorStartup(); }), 0);
    // Searched as one piece, to show that the shutdown follows the error directly.
    EXPECT_NE(pc::test::consoleOutput().find(
                  "\r\nAsync Structure was NOT initialized properly!\r\n" + std::string(deinit)),
              std::string::npos)
        << driver;
    EXPECT_EQ(dropLinesWritten()[8], "1");
  }
}

TEST_F(StartUp, PlainTextLocalCallKeepsColourOffAndWritesBackThree) {
  writeDrop(dropWith(1, "1"));
  run({"1", "C:\\LORD"}, [] {
    doorStartup();
    // Mode 1 leaves colour off for this session even though the mode itself already reads 3.
    EXPECT_FALSE(output.colourOn);
    EXPECT_EQ(callLink.dropInfo.graphicsMode, 3);
  });
  EXPECT_EQ(dropLinesWritten()[1], "3");
}

TEST_F(StartUp, ShutdownWritesTheMinutesSpentNotTheSysopsAndRunsOnce) {
  writeDrop(localDropLines());
  run({"1", "C:\\LORD"}, [&] {
    doorStartup();
    readPlayerRecord();
    playerFile.playerRecord.setGold(4242);
    // The 9 ticks taken off are the half second the banner has used. 30:00 less 4:20 is 25:40,
    // written as 25 whole minutes, and the two addTime calls must not change that.
    pc::test::advanceTicks(SecsToTicks(260) - 9);  // 4:20 with the banner's half second
    addTime(120);
    addTime(120);
    doorShutdown();
    // The door's own procedure is already off the chain, so the program's end does not start it
    // again.
    EXPECT_EQ(pc::dos::exitProc(), CommExit);
    EXPECT_EQ(dropLinesWritten()[4], "25");
    EXPECT_EQ(playerInFile(1).gold(), 4242);
    // With the file gone and the gold changed, a second shutdown that did any work would show: the
    // file would be back or the gold would be 1.
    std::filesystem::remove(lord / "INFO.1");
    playerFile.playerRecord.setGold(1);
    doorShutdown();
  });
  EXPECT_FALSE(std::filesystem::exists(lord / "INFO.1"));
  EXPECT_EQ(playerInFile(1).gold(), 4242);
  EXPECT_EQ(count(pc::test::consoleOutput(), "De-initializing"), 1);
}

TEST_F(StartUp, SysopKickOffWritesTheRecordFromMemory) {
  writeDrop(localDropLines());
  run({"1", "C:\\LORD"}, [] {
    doorStartup();
    readPlayerRecord();
    playerFile.playerRecord.setGold(77);
    // A value that must reach the file unchanged, which tells this plain save from one that resets
    // the field.
    playerFile.playerRecord.setState155(5);
    std::uint8_t key = 0;
    sysopKey(key, 68);
  });
  EXPECT_EQ(playerInFile(1).gold(), 77);
  EXPECT_EQ(playerInFile(1).state155(), 5);  // no forced-exit save
  EXPECT_NE(pc::test::consoleOutput().find("\r\nReturning TO BBS, please stAND-by....\r\n"),
            std::string::npos);
}

TEST_F(StartUp, DropFileThatCannotBeReadLeavesItAlone) {
  const int code = run({"1", "C:\\LORD"}, [] { doorStartup(); });
  EXPECT_EQ(code, 0);
  // The message is the first text after any form feeds. On empty output both searches would give
  // npos and agree, which the next check rules out.
  EXPECT_EQ(pc::test::consoleOutput().find("The INFO.* file was ** NOT ** found!!!\r\n"),
            pc::test::consoleOutput().find_first_not_of('\f'));
  EXPECT_NE(pc::test::consoleOutput().find(deinit), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(lord / "INFO.1"));
}

}  // namespace
}  // namespace doortest

namespace doortest {
namespace {

// What the shutdown has done by the time each port operation and the cursor call come.
std::vector<std::string> events;
// At namespace scope because the hooks below capture nothing and can reach only globals.
std::filesystem::path eventFolder;
// Tells at the moment of a step whether the drop file exists, the player record is written and the
// message is out. The 42 comes from the record the test puts in memory. at throws on a file that
// is too short instead of reading past its end.
std::string filesState() {
  return std::string(std::filesystem::exists(eventFolder / "INFO.1") ? "drop" : "-") + "," +
         (readFileBytes(eventFolder / "PLAYER.DAT").at(236 + 109) == 42 ? "record" : "-") + "," +
         (pc::test::consoleOutput().find("De-initializing") != std::string::npos ? "message" : "-");
}
pc::hw::Vector bios10 = nullptr;

TEST_F(StartUp, ShutdownOrder) {
  FakePort::install();
  eventFolder = lord;
  events.clear();
  // These replacements go in after FakePort::install, which would otherwise put its own functions
  // over them.
  comm.PortDriver.PurgeBuffers = [](ComPortRef, bool in, bool out) {
    events.push_back(std::string("purge") + (in ? "In" : "") + (out ? "Out" : "") + " " +
                     filesState());
  };
  comm.PortDriver.RestorePortState = [](ComPortRef, PortState& s) {
    events.push_back("restore " + std::to_string(s.IER));
  };
  comm.PortDriver.DonePort = [](ComPortRef& p) {
    events.push_back("done");
    // Clearing the reference is what lets the cursor step below see the port as closed.
    p = nullptr;
  };
  // The old vector is fetched before the hook is set, as the hook calls it unconditionally.
  bios10 = pc::hw::getIntVec(0x10);
  pc::hw::setIntVec(0x10, [](pc::hw::Registers& r) {
    if (r.ah() == 0x01)
      events.push_back(callLink.port == nullptr ? "cursor" : "cursor with callLink.port open");
    bios10(r);
  });
  // Shows up as the 11 in the restore step, proof that the saved state is what goes back to the
  // port.
  session.savedPortState.IER = 0x0B;
  // From here to startTimers the test builds by hand the state a finished start-up would leave.
  session.nodeText = "1";
  session.playerFileName = "C:\\LORD\\PLAYER.DAT";
  callLink.dropInfo.recordNumber = 1;
  playerFile.playerRecord = makePlayer(42, 1, 0);
  playerFile.recordLoaded = true;
  session.dropFileRead = true;
  session.previousExitProc = CommExit;
  pc::dos::exitProc() = doorExitProcedure;
  startTimers(600);
  doorShutdown();
  // Only the output is purged, and only after both files and the message are done. The port's
  // state is restored while it is still open, and the cursor comes last.
  EXPECT_EQ(events, (std::vector<std::string>{"purgeOut drop,record,message", "restore 11", "done",
                                              "cursor"}));
  EXPECT_EQ(callLink.port, nullptr);
  EXPECT_EQ(pc::dos::exitProc(), CommExit);
  // 600 seconds are 10 minutes, and no tick passes in between.
  EXPECT_EQ(callLink.dropInfo.minutesLeft, 10);
  events.clear();
  doorExitProcedure();  // the exit chain's turn: nothing more
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace doortest

namespace doortest {
namespace {

// The host's stop request and failed writes on the way: the shutdown still goes to its end
// (port put back and closed, cursor restored), and only then does the program stop, with
// the record's DOS error when there is one.
std::vector<std::string> steps;
pc::hw::Vector savedBios10 = nullptr;

// One mix of failures and the exit code it must lead to. name is also the test's name.
struct Trouble {
  const char* name;
  bool recordFails, dropFails;
  int code;
};
// GoogleTest finds this by argument lookup and prints the name instead of the bytes of the struct.
void PrintTo(const Trouble& t, std::ostream* os) { *os << t.name; }

class ShutdownTrouble : public StartUp, public ::testing::WithParamInterface<Trouble> {};

TEST_P(ShutdownTrouble, TheShutdownGoesToItsEnd) {
  const Trouble& t = GetParam();
  FakePort::install();
  steps.clear();
  comm.PortDriver.PurgeBuffers = [](ComPortRef, bool, bool) {
    // A stop request from the host, and a delivery point right after it.
    pc::hw::core::onSignal(SIGTERM);
    // The request must not end the program here: the step after it and the three that follow still
    // have to be logged.
    pc::hw::deliveryPoint();
    steps.push_back("purge");
  };
  comm.PortDriver.RestorePortState = [](ComPortRef, PortState&) { steps.push_back("restore"); };
  comm.PortDriver.DonePort = [](ComPortRef& p) {
    steps.push_back("done");
    p = nullptr;
  };
  savedBios10 = pc::hw::getIntVec(0x10);
  pc::hw::setIntVec(0x10, [](pc::hw::Registers& r) {
    if (r.ah() == 0x01) steps.push_back("cursor");
    savedBios10(r);
  });
  // Without the file, writing the record fails with DOS error 2, file not found.
  if (t.recordFails) std::filesystem::remove(lord / "PLAYER.DAT");
  // A folder under the drop file's name makes creating the file fail.
  if (t.dropFails) std::filesystem::create_directories(lord / "INFO.1");
  session.nodeText = "1";
  session.playerFileName = "C:\\LORD\\PLAYER.DAT";
  callLink.dropInfo.recordNumber = 1;
  playerFile.recordLoaded = true;
  session.dropFileRead = true;
  session.previousExitProc = CommExit;
  const int code = run({}, [] {
    // Set inside the run, so that the chain belongs to the program being ended.
    pc::dos::exitProc() = doorExitProcedure;
    doorShutdown();
    steps.push_back("returned");
    pc::hw::deliveryPoint();  // the stop held during the shutdown is acted on now
    // Expected in no case: the delivery point above it ends the program.
    steps.push_back("ran on");
  });
  EXPECT_EQ(code, t.code);
  std::vector<std::string> expected{"purge", "restore", "done", "cursor"};
  // A failed record ends the program inside doorShutdown, after the cursor step, so control does
  // not come back to the block.
  if (!t.recordFails) expected.push_back("returned");
  EXPECT_EQ(steps, expected);
  const std::string out = pc::test::consoleOutput();
  const std::size_t record = out.find("PLAYER.DAT");
  EXPECT_EQ(record != std::string::npos, t.recordFails) << out;
  if (t.recordFails) {
    // The error is reported once, not again when the exit chain runs.
    EXPECT_EQ(out.find("PLAYER.DAT", record + 1), std::string::npos) << out;
  }
  EXPECT_EQ(out.find("The INFO.* file was ** NOT ** found!!!") != std::string::npos, t.dropFails);
  EXPECT_NE(out.find(deinit), std::string::npos) << out;
}

// A failed drop file shows its message but leaves the code at 0. When both fail, the record's
// error 2 decides.
INSTANTIATE_TEST_SUITE_P(
    Shutdown, ShutdownTrouble,
    ::testing::Values(
        Trouble{.name = "StopRequestOnly", .recordFails = false, .dropFails = false, .code = 0},
        Trouble{.name = "RecordFails", .recordFails = true, .dropFails = false, .code = 2},
        Trouble{.name = "DropFileFails", .recordFails = false, .dropFails = true, .code = 0},
        Trouble{.name = "BothFail", .recordFails = true, .dropFails = true, .code = 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace doortest
