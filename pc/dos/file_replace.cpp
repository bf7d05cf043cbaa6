// Files written whole or not at all: a new file beside the old one, flushed and put in its
// place. Only where the new file can stand exactly as the old one stood (one link, owner,
// group, mode, ACL and attributes, a folder that takes it); otherwise, and for devices,
// FIFOs and terminals, the file is written in place.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/dos/dos.hpp"
#include "pc/dos/replace.hpp"

namespace pc::dos {

namespace detail {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

constexpr int MaxLinks = 40;  // as many links as the kernel follows in one name
constexpr std::size_t CopyBlock = 65536;
constexpr const char* NewTag = ".new";
// "." before the name, then NewTag, the process id and "-" with a count.
constexpr std::size_t NewNameExtra = 1 + 4 + 10 + 1 + 10;

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string hiddenPrefix(const std::string& target) {
  const std::string folder = folderOf(target);
  return (target.find('/') == std::string::npos ? "" : folder + "/") + "." + baseOf(target) +
         NewTag;
}

std::string hiddenName(const std::string& target) {
  static std::atomic<unsigned> count{0};
  return hiddenPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(count++);
}

// New files a killed run left beside the target in its folder (`dir`, open): those whose
// process is gone.
void removeStaleNewFiles(const std::string& target, int dir) {
  const std::string prefix = "." + baseOf(target) + NewTag;
  const std::string folder = folderOf(target);
  std::vector<std::string> stale;
  forEachEntry(dir, [&](std::string_view entry) {
    const std::string name(entry);
    if (name.compare(0, prefix.size(), prefix) != 0) return true;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return true;
    if (!std::all_of(rest.begin(), rest.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '-'; }))
      return true;
    const long pid = std::strtol(rest.c_str(), nullptr, 10);
    if (pid <= 0 || pid > INT_MAX || pid == ::getpid()) return true;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      stale.push_back(folder + "/" + name);
    return true;
  });
  for (const std::string& path : stale) ::unlink(path.c_str());
}

// The target's folder, open for its look, the stale files' scan and the flush of the
// rename; -1 when it cannot be opened.
int openFolder(const std::string& target) {
  return ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The names of a file's extended attributes (ACLs among them); false on a failure other
// than a file system without them.
bool attributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grew in between
    if (got < 0) return false;
    list.resize(static_cast<std::size_t>(got));
    break;
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return true;
}

// Every extended attribute of `from` on `to`, and none other (not the default ACL a
// folder hands a new file).
bool copyAttributes(int from, int to) {
  std::vector<std::string> names, theirs;
  if (!attributeNames(from, names) || !attributeNames(to, theirs)) return false;
  for (const std::string& name : theirs) {
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return false;
  }
  std::string value;
  for (const std::string& name : names) {
    const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (got < 0) return false;
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0)
      return false;
  }
  return true;
}

bool procFdsVisible() { return ::access("/proc/self/fd", X_OK) == 0; }

// A new file in the target's folder, created with no more than `mode`: unnamed where the
// file system can (a killed run then leaves nothing), else under a hidden name.
bool createNewFile(Replacement& r, mode_t mode) {
  const std::string folder = folderOf(r.target);
  if (procFdsVisible()) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
      r.fd = fd;
      r.unnamed = true;
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  for (;;) {
    r.newPath = hiddenName(r.target);
    const int fd = ::open(r.newPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      r.fd = fd;
      return true;
    }
    if (errno != EEXIST) {
      r.newPath.clear();
      return false;
    }
  }
}

void closeFolder(Replacement& r) {
  if (r.dir >= 0) ::close(r.dir);
  r.dir = -1;
}

void dropNewFile(Replacement& r) {
  if (r.fd >= 0) ::close(r.fd);
  if (!r.newPath.empty()) ::unlink(r.newPath.c_str());
  r.fd = -1;
  r.newPath.clear();
  r.unnamed = false;
}

