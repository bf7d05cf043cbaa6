#pragma once
// The resident FOSSIL (revision 5) on int 14h: a serial service with buffers of its own
// for every wired port, talking to the port's line directly. Port number in DX: 0 = COM1.
#include <cstdint>
#include <memory>

#include "pc/console.hpp"
#include "pc/hw.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/ring.hpp"
#include "pc/line/line.hpp"

namespace pc::dev {

class Uart;

namespace fossil {
constexpr std::uint8_t VECTOR = 0x14;
constexpr std::uint16_t SIGNATURE = 0x1954;  // AX after function 04h
constexpr std::uint8_t MAX_FUNCTION = 0x1B;
constexpr std::uint8_t REVISION = 5;
constexpr std::uint8_t DRIVER_REVISION = 1;
constexpr std::size_t IN_SIZE = 2048;
constexpr std::size_t OUT_SIZE = 2048;
constexpr int PORTS = 8;

// Where the driver's ID text lives in PC memory (an option-ROM area nothing else uses).
constexpr std::uint16_t ID_SEGMENT = 0xC800;
constexpr std::uint16_t ID_OFFSET = 0x0000;

// Function numbers (AH).
constexpr std::uint8_t SET_LINE = 0x00;
constexpr std::uint8_t TRANSMIT_WAIT = 0x01;
constexpr std::uint8_t RECEIVE_WAIT = 0x02;
constexpr std::uint8_t STATUS = 0x03;
constexpr std::uint8_t INIT = 0x04;
constexpr std::uint8_t DEINIT = 0x05;
constexpr std::uint8_t SET_DTR = 0x06;
constexpr std::uint8_t FLUSH_OUTPUT = 0x08;
constexpr std::uint8_t PURGE_OUTPUT = 0x09;
constexpr std::uint8_t PURGE_INPUT = 0x0A;
constexpr std::uint8_t TRANSMIT_NOWAIT = 0x0B;
constexpr std::uint8_t PEEK = 0x0C;
constexpr std::uint8_t FLOW_CONTROL = 0x0F;
constexpr std::uint8_t DRIVER_INFO = 0x1B;

// AH of the status: line status.
namespace status {
constexpr std::uint8_t DATA_READY = 0x01;
constexpr std::uint8_t OVERRUN = 0x02;
constexpr std::uint8_t TX_ROOM = 0x20;
constexpr std::uint8_t TX_EMPTY = 0x40;
constexpr std::uint8_t TIMEOUT = 0x80;
}  // namespace status
// AL of the status: modem status.
namespace modem {
constexpr std::uint8_t ALWAYS = 0x08;
constexpr std::uint8_t DCD = 0x80;
}  // namespace modem
// AL of function 0Fh.
namespace flow {
constexpr std::uint8_t XON_TRANSMIT = 0x01;  // obey XOFF/XON from the far side
constexpr std::uint8_t CTS_RTS = 0x02;
constexpr std::uint8_t XON_RECEIVE = 0x08;  // send XOFF/XON for our input
}  // namespace flow
// The line byte of function 00h and of the record.
namespace linebyte {
constexpr std::uint8_t DATA_MASK = 0x03;  // data bits - 5
constexpr std::uint8_t STOP2 = 0x04;
constexpr std::uint8_t PARITY = 0x08;  // odd (01) or even (11): a parity bit
constexpr int RATE_SHIFT = 5;
constexpr std::uint8_t DATA_8N1 = 0x03;
}  // namespace linebyte
constexpr std::uint8_t XON = 0x11;
constexpr std::uint8_t XOFF = 0x13;

// Driver information record (function 1Bh).
namespace info {
constexpr std::size_t SIZE = 19;
constexpr std::size_t STRUCT_SIZE = 0;  // word
constexpr std::size_t SPEC_REV = 2;
constexpr std::size_t DRIVER_REV = 3;
constexpr std::size_t ID_POINTER = 4;  // far pointer: offset, segment
constexpr std::size_t IN_BUFFER = 8;
constexpr std::size_t IN_FREE = 10;
constexpr std::size_t OUT_BUFFER = 12;
constexpr std::size_t OUT_FREE = 14;
constexpr std::size_t SCREEN_WIDTH = 16;
constexpr std::size_t SCREEN_HEIGHT = 17;
constexpr std::size_t LINE_BYTE = 18;
}  // namespace info

// A wait inside 01h or 08h ends when the output has not moved for this long, so a
// caller who stops reading (with CTS flow on) cannot freeze the program in int 14h.
constexpr std::int64_t STALL_LIMIT_NS = 10'000'000'000LL;
std::int64_t& stallLimitNs();  // STALL_LIMIT_NS unless a test shortened it

// The line byte for a rate (8N1); rates above 38400 show as 38400, the highest code.
constexpr std::uint32_t MAX_LINE_BYTE_RATE = 38400;
std::uint8_t lineByteFor(std::uint32_t baud);
std::uint32_t rateOfLineByte(std::uint8_t lineByte);
}  // namespace fossil

class FossilPort {
 public:
  FossilPort(line::Line* line, Uart* uart, int index);

