#pragma once
// What a COM port is wired to: a byte stream to and from the far side, a carrier, the
// modem lines the far side shows, and a bounded output queue that never stalls the PC
// side. The UART model and the FOSSIL both sit on a Line.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/hw.hpp"
#include "pc/hw/ring.hpp"
#include "pc/line/telnet.hpp"
#include "pc/line/utf8_input.hpp"

namespace pc::line {

// The global signal SIGHUP sets (async-signal-safe); lines read it.
namespace detail {
extern volatile std::sig_atomic_t carriersDroppedFlag;
}
inline bool carriersDropped() { return detail::carriersDroppedFlag != 0; }

// Told by a backend that is about to wait for its far side what it waits for ("a caller
// on HOST:PORT"), so that the sysop can see it.
using WaitNotice = std::function<void(const std::string& what)>;

struct LineOptions {
  bool telnet = false;         // telnet protocol on the stream
  bool pace = false;           // bytes move at the line rate
  std::uint32_t baud = 38400;  // the rate the BBS left the port at
  bool utf8 = false;           // the caller's terminal speaks UTF-8, not CP437, and sends
                               // DEL for Backspace
  // Received characters reach the UART or the FOSSIL one character time apart, as over a
  // real line. Off only for scripted test lines whose far side hands over a whole burst.
  bool inputAtLineRate = true;
  std::vector<std::string> web;  // the web line's own options, as given (key=FILE, ...)
};

// A received character and the line errors that came with it (LSR bits PE, FE, BI).
struct RxChar {
  std::uint8_t data = 0;
  std::uint8_t errors = 0;
};

// The far side's modem lines, as an MSR would show them.
struct FarSignals {
  bool dcd = true;
  bool cts = true;
  bool dsr = true;
  bool ri = false;
};

class Line {
 public:
  static constexpr std::size_t QUEUE_SIZE = 64 * 1024;
  static constexpr std::size_t HIGH_WATER = 48 * 1024;  // CTS drops above this
  static constexpr std::size_t LOW_WATER = 16 * 1024;   // and comes back below this
  static constexpr std::size_t BATCH = 4096;            // a write is made once this much waits
  static constexpr std::size_t INPUT_SIZE = 4096;
  // The input ring is topped up from the descriptor once it holds less than this: one
  // read takes what the descriptor has, as far as the ring's room goes.
  static constexpr std::size_t REFILL_LEVEL = INPUT_SIZE / 2;
  // While input streams, the program is woken once this much of the line's time has come
  // due, and takes it all at that wake-up (the first character of a burst comes at once).
  static constexpr std::int64_t CATCH_UP_NS = 5'000'000;
  // After a read (or idle's poll) found nothing, reads made on register accesses wait
  // this long, so a program polling a status register does not make a system call per
  // poll, and a door waking from idle for its tick does not read again what the poll
  // just saw empty. A door that idles is woken by the poll itself.
  static constexpr std::int64_t PULL_INTERVAL_NS = 1'000'000;
  static constexpr int POLLS_PER_UPKEEP = 16;
  // A byte put after FLUSH_QUIET_NS without a write goes out at once (an echo). For
  // programs that poll without ever calling idle, output goes out at a delivery point
  // once nothing has been added for FLUSH_QUIET_NS, or once its oldest byte is
  // FLUSH_AGE_NS old; a burst in progress waits for its batch to fill.
  static constexpr std::int64_t FLUSH_QUIET_NS = 1'000'000;
  static constexpr std::int64_t FLUSH_AGE_NS = 20'000'000;

  explicit Line(const LineOptions& options);
  virtual ~Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  const LineOptions& options() const { return options_; }

  // ---- input: what the far side sent, decoded, waiting for the PC side ----
  std::size_t inputWaiting() const { return input_.size(); }
  const RxChar& peekInput() const { return input_.front(); }
  RxChar takeInput() {
    ++takenInBurst_;
    return input_.pop();
  }
  void dropInput() { input_.clear(); }
  void pull();                         // reads what the far side has now, never blocks
  void pullIfDue(std::int64_t nowNs);  // the same, rate-limited
  // On a status register poll: input still flowing is read at once; otherwise, once in
  // POLLS_PER_UPKEEP polls, what is due by the clock (a read, stale output), so that a
  // program that polls and never idles gets its input and its output goes out.
  void upkeepOnPoll(bool wantInput) {
    if ((!wantInput || lastPullEmpty_) && ++polls_ < POLLS_PER_UPKEEP) return;
    upkeepNow(wantInput);
  }
  // upkeepOnPoll when it has nothing to do but count the poll: true when it counted it,
  // false (nothing done) when it would do more.
  bool countQuietPoll(bool wantInput) {
    if ((wantInput && !lastPullEmpty_) || polls_ + 1 >= POLLS_PER_UPKEEP) return false;
    ++polls_;
    return true;
  }
  // A burst: what came after the input had run dry, until it runs dry again. Its first
  // character follows a quiet spell; none of it can have been through the line before
  // it arrived.
  std::int64_t burstStartNs() const { return burstStartNs_; }
  std::uint32_t bursts() const { return bursts_; }
  // More than the first character of the burst has been taken: input streams, and the
  // output it makes goes out in batches rather than byte by byte.
  bool streaming() const { return takenInBurst_ > 1; }
  bool burstBegun() const { return takenInBurst_ > 0; }  // its first character is taken
  bool wantsRefill() const { return input_.size() < REFILL_LEVEL; }

