#include "pc/dev/uart8250.hpp"

#include <algorithm>

#include "pc/config/settings.hpp"
#include "pc/hw.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/pic8259.hpp"
#include "pc/line/line.hpp"

namespace pc::dev {

Uart::Uart(config::UartKind kind, int irq, int source, hw::PicPair* pics, line::Line* line)
    : kind_(kind), irq_(irq), source_(source), pics_(pics), line_(line) {
  setRxBlock(RX_NO_LINE, line_ == nullptr);
  refreshModem();
  msr_ = static_cast<std::uint8_t>(msr_ & ~msr::DELTAS);  // no change seen at power-on
  updateIrq();
}

Uart::~Uart() {
  if (pics_) pics_->setIrq(irq_, source_, false);
}

void Uart::presetLine(std::uint32_t baud) {
  std::uint32_t divisor = baud ? uart::CLOCK_RATE / baud : 0;
  if (divisor == 0) divisor = 1;
  dll_ = static_cast<std::uint8_t>(divisor & 0xFF);
  dlm_ = static_cast<std::uint8_t>((divisor >> 8) & 0xFF);
  lcr_ = lcr::WLS_MASK;  // 8 data bits, no parity, one stop bit
  mcr_ = mcr::DTR | mcr::RTS | mcr::OUT2;
  setRxBlock(RX_LOOP, false);
  refreshModem();
  msr_ = static_cast<std::uint8_t>(msr_ & ~msr::DELTAS);
  updateIrq();
}

std::int64_t Uart::charTimeNs() const {
  std::int64_t divisor = (dlm_ << 8) | dll_;
  if (divisor == 0) divisor = 65536;  // the counter wraps: the slowest rate
  const int data = 5 + (lcr_ & lcr::WLS_MASK);
  // Counted in half bits for the 1.5 stop bits of five-bit characters.
  int halfBits = 2 * (1 + data + ((lcr_ & lcr::PEN) ? 1 : 0));
  halfBits += (lcr_ & lcr::STB) ? (data == 5 ? 3 : 4) : 2;
  return halfBits * divisor * 1'000'000'000LL / (2LL * uart::CLOCK_RATE);
}

void Uart::setFifoState() {
  FifoState f;
  if (fifoEnabled())
    f.iirBits = kind_ == config::UartKind::U16550A ? iir::FIFO_16550A : iir::FIFO_16550;
  f.works = fifoEnabled() && kind_ == config::UartKind::U16550A;
  f.capacity = f.works ? uart::FIFO_SIZE : 1;
  if (f.works) {
    switch (fcr_ & fcr::TRIGGER_MASK) {
      case fcr::TRIGGER_1: f.trigger = 1; break;
      case fcr::TRIGGER_4: f.trigger = 4; break;
      case fcr::TRIGGER_8: f.trigger = 8; break;
      default: f.trigger = 14; break;
    }
  }
  fifo_ = f;
}

bool Uart::rxWaiting() const {
  return rxAllowed() && rxCount_ < rxCapacity() && line_->inputWaiting() > 0;
}

bool Uart::serviceTakesInput() const {
  if (!(ier_ & ier::ERBFI) || !(mcr_ & mcr::OUT2) || pics_ == nullptr) return false;
  const hw::Pic8259& pic = irq_ < 8 ? pics_->master() : pics_->slave();
  return (pic.imr() & (1u << (irq_ % 8))) == 0;
}

std::int64_t Uart::rxDueNs() const {
  if (!rxWaiting() || !line_->options().inputAtLineRate) return 0;
  const std::int64_t rx = line_->bursts() != rxBurst_ ? line_->burstStartNs() : rxNextNs_;
  return std::max<std::int64_t>(rx, 1);
}

std::int64_t Uart::nextEventNs() const {
  std::int64_t next = 0;
  auto earliest = [&next](std::int64_t t) {
    if (t != 0 && (next == 0 || t < next)) next = t;
  };
  if (tsrFull_) earliest(tsrDoneNs_);
  if (fifoWorks() && rxCount_ > 0 && !timeoutPending_) earliest(rxActivityNs_ + 4 * charTimeNs());
  earliest(rxDueNs());
  return next;
}

std::int64_t Uart::deadlineNs() const {
  std::int64_t next = 0;
  auto earliest = [&next](std::int64_t t) {
    if (t != 0 && (next == 0 || t < next)) next = t;
  };
  if (tsrFull_) earliest(tsrDoneNs_);
  const std::int64_t rx = rxDueNs();
  // A character that comes first starts the FIFO's time-out over.
  const std::int64_t timeout =
      fifoWorks() && rxCount_ > 0 && !timeoutPending_ ? rxActivityNs_ + 4 * charTimeNs() : 0;
  if (timeout != 0 && (rx == 0 || timeout <= rx)) earliest(timeout);
  if (rx != 0 && line_->bursts() == rxBurst_ && line_->burstBegun()) {
    // A burst in progress: the wake-up takes a batch of it, replayed character by
    // character (catchUp). Without an interrupt service that empties the receiver between
    // characters the batch is what the receiver has room for; with one, a few
    // milliseconds of the line.
    const std::int64_t charTime = charTimeNs();
    const std::int64_t batch = serviceTakesInput()
                                   ? std::max<std::int64_t>(1, line::Line::CATCH_UP_NS / charTime)
                                   : rxCapacity() - rxCount_;
    earliest(rx + (batch - 1) * charTime);
  } else {
    earliest(rx);  // the first character after a quiet spell at once
  }
  return next;
}

void Uart::catchUp(std::int64_t nowNs) {
  for (;;) {
    const std::int64_t at = nextEventNs();
    if (at == 0 || at > nowNs) break;
    const std::size_t waiting = line_ ? line_->inputWaiting() : 0;
    const int count = rxCount_;
    const bool tsr = tsrFull_, timeout = timeoutPending_;
    {
      hw::ReplayClock replay(at);
      advance(at);
      hw::core::deliverInterrupts();
    }
    // Nothing moved (an event that cannot happen yet): the rest waits for the program.
    if ((line_ ? line_->inputWaiting() : 0) == waiting && rxCount_ == count && tsrFull_ == tsr &&
        timeoutPending_ == timeout)
      break;
  }
  advance(nowNs);
}

// ---- register access ----

std::uint8_t Uart::read(std::uint16_t offset) { return readAt(offset); }

void Uart::write(std::uint16_t offset, std::uint8_t value) { writeAt(offset, value); }

const hw::IoRegisters Uart::REGISTERS = {
    {&in<0>, &in<1>, &in<2>, &in<3>, &in<4>, &in<5>, &in<6>, &in<7>},
    {&out<0>, &out<1>, &out<2>, &out<3>, &out<4>, &out<5>, &out<6>, &out<7>},
};
static_assert(hw::IoRegisters::COUNT == uart::COUNT);

inline std::uint8_t Uart::readAt(std::uint16_t offset) {
  switch (offset) {
    case uart::RBR:
      if (lcr_ & lcr::DLAB) return dll_;
      return readRbr();
    case uart::IER:
      if (lcr_ & lcr::DLAB) return dlm_;
      return ier_;
    case uart::IIR: return readIir();
    case uart::LCR: return lcr_;
    case uart::MCR: return mcr_;
    case uart::LSR: return readLsr();
    case uart::MSR: return readMsr();
    default:
      // The 8250B has no scratch register: nothing drives the bus there.
      return kind_ == config::UartKind::U8250B ? 0xFF : scr_;
  }
}

inline void Uart::writeAt(std::uint16_t offset, std::uint8_t value) {
  switch (offset) {
    case uart::THR:
      if (lcr_ & lcr::DLAB) {
        dll_ = value;
      } else {
        writeThr(value);
      }
      return;
    case uart::IER:
      if (lcr_ & lcr::DLAB) {
        dlm_ = value;
      } else {
        writeIer(value);
      }
      return;
    case uart::FCR: writeFcr(value); return;
    case uart::LCR: writeLcr(value); return;
    case uart::MCR: writeMcr(value); return;
    case uart::LSR:
    case uart::MSR: return;  // read-only (factory test on some chips)
    default:
      if (kind_ != config::UartKind::U8250B) scr_ = value;
      return;
  }
}

void Uart::pollLine(hw::LazyNow& now) {
  if (timed()) advance(now.get());
  if (!line_) return;
  const bool wants = rxAllowed() && rxCount_ < rxCapacity();
  line_->upkeepOnPoll(wants && line_->inputWaiting() == 0);
  if (wants) takeFromLine(now);
}

std::uint8_t Uart::readRbr() {
  hw::LazyNow now;
  rxInUse();
  if (timed()) advance(now.get());
  if (rxCount_ > 0) {
    rbr_ = rx_[rxHead_].data;
    rxHead_ = (rxHead_ + 1) % uart::FIFO_SIZE;
    --rxCount_;
    latchTopErrors();
    if (fifoWorks()) {
      timeoutPending_ = false;
      rxActivityNs_ = now.get();
    }
  }
  // The receiver has room again: the next character comes in as soon as it is through.
  if (rxAllowed()) {
    line_->upkeepOnPoll(line_->inputWaiting() == 0);
    takeFromLine(now);
  }
  updateIrq();
  return rbr_;
}

inline bool Uart::quietPoll() {
  if (timed()) return false;
  if (!line_) return true;
  const bool wants = rxAllowed() && rxCount_ < rxCapacity();
  const bool waiting = line_->inputWaiting() > 0;
  if (wants && waiting) return false;  // the receiver takes it
  return line_->countQuietPoll(wants && !waiting);
}

std::uint8_t Uart::readLsr() {
  rxInUse();
  // Nothing received, no error latched, nothing for the poll to do: THR's state alone.
  if (rxCount_ == 0 && lsrErrors_ == 0 && quietPoll())
    return thrEmpty() ? lsr::THRE | lsr::TEMT : 0;  // nothing timed: the shift register is empty
  return readLsrInFull();
}

std::uint8_t Uart::readLsrInFull() {
  hw::LazyNow now;
  pollLine(now);
  std::uint8_t value = lsrErrors_;
  if (rxCount_ > 0) value |= lsr::DR;
  if (thrEmpty()) {
    value |= lsr::THRE;
    if (!tsrFull_) value |= lsr::TEMT;
  }
  if (fifoWorks()) {
    // An error anywhere in the FIFO: the top character's is in lsrErrors_, the others'
    // still with their characters.
    if (lsrErrors_ & (lsr::PE | lsr::FE | lsr::BI)) value |= lsr::FIFO_ERROR;
    for (int i = 0; i < rxCount_; ++i) {
      if (rx_[(rxHead_ + i) % uart::FIFO_SIZE].errors) value |= lsr::FIFO_ERROR;
    }
  }
  // Reading clears the latched errors; nothing else here changes the interrupt state.
  if (lsrErrors_ != 0) {
    lsrErrors_ = 0;
    updateIrq();
  }
  return value;
}

std::uint8_t Uart::readIir() {
  // Nothing for the poll to do: IIR as it stands.
  if (!quietPoll()) return readIirInFull();
  const std::uint8_t value = iir_;
  if ((value & (iir::ID_MASK | iir::NO_INT)) == iir::THRI) clearThre();
  return value;
}

std::uint8_t Uart::readIirInFull() {
  hw::LazyNow now;
  pollLine(now);  // every change of state has brought iir_ up to date
  const std::uint8_t value = iir_;
  if ((value & (iir::ID_MASK | iir::NO_INT)) == iir::THRI) clearThre();
  return value;
}

void Uart::clearThre() {
  thrIpending_ = false;  // reading IIR clears THRE when it is the source reported
  // THRE was the highest source pending: below it only the modem status's can be.
  noteDeadline();
  setInterrupt(ier_ & ier::EDSSI && msr_ & msr::DELTAS ? iir::MSI : iir::NO_INT);
}

std::uint8_t Uart::readMsr() {
  refreshModem();
  const std::uint8_t value = msr_;
  // Reading clears the delta bits; with none set nothing changes (a carrier check).
  if (msr_ & msr::DELTAS) {
    msr_ = static_cast<std::uint8_t>(msr_ & ~msr::DELTAS);
    updateIrq();
  }
  return value;
}

void Uart::writeIer(std::uint8_t value) {
  const std::uint8_t old = ier_;
  ier_ = value & ier::MASK;
  if (!(old & ier::ETBEI) && (ier_ & ier::ETBEI) && thrEmpty()) thrIpending_ = true;
  const int count = rxCount_;
  if (ier_ & ier::ERBFI) {
    rxInUse();
    if (rxAllowed() && rxCount_ < rxCapacity() && line_->inputWaiting() > 0) fillReceiverNow();
  }
  // The same value again, nothing taken in: the interrupt state stands as it was.
  if (ier_ == old && rxCount_ == count) return;
  // Nothing pending, and no source enabled that was not before (an interrupt service
  // turning the transmitter's off, or all of them for a fresh edge): IIR and the IRQ line
  // stay as they are; only what waits on the clock is noted again.
  if ((iir_ & iir::NO_INT) && rxCount_ == count) {
    const std::uint8_t added = ier_ & ~old;
    // Sources enabled again with none of their conditions (the second write of a fresh
    // edge, as the interrupt service makes after each character): nothing pending still.
    if (added == 0 || (added & waitingSources()) == 0) {
      noteDeadline();
      return;
    }
  }
  updateIrq();
}

std::uint8_t Uart::waitingSources() const {
  std::uint8_t sources = 0;
  if (lsrErrors_ & lsr::RLS_BITS) sources |= ier::ELSI;
  if (rxCount_ >= fifo_.trigger || timeoutPending_) sources |= ier::ERBFI;
  if (thrIpending_) sources |= ier::ETBEI;
  if (msr_ & msr::DELTAS) sources |= ier::EDSSI;
  return sources;
}

void Uart::writeThr(std::uint8_t value) {
  const bool owed = thrIpending_;  // before this write
  const std::int64_t now = line_ && line_->options().pace ? hw::monotonicNs() : 0;
  if (now) advance(now);
  // After catching up: a character that left meanwhile may have emptied THR, but this
  // write fills it again.
  thrIpending_ = false;
  if (!line_ || !line_->options().pace) {
    const std::uint8_t msrBefore = msr_;
    transmit(value);  // through the shift register at once
    thrIpending_ = true;
    // THRE owed before as after, the modem lines and the receiver as they were: the
    // interrupt state has not changed.
    if (!owed || msr_ != msrBefore || loopback()) updateIrq();
    return;
  }
  if (txCount_ < txCapacity()) {
    tx_[(txHead_ + txCount_) % uart::FIFO_SIZE] = value;
    ++txCount_;
  } else if (!fifoWorks()) {
    tx_[txHead_] = value;  // a write to a full THR replaces what it held
  }                        // a full transmit FIFO drops the byte
  if (!tsrFull_) loadShiftRegister(now);
  updateIrq();
}

void Uart::loadShiftRegister(std::int64_t startNs) {
  if (txCount_ == 0) return;
  tsr_ = tx_[txHead_];
  txHead_ = (txHead_ + 1) % uart::FIFO_SIZE;
  --txCount_;
  tsrFull_ = true;
  tsrDoneNs_ = startNs + charTimeNs();
  if (txCount_ == 0) thrIpending_ = true;
}

void Uart::advance(std::int64_t nowNs) {
  bool changed = false;
  if (rxWaiting()) {
    hw::LazyNow now(nowNs);
    const int before = rxCount_;
    takeFromLine(now);
    changed = rxCount_ != before;
  }
  while (tsrFull_ && nowNs >= tsrDoneNs_) {
    tsrFull_ = false;
    transmit(tsr_);
    // Back to back: the next character starts where this one ended, unless the
    // transmitter sat idle.
    loadShiftRegister(tsrDoneNs_);
    changed = true;
  }
  if (fifoWorks() && rxCount_ > 0 && !timeoutPending_ &&
      nowNs >= rxActivityNs_ + 4 * charTimeNs()) {
    timeoutPending_ = true;
    changed = true;
  }
  if (changed) updateIrq();
}

void Uart::transmit(std::uint8_t byte) {
  if (loopback()) {
    hw::LazyNow now;
    receive(line::RxChar{byte, 0}, now);
    return;
  }
  if (!line_) return;
  const bool wasCongested = line_->congested();
  line_->put(byte);
  if (line_->congested() != wasCongested) refreshModem();
}

void Uart::writeFcr(std::uint8_t value) {
  if (kind_ != config::UartKind::U16550 && kind_ != config::UartKind::U16550A) return;  // no FCR
  const bool wasEnabled = fifoEnabled();
  const bool enable = (value & fcr::ENABLE) != 0;
  fcr_ =
      enable ? static_cast<std::uint8_t>(value & (fcr::ENABLE | fcr::DMA | fcr::TRIGGER_MASK)) : 0;
  setFifoState();
  if (enable != wasEnabled || (value & fcr::RX_RESET)) clearRx();
  if (enable != wasEnabled || (value & fcr::TX_RESET)) {
    txHead_ = txCount_ = 0;
    thrIpending_ = true;
  }
  hw::LazyNow now;
  if (rxAllowed()) takeFromLine(now);
  updateIrq();
}

void Uart::clearRx() {
  rxHead_ = rxCount_ = 0;
  timeoutPending_ = false;
}

void Uart::writeLcr(std::uint8_t value) {
  lcr_ = value;
  if (line_ && !loopback()) line_->setBreak((lcr_ & lcr::BREAK) != 0);
}

void Uart::writeMcr(std::uint8_t value) {
  const bool wasLoop = loopback();
  mcr_ = value & mcr::MASK;
  setRxBlock(RX_LOOP, loopback());
  if (line_ && !loopback()) {
    // In loopback the line keeps the DTR it had: entering a self-test must not hang up.
    line_->setRts((mcr_ & mcr::RTS) != 0);
    line_->setDtr((mcr_ & mcr::DTR) != 0);
    if (wasLoop) line_->setBreak((lcr_ & lcr::BREAK) != 0);
  }
  refreshModem();
  hw::LazyNow now;
  if (wasLoop && !loopback() && rxAllowed()) takeFromLine(now);
  updateIrq();
}

// ---- receiver ----

void Uart::fillReceiverNow() {
  hw::LazyNow now;
  fillReceiver(now);
}

void Uart::fillReceiver(hw::LazyNow& now) {
  if (!line_->options().inputAtLineRate) {
    while (rxCount_ < rxCapacity() && line_->inputWaiting() > 0) receive(line_->takeInput(), now);
    return;
  }
  const std::int64_t t = now.get();
  const std::int64_t charTime = charTimeNs();
  // The first character after a quiet spell is there at once: a typed key is not held.
  if (line_->bursts() != rxBurst_) {
    rxBurst_ = line_->bursts();
    rxNextNs_ = line_->burstStartNs();
  }
  // Characters follow one another a character time apart on the line's own clock.
  // While nobody looked, no more can have come through than the receiver has room for:
  // those came in the last `room` character times; earlier ones the far side held back.
  const std::int64_t room = rxCapacity() - rxCount_;
  std::int64_t next = std::max({rxNextNs_, t - room * charTime + 1, line_->burstStartNs()});
  while (rxCount_ < rxCapacity() && line_->inputWaiting() > 0 && next <= t) {
    receive(line_->takeInput(), now);
    next += charTime;
  }
  rxNextNs_ = next;
}

void Uart::receive(line::RxChar c, hw::LazyNow& now) {
  if (rxCount_ >= rxCapacity()) {
    lsrErrors_ |= lsr::OE;
    // Without the FIFO the new character replaces the one in RBR; a full FIFO keeps
    // what it has and loses the new one.
    if (!fifoWorks()) rx_[rxHead_] = line::RxChar{c.data, 0};
    updateIrq();
    return;
  }
  rx_[(rxHead_ + rxCount_) % uart::FIFO_SIZE] = c;
  ++rxCount_;
  if (rxCount_ == 1) latchTopErrors();
  if (fifoWorks()) rxActivityNs_ = now.get();
  updateIrq();
}

// PE, FE and BI belong to a character and show in the LSR when it reaches the top.
void Uart::latchTopErrors() {
  if (rxCount_ == 0) return;
  line::RxChar& top = rx_[rxHead_];
  lsrErrors_ |= top.errors & (lsr::PE | lsr::FE | lsr::BI);
  top.errors = 0;
}

void Uart::lineChanged() {
  if (inLineChange_) return;
  inLineChange_ = true;
  hw::LazyNow now;
  if (rxAllowed()) takeFromLine(now);
  refreshModem();
  updateIrq();
  inLineChange_ = false;
}

void Uart::overrun() {
  lsrErrors_ |= lsr::OE;
  updateIrq();
}

void Uart::setHeldByFossil(bool held) {
  setRxBlock(RX_HELD, held);
  hw::LazyNow now;
  if (rxAllowed()) takeFromLine(now);
  updateIrq();
}

void Uart::finish() {
  if (!line_) return;
  if (tsrFull_) {
    tsrFull_ = false;
    transmit(tsr_);
  }
  while (txCount_ > 0) {
    transmit(tx_[txHead_]);
    txHead_ = (txHead_ + 1) % uart::FIFO_SIZE;
    --txCount_;
  }
}

void Uart::refreshModem() {
  std::uint8_t lines = 0;
  if (loopback()) {
    if (mcr_ & mcr::RTS) lines |= msr::CTS;
    if (mcr_ & mcr::DTR) lines |= msr::DSR;
    if (mcr_ & mcr::OUT1) lines |= msr::RI;
    if (mcr_ & mcr::OUT2) lines |= msr::DCD;
  } else if (line_) {
    const line::FarSignals s = line_->signals();
    if (s.cts) lines |= msr::CTS;
    if (s.dsr) lines |= msr::DSR;
    if (s.ri) lines |= msr::RI;
    if (s.dcd) lines |= msr::DCD;
  }
  const std::uint8_t old = msr_ & 0xF0;
  std::uint8_t deltas = msr_ & msr::DELTAS;
  if ((old ^ lines) & msr::CTS) deltas |= msr::DCTS;
  if ((old ^ lines) & msr::DSR) deltas |= msr::DDSR;
  if ((old & msr::RI) && !(lines & msr::RI)) deltas |= msr::TERI;
  if ((old ^ lines) & msr::DCD) deltas |= msr::DDCD;
  const auto value = static_cast<std::uint8_t>(lines | deltas);
  if (value == msr_) return;
  msr_ = value;
  updateIrq();
}

// ---- interrupt identification ----

// What waits on the clock does not depend on IIR or the IRQ line: it is noted first, so
// that the interrupt controller's part comes last.
void Uart::updateIrq() {
  noteDeadline();
  setInterrupt(pendingId());
}

std::uint8_t Uart::pendingId() const {
  std::uint8_t id = iir::NO_INT;
  const std::uint8_t enabled = ier_;
  if (enabled != 0) {  // with every source disabled nothing is pending
    if ((enabled & ier::ELSI) && (lsrErrors_ & lsr::RLS_BITS)) {
      id = iir::RLSI;
    } else if ((enabled & ier::ERBFI) && rxCount_ >= fifo_.trigger) {
      id = iir::RDI;  // without a working FIFO the trigger is one character
    } else if ((enabled & ier::ERBFI) && timeoutPending_) {
      id = iir::CTI;
    } else if ((enabled & ier::ETBEI) && thrIpending_) {
      id = iir::THRI;
    } else if ((enabled & ier::EDSSI) && (msr_ & msr::DELTAS)) {
      id = iir::MSI;
    }
  }
  return id;
}

void Uart::setInterrupt(std::uint8_t id) {
  iir_ = static_cast<std::uint8_t>(id | fifo_.iirBits);
  const bool line = id != iir::NO_INT && (mcr_ & mcr::OUT2);
  if (line == irqOut_) return;
  irqOut_ = line;
  if (pics_) pics_->setIrq(irq_, source_, line);
}

// What waits on the clock is due at a delivery point, even with no port touched.
void Uart::noteDeadlineNow() { hw::core::noteDeviceDeadline(deadlineNs()); }

}  // namespace pc::dev
