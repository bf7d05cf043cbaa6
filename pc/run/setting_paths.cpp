// The folders and files the settings name, looked at before anything starts, so that a
// mistyped path is told at once instead of showing up as a missing drop file or a screen
// dump that never comes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "pc/config/setting_checks.hpp"
#include "pc/config/settings.hpp"
#include "pc/dos.hpp"
#include "pc/dos/replace.hpp"
#include "pc/run/machine.hpp"

namespace pc::run::detail {

namespace {

bool checkScreen(const std::string& path, std::string& error) {
  const std::string shown = "DOORPC_SCREEN: " + config::detail::shownValue(path);
  std::string target;
  bool exists = false;
  int e = 0;
  if (!dos::detail::replacementTarget(path, target, exists, e)) {
    error = shown + ": " + std::strerror(e);
    return false;
  }
  struct stat st {};
  if (exists && ::stat(target.c_str(), &st) != 0) {
    error = shown + ": " + std::strerror(errno);
    return false;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    error = shown + " is a folder";
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, FIFO or terminal is written in place.
    if (::access(target.c_str(), W_OK) == 0) return true;
    error = shown + " cannot be written: " + std::strerror(errno);
    return false;
  }
  // A file is written under a hidden name beside itself and renamed, so the name must
  // leave room for that one; a new file needs a folder that takes it, an old one must be
  // writable (it is written in place where its folder takes no new file).
  const std::size_t slash = target.rfind('/');
  if (!dos::detail::newFileNameFits(slash == std::string::npos ? target
                                                               : target.substr(slash + 1))) {
    error = shown + ": the name is too long for its new file beside it";
    return false;
  }
  if (exists) {
    if (::access(target.c_str(), W_OK) == 0) return true;
    error = shown + " cannot be written: " + std::strerror(errno);
    return false;
  }
  const std::string folder = dos::detail::folderOf(target);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
    error = shown + ": the folder " + config::detail::shownValue(folder) + " does not exist";
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = shown + ": the folder " + config::detail::shownValue(folder) +
            " cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool checkSettingPaths(const config::Settings& s, std::string& error) {
  for (std::size_t d = 0; d < s.drive.size(); ++d) {
    const std::string& folder = s.drive[d];
    if (folder.empty()) continue;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = std::string("DOORPC_DRIVE_") + static_cast<char>('A' + d) + ": " +
              config::detail::shownValue(folder) + " is not a folder";
      return false;
    }
  }
  return s.screen.empty() || checkScreen(s.screen, error);
}

}  // namespace pc::run::detail
