// The UART model on a scripted line, driven by a random stream of register reads and
// writes and of what the far side does. Checked on every read: registers read back what
// was written (divisor latch, IER, LCR, MCR, scratch), IIR holds one of the chip's
// identifications with the FIFO bits of its kind, each identification agrees with the LSR
// or MSR read after it and with the IRQ line, TEMT implies THRE, the MSR shows the far
// side's lines (or the looped-back MCR bits) and a change as a delta; the line sees DTR,
// RTS and break as set. Checked throughout: the bytes received are those the far side
// sent, in order, and with nothing lost when the program threw none away; the bytes
// transmitted reach the far side as written.
//
// Input: the chip and whether the line is paced; then operations, one byte each with the
// bytes they need after it.
#include <chrono>
#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "pc/config/settings.hpp"
#include "pc/dev/uart8250.hpp"
#include "pc/hw/io.hpp"
#include "pc/hw/pic_pair.hpp"
#include "pc/line/line.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"

namespace {

constexpr std::uint16_t Base = 0x3F8;
constexpr int Irq = 4;

std::uint8_t in(std::uint16_t reg) { return pc::hw::inb(static_cast<std::uint16_t>(Base + reg)); }
void out(std::uint16_t reg, std::uint8_t v) {
  pc::hw::outb(static_cast<std::uint16_t>(Base + reg), v);
}

struct Model {
  pc::config::UartKind kind = pc::config::UartKind::U16550A;
  bool pace = false;
  pc::test::ScriptedLine* line = nullptr;

  // What the registers were set to.
  std::uint8_t lcr = 0, mcr = 0, ier = 0, scr = 0, dll = 0, dlm = 0;
  bool fifoOn = false;
  // The far side's lines.
  bool dcd = true, cts = true, dsr = true, ri = false;
  std::uint8_t lastMsrLines = 0;
  bool msrSeen = false;

  std::string sent;         // by the far side
  std::string received;     // read from RBR while LSR showed data
  std::size_t written = 0;  // bytes written to THR
  std::size_t looped = 0;   // of them, those that may have gone round in loopback
  bool lossless = true;     // the program threw nothing away, nothing looped back
  bool closed = false;      // hung up by either side: nothing more moves
  std::string toFarSide;    // written to THR, not yet taken by the far side