// Whether a new file put over `target` can keep what the old one has apart from its
// contents, before anything is created.
bool replaceable(const Replacement& r, const struct stat& st) {
  if (st.st_nlink != 1) return false;  // a rename would part the other names from it
  if (!newFileNameFits(baseOf(r.target))) return false;
  struct stat dir {};
  if (r.dir < 0 || ::fstat(r.dir, &dir) != 0) return false;
  if (::faccessat(AT_FDCWD, folderOf(r.target).c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  // In a sticky folder only the file's or the folder's owner may put a file over it.
  const uid_t me = ::geteuid();
  if ((dir.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me && dir.st_uid != me) return false;
  return true;
}

// The new file beside the old one (`old`, open for writing), standing as it stands; false
// with nothing left behind when any of it cannot be done.
bool openBeside(Replacement& r, int old, const struct stat& st) {
  if (!replaceable(r, st)) return false;
  if (!createNewFile(r, st.st_mode & 0777)) return false;
  struct stat now {};
  bool ok = ::fstat(r.fd, &now) == 0;
  // The owner first: a change of owner clears the set-id bits the mode then puts back.
  if (ok && (now.st_uid != st.st_uid || now.st_gid != st.st_gid))
    ok = ::fchown(r.fd, now.st_uid != st.st_uid ? st.st_uid : static_cast<uid_t>(-1),
                  now.st_gid != st.st_gid ? st.st_gid : static_cast<gid_t>(-1)) == 0;
  if (ok) ok = copyAttributes(old, r.fd);
  if (ok) ok = ::fchmod(r.fd, st.st_mode & 07777) == 0;
  if (!ok) dropNewFile(r);
  r.mode = st.st_mode & 07777;
  return ok;
}

// Links an unnamed new file in under a hidden name, so it can be renamed over the target.
bool linkUnnamed(Replacement& r) {
  const std::string self = "/proc/self/fd/" + std::to_string(r.fd);
  for (;;) {
    r.newPath = hiddenName(r.target);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, r.newPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST) {
      r.newPath.clear();
      return false;
    }
  }
}

}  // namespace

bool newFileNameFits(const std::string& name) { return name.size() + NewNameExtra <= NAME_MAX; }

bool writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool replacementTarget(const std::string& path, std::string& target, bool& exists, int& hostErrno) {
  std::string at = path;
  for (int hop = 0; hop <= MaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        hostErrno = errno;
        return false;
      }
      exists = false;
      target = at;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      target = at;
      return true;
    }
    if (linkRefused(at, st)) {
      hostErrno = EACCES;
      return false;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) {
      hostErrno = errno;
      return false;
    }
    link.resize(static_cast<std::size_t>(n));
    at = !link.empty() && link[0] == '/' ? link : folderOf(at) + "/" + link;
  }
  refuseTooManyLinks(path);
  hostErrno = ELOOP;
  return false;
}

std::uint16_t openForReplacement(const std::string& path, bool keepContents, Replacement& r,
                                 bool createMissing) {
  r = Replacement{};
  // Opening the file itself for writing asks what DOS asks: may it be written at all. It
  // is also the descriptor written in place when a new file cannot stand for it. A FIFO
  // nobody reads is not waited for. The name itself is opened first, not followed: a link
  // is followed hop by hop to the file it leads to, which is the one replaced.
  const int flags =
      O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | (keepContents ? O_APPEND : 0);
  r.target = path;
  int old = ::open(path.c_str(), flags);
  if (old < 0 && errno == ELOOP) {
    bool exists = false;
    int e = 0;
    if (!replacementTarget(path, r.target, exists, e)) return dosErrorOf(e, doserr::PathNotFound);
    old = exists ? ::open(r.target.c_str(), flags) : -1;
    if (!exists) errno = ENOENT;
  }
  if (old < 0 && errno == ENOENT && createMissing && !keepContents) {
    r.dir = openFolder(r.target);
    if (r.dir >= 0) removeStaleNewFiles(r.target, r.dir);
    if (!createNewFile(r, 0666)) {
      const int e = errno;
      dropNewFile(r);
      closeFolder(r);
      return dosErrorOf(e, doserr::AccessDenied);
    }
    return 0;
  }
  if (old < 0) return dosErrorOf(errno, doserr::AccessDenied);
  struct stat st {};
  if (::fstat(old, &st) != 0) {
    const int err = errno;
    ::close(old);
    return dosErrorOf(err, doserr::AccessDenied);
  }
  if (S_ISREG(st.st_mode)) {
    r.dir = openFolder(r.target);
    if (r.dir >= 0) removeStaleNewFiles(r.target, r.dir);
    if (r.dir >= 0 && openBeside(r, old, st)) {
      ::close(old);
      r.copyOld = keepContents;
      return 0;
    }
  } else {
    ::fcntl(old, F_SETFL, ::fcntl(old, F_GETFL) & ~O_NONBLOCK);  // a device waits as before
  }
  r.fd = old;
  r.inPlace = true;
  r.cutAtEnd = S_ISREG(st.st_mode) && !keepContents;
  r.flush = S_ISREG(st.st_mode);
  r.mode = st.st_mode & 07777;
  return 0;
}

