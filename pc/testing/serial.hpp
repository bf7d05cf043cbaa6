#pragma once
// Test access to the serial half of the PC layer: a UART on a scripted line driven by
// hand, a UART and FOSSIL port on a real descriptor (a socketpair end), the FOSSIL on or
// off. Everything wired here goes away with pc::run::reset() (serialReset).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/config/settings.hpp"

namespace pc::line {
class Line;
}

namespace pc::test {

// Line error bits for ScriptedLine::sendWithErrors, as the LSR shows them.
namespace rxerr {
constexpr std::uint8_t PARITY = 0x04;
constexpr std::uint8_t FRAMING = 0x08;
}  // namespace rxerr

// The far side of a scripted line, and the modem lines it drives. Bytes sent wait on the
// line and reach the UART (or the FOSSIL) as its receiver has room, so nothing is lost
// (at the line's rate when the wiring asks for it);
// what the PC transmits collects in the line's output queue (64 KiB) until taken.
class ScriptedLine {
 public:
  explicit ScriptedLine(line::Line* line) : line_(line) {}

  // ---- far side to PC ----
  void send(std::string_view bytes);
  void sendWithErrors(std::uint8_t byte, std::uint8_t errors);  // rxerr bits
  void sendBreak();                  // a break: a NUL received with the break (and framing) bit
  void injectOverrun();              // the receiver lost a character: LSR overrun at once (the
                                     // FOSSIL's overrun bit while it owns the line)
  std::size_t pendingInput() const;  // sent, not yet taken by the PC side

  // Modem lines the far side drives (DCD, CTS and DSR on at wiring, RI off). CTS as the
  // UART sees it also drops while the output queue is above its high-water mark.
  void setDcd(bool on);
  void setCts(bool on);
  void setDsr(bool on);
  void setRi(bool on);
  void hangUp();  // the caller hangs up: DCD goes off and stays off

  // ---- PC to far side ----
  std::string takeSent();         // what the PC transmitted so far (empties the queue)
  std::size_t queued() const;     // bytes waiting in the output queue
  std::uint64_t dropped() const;  // bytes that found the queue full
  bool dtr() const;
  bool rts() const;
  bool breakOn() const;      // LCR break bit as the line sees it
  bool droppedByPc() const;  // the PC hung up (dropped DTR or FOSSIL 06h AL=0)
  bool carrier() const;

  line::Line* line() const { return line_; }

 private:
  line::Line* line_;
};

struct WireOptions {
  bool telnet = false;
  bool pace = false;
  std::uint32_t baud = 38400;
  bool utf8 = false;
  // Scripted lines only: bytes sent by hand reach the receiver one character time apart,
  // as from a real line (a descriptor's line always does). Off: a burst is there at once.
  bool inputAtLineRate = false;
};

// Wires COM `com` (1..8) to a scripted line: a UART of `kind` at the port's address and
// IRQ, in the state the BBS left it (divisor 115200/baud, LCR 8N1, MCR DTR|RTS|OUT2), and
// a FOSSIL port. Replaces what was wired there. The handle lives until the next reset.
ScriptedLine& wireScriptedLine(int com, config::UartKind kind = config::UartKind::U16550A,
                               const WireOptions& options = {});

// Wires COM `com` to a connected descriptor (socket, pipe end, tty); the layer owns fd
// from now on and closes it at reset or when the line hangs up.
void wireSocket(int com, int fd, const WireOptions& options = {},
                config::UartKind kind = config::UartKind::U16550A);

// Wires COM `com` from a DOORPC_COMn value ("fd:5,telnet", "connect:127.0.0.1:2323").
// False with the one-line message otherwise given at start.
bool wireSetting(int com, const std::string& value, config::UartKind kind, std::string& error);

void unwire(int com);
bool isWired(int com);

// The FOSSIL resident on int 14h (true) or not (false: int 14h answers 04h without 1954h).
void setFossil(bool on);
// How long a wait in FOSSIL 01h or 08h may see no output move before it gives up
// (10 s; back to that at reset).
void setFossilStallLimitMs(int ms);

// The line of a wired port, for counters; nullptr when not wired.
line::Line* lineOf(int com);
std::uint64_t writeCalls(int com);  // write/send calls made on the port's descriptor
void flushLines();                  // what idle does before it blocks

}  // namespace pc::test
