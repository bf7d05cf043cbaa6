// The ws: line's Unix socket.
#include "pc/line/web/unix_listener.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/config/setting_checks.hpp"
#include "pc/config/sysop_stream.hpp"

namespace pc::line::web {
namespace {

using config::detail::shownValue;

// False for an empty path, and for one that leaves no room for a closing NUL: with the 108 bytes
// of sun_path on Linux, 107 characters still fit. The NUL itself comes from the zeroing, as memcpy
// copies just the characters.
bool addressOf(const std::string& path, sockaddr_un& a) {
  a = sockaddr_un{};
  a.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.data(), path.size());
  return true;
}

// Somebody listens there now.
bool live(const sockaddr_un& a) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  int rc;
  do rc = connect(probe, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  while (rc < 0 && errno == EINTR);
  const bool answered = rc == 0 || errno == EAGAIN;  // EAGAIN: its backlog is full
  ::close(probe);
  return answered;
}

}  // namespace

int unixListener(const std::string& path, ino_t& inode, std::string& error) {
  const std::string shown = "unix:" + shownValue(path);
  sockaddr_un a;
  if (!addressOf(path, a)) {
    error = "bad socket path \"" + shown + "\" (1 to " + std::to_string(sizeof a.sun_path - 1) +
            " characters)";
    return -1;
  }
  struct stat st {};
  // lstat, so that a symbolic link is judged as itself: it is no socket and is refused, not
  // followed.
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = "cannot listen on " + shown + ": something else than a socket is there";
      return -1;
    }
    if (live(a)) {
      error = "cannot listen on " + shown + ": another program listens there";
      return -1;
    }
    ::unlink(path.c_str());  // left by a run that is gone
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "cannot listen on " + shown + ": " + std::strerror(errno);
    return -1;
  }
  // Made for the owner and the group (the proxy's) alone from its first moment.
  const mode_t saved = umask(0117);
  // bind makes the file with 0777 less the umask: 0777 & ~0117 = 0660. The umask belongs to the
  // whole process, so it is put back straight after.
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  umask(saved);
  // The steps stop at the first that fails, and its errno goes into the message before unlink or
  // close can change it.
  if (!bound || chmod(path.c_str(), 0660) != 0 || listen(fd, 64) != 0) {
    error = "cannot listen on " + shown + ": " + std::strerror(errno);
    // If bind failed, whatever is at the path was not made here and stays.
    if (bound) ::unlink(path.c_str());
    ::close(fd);
    return -1;
  }
  // Kept by the caller for removeUnixListener, which compares it with the file then at the path.
  inode = lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  return fd;
}

void removeUnixListener(const std::string& path, ino_t inode) {
  struct stat there {};
  // Another run's socket that replaced ours stays.
  if (lstat(path.c_str(), &there) == 0 && S_ISSOCK(there.st_mode) && there.st_ino == inode)
    ::unlink(path.c_str());
}

}  // namespace pc::line::web
