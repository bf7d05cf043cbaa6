#include "pc/dev/fossil.hpp"

#include <algorithm>
#include <cstring>

#include "pc/config/settings.hpp"
#include "pc/dev/uart8250.hpp"
#include "pc/hw.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/line/line.hpp"

namespace pc::dev {
namespace fossil {

namespace {
// Rate codes of the line byte, bits 7..5.
constexpr std::uint32_t RATES[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
constexpr char ID_TEXT[] = "DOORPC resident FOSSIL, revision 5";
}  // namespace

std::uint8_t lineByteFor(std::uint32_t baud) {
  int best = 2;  // 300, the slowest
  for (int code = 0; code < 8; ++code) {
    if (RATES[code] <= baud && RATES[code] > RATES[best]) best = code;
  }
  return static_cast<std::uint8_t>((best << linebyte::RATE_SHIFT) | linebyte::DATA_8N1);
}

std::uint32_t rateOfLineByte(std::uint8_t lineByte) {
  return RATES[lineByte >> linebyte::RATE_SHIFT];
}

std::int64_t& stallLimitNs() {
  static std::int64_t limit = STALL_LIMIT_NS;
  return limit;
}

}  // namespace fossil

namespace {

void putWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void fossilVector(hw::Registers& r) {
  static Fossil& fossil = theFossil();
  fossil.call(r);
}

// The AT BIOS serial service as a FOSSIL test sees it: no 1954h anywhere, and every
// port reports a time-out.
void biosVector(hw::Registers& r) {
  if (r.ah() <= fossil::STATUS) r.ax = fossil::status::TIMEOUT << 8;
}

}  // namespace

// ---- one port ----

FossilPort::FossilPort(line::Line* line, Uart* uart, int index)
    : index_(index),
      line_(line),
      uart_(uart),
      in_(fossil::IN_SIZE),
      out_(fossil::OUT_SIZE),
      lineByte_(fossil::lineByteFor(line->options().baud)) {}

std::int64_t FossilPort::charTimeNs() const {
  const int data = 5 + (lineByte_ & fossil::linebyte::DATA_MASK);
  const int parity = (lineByte_ & fossil::linebyte::PARITY) ? 1 : 0;
  const int stop = (lineByte_ & fossil::linebyte::STOP2) ? 2 : 1;
  // 38400 is the highest rate the line byte can name: a port the BBS left faster keeps
  // its own rate, as on a FOSSIL with the port's rate locked.
  std::uint32_t rate = fossil::rateOfLineByte(lineByte_);
  if (rate == fossil::MAX_LINE_BYTE_RATE && line_->options().baud > rate)
    rate = line_->options().baud;
  return (1 + data + parity + stop) * 1'000'000'000LL / rate;
}

bool FossilPort::holding() const {
  if ((flow_ & fossil::flow::XON_TRANSMIT) && xoffReceived_) return true;
  return (flow_ & fossil::flow::CTS_RTS) && !line_->signals().cts;
}

void FossilPort::takeInput(const line::RxChar& c) {
  if (flow_ & fossil::flow::XON_TRANSMIT) {
    if (c.data == fossil::XOFF) {
      xoffReceived_ = true;
      return;
    }
    if (c.data == fossil::XON) {
      xoffReceived_ = false;
      return;
    }
  }
  in_.push(c.data);
}

void FossilPort::intake(std::int64_t nowNs) {
  if (!line_->options().inputAtLineRate) {
    while (!in_.full() && line_->inputWaiting() > 0) takeInput(line_->takeInput());
    return;
  }
  const std::int64_t charTime = charTimeNs();
  // The first byte after a quiet spell is there at once: a typed key is not held.
  if (line_->bursts() != rxBurst_) {
    rxBurst_ = line_->bursts();
    nextRxNs_ = line_->burstStartNs();
  }
  std::int64_t next = std::max(nextRxNs_, line_->burstStartNs());
  while (!in_.full() && line_->inputWaiting() > 0 && next <= nowNs) {
    takeInput(line_->takeInput());
    next += charTime;
  }
  // While the buffer is full the far side waits: it builds up no head start.
  if (in_.full() && next < nowNs) next = nowNs;
  nextRxNs_ = next;
}

void FossilPort::service(std::int64_t nowNs) {
  hw::LazyNow now(nowNs);
  service(now);
}

// Reads the clock only for what needs it: paced bytes and the line's timing.
void FossilPort::service(hw::LazyNow& now) {
  const bool room = active_ && !in_.full();
  line_->upkeepOnPoll(room && line_->inputWaiting() == 0);
  // Nothing taken in, nothing waiting: sending below does not change that.
  const bool intakeDue = room && line_->inputWaiting() > 0;
  if (intakeDue) intake(now.get());
  if (!line_->carrier()) {
    out_.clear();  // nobody to send to
    return;
  }
  const bool pace = line_->options().pace;
  while (!out_.empty() && !holding()) {
    if (pace) {
      if (now.get() < nextTxNs_) break;
      nextTxNs_ += charTimeNs();
    }
    line_->put(out_.pop());  // a full queue drops it, as it would a UART's byte
  }
  if (pace || (intakeDue && intakeWaiting())) hw::core::noteDeviceDeadline(deadlineNs());
}

void FossilPort::finish() {
  // Resident: what was handed over still goes out after the program has gone.
  while (!out_.empty() && line_->carrier()) line_->put(out_.pop());
}

std::int64_t FossilPort::deadlineNs() const {
  std::int64_t next = 0;
  if (!out_.empty() && line_->options().pace && !holding())
    next = std::max<std::int64_t>(nextTxNs_, 1);
  if (intakeWaiting() && line_->options().inputAtLineRate) {
    std::int64_t in;
    if (line_->bursts() != rxBurst_ || !line_->burstBegun()) {
      in = line_->burstStartNs();  // the first byte after a quiet spell at once
    } else {
      // A burst in progress: the wake-up takes a batch, a few milliseconds of the line or
      // what the buffer has room for.
      const std::int64_t charTime = charTimeNs();
      const auto room = static_cast<std::int64_t>(in_.room());
      const std::int64_t batch =
          std::clamp<std::int64_t>(line::Line::CATCH_UP_NS / charTime, 1, room);
      in = std::max(nextRxNs_, line_->burstStartNs()) + (batch - 1) * charTime;
    }
    in = std::max<std::int64_t>(in, 1);
    if (next == 0 || in < next) next = in;
  }
  return next;
}

std::uint16_t FossilPort::status() {
  std::uint8_t ah = 0;
  if (!in_.empty()) ah |= fossil::status::DATA_READY;
  if (overrun_) ah |= fossil::status::OVERRUN;
  overrun_ = false;
  if (!out_.full()) ah |= fossil::status::TX_ROOM;
  if (out_.empty()) ah |= fossil::status::TX_EMPTY;
  std::uint8_t al = fossil::modem::ALWAYS;
  if (line_->carrier()) al |= fossil::modem::DCD;
  return static_cast<std::uint16_t>((ah << 8) | al);
}

void FossilPort::store(std::uint8_t byte) {
  if (out_.empty() && line_->options().pace) {
    const std::int64_t now = hw::monotonicNs();
    if (nextTxNs_ < now) nextTxNs_ = now;  // the transmitter was idle
  }
  out_.push(byte);
  if (line_->options().pace) hw::core::noteDeviceDeadline(deadlineNs());
}

void FossilPort::transmitWait(hw::Registers& r) {
  const std::uint8_t byte = r.al();
  std::int64_t lastProgress = 0;  // read once the buffer is found full
  std::size_t lastSize = out_.size();
  // call() has just brought the buffers up to date; each wait below does so again.
  for (;;) {
    if (!line_->carrier()) {
      r.ax = static_cast<std::uint16_t>(status() | (fossil::status::TIMEOUT << 8));
      return;
    }
    if (!out_.full()) break;
    const std::int64_t now = hw::monotonicNs();
    if (lastProgress == 0 || out_.size() < lastSize) lastProgress = now;
    lastSize = out_.size();
    if (now - lastProgress >= fossil::stallLimitNs()) {
      r.ax = static_cast<std::uint16_t>(status() | (fossil::status::TIMEOUT << 8));
      return;
    }
    hw::idle();
    hw::LazyNow pass;
    service(pass);
  }
  store(byte);
  hw::LazyNow after;
  service(after);
  r.ax = status();
}

void FossilPort::receiveWait(hw::Registers& r) {
  for (;;) {
    hw::LazyNow pass;
    service(pass);
    if (!in_.empty()) break;
    if (!line_->carrier()) {
      r.ax = static_cast<std::uint16_t>((status() | (fossil::status::TIMEOUT << 8)) & 0xFF00);
      return;
    }
    hw::idle();
  }
  const std::uint8_t byte = in_.pop();
  r.ax = static_cast<std::uint16_t>((status() & 0xFF00) | byte);
}

void FossilPort::flushOutput() {
  std::int64_t lastProgress = hw::monotonicNs();
  std::size_t lastSize = out_.size();
  for (;;) {
    service(hw::monotonicNs());
    if (out_.empty() || !line_->carrier()) break;
    const std::int64_t now = hw::monotonicNs();
    if (out_.size() < lastSize) lastProgress = now;
    lastSize = out_.size();
    if (now - lastProgress >= fossil::stallLimitNs()) break;
    hw::idle();
  }
  line_->flush();
}

void FossilPort::driverInfo(hw::Registers& r) {
  std::uint8_t rec[fossil::info::SIZE] = {};
  putWord(rec + fossil::info::STRUCT_SIZE, fossil::info::SIZE);
  rec[fossil::info::SPEC_REV] = fossil::REVISION;
  rec[fossil::info::DRIVER_REV] = fossil::DRIVER_REVISION;
  putWord(rec + fossil::info::ID_POINTER, fossil::ID_OFFSET);
  putWord(rec + fossil::info::ID_POINTER + 2, fossil::ID_SEGMENT);
  putWord(rec + fossil::info::IN_BUFFER, static_cast<std::uint16_t>(in_.capacity()));
  putWord(rec + fossil::info::IN_FREE, static_cast<std::uint16_t>(in_.room()));
  putWord(rec + fossil::info::OUT_BUFFER, static_cast<std::uint16_t>(out_.capacity()));
  putWord(rec + fossil::info::OUT_FREE, static_cast<std::uint16_t>(out_.room()));
  rec[fossil::info::SCREEN_WIDTH] = 80;
  rec[fossil::info::SCREEN_HEIGHT] = 25;
  rec[fossil::info::LINE_BYTE] = lineByte_;
  std::size_t n = r.cx < fossil::info::SIZE ? r.cx : fossil::info::SIZE;
  if (!r.ptr) n = 0;
  if (n) std::memcpy(r.ptr, rec, n);
  r.ax = static_cast<std::uint16_t>(n);
}

void FossilPort::call(hw::Registers& r) {
  hw::LazyNow now;
  service(now);
  switch (r.ah()) {
    case fossil::SET_LINE:
      lineByte_ = r.al();
      r.ax = status();
      break;
    case fossil::TRANSMIT_WAIT: transmitWait(r); break;
    case fossil::RECEIVE_WAIT: receiveWait(r); break;
    case fossil::STATUS: r.ax = status(); break;
    case fossil::INIT:
      if (!initialised_) {
        initialised_ = true;
        if (theFossil().openHook_) theFossil().openHook_(index_);
      }
      active_ = true;
      if (uart_) uart_->setHeldByFossil(true);
      line_->setDtr(true);
      service(now);
      r.ax = fossil::SIGNATURE;
      r.bx = static_cast<std::uint16_t>((fossil::REVISION << 8) | fossil::MAX_FUNCTION);
      break;
    case fossil::DEINIT:
      active_ = false;
      if (uart_) uart_->setHeldByFossil(false);
      break;
    case fossil::SET_DTR: line_->setDtr(r.al() != 0); break;
    case fossil::FLUSH_OUTPUT: flushOutput(); break;
    case fossil::PURGE_OUTPUT: out_.clear(); break;
    case fossil::PURGE_INPUT:
      in_.clear();
      overrun_ = false;
      break;
    case fossil::TRANSMIT_NOWAIT:
      if (out_.full() || !line_->carrier()) {
        r.ax = 0;
      } else {
        store(r.al());
        service(now);
        r.ax = 1;
      }
      break;
    case fossil::PEEK: r.ax = in_.empty() ? 0xFFFF : in_.front(); break;
    case fossil::FLOW_CONTROL:
      flow_ = r.al();
      if (!(flow_ & fossil::flow::XON_TRANSMIT)) xoffReceived_ = false;
      service(now);
      break;
    case fossil::DRIVER_INFO: driverInfo(r); break;
    default: break;  // not supported: registers unchanged
  }
}

// ---- the driver ----

void Fossil::setResident(bool on) {
  resident_ = on;
  const hw::Vector current = hw::getIntVec(fossil::VECTOR);
  if (on) {
    std::memcpy(hw::linear(fossil::ID_SEGMENT, fossil::ID_OFFSET), fossil::ID_TEXT,
                sizeof fossil::ID_TEXT);
    if (current != fossilVector) biosEntry_ = current;
    hw::setIntVec(fossil::VECTOR, fossilVector);
  } else if (current == fossilVector) {
    // Back to the ROM's serial service the FOSSIL was loaded over.
    hw::setIntVec(fossil::VECTOR, biosEntry_ ? biosEntry_ : biosVector);
  }
}

void Fossil::attach(int index, line::Line* line, Uart* uart) {
  if (index < 0 || index >= fossil::PORTS) return;
  ports_[index] = std::make_unique<FossilPort>(line, uart, index);
}

void Fossil::detach(int index) {
  if (index >= 0 && index < fossil::PORTS) ports_[index].reset();
}

FossilPort* Fossil::port(int index) {
  return index >= 0 && index < fossil::PORTS ? ports_[index].get() : nullptr;
}

void Fossil::call(hw::Registers& r) {
  FossilPort* p = r.dx < fossil::PORTS ? ports_[r.dx].get() : nullptr;
  if (!p) {
    // No such port: what the BIOS says.
    if (biosEntry_) {
      biosEntry_(r);
    } else {
      biosVector(r);
    }
    return;
  }
  p->call(r);
}

Fossil& theFossil() {
  static auto* f = new Fossil;  // outlives the ports attached to it
  return *f;
}

}  // namespace pc::dev