  // ---- output ----
  // Queues a byte (escaped when the line speaks telnet; with utf8, a byte from 80h up as
  // its character in UTF-8 and a form feed as "clear the screen, cursor home"). False
  // when the queue is full: the byte is dropped and counted. After a hang-up bytes are
  // discarded.
  bool put(std::uint8_t byte);
  std::size_t queued() const { return queue_.size(); }
  bool congested() const { return congested_; }
  std::uint64_t dropped() const { return dropped_; }
  std::uint64_t writeCalls() const { return writeCalls_; }
  void flush();  // writes what the descriptor takes now
  void flushIfStale(std::int64_t nowNs);
  void drain(std::int64_t timeoutNs);  // at exit: waits a while for the queue to go out
  std::string takeQueued();            // the far side reads the queue (scripted lines)

  // ---- modem lines ----
  bool carrier() const { return open_ && far_.dcd && !carriersDropped(); }
  FarSignals signals() const;  // cts includes the queue's congestion
  bool open() const { return open_; }
  void setDtr(bool on);  // dropping DTR hangs the line up
  void setRts(bool on) { rts_ = on; }
  void setBreak(bool on);
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  bool breakOn() const { return break_; }
  bool droppedByPc() const { return droppedByPc_; }
  void farHangUp();  // the far side is gone: carrier off, descriptor closed

  // ---- idle ----
  int fd() const;
  short events() const;
  void service(short revents);
  // When the transport needs service though nothing arrives (a keep-alive due), 0 = never.
  virtual std::int64_t deadlineNs() const { return 0; }

  void close();  // final: what is queued goes out (briefly), then the descriptor closes

  // A line whose far side comes later (listen:, pty:) is opened at start and waits for it
  // when the program first uses the port: `awaitFarSide` tells `waiting` what it waits for
  // and returns once it is there; false when a SIGHUP, SIGTERM or SIGINT ended the wait
  // (the line is then closed). Other lines are there from the start.
  virtual bool farSidePending() const { return false; }
  virtual bool awaitFarSide(std::string& why, const WaitNotice& waiting) {
    (void)why;
    (void)waiting;
    return true;
  }
  // The far side's address where the line has one (a TCP peer: "HOST:PORT"); "" otherwise.
  virtual std::string farAddress() const { return ""; }
  // What the run's log line adds about the line ("3 upgrades refused"); "" nothing.
  virtual std::string note() const { return ""; }

  // Told after input arrived or a signal changed outside a register access.
  void setListener(void (*fn)(void*), void* context) {
    listener_ = fn;
    listenerContext_ = context;
  }
  void changed() {
    if (listener_) listener_(listenerContext_);
  }

 protected:
  // The transport. readSome: > 0 bytes read, 0 the far side is gone, -1 nothing now.
  virtual long readSome(std::uint8_t* buf, std::size_t n) = 0;
  // writeSome: bytes taken (0 when it would block), -1 the far side is gone.
  virtual long writeSome(const std::uint8_t* a, std::size_t na, const std::uint8_t* b,
                         std::size_t nb) = 0;
  virtual int pollFd() const = 0;
  virtual bool pollsOutput() const { return true; }  // POLLOUT on pollFd tells of output room
  virtual int outputFd() const { return pollFd(); }  // where the queue is written
  virtual void closeTransport(bool hangUp) = 0;      // hangUp: the PC dropped DTR
  virtual void transportBreak(bool on) { (void)on; }
  virtual void refreshSignals() {}  // devices with modem lines read them here
  virtual void fillInput();         // default: readSome through telnet
  // The transport holds input it has already read (a message taken whole): a read finds
  // it without the descriptor showing any.
  virtual bool holdsInput() const { return false; }

  void pushInput(RxChar c) { input_.push(c); }
  void pushKeys(const std::uint8_t* keys, std::size_t n);  // one read's keys, Alt keys left out
  void fill();                                             // fillInput, noting when a burst begins
  void upkeepNow(bool wantInput);
  std::size_t inputRoom() const { return input_.room(); }
  void putRaw(const std::string& bytes);  // telnet answers: not escaped
  void updateCongestion();
  bool afterPut(bool wasEmpty);  // after a put: congestion, and a flush when one is due

  FarSignals far_;
  bool open_ = true;

