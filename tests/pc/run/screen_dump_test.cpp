// The screen dump file: the rows as text, an empty line, the rows as attributes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/config/settings.hpp"
#include "pc/console/console.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/run/run_steps.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace con = pc::console;

// The scratch folder is declared before the path string, and must stay so, because members are
// initialised in order and the string is read from the folder.
class ScreenDump : public ::testing::Test {
 protected:
  std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // Checked on the raw text because getline returns the same last line whether or not a newline
    // ends it.
    EXPECT_TRUE(!text.empty() && text.back() == '\n');
    std::vector<std::string> out;
    std::string line;
    std::istringstream split(text);
    while (std::getline(split, line)) out.push_back(line);
    return out;
  }
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    return names;
  }
  support::ScratchFolder scratch_{"console_dump"};
  std::string dir_ = scratch_.path().string();
};

// Text rows are compared in bytes, not cells: row 1 holds 80 cells but 84 bytes, as its two
// special characters take three bytes each in UTF-8.
TEST_F(ScreenDump, RowsAsUtf8ThenAttributesInHex) {
  pc::run::reset();
  con::setTextAttr(0x1E);
  con::write("Hi\xDB\x01");
  con::putCell(80, 25, '\xB3', 0xCF);
  std::string path = dir_ + "/screen.txt";
  std::ofstream(path) << "old";  // replaced whole
  ASSERT_TRUE(pc::run::detail::writeScreenDump(path));

  std::vector<std::string> l = lines(path);
  // 25 text rows, the empty line and 25 attribute rows make 51, so screen row r is l[r - 1] as
  // text and l[25 + r] as attributes.
  ASSERT_EQ(l.size(), 51u);
  EXPECT_EQ(l[0], "Hi\u2588\u263A" + std::string(76, ' '));
  EXPECT_EQ(l[24], std::string(79, ' ') + "\u2502");
  for (int row = 1; row < 24; ++row) EXPECT_EQ(l[row], std::string(80, ' ')) << row;
  EXPECT_EQ(l[25], "");
  std::string attrs1;
  for (int i = 0; i < 4; ++i) attrs1 += "1E";
  for (int i = 4; i < 80; ++i) attrs1 += "07";
  EXPECT_EQ(l[26], attrs1);
  std::string attrs25;
  for (int i = 0; i < 79; ++i) attrs25 += "07";
  // Only the last cell was given 0xCF, so 79 pairs of 07 come before it.
  EXPECT_EQ(l[50], attrs25 + "CF");
  EXPECT_EQ(entries(), std::vector<std::string>{"screen.txt"});  // no temporary left
}

TEST_F(ScreenDump, FiftyRowModeDumpsFiftyRows) {
  pc::config::Settings s;
  s.video = pc::config::VideoKind::Color50;
  pc::run::reset(s);
  con::gotoXY(1, 50);
  con::write("bottom");
  std::string path = dir_ + "/screen.txt";
  ASSERT_TRUE(pc::run::detail::writeScreenDump(path));
  std::vector<std::string> l = lines(path);
  // 50 text rows, one empty line and 50 attribute rows.
  ASSERT_EQ(l.size(), 101u);
  EXPECT_EQ(l[49].substr(0, 6), "bottom");
  EXPECT_EQ(l[50], "");
  // Two hex digits for each of 80 cells.
  EXPECT_EQ(l[100].size(), 160u);
}

TEST_F(ScreenDump, UnwritablePlaceFailsAndLeavesNothing) {
  pc::run::reset();
  EXPECT_FALSE(pc::run::detail::writeScreenDump(dir_ + "/no/such/folder/screen.txt"));
  std::string path = dir_ + "/screen.txt";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);  // a folder in the way of the rename
  EXPECT_FALSE(pc::run::detail::writeScreenDump(path));
  // The folder in the way must survive the failed dump.
  EXPECT_EQ(entries(), std::vector<std::string>{"screen.txt"});
}

}  // namespace
