// Files by DOS names: drive mapping, case-blind names, DOS errors, text lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "pc/config/settings.hpp"
#include "pc/dos.hpp"
#include "pc/dos/dos.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "support/other_user.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder mapped as drive C, holding Lord/Player.Dat with the ten bytes 0
// to 9. The names on disk are in mixed case, so an upper-case DOS name finds them only if the
// lookup ignores case.
class Files : public ::testing::Test {
 protected:
  support::ScratchFolder scratch{"pc_files"};
  // Copied from scratch, which must therefore be declared first, since members are initialised in
  // order of declaration.
  fs::path root = scratch.path();

  void SetUp() override {
    fs::create_directories(root / "Lord");
    put("Lord/Player.Dat", "0123456789");
    pc::config::Settings s;
    // The drive table counts from A as 0, so C is entry 2. The other drives stay unmapped, which
    // the error cases for D and E rely on.
    s.drive['C' - 'A'] = root.string();
    pc::run::reset(s);
  }
  // A test may take the folder's own permissions away; give them back for the removal.
  void TearDown() override { fs::permissions(root, fs::perms::owner_all, fs::perm_options::add); }

  void put(const std::string& rel, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test opens it.
    std::ofstream(root / rel, std::ios::binary) << bytes;
  }
  std::string contents(const std::string& rel) {
    std::ifstream in(root / rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(Files, DosNamesMapToHostPaths) {
  const std::string r = root.string();
  struct Case {
    std::string dos;
    std::uint16_t err;
    std::string host;
  };
  const Case cases[] = {
      {.dos = "C:\\LORD\\PLAYER.DAT", .err = 0, .host = r + "/Lord/Player.Dat"},
      {.dos = "c:\\lord\\player.dat", .err = 0, .host = r + "/Lord/Player.Dat"},
      {.dos = "C:/Lord/Player.Dat", .err = 0, .host = r + "/Lord/Player.Dat"},
      // no current folder: the root
      {.dos = "C:LORD\\PLAYER.DAT", .err = 0, .host = r + "/Lord/Player.Dat"},
      {.dos = "C:\\LORD\\", .err = 0, .host = r + "/Lord"},
      {.dos = "C:", .err = 0, .host = r},
      // a new file: the name as given
      {.dos = "C:\\LORD\\NEW.TXT", .err = 0, .host = r + "/Lord/NEW.TXT"},
      {.dos = "D:\\LORD\\PLAYER.DAT", .err = 3, .host = ""},  // unmapped drive
      {.dos = "C:\\NOPE\\PLAYER.DAT", .err = 3, .host = ""},  // missing folder
      // a file is no folder
      {.dos = "C:\\LORD\\PLAYER.DAT\\X", .err = 3, .host = ""},
      // a host path, backslashes
      {.dos = r + "\\LORD\\player.dat", .err = 0, .host = r + "/Lord/Player.Dat"},
      {.dos = r + "/Lord/Player.Dat", .err = 0, .host = r + "/Lord/Player.Dat"},
  };
  for (const Case& c : cases) {
    std::string host = "unchanged";
    EXPECT_EQ(pc::dos::hostPath(c.dos, host), c.err) << c.dos;
    // The path is compared only on success. The error rows leave host empty in the table, and
    // nothing is expected of the output then.
    if (c.err == 0) {
      EXPECT_EQ(host, c.host) << c.dos;
    }
  }
}

// Both spellings now lie in the folder and either would match without regard to case, so the exact
// one has to be tried first. This needs a host file system that tells case apart.
TEST_F(Files, AnExactNameWinsOverOneDifferingInCase) {
  put("Lord/player.dat", "lower");
  std::string host;
  ASSERT_EQ(pc::dos::hostPath("C:\\LORD\\player.dat", host), 0);
  EXPECT_EQ(host, root.string() + "/Lord/player.dat");
  ASSERT_EQ(pc::dos::hostPath("C:\\LORD\\Player.Dat", host), 0);
  EXPECT_EQ(host, root.string() + "/Lord/Player.Dat");
}

// A relative name stays relative: the result is "Lord/Player.Dat", without the current folder in
// front. INFO.1 does not exist, so its name comes back as given.
TEST_F(Files, RelativeHostPathsStartAtTheCurrentFolder) {
  fs::path cwd = fs::current_path();
  fs::current_path(root);
  std::string host;
  std::uint16_t err = pc::dos::hostPath("lord\\PLAYER.dat", host);
  std::string bare;
  std::uint16_t errBare = pc::dos::hostPath("INFO.1", bare);
  // The current folder belongs to the whole process. It is put back before the checks, so that a
  // failing one can't leave later tests inside a folder that is about to be removed.
  fs::current_path(cwd);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(host, "Lord/Player.Dat");
  EXPECT_EQ(errBare, 0);
  EXPECT_EQ(bare, "INFO.1");
}

TEST_F(Files, OpenReadsTheFileFoundWithoutRegardToCase) {
  pc::dos::File f;
  ASSERT_EQ(f.open("C:\\LORD\\PLAYER.DAT", pc::dos::File::Mode::Read), 0);
  char buf[4];
  ASSERT_EQ(f.readExact(buf, 4), 0);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // Offset 8 of the ten bytes leaves exactly "89" to read.
  ASSERT_EQ(f.seek(8), 0);
  ASSERT_EQ(f.readExact(buf, 2), 0);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(f.close(), 0);
}

// A missing last name gives FileNotFound, while a missing folder or an unmapped drive before it
// gives PathNotFound. An empty name counts as a missing file.
TEST_F(Files, OpenErrors) {
  struct Case {
    const char* name;
    std::uint16_t err;
  };
  const Case cases[] = {
      {.name = "C:\\LORD\\MISSING.DAT", .err = pc::dos::doserr::FileNotFound},
      {.name = "C:\\MISSING\\PLAYER.DAT", .err = pc::dos::doserr::PathNotFound},
      {.name = "E:\\PLAYER.DAT", .err = pc::dos::doserr::PathNotFound},
      {.name = "C:\\LORD", .err = pc::dos::doserr::AccessDenied},  // a folder
      {.name = "", .err = pc::dos::doserr::FileNotFound},
  };
  for (const Case& c : cases) {
    pc::dos::File f;
    EXPECT_EQ(f.open(c.name, pc::dos::File::Mode::Read), c.err) << c.name;
    EXPECT_FALSE(f.isOpen()) << c.name;
  }
}

TEST_F(Files, AFileWithoutPermissionIsAccessDenied) {
  if (::geteuid() == 0) {
    // Root passes every permission bit; sysfs still refuses writes to a read-only entry.
    const char* readOnly = "/sys/kernel/uevent_seqnum";
    if (!fs::exists(readOnly)) GTEST_SKIP() << "root is never denied";
    pc::dos::File f;
    EXPECT_EQ(f.open(readOnly, pc::dos::File::Mode::Write), pc::dos::doserr::AccessDenied);
    return;
  }
  fs::permissions(root / "Lord/Player.Dat", fs::perms::none);
  pc::dos::File f;
  EXPECT_EQ(f.open("C:\\LORD\\PLAYER.DAT", pc::dos::File::Mode::Read),
            pc::dos::doserr::AccessDenied);
  // The folder keeps read and execute, so names in it can still be looked up, but without write no
  // entry can be added. Taking execute away too would make the lookup itself fail, and the test
  // would no longer be about creating.
  fs::permissions(root / "Lord", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(f.create("C:\\LORD\\NEW.DAT"), pc::dos::doserr::AccessDenied);
}

TEST_F(Files, ReadingPastTheEndIsError100) {
  pc::dos::File f;
  ASSERT_EQ(f.open("C:\\LORD\\PLAYER.DAT", pc::dos::File::Mode::Read), 0);
  char buf[16];
  // The read is all or nothing: 11 bytes asked of a file of 10 is an error, not a short read.
  EXPECT_EQ(f.readExact(buf, 11), pc::dos::doserr::DiskReadError);
  // Standing exactly at the end is allowed. From there one byte fails, while zero bytes succeed
  // because nothing is missing.
  ASSERT_EQ(f.seek(10), 0);
  EXPECT_EQ(f.readExact(buf, 1), pc::dos::doserr::DiskReadError);
  EXPECT_EQ(f.readExact(buf, 0), 0);
}

TEST_F(Files, AFullDiskIsError101) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  pc::dos::File f;
  // This device can be opened, but each write to it fails as if the disk were full. The error must
  // therefore come from write itself and not wait for close.
  ASSERT_EQ(f.open("/dev/full", pc::dos::File::Mode::Write), 0);
  EXPECT_EQ(f.write("x", 1), pc::dos::doserr::DiskWriteError);
}

TEST_F(Files, ReadingAFileOpenedForWritingIsDenied) {
  pc::dos::File f;
  ASSERT_EQ(f.open("C:\\LORD\\PLAYER.DAT", pc::dos::File::Mode::Write), 0);
  char c;
  // The open succeeded and only the read is refused, with the access error and not DiskReadError.
  EXPECT_EQ(f.readExact(&c, 1), pc::dos::doserr::AccessDenied);
}

TEST_F(Files, EveryOperationOnAClosedFileIs103) {
  pc::dos::File f;
  char buf[1];
  std::string line;
  bool eof = false;
  EXPECT_EQ(f.seek(0), pc::dos::doserr::FileNotOpen);
  EXPECT_EQ(f.readExact(buf, 1), pc::dos::doserr::FileNotOpen);
  EXPECT_EQ(f.write(buf, 1), pc::dos::doserr::FileNotOpen);
  EXPECT_EQ(f.readLine(line, eof), pc::dos::doserr::FileNotOpen);
  EXPECT_EQ(f.writeLine("x"), pc::dos::doserr::FileNotOpen);
  EXPECT_EQ(f.close(), pc::dos::doserr::FileNotOpen);
  // The checks above used a file that was never opened. One that was opened and closed again must
  // answer in the same way.
  ASSERT_EQ(f.open("C:\\LORD\\PLAYER.DAT", pc::dos::File::Mode::Read), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(f.close(), pc::dos::doserr::FileNotOpen);
}

TEST_F(Files, CreateMakesTheNameGivenOrTruncatesTheOneThatMatches) {
  pc::dos::File f;
  ASSERT_EQ(f.create("C:\\LORD\\INFO.1"), 0);
  ASSERT_EQ(f.writeLine("first"), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(contents("Lord/INFO.1"), "first\r\n");

  // The lower-case name matches Player.Dat, so that file is cut to nothing and reused. Its ten
  // bytes become "ab", and no second file in lower case appears.
  ASSERT_EQ(f.create("c:\\lord\\player.dat"), 0);
  ASSERT_EQ(f.write("ab", 2), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(contents("Lord/Player.Dat"), "ab");
  EXPECT_FALSE(fs::exists(root / "Lord/player.dat"));
}

TEST_F(Files, AppendWritesAtTheEnd) {
  pc::dos::File f;
  // Unlike create, append needs the file to be there already.
  EXPECT_EQ(f.append("C:\\LORD\\NONE.DAT"), pc::dos::doserr::FileNotFound);
  ASSERT_EQ(f.append("C:\\LORD\\PLAYER.DAT"), 0);
  ASSERT_EQ(f.writeLine("X"), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(contents("Lord/Player.Dat"), "0123456789X\r\n");
}

TEST_F(Files, TextLines) {
  // Long enough that a fixed limit of, say, 255 or 4096 characters would split or cut the line.
  const std::string longLine(10000, 'x');
  // Mixes CR LF with a lone LF, includes an empty line and leaves the last line without an end.
  put("text.txt", "one\r\ntwo\n\r\nthree\r\n" + longLine + "\r\nlast");
  pc::dos::File f;
  ASSERT_EQ(f.open("C:\\TEXT.TXT", pc::dos::File::Mode::Read), 0);
  const char* expected[] = {"one", "two", "", "three"};
  std::string line;
  // Starts as true so that a readLine which succeeds without setting the flag fails the check.
  bool eof = true;
  for (const char* e : expected) {
    ASSERT_EQ(f.readLine(line, eof), 0);
    EXPECT_FALSE(eof);
    EXPECT_EQ(line, e);
  }
  ASSERT_EQ(f.readLine(line, eof), 0);
  EXPECT_EQ(line, longLine);
  ASSERT_EQ(f.readLine(line, eof), 0);
  EXPECT_FALSE(eof);
  EXPECT_EQ(line, "last");  // a last line without its end
  // The end is reported only by the call after the last line, with error 0, eof true and an empty
  // line. A caller must test eof before using the line, or it takes the end for an empty line.
  ASSERT_EQ(f.readLine(line, eof), 0);
  EXPECT_TRUE(eof);
  EXPECT_EQ(line, "");
}

TEST_F(Files, CtrlZEndsADosTextFile) {
  // The 1Ah byte stands where a third line would begin. It must be reported as the end and not
  // returned as a line of one character.
  put("z.txt", "1\r\n2\r\n\x1A");
  pc::dos::File f;
  ASSERT_EQ(f.open("C:\\Z.TXT", pc::dos::File::Mode::Read), 0);
  std::string line;
  bool eof = false;
  ASSERT_EQ(f.readLine(line, eof), 0);
  ASSERT_EQ(f.readLine(line, eof), 0);
  EXPECT_EQ(line, "2");
  ASSERT_EQ(f.readLine(line, eof), 0);
  EXPECT_TRUE(eof);
}

TEST_F(Files, AnEmptyFileIsAtItsEndAtOnce) {
  put("empty.txt", "");
  pc::dos::File f;
  ASSERT_EQ(f.open("C:\\EMPTY.TXT", pc::dos::File::Mode::Read), 0);
  // Holds text beforehand to show that reaching the end empties the line.
  std::string line = "junk";
  bool eof = false;
  ASSERT_EQ(f.readLine(line, eof), 0);
  EXPECT_TRUE(eof);
  EXPECT_EQ(line, "");
}

// readLine reads ahead; a write after it lands where the reader stands.
TEST_F(Files, WritingAfterReadingALineWritesAtTheNextLine) {
  put("rw.txt", "aaa\r\nbbb\r\nccc\r\n");
  pc::dos::File f;
  ASSERT_EQ(f.open("C:\\RW.TXT", pc::dos::File::Mode::ReadWrite), 0);
  std::string line;
  bool eof = false;
  ASSERT_EQ(f.readLine(line, eof), 0);
  // The first line with its CR LF takes offsets 0 to 4, so the write must cover 5 to 7, however
  // far ahead the reader got. The next two bytes, at 8 and 9, are the CR LF, and readLine goes on
  // at 10 with "ccc".
  ASSERT_EQ(f.write("BBB", 3), 0);
  char buf[3];
  ASSERT_EQ(f.readExact(buf, 2), 0);
  EXPECT_EQ(std::string(buf, 2), "\r\n");
  ASSERT_EQ(f.readLine(line, eof), 0);
  EXPECT_EQ(line, "ccc");
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(contents("rw.txt"), "aaa\r\nBBB\r\nccc\r\n");
}

TEST_F(Files, ErrorTexts) {
  EXPECT_EQ(pc::dos::dosErrorText(2), "File not found");
  EXPECT_EQ(pc::dos::dosErrorText(3), "Path not found");
  EXPECT_EQ(pc::dos::dosErrorText(5), "File access denied");
  EXPECT_EQ(pc::dos::dosErrorText(100), "Disk read error");
  EXPECT_EQ(pc::dos::dosErrorText(101), "Disk write error");
  EXPECT_EQ(pc::dos::dosErrorText(103), "File not open");
  // A code without a text of its own gives its number instead.
  EXPECT_EQ(pc::dos::dosErrorText(222), "DOS error 222");
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Files replaced whole: the old contents stay under the name until close() puts the new
// file in its place; a replacement dropped half way leaves nothing of itself.
class Replacing : public ::testing::Test {
 protected:
  support::ScratchFolder scratch{"pc_replace"};
  fs::path root = scratch.path();
  void SetUp() override {
    fs::create_directories(root / "Lord");
    std::ofstream(root / "Lord" / "Info.1", std::ios::binary) << "old\r\n";
    pc::config::Settings s;
    s.drive['C' - 'A'] = root.string();
    pc::run::reset(s);
  }
  std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Counts every name in Lord, hidden ones included, but not "." and "..", which the iterator
  // skips. SetUp leaves one, so a working file left behind would show as 2.
  std::size_t entries() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(root / "Lord"), fs::directory_iterator()));
  }
};

TEST_F(Replacing, TheOldFileStaysUntilClose) {
  pc::dos::File f;
  ASSERT_EQ(f.replace("C:\\LORD\\INFO.1"), 0);
  ASSERT_EQ(f.writeLine("new"), 0);
  EXPECT_EQ(contents(root / "Lord" / "Info.1"), "old\r\n");
  EXPECT_EQ(entries(), 1u) << "the new file has no name until it takes the old one's place";
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(contents(root / "Lord" / "Info.1"), "new\r\n") << "under the name as found";
  EXPECT_EQ(entries(), 1u);
}

TEST_F(Replacing, ADroppedReplacementLeavesTheOldFile) {
  {
    // The inner block ends without close(), so the destructor has to drop the replacement. Only
    // close() may put it in place.
    pc::dos::File f;
    ASSERT_EQ(f.replace("C:\\LORD\\INFO.1"), 0);
    ASSERT_EQ(f.writeLine("half"), 0);
  }
  EXPECT_EQ(contents(root / "Lord" / "Info.1"), "old\r\n");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(Replacing, ReplaceAppendStartsAsACopy) {
  pc::dos::File f;
  ASSERT_EQ(f.replaceAppend("C:\\LORD\\INFO.1"), 0);
  ASSERT_EQ(f.writeLine("more"), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(contents(root / "Lord" / "Info.1"), "old\r\nmore\r\n");
  // The copy needs an existing file to start from, so a missing one is an error here, while plain
  // replace creates it. The same object is used again after its close.
  EXPECT_EQ(f.replaceAppend("C:\\LORD\\NONE.DAT"), pc::dos::doserr::FileNotFound);
  EXPECT_EQ(f.replace("C:\\NOWHERE\\NONE.DAT"), pc::dos::doserr::PathNotFound);
  EXPECT_EQ(f.replace("C:\\LORD"), pc::dos::doserr::AccessDenied);  // a folder
  // The three failed calls above must leave nothing in the folder either.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(Replacing, ANewNameIsCreatedAndAFifoWrittenInPlace) {
  pc::dos::File f;
  ASSERT_EQ(f.replace("C:\\LORD\\NEW.DAT"), 0);
  ASSERT_EQ(f.writeLine("x"), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(contents(root / "Lord" / "NEW.DAT"), "x\r\n");

  const fs::path fifo = root / "Lord" / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // An ordinary blocking open for writing would wait here until a reader came and hang the test.
  // The call must return with an error instead.
  EXPECT_EQ(f.replace("C:\\LORD\\PIPE"), pc::dos::doserr::AccessDenied) << "nobody reads it";
  // Opening without blocking succeeds though nobody writes yet, so one thread can hold both ends
  // of the pipe.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(f.replace("C:\\LORD\\PIPE"), 0);
  ASSERT_EQ(f.writeLine("through"), 0);
  ASSERT_EQ(f.close(), 0);
  char buf[16] = {};
  // "through" is 7 bytes and CR LF adds 2. They wait in the pipe after the writer has closed, as
  // the reader is still open.
  EXPECT_EQ(::read(reader, buf, sizeof buf), 9);
  EXPECT_EQ(std::string(buf, 9), "through\r\n");
  ::close(reader);
  struct stat st {};
  // Looks at the name itself: it must still be the pipe, not an ordinary file moved into its
  // place.
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// How the old file stands, which the new one must keep (or write in place to keep).
struct Standing {
  const char* name;
  std::function<bool(const fs::path& file, const fs::path& folder)> setUp;  // false: skip
};
// GoogleTest finds this through the type's namespace and prints the case by name instead of as raw
// bytes.
void PrintTo(const Standing& c, std::ostream* os) { *os << c.name; }

// Joins the extended attributes into one string that can be compared, such as "user.lord=kept;".
std::string attributesOf(const fs::path& file) {
  char list[1024] = {};
  // On failure this is -1, so the loop doesn't run and the result is empty, the same as for a file
  // without attributes.
  const ssize_t n = ::listxattr(file.c_str(), list, sizeof list);
  std::string out;
  // The names lie one after another, each ended by a zero byte. Stepping by the length plus 1
  // lands on the next: from 0, "user.lord" leads to 10.
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(list + at)) + 1) {
    char value[256] = {};
    const ssize_t v = ::getxattr(file.c_str(), list + at, value, sizeof value);
    out += std::string(list + at) + "=" +
           std::string(value, v > 0 ? static_cast<std::size_t>(v) : 0) + ";";
  }
  return out;
}

const Standing kStandings[] = {
    {"OwnerGroupAndMode",
     [](const fs::path& f, const fs::path&) {
       support::setStanding(f, 2002, 2100, 0664);
       return true;
     }},
    {"SetIdBits",
     [](const fs::path& f, const fs::path&) {
       // Octal 02750 is 0750 plus the set-group-ID bit. Linux clears that bit when an executable
       // file changes owner, so on a new file the mode has to be set after the owner and group.
       support::setStanding(f, 2002, 2100, 02750);
       return true;
     }},
    {"AclEntry",
     [](const fs::path& f, const fs::path&) {
       // With a named user in the list, the group bits of the mode show the mask and not the
       // group's own entry. The mode alone can't prove the list was kept, so the test compares the
       // list too.
       return support::setAcl(f, "u::rw-,u:2001:rw-,g::r--,m::rw-,o::r--");
     }},
    {"Attribute",
     [](const fs::path& f, const fs::path&) {
       // The 4 is the length of "kept" without its ending zero. A file system without user
       // attributes makes the call fail, and the test is skipped.
       return ::setxattr(f.c_str(), "user.lord", "kept", 4, 0) == 0;
     }},
    {"FolderDefaultAclNotAdded",
     [](const fs::path&, const fs::path& folder) {
       // The file itself is left alone here. New files inherit a folder's default list, so a
       // replacement made in this folder would gain the entry for user 2001 unless it is taken
       // off.
       return support::setAcl(folder, "u::rwx,u:2001:rwx,g::r-x,m::rwx,o::r-x", true);
     }},
    {"HardLink",
     [](const fs::path& f, const fs::path& folder) {
       // Both names share one file. Moving a new file over Info.1 would leave other.lnk with the
       // old contents, so this case has to be written in place.
       fs::create_hard_link(f, folder / "other.lnk");
       return true;
     }},
};

class ReplacingKeeps : public Replacing, public ::testing::WithParamInterface<Standing> {};

TEST_P(ReplacingKeeps, EverythingButTheContents) {
  const fs::path file = root / "Lord" / "Info.1";
  if (!GetParam().setUp(file, root / "Lord"))
    GTEST_SKIP() << "the file system takes no such attribute";
  // Taken after setUp, so that what it changed is part of what must be kept.
  const support::Standing before = support::standingOf(file);
  const std::string acl = support::aclOf(file), attributes = attributesOf(file);
  // The first pass replaces "old" with one line. The second copies that line and adds another,
  // hence two lines at the end, and what is compared below must have survived both ways of
  // replacing.
  for (const bool append : {false, true}) {
    pc::dos::File f;
    ASSERT_EQ(append ? f.replaceAppend("C:\\LORD\\INFO.1") : f.replace("C:\\LORD\\INFO.1"), 0);
    ASSERT_EQ(f.writeLine("new"), 0);
    ASSERT_EQ(f.close(), 0);
  }
  EXPECT_EQ(contents(file), "new\r\nnew\r\n");
  EXPECT_EQ(support::standingOf(file), before);
  EXPECT_EQ(support::aclOf(file), acl);
  EXPECT_EQ(attributesOf(file), attributes);
  // Only the hard link case makes this second name. It must show the new contents too.
  if (fs::exists(root / "Lord" / "other.lnk")) {
    EXPECT_EQ(contents(root / "Lord" / "other.lnk"), "new\r\nnew\r\n");
  }
}

// The name becomes part of the test's name, so each entry in the table needs a unique one made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Replacing, ReplacingKeeps, ::testing::ValuesIn(kStandings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Replacing, WhatAGoneRunLeftIsRemovedAndALiveOnesIsNot) {
  const fs::path lord = root / "Lord";
  // Process ids beyond any pid_max are gone; process 1 lives.
  std::ofstream(lord / ".Info.1.new99999999-0") << "killed";
  // Here the number after "new" is that of a living process, so its file may still be in use and
  // has to stay.
  std::ofstream(lord / ".Info.1.new1-0") << "live";
  // The process is gone here as well, but the file belongs to another name, and replacing Info.1
  // must not touch it.
  std::ofstream(lord / ".Other.new99999999-0") << "another file's";
  pc::dos::File f;
  ASSERT_EQ(f.replace("C:\\LORD\\INFO.1"), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_FALSE(fs::exists(lord / ".Info.1.new99999999-0"));
  EXPECT_TRUE(fs::exists(lord / ".Info.1.new1-0"));
  EXPECT_TRUE(fs::exists(lord / ".Other.new99999999-0"));
}

TEST_F(Replacing, LinksAreFollowedAsFarAsTheKernelFollowsThem) {
  const fs::path lord = root / "Lord";
  // link0 -> link1 -> ... -> link<n-1> -> Info.1: n links in a row.
  auto chain = [&](int n) {
    // Clears the previous chain first, because creating a link under an existing name fails. The
    // rfind from position 0 is a test for the prefix, so Info.1 itself stays.
    for (const auto& e : fs::directory_iterator(lord))
      if (e.path().filename().string().rfind("link", 0) == 0) fs::remove(e.path());
    // With n = 2, link0 points to link1 and link1 to Info.1. The targets are relative, so they are
    // resolved within Lord.
    for (int i = 0; i < n; ++i)
      fs::create_symlink(i + 1 == n ? "Info.1" : "link" + std::to_string(i + 1),
                         lord / ("link" + std::to_string(i)));
  };
  chain(40);
  // Asks the kernel itself with a plain open, so that the limit expected of replace is the one in
  // force on this host.
  ASSERT_TRUE(std::ifstream(lord / "link0").good()) << "the kernel follows 40";
  pc::dos::File f;
  ASSERT_EQ(f.replace("C:\\LORD\\LINK0"), 0);
  ASSERT_EQ(f.writeLine("through forty"), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(contents(lord / "Info.1"), "through forty\r\n");
  // The new file took the place of Info.1 at the far end, and the link that was named is still a
  // link.
  EXPECT_TRUE(fs::is_symlink(lord / "link0"));
  chain(41);
  ASSERT_FALSE(std::ifstream(lord / "link0").good()) << "and no more";
  // One link more and the kernel gives up. Replace must give up too, and not follow the chain
  // further by its own means.
  EXPECT_EQ(f.replace("C:\\LORD\\LINK0"), pc::dos::doserr::PathNotFound);
}

}  // namespace