std::uint16_t copyOldContents(const Replacement& r) {
  struct Input {
    int fd;
    ~Input() {
      if (fd >= 0) ::close(fd);
    }
  } in{::open(r.target.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return dosErrorOf(errno, doserr::AccessDenied);
  std::string block(CopyBlock, '\0');
  for (;;) {
    actOnStopRequests();
    const ssize_t got = ::read(in.fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return dosErrorOf(errno, doserr::DiskReadError);
    if (got == 0) return 0;
    if (!writeAll(r.fd, block.data(), static_cast<std::size_t>(got)))
      return dosErrorOf(errno == 0 ? ENOSPC : errno, doserr::DiskWriteError);
  }
}

std::uint16_t finishReplacement(Replacement& r) {
  int err = 0;
  // A write by anyone but root takes the set-user-ID bit away (and set-group-ID with group
  // execute): they go back once the last byte is in.
  const bool setIds = (r.mode & (S_ISUID | S_ISGID)) != 0;
  if (r.inPlace) {
    // Written over the old bytes: what is left of them beyond the new end goes.
    if (r.cutAtEnd) {
      const off_t end = ::lseek(r.fd, 0, SEEK_CUR);
      if (end < 0 || ::ftruncate(r.fd, end) != 0) err = errno;
    }
    if (err == 0 && setIds) ::fchmod(r.fd, r.mode);  // not the file's owner: not ours to put back
    if (err == 0 && r.flush && ::fsync(r.fd) != 0) err = errno;
    if (::close(r.fd) != 0 && err == 0 && errno != EINTR) err = errno;
    r.fd = -1;
    closeFolder(r);
    return err == 0 ? 0 : dosErrorOf(err, doserr::DiskWriteError);
  }
  if (setIds && ::fchmod(r.fd, r.mode) != 0) err = errno;
  if (err == 0 && ::fsync(r.fd) != 0) err = errno;
  if (err == 0 && r.unnamed && !linkUnnamed(r)) err = errno;
  if (::close(r.fd) != 0 && err == 0 && errno != EINTR) err = errno;
  r.fd = -1;
  if (err == 0 && ::rename(r.newPath.c_str(), r.target.c_str()) != 0) err = errno;
  if (err != 0) {
    if (!r.newPath.empty()) ::unlink(r.newPath.c_str());
    r.newPath.clear();
    closeFolder(r);
    return dosErrorOf(err, doserr::DiskWriteError);
  }
  // The rename itself on the disk, so a crash does not bring the old file back.
  if (r.dir < 0) r.dir = openFolder(r.target);
  if (r.dir >= 0) ::fsync(r.dir);
  closeFolder(r);
  r.newPath.clear();
  return 0;
}

void dropReplacement(Replacement& r) {
  closeFolder(r);
  if (r.inPlace) {
    if (r.fd >= 0) ::close(r.fd);
    r.fd = -1;
    return;
  }
  dropNewFile(r);
}

}  // namespace detail

std::uint16_t File::openReplacement(std::string_view dosName, bool keepContents) {
  if (isOpen()) close();
  auto r = std::make_unique<Replacing>();
  detail::startLookUp();
  std::string path;
  std::uint16_t err = detail::writtenPath(dosName, path);
  // The name as written first. Run as root, a name with folders has each looked at, so
  // that no link planted on the way is followed.
  const bool folders = path.find('/') != std::string::npos;
  if (err == 0 && !(folders && ::geteuid() == 0))
    err = detail::openForReplacement(path, keepContents, *r, false);
  else if (err == 0)
    err = doserr::FileNotFound;
  // Not there as written: each folder looked at, the name matched without regard to case.
  if (err == doserr::FileNotFound || err == doserr::PathNotFound) {
    err = hostPath(dosName, path);
    if (err == 0) err = detail::openForReplacement(path, keepContents, *r, true);
  }
  detail::endLookUp(dosName, err != 0);
  if (err != 0) return err;
  fd_ = r->fd;
  replacement_ = std::move(r);
  // Copied once the file is ours, so a stop request half way drops the new file.
  if (replacement_->copyOld) {
    if (std::uint16_t err = detail::copyOldContents(*replacement_)) {
      detail::dropReplacement(*replacement_);
      reset();
      return err;
    }
  }
  return 0;
}

std::uint16_t File::replace(std::string_view dosName) { return openReplacement(dosName, false); }

std::uint16_t File::replaceAppend(std::string_view dosName) {
  return openReplacement(dosName, true);
}

}  // namespace pc::dos
