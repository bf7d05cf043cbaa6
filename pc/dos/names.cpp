// DOS names to host paths: drive letters through DOORPC_DRIVE_x, backslashes as
// separators, each component matched without regard to case. An open tries the name as
// written first, which is what the look-up finds whenever it is there; only where it is
// not is each folder on the way looked at, once.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "pc/config/ascii_case.hpp"
#include "pc/config/settings.hpp"
#include "pc/dos/dos.hpp"
#include "pc/dos/replace.hpp"

namespace pc::dos {
namespace {

using config::detail::asciiUpper;
using config::detail::sameIgnoringCase;

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// A DOS name taken apart: the host folder it starts from ("" the current one) and its
// components.
struct NameParts {
  std::string base;
  std::vector<std::string> parts;
};

std::uint16_t splitName(std::string_view dosName, NameParts& n) {
  if (dosName.empty()) return doserr::FileNotFound;
  std::string_view rest = dosName;
  if (dosName.size() >= 2 && dosName[1] == ':') {
    const char letter = asciiUpper(dosName[0]);
    if (letter < 'A' || letter > 'Z') return doserr::PathNotFound;
    n.base = config::settings().drive[static_cast<std::size_t>(letter - 'A')];
    if (n.base.empty()) return doserr::PathNotFound;
    // No current folder per drive: a name after the colon starts at the drive's root.
    rest.remove_prefix(2);
  } else if (dosName[0] == '\\' || dosName[0] == '/') {
    n.base = "/";
  }
  std::string part;
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) n.parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) n.parts.push_back(std::move(part));
  return 0;
}

std::string asWritten(const NameParts& n) {
  std::string path = n.base;
  for (const std::string& p : n.parts) path = join(path, p);
  return path.empty() ? "." : path;
}

// A folder on the way that could not be looked at: one that is not there (or is no
// folder) is a path not found; a disk that fails to answer is a read error, not that.
std::uint16_t folderError(int e) { return e == EIO ? doserr::DiskReadError : doserr::PathNotFound; }

bool runAsRoot() {
  static const bool root = ::geteuid() == 0;
  return root;
}

// The entry of `dir` that `name` stands for without regard to case: the name itself when
// the folder holds it as written, else the first entry equal to it in directory order;
// "" when there is none, with `err` the errno of a folder that could not be read (0 when
// it was).
std::string scanFolder(const std::string& dir, const std::string& name, int& err) {
  err = 0;
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return "";
  }
  std::string found;
  const bool read = detail::forEachEntry(fd, [&](std::string_view entry) {
    if (entry == name) {
      found = entry;
      return false;
    }
    if (found.empty() && sameIgnoringCase(entry, name)) found = entry;
    return true;
  });
  if (!read) err = errno;
  ::close(fd);
  return found;
}

// The folder the first `count` components lead to from the name's base, in `at`, each
// component looked at once (a link twice: itself, then where it leads).
std::uint16_t walkFolders(const NameParts& n, std::size_t count, std::string& at) {
  at = n.base;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& part = n.parts[i];
    std::string next = join(at, part);
    if (part == "." || part == "..") {
      at = std::move(next);
      continue;
    }
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT) return folderError(errno);
      int err = 0;
      const std::string entry = scanFolder(at, part, err);
      if (entry.empty()) return folderError(err);
      next = join(at, entry);
      if (::lstat(next.c_str(), &st) != 0) return folderError(errno);
    }
    if (S_ISLNK(st.st_mode)) {
      if (std::uint16_t err = detail::checkLink(next)) return err;
      if (::stat(next.c_str(), &st) != 0) {
        if (errno == ELOOP) detail::refuseTooManyLinks(next);
        return folderError(errno);
      }
    }
    if (!S_ISDIR(st.st_mode)) return doserr::PathNotFound;
    at = std::move(next);
  }
  return 0;
}

// The path of the name's last component in `folder`: as written where it is there, else
// the entry that matches it without regard to case, else as written (a new file).
std::string lastInFolder(const std::string& folder, const std::string& name) {
  const std::string written = join(folder, name);
  struct stat st {};
  if (name == "." || name == ".." || ::lstat(written.c_str(), &st) == 0) return written;
  int err = 0;
  const std::string entry = scanFolder(folder, name, err);
  return entry.empty() ? written : join(folder, entry);
}

// The open as the kernel looks the path up; run as root, with no symbolic link followed
// on the way (a link makes the caller look at each one).
int openDirect(const std::string& path, int flags) {
  if (!runAsRoot()) return ::open(path.c_str(), flags | O_CLOEXEC);
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) errno = ELOOP;
  return static_cast<int>(fd);
}

// Run as root: the last component looked at before it is opened, so that a link planted
// there is not followed.
int openChecked(const std::string& path, int flags, std::uint16_t& err) {
  if (runAsRoot()) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if ((err = detail::checkLink(path)) != 0) return -1;
    }
  }
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) err = detail::dosErrorOf(errno, doserr::AccessDenied);
  return fd;
}

