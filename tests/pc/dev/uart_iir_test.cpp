// The UART's IIR as it keeps it against IIR worked out afresh from its state, after every
// register access and every event of the line, on every chip, with and without the FIFO
// and the transmitter's pace: the registers' work updates the one kept by shortcuts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pc/dev/serial_wiring.hpp"
#include "pc/dev/uart8250.hpp"
#include "pc/dev/uart_regs.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/io.hpp"
#include "pc/hw/pic_pair.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"

namespace {

using namespace pc::dev;
using pc::config::UartKind;
constexpr std::uint16_t BASE = 0x3F8;

// One step: a register written (with one of the values a driver writes there, and some it
// does not), a register read, or something the far side or the time does.
struct Action {
  // Goes into the log of steps that a failed comparison prints.
  const char* name;
  // Takes whatever it varies from pick and from nowhere else, so that one seed gives one sequence
  // of steps.
  void (*apply)(pc::test::ScriptedLine& line, std::minstd_rand& pick);
};

// A value listed twice is drawn twice as often. The list must not be empty, since its size is the
// divisor.
std::uint8_t oneOf(std::minstd_rand& pick, std::initializer_list<std::uint8_t> values) {
  return values.begin()[pick() % values.size()];
}

void out(std::uint16_t reg, std::uint8_t value) {
  pc::hw::outb(static_cast<std::uint16_t>(BASE + reg), value);
}
// The value is dropped: what counts is what the read does to the UART, such as RBR taking a
// character or IIR clearing a reported THRE.
void in(std::uint16_t reg) { pc::hw::inb(static_cast<std::uint16_t>(BASE + reg)); }

// Each entry is equally likely, so IIR, listed twice, is read in about 2 of 24 steps.
const Action ACTIONS[] = {
    {"IER write",
     [](pc::test::ScriptedLine&, std::minstd_rand& p) {
       out(uart::IER, oneOf(p, {0x00, 0x01, 0x02, 0x03, 0x04, 0x08, 0x0D, 0x0F, 0xFF}));
     }},
    {"THR write", [](pc::test::ScriptedLine&, std::minstd_rand& p) { out(uart::THR, p() & 0xFF); }},
    {"FCR write",
     [](pc::test::ScriptedLine&, std::minstd_rand& p) {
       // Covers FIFO off and on, the receive and transmit resets (bits 1 and 2) and the trigger
       // levels 1, 4, 8 and 14.
       out(uart::FCR, oneOf(p, {0x00, 0x01, 0x03, 0x05, 0x07, 0x41, 0x81, 0xC1, 0xC7}));
     }},
    {"LCR write",
     [](pc::test::ScriptedLine&, std::minstd_rand& p) {
       // 0x83 sets DLAB, which turns the steps on offsets 0 and 1 into divisor accesses until a
       // later write clears it. Half the draws are 0x03, so that most steps still meet RBR, THR
       // and IER.
       out(uart::LCR, oneOf(p, {0x03, 0x03, 0x03, 0x83, 0x43, 0x1B}));
     }},
    {"MCR write",
     [](pc::test::ScriptedLine&, std::minstd_rand& p) {
       // Bit 0, DTR, is set in every value, because dropping it would hang up the line. OUT2 and
       // loopback do vary.
       out(uart::MCR, oneOf(p, {0x0B, 0x0B, 0x03, 0x09, 0x1B, 0x1F, 0x0F}));
     }},
    {"SCR write", [](pc::test::ScriptedLine&, std::minstd_rand& p) { out(uart::SCR, p() & 0xFF); }},
    {"RBR read", [](pc::test::ScriptedLine&, std::minstd_rand&) { in(uart::RBR); }},
    {"IER read", [](pc::test::ScriptedLine&, std::minstd_rand&) { in(uart::IER); }},
    {"IIR read", [](pc::test::ScriptedLine&, std::minstd_rand&) { in(uart::IIR); }},
    {"IIR read", [](pc::test::ScriptedLine&, std::minstd_rand&) { in(uart::IIR); }},
    {"LCR read", [](pc::test::ScriptedLine&, std::minstd_rand&) { in(uart::LCR); }},
    {"MCR read", [](pc::test::ScriptedLine&, std::minstd_rand&) { in(uart::MCR); }},
    {"LSR read", [](pc::test::ScriptedLine&, std::minstd_rand&) { in(uart::LSR); }},
    {"MSR read", [](pc::test::ScriptedLine&, std::minstd_rand&) { in(uart::MSR); }},
    {"far side sends", [](pc::test::ScriptedLine& l,
                          std::minstd_rand& p) { l.send(std::string(1 + p() % 20, 'x')); }},
    {"character with a parity error",
     [](pc::test::ScriptedLine& l, std::minstd_rand&) {
       l.sendWithErrors('p', pc::test::rxerr::PARITY);
     }},
    {"break", [](pc::test::ScriptedLine& l, std::minstd_rand&) { l.sendBreak(); }},
    {"overrun", [](pc::test::ScriptedLine& l, std::minstd_rand&) { l.injectOverrun(); }},
    {"CTS", [](pc::test::ScriptedLine& l, std::minstd_rand& p) { l.setCts(p() % 2); }},
    {"DSR", [](pc::test::ScriptedLine& l, std::minstd_rand& p) { l.setDsr(p() % 2); }},
    {"RI", [](pc::test::ScriptedLine& l, std::minstd_rand& p) { l.setRi(p() % 2); }},
    {"DCD", [](pc::test::ScriptedLine& l, std::minstd_rand& p) { l.setDcd(p() % 2); }},
    {"far side reads", [](pc::test::ScriptedLine& l, std::minstd_rand&) { l.takeSent(); }},
    {"time passes",
     [](pc::test::ScriptedLine&, std::minstd_rand& p) {
       // Between 1 and 3000 microseconds. At 38400 a character takes about 260, so a step may end
       // within a character or run past the FIFO's time-out of four.
       pc::hw::core::advanceVirtualTime(std::int64_t{1 + static_cast<int>(p() % 3000)} * 1000);
       pc::hw::deliveryPoint();
     }},
};

struct Wiring {
  UartKind kind;
  bool pace;
  bool lineRate;
};

TEST(UartIir, KeptAgreesWithWorkedOutAfreshAfterEveryStep) {
  const UartKind kinds[] = {UartKind::U8250B, UartKind::U16450, UartKind::U16550,
                            UartKind::U16550A};
  // Four chips, each with pace and line rate both off or both on, make eight wirings.
  std::vector<Wiring> wirings;
  for (UartKind kind : kinds)
    for (bool pace : {false, true}) wirings.push_back({kind, pace, pace});
  for (const Wiring& w : wirings) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(w.kind)) + (w.pace ? ", paced" : ""));
    pc::run::reset();
    pc::hw::disableInterrupts();  // nothing is delivered: the IRQ line is watched directly
    pc::test::WireOptions o;
    o.pace = w.pace;
    o.inputAtLineRate = w.lineRate;
    // With the clock moved only by the program, the same seed meets the same moments in every run.
    pc::hw::core::useVirtualTime(1'000'000'000, 1.0);
    pc::test::ScriptedLine& line = pc::test::wireScriptedLine(1, w.kind, o);
    // Made anew for each wiring. No step's draws depend on the chip, so all wirings go through the
    // same 4000 steps.
    std::minstd_rand pick(20270104);
    std::string done;
    for (int step = 0; step < 4000; ++step) {
      const Action& a = ACTIONS[pick() % std::size(ACTIONS)];
      a.apply(line, pick);
      // Above 400 characters only the last 300 are kept, enough to show the latest steps. The
      // first name left may be cut.
      done = done.size() > 400 ? done.substr(done.size() - 300) : done;
      done += std::string(a.name) + "; ";
      const Uart& uart = serial::wired(0)->uart();
      // Stops at the first difference, since the steps after it would start from a state that is
      // already wrong.
      ASSERT_EQ(uart.keptIir(), uart.freshIir()) << "step " << step << " after: " << done;
      // MCR is not behind DLAB and reading it clears nothing, so this look does not disturb the
      // next step.
      const bool out2 = (pc::hw::inb(BASE + uart::MCR) & mcr::OUT2) != 0;
      // IRQ 4 must be high exactly when OUT2 is set and IIR bit 0 is clear. With MCR at 0x03 it
      // stays low, whatever is pending.
      ASSERT_EQ(pc::hw::picPair().irqLevel(4), out2 && (uart.freshIir() & iir::NO_INT) == 0)
          << "step " << step << " after: " << done;
    }
    pc::hw::core::endVirtualTime();
  }
  pc::run::reset();
}

}  // namespace
