// QUILINST in a real terminal (tmux): the screen with its colours as the sysop sees it,
// keys typed into it, and the screen dump the PC layer writes at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "install/texts.hpp"
#include "support/lord_folder.hpp"
#include "support/process.hpp"
#include "support/tmux.hpp"

namespace insttest {
using namespace support;
namespace {

namespace color {
// The numbers match the dump's attributes as well: 10 here is 0A there, 5 is 05, 2 is 02 and 15 is
// 0F, so the live screen and the dump are held to the same colours.
constexpr int Green = 2, Magenta = 5, LightGreen = 10, White = 15;
}

// The colours of `count` cells from `col` (0-based) of a captured row.
std::vector<int> colors(const Row& row, std::size_t col, std::size_t count) {
  // Stops at the end of the row, so a row shorter than asked gives fewer colours and fails the
  // comparison with same() instead of being read past its end.
  std::vector<int> result;
  for (std::size_t i = col; i < col + count && i < row.size(); ++i) result.push_back(row[i].fg);
  return result;
}

std::vector<int> same(int color, std::size_t count) { return std::vector<int>(count, color); }

// A menu line has its first three cells in light green, magenta and light green and the rest in
// green; the caller passes the line's length less those three.
std::vector<int> choiceColors(std::size_t restLength) {
  std::vector<int> c{color::LightGreen, color::Magenta, color::LightGreen};
  const std::vector<int> rest = same(color::Green, restLength);
  c.insert(c.end(), rest.begin(), rest.end());
  return c;
}

// Attributes of `count` cells from `col` (0-based) of an attribute row of the dump.
std::string attrs(const std::string& row, std::size_t col, std::size_t count) {
  // Each cell takes two hex digits, so cell 10 starts at character 20 and a row of 80 cells has
  // 160.
  return row.substr(2 * col, 2 * count);
}

std::string repeat(const std::string& hex, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += hex;
  return s;
}

// Keeps empty rows, those at the bottom included, because the dump is checked by row number. A
// line feed at the very end adds no row.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Looks every 50 ms until the limit has passed. A true result says that the file exists, not that
// its content is complete.
bool waitForFile(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(QuilinstTerminal, ShowsTheColouredScreenAndUninstallsFromTypedKeys) {
  ASSERT_FALSE(tmuxProgram().empty()) << "tmux is needed for this test";
  LordFolder folder;
  folder.writeList(OtherA + Ours + OtherB);
  const std::filesystem::path dump = folder.drive() / "screen.txt";
  const std::filesystem::path rc = folder.drive() / "rc";
  const std::filesystem::path script = folder.drive() / "run.sh";
  // The exit code goes to a temporary name and is then renamed, so that rc, once it exists, holds
  // all of it. The stream is a temporary object, closed at the end of this statement and so before
  // the terminal runs the script.
  std::ofstream(script) << "DOORPC_CONSOLE=tty DOORPC_DRIVE_C='" << folder.drive().string()
                        << "' DOORPC_SCREEN='" << dump.string() << "' '" << quilinstProgram()
                        << "'\n"
                        << "echo $? > '" << rc.string() << ".tmp' && mv '" << rc.string()
                        << ".tmp' '" << rc.string() << "'\n";

  Terminal term("sh '" + script.string() + "'");
  ASSERT_TRUE(term.waitFor(ChoicePrompt)) << term.screen();

  // Taken while the program waits at its first prompt. Rows count from 0, and the choice is typed
  // on row 6.
  std::vector<Row> screen = parseCapture(term.screen(true));
  ASSERT_GE(screen.size(), 7u);
  EXPECT_EQ(text(screen[0]), Title);
  EXPECT_EQ(colors(screen[0], 0, Title.size()), same(color::White, Title.size()));
  EXPECT_EQ(text(screen[1]), Rule);
  EXPECT_EQ(colors(screen[1], 0, Rule.size()), same(color::LightGreen, Rule.size()));
  EXPECT_EQ(text(screen[2]), "");
  EXPECT_EQ(text(screen[3]), InstallChoice);
  EXPECT_EQ(colors(screen[3], 0, InstallChoice.size()), choiceColors(InstallChoice.size() - 3));
  EXPECT_EQ(text(screen[4]), UninstallChoice);
  EXPECT_EQ(colors(screen[4], 0, UninstallChoice.size()), choiceColors(UninstallChoice.size() - 3));
  EXPECT_EQ(text(screen[5]), "");
  EXPECT_EQ(text(screen[6]), "Enter Choice :");
  EXPECT_EQ(colors(screen[6], 0, ChoicePrompt.size()), same(color::Green, ChoicePrompt.size()));

  term.sendKeys({"U", "Enter"});
  ASSERT_TRUE(term.waitFor(LordPrompt)) << term.screen();
  term.typeText("C:\\LORD");
  term.sendKeys({"Enter"});
  ASSERT_TRUE(term.waitFor("<MORE>")) << term.screen();

  // The program now waits at <MORE> with the uninstall done: the list read here must already be
  // rewritten, and rc must not exist until the key below is sent.
  screen = parseCapture(term.screen(true));
  ASSERT_GE(screen.size(), 12u);
  EXPECT_EQ(text(screen[6]), ChoicePrompt + "U");
  EXPECT_EQ(text(screen[8]), LordPrompt + "C:\\LORD");
  EXPECT_EQ(text(screen[10]), "Uninstalled!");
  EXPECT_EQ(colors(screen[10], 0, 12), same(color::Green, 12));
  EXPECT_EQ(text(screen[11]), "<MORE>");
  EXPECT_EQ(folder.readList(), OtherA + OtherB);
  EXPECT_FALSE(std::filesystem::exists(rc)) << "ended before the key press";

  term.sendKeys({"x"});
  ASSERT_TRUE(waitForFile(rc, std::chrono::seconds(10))) << term.screen();
  EXPECT_EQ(readBytes(rc), "0\n");

  // 25 rows of text, an empty line, 25 rows of attributes.
  const std::vector<std::string> d = lines(readBytes(dump));
  // Row n of the text is d[n] and its attributes are d[26 + n], so the message on row 10 has its
  // attributes in d[36].
  ASSERT_EQ(d.size(), 51u);
  EXPECT_EQ(d[25], "");
  for (int row = 26; row < 51; ++row) ASSERT_EQ(d[row].size(), 160u) << row;
  // The dump fills its rows with blanks to 80 columns, so the expected text is padded the same
  // way.
  EXPECT_EQ(d[0], Title + std::string(80 - Title.size(), ' '));
  EXPECT_EQ(d[3], InstallChoice + std::string(80 - InstallChoice.size(), ' '));
  EXPECT_EQ(d[10].substr(0, 12), "Uninstalled!");
  EXPECT_EQ(attrs(d[26], 0, 27), repeat("0F", 26) + "07");  // cleared cells after it
  EXPECT_EQ(attrs(d[27], 0, 61), repeat("0A", 61));
  EXPECT_EQ(attrs(d[29], 0, InstallChoice.size()),
            "0A050A" + repeat("02", InstallChoice.size() - 3));
  EXPECT_EQ(attrs(d[30], 0, UninstallChoice.size()),
            "0A050A" + repeat("02", UninstallChoice.size() - 3));
  EXPECT_EQ(attrs(d[32], 0, 16), repeat("02", 16));  // the prompt and the echoed choice
  // The 7 is the length of the typed C:\LORD, which is echoed in the prompt's green.
  EXPECT_EQ(attrs(d[34], 0, LordPrompt.size() + 7), repeat("02", LordPrompt.size() + 7));
  EXPECT_EQ(attrs(d[36], 0, 12), repeat("02", 12));
  EXPECT_EQ(attrs(d[37], 0, 6), repeat("02", 6));
}

// At 80x24, the size terminals start at, the dialogue is on the terminal as at 80x25, the
// cursor on the line being typed; Alt and a letter types nothing into it.
TEST(QuilinstTerminal, TheDialogueOnAnEightyByTwentyFourTerminal) {
  ASSERT_FALSE(tmuxProgram().empty()) << "tmux is needed for this test";
  LordFolder folder;
  folder.writeList(OtherA);
  const std::filesystem::path rc = folder.drive() / "rc";
  Tmux tmux;
  tmux.newSession("inst",
                  "DOORPC_CONSOLE=tty DOORPC_DRIVE_C='" + folder.drive().string() + "' '" +
                      quilinstProgram() + "'; echo $? > '" + rc.string() + "'",
                  80, 24);
  ASSERT_TRUE(tmux.waitFor("inst", ChoicePrompt)) << tmux.capture("inst");
  std::vector<std::string> shown = tmux.lines("inst");
  // The terminal is one row shorter than the program's screen; the title must still stand in its
  // top row, not be scrolled away.
  ASSERT_EQ(shown.size(), 24u);
  EXPECT_EQ(shown[0], Title);
  EXPECT_EQ(shown[3], InstallChoice);
  EXPECT_EQ(tmux.cursorRow("inst"), 6);

  // Were Alt-U taken as a plain u, the choice line would begin with u and start the uninstall, and
  // the module prompt awaited below would not come.
  tmux.keys("inst", {"M-u", "I", "Enter"});
  ASSERT_TRUE(tmux.waitFor("inst", LordPrompt)) << tmux.capture("inst");
  tmux.type("inst", "C:\\LORD");
  tmux.keys("inst", {"Enter"});
  ASSERT_TRUE(tmux.waitFor("inst", ModulePrompt)) << tmux.capture("inst");
  // The choice is on row 6, row 7 is empty and the LORD prompt is on row 8, so the module prompt
  // directly under it is on row 9.
  EXPECT_EQ(tmux.cursorRow("inst"), 9);
  tmux.type("inst", "C:\\LORD\\QUIL");
  tmux.keys("inst", {"Enter"});
  ASSERT_TRUE(waitForFile(rc, std::chrono::seconds(10))) << tmux.capture("inst");
  EXPECT_EQ(readBytes(rc), "0\n");
  shown = tmux.lines("inst");
  EXPECT_NE(std::find(shown.begin(), shown.end(), ChoicePrompt + "I"), shown.end())
      << "Alt-U typed nothing\n"
      << tmux.capture("inst");
  EXPECT_EQ(folder.readList(), OtherA + Ours);
}

}  // namespace
}  // namespace insttest
