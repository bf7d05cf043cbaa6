// What the sysop is told beyond the console: a setting nobody knows, a port nobody wired,
// a drop file not found (standard error, never the caller's connection), the DOORPC_LOG
// line of each way a run ends, and a local call whose console keys have run out.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "e2e/e2e_fixture.hpp"
#include "support/sockets.hpp"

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
    o.env = {{"DOORPC_DRIVE_C", call.folder.drive().string()},
             {"DOORPC_CMO1", "stdio"},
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
  EXPECT_NE(door.console().find("Async Structure was NOT initialized properly!"),
            std::string::npos);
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
    EXPECT_EQ(door.errors(),
              std::string(c.lordDir) + "\\INFO.1: the drop file could not be read" + after + "\n");
  }
}

// LORD's directory given as a host path with a backslash after it (as the door adds one):
// the sysop's line shows the name in one style, with slashes, and where it looked in full.
TEST(Diagnostics, AHostPathIsShownWithSlashesOnly) {
  Call call;
  call.writeDrop = false;
  DoorProcess& door = call.start({}, {"1", "."});
  EXPECT_EQ(door.wait(), 0);
  EXPECT_EQ(door.errors(), "./INFO.1: the drop file could not be read (looked for " +
                               (call.folder.lord() / "INFO.1").string() + ")\n");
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
    // The shell is there for its redirection: 2>&1 makes standard error the same open file as
    // standard output. exec then replaces the shell, so the process and exit code seen here are
    // the door's.
    o.program = "/bin/sh";
    o.args = {"-c", std::string("exec \"$0\" 1 'C:\\LORD'") + (sameFile ? " 2>&1" : ""),
              quilryProgram()};
    o.cwd = call.folder.lord();
    // The harness wires no caller of its own, because COM1=stdio turns the door's standard streams
    // into the caller's line.
    o.caller = false;
    o.env = {{"DOORPC_DRIVE_C", call.folder.drive().string()}, {"DOORPC_COM1", "stdio"}};
    DoorProcess door(o);
    EXPECT_EQ(door.wait(), 0);
    const std::string hint = "DOORPC_COM2 is not set";
    EXPECT_EQ(door.console().find(hint), std::string::npos) << door.console();
    // When the two streams are the same file the hint has to be left out altogether. When they are
    // apart it must appear on standard error.
    EXPECT_EQ(door.errors().find(hint) != std::string::npos, !sameFile) << door.errors();
  }
}

// ---- DOORPC_LOG: a line per run ----

// The log's ten fields.
enum Field {
  kWhen,
  kProgram,
  kNode,
  kPlayer,
  kEnding,
  kMinutes,
  kLine,
  kCaller,
  kSeconds,
  kDetail
};
// Has to match the number of names in Field. The tests compare it with the split line before they
// index into it.
constexpr std::size_t kFields = 10;

// Accepts "12.3" but not "12" or "12.34". The length is checked first because the test for the
// point reads the second last character.
void expectSeconds(const std::string& f) {
  EXPECT_TRUE(f.size() >= 3 && f[f.size() - 2] == '.' &&
              f.find_first_not_of("0123456789.") == std::string::npos)
      << "seconds with one decimal: " << f;
}

struct Ending {
  const char* name;
  std::function<void(Call&)> setUp = nullptr;  // before the start
  std::vector<std::string> args = {"1", "C:\\LORD"};
  bool atTheDoor = true;  // the call reaches "Shall you enter?", where `play` plays
  std::function<void(Call&, DoorProcess&, KeysFifo&)> play = nullptr;
  int exitCode = 0;
  const char* logged;
  const char* minutes = nullptr;  // nullptr: any number; "-": none
  const char* line = "COM1 fd:3";
  const char* detail = "-";  // "<drive>" stands for the scratch drive
};
// Gives GoogleTest a readable form of the parameter, which holds functions it could not print
// usefully.
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

