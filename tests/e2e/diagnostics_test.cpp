// What the sysop is told beyond the console: a setting nobody knows, a port nobody wired,
// a drop file not found (standard error, never the caller's connection), the DOORPC_LOG
// line of each way a run ends, and a local call whose console keys have run out.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "e2e/e2e_fixture.hpp"

namespace e2e {
namespace {

TEST(Diagnostics, AnUnknownSettingStopsBothProgramsBeforeAnything) {
  for (const std::string& program : {quilryProgram(), quilinstProgram()}) {
    SCOPED_TRACE(program);
    Call call;
    DoorOptions o;
    o.program = program;
    o.args = {"1", "C:\\LORD"};
    o.cwd = call.folder.lord();
    o.env = {{"DOORPC_DRIVE_C", call.folder.drive().string()}, {"DOORPC_CMO1", "stdio"},
             {"DOORPC_CONSOLE", "stream"}};
    call.folder.write("INFO.1", call.drop.text());
    DoorProcess door(o);
    EXPECT_EQ(door.wait(), 1);
    EXPECT_EQ(door.errors(), "DOORPC_CMO1: unknown setting (did you mean DOORPC_COM1?)\n");
    EXPECT_EQ(door.console(), "");
    EXPECT_EQ(call.folder.read("INFO.1"), call.drop.text());
  }
}

TEST(Diagnostics, AnUnwiredPortIsNamedAfterTheConsole) {
  Call call;
  call.drop.port = "1";
  call.wiredCom = "2";  // the caller is on COM2, the drop file says COM1
  DoorProcess& door = call.start();
  EXPECT_EQ(door.wait(), 0);
  EXPECT_NE(door.console().find("Async Structure was NOT initialized properly!"), std::string::npos);
  EXPECT_EQ(door.errors(),
            "COM1: the drop file names this port, but DOORPC_COM1 is not set "
            "(e.g. DOORPC_COM1=stdio)\n");
  EXPECT_EQ(door.caller(), "");
}

TEST(Diagnostics, AMissingDropFileNamesTheHostPathLookedFor) {
  struct Case {
    const char* lordDir;
    std::string after;  // what follows "<name>: the drop file could not be read"
  };
  const Case cases[] = {
      // the file is missing
      {.lordDir = "C:\\LORD", .after = " (looked for <drive>/LORD/INFO.1)"},
      // a folder on the way
      {.lordDir = "C:\\NOLORD", .after = " (looked for <drive>/NOLORD/INFO.1)"},
      {.lordDir = "D:\\LORD", .after = ": drive D: is not mapped (set DOORPC_DRIVE_D)"},
      {.lordDir = "A:\\LORD",
       .after = ": drive A: cannot be mapped (DOORPC_DRIVE_C to DOORPC_DRIVE_Z)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lordDir);
    Call call;
    call.writeDrop = false;
    DoorProcess& door = call.start({}, {"1", c.lordDir});
    EXPECT_EQ(door.wait(), 0);
    std::string after = c.after;
    if (const auto at = after.find("<drive>"); at != std::string::npos)
      after.replace(at, 7, call.folder.drive().string());
    EXPECT_EQ(door.errors(), std::string(c.lordDir) + "\\INFO.1: the drop file could not be read" + after + "\n");
  }
}

// A BBS that runs the door with the caller on standard input and output often gives it
// the same connection as standard error: nothing of the sysop's may go there.
TEST(Diagnostics, NothingForTheSysopGoesOntoAStdioCallersConnection) {
  for (const bool sameFile : {false, true}) {
    SCOPED_TRACE(sameFile ? "standard error is standard output" : "standard error apart");
    Call call;
    call.drop.port = "2";  // nothing on COM2
    call.folder.write("INFO.1", call.drop.text());
    DoorOptions o;
    o.program = "/bin/sh";
    o.args = {"-c", std::string("exec \"$0\" 1 'C:\\LORD'") + (sameFile ? " 2>&1" : ""),
              quilryProgram()};
    o.cwd = call.folder.lord();
    o.caller = false;
    o.env = {{"DOORPC_DRIVE_C", call.folder.drive().string()}, {"DOORPC_COM1", "stdio"}};
    DoorProcess door(o);
    EXPECT_EQ(door.wait(), 0);
    const std::string hint = "DOORPC_COM2 is not set";
    EXPECT_EQ(door.console().find(hint), std::string::npos) << door.console();
    EXPECT_EQ(door.errors().find(hint) != std::string::npos, !sameFile) << door.errors();
  }
}

// ---- DOORPC_LOG: a line per run ----

struct Ending {
  const char* name;
  std::function<void(Call&)> setUp;                       // before the start
  std::function<void(Call&, DoorProcess&, KeysFifo&)> play;  // at "Shall you enter?"
  int exitCode;
  const char* logged;
  const char* minutes;  // nullptr: any number
};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

const Ending kEndings[] = {
    {.name = "VisitDone", .setUp = nullptr,
     .play =
         [](Call&, DoorProcess& d, KeysFifo&) {
           d.send("n");
           ASSERT_TRUE(d.waitCaller(kMore));
           d.send(" ");
         },
     .exitCode = 0, .logged = "visit done", .minutes = nullptr},
    {.name = "CarrierLost", .setUp = nullptr,
     .play = [](Call&, DoorProcess& d, KeysFifo&) { d.hangUp(); }, .exitCode = 0,
     .logged = "carrier lost", .minutes = nullptr},
    {.name = "TimeLimit", .setUp = [](Call& c) { c.drop.minutes = "1"; }, .play = nullptr,
     .exitCode = 0, .logged = "time limit", .minutes = "0"},
    {.name = "KeyboardTimeout", .setUp = nullptr, .play = nullptr, .exitCode = 0,
     .logged = "keyboard timeout", .minutes = nullptr},
    {.name = "F10", .setUp = nullptr,
     .play = [](Call&, DoorProcess&, KeysFifo& k) { k.send("\x1b[21~"); }, .exitCode = 0,
     .logged = "F10", .minutes = nullptr},
    {.name = "Signal", .setUp = nullptr,
     .play = [](Call&, DoorProcess& d, KeysFifo&) { kill(d.pid(), SIGTERM); }, .exitCode = 0,
     .logged = "signal", .minutes = nullptr},
    {.name = "IoError", .setUp = [](Call& c) { c.drop.record = "5"; }, .play = nullptr,
     .exitCode = 100, .logged = "I/O error 100", .minutes = nullptr},
};

class LogLine : public testing::TestWithParam<Ending> {};

TEST_P(LogLine, SaysHowTheCallEnded) {
  const Ending& e = GetParam();
  Call call;
  call.drop.record = std::to_string(kRich);
  if (e.setUp) e.setUp(call);
  const std::filesystem::path log = call.folder.drive() / "calls.log";
  KeysFifo keys;
  // At x100 the keyboard timeout (3 minutes) and a one-minute limit come within seconds.
  DoorProcess& door = call.start(
      {{"DOORPC_LOG", log.string()}, {"DOORPC_KEYS", keys.path()}, {"DOORPC_CLOCK", ",x100"}});
  if (e.exitCode == 0) {
    ASSERT_TRUE(keys.open());
    ASSERT_TRUE(door.waitCaller(kEnter));
    if (e.play) e.play(call, door, keys);
  }
  EXPECT_EQ(door.wait(30s), e.exitCode);
  const std::vector<std::string> lines = logLines(log);
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<std::string> f = splitTabs(lines[0]);
  ASSERT_EQ(f.size(), 6u) << lines[0];
  EXPECT_EQ(f[0].size(), 19u) << "YYYY-MM-DD HH:MM:SS: " << f[0];
  EXPECT_EQ(f[1], "quilry");
  EXPECT_EQ(f[2], "1");
  EXPECT_EQ(f[3], "Lady Ink");
  EXPECT_EQ(f[4], e.logged);
  if (e.minutes != nullptr) {
    EXPECT_EQ(f[5], e.minutes);
  } else {
    EXPECT_FALSE(f[5].empty());
    EXPECT_EQ(f[5].find_first_not_of("0123456789"), std::string::npos) << f[5];
  }
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, LogLine, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Diagnostics, RefusedSettingsAndQuilinstRunsAreLoggedAndAppended) {
  Call call;
  const std::filesystem::path log = call.folder.drive() / "calls.log";
  call.folder.write("../calls.log", "earlier line\n");
  DoorProcess& door = call.start({{"DOORPC_LOG", log.string()}, {"DOORPC_UART", "8251"}});
  EXPECT_EQ(door.wait(), 1);
  const std::vector<std::string> lines = logLines(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "earlier line");
  const std::vector<std::string> f = splitTabs(lines[1]);
  ASSERT_EQ(f.size(), 6u) << lines[1];
  EXPECT_EQ(std::vector<std::string>(f.begin() + 1, f.end()),
            (std::vector<std::string>{"quilry", "-", "-", "setting refused", "-"}));

  // QUILINST has no call: its line says only that it is done.
  DoorOptions o;
  o.program = quilinstProgram();
  o.caller = false;
  o.cwd = call.folder.lord();
  o.env = {{"DOORPC_DRIVE_C", call.folder.drive().string()}, {"DOORPC_CONSOLE", "stream"},
           {"DOORPC_LOG", log.string()}};
  o.stdinBytes = "I\nC:\\LORD\nC:\\LORD\\QUIL\n";
  DoorProcess installer(o);
  EXPECT_EQ(installer.wait(), 0);
  const std::vector<std::string> after = logLines(log);
  ASSERT_EQ(after.size(), 3u);
  const std::vector<std::string> g = splitTabs(after[2]);
  ASSERT_EQ(g.size(), 6u) << after[2];
  EXPECT_EQ(std::vector<std::string>(g.begin() + 1, g.end()),
            (std::vector<std::string>{"quilinst", "-", "-", "done", "-"}));
}

TEST(Diagnostics, ALogThatCannotBeOpenedOrIsAFifoNobodyReadsCostsOneLine) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "missing folder");
    Call call;
    call.drop.record = std::to_string(kRich);
    const std::filesystem::path log = call.folder.drive() / (fifo ? "calls.fifo" : "no/calls.log");
    if (fifo) {
      ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    }
    DoorProcess& door = call.start({{"DOORPC_LOG", log.string()}});
    ASSERT_TRUE(door.waitCaller("Shall you enter?"));
    door.send("n");
    ASSERT_TRUE(door.waitCaller("MORE"));
    door.send(" ");
    EXPECT_EQ(door.wait(), 0);
    EXPECT_EQ(door.errors().rfind("DOORPC_LOG: cannot open " + log.string() + ": ", 0), 0u) << door.errors();
    EXPECT_NE(door.errors().find("(the run goes on without it)\n"), std::string::npos) << door.errors();
    EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(4).empty(), false) << "the shutdown ran";
  }
}

// ---- the end of the console's keys ----

TEST(ConsoleInput, ALocalCallEndsWhenItsPipedKeysEnd) {
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.port = "0";
  call.consoleKeys = "y";  // enter, then nothing more: the next prompt waits in vain
  call.wiredCom = "1";     // and then unset: no line at all
  const std::filesystem::path log = call.folder.drive() / "calls.log";
  // Nothing wired; a 30-minute limit at x10 would take three minutes to run out.
  DoorProcess& door = call.start({{"DOORPC_COM1", ""}, {"DOORPC_LOG", log.string()}});
  EXPECT_EQ(door.wait(20s), 0);
  EXPECT_NE(door.console().find("Can i help You?"), std::string::npos) << door.console();
  EXPECT_NE(door.console().find("De-initializing Async Handler!"), std::string::npos)
      << "the normal shutdown ran";
  EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(4), "29")
      << "the drop file is written back with the minutes left";
  const std::vector<std::string> lines = logLines(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(splitTabs(lines[0]).at(4), "console input ended");
}

}  // namespace
}  // namespace e2e
