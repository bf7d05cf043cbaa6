// The drop file is replaced whole or not at all: killed at any write, on a full disk, as a
// symbolic link, under another case, with its permission bits. And a PLAYER.DAT that
// cannot be written ends the call with its DOS error after a shutdown that still runs.
#include <unistd.h>

#include <fstream>
#include <functional>

#include "e2e/local_call.hpp"
#include "support/strace.hpp"
#include "support/tmpfs.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

TEST(WholeDropFile, KilledAtAnyWriteLeavesTheOldFileOrTheNew) {
  if (!support::haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  std::string oldText, newText;
  std::map<std::string, int> counts;
  {
    LocalCall plain;
    oldText = plain.call.drop.text();
    const fs::path log = plain.call.folder.drive() / "trace";
    DoorProcess& door = plain.startUnder(underStrace(support::traceArgs(log)));
    ASSERT_EQ(door.wait(), 0) << door.errors();
    newText = plain.call.folder.read("INFO.1");
    counts = support::syscallCounts(log);
  }
  ASSERT_NE(newText, oldText);
  ASSERT_GE(counts["write"], 3);  // the record twice, the drop file in one
  for (const std::string call : {"write", "fsync", "rename"}) {
    for (int n = 1; n <= counts[call]; ++n) {
      SCOPED_TRACE(call + " " + std::to_string(n));
      LocalCall killed;
      DoorProcess& door = killed.startUnder(
          underStrace(support::signalArgs(killed.call.folder.drive() / "trace", call, n)));
      EXPECT_EQ(door.wait(), -1) << "not killed";
      const std::string now = killed.call.folder.read("INFO.1");
      EXPECT_TRUE(now == oldText || now == newText) << now;
    }
  }
}

TEST(WholeDropFile, FullDiskKeepsTheOldFileAndSaysSo) {
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.port = "0";
  call.consoleKeys = "n ";
  call.cwd = call.folder.drive() / "FULL";
  fs::create_directory(call.cwd);
  support::Tmpfs disk(call.cwd, 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string oldText = "old drop file\r\n";
  { std::ofstream(call.cwd / "INFO.1", std::ios::binary) << oldText; }
  disk.fill();
  DoorProcess& door = call.start();
  EXPECT_EQ(door.wait(), 0);
  const std::string& out = door.console();
  const std::size_t message = out.find("The INFO.* file was ** NOT ** found!!!");
  EXPECT_NE(message, std::string::npos) << out;
  EXPECT_NE(out.find("De-initializing Async Handler!", message), std::string::npos)
      << "the shutdown goes on";
  EXPECT_EQ(readBytes(call.cwd / "INFO.1"), oldText);
  EXPECT_EQ(hiddenNewFiles(call.cwd), std::vector<std::string>{}) << "the new file is removed";
}

// How the drop file stands in the folder it is written to, and how it must stand after.
enum class Stands { SymlinkToAnotherFolder, LowerCaseName, ReadOnlyBits };

class DropFileStanding : public testing::TestWithParam<Stands> {};

TEST_P(DropFileStanding, KeepsItsNameLinkAndBits) {
  LocalCall local;
  const fs::path lord = local.call.folder.lord();
  const fs::path elsewhere = local.call.folder.drive() / "ELSEWHERE";
  fs::create_directory(elsewhere);
  local.call.cwd = local.call.folder.drive() / "NODE";
  fs::create_directory(local.call.cwd);
  const fs::path cwd = local.call.cwd;
  const std::string oldText = "old\r\n";
  switch (GetParam()) {
    case Stands::SymlinkToAnotherFolder:
      std::ofstream(elsewhere / "node1.txt", std::ios::binary) << oldText;
      fs::create_symlink("../ELSEWHERE/node1.txt", cwd / "INFO.1");
      break;
    case Stands::LowerCaseName: std::ofstream(cwd / "info.1", std::ios::binary) << oldText; break;
    case Stands::ReadOnlyBits:
      std::ofstream(cwd / "INFO.1", std::ios::binary) << oldText;
      fs::permissions(cwd / "INFO.1", fs::perms::owner_read | fs::perms::group_read);
      break;
  }
  DoorProcess& door = local.start();
  ASSERT_EQ(door.wait(), 0);
  switch (GetParam()) {
    case Stands::SymlinkToAnotherFolder:
      ASSERT_TRUE(fs::is_symlink(cwd / "INFO.1"));
      EXPECT_EQ(fs::read_symlink(cwd / "INFO.1"), "../ELSEWHERE/node1.txt");
      EXPECT_EQ(dropLines(readBytes(elsewhere / "node1.txt")).at(9), "19200");
      EXPECT_EQ(hiddenNewFiles(cwd), std::vector<std::string>{});
      EXPECT_EQ(hiddenNewFiles(elsewhere), std::vector<std::string>{});
      break;
    case Stands::LowerCaseName:
      EXPECT_EQ(dropLines(readBytes(cwd / "info.1")).at(9), "19200");
      EXPECT_FALSE(fs::exists(cwd / "INFO.1") && !fs::equivalent(cwd / "INFO.1", cwd / "info.1"));
      EXPECT_EQ(std::distance(fs::directory_iterator(cwd), fs::directory_iterator()), 1);
      break;
    case Stands::ReadOnlyBits:
      EXPECT_EQ(dropLines(readBytes(cwd / "INFO.1")).at(9), "19200");
      EXPECT_EQ(fs::status(cwd / "INFO.1").permissions(),
                fs::perms::owner_read | fs::perms::group_read);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(WholeDropFile, DropFileStanding,
                         testing::Values(Stands::SymlinkToAnotherFolder, Stands::LowerCaseName,
                                         Stands::ReadOnlyBits),
                         [](const testing::TestParamInfo<Stands>& info) {
                           switch (info.param) {
                             case Stands::SymlinkToAnotherFolder: return "Symlink";
                             case Stands::LowerCaseName: return "LowerCaseName";
                             case Stands::ReadOnlyBits: return "ReadOnlyBits";
                           }
                           return "";
                         });

// A PLAYER.DAT that can be read but not written stops the call at the read, before the
// first screen, as on DOS, where a file of records is opened for reading and writing:
// error 5, the caller has seen the start-up lines only, the shutdown still runs. Run as a
// second user (numeric ids, no account needed) where a mode bit is what refuses it.
constexpr uid_t kOtherUser = 65534;

struct ReadOnlyCase {
  const char* name;
  const char* driver;
  // How PLAYER.DAT is made read-only; false with a reason to skip.
  std::function<bool(Call&, std::unique_ptr<support::ReadOnlyFile>&, std::string&)> makeReadOnly;
  bool asOtherUser;
};
void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

// The scratch drive and the LORD folder given to the other user, so that only the mode
// bits the case sets stand in its way.
void giveToOtherUser(Call& call) {
  for (const fs::path& p : {call.folder.drive(), call.folder.lord()})
    if (::chown(p.c_str(), kOtherUser, kOtherUser) != 0) throw std::runtime_error("chown");
  for (const auto& e : fs::directory_iterator(call.folder.lord()))
    if (::chown(e.path().c_str(), kOtherUser, kOtherUser) != 0) throw std::runtime_error("chown");
}

const ReadOnlyCase kReadOnly[] = {
    {.name = "FileWithoutWriteBit",
     .driver = "FOSSIL",
     .makeReadOnly =
         [](Call& call, std::unique_ptr<support::ReadOnlyFile>&, std::string&) {
           giveToOtherUser(call);
           fs::permissions(call.folder.lord() / "PLAYER.DAT",
                           fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
           return true;
         },
     .asOtherUser = true},
    {.name = "FolderAndFileOfAnotherUser",
     .driver = "INTERNAL",
     .makeReadOnly =
         [](Call& call, std::unique_ptr<support::ReadOnlyFile>&, std::string&) {
           // The drive is the other user's (the drop file goes back into the current
           // folder there); LORD's folder and its files are root's, read-only to others.
           if (::chown(call.folder.drive().c_str(), kOtherUser, kOtherUser) != 0) return false;
           fs::permissions(call.folder.lord(), fs::perms::owner_all | fs::perms::group_read |
                                                   fs::perms::group_exec | fs::perms::others_read |
                                                   fs::perms::others_exec);
           return true;
         },
     .asOtherUser = true},
    {.name = "ReadOnlyMount",
     .driver = "INTERNAL",
     .makeReadOnly =
         [](Call& call, std::unique_ptr<support::ReadOnlyFile>& readOnly, std::string& why) {
           readOnly = std::make_unique<support::ReadOnlyFile>(call.folder.lord() / "PLAYER.DAT");
           why = readOnly->why();
           return readOnly->ready();
         },
     .asOtherUser = false},
};

class ReadOnlyPlayerFile : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyPlayerFile, EndsAtTheReadBeforeTheFirstScreen) {
  const ReadOnlyCase& c = GetParam();
  if (c.asOtherUser && ::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.speed = "019200";
  call.drop.driver = c.driver;
  call.folder.write("INFO.1", call.drop.text());
  std::unique_ptr<support::ReadOnlyFile> readOnly;  // let go before the folder goes
  std::string why;
  if (!c.makeReadOnly(call, readOnly, why)) GTEST_SKIP() << why;
  call.writeDrop = false;
  // The drop file goes back into a folder the user may write.
  call.cwd = call.folder.drive();
  if (c.asOtherUser) {
    const std::string id = std::to_string(kOtherUser);
    call.wrapper = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
  }
  DoorProcess& door = call.start();
  EXPECT_EQ(door.wait(), 5);
  const std::string message = "I/O error 5 (File access denied) on C:\\LORD\\PLAYER.DAT";
  const std::string& out = door.console();
  const std::size_t error = out.find(message);
  ASSERT_NE(error, std::string::npos) << out;
  EXPECT_EQ(out.find("PLAYER.DAT", error + message.size()), std::string::npos)
      << "shown once: " << out;
  EXPECT_NE(out.find("De-initializing Async Handler!", error), std::string::npos)
      << "the shutdown ran";
  EXPECT_EQ(door.errors(), message + " (" + (call.folder.lord() / "PLAYER.DAT").string() + ")\n");
  // The caller saw the start-up and nothing of the Quillery.
  EXPECT_NE(door.caller().find("Compiled using"), std::string::npos) << door.caller();
  EXPECT_EQ(door.caller().find("Quill"), std::string::npos) << door.caller();
  EXPECT_EQ(door.caller().find(kEnter), std::string::npos) << door.caller();
  EXPECT_EQ(dropLines(call.folder.read("../INFO.1")).at(9), "19200") << "written back";
  EXPECT_EQ(call.playersAfter(), call.playersBefore());
}

INSTANTIATE_TEST_SUITE_P(WholeDropFile, ReadOnlyPlayerFile, testing::ValuesIn(kReadOnly),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A local call that buys a child, so the record changes as well as the drop file.
struct BuyingCall : LocalCall {
  BuyingCall() { std::ofstream(keys) << "yaY "; }
};

TEST(WholeFiles, AFailedFileCallLeavesEachFileOldOrNewAndNothingBehind) {
  if (!support::haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  std::string oldDrop, newDrop, newPlayers, oldPlayers;
  std::map<std::string, int> counts;
  {
    BuyingCall plain;
    oldDrop = plain.call.drop.text();
    oldPlayers = plain.call.playersBefore();
    const fs::path log = plain.call.folder.drive() / "trace";
    DoorProcess& door = plain.startUnder(underStrace(support::traceArgs(log)));
    ASSERT_EQ(door.wait(), 0) << door.errors();
    newDrop = plain.call.folder.read("INFO.1");
    newPlayers = plain.call.playersAfter();
    counts = support::syscallCounts(log);
  }
  ASSERT_NE(newPlayers, oldPlayers);
  // openat2 is the opening run as root; getdents64 the folders' scans.
  for (const std::string call :
       {"openat", "openat2", "newfstatat", "getdents64", "fallocate", "write", "ftruncate", "fsync",
        "fchown", "fchmod", "flistxattr", "linkat", "rename", "close"}) {
    for (const std::string error : {"ENOSPC", "EIO"}) {
      for (int n = 1; n <= counts[call]; ++n) {
        SCOPED_TRACE(call + " " + std::to_string(n) + " " + error);
        BuyingCall failing;
        DoorProcess& door = failing.startUnder(
            underStrace(support::errorArgs(failing.call.folder.drive() / "trace", call, n, error)));
        door.wait();
        const std::string drop = failing.call.folder.read("INFO.1");
        const std::string players = failing.call.playersAfter();
        EXPECT_TRUE(drop == oldDrop || drop == newDrop) << drop;
        EXPECT_TRUE(players == oldPlayers || players == newPlayers);
        EXPECT_EQ(hiddenNewFiles(failing.call.folder.lord()), std::vector<std::string>{});
      }
    }
  }
}

TEST(WholeFiles, WhatARunKilledAtTheRenameLeftIsGoneAfterTheNext) {
  if (!support::haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  LocalCall local;
  DoorProcess& killed = local.startUnder(
      underStrace(support::signalArgs(local.call.folder.drive() / "trace", "rename", 1)));
  EXPECT_EQ(killed.wait(), -1) << "not killed";
  ASSERT_EQ(hiddenNewFiles(local.call.folder.lord()).size(), 1u) << "the new file, linked in";
  DoorProcess& next = local.start();
  EXPECT_EQ(next.wait(), 0);
  EXPECT_EQ(hiddenNewFiles(local.call.folder.lord()), std::vector<std::string>{});
  EXPECT_EQ(dropLines(local.call.folder.read("INFO.1")).at(9), "19200");
}

// Record 34 spans a page edge: its gold before it, its children after, in a hole of a
// sparse file on a full disk. The write must fail before any byte of it changes.
TEST(WholeFiles, ASparsePlayerFileOnAFullDiskFailsWithTheRecordAsItWas) {
  BuyingCall local;
  support::Tmpfs disk(local.call.folder.lord(), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  constexpr std::size_t Record = 34, Edge = 8192;
  static_assert(Record * kRecordSize + kGold + 4 <= Edge &&
                Record * kRecordSize + kChildren >= Edge);
  const std::string full = makePlayerFile(std::vector<Player>(Record + 1, Player{3000000, 5}));
  const fs::path players = local.call.folder.lord() / "PLAYER.DAT";
  { std::ofstream(players, std::ios::binary) << full.substr(0, Edge); }
  fs::resize_file(players, full.size());
  local.call.drop.record = std::to_string(Record);
  local.call.folder.write("INFO.1", local.call.drop.text());
  local.call.writeDrop = false;
  local.call.cwd = local.call.folder.drive() / "NODE";
  fs::create_directory(local.call.cwd);
  const std::string before = readBytes(players);
  disk.fill();
  DoorProcess& door = local.start();
  EXPECT_EQ(door.wait(), 101) << door.errors();
  EXPECT_EQ(readBytes(players), before);
  EXPECT_NE(door.errors().find("I/O error 101 (Disk write error) on C:\\LORD\\PLAYER.DAT"),
            std::string::npos)
      << door.errors();
}

}  // namespace
}  // namespace e2e
