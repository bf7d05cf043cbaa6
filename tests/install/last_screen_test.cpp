// QUILINST's last screen stays on the sysop's terminal: its final message stands above
// the shell's prompt when it ends, and the terminal's settings are what they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "install/texts.hpp"
#include "support/lord_folder.hpp"
#include "support/process.hpp"
#include "support/sysop_shell.hpp"
#include "support/tmux.hpp"

namespace insttest {
using namespace support;
namespace {

// One way the install can end, with what the terminal must hold afterwards. `shown` has to equal a
// whole row of the screen dump, not a part of one; `after` lists what stands between that screen
// and the prompt, and stays empty when nothing is printed there.
struct Ending {
  const char* name;
  bool lordFolder;  // false: C:\LORD does not exist
  int exitCode;
  std::string shown;                    // a row of the last screen
  std::vector<std::string> after = {};  // the sysop's lines below it ("<drive>": the drive)
};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

// Splits a capture at its line feeds and drops the empty rows at the bottom, while empty rows
// between texts stay: "a\n\nb\n\n" gives "a", "" and "b".
std::vector<std::string> rows(const std::string& captured) {
  std::vector<std::string> result;
  std::istringstream in(captured);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  while (!result.empty() && result.back().empty()) result.pop_back();
  return result;
}

class QuilinstLastScreen : public testing::TestWithParam<Ending> {};

TEST_P(QuilinstLastScreen, StaysAboveThePromptWithTheTerminalAsBefore) {
  if (tmuxProgram().empty()) GTEST_SKIP() << "tmux is not installed";
  const Ending& e = GetParam();
  LordFolder folder;
  if (e.lordFolder)
    folder.writeList(OtherA);
  else
    std::filesystem::remove(folder.lord());
  const auto dump = folder.drive() / "screen.txt";
  sysopshell::Command shell(folder.drive());
  Terminal term(shell.line("DOORPC_CONSOLE=tty DOORPC_DRIVE_C='" + folder.drive().string() +
                           "' DOORPC_SCREEN='" + dump.string() + "' '" + quilinstProgram() + "'"));
  // Each answer is sent only once its prompt is on the screen. Both endings get as far as the
  // module prompt, so a missing LORD folder is reported only after both directories are typed.
  ASSERT_TRUE(term.waitFor(ChoicePrompt)) << term.screen();
  term.sendKeys({"I", "Enter"});
  ASSERT_TRUE(term.waitFor(LordPrompt)) << term.screen();
  term.typeText("C:\\LORD");
  term.sendKeys({"Enter"});
  ASSERT_TRUE(term.waitFor(ModulePrompt)) << term.screen();
  term.typeText("C:\\LORD\\QUIL");
  term.sendKeys({"Enter"});
  ASSERT_EQ(shell.exitCode(), e.exitCode) << term.screen();
  // The exit code can be known before the shell has drawn its prompt again, so the screen is read
  // only once the prompt is seen.
  ASSERT_TRUE(term.waitFor(sysopshell::Prompt)) << term.screen();

  const std::vector<std::string> screen = sysopshell::screenRows(dump);
  EXPECT_NE(std::find(screen.begin(), screen.end(), e.shown), screen.end()) << e.shown;
  EXPECT_TRUE(sysopshell::endsWithScreenAndPrompt(
      rows(term.screen()), screen, sysopshell::terminalRows(e.after, folder.drive())));
  // Two empty strings would compare equal as well, so the settings saved before the run must hold
  // something.
  EXPECT_NE(shell.sttyBefore(), "");
  EXPECT_EQ(shell.sttyAfter(), shell.sttyBefore());
}

// In the second case the error appears twice: as a row of the program's own screen, and below that
// screen with the host path added.
INSTANTIATE_TEST_SUITE_P(
    Endings, QuilinstLastScreen,
    testing::Values(Ending{.name = "Installed",
                           .lordFolder = true,
                           .exitCode = 0,
                           .shown = "Quillery Successfully Installed!"},
                    Ending{.name = "NoLordFolder",
                           .lordFolder = false,
                           .exitCode = 3,
                           .shown = "I/O error 3 (Path not found): C:\\LORD\\3rdparty.dat",
                           .after = {"I/O error 3 (Path not found): C:\\LORD\\3rdparty.dat "
                                     "(<drive>/LORD/3rdparty.dat)"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace insttest