  void call(hw::Registers& r);  // one int 14h function for this port

  void service(std::int64_t nowNs);  // input in, output out (at the line rate with pace)
  void service(hw::LazyNow& now);
  std::int64_t deadlineNs() const;  // next paced byte in or out, 0 = none
  void finish();                    // at exit: what the program sent goes out
  bool active() const { return active_; }
  bool wantsInput() const { return active_ && !in_.full(); }
  void overrun() { overrun_ = true; }  // tests

 private:
  std::uint16_t status();
  void transmitWait(hw::Registers& r);
  void receiveWait(hw::Registers& r);
  void flushOutput();
  void driverInfo(hw::Registers& r);
  void store(std::uint8_t byte);
  bool holding() const;  // flow control holds the output
  std::int64_t charTimeNs() const;
  void takeInput(const line::RxChar& c);
  void intake(std::int64_t nowNs);  // from the line into the buffer, at the line's rate
  bool intakeWaiting() const { return active_ && !in_.full() && line_->inputWaiting() > 0; }

  int index_;                 // 0 = COM1
  bool initialised_ = false;  // function 04h seen once: the port is open
  line::Line* line_;
  Uart* uart_;
  hw::Ring<std::uint8_t> in_;
  hw::Ring<std::uint8_t> out_;
  bool active_ = false;  // between 04h and 05h: the FOSSIL owns the line's input
  bool overrun_ = false;
  bool xoffReceived_ = false;
  std::uint8_t lineByte_;
  std::uint8_t flow_ = 0;
  std::int64_t nextTxNs_ = 0;  // with pace: when the next byte may leave
  std::int64_t nextRxNs_ = 0;  // the next byte off the line is through no sooner
  std::uint32_t rxBurst_ = 0;  // the line's burst it belongs to
};

// The FOSSIL of this PC: its ports and its vector.
class Fossil {
 public:
  void setResident(bool on);  // installs the FOSSIL on int 14h, or a BIOS that is not one
  bool resident() const { return resident_; }
  void attach(int index, line::Line* line, Uart* uart);  // index 0 = COM1
  // Told when the program first initialises an attached port (function 04h), before it
  // is served: that opens the port.
  void setOpenHook(void (*hook)(int index)) { openHook_ = hook; }
  void detach(int index);
  FossilPort* port(int index);
  void call(hw::Registers& r);

 private:
  std::unique_ptr<FossilPort> ports_[fossil::PORTS];
  bool resident_ = true;
  hw::Vector biosEntry_ = nullptr;  // int 14h as it was before the FOSSIL went resident
  void (*openHook_)(int index) = nullptr;
  friend class FossilPort;
};

Fossil& theFossil();

}  // namespace pc::dev