const Ending kEndings[] = {
    {.name = "VisitDone",
     .play =
         [](Call&, DoorProcess& d, KeysFifo&) {
           // Declines to enter and then answers the closing prompt, the shortest complete visit.
           d.send("n");
           ASSERT_TRUE(d.waitCaller(kMore));
           d.send(" ");
         },
     .logged = "visit done"},
    {.name = "CarrierLost",
     .play = [](Call&, DoorProcess& d, KeysFifo&) { d.hangUp(); },
     .logged = "carrier lost"},
    {.name = "TimeLimit",
     .setUp = [](Call& c) { c.drop.minutes = "1"; },
     .logged = "time limit",
     .minutes = "0"},
    {.name = "KeyboardTimeout", .logged = "keyboard timeout"},
    {.name = "F10",
     .play = [](Call&, DoorProcess&, KeysFifo& k) { k.send("\x1b[21~"); },
     .logged = "F10"},
    {.name = "Signal",
     .play = [](Call&, DoorProcess& d, KeysFifo&) { kill(d.pid(), SIGTERM); },
     .logged = "signal"},
    {.name = "IoError",
     .setUp = [](Call& c) { c.drop.record = "5"; },
     .atTheDoor = false,
     .exitCode = 100,
     .logged = "I/O error 100",
     .detail = "I/O error 100 (Disk read error) on C:\\LORD\\PLAYER.DAT (<drive>/LORD/PLAYER.DAT)"},
    {.name = "NoDropFile",
     .setUp = [](Call& c) { c.writeDrop = false; },
     .atTheDoor = false,
     .logged = "no drop file",
     .minutes = "-",
     .line = "-",
     .detail =
         "C:\\LORD\\INFO.1: the drop file could not be read (looked for <drive>/LORD/INFO.1)"},
    {.name = "BadNode",
     .args = {"C:\\LORD", "1"},
     .atTheDoor = false,
     .logged = "bad node",
     .minutes = "-",
     .line = "-",
     .detail =
         "C:\\LORD: the node, the first argument, is not a number (the arguments are NODE and "
         "LORD's directory, as in: 1 C:\\LORD)"},
    {.name = "BadPort",
     .setUp =
         [](Call& c) {
           c.drop.port = "9";
           c.wiredCom = "1";
         },
     .atTheDoor = false,
     .logged = "bad port",
     .line = "-",
     .detail = "the drop file names port 9 on line 9: 0 is a local call, 1 to 8 are COM1 to COM8"},
    {.name = "PortNotWired",
     .setUp =
         [](Call& c) {
           c.drop.port = "2";
           c.wiredCom = "1";
         },
     .atTheDoor = false,
     .logged = "port not opened",
     .line = "-",
     .detail = "COM2: the drop file names this port, but DOORPC_COM2 is not set (e.g. "
               "DOORPC_COM2=stdio)"},
    {.name = "PortNotOpened",
     .setUp = [](Call& c) { c.extraEnv["DOORPC_FOSSIL"] = "off"; },
     .atTheDoor = false,
     .logged = "port not opened",
     .line = "-",
     .detail = "COM1: the drop file asks for the FOSSIL driver, but DOORPC_FOSSIL=off"},
    {.name = "SettingRefused",
     .setUp = [](Call& c) { c.extraEnv["DOORPC_UART"] = "8251"; },
     .atTheDoor = false,
     .exitCode = 1,
     .logged = "setting refused",
     .minutes = "-",
     .line = "-",
     .detail = "DOORPC_UART: unknown chip '8251' (16550a, 16550, 16450, 8250b)"},
};

// Replaces the first "<drive>" only, which is enough because no expected text holds it twice.
std::string withDrive(std::string text, const Call& call) {
  if (const auto at = text.find("<drive>"); at != std::string::npos)
    text.replace(at, 7, call.folder.drive().string());
  return text;
}

class LogLine : public testing::TestWithParam<Ending> {};

