// The PC keyboard: a queue of PC keys filled from the host (standard input, or the
// DOORPC_KEYS file or FIFO) through the terminal decoder, and the line input on top.
//
// When the key source ends (end of a pipe or file, a terminal gone, a FIFO whose writers
// have all gone) on a run without a line, nothing can answer the program any more: a
// wait for a key ends the program as SIGTERM does. With a line, readKey goes on waiting in
// idle as a door waits for its caller, and a FIFO is read again by its next writer.
// readLine returns what was typed so far at the end of a pipe or file, so a scripted run
// of a line dialogue ends rather than hangs.
#include "pc/keyboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "pc/console.hpp"
#include "pc/display.hpp"
#include "pc/idle.hpp"
#include "pc/internal.hpp"
#include "pc/key_decoder.hpp"
#include "pc/machine.hpp"
#include "pc/run_report.hpp"
#include "pc/settings.hpp"

namespace pc::keyboard {
namespace {

constexpr std::int64_t EscTimeoutNs = 30'000'000;  // a lone Esc: no byte after it this long
constexpr std::int64_t PollFlushNs = 20'000'000;   // a busy keyPressed loop still shows output
constexpr std::size_t QueueLimit = 65536;          // stop reading a flood until it is used
constexpr std::size_t LineLimit = 255;             // the longest text the system holds

struct Source {
  int fd = -1;
  bool own = false;      // ours to close (not standard input)
  std::string fifo;      // the FIFO's path, opened again when its writers have gone
  bool ended = true;     // nothing more will come
  bool gone = false;     // at its end: ended, or a FIFO without a writer just now
  bool termSaved = false;
  termios savedTerm{};
};

Source source;
detail::KeyDecoder::Keys queue;
detail::KeyDecoder decoder;
std::int64_t lastByteNs = 0;
std::int64_t lastFlushNs = 0;
// Set when idle's poll saw no key: a key check just after it need not ask again.
constexpr std::int64_t QuietNs = 1'000'000;
std::int64_t quietSinceNs = 0;
bool quiet = false;

std::int64_t nowNs() { return monotonicNs(); }

void feed(std::string_view bytes) {
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), queue);
  lastByteNs = nowNs();
}

void endInput() {
  source.ended = true;
  source.gone = true;
  decoder.flush(queue);
  if (source.own && source.fd >= 0) close(source.fd);
  source.fd = -1;
  source.own = false;
  source.fifo.clear();
}

// The last writer has closed the FIFO. A descriptor opened anew in its place shows
// nothing until a next writer comes, where the old one would show the hang-up forever.
void fifoWritersGone() {
  const int fresh = open(source.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fresh < 0 || dup3(fresh, source.fd, O_CLOEXEC) < 0) {
    if (fresh >= 0) close(fresh);
    endInput();
    return;
  }
  close(fresh);
  source.gone = true;
  decoder.flush(queue);
}

bool lineWired() {
  for (const std::string& com : settings().com)
    if (!com.empty()) return true;
  return false;
}

// The program wants a key that can never come.
void checkInputEnd() {
  if (source.gone && queue.empty() && !decoder.pending() && !lineWired()) detail::consoleInputEnded();
}

// Reads what the source has now, never blocking.
void readAvailable() {
  while (!source.ended && source.fd >= 0 && queue.size() < QueueLimit) {
    pollfd p{source.fd, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    char buf[4096];
    ssize_t n = read(source.fd, buf, sizeof buf);
    if (n > 0) {
      source.gone = false;
      feed(std::string_view(buf, static_cast<std::size_t>(n)));
      // A FIFO is asked once more: its last writer may have gone after writing.
      if (static_cast<std::size_t>(n) < sizeof buf && source.fifo.empty()) return;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n == 0 && !source.fifo.empty()) {
      fifoWritersGone();
      return;
    }
    endInput();  // end of file, or the terminal is gone (EIO)
  }
}

void flushStaleSequence() {
  if (decoder.pending() && (source.ended || nowNs() - lastByteNs >= EscTimeoutNs))
    decoder.flush(queue);
}

bool available();

bool exhausted() { return source.ended && queue.empty() && !decoder.pending(); }

std::uint8_t take() {
  std::uint8_t k = queue.front();
  queue.pop_front();
  return k;
}

// The next key, waiting for it; none when the input has ended and nothing is left, if
// the caller wants to know.
std::optional<std::uint8_t> nextKey(bool stopAtEnd) {
  for (;;) {
    if (available()) return take();
    if (stopAtEnd && exhausted()) return std::nullopt;
    checkInputEnd();
    detail::consoleFlush();
    pc::idle();
  }
}

bool available() {
  if (!quiet || nowNs() - quietSinceNs >= QuietNs) {
    quiet = false;
    readAvailable();
  }
  flushStaleSequence();
  std::int64_t now = nowNs();
  if (now - lastFlushNs >= PollFlushNs) {
    lastFlushNs = now;
    detail::consoleFlush();
  }
  return !queue.empty();
}

}  // namespace

