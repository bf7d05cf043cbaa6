// 3RDPARTY.DAT is replaced whole or not at all: killed at any write, fsync or rename of
// the rewrite, or out of space, QUILINST leaves LORD's list as it was or as it is meant to
// be, never anything between; a list that is a symbolic link stays one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "install/texts.hpp"
#include "install/traced_run.hpp"
#include "support/lord_folder.hpp"
#include "support/process.hpp"
#include "support/strace.hpp"
#include "support/tmpfs.hpp"

namespace insttest {
using namespace support;
namespace {

namespace fs = std::filesystem;

const std::string Program = quilinstProgram();

// One case for every test below: `keys` drives the program, `before` is the list it starts from,
// and `after` is the exact bytes a finished run must leave.
struct Job {
  const char* name;
  std::string keys;
  std::string before, after;
};
// GoogleTest finds this by argument-dependent lookup and prints the short name for a parameter.
void PrintTo(const Job& j, std::ostream* os) { *os << j.name; }

// Install appends our entry after the others. Uninstall takes it from between two entries, so
// damage to either neighbour shows.
const Job Jobs[] = {
    {.name = "Install",
     .keys = InstallKeys,
     .before = OtherA + OtherB,
     .after = OtherA + OtherB + Ours},
    {.name = "Uninstall",
     .keys = UninstallKeys,
     .before = OtherA + Ours + OtherB,
     .after = OtherA + OtherB},
};

// `rfind(".", 0)` can match only at position 0, so "3rdparty.dat" is not taken for a hidden file.
std::vector<std::string> hiddenFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind(".", 0) == 0) names.push_back(e.path().filename());
  return names;
}

class WholeList : public ::testing::TestWithParam<Job> {};

TEST_P(WholeList, KilledAtAnyWriteLeavesTheOldListOrTheNew) {
  if (!support::haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  const Job& job = GetParam();
  // An undisturbed run counts the calls first, then each is hit in turn: two writes, one fsync and
  // one rename would give four killed runs.
  std::map<std::string, int> counts;
  {
    LordFolder folder;
    folder.writeList(job.before);
    const fs::path log = folder.drive() / "trace";
    const RunResult r = runTraced(folder, job.keys, support::traceArgs(log));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(folder.readList(), job.after);
    counts = support::syscallCounts(log);
  }
  // With a count of zero the loop below would pass without testing anything.
  ASSERT_GE(counts["write"], 1);
  for (const std::string call : {"write", "fsync", "rename"}) {
    for (int n = 1; n <= counts[call]; ++n) {
      SCOPED_TRACE(call + " " + std::to_string(n));
      // A new folder for each run keeps leftovers of one kill from affecting the next.
      LordFolder folder;
      folder.writeList(job.before);
      const RunResult r =
          runTraced(folder, job.keys, support::signalArgs(folder.drive() / "trace", call, n));
      // A run that survived would leave the new list and pass the check below, so the kill is
      // asserted separately.
      EXPECT_EQ(r.exitCode, -1) << "not killed";
      const std::string now = folder.readList();
      EXPECT_TRUE(now == job.before || now == job.after) << now;
    }
  }
}

TEST_P(WholeList, FullDiskKeepsTheOldListAndStopsWithErrorHundredOne) {
  const Job& job = GetParam();
  LordFolder folder;
  // The small disk must be in place before the list is written, and filled only afterwards, so the
  // old list fits but a new copy does not.
  support::Tmpfs disk(folder.lord(), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  folder.writeList(job.before);
  disk.fill();
  const RunResult r = spawnProgram(
      Program, {}, {{"DOORPC_CONSOLE", "stream"}, {"DOORPC_DRIVE_C", folder.drive().string()}},
      job.keys);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 101);
  const std::string line = "I/O error 101 (Disk write error): C:\\LORD\\3rdparty.dat\r\n";
  // Without this check the subtraction below could wrap around and make `substr` throw.
  ASSERT_GE(r.out.size(), line.size());
  EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line) << r.out;
  EXPECT_EQ(folder.readList(), job.before);
  EXPECT_EQ(hiddenFiles(folder.lord()), std::vector<std::string>{}) << "the new file is removed";
}

TEST_P(WholeList, ASymlinkedListStaysALink) {
  const Job& job = GetParam();
  LordFolder folder;
  const fs::path shared = folder.drive() / "SHARED";
  fs::create_directory(shared);
  std::ofstream(shared / "modules.dat", std::ios::binary) << job.before;
  // A relative target is resolved from the folder holding the link, not from the working
  // directory.
  fs::create_symlink("../SHARED/modules.dat", folder.list());
  const RunResult r = spawnProgram(
      Program, {}, {{"DOORPC_CONSOLE", "stream"}, {"DOORPC_DRIVE_C", folder.drive().string()}},
      job.keys);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // Renaming a new file onto the link's own path would replace the link while the list still read
  // correctly, so link, target and contents are each checked.
  ASSERT_TRUE(fs::is_symlink(folder.list()));
  EXPECT_EQ(fs::read_symlink(folder.list()), "../SHARED/modules.dat");
  EXPECT_EQ(readBytes(shared / "modules.dat"), job.after);
}

// The names become test name suffixes, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Jobs, WholeList, ::testing::ValuesIn(Jobs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace insttest
