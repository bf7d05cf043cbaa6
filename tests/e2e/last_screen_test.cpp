// QUILRY's last screen stays on the sysop's terminal: however the program ends, the
// console's final screen (what DOORPC_SCREEN holds) stands on the terminal with the
// shell's prompt below it, and the terminal's settings are what they were before.
#include <algorithm>
#include <functional>

#include "e2e/e2e_fixture.hpp"
#include "support/lord_folder.hpp"
#include "support/sysop_shell.hpp"
#include "support/tmux.hpp"

namespace e2e {
namespace {

const std::string StatusLine = "Lady Ink \u25BAQuillery 1.15 \u25BANode 1 Local";

struct Ending {
  const char* name;
  std::vector<std::string> args;
  std::string term;                          // empty: tmux's own
  std::function<void(LordFolder&)> prepare;  // before the start
  std::function<void(Tmux&)> play;           // the sysop's keys
  int exitCode;
  std::string shown;                    // how a row of the last screen begins
  std::vector<std::string> after = {};  // the sysop's lines below the screen
};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

void none(LordFolder&) {}
void noKeys(Tmux&) {}

void leaveAtTheDoor(Tmux& t) {
  ASSERT_TRUE(walkToMore(t, "door", declineOnTheScreen()));
  t.keys("door", {"Space"});
}

void kickOff(Tmux& t) {
  ASSERT_TRUE(t.waitFor("door", kEnterRow));
  t.keys("door", {"F10"});
}

const std::vector<std::string> Door = {"1", "C:\\LORD"};

class LastScreen : public testing::TestWithParam<Ending> {};

TEST_P(LastScreen, StaysAboveThePromptWithTheTerminalAsBefore) {
  if (tmuxProgram().empty()) GTEST_SKIP() << "tmux is not installed";
  const Ending& e = GetParam();
  LordFolder folder;
  folder.write("PLAYER.DAT", makePlayerFile(samplePlayers()));
  DropFile drop;
  drop.port = "0";  // a local call: the sysop is the player
  folder.write("INFO.1", drop.text());
  e.prepare(folder);
  const auto dump = folder.drive() / "screen.txt";
  std::string command = "cd " + shellQuote(folder.lord().string()) + " && env DOORPC_CONSOLE=tty" +
                        " DOORPC_DRIVE_C=" + shellQuote(folder.drive().string()) +
                        " DOORPC_SCREEN=" + shellQuote(dump.string()) + " DOORPC_CLOCK=,x10";
  if (!e.term.empty()) command += " TERM=" + e.term;
  command += " " + shellQuote(quilryProgram());
  for (const std::string& a : e.args) command += " " + shellQuote(a);
  sysopshell::Command shell(folder.drive());

  Tmux tmux;
  tmux.newSession("door", shell.line(command));
  ASSERT_NO_FATAL_FAILURE(e.play(tmux));
  ASSERT_EQ(shell.exitCode(), e.exitCode);
  ASSERT_TRUE(tmux.waitFor("door", sysopshell::Prompt));

  const std::vector<std::string> screen = sysopshell::screenRows(dump);
  EXPECT_TRUE(std::any_of(screen.begin(), screen.end(), [&](const std::string& row) {
    return row.rfind(e.shown, 0) == 0;
  })) << e.shown;
  EXPECT_TRUE(sysopshell::endsWithScreenAndPrompt(
      tmux.history("door"), screen, sysopshell::terminalRows(e.after, folder.drive())));
  EXPECT_NE(shell.sttyBefore(), "");
  EXPECT_EQ(shell.sttyAfter(), shell.sttyBefore());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LastScreen,
    testing::Values(Ending{.name = "UsageText",
                           .args = {},
                           .term = "",
                           .prepare = none,
                           .play = noKeys,
                           .exitCode = 0,
                           .shown = "Proper usage for this file is :"},
                    // A terminal without a screen of its own to go back to (no smcup/rmcup).
                    Ending{.name = "UsageTextOnALinuxConsole",
                           .args = {},
                           .term = "linux",
                           .prepare = none,
                           .play = noKeys,
                           .exitCode = 0,
                           .shown = "Proper usage for this file is :"},
                    // The door's shutdown clears the window: the status line is what stays, and the
                    // error line comes again below it.
                    Ending{.name = "MissingPlayerFile",
                           .args = Door,
                           .term = "",
                           .prepare = [](LordFolder& f) { f.remove("PLAYER.DAT"); },
                           .play = noKeys,
                           .exitCode = 2,
                           .shown = StatusLine,
                           .after = {"I/O error 2 (File not found) on C:\\LORD\\PLAYER.DAT "
                                     "(<drive>/LORD/PLAYER.DAT)"}},
                    Ending{.name = "KickedOffWithF10",
                           .args = Door,
                           .term = "",
                           .prepare = none,
                           .play = kickOff,
                           .exitCode = 0,
                           .shown = StatusLine},
                    Ending{.name = "AVisit",
                           .args = Door,
                           .term = "",
                           .prepare = none,
                           .play = leaveAtTheDoor,
                           .exitCode = 0,
                           .shown = StatusLine}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
