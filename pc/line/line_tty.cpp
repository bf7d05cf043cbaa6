// Terminal backends: a host serial device or pty slave (tty:PATH), and a new
// pseudo-terminal whose slave a symlink names (pty:PATH).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc/config/setting_checks.hpp"
#include "pc/line/line.hpp"

namespace pc::line {
namespace {

speed_t speedFor(std::uint32_t baud) {
  switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}

void makeRaw(termios& t, std::uint32_t baud) {
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;  // modem lines are read, not obeyed
  if (speed_t s = speedFor(baud)) {
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
  }
}

class TtyLine : public FdLine {
 public:
  TtyLine(const LineOptions& options, int fd) : FdLine(options, fd, fd, true) {
    haveSaved_ = tcgetattr(fd, &saved_) == 0;
    if (haveSaved_) {
      termios raw = saved_;
      makeRaw(raw, options.baud);
      tcsetattr(fd, TCSANOW, &raw);
    }
    int bits = 0;
    modemLines_ = ioctl(fd, TIOCMGET, &bits) == 0;
    refreshSignals();
  }
  ~TtyLine() override {
    if (open_) {
      open_ = false;
      closeTransport(false);
    }
  }

 protected:
  void refreshSignals() override {
    int bits = 0;
    if (!modemLines_ || ioctl(inFd(), TIOCMGET, &bits) != 0) return;
    far_.dcd = bits & TIOCM_CAR;
    far_.cts = bits & TIOCM_CTS;
    far_.dsr = bits & TIOCM_DSR;
    far_.ri = bits & TIOCM_RNG;
  }
  void transportBreak(bool on) override { ioctl(inFd(), on ? TIOCSBRK : TIOCCBRK); }
  void closeTransport(bool hangUp) override {
    if (hangUp && modemLines_) {
      int dtr = TIOCM_DTR;
      ioctl(inFd(), TIOCMBIC, &dtr);  // the modem hangs up
    }
    if (haveSaved_) tcsetattr(inFd(), TCSANOW, &saved_);
    haveSaved_ = false;
    FdLine::closeTransport(hangUp);
  }

 private:
  termios saved_{};
  bool haveSaved_ = false;
  bool modemLines_ = false;
};

// The master side of a new pty. Linux shows POLLHUP on a master while no process has its
// slave open (once it has been opened at all), which is the carrier: up while the
// terminal program holds the slave, gone when it lets go.
class PtyLine : public FdLine {
 public:
  // The slave's name is there from the start; the terminal program is waited for when the
  // program opens the port.
  PtyLine(const LineOptions& options, int master, std::string link)
      : FdLine(options, master, master, true), link_(std::move(link)) {
    pending_ = true;
  }

  bool awaitFarSide(std::string& why, const WaitNotice& waiting) override {
    if (!pending_) return open_;
    if (waiting) waiting("a terminal program to open " + link_);
    for (;;) {
      pollfd p{inFd(), POLLIN, 0};
      poll(&p, 1, 0);
      if (!(p.revents & POLLHUP)) break;
      if (!detail::farSideWaitGoesOn()) {
        why = "no terminal opened " + config::detail::shownValue(link_) + ": stopped waiting";
        pending_ = false;
        farHangUp();
        return false;
      }
      usleep(20'000);
    }
    pending_ = false;
    return true;
  }
  ~PtyLine() override {
    if (open_) {
      open_ = false;
      closeTransport(false);
    }
    unlink(link_.c_str());
  }

 protected:
  void refreshSignals() override {
    if (pending_) return;
    pollfd p{inFd(), 0, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) sawHangup_ = true;
  }
  void fillInput() override {
    if (pending_) return;
    refreshSignals();
    FdLine::fillInput();
    // Everything the terminal wrote before it let go has been read: now it is gone.
    if (open_ && sawHangup_ && inputRoom() > 0) farHangUp();
  }

 private:
  std::string link_;
  bool sawHangup_ = false;
};

}  // namespace

std::unique_ptr<Line> openTtyLine(const std::string& path, const LineOptions& options,
                                  std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + config::detail::shownValue(path) + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!isatty(fd)) {
    close(fd);
    error = "cannot open " + path + ": not a terminal";
    return nullptr;
  }
  return std::make_unique<TtyLine>(options, fd);
}

std::unique_ptr<Line> openPtyLine(const std::string& path, const LineOptions& options,
                                  std::string& error) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = "cannot make " + config::detail::shownValue(path) + ": " + std::strerror(EEXIST);
      return nullptr;
    }
    unlink(path.c_str());  // a link left by an earlier run
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) close(master);
    return nullptr;
  }
  const char* slaveName = ptsname(master);
  // Open the slave once to set it raw; closing it again makes the master show POLLHUP
  // until the terminal program opens it.
  const int slave = slaveName ? open(slaveName, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0) {
    error = std::string("cannot open the pseudo-terminal: ") + std::strerror(errno);
    close(master);
    return nullptr;
  }
  termios t{};
  if (tcgetattr(slave, &t) == 0) {
    makeRaw(t, options.baud);
    tcsetattr(slave, TCSANOW, &t);
  }
  close(slave);
  if (symlink(slaveName, path.c_str()) != 0) {
    error = "cannot make " + config::detail::shownValue(path) + ": " + std::strerror(errno);
    close(master);
    return nullptr;
  }
  return std::make_unique<PtyLine>(options, master, path);
}

}  // namespace pc::line
