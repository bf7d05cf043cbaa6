#pragma once
// A program run as another user, for the tests that run as root: setpriv with numeric ids
// (no user is added to the machine), and the owners, modes and ACLs of the files such a
// user meets.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace support {

// setpriv's arguments (before the program) to run it as uid:gid, with gid as its only
// group. Empty, with `why` set, where that cannot be done (not root, no setpriv).
std::vector<std::string> asUserArgs(uid_t uid, gid_t gid, std::string& why);

// Owner, group and permission bits (07777) of a file; lstat when `link`.
struct Standing {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  nlink_t links = 0;
  bool operator==(const Standing&) const = default;
};
Standing standingOf(const std::filesystem::path& file);
void setStanding(const std::filesystem::path& file, uid_t uid, gid_t gid, mode_t mode);

// The file's access ACL in short text form ("u::rw-,u:2001:rw-,..."); "" when it has none.
std::string aclOf(const std::filesystem::path& file);
// Sets an access ACL from its text form (false when the file system takes none); with
// `folderDefault` the folder's default ACL instead.
bool setAcl(const std::filesystem::path& file, const std::string& text, bool folderDefault = false);

}  // namespace support
