// The PC keyboard: a queue of PC keys filled from the host (standard input, or the
// DOORPC_KEYS file or FIFO) through the terminal decoder, and the line input on top.
//
// When the key source ends (end of a pipe or file, a terminal gone, a FIFO whose writers
// have all gone) on a run without a line, nothing can answer the program any more: a
// wait for a key ends the program as SIGTERM does. With a line, readKey goes on waiting in
// idle as a door waits for its caller, and a FIFO is read again by its next writer.
// readLine returns what was typed so far at the end of a pipe or file, so a scripted run
// of a line dialogue ends rather than hangs.
#include "pc/console/keyboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "pc/config/setting_checks.hpp"
#include "pc/config/settings.hpp"
#include "pc/console/console.hpp"
#include "pc/console/console_host.hpp"
#include "pc/console/display.hpp"
#include "pc/console/key_decoder.hpp"
#include "pc/hw.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/signal_requests.hpp"

namespace pc::console {
namespace {

constexpr std::int64_t EscTimeoutNs = 30'000'000;  // a lone Esc: no byte after it this long
constexpr std::int64_t PollFlushNs = 20'000'000;   // a busy keyPressed loop still shows output
constexpr std::size_t QueueLimit = 65536;          // stop reading a flood until it is used
constexpr std::size_t LineLimit = 255;             // the longest text the system holds

struct Source {
  int fd = -1;
  bool own = false;   // ours to close (not standard input)
  std::string fifo;   // the FIFO's path, opened again when its writers have gone
  bool ended = true;  // nothing more will come
  bool gone = false;  // at its end: ended, or a FIFO without a writer just now
  bool termSaved = false;
  termios savedTerm{};
};

// Set when idle's poll saw no key: a key check just after it need not ask again.
constexpr std::int64_t QuietNs = 1'000'000;

struct Keyboard {
  Source source;
  detail::KeyDecoder::Keys queue;
  detail::KeyDecoder decoder;
  std::int64_t lastByteNs = 0;
  std::int64_t lastFlushNs = 0;
  std::int64_t quietSinceNs = 0;  // idle's poll saw no key
  bool quiet = false;
  std::int64_t lastLookNs = 0;  // a key check last read the source
};
Keyboard state;

std::int64_t nowNs() { return hw::monotonicNs(); }

void feed(std::string_view bytes) {
  for (char c : bytes) state.decoder.feed(static_cast<std::uint8_t>(c), state.queue);
  state.decoder.readEnded();
  state.lastByteNs = nowNs();
}

void endInput() {
  state.source.ended = true;
  state.source.gone = true;
  state.decoder.flush(state.queue);
  if (state.source.own && state.source.fd >= 0) close(state.source.fd);
  state.source.fd = -1;
  state.source.own = false;
  state.source.fifo.clear();
}

// The last writer has closed the FIFO. A descriptor opened anew in its place shows
// nothing until a next writer comes, where the old one would show the hang-up forever.
void fifoWritersGone() {
  const int fresh = open(state.source.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fresh < 0 || dup3(fresh, state.source.fd, O_CLOEXEC) < 0) {
    if (fresh >= 0) close(fresh);
    endInput();
    return;
  }
  close(fresh);
  state.source.gone = true;
  state.decoder.flush(state.queue);
}

bool lineWired() {
  for (const std::string& com : config::settings().com)
    if (!com.empty()) return true;
  return false;
}

// The program wants a key that can never come.
void checkInputEnd() {
  if (state.source.gone && state.queue.empty() && !state.decoder.pending() && !lineWired())
    hw::core::requestInputEnd();
}

// Reads what the source has now, never blocking.
void readAvailable() {
  while (!state.source.ended && state.source.fd >= 0 && state.queue.size() < QueueLimit) {
    pollfd p{state.source.fd, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    char buf[4096];
    ssize_t n = read(state.source.fd, buf, sizeof buf);
    if (n > 0) {
      state.source.gone = false;
      feed(std::string_view(buf, static_cast<std::size_t>(n)));
      // A FIFO is asked once more: its last writer may have gone after writing.
      if (static_cast<std::size_t>(n) < sizeof buf && state.source.fifo.empty()) return;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n == 0 && !state.source.fifo.empty()) {
      fifoWritersGone();
      return;
    }
    endInput();  // end of file, or the terminal is gone (EIO)
  }
}

void flushStaleSequence() {
  if (state.decoder.pending() && (state.source.ended || nowNs() - state.lastByteNs >= EscTimeoutNs))
    state.decoder.flush(state.queue);
}

bool available();

bool exhausted() { return state.source.ended && state.queue.empty() && !state.decoder.pending(); }

std::uint8_t take() {
  std::uint8_t k = state.queue.front();
  state.queue.pop_front();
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
    pc::hw::idle();
  }
}

bool available() {
  const std::int64_t now = nowNs();
  // With keys waiting and no sequence half read, a key check less than QuietNs after the
  // last look takes the next waiting key without asking the host: what came meanwhile
  // comes after them, and the look once they are taken reads it.
  const bool waiting =
      !state.queue.empty() && !state.decoder.pending() && now - state.lastLookNs < QuietNs;
  if (!waiting && (!state.quiet || now - state.quietSinceNs >= QuietNs)) {
    state.quiet = false;
    readAvailable();
    state.lastLookNs = now;
  }
  flushStaleSequence();
  if (now - state.lastFlushNs >= PollFlushNs) {
    state.lastFlushNs = now;
    detail::consoleFlush();
  }
  return !state.queue.empty();
}

}  // namespace

bool keyPressed() {
  if (available()) return true;
  checkInputEnd();
  return false;
}

std::uint8_t readKey() {
  // A key already waiting is taken at once: what was written goes out before a wait for
  // one, and within PollFlushNs while keys keep coming, as for a program busy otherwise.
  if (available()) return take();
  for (;;) {
    checkInputEnd();
    detail::consoleFlush();
    pc::hw::idle();
    if (available()) return take();
  }
}

bool keysEnded() {
  available();
  return exhausted();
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

}  // namespace pc::console

namespace pc::console::detail {

bool keyboardOpen(KeySource kind, const std::string& path, std::string& error) {
  keyboardClose();
  switch (kind) {
    case KeySource::None: return true;
    case KeySource::Stdin:
    case KeySource::StdinTerminal:
      state.source.fd = STDIN_FILENO;
      state.source.ended = false;
      if (kind == KeySource::StdinTerminal && isatty(STDIN_FILENO) &&
          tcgetattr(STDIN_FILENO, &state.source.savedTerm) == 0) {
        // Each key at once and no echo of the terminal's own; Ctrl-C still interrupts.
        termios t = state.source.savedTerm;
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        t.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) state.source.termSaved = true;
      }
      return true;
    case KeySource::File: break;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "DOORPC_KEYS: cannot open " + config::detail::shownValue(path) + ": " +
            std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    error = "DOORPC_KEYS: " + config::detail::shownValue(path) + " is a folder";
    return false;
  }
  state.source.fd = fd;
  state.source.own = true;
  state.source.ended = false;
  if (S_ISFIFO(st.st_mode)) state.source.fifo = path;
  return true;
}

void keyboardClose() {
  if (state.source.termSaved) tcsetattr(STDIN_FILENO, TCSANOW, &state.source.savedTerm);
  state.source.termSaved = false;
  if (state.source.own && state.source.fd >= 0) close(state.source.fd);
  state.source.fd = -1;
  state.source.own = false;
  state.source.fifo.clear();
  state.source.ended = true;
  state.source.gone = false;
}

namespace {

// What idle watches of the console: the keys' descriptor, a lone Esc's deadline, and the
// screen brought up to date before it blocks.
struct ConsoleWatch final : hw::IdleWatch {
  int fd() override { return keyboardFd(); }
  short events() override { return POLLIN; }
  std::int64_t deadlineNs() override { return keyboardDeadlineNs(); }
  void service(short revents) override {
    if (revents != 0) {
      keyboardService();
    } else {
      keyboardQuiet();
    }
  }
  void beforeBlock() override { consoleFlush(); }
};
ConsoleWatch consoleWatch;
}  // namespace

void keyboardClear() {
  keyboardClose();
  hw::core::setConsoleWatch(&consoleWatch);
  state.queue.clear();
  state.decoder.reset();
  state.quiet = false;
}

int keyboardFd() {
  if (state.source.ended || state.queue.size() >= QueueLimit) return -1;
  return state.source.fd;
}

void keyboardService() {
  state.quiet = false;
  readAvailable();
}

void keyboardQuiet() {
  state.quiet = true;
  state.quietSinceNs = nowNs();
}

void keyboardTakeBurst(std::string_view bytes) {
  feed(bytes);
  state.decoder.flush(state.queue);
}

// An Esc with nothing after it becomes a key once the rest of a sequence is overdue: the
// program must look again then, however long it meant to sleep.
std::int64_t keyboardDeadlineNs() {
  flushStaleSequence();
  if (!state.decoder.pending()) return 0;
  return state.lastByteNs + EscTimeoutNs;
}

}  // namespace pc::console::detail