bool keyPressed() {
  if (available()) return true;
  checkInputEnd();
  return false;
}

std::uint8_t readKey() {
  detail::consoleFlush();
  return *nextKey(false);
}

std::string readLine() {
  std::string line;
  detail::consoleFlush();
  for (;;) {
    std::optional<std::uint8_t> key = nextKey(true);
    if (!key) return line;
    switch (*key) {
      case 0:  // an extended key: its scan code follows and means nothing here
        nextKey(true);
        break;
      case 13:
        console::writeChar('\r');
        console::writeChar('\n');
        return line;
      case 8:
        if (!line.empty()) {
          line.pop_back();
          console::write("\b \b");
        }
        break;
      default:
        if (*key >= 32 && line.size() < LineLimit) {
          line += static_cast<char>(*key);
          console::writeChar(*key);
        }
        break;
    }
  }
}

}  // namespace pc::keyboard

namespace pc::detail {

using keyboard::source;

bool keyboardOpen(KeySource kind, const std::string& path, std::string& error) {
  keyboardClose();
  switch (kind) {
    case KeySource::None:
      return true;
    case KeySource::Stdin:
    case KeySource::StdinTerminal:
      source.fd = STDIN_FILENO;
      source.ended = false;
      if (kind == KeySource::StdinTerminal && isatty(STDIN_FILENO) &&
          tcgetattr(STDIN_FILENO, &source.savedTerm) == 0) {
        // Each key at once and no echo of the terminal's own; Ctrl-C still interrupts.
        termios t = source.savedTerm;
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        t.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) source.termSaved = true;
      }
      return true;
    case KeySource::File:
      break;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "DOORPC_KEYS: cannot open " + detail::shownValue(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st{};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    error = "DOORPC_KEYS: " + detail::shownValue(path) + " is a folder";
    return false;
  }
  source.fd = fd;
  source.own = true;
  source.ended = false;
  if (S_ISFIFO(st.st_mode)) source.fifo = path;
  return true;
}

void keyboardClose() {
  if (source.termSaved) tcsetattr(STDIN_FILENO, TCSANOW, &source.savedTerm);
  source.termSaved = false;
  if (source.own && source.fd >= 0) close(source.fd);
  source.fd = -1;
  source.own = false;
  source.fifo.clear();
  source.ended = true;
  source.gone = false;
}

void keyboardClear() {
  keyboardClose();
  keyboard::queue.clear();
  keyboard::decoder.reset();
  keyboard::quiet = false;
}

int keyboardFd() {
  if (source.ended || keyboard::queue.size() >= keyboard::QueueLimit) return -1;
  return source.fd;
}

void keyboardService() {
  keyboard::quiet = false;
  keyboard::readAvailable();
}

void keyboardQuiet() {
  keyboard::quiet = true;
  keyboard::quietSinceNs = keyboard::nowNs();
}

void keyboardTakeBurst(std::string_view bytes) {
  keyboard::feed(bytes);
  keyboard::decoder.flush(keyboard::queue);
}

// An Esc with nothing after it becomes a key once the rest of a sequence is overdue: the
// program must look again then, however long it meant to sleep.
std::int64_t keyboardDeadlineNs() {
  keyboard::flushStaleSequence();
  if (!keyboard::decoder.pending()) return 0;
  return keyboard::lastByteNs + keyboard::EscTimeoutNs;
}

}  // namespace pc::detail
