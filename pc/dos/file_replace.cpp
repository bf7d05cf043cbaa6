// Files written whole or not at all: a new file beside the old one, flushed and renamed
// over it. Devices, FIFOs and terminals are written in place, as no rename may turn them
// into plain files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "pc/dos/dos.hpp"
#include "pc/dos/replace.hpp"

namespace pc {

namespace detail {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

constexpr int MaxLinks = 40;  // as the kernel gives up on a chain of symbolic links
constexpr std::size_t CopyBlock = 65536;

// The new file's name: beside the target, hidden, told apart by process and count.
int createNewFile(const std::string& target, std::string& newPath) {
  static std::atomic<unsigned> count{0};
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (;;) {
    newPath = folder + "." + name + ".new" + std::to_string(::getpid()) + "-" +
              std::to_string(count++);
    const int fd = ::open(newPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

// The old contents into the new file; errno tells why when false.
bool copyContents(const std::string& from, int to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::string block(CopyBlock, '\0');
  bool ok = true;
  for (;;) {
    const ssize_t r = ::read(in, block.data(), block.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ok = false;
    if (r <= 0) break;
    if (!writeAll(to, block.data(), static_cast<std::size_t>(r))) {
      if (errno == 0) errno = ENOSPC;
      ok = false;
      break;
    }
  }
  const int e = errno;
  ::close(in);
  errno = e;
  return ok;
}

}  // namespace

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
  for (int hop = 0; hop < MaxLinks; ++hop) {
    struct stat st{};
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
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) {
      hostErrno = errno;
      return false;
    }
    link.resize(static_cast<std::size_t>(n));
    at = !link.empty() && link[0] == '/' ? link : folderOf(at) + "/" + link;
  }
  hostErrno = ELOOP;
  return false;
}

std::uint16_t openForReplacement(const std::string& path, bool keepContents, int& fd,
                                 std::string& newPath, std::string& target) {
  bool exists = false;
  int e = 0;
  if (!replacementTarget(path, target, exists, e)) return dosErrorOf(e, doserr::PathNotFound);
  struct stat st{};
  if (exists && ::stat(target.c_str(), &st) != 0) return dosErrorOf(errno, doserr::AccessDenied);
  if (!exists && keepContents) return doserr::FileNotFound;
  if (exists && S_ISDIR(st.st_mode)) return doserr::AccessDenied;  // DOS opens no folder as a file
  newPath.clear();

  if (exists && !S_ISREG(st.st_mode)) {
    // In place. A FIFO nobody reads is not waited for.
    const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (keepContents ? O_APPEND : 0);
    const int f = ::open(target.c_str(), flags);
    if (f < 0) return dosErrorOf(errno, doserr::AccessDenied);
    ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
    fd = f;
    return 0;
  }

  const int f = createNewFile(target, newPath);
  if (f < 0) {
    newPath.clear();
    return dosErrorOf(errno, doserr::AccessDenied);
  }
  if (exists) {
    ::fchmod(f, st.st_mode & 07777);
    // Run by root on another user's file, the file stays that user's; anyone else may
    // not give a file away, and then the new one stays theirs.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
      static_cast<void>(::fchown(f, st.st_uid, st.st_gid) == 0);
  }
  if (keepContents && !copyContents(target, f)) {
    const int err = errno;
    dropReplacement(f, newPath);
    newPath.clear();
    return dosErrorOf(err, doserr::DiskWriteError);
  }
  fd = f;
  return 0;
}

std::uint16_t finishReplacement(int fd, const std::string& newPath, const std::string& target) {
  int err = 0;
  if (!newPath.empty() && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err == 0 && !newPath.empty() && ::rename(newPath.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    if (!newPath.empty()) ::unlink(newPath.c_str());
    return dosErrorOf(err, doserr::DiskWriteError);
  }
  if (!newPath.empty()) {
    // The rename itself on the disk, so a crash does not bring the old file back.
    const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return 0;
}

void dropReplacement(int fd, const std::string& newPath) {
  ::close(fd);
  if (!newPath.empty()) ::unlink(newPath.c_str());
}

}  // namespace detail

std::uint16_t File::openReplacement(std::string_view dosName, bool keepContents) {
  if (isOpen()) close();
  std::string path;
  if (std::uint16_t err = hostPath(dosName, path)) return err;
  int fd = -1;
  std::string newPath, target;
  if (std::uint16_t err = detail::openForReplacement(path, keepContents, fd, newPath, target))
    return err;
  fd_ = fd;
  newPath_ = std::move(newPath);
  target_ = std::move(target);
  return 0;
}

std::uint16_t File::replace(std::string_view dosName) { return openReplacement(dosName, false); }

std::uint16_t File::replaceAppend(std::string_view dosName) { return openReplacement(dosName, true); }

}  // namespace pc
