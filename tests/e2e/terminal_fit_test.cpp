// Terminals that cannot show the console as it is: refused when they cannot place the
// cursor or are not known; drawn without UTF-8 where the locale has none; told the size
// needed where they are too small, until they are made larger; a line short, all but one row.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/e2e_fixture.hpp"
#include "support/lord_folder.hpp"
#include "support/sysop_shell.hpp"
#include "support/tmux.hpp"

namespace e2e {
namespace {

struct Refused {
  const char* name;
  std::string term;  // "" stands for no TERM at all
};
void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class RefusedTerminal : public testing::TestWithParam<Refused> {};

// Exit code 1 before anything starts, one line naming the setting and the way out, and
// nothing drawn. (In the sanitizer build a leak on this path would change the exit code.)
TEST_P(RefusedTerminal, EndsWithOneLineNamingTheSetting) {
  LordFolder folder;
  folder.write("PLAYER.DAT", makePlayerFile(samplePlayers()));
  DropFile drop;
  drop.port = "0";
  folder.write("INFO.1", drop.text());
  DoorOptions options;
  options.caller = false;
  options.cwd = folder.lord();
  options.args = {"1", "C:\\LORD"};
  options.env = {{"DOORPC_DRIVE_C", folder.drive().string()},
                 {"DOORPC_CONSOLE", "tty"},
                 {"TERM", GetParam().term}};
  DoorProcess door(options);
  EXPECT_EQ(door.wait(), 1);
  const std::string& e = door.errors();
  EXPECT_EQ(e.rfind("DOORPC_CONSOLE: tty: ", 0), 0u) << e;
  EXPECT_NE(e.find("(TERM=" + GetParam().term + ")"), std::string::npos) << e;
  EXPECT_NE(e.find("DOORPC_CONSOLE=stream"), std::string::npos) << e;
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
  EXPECT_EQ(door.console(), "");
  EXPECT_EQ(drop.text(), folder.read("INFO.1")) << "the door did not start";
}

INSTANTIATE_TEST_SUITE_P(Terms, RefusedTerminal,
                         testing::Values(Refused{.name = "Dumb", .term = "dumb"},
                                         Refused{.name = "Unknown", .term = "no-such-terminal"},
                                         Refused{.name = "Unset", .term = ""}),
                         [](const auto& info) { return std::string(info.param.name); });

class TerminalFit : public testing::Test {
 protected:
  void SetUp() override {
    if (tmuxProgram().empty()) GTEST_SKIP() << "tmux is not installed";
    folder_.write("PLAYER.DAT", makePlayerFile(samplePlayers()));
    DropFile drop;
    drop.port = "0";
    folder_.write("INFO.1", drop.text());
  }

  // QUILRY from the sysop's shell, with `env` on top; `first` runs before the shell.
  void start(const std::string& env, int columns = 80, int rows = 25,
             const std::string& first = "") {
    tmux_.newSession("door",
                     first + shell_.line("cd " + shellQuote(folder_.lord().string()) +
                                         " && env DOORPC_CONSOLE=tty DOORPC_DRIVE_C=" +
                                         shellQuote(folder_.drive().string()) + " " + env + " " +
                                         shellQuote(quilryProgram()) + " 1 'C:\\LORD'"),
                     columns, rows);
  }

  void leave() {
    ASSERT_TRUE(walkToMore(tmux_, "door", declineOnTheScreen()));
    tmux_.keys("door", {"Space"});
    EXPECT_EQ(shell_.exitCode(), 0);
    ASSERT_TRUE(tmux_.waitFor("door", sysopshell::Prompt));
  }