// A path for the sysop's line: absolute, so it says where whatever the current folder.
std::string shownPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string dir = cwd;
  std::string_view rest = path;
  while (rest.rfind("./", 0) == 0) rest.remove_prefix(2);
  return join(dir, std::string(rest));
}

struct Refusal {
  std::string name;  // as the program named the file
  std::string text;
  bool noFile = false;
};
std::vector<Refusal> refusals;
Refusal pending;  // said by the look-up, kept for the name once the open fails

}  // namespace

namespace detail {

bool forEachEntry(int dirFd, const std::function<bool(std::string_view)>& take) {
  alignas(dirent64) char buffer[8192];
  for (;;) {
    const ssize_t got = ::getdents64(dirFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      if (!take(e->d_name)) return true;
    }
  }
}

void refuseNoFile(const std::string& path, const struct stat& st) {
  pending.text = shownPath(path) + " is not a file" +
                 (S_ISFIFO(st.st_mode)   ? " (a FIFO)"
                  : S_ISSOCK(st.st_mode) ? " (a socket)"
                                         : "");
  pending.noFile = true;
}

void refuseTooManyLinks(const std::string& path) {
  pending.text = shownPath(path) + ": more than 40 symbolic links on the way";
  pending.noFile = false;
}

bool plantedLink(const struct stat& link, const struct stat& folder) {
  if (!runAsRoot() || link.st_uid == 0) return false;
  if ((folder.st_mode & S_IWOTH) != 0) return true;
  if (folder.st_uid == link.st_uid && (folder.st_mode & S_IWUSR) != 0) return true;
  return folder.st_gid == link.st_gid && (folder.st_mode & S_IWGRP) != 0;
}

bool linkRefused(const std::string& path, const struct stat& link) {
  if (!runAsRoot() || link.st_uid == 0) return false;
  struct stat folder {};
  if (::stat(folderOf(path).c_str(), &folder) != 0 || !plantedLink(link, folder)) return false;
  pending.text = shownPath(path) + " is a link of user " + std::to_string(link.st_uid) +
                 " in a folder that user can write: not followed, as the program runs as root";
  pending.noFile = false;
  return true;
}

std::uint16_t checkLink(const std::string& path) {
  if (!runAsRoot()) return 0;
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return 0;
  return linkRefused(path, link) ? doserr::AccessDenied : 0;
}

void startLookUp() { pending = Refusal{}; }

void endLookUp(std::string_view name, bool refused) {
  std::erase_if(refusals, [&](const Refusal& r) { return r.name == name; });
  if (refused && !pending.text.empty()) {
    pending.name = name;
    refusals.push_back(pending);
  }
  pending = Refusal{};
}

int openName(std::string_view dosName, int flags, bool create, std::uint16_t& err) {
  NameParts n;
  if ((err = splitName(dosName, n)) != 0) return -1;
  const std::string written = asWritten(n);
  int fd = openDirect(written, flags);
  if (fd >= 0) return fd;
  // Anything but a name not there as written (or a link, run as root) is the file's own
  // answer; a look at each folder would find the same file.
  if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
    err = dosErrorOf(errno, doserr::AccessDenied);
    if (errno == ENXIO) {
      struct stat st {};
      if (::stat(written.c_str(), &st) == 0) refuseNoFile(written, st);
    }
    return -1;
  }
  if (n.parts.empty()) return openChecked(written, flags, err);
  std::string folder;
  if ((err = walkFolders(n, n.parts.size() - 1, folder)) != 0) return -1;
  const std::string path = lastInFolder(folder, n.parts.back());
  fd = openChecked(path, flags, err);
  if (fd < 0 && create && err == doserr::FileNotFound) {
    err = 0;
    fd = openChecked(path, flags | O_CREAT, err);
  }
  if (fd < 0 && errno == ELOOP && pending.text.empty()) refuseTooManyLinks(path);
  return fd;
}

}  // namespace detail

std::string detail::whyRefused(std::string_view name) {
  for (const Refusal& r : refusals)
    if (r.name == name) return r.text;
  return "";
}

bool refusedAsNoFile(std::string_view name) {
  for (const Refusal& r : refusals)
    if (r.name == name) return r.noFile;
  return false;
}

std::string detail::shownName(std::string_view name) {
  std::string shown(name);
  if (name.size() >= 2 && name[1] == ':') return shown;
  for (char& c : shown)
    if (c == '\\') c = '/';
  return shown;
}

std::uint16_t hostPath(std::string_view dosName, std::string& out) {
  NameParts n;
  if (std::uint16_t err = splitName(dosName, n)) return err;
  if (n.parts.empty()) {
    out = n.base.empty() ? "." : n.base;
    return 0;
  }
  std::string folder;
  if (std::uint16_t err = walkFolders(n, n.parts.size() - 1, folder)) return err;
  out = lastInFolder(folder, n.parts.back());
  return 0;
}

std::uint16_t detail::writtenPath(std::string_view dosName, std::string& out) {
  NameParts n;
  if (std::uint16_t err = splitName(dosName, n)) return err;
  out = asWritten(n);
  return 0;
}

}  // namespace pc::dos
