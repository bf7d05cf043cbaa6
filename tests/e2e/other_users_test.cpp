// The drop file of a call run by another user than the one who owns LORD's folder or the
// file: written back wherever the file may be written, keeping its owner, group, mode,
// ACL and links; refused where it may not be, with a line for the sysop and the log.
#include <sys/stat.h>

#include "e2e/local_call.hpp"
#include "support/other_user.hpp"

namespace e2e {
namespace {

// The door runs as kCaller with group kBbs, so a file of kLord and kBbs with mode 0664 is open to
// it through the group bits.
constexpr uid_t kCaller = 2001, kLord = 2002;
constexpr gid_t kBbs = 2100;

struct Case {
  const char* name;
  uid_t folderUid;
  gid_t folderGid;
  mode_t folderMode;
  uid_t fileUid;
  gid_t fileGid;
  mode_t fileMode;
  const char* acl;   // the drop file's ACL; nullptr: none
  bool hardLink;     // a second name for the drop file in another folder
  bool writtenBack;  // the minutes come back; otherwise the file stays as it was
};
void PrintTo(const Case& s, std::ostream* os) { *os << s.name; }

// The cases separate replacing the file from writing in place. Renaming a new file over the old
// needs a writable folder, and in a sticky one (01777) the caller may not replace kLord's file,
// though mode 0666 lets it write there. In AclEntryForTheCaller the file's group is kLord, so only
// the entry u:2001:rw- opens it for writing. ReadOnlyOwnFile has a folder that would allow a
// replace, yet mode 0444 has to be respected and the file stays as it was.
const Case kCases[] = {
    {.name = "FolderNotWritableFileIs",
     .folderUid = 0,
     .folderGid = 0,
     .folderMode = 0755,
     .fileUid = kLord,
     .fileGid = kBbs,
     .fileMode = 0664,
     .acl = nullptr,
     .hardLink = false,
     .writtenBack = true},
    {.name = "NeitherWritable",
     .folderUid = 0,
     .folderGid = 0,
     .folderMode = 0755,
     .fileUid = 0,
     .fileGid = 0,
     .fileMode = 0644,
     .acl = nullptr,
     .hardLink = false,
     .writtenBack = false},
    {.name = "GroupFolderAndFile",
     .folderUid = kLord,
     .folderGid = kBbs,
     .folderMode = 0775,
     .fileUid = kLord,
     .fileGid = kBbs,
     .fileMode = 0664,
     .acl = nullptr,
     .hardLink = false,
     .writtenBack = true},
    {.name = "StickyFolderAnotherUsersFile",
     .folderUid = 0,
     .folderGid = 0,
     .folderMode = 01777,
     .fileUid = kLord,
     .fileGid = kBbs,
     .fileMode = 0666,
     .acl = nullptr,
     .hardLink = false,
     .writtenBack = true},
    {.name = "AclEntryForTheCaller",
     .folderUid = kLord,
     .folderGid = kBbs,
     .folderMode = 0775,
     .fileUid = kLord,
     .fileGid = kLord,
     .fileMode = 0644,
     .acl = "u::rw-,u:2001:rw-,g::r--,m::rw-,o::r--",
     .hardLink = false,
     .writtenBack = true},
    {.name = "HardLinked",
     .folderUid = kCaller,
     .folderGid = kBbs,
     .folderMode = 0755,
     .fileUid = kCaller,
     .fileGid = kBbs,
     .fileMode = 0644,
     .acl = nullptr,
     .hardLink = true,
     .writtenBack = true},
    {.name = "ReadOnlyOwnFile",
     .folderUid = kCaller,
     .folderGid = kBbs,
     .folderMode = 0755,
     .fileUid = kCaller,
     .fileGid = kBbs,
     .fileMode = 0444,
     .acl = nullptr,
     .hardLink = false,
     .writtenBack = false},
};

class AnotherUsersCall : public testing::TestWithParam<Case> {};

TEST_P(AnotherUsersCall, WritesTheDropFileBackWhereItMayAndSaysSoWhereNot) {
  const Case& s = GetParam();
  std::string why;
  const std::vector<std::string> asCaller = support::asUserArgs(kCaller, kBbs, why);
  if (asCaller.empty()) GTEST_SKIP() << why;
  LocalCall local;
  const fs::path drive = local.call.folder.drive(), lord = local.call.folder.lord();
  const fs::path info = lord / "INFO.1", log = drive / "calls.log";
  local.call.folder.write("INFO.1", local.call.drop.text());
  // LocalCall::start would otherwise write INFO.1 again, after the case has set its owner, mode
  // and ACL.
  local.call.writeDrop = false;
  support::setStanding(drive, 0, 0, 0755);
  support::setStanding(lord / "PLAYER.DAT", 0, 0, 0666);
  support::setStanding(local.keys, 0, 0, 0644);
  // Made ahead, since the caller cannot create a file in root's drive folder of mode 0755.
  std::ofstream{log};
  support::setStanding(log, 0, 0, 0666);
  support::setStanding(info, s.fileUid, s.fileGid, s.fileMode);
  // The ACL follows the mode, since a chmod on a file with an ACL changes its mask entry.
  if (s.acl != nullptr && !support::setAcl(info, s.acl)) GTEST_SKIP() << "no ACLs here";
  if (s.hardLink) {
    fs::create_directory(drive / "NODES");
    fs::create_hard_link(info, drive / "NODES" / "node1");
  }
  support::setStanding(lord, s.folderUid, s.folderGid, s.folderMode);
  // Taken after the ACL, whose mask shows as the mode's group bits: 0644 reads as 0664 once m::rw-
  // is set.
  const support::Standing before = support::standingOf(info);
  const std::string acl = support::aclOf(info);
  const std::string oldText = readBytes(info);

  DoorOptions options;
  options.env["DOORPC_LOG"] = log.string();
  DoorProcess& door = local.startUnder(asCaller, options);
  // Exit code 0 is expected in both outcomes: a refused write-back does not fail the call.
  ASSERT_EQ(door.wait(), 0) << door.errors();

  EXPECT_EQ(support::standingOf(info), before);
  EXPECT_EQ(support::aclOf(info), acl);
  EXPECT_EQ(hiddenNewFiles(lord), std::vector<std::string>{});
  const std::string ending = splitTabs(logLines(log).at(0)).at(4);
  if (s.writtenBack) {
    EXPECT_EQ(dropLines(readBytes(info)).at(9), "19200") << door.errors();
    EXPECT_EQ(ending, "visit done");
    if (s.hardLink) {
      // The second name shows the new text only if the file was written in place; a rename would
      // leave the old text under it.
      EXPECT_EQ(readBytes(drive / "NODES" / "node1"), readBytes(info));
    }
  } else {
    EXPECT_EQ(readBytes(info), oldText);
    EXPECT_NE(door.errors().find("INFO.1: could not be written back: File access denied (" +
                                 info.string() + ")"),
              std::string::npos)
        << door.errors();
    EXPECT_EQ(ending, "visit done, INFO.1 not written back (I/O error 5)");
  }
}

INSTANTIATE_TEST_SUITE_P(OtherUsers, AnotherUsersCall, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
