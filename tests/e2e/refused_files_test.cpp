// What the door does with a drop file's line that holds no number, and with what stands
// where a file is expected but is none: a FIFO, a socket, a link planted for root, a chain
// of links too long. Each is used or refused at once, and the sysop hears which and why.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "e2e/local_call.hpp"
#include "support/other_user.hpp"
#include "support/strace.hpp"

namespace e2e {
namespace {

constexpr std::size_t kEndingField = 4, kDetailField = 9;

std::string logField(const fs::path& log, std::size_t field) {
  const auto lines = logLines(log);
  return lines.empty() ? "" : splitTabs(lines.front()).at(field);
}

// ---- a number line that holds no number ----

struct NotANumber {
  const char* name;
  const char* text;   // as LORD wrote the line
  const char* shown;  // as the sysop's line quotes it
};
void PrintTo(const NotANumber& c, std::ostream* os) { *os << c.name; }

const NotANumber kNotNumbers[] = {
    {.name = "TrailingBlank", .text = "2 ", .shown = "\"2 \""},
    {.name = "TrailingTab", .text = "2\t", .shown = "\"2\\t\""},
    {.name = "TrailingLetter", .text = "2x", .shown = "\"2x\""},
    {.name = "Letter", .text = "x", .shown = "\"x\""},
    {.name = "Empty", .text = "", .shown = "\"\""},
};

class RecordLine : public testing::TestWithParam<NotANumber> {};

// Line 1 reads as 0, so the purchase lands in the first player's record, and the sysop
// and the log say so.
TEST_P(RecordLine, ReadsAsTheFirstRecordAndIsNamed) {
  Call call;
  call.drop.record = GetParam().text;
  const fs::path log = call.folder.drive() / "calls.log";
  DoorProcess& door = call.start({{"DOORPC_LOG", log.string()}});
  ASSERT_TRUE(walkToMore(door, adoptAChild())) << door.caller();
  door.send(" ");
  ASSERT_EQ(door.wait(), 0);
  EXPECT_EQ(goldOf(call.playersAfter(), kRich), 2500000);
  EXPECT_TRUE(othersUnchanged(call.playersBefore(), call.playersAfter(), kRich));
  const std::string line = std::string("C:\\LORD\\INFO.1 line 1: ") + GetParam().shown +
                           " is not a number; read as 0, the first player's record";
  EXPECT_EQ(door.errors(), line + "\n");
  EXPECT_EQ(logField(log, kEndingField), "visit done");
  EXPECT_EQ(logField(log, kDetailField), line);
  EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(0), "0");
}

INSTANTIATE_TEST_SUITE_P(RefusedFiles, RecordLine, testing::ValuesIn(kNotNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

class PortLine : public testing::TestWithParam<NotANumber> {};

// Line 9 reads as 0: the call is local.
TEST_P(PortLine, ReadsAsALocalCallAndIsNamed) {
  LocalCall local;
  local.call.drop.port = GetParam().text;
  const fs::path log = local.call.folder.drive() / "calls.log";
  DoorOptions options;
  options.env["DOORPC_LOG"] = log.string();
  DoorProcess& door = local.start(options);
  ASSERT_EQ(door.wait(), 0) << door.errors();
  const std::string line = std::string("C:\\LORD\\INFO.1 line 9: ") + GetParam().shown +
                           " is not a number; read as 0, a local call";
  EXPECT_EQ(door.errors(), line + "\n");
  EXPECT_EQ(logField(log, kEndingField), "visit done");
  EXPECT_EQ(logField(log, kDetailField), line);
  EXPECT_EQ(dropLines(local.call.folder.read("INFO.1")).at(8), "0");
}

INSTANTIATE_TEST_SUITE_P(RefusedFiles, PortLine, testing::ValuesIn(kNotNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- no file where a file is expected ----

void makeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }

void makeSocket(const fs::path& path) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof a.sun_path);
  std::strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(s);  // the name stays, with nobody behind it
}

// A chain of 41 links, one more than the kernel follows, ending at a file.
void makeLongChain(const fs::path& path) {
  const fs::path end = path.parent_path() / "chain-end";
  std::ofstream(end) << "x";
  fs::path next = end;
  for (int i = 41; i >= 1; --i) {
    const fs::path link = i == 1 ? path : path.parent_path() / ("chain-" + std::to_string(i));
    fs::create_symlink(next.filename(), link);
    next = link;
  }
}

struct NoFile {
  const char* name;
  const char* file;  // in LORD's folder
  void (*make)(const fs::path&);
  int exitCode;
  std::string why;  // after the host path in the sysop's line
};
void PrintTo(const NoFile& c, std::ostream* os) { *os << c.name; }

const NoFile kNoFiles[] = {
    {.name = "DropFileFifo",
     .file = "INFO.1",
     .make = makeFifo,
     .exitCode = 0,
     .why = " is not a file (a FIFO)"},
    {.name = "DropFileSocket",
     .file = "INFO.1",
     .make = makeSocket,
     .exitCode = 0,
     .why = " is not a file (a socket)"},
    {.name = "DropFileLongChain",
     .file = "INFO.1",
     .make = makeLongChain,
     .exitCode = 0,
     .why = ": more than 40 symbolic links on the way"},
    {.name = "PlayerFileFifo",
     .file = "PLAYER.DAT",
     .make = makeFifo,
     .exitCode = 5,
     .why = " is not a file (a FIFO)"},
};

class NoFileThere : public testing::TestWithParam<NoFile> {};

// Refused at once (a FIFO nobody writes would hold an open for ever), with the line that
// says what stands there.
TEST_P(NoFileThere, IsRefusedAtOnceAndNamed) {
  const NoFile& c = GetParam();
  LocalCall local;
  const fs::path lord = local.call.folder.lord();
  if (std::string(c.file) == "INFO.1") local.call.writeDrop = false;
  local.call.folder.remove(c.file);
  c.make(lord / c.file);
  const fs::path log = local.call.folder.drive() / "calls.log";
  DoorOptions options;
  options.env["DOORPC_LOG"] = log.string();
  DoorProcess& door = local.start(options);
  ASSERT_EQ(door.wait(10s), c.exitCode) << door.errors();
  const std::string path = (lord / c.file).string();
  const std::string expected =
      c.exitCode == 0 ? "C:\\LORD\\INFO.1: the drop file could not be read: " + path + c.why
                      : "I/O error 5 (File access denied) on C:\\LORD\\PLAYER.DAT: " + path + c.why;
  EXPECT_EQ(door.errors(), expected + "\n");
  EXPECT_EQ(logField(log, kDetailField), expected);
  EXPECT_EQ(logField(log, kEndingField), c.exitCode == 0 ? "no drop file" : "I/O error 5");
}

INSTANTIATE_TEST_SUITE_P(RefusedFiles, NoFileThere, testing::ValuesIn(kNoFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- run as root: links another user planted ----

constexpr uid_t kPlanter = 2001;
constexpr gid_t kPlanterGroup = 2100;

struct Planted {
  const char* name;
  bool inCurrentFolder;  // the link is the drop file written back, not the one read
};
void PrintTo(const Planted& c, std::ostream* os) { *os << c.name; }

class PlantedLink : public testing::TestWithParam<Planted> {};

// A folder another user may write, holding that user's link to a file only root may
// write: the door run as root does not follow it, and the file stays as it was.
TEST_P(PlantedLink, IsNotFollowedAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  LocalCall local;
  const fs::path drive = local.call.folder.drive(), lord = local.call.folder.lord();
  const fs::path target = drive / "root-only";
  std::ofstream(target) << "root's own file\n";
  support::setStanding(target, 0, 0, 0600);
  const fs::path folder = GetParam().inCurrentFolder ? drive / "NODE1" : lord;
  if (GetParam().inCurrentFolder) {
    fs::create_directory(folder);
    local.call.cwd = folder;
  } else {
    local.call.writeDrop = false;
    local.call.folder.remove("INFO.1");
  }
  fs::create_symlink(target, folder / "INFO.1");
  ASSERT_EQ(::lchown((folder / "INFO.1").c_str(), kPlanter, kPlanterGroup), 0);
  support::setStanding(folder, kPlanter, kPlanterGroup, 0755);
  const fs::path log = drive / "calls.log";
  DoorOptions options;
  options.env["DOORPC_LOG"] = log.string();
  DoorProcess& door = local.start(options);
  ASSERT_EQ(door.wait(), 0) << door.errors();
  EXPECT_EQ(readBytes(target), "root's own file\n");
  const std::string why = (folder / "INFO.1").string() +
                          " is a link of user 2001 in a folder that user can write: not "
                          "followed, as the program runs as root";
  const std::string expected = GetParam().inCurrentFolder
                                   ? "INFO.1: could not be written back: File access denied: " + why
                                   : "C:\\LORD\\INFO.1: the drop file could not be read: " + why;
  EXPECT_EQ(door.errors(), expected + "\n");
  EXPECT_EQ(logField(log, kEndingField), GetParam().inCurrentFolder
                                             ? "visit done, INFO.1 not written back (I/O error 5)"
                                             : "no drop file");
}

INSTANTIATE_TEST_SUITE_P(RefusedFiles, PlantedLink,
                         testing::Values(Planted{.name = "DropFileRead", .inCurrentFolder = false},
                                         Planted{.name = "DropFileWrittenBack",
                                                 .inCurrentFolder = true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Root's own link, or another user's in a folder only root may write, is followed.
TEST(RefusedFiles, ALinkNobodyElseCouldPlantIsFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  LocalCall local;
  const fs::path lord = local.call.folder.lord();
  local.call.writeDrop = false;
  local.call.folder.remove("INFO.1");
  std::ofstream(local.call.folder.drive() / "drop") << local.call.drop.text();
  fs::create_symlink(local.call.folder.drive() / "drop", lord / "INFO.1");
  ASSERT_EQ(::lchown((lord / "INFO.1").c_str(), kPlanter, kPlanterGroup), 0);
  support::setStanding(lord, 0, 0, 0755);
  DoorProcess& door = local.start();
  ASSERT_EQ(door.wait(), 0) << door.errors();
  EXPECT_EQ(door.errors(), "");
  EXPECT_EQ(dropLines(readBytes(local.call.folder.drive() / "drop")).at(9), "19200");
}

// ---- set-id bits ----

// A drop file of mode 6664 replaced by its own user (not root, so each write would take
// the set-user-ID bit away) keeps every bit.
TEST(RefusedFiles, SetIdBitsStayOnReplaceAsAnotherUser) {
  std::string why;
  const std::vector<std::string> asCaller = support::asUserArgs(kPlanter, kPlanterGroup, why);
  if (asCaller.empty()) GTEST_SKIP() << why;
  LocalCall local;
  const fs::path drive = local.call.folder.drive(), lord = local.call.folder.lord();
  local.call.folder.write("INFO.1", local.call.drop.text());
  local.call.writeDrop = false;
  support::setStanding(drive, 0, 0, 0755);
  support::setStanding(lord / "PLAYER.DAT", 0, 0, 0666);
  support::setStanding(local.keys, 0, 0, 0644);
  support::setStanding(lord / "INFO.1", kPlanter, kPlanterGroup, 06664);
  support::setStanding(lord, kPlanter, kPlanterGroup, 0755);
  struct stat old {};
  ASSERT_EQ(::stat((lord / "INFO.1").c_str(), &old), 0);
  DoorProcess& door = local.startUnder(asCaller);
  ASSERT_EQ(door.wait(), 0) << door.errors();
  EXPECT_EQ(dropLines(readBytes(lord / "INFO.1")).at(9), "19200") << door.errors();
  const support::Standing after = support::standingOf(lord / "INFO.1");
  EXPECT_EQ(after.mode, 06664u);
  EXPECT_EQ(after.uid, kPlanter);
  EXPECT_EQ(after.gid, kPlanterGroup);
  struct stat st {};
  ASSERT_EQ(::stat((lord / "INFO.1").c_str(), &st), 0);
  EXPECT_NE(st.st_ino, old.st_ino) << "replaced, not written in place";
  EXPECT_EQ(hiddenNewFiles(lord), std::vector<std::string>{});
}

// ---- the caller's descriptor ----

// A descriptor that cannot be made non-blocking would hold the door in a read before its
// first byte: refused at start, naming the setting.
TEST(RefusedFiles, ACallersDescriptorThatStaysBlockingIsRefused) {
  if (!support::haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  // Which fcntl call sets the descriptor's flags, from a run that goes through.
  int setfl = 0;
  {
    Call call;
    const fs::path log = call.folder.drive() / "trace";
    call.wrapper = {support::stracePath(), "-f", "-qq", "-o", log.string(), "-e", "trace=fcntl"};
    DoorProcess& door = call.start({{"ASAN_OPTIONS", support::asanOptionsUnderTrace()}});
    door.hangUp();
    door.wait();
    std::ifstream in(log);
    int n = 0;
    for (std::string l; std::getline(in, l);) {
      if (l.find("fcntl(") == std::string::npos) continue;
      ++n;
      if (l.find("fcntl(3, F_SETFL") != std::string::npos) {
        setfl = n;
        break;
      }
    }
  }
  ASSERT_GT(setfl, 0);
  Call call;
  call.wrapper = support::errorArgs(call.folder.drive() / "trace", "fcntl", setfl, "EPERM");
  call.wrapper.insert(call.wrapper.begin(), support::stracePath());
  DoorProcess& door = call.start({{"ASAN_OPTIONS", support::asanOptionsUnderTrace()}});
  EXPECT_EQ(door.wait(), 1);
  EXPECT_EQ(door.errors(),
            "DOORPC_COM1: descriptor 3 cannot be made non-blocking: Operation not permitted\n");
  EXPECT_EQ(door.caller(), "");
  EXPECT_EQ(call.folder.read("INFO.1"), call.drop.text());
}

// ---- the record written twice ----

// The visit's end saved the record; when only the shutdown's second write of the same
// bytes fails, the run ends as the visit did, and the sysop hears of the write.
TEST(RefusedFiles, OnlyTheSecondWriteOfASavedRecordFailing) {
  if (!support::haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  LocalCall local;
  const fs::path log = local.call.folder.drive() / "calls.log";
  DoorOptions options;
  options.env["DOORPC_LOG"] = log.string();
  DoorProcess& door = local.startUnder(
      underStrace(support::errorArgs(local.call.folder.drive() / "trace", "fallocate", 2, "EIO")),
      options);
  ASSERT_EQ(door.wait(), 0) << door.errors();
  const std::string path = (local.call.folder.lord() / "PLAYER.DAT").string();
  const std::string line = "I/O error 101 (Disk write error) on C:\\LORD\\PLAYER.DAT (" + path +
                           "); the shutdown's second write, the record was saved before it";
  EXPECT_EQ(door.errors(), line + "\n");
  EXPECT_EQ(logField(log, kEndingField), "visit done");
  EXPECT_EQ(logField(log, kDetailField), line);
}

}  // namespace
}  // namespace e2e