 private:
  LineOptions options_;
  hw::Ring<RxChar> input_;
  hw::Ring<std::uint8_t> queue_;
  TelnetFilter telnet_;
  Utf8ToCp437 utf8_;
  std::string decoded_, reply_, text_;  // scratch of fillInput and put
  bool congested_ = false;
  bool flushBlocked_ = false;  // the last write would have blocked: wait for service
  bool dtr_ = true, rts_ = true, break_ = false;  // as the BBS left them
  bool droppedByPc_ = false;
  std::uint64_t dropped_ = 0;
  std::uint64_t writeCalls_ = 0;
  std::int64_t lastPullNs_ = 0;
  bool lastPullEmpty_ = false;  // the last read found nothing: wait before the next
  int polls_ = 0;               // register polls since the last upkeep
  std::int64_t burstStartNs_ = 0;
  std::uint32_t bursts_ = 0;
  std::uint32_t takenInBurst_ = 0;
  std::int64_t oldestUnflushedNs_ = 0;  // when the queue last went from empty to not empty
  std::int64_t lastWriteNs_ = 0;        // when bytes last went to the transport
  std::size_t sizeAtCheck_ = 0;         // queue size at the last flushIfStale
  std::int64_t quietSinceNs_ = 0;       // since then nothing was added
  void (*listener_)(void*) = nullptr;
  void* listenerContext_ = nullptr;
};

// A stream on descriptors: sockets, pipes, the standard handles, ttys. Sockets use send()
// with MSG_NOSIGNAL; the descriptors are non-blocking while the line owns them and get
// their flags back when it lets them go.
class FdLine : public Line {
 public:
  FdLine(const LineOptions& options, int inFd, int outFd, bool ownsFds);
  ~FdLine() override;
  bool farSidePending() const override { return pending_; }
  std::string farAddress() const override;
  // The errno of a descriptor that could not be made non-blocking (the line would wait in
  // a read), 0 when both were.
  int blockingError() const { return blockingError_; }

 protected:
  long readSome(std::uint8_t* buf, std::size_t n) override;
  long writeSome(const std::uint8_t* a, std::size_t na, const std::uint8_t* b,
                 std::size_t nb) override;
  int pollFd() const override { return pending_ ? -1 : inFd_; }
  bool pollsOutput() const override { return inFd_ == outFd_ || sameFile_; }
  int outputFd() const override { return outFd_; }
  void closeTransport(bool hangUp) override;
  void transportBreak(bool on) override;
  int inFd() const { return inFd_; }
  // The descriptors, taken over now (a caller accepted after start).
  void takeDescriptors(int inFd, int outFd);
  // Waiting for the far side: nothing is read, written or polled yet.
  bool pending_ = false;

 private:
  int inFd_, outFd_;
  bool ownsFds_;
  bool isSocket_ = false;
  bool sameFile_ = false;
  int inFlags_ = -1, outFlags_ = -1;
  int blockingError_ = 0;
};

// Wires the global signal: SIGHUP sets it (async-signal-safe), lines read it.
void setCarriersDropped(bool on);

// ---- backends (one line each: "stdio", "fd:5", "connect:h:p", "listen:h:p", "tty:/dev/x",
// "pty:/tmp/x", "ws:h:p"). On failure nullptr and a message without the variable's name. ----
std::unique_ptr<Line> openStdioLine(const LineOptions& options, std::string& error);
std::unique_ptr<Line> openFdLine(const std::string& arg, const LineOptions& options,
                                 std::string& error);
std::unique_ptr<Line> openConnectLine(const std::string& arg, const LineOptions& options,
                                      std::string& error);
std::unique_ptr<Line> openListenLine(const std::string& arg, const LineOptions& options,
                                     std::string& error);
std::unique_ptr<Line> openTtyLine(const std::string& path, const LineOptions& options,
                                  std::string& error);
std::unique_ptr<Line> openPtyLine(const std::string& path, const LineOptions& options,
                                  std::string& error);
// The HOST:PORT of connect: and listen: in form alone; false with a message.
bool checkHostPort(const std::string& arg, std::string& error);
// An already connected descriptor (tests): owned by the line from now on.
std::unique_ptr<Line> adoptFdLine(int fd, const LineOptions& options);

namespace detail {
// A TCP socket listening on HOST:PORT (the first of its addresses that works), or -1 with
// a message; and the options a caller's connection gets.
int listeningSocket(const std::string& arg, int backlog, std::string& error);
void tuneCallerSocket(int fd);
// A TCP peer's address as "HOST:PORT" ("[HOST]:PORT" for IPv6); "" for anything else.
std::string peerAddress(int fd);
// A line waiting for its far side looks at the program's signals after each wake-up:
// false when it is to stop waiting; a screen dump asked for is made and the wait goes on.
bool farSideWaitGoesOn();
}  // namespace detail

}  // namespace pc::line
