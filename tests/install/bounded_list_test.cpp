// What QUILINST reads of 3RDPARTY.DAT: only what a LORD list can be (a file of at most
// 1 MiB), by the buffer, stopping at a read error with its DOS error and at SIGINT at any
// point, always with the list as it was; and a list kept as it stands (its other links,
// a mode that forbids writing).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "install/texts.hpp"
#include "install/traced_run.hpp"
#include "support/lord_folder.hpp"
#include "support/other_user.hpp"
#include "support/process.hpp"
#include "support/strace.hpp"

namespace insttest {
using namespace support;
namespace {

namespace fs = std::filesystem;

const std::string Program = quilinstProgram();

struct Job {
  const char* name;
  std::string keys;
};
const Job kJobs[] = {{.name = "Install", .keys = InstallKeys},
                     {.name = "Uninstall", .keys = UninstallKeys}};

std::map<std::string, std::string> plainEnv(const LordFolder& folder) {
  return {{"DOORPC_CONSOLE", "stream"}, {"DOORPC_DRIVE_C", folder.drive().string()}};
}

struct Refused {
  const char* name;
  std::function<void(const LordFolder&)> setUp;
  int exitCode;
  const char* line;  // the last line shown
};
void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

const Refused kRefused[] = {
    {.name = "LinkedToDevZero",
     .setUp = [](const LordFolder& f) { fs::create_symlink("/dev/zero", f.list()); },
     .exitCode = 5,
     .line = "I/O error 5 (File access denied): C:\\LORD\\3rdparty.dat is not a file\r\n"},
    // Opened without waiting: a FIFO nobody writes holds neither job up.
    {.name = "Fifo",
     .setUp = [](const LordFolder& f) { ASSERT_EQ(::mkfifo(f.list().c_str(), 0666), 0); },
     .exitCode = 5,
     .line = "I/O error 5 (File access denied): C:\\LORD\\3rdparty.dat is not a file\r\n"},
    {.name = "TwoMebibytes",
     .setUp =
         [](const LordFolder& f) {
           std::string big = OtherA;
           while (big.size() < 2 * 1024 * 1024) big += OtherB;
           f.writeList(big + Ours);
         },
     .exitCode = 8,
     .line = "I/O error 8 (Not enough memory): C:\\LORD\\3rdparty.dat is larger than 1 MiB\r\n"},
};

class NoLordList : public ::testing::TestWithParam<Refused> {};

TEST_P(NoLordList, IsRefusedWithALineAndLeftAsItWas) {
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.name);
    LordFolder folder;
    GetParam().setUp(folder);
    const bool regular = fs::is_regular_file(fs::symlink_status(folder.list()));
    const std::string before = regular ? folder.readList() : "";
    const RunResult r = spawnProgram(Program, {}, plainEnv(folder), job.keys, 10s);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    const std::string line = GetParam().line;
    ASSERT_GE(r.out.size(), line.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line);
    if (fs::is_symlink(folder.list())) {
      EXPECT_EQ(fs::read_symlink(folder.list()), "/dev/zero");
    } else if (regular) {
      EXPECT_EQ(folder.readList(), before);
    } else {
      EXPECT_TRUE(fs::is_fifo(folder.list()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, NoLordList, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// The list's last line has no line end, so an install that took a failed read for the
// end of the file would run our entry on into it.
TEST(ReadError, AtAnyReadEndsWithItsErrorAndTheListAsItWas) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  const std::string before = OtherA + OtherB.substr(0, OtherB.size() - 2);
  const std::string after = before + "\r\n" + Ours;
  const Job& install = kJobs[0];
  int reads = 0;
  {
    LordFolder folder;
    folder.writeList(before);
    const fs::path log = folder.drive() / "trace";
    ASSERT_EQ(runTraced(folder, install.keys, traceArgs(log)).exitCode, 0);
    ASSERT_EQ(folder.readList(), after);
    reads = syscallCounts(log)["read"];
  }
  ASSERT_GE(reads, 2);
  int failed = 0;
  for (int n = 1; n <= reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n));
    LordFolder folder;
    folder.writeList(before);
    const RunResult r =
        runTraced(folder, install.keys, errorArgs(folder.drive() / "trace", "read", n, "EIO"));
    const std::string now = folder.readList();
    // A failed read of the keys ends the run at once, as their end does; one of the list
    // ends it with error 100.
    EXPECT_TRUE(now == after || now == before) << "exit code " << r.exitCode << ": " << now;
    if (r.exitCode == 100) {
      ++failed;
      EXPECT_EQ(now, before);
    }
  }
  EXPECT_GE(failed, 1) << "some read was of the list, and failed with error 100";
}

// Each read of the list takes two seconds, so reading it through would take two minutes.
TEST(Stop, SigintDuringASlowReadEndsItAtTheNextRead) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.name);
    LordFolder folder;
    std::string list;
    while (list.size() < 256 * 1024) list += OtherA;
    list += Ours;
    folder.writeList(list);
    const fs::path log = folder.drive() / "trace";
    DoorOptions o;
    o.program = stracePath();
    o.args = delayArgs(log, "read", 2'000'000, folder.list());
    o.args.push_back(Program);
    o.env = tracedEnv(folder, job.keys);
    o.caller = false;
    DoorProcess run(o);
    bool reading = false;
    for (int i = 0; i < 1000 && !reading; ++i) {
      std::this_thread::sleep_for(20ms);
      reading = readBytes(log).find("read(") != std::string::npos;
    }
    ASSERT_TRUE(reading);
    const pid_t child = tracedChild(run.pid());
    ASSERT_GT(child, 0);
    ::kill(child, SIGINT);
    EXPECT_EQ(run.wait(20s), 0) << "still reading";
    EXPECT_EQ(folder.readList(), list);
  }
}

TEST(Standing, AHardLinkedListKeepsItsLink) {
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.name);
    LordFolder folder;
    folder.writeList(OtherA + (std::string(job.name) == "Install" ? "" : Ours) + OtherB);
    const fs::path other = folder.drive() / "modules.dat";
    fs::create_hard_link(folder.list(), other);
    const RunResult r = spawnProgram(Program, {}, plainEnv(folder), job.keys);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(fs::hard_link_count(folder.list()), 2u);
    EXPECT_EQ(readBytes(other), folder.readList());
  }
}

TEST(Standing, AListItsUserMayNotWriteIsRefusedWithErrorFive) {
  std::string why;
  std::vector<std::string> asUser = asUserArgs(2001, 2100, why);
  if (asUser.empty()) GTEST_SKIP() << why;
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.name);
    LordFolder folder;
    const std::string before = OtherA + Ours;
    folder.writeList(before);
    setStanding(folder.drive(), 0, 0, 0755);
    setStanding(folder.lord(), 2001, 2100, 0755);
    setStanding(folder.list(), 2001, 2100, 0444);
    std::vector<std::string> args(asUser.begin() + 1, asUser.end());
    args.push_back(Program);
    const RunResult r = spawnProgram(asUser.front(), args, plainEnv(folder), job.keys);
    EXPECT_EQ(r.exitCode, 5) << r.out;
    EXPECT_NE(r.out.find("I/O error 5 (File access denied): C:\\LORD\\3rdparty.dat"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(folder.readList(), before);
    EXPECT_EQ(standingOf(folder.list()).mode, 0444u);
  }
}

}  // namespace
}  // namespace insttest
