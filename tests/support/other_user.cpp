/*
 * Builds the setpriv prefix that starts a program under other numeric ids, and reads or sets the
 * ownership, mode bits and ACLs of files by path. The functions share no state. The setpriv
 * arguments end in "--", so a program and its own arguments can be appended directly. Failures
 * come back as an empty value or false, except in setStanding, which throws.
 */
#include "support/other_user.hpp"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

std::vector<std::string> asUserArgs(uid_t uid, gid_t gid, std::string& why) {
  if (::geteuid() != 0) {
    why = "another user's run needs root";
    return {};
  }
  for (const char* path : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (::access(path, X_OK) != 0) continue;
    return {path, "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
            "--groups=" + std::to_string(gid), "--"};
  }
  why = "setpriv is not installed (util-linux)";
  return {};
}

Standing standingOf(const std::filesystem::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return {};
  return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), st.st_nlink};
}

void setStanding(const std::filesystem::path& file, uid_t uid, gid_t gid, mode_t mode) {
  // chown comes first because a change of owner can clear the set-user-ID and set-group-ID bits,
  // which chmod then puts back.
  if (::chown(file.c_str(), uid, gid) != 0 || ::chmod(file.c_str(), mode) != 0)
    throw std::filesystem::filesystem_error("chown/chmod", file,
                                            std::error_code(errno, std::generic_category()));
}

std::string aclOf(const std::filesystem::path& file) {
  acl_t acl = acl_get_file(file.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return "";
  std::string text;
  // A result of 0 means the mode bits express the whole ACL, so a plain 0644 file yields "".
  if (acl_equiv_mode(acl, nullptr) != 0) {  // more than the mode bits say
    char* t = acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    if (t != nullptr) text = t;
    acl_free(t);
  }
  acl_free(acl);
  return text;
}

bool setAcl(const std::filesystem::path& file, const std::string& text, bool folderDefault) {
  acl_t acl = acl_from_text(text.c_str());
  if (acl == nullptr) return false;
  const bool ok =
      acl_set_file(file.c_str(), folderDefault ? ACL_TYPE_DEFAULT : ACL_TYPE_ACCESS, acl) == 0;
  acl_free(acl);
  return ok;
}

}  // namespace support