  bool hasFifo() const {
    return kind == pc::config::UartKind::U16550 || kind == pc::config::UartKind::U16550A;
  }
  bool fifoWorks() const { return fifoOn && kind == pc::config::UartKind::U16550A; }
  bool loop() const { return (mcr & pc::dev::mcr::LOOP) != 0; }
  bool dlab() const { return (lcr & pc::dev::lcr::DLAB) != 0; }
  // Nothing changes the chip's state on the clock: no paced transmitter, no FIFO time-out.
  bool untimed() const { return !pace && !fifoWorks(); }
};

Model m;

void hangUpSeen() {
  m.closed = true;
  m.toFarSide.clear();  // a line that hangs up discards what it had queued
}

void checkLineSignals() {
  if (m.loop()) return;  // the line keeps what it had
  if (m.line->dtr() != ((m.mcr & pc::dev::mcr::DTR) != 0)) fuzz::fail("line DTR as MCR");
  if (m.line->rts() != ((m.mcr & pc::dev::mcr::RTS) != 0)) fuzz::fail("line RTS as MCR");
  if (m.line->breakOn() != ((m.lcr & pc::dev::lcr::BREAK) != 0)) fuzz::fail("line break as LCR");
}

std::uint8_t checkedLsr() {
  const std::uint8_t v = in(pc::dev::uart::LSR);
  if ((v & pc::dev::lsr::TEMT) && !(v & pc::dev::lsr::THRE)) fuzz::fail("TEMT without THRE");
  if ((v & pc::dev::lsr::FIFO_ERROR) && !m.fifoWorks())
    fuzz::fail("FIFO error bit without a working FIFO");
  if (!m.pace && !(v & pc::dev::lsr::TEMT)) fuzz::fail("an unpaced transmitter is always empty");
  return v;
}

std::uint8_t checkedMsr() {
  const std::uint8_t v = in(pc::dev::uart::MSR);
  std::uint8_t lines = 0;
  if (m.loop()) {
    if (m.mcr & pc::dev::mcr::RTS) lines |= pc::dev::msr::CTS;
    if (m.mcr & pc::dev::mcr::DTR) lines |= pc::dev::msr::DSR;
    if (m.mcr & pc::dev::mcr::OUT1) lines |= pc::dev::msr::RI;
    if (m.mcr & pc::dev::mcr::OUT2) lines |= pc::dev::msr::DCD;
  } else {
    if (m.cts) lines |= pc::dev::msr::CTS;
    if (m.dsr) lines |= pc::dev::msr::DSR;
    if (m.ri) lines |= pc::dev::msr::RI;
    if (m.line->carrier()) lines |= pc::dev::msr::DCD;
  }
  if ((v & 0xF0) != lines)
    fuzz::fail("MSR shows the modem lines", std::to_string(v) + " vs " + std::to_string(lines));
  if (m.msrSeen) {
    const std::uint8_t changed = m.lastMsrLines ^ lines;
    if ((changed & pc::dev::msr::CTS) && !(v & pc::dev::msr::DCTS))
      fuzz::fail("a CTS change shows as DCTS");
    if ((changed & pc::dev::msr::DSR) && !(v & pc::dev::msr::DDSR))
      fuzz::fail("a DSR change shows as DDSR");
    if ((changed & pc::dev::msr::DCD) && !(v & pc::dev::msr::DDCD))
      fuzz::fail("a DCD change shows as DDCD");
    if ((m.lastMsrLines & pc::dev::msr::RI) && !(lines & pc::dev::msr::RI) &&
        !(v & pc::dev::msr::TERI))
      fuzz::fail("RI going off shows as TERI");
  }
  m.lastMsrLines = lines;
  m.msrSeen = true;
  return v;
}

std::uint8_t checkedIir() {
  const std::uint8_t v = in(pc::dev::uart::IIR);
  if (v & 0x30) fuzz::fail("IIR bits 5 and 4 read 0");
  std::uint8_t fifoBits = 0;
  if (m.fifoOn)
    fifoBits = m.kind == pc::config::UartKind::U16550A ? pc::dev::iir::FIFO_16550A
                                                       : pc::dev::iir::FIFO_16550;
  if ((v & 0xC0) != fifoBits) fuzz::fail("IIR FIFO bits as the chip and FCR give");
  const std::uint8_t id = v & 0x0F;
  switch (id) {
    case pc::dev::iir::NO_INT:
    case pc::dev::iir::RLSI:
    case pc::dev::iir::RDI:
    case pc::dev::iir::THRI:
    case pc::dev::iir::MSI: break;
    case pc::dev::iir::CTI:
      if (!m.fifoWorks()) fuzz::fail("character time-out only with a working FIFO");
      break;
    default: fuzz::fail("IIR identification is one of the chip's", std::to_string(v));
  }
  // Each source is enabled in IER.
  if (id == pc::dev::iir::RLSI && !(m.ier & pc::dev::ier::ELSI))
    fuzz::fail("line status reported while not enabled");
  if ((id == pc::dev::iir::RDI || id == pc::dev::iir::CTI) && !(m.ier & pc::dev::ier::ERBFI))
    fuzz::fail("data reported while not enabled");
  if (id == pc::dev::iir::THRI && !(m.ier & pc::dev::ier::ETBEI))
    fuzz::fail("THRE reported while not enabled");
  if (id == pc::dev::iir::MSI && !(m.ier & pc::dev::ier::EDSSI))
    fuzz::fail("modem status reported while not enabled");
  // The IRQ line: an interrupt pending, gated by OUT2 (after a THRE report the next source
  // is already up; a timed chip may have moved on at the delivery point).
  if (id != pc::dev::iir::THRI && m.untimed()) {
    const bool want = id != pc::dev::iir::NO_INT && (m.mcr & pc::dev::mcr::OUT2);
    if (pc::hw::picPair().irqLevel(Irq) != want)
      fuzz::fail("IRQ line is a pending interrupt gated by OUT2");
  }
  return v;
}

// IIR, then what it names.
void checkIdentification() {
  const std::uint8_t id = checkedIir() & 0x0F;
  const std::uint8_t lsr = checkedLsr();
  const std::uint8_t msr = checkedMsr();
  if (id == pc::dev::iir::RLSI && !(lsr & pc::dev::lsr::RLS_BITS))
    fuzz::fail("line status reported, LSR without an error");
  if ((id == pc::dev::iir::RDI || id == pc::dev::iir::CTI) && !(lsr & pc::dev::lsr::DR))
    fuzz::fail("data reported, LSR without DR");
  if (id == pc::dev::iir::THRI && !(lsr & pc::dev::lsr::THRE))
    fuzz::fail("THRE reported, LSR without THRE");
  if (id == pc::dev::iir::MSI && !(msr & pc::dev::msr::DELTAS))
    fuzz::fail("modem status reported, MSR without a delta");
}

// A byte taken as a driver takes it: only while LSR shows data.
bool receiveOne() {
  if (m.dlab()) return false;
  if (!(checkedLsr() & pc::dev::lsr::DR)) return false;
  const auto c = static_cast<char>(in(pc::dev::uart::RBR));
  m.received.push_back(c);
  if (m.received.size() > m.sent.size() + m.looped) fuzz::fail("no more bytes received than sent");
  if (m.lossless && m.received.back() != m.sent[m.received.size() - 1])
    fuzz::fail("bytes received in the order sent",
               fuzz::show(m.received) + " vs " + fuzz::show(m.sent));
  return true;
}

void readRegister(std::uint16_t reg) {
  switch (reg) {
    case pc::dev::uart::RBR:
      if (m.dlab()) {
        if (in(reg) != m.dll) fuzz::fail("DLL reads back");
      } else {
        in(reg);
        m.lossless = false;  // a byte may have gone unrecorded
      }
      return;
    case pc::dev::uart::IER: {
      const std::uint8_t v = in(reg);
      if (v != (m.dlab() ? m.dlm : m.ier))
        fuzz::fail(m.dlab() ? "DLM reads back" : "IER reads back");
      return;
    }
    case pc::dev::uart::IIR: checkedIir(); return;
    case pc::dev::uart::LCR:
      if (in(reg) != m.lcr) fuzz::fail("LCR reads back");
      return;
    case pc::dev::uart::MCR:
      if (in(reg) != m.mcr) fuzz::fail("MCR reads back");
      return;
    case pc::dev::uart::LSR: checkedLsr(); return;
    case pc::dev::uart::MSR: checkedMsr(); return;
    default: {
      const std::uint8_t want = m.kind == pc::config::UartKind::U8250B ? 0xFF : m.scr;
      if (in(reg) != want) fuzz::fail("scratch register reads back (0xFF on the 8250B)");
      return;
    }
  }
}

void writeRegister(std::uint16_t reg, std::uint8_t v) {
  out(reg, v);
  switch (reg) {
    case pc::dev::uart::THR:
      if (m.dlab()) {
        m.dll = v;
        break;
      }
      ++m.written;
      if (m.loop()) {
        ++m.looped;
        m.lossless = false;
      }
      // A paced byte goes where the loopback bit says when it leaves the shift register.
      if ((!m.loop() || m.pace) && !m.closed) m.toFarSide.push_back(static_cast<char>(v));
      break;
    case pc::dev::uart::IER:
      if (m.dlab())
        m.dlm = v;
      else
        m.ier = v & pc::dev::ier::MASK;
      break;
    case pc::dev::uart::FCR:
      if (!m.hasFifo()) break;
      if (((v & pc::dev::fcr::ENABLE) != 0) != m.fifoOn || (v & pc::dev::fcr::RX_RESET))
        m.lossless = false;
      m.fifoOn = (v & pc::dev::fcr::ENABLE) != 0;
      break;
    case pc::dev::uart::LCR: m.lcr = v; break;
    case pc::dev::uart::MCR:
      m.mcr = v & pc::dev::mcr::MASK;
      if (m.loop()) {
        m.lossless = false;
        // A paced byte still in the transmitter now goes round to the receiver.
        if (m.pace) m.looped += m.written;
      }
      if (!m.loop() && !(m.mcr & pc::dev::mcr::DTR)) hangUpSeen();  // dropping DTR hangs up
      break;
    case pc::dev::uart::LSR:
    case pc::dev::uart::MSR: break;
    default:
      if (m.kind != pc::config::UartKind::U8250B) m.scr = v;
      break;
  }
  checkLineSignals();
}

void takeSent() {
  const std::string got = m.line->takeSent();
  if (m.pace) {
    // Paced bytes may still sit in the transmitter; those that left did so in order.
    std::size_t at = 0;
    for (char c : got) {
      at = m.toFarSide.find(c, at);
      if (at == std::string::npos) fuzz::fail("paced bytes reach the far side in order");
      ++at;
    }
    m.toFarSide.erase(0, at);
  } else {
    if (got != m.toFarSide)
      fuzz::fail("bytes written reach the far side",
                 fuzz::show(got) + " vs " + fuzz::show(m.toFarSide));
    m.toFarSide.clear();
  }
}

void farSends(const std::string& bytes) {
  if (m.closed) return;  // nobody there to send
  m.line->send(bytes);
  m.sent += bytes;
}

void wait(int steps) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(100 * steps);
  while (std::chrono::steady_clock::now() < end) {
  }
}

