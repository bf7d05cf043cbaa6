// QUILINST's answers as sysops type them: nothing (asked again), a path with blanks around
// it, a DOS path with slashes, a home folder's "~"; the keys running out; the log's ending
// of a run that went through; and a list whose Ctrl-Z stands far from its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "install/texts.hpp"
#include "support/lord_folder.hpp"
#include "support/process.hpp"
#include "support/strace.hpp"

namespace insttest {
using namespace support;
namespace {

const std::string Program = quilinstProgram();

struct QuilinstRun {
  RunResult result;
  std::vector<std::string> log;  // the DOORPC_LOG line's fields
};

QuilinstRun runWith(const LordFolder& folder, const std::string& keys) {
  const std::filesystem::path log = folder.drive() / "runs.log";
  QuilinstRun run;
  run.result = spawnProgram(Program, {},
                            {{"DOORPC_CONSOLE", "stream"},
                             {"DOORPC_DRIVE_C", folder.drive().string()},
                             {"DOORPC_LOG", log.string()},
                             {"HOME", folder.drive().string()}},
                            keys, std::chrono::seconds(10));
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  for (std::size_t at = 0; at <= line.size();) {
    const std::size_t tab = line.find('\t', at);
    run.log.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  return run;
}

constexpr std::size_t kEnding = 4;

struct Typed {
  const char* name;
  std::string lordDir, moduleDir;  // as typed, each followed by Enter
};
void PrintTo(const Typed& c, std::ostream* os) { *os << c.name; }

class TypedPaths : public ::testing::TestWithParam<Typed> {};

// Each form gives the same entry LORD can run: C:\LORD\QUIL\QUILRY.EXE * C:\LORD.
TEST_P(TypedPaths, GiveTheEntryLordRuns) {
  const Typed& c = GetParam();
  LordFolder folder;
  std::filesystem::create_directory(folder.lord() / "QUIL");
  folder.writeList(OtherA);
  const QuilinstRun run = runWith(folder, "I\n" + c.lordDir + "\n" + c.moduleDir + "\n");
  ASSERT_FALSE(run.result.timedOut);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(folder.readList(), OtherA + Ours);
  EXPECT_EQ(run.result.out, Menu + "I\r\n\r\n" + LordPrompt + c.lordDir + "\r\n" + ModulePrompt +
                                c.moduleDir + "\r\n\r\nQuillery Successfully Installed!\r\n");
  ASSERT_GT(run.log.size(), kEnding);
  EXPECT_EQ(run.log[kEnding], "done");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TypedPaths,
    ::testing::Values(
        Typed{.name = "Slashes", .lordDir = "C:/LORD", .moduleDir = "C:/LORD/QUIL"},
        Typed{.name = "MixedSlashes", .lordDir = "C:\\LORD", .moduleDir = "C:\\LORD/QUIL"},
        Typed{.name = "Padded", .lordDir = "  C:\\LORD ", .moduleDir = "   C:\\LORD\\QUIL  "},
        Typed{.name = "HomeFolder", .lordDir = "~/LORD", .moduleDir = "~/LORD/QUIL"}),
    [](const auto& info) { return std::string(info.param.name); });

// C:/LORD's slashes are read as DOS reads them: "C:\LORD\3rdparty.dat", in one style.
TEST(Answers, AMessageShowsOneSeparatorStyle) {
  LordFolder folder;
  folder.remove("3RDPARTY.DAT");
  const QuilinstRun run = runWith(folder, "I\nC:/LORD\nC:/LORD/QUIL\n");
  EXPECT_EQ(run.result.exitCode, 2);
  const std::string line = "I/O error 2 (File not found): C:\\LORD\\3rdparty.dat\r\n";
  ASSERT_GE(run.result.out.size(), line.size());
  EXPECT_EQ(run.result.out.substr(run.result.out.size() - line.size()), line);
}

// An empty answer (Enter, or blanks) is asked for again.
TEST(Answers, AnEmptyAnswerIsAskedAgain) {
  LordFolder folder;
  folder.writeList(OtherA);
  const QuilinstRun run = runWith(folder, "I\n\n   \nC:\\LORD\n\nC:\\LORD\\QUIL\n");
  ASSERT_FALSE(run.result.timedOut);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.out, Menu + "I\r\n\r\n" + LordPrompt + "\r\n" + LordPrompt + "   \r\n" +
                                LordPrompt + "C:\\LORD\r\n" + ModulePrompt + "\r\n" + ModulePrompt +
                                "C:\\LORD\\QUIL\r\n\r\nQuillery Successfully Installed!\r\n");
  EXPECT_EQ(folder.readList(), OtherA + Ours);
}

// The keys end before a path was typed: the run ends, the list as it was, and the log says
// why.
TEST(Answers, TheKeysEndingBeforeAPathEndTheRun) {
  struct Case {
    const char* keys;
    std::string out;
  };
  const Case cases[] = {
      {.keys = "I\n", .out = Menu + "I\r\n\r\n" + LordPrompt + "\r\n"},
      {.keys = "I\nC:\\LORD\n\n",
       .out = Menu + "I\r\n\r\n" + LordPrompt + "C:\\LORD\r\n" + ModulePrompt + "\r\n\r\n"},
      {.keys = "U\n", .out = Menu + "U\r\n\r\n" + LordPrompt + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    LordFolder folder;
    folder.writeList(OtherA + Ours);
    const QuilinstRun run = runWith(folder, c.keys);
    ASSERT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.result.out, c.out);
    EXPECT_EQ(folder.readList(), OtherA + Ours);
    ASSERT_GT(run.log.size(), kEnding);
    EXPECT_EQ(run.log[kEnding], "console input ended");
  }
}

// An uninstall whose pause finds the keys at their end went through all the same.
TEST(Answers, AnUninstallWithPipedKeysEndsDone) {
  LordFolder folder;
  folder.writeList(OtherA + Ours + OtherB);
  const QuilinstRun run = runWith(folder, "U\nC:\\LORD\n");
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(folder.readList(), OtherA + OtherB);
  ASSERT_GT(run.log.size(), kEnding);
  EXPECT_EQ(run.log[kEnding], "done");
}

// A Ctrl-Z 500 bytes from the end: the entry goes before it, where LORD reads it, and
// uninstalling finds it there; the file is then as it was, every byte after the mark kept.
TEST(Answers, InstallThenUninstallAroundAFarCtrlZ) {
  LordFolder folder;
  std::string after;
  for (int i = 0; after.size() < 499; ++i) after += "junk " + std::to_string(i) + "\r\n";
  const std::string list = OtherA + OtherB + "\x1A" + after.substr(0, 499);
  folder.writeList(list);
  QuilinstRun run = runWith(folder, "I\nC:\\LORD\nC:\\LORD\\QUIL\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_EQ(folder.readList(), OtherA + OtherB + Ours + "\x1A" + after.substr(0, 499));
  run = runWith(folder, "U\nC:\\LORD\n ");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_NE(run.result.out.find("Uninstalled!"), std::string::npos) << run.result.out;
  EXPECT_EQ(folder.readList(), list);
}

// An entry an older installer appended after a Ctrl-Z, where LORD never read it, is found
// and taken out; the rest after the mark stays.
TEST(Answers, AnEntryAfterTheCtrlZIsFoundToo) {
  LordFolder folder;
  const std::string junk = std::string(200, 'x') + "\r\n";
  folder.writeList(OtherA + "\x1A" + junk + Ours + OtherB);
  const QuilinstRun run = runWith(folder, "U\nC:\\LORD\n ");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_EQ(folder.readList(), OtherA + "\x1A" + junk + OtherB);
}

}  // namespace
}  // namespace insttest

namespace insttest {
namespace {

// A folder on the way that the disk fails to answer for is a read error, not a path that
// is not there. (The name typed in another case than the folder's, so it is looked at.)
TEST(Answers, AFolderTheDiskCannotReadIsError100) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  LordFolder folder;
  folder.writeList(OtherA);
  const std::filesystem::path lord = folder.lord();
  std::vector<std::string> args = {"-f", "-qq",
                                   "-o", (folder.drive() / "trace").string(),
                                   "-P", lord.string(),
                                   "-e", "trace=newfstatat",
                                   "-e", "inject=newfstatat:error=EIO"};
  args.push_back(Program);
  const RunResult r = spawnProgram(stracePath(), args,
                                   {{"DOORPC_CONSOLE", "stream"},
                                    {"DOORPC_DRIVE_C", folder.drive().string()},
                                    {"ASAN_OPTIONS", asanOptionsUnderTrace()}},
                                   "I\nc:\\lord\nc:\\lord\\quil\n");
  EXPECT_EQ(r.exitCode, 100) << r.out << r.err;
  const std::string line = "I/O error 100 (Disk read error): c:\\lord\\3rdparty.dat\r\n";
  ASSERT_GE(r.out.size(), line.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line);
  EXPECT_EQ(folder.readList(), OtherA);
}

}  // namespace
}  // namespace insttest