// Each case is one run with a fresh log, which must end up with exactly one line. The fields are
// then checked one by one against the table.
TEST_P(LogLine, SaysHowTheCallEndedAndWhy) {
  const Ending& e = GetParam();
  Call call;
  // Set before the case's own setUp, so that a case can still choose another record, as IoError
  // does with "5".
  call.drop.record = std::to_string(kRich);
  if (e.setUp) e.setUp(call);
  const std::filesystem::path log = call.folder.drive() / "calls.log";
  KeysFifo keys;
  // At x100 the keyboard timeout (3 minutes) and a one-minute limit come within seconds.
  std::map<std::string, std::string> env = {
      {"DOORPC_LOG", log.string()}, {"DOORPC_KEYS", keys.path()}, {"DOORPC_CLOCK", ",x100"}};
  // Map insert keeps keys that are already there: a case can add settings but cannot replace the
  // log, the keys or the clock given above.
  env.insert(call.extraEnv.begin(), call.extraEnv.end());
  DoorProcess& door = call.start(env, e.args);
  // Runs that fail during start-up never show the question, so waiting for it would only time out.
  if (e.atTheDoor) {
    ASSERT_TRUE(keys.open());
    ASSERT_TRUE(door.waitCaller(kEnter));
    if (e.play) e.play(call, door, keys);
  }
  EXPECT_EQ(door.wait(30s), e.exitCode);
  const std::vector<std::string> lines = logLines(log);
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<std::string> f = splitTabs(lines[0]);
  ASSERT_EQ(f.size(), kFields) << lines[0];
  EXPECT_EQ(f[kWhen].size(), 19u) << "YYYY-MM-DD HH:MM:SS: " << f[kWhen];
  EXPECT_EQ(f[kProgram], "quilry");
  // A missing expectation counts as a known call, since any number of minutes will do. BadPort is
  // such a case: its drop file was read, so node and player are logged although no line was
  // opened.
  const bool callKnown = std::string(e.minutes == nullptr ? "" : e.minutes) != "-";
  EXPECT_EQ(f[kNode], callKnown ? "1" : "-");
  EXPECT_EQ(f[kPlayer], callKnown ? "Lady Ink" : "-");
  EXPECT_EQ(f[kEnding], e.logged);
  if (e.minutes != nullptr) {
    EXPECT_EQ(f[kMinutes], e.minutes);
  } else {
    // No exact figure is expected because the minutes left depend on how long the run took.
    EXPECT_FALSE(f[kMinutes].empty());
    EXPECT_EQ(f[kMinutes].find_first_not_of("0123456789"), std::string::npos) << f[kMinutes];
  }
  EXPECT_EQ(f[kLine], e.line);
  EXPECT_EQ(f[kCaller], "-") << "a socketpair has no address";
  expectSeconds(f[kSeconds]);
  EXPECT_EQ(f[kDetail], withDrive(e.detail, call));
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, LogLine, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller who came to listen: has an address and a call that lasts from their coming; a
// stop while the line waits is an ending of its own, exit code 1 as before.
TEST(Diagnostics, AListenCallLogsTheCallerAndAStoppedWaitItsOwnEnding) {
  struct Case {
    bool comes;
    const char* driver;  // the drop file's: the FOSSIL's init or the UART's registers open it
  };
  for (const Case& c :
       {Case{.comes = true, .driver = "FOSSIL"}, Case{.comes = true, .driver = "INTERNAL"},
        Case{.comes = false, .driver = "FOSSIL"}}) {
    const bool comes = c.comes;
    SCOPED_TRACE(std::string(comes ? "a caller comes, " : "stopped waiting, ") + c.driver);
    Call call;
    call.drop.record = std::to_string(kRich);
    call.drop.driver = c.driver;
    const std::filesystem::path log = call.folder.drive() / "calls.log";
    const int port = freeLoopbackPort();
    const std::string value = "listen:127.0.0.1:" + std::to_string(port) + ",telnet";
    DoorProcess& door = call.start({{"DOORPC_LOG", log.string()}, {"DOORPC_COM1", value}});
    ASSERT_TRUE(door.waitConsole("")) << "started";
    const auto waitFor = [&](const std::string& text) {
      for (int i = 0; i < 500; ++i) {
        if (door.errors().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(10ms);
        door.running();
      }
      return false;
    };
    ASSERT_TRUE(waitFor("waiting for a caller")) << door.errors();
    int caller = -1;
    if (comes) {
      caller = connectLoopback(port);
      ASSERT_GE(caller, 0);
      std::this_thread::sleep_for(200ms);
      close(caller);  // hangs up at once: carrier lost
    } else {
      kill(door.pid(), SIGINT);
    }
    EXPECT_EQ(door.wait(), comes ? 0 : 1);
    const std::vector<std::string> lines = logLines(log);
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string> f = splitTabs(lines[0]);
    ASSERT_EQ(f.size(), kFields) << lines[0];
    EXPECT_EQ(f[kLine], "COM1 " + value);
    expectSeconds(f[kSeconds]);
    if (comes) {
      EXPECT_EQ(f[kEnding], "carrier lost");
      EXPECT_EQ(f[kCaller].rfind("127.0.0.1:", 0), 0u) << f[kCaller];
      EXPECT_EQ(f[kDetail], "-");
    } else {
      EXPECT_EQ(f[kEnding], "stopped waiting");
      EXPECT_EQ(f[kCaller], "-");
      EXPECT_EQ(f[kDetail], "DOORPC_COM1: no caller on 127.0.0.1:" + std::to_string(port) +
                                ": stopped waiting");
      EXPECT_NE(door.errors().find(f[kDetail] + "\n"), std::string::npos) << door.errors();
    }
  }
}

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
  ASSERT_EQ(f.size(), kFields) << lines[1];
  EXPECT_EQ(std::vector<std::string>(f.begin() + 1, f.begin() + kSeconds),
            (std::vector<std::string>{"quilry", "-", "-", "setting refused", "-", "-", "-"}));

  // QUILINST has no call: its line says only that it is done.
  DoorOptions o;
  o.program = quilinstProgram();
  o.caller = false;
  o.cwd = call.folder.lord();
  o.env = {{"DOORPC_DRIVE_C", call.folder.drive().string()},
           {"DOORPC_CONSOLE", "stream"},
           {"DOORPC_LOG", log.string()}};
  o.stdinBytes = "I\nC:\\LORD\nC:\\LORD\\QUIL\n";
  DoorProcess installer(o);
  EXPECT_EQ(installer.wait(), 0);
  const std::vector<std::string> after = logLines(log);
  ASSERT_EQ(after.size(), 3u);
  const std::vector<std::string> g = splitTabs(after[2]);
  ASSERT_EQ(g.size(), kFields) << after[2];
  EXPECT_EQ(std::vector<std::string>(g.begin() + 1, g.begin() + kSeconds),
            (std::vector<std::string>{"quilinst", "-", "-", "done", "-", "-", "-"}));
  EXPECT_EQ(g[kDetail], "-");
}

// --help and --version answer on standard output and run nothing, whatever the settings
// say; QUILRY's usage text without arguments stays the DOS one.
TEST(Diagnostics, HelpAndVersionForBothPrograms) {
  struct Case {
    std::string program;
    std::string arg;
    std::vector<std::string> shown;  // each must be in standard output
  };
  const Case cases[] = {
      {.program = quilryProgram(),
       .arg = "--help",
       .shown = {"quilry: the Quillery", "Usage: quilry NODE LORD-DIRECTORY",
                 "DOORPC_COM1..DOORPC_COM8", "DOORPC_DRIVE_C..DOORPC_DRIVE_Z", "DOORPC_LOG",
                 "quilry(1)"}},
      {.program = quilryProgram(), .arg = "-h", .shown = {"Usage: quilry NODE LORD-DIRECTORY"}},
      {.program = quilryProgram(), .arg = "--version", .shown = {"quilry 1.15\n"}},
      {.program = quilinstProgram(),
       .arg = "--help",
       .shown = {"quilinst: adds the Quillery's entry", "Usage: quilinst",
                 "DOORPC_DRIVE_C..DOORPC_DRIVE_Z", "quilinst(1)"}},
      {.program = quilinstProgram(), .arg = "--version", .shown = {"quilinst 1.0\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.arg);
    // A misspelt setting would stop a run: help is not a run.
    const RunResult r = spawnProgram(c.program, {c.arg}, {{"DOORPC_CMO1", "stdio"}}, "I\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    for (const std::string& text : c.shown) EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Enter Choice"), std::string::npos) << "no dialogue";
  }
  const RunResult usage = spawnProgram(quilryProgram(), {}, {{"DOORPC_CONSOLE", "stream"}}, "");
  EXPECT_EQ(usage.exitCode, 0);
  EXPECT_NE(usage.out.find("**** One or more of the required param strings are missing!!!! ****"),
            std::string::npos)
      << usage.out;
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
    ASSERT_TRUE(walkToMore(door, declineAtTheDoor()));
    door.send(" ");
    EXPECT_EQ(door.wait(), 0);
    EXPECT_EQ(door.errors().rfind("DOORPC_LOG: cannot open " + log.string() + ": ", 0), 0u)
        << door.errors();
    EXPECT_NE(door.errors().find("(the run goes on without it)\n"), std::string::npos)
        << door.errors();
    EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(4).empty(), false) << "the shutdown ran";
  }
}