void step(fuzz::Input& input) {
  switch (input.below(12)) {
    case 0: {
      const std::uint16_t reg = input.below(8);
      writeRegister(reg, input.byte());
      break;
    }
    case 1: readRegister(static_cast<std::uint16_t>(input.below(8))); break;
    case 2: receiveOne(); break;
    case 3: farSends(input.bytes(1 + input.below(8))); break;
    case 4: {
      const std::uint8_t c = input.byte();
      const std::uint8_t errors =
          input.byte() & (pc::test::rxerr::PARITY | pc::test::rxerr::FRAMING);
      if (m.closed) break;
      m.line->sendWithErrors(c, errors);
      m.sent.push_back(static_cast<char>(c));
      break;
    }
    case 5:
      if (m.closed) break;
      m.line->sendBreak();
      m.sent.push_back('\0');
      break;
    case 6: m.line->injectOverrun(); break;
    case 7: {
      const int which = input.below(4);
      const bool on = input.byte() & 1;
      if (which == 0) m.line->setDcd(m.dcd = on);
      if (which == 1) m.line->setCts(m.cts = on);
      if (which == 2) m.line->setDsr(m.dsr = on);
      if (which == 3) m.line->setRi(m.ri = on);
      break;
    }
    case 8:
      m.line->hangUp();
      m.dcd = false;
      hangUpSeen();
      break;
    case 9: takeSent(); break;
    case 10: checkIdentification(); break;
    default: wait(input.below(4)); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::once([] { pc::run::reset(); });
  fuzz::Input input(data, size);
  m = Model{};
  const std::uint8_t setup = input.byte();
  m.kind = static_cast<pc::config::UartKind>(setup & 3);
  m.pace = (setup & 4) != 0;
  pc::test::WireOptions options;
  options.pace = m.pace;
  options.baud = 115200;  // the shortest character time, so the clock matters in short runs
  m.line = &pc::test::wireScriptedLine(1, m.kind, options);

  m.lcr = in(pc::dev::uart::LCR);
  m.mcr = in(pc::dev::uart::MCR);
  m.ier = in(pc::dev::uart::IER);
  m.scr = m.kind == pc::config::UartKind::U8250B ? 0 : in(pc::dev::uart::SCR);
  out(pc::dev::uart::LCR, m.lcr | pc::dev::lcr::DLAB);
  m.dll = in(pc::dev::uart::DLL);
  m.dlm = in(pc::dev::uart::DLM);
  out(pc::dev::uart::LCR, m.lcr);

  while (!input.empty()) step(input);

  if (!m.pace) takeSent();
  // What the far side sent and the program did not throw away is all there.
  if (m.lossless && !m.closed && !m.dlab()) {
    for (std::size_t i = 0; i <= m.sent.size() + pc::dev::uart::FIFO_SIZE; ++i)
      if (!receiveOne()) break;
    if (m.received != m.sent)
      fuzz::fail("nothing lost on the way in",
                 fuzz::show(m.received) + " vs " + fuzz::show(m.sent));
  }
  return 0;
}