  LordFolder folder_;
  sysopshell::Command shell_{folder_.drive()};
  Tmux tmux_;
};

// Without a UTF-8 locale not one byte of UTF-8 reaches the terminal: the banner's box is
// drawn with the terminal's line drawing, the other glyphs with ASCII look-alikes.
TEST_F(TerminalFit, WithoutAUtf8LocaleNoUtf8ReachesTheTerminal) {
  const std::string raw = (folder_.drive() / "raw").string();
  // The shell waits until the pane's output is piped to the file.
  start("LANG=C LC_ALL=C TERM=screen", 80, 25,
        "until [ -e " + shellQuote(raw) + " ]; do sleep 0.02; done; ");
  tmux_.pipeOutput("door", raw);
  ASSERT_NO_FATAL_FAILURE(leave());
  // Everything up to the shell's prompt, the last screen included.
  std::string out;
  for (int i = 0; i < 250 && out.find(sysopshell::Prompt) == std::string::npos; ++i) {
    std::this_thread::sleep_for(20ms);
    std::ifstream in(raw, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
  }
  ASSERT_NE(out.find(sysopshell::Prompt), std::string::npos);
  ASSERT_NE(out.find(kEnter), std::string::npos);
  EXPECT_TRUE(std::none_of(out.begin(), out.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  // The box's top in screen's line drawing: "l" the corner, "q" the line, after a ^N
  // that starts the line-drawing set and no ^O that ends it.
  const std::size_t top = out.find("lqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqk");
  ASSERT_NE(top, std::string::npos);
  const std::size_t shiftOut = out.rfind('\x0e', top), shiftIn = out.rfind('\x0f', top);
  ASSERT_NE(shiftOut, std::string::npos);
  EXPECT_TRUE(shiftIn == std::string::npos || shiftIn < shiftOut);
  // The status line's arrows (CP437 0x10) as line-drawing arrows, at the end too.
  const std::vector<std::string> rows = tmux_.history("door");
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2].substr(0, 37), "Lady Ink +Quillery 1.15 +Node 1 Local");
}

TEST_F(TerminalFit, TooSmallShowsTheSizeNeededUntilMadeLarger) {
  start("", 60, 20);
  const std::string needed = "The console needs 80x25; this terminal is 60x20";
  ASSERT_TRUE(tmux_.waitFor("door", needed));
  std::vector<std::string> rows = tmux_.lines("door");
  rows.erase(std::remove(rows.begin(), rows.end(), std::string()), rows.end());
  EXPECT_EQ(rows, std::vector<std::string>{needed}) << "that line alone";

  tmux_.resize("door", 70, 25);
  ASSERT_TRUE(tmux_.waitFor("door", "The console needs 80x25; this terminal is 70x25"));
  tmux_.resize("door", 80, 23);
  ASSERT_TRUE(tmux_.waitFor("door", "The console needs 80x25; this terminal is 80x23"));
  // A line short: all but row 24, which the door leaves empty, with the status line below.
  // The status line on the terminal's last line once the screen is drawn anew.
  const auto statusAtTheBottom = [&](std::size_t lines) {
    for (int i = 0; i < 300; ++i) {
      rows = tmux_.lines("door");
      if (rows.size() == lines && rows.back().rfind("Lady Ink \u25BAQuillery 1.15", 0) == 0)
        return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  tmux_.resize("door", 80, 24);
  ASSERT_TRUE(statusAtTheBottom(24)) << rows.back();
  EXPECT_EQ(rows[0], "Quillery v1.15 By Orrinfeld");
  EXPECT_EQ(rows[12], kEnterRow);
  tmux_.resize("door", 80, 25);
  ASSERT_TRUE(statusAtTheBottom(25)) << rows.back();
  EXPECT_EQ(rows[0], "Quillery v1.15 By Orrinfeld");
  EXPECT_EQ(rows[12], kEnterRow);
  ASSERT_NO_FATAL_FAILURE(leave());
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// What both programs print for a sysop at a shell fits an 80-column terminal.
TEST(TerminalFitHelp, NoHelpLineIsWiderThan80Columns) {
  for (const std::string& program : {quilryProgram(), quilinstProgram()}) {
    SCOPED_TRACE(program);
    const RunResult r = spawnProgram(
        "/bin/sh", {"-c", "\"$0\" --help | awk 'length > 80'; \"$0\" --help | wc -l", program}, {},
        "");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Nothing over 80, and the help itself there (its line count is the only output).
    EXPECT_GT(std::stoi(r.out), 10) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  }
}

}  // namespace
}  // namespace e2e