// ---- the end of the console's keys ----

TEST(ConsoleInput, ALocalCallEndsWhenItsPipedKeysEnd) {
  Call call;
  call.drop.record = std::to_string(kRich);
  // Port 0 makes the call local, so the keys come from the console and not from a line.
  call.drop.port = "0";
  call.consoleKeys = "y";  // enter, then nothing more: the next prompt waits in vain
  call.wiredCom = "1";     // and then unset: no line at all
  const std::filesystem::path log = call.folder.drive() / "calls.log";
  // Nothing wired; a 30-minute limit at x10 would take three minutes to run out.
  DoorProcess& door = call.start({{"DOORPC_COM1", ""}, {"DOORPC_LOG", log.string()}});
  // Twenty seconds are far less than the three minutes of the time limit, so an end within them
  // comes from the keys running out.
  EXPECT_EQ(door.wait(20s), 0);
  // The menu proves that the one key was taken and the player got inside before the input ended.
  EXPECT_NE(door.console().find(kMenu), std::string::npos) << door.console();
  EXPECT_NE(door.console().find("De-initializing Async Handler!"), std::string::npos)
      << "the normal shutdown ran";
  // Some time has passed, so 30 full minutes are no longer left. At x10 a minute of the call lasts
  // six seconds, and the run has to finish within it to give 29.
  EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(4), "29")
      << "the drop file is written back with the minutes left";
  const std::vector<std::string> lines = logLines(log);
  ASSERT_EQ(lines.size(), 1u);
  // Index 4 is the ending field. The end of input has a name of its own and is not logged as a
  // timeout or a finished visit.
  EXPECT_EQ(splitTabs(lines[0]).at(4), "console input ended");
}

}  // namespace
}  // namespace e2e
