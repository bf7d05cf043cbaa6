// Files by DOS names (looked up in names.cpp), opened for one access; DOS error numbers
// on failure.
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

// Opens, reads, writes and closes files on host descriptors and reports failures as DOS error
// numbers made from errno. Plain opens go through one helper that refuses folders, FIFOs and
// sockets before a descriptor is kept. Reading by lines fetches blocks into a read-ahead buffer,
// so the handle can stand ahead of the caller: the binary reads drain that buffer first, a write
// moves the handle back over it, and a seek discards it. Closing ends either the plain descriptor
// or a replacement in progress.
constexpr std::uint8_t CtrlZ = 0x1A;  // end of a DOS text file
constexpr std::size_t ReadAhead = 4096;

}  // namespace

// An errno without a case of its own becomes the caller's otherwise, so EIO gives DiskReadError
// from a read and DiskWriteError from a write.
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

}  // namespace

// The reads here call this before every ::read, also when they retry after EINTR, so a signal that
// interrupts a waiting read is served before the wait starts again.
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

File::File() = default;

File::~File() {
  if (fd_ < 0) return;
  // A replacement still open here is dropped, not finished: a new file takes the old one's place
  // only through close().
  if (replacement_) {
    detail::dropReplacement(*replacement_);
  } else {
    ::close(fd_);
  }
}

// Forgets the descriptor without closing it, so the caller must have closed it or handed it on
// first.
void File::reset() {
  fd_ = -1;
  replacement_.reset();
  pending_.clear();
  pendingPos_ = 0;
  atEnd_ = false;
}

namespace {

// Opened without waiting, so a FIFO nobody writes holds nothing up, then looked at: a
// folder is no file to DOS, and a FIFO or socket where a file is expected is refused.
std::uint16_t openFile(std::string_view dosName, int flags, bool create, int& fd) {
  // The look-up lasts until endLookUp, which is told of refusals here as well as failed opens. fd
  // is written only on success, so a File that fails to open stays closed.
  detail::startLookUp();
  std::uint16_t err = 0;
  const int f = detail::openName(dosName, flags | O_NONBLOCK | O_NOCTTY, create, err);
  struct stat st {};
  if (f >= 0 && ::fstat(f, &st) != 0) err = fromErrno(errno, doserr::AccessDenied);
  if (f >= 0 && err == 0 && S_ISDIR(st.st_mode)) err = doserr::AccessDenied;
  if (f >= 0 && err == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    std::string path;
    detail::writtenPath(dosName, path);
    detail::refuseNoFile(path, st);
    err = doserr::AccessDenied;
  }
  detail::endLookUp(dosName, err != 0);
  if (err != 0) {
    if (f >= 0) ::close(f);
    return err;
  }
  // A device reads and writes as it did, waiting.
  if (!S_ISREG(st.st_mode)) ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
  fd = f;
  return 0;
}

}  // namespace

std::uint16_t File::open(std::string_view dosName, Mode mode) {
  // Closing first also finishes a replacement still in progress, and leaves fd_ at -1 should the
  // new open fail.
  if (isOpen()) close();
  int flags = mode == Mode::Read ? O_RDONLY : mode == Mode::Write ? O_WRONLY : O_RDWR;
  return openFile(dosName, flags, false, fd_);
}

std::uint16_t File::create(std::string_view dosName) {
  if (isOpen()) close();
  return openFile(dosName, O_RDWR | O_TRUNC, true, fd_);
}

std::uint16_t File::append(std::string_view dosName) {
  if (isOpen()) close();
  if (std::uint16_t err = openFile(dosName, O_WRONLY, false, fd_)) return err;
  // The end is sought once and not held by O_APPEND, so a later seek moves where writes land.
  if (::lseek(fd_, 0, SEEK_END) < 0) return fromErrno(errno, doserr::AccessDenied);
  return 0;
}

std::uint16_t File::seek(std::uint32_t position) {
  if (!isOpen()) return doserr::FileNotOpen;
  // The read-ahead belongs to the old position. Clearing atEnd_ lets readLine read again after it
  // met the end or a Ctrl-Z.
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
    // The end of the file before n bytes is an error here, unlike in read: asking for 10 with 4
    // pending and 3 left in the file fills 7 and returns DiskReadError.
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
  // Pending bytes are returned on their own, so got can be less than n with more still in the
  // file. For n above 0, only a got of 0 with no error means the end.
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
  // For anything but a regular file bytes stays 0 and the call still succeeds, so the caller must
  // look at regular.
  if (regular) bytes = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

std::uint16_t File::reserve(std::uint32_t position, std::uint32_t n) {
  if (!isOpen()) return doserr::FileNotOpen;
  for (;;) {
    // Blocks are set aside without changing the file's size, so a full disk shows before the
    // write. n must be above 0, as fallocate answers 0 with EINVAL, which becomes DiskWriteError.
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
    // If readLine fetched 100 bytes and 30 were used, the handle goes back 70 and the write starts
    // at byte 30.
    if (::lseek(fd_, -back, SEEK_CUR) < 0) return fromErrno(errno, doserr::DiskWriteError);
  }
  pending_.clear();
  pendingPos_ = 0;
  auto* p = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  // A short write goes on with the rest. Unlike the reads, this loop does not serve stop requests
  // between parts.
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
        // The end is remembered, so later readLine calls do not ask the file again until a seek.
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
    // The line runs past this block: its part is already in line, and the next round fetches more.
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
  // A last line without a line end comes back with eof false, and the next call reports eof. For a
  // file holding just "ab", the calls give "ab" with false, then "" with true. An empty line that
  // has its line end returned above, with eof false.
  eof = !gotAny || line.empty();
  if (!gotAny) line.clear();
  return 0;
}

std::uint16_t File::writeLine(std::string_view text) {
  // Text and line end are joined first, so they go to write as one buffer.
  std::string record(text);
  record += "\r\n";
  return write(record.data(), record.size());
}

std::uint16_t File::close() {
  if (!isOpen()) return doserr::FileNotOpen;
  if (replacement_) {
    // finishReplacement closes the descriptor whether it succeeds or fails, so reset only has to
    // forget it.
    const std::uint16_t err = detail::finishReplacement(*replacement_);
    reset();
    return err;
  }
  int r = ::close(fd_);
  int e = errno;
  reset();
  // On Linux the descriptor is gone even when close reports EINTR, so that counts as closed and is
  // not tried again.
  if (r < 0 && e != EINTR) return fromErrno(e, doserr::DiskWriteError);
  return 0;
}

}  // namespace pc::dos
