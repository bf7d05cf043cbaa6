// Files by DOS names: drive letters mapped to host folders, backslashes as separators,
// names matched without regard to case; DOS error numbers on failure.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "pc/config/settings.hpp"
#include "pc/dos/dos.hpp"
#include "pc/dos/replace.hpp"
#include "pc/hw.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/signal_requests.hpp"

namespace pc::dos {

namespace {

constexpr std::uint8_t CtrlZ = 0x1A;  // end of a DOS text file
constexpr std::size_t ReadAhead = 4096;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace

std::uint16_t detail::dosErrorOf(int e, std::uint16_t otherwise) {
  switch (e) {
    case ENOENT: return doserr::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return doserr::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBADF: return doserr::AccessDenied;  // the handle is ours: a mode it was not opened for
    case EMFILE:
    case ENFILE: return doserr::TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return doserr::DiskWriteError;
    default: return otherwise;
  }
}

namespace {

std::uint16_t fromErrno(int e, std::uint16_t otherwise) { return detail::dosErrorOf(e, otherwise); }

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool isDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` that `name` stands for: itself when it exists as written, else the
// first entry equal to it without regard to case; empty when there is none.
std::string matchEntry(const std::string& dir, const std::string& name) {
  if (name == "." || name == ".." || exists(join(dir, name))) return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return "";
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (sameName(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

void detail::actOnStopRequests() {
  if (hw::core::signalPending.load(std::memory_order_relaxed)) hw::core::serviceSignals();
}

std::string dosErrorText(std::uint16_t code) {
  switch (code) {
    case 0: return "No error";
    case doserr::FileNotFound: return "File not found";
    case doserr::PathNotFound: return "Path not found";
    case doserr::TooManyOpenFiles: return "Too many open files";
    case doserr::AccessDenied: return "File access denied";
    case doserr::InvalidHandle: return "Invalid file handle";
    case doserr::NotEnoughMemory: return "Not enough memory";
    case doserr::InvalidDrive: return "Invalid drive number";
    case doserr::DiskReadError: return "Disk read error";
    case doserr::DiskWriteError: return "Disk write error";
    case doserr::FileNotOpen: return "File not open";
    default: return "DOS error " + std::to_string(code);
  }
}

std::uint16_t hostPath(std::string_view dosName, std::string& out) {
  if (dosName.empty()) return doserr::FileNotFound;
  std::string base;
  std::string_view rest = dosName;
  if (dosName.size() >= 2 && dosName[1] == ':') {
    char letter = upper(dosName[0]);
    if (letter < 'A' || letter > 'Z') return doserr::PathNotFound;
    base = config::settings().drive[static_cast<std::size_t>(letter - 'A')];
    if (base.empty()) return doserr::PathNotFound;
    // No current folder per drive: a name after the colon starts at the drive's root.
    rest.remove_prefix(2);
  } else if (dosName[0] == '\\' || dosName[0] == '/') {
    base = "/";
  }

  std::vector<std::string> parts;
  std::string part;
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));

  std::string path = base;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    if (!isDir(path)) return doserr::PathNotFound;
    std::string entry = matchEntry(path, parts[i]);
    if (entry.empty()) {
      if (!last) return doserr::PathNotFound;
      entry = parts[i];  // a new file takes the name as given
    }
    path = join(path, entry);
  }
  if (path.empty()) path = ".";
  out = std::move(path);
  return 0;
}

File::File() = default;

File::~File() {
  if (fd_ < 0) return;
  if (replacement_) {
    detail::dropReplacement(*replacement_);
  } else {
    ::close(fd_);
  }
}

void File::reset() {
  fd_ = -1;
  replacement_.reset();
  pending_.clear();
  pendingPos_ = 0;
  atEnd_ = false;
}

namespace {

std::uint16_t openFile(std::string_view dosName, int flags, int& fd) {
  std::string path;
  if (std::uint16_t err = hostPath(dosName, path)) return err;
  int f = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (f < 0) return fromErrno(errno, doserr::AccessDenied);
  struct stat st {};
  if (::fstat(f, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(f);
    return doserr::AccessDenied;  // DOS opens no folder as a file
  }
  fd = f;
  return 0;
}

}  // namespace

std::uint16_t File::open(std::string_view dosName, Mode mode) {
  if (isOpen()) close();
  int flags = mode == Mode::Read ? O_RDONLY : mode == Mode::Write ? O_WRONLY : O_RDWR;
  return openFile(dosName, flags, fd_);
}

std::uint16_t File::create(std::string_view dosName) {
  if (isOpen()) close();
  return openFile(dosName, O_RDWR | O_CREAT | O_TRUNC, fd_);
}

std::uint16_t File::append(std::string_view dosName) {
  if (isOpen()) close();
  if (std::uint16_t err = openFile(dosName, O_WRONLY, fd_)) return err;
  if (::lseek(fd_, 0, SEEK_END) < 0) return fromErrno(errno, doserr::AccessDenied);
  return 0;
}

std::uint16_t File::seek(std::uint32_t position) {
  if (!isOpen()) return doserr::FileNotOpen;
  pending_.clear();
  pendingPos_ = 0;
  atEnd_ = false;
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
    return fromErrno(errno, doserr::DiskReadError);
  return 0;
}

std::uint16_t File::readExact(void* buffer, std::size_t n) {
  if (!isOpen()) return doserr::FileNotOpen;
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::size_t got = 0;
  // Bytes readLine read ahead come first.
  while (got < n && pendingPos_ < pending_.size())
    p[got++] = static_cast<std::uint8_t>(pending_[pendingPos_++]);
  while (got < n) {
    detail::actOnStopRequests();
    ssize_t r = ::read(fd_, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return fromErrno(errno, doserr::DiskReadError);
    }
    if (r == 0) return doserr::DiskReadError;
    got += static_cast<std::size_t>(r);
  }
  return 0;
}

std::uint16_t File::read(void* buffer, std::size_t n, std::size_t& got) {
  got = 0;
  if (!isOpen()) return doserr::FileNotOpen;
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (got < n && pendingPos_ < pending_.size())
    p[got++] = static_cast<std::uint8_t>(pending_[pendingPos_++]);
  if (got > 0 || n == 0) return 0;
  for (;;) {
    detail::actOnStopRequests();
    const ssize_t r = ::read(fd_, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return fromErrno(errno, doserr::DiskReadError);
    got = static_cast<std::size_t>(r);
    return 0;
  }
}

std::uint16_t File::size(std::uint64_t& bytes, bool& regular) {
  bytes = 0;
  regular = false;
  if (!isOpen()) return doserr::FileNotOpen;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fromErrno(errno, doserr::AccessDenied);
  regular = S_ISREG(st.st_mode);
  if (regular) bytes = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

std::uint16_t File::reserve(std::uint32_t position, std::uint32_t n) {
  if (!isOpen()) return doserr::FileNotOpen;
  for (;;) {
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(position),
                    static_cast<off_t>(n)) == 0)
      return 0;
    if (errno == EINTR) continue;
    // No way to reserve ahead (or not a file on a disk): the write finds out as before.
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == ESPIPE || errno == ENODEV) return 0;
    return fromErrno(errno, doserr::DiskWriteError);
  }
}

std::uint16_t File::truncate() {
  if (!isOpen()) return doserr::FileNotOpen;
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(fd_, at) != 0) return fromErrno(errno, doserr::DiskWriteError);
  return 0;
}

std::uint16_t File::write(const void* buffer, std::size_t n) {
  if (!isOpen()) return doserr::FileNotOpen;
  if (pendingPos_ < pending_.size()) {
    // Write where the reader stands, not where the read-ahead left the handle.
    off_t back = static_cast<off_t>(pending_.size() - pendingPos_);
    if (::lseek(fd_, -back, SEEK_CUR) < 0) return fromErrno(errno, doserr::DiskWriteError);
  }
  pending_.clear();
  pendingPos_ = 0;
  auto* p = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return fromErrno(errno, doserr::DiskWriteError);
    }
    if (r == 0) return doserr::DiskWriteError;
    done += static_cast<std::size_t>(r);
  }
  return 0;
}

std::uint16_t File::readLine(std::string& line, bool& eof) {
  line.clear();
  eof = false;
  if (!isOpen()) return doserr::FileNotOpen;
  bool gotAny = false;
  for (;;) {
    if (pendingPos_ == pending_.size()) {
      if (atEnd_) break;
      char buf[ReadAhead];
      detail::actOnStopRequests();
      ssize_t r = ::read(fd_, buf, sizeof buf);
      if (r < 0) {
        if (errno == EINTR) continue;
        return fromErrno(errno, doserr::DiskReadError);
      }
      if (r == 0) {
        atEnd_ = true;
        break;
      }
      pending_.assign(buf, static_cast<std::size_t>(r));
      pendingPos_ = 0;
    }
    gotAny = true;
    std::size_t i = pendingPos_;
    while (i < pending_.size() && pending_[i] != '\n' &&
           static_cast<std::uint8_t>(pending_[i]) != CtrlZ)
      ++i;
    line.append(pending_, pendingPos_, i - pendingPos_);
    if (i == pending_.size()) {
      pendingPos_ = i;
      continue;
    }
    if (pending_[i] == '\n') {
      pendingPos_ = i + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return 0;
    }
    // Ctrl-Z: the text ends here, whatever follows it.
    pending_.clear();
    pendingPos_ = 0;
    atEnd_ = true;
    break;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  eof = !gotAny || line.empty();
  if (!gotAny) line.clear();
  return 0;
}

std::uint16_t File::writeLine(std::string_view text) {
  std::string record(text);
  record += "\r\n";
  return write(record.data(), record.size());
}

std::uint16_t File::close() {
  if (!isOpen()) return doserr::FileNotOpen;
  if (replacement_) {
    const std::uint16_t err = detail::finishReplacement(*replacement_);
    reset();
    return err;
  }
  int r = ::close(fd_);
  int e = errno;
  reset();
  if (r < 0 && e != EINTR) return fromErrno(e, doserr::DiskWriteError);
  return 0;
}

}  // namespace pc::dos
