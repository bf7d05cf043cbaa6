// A program that sleeps in idle while a burst comes in gets, at its wake-up, every
// character that came due, each through the receiver and its interrupt service at the
// moment it came through the line: the same IIR, RBR and LSR, in the same order, as if it
// had been awake, with no overrun; and it is woken once a batch, not once a character.
// In virtual time, so that every moment is exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/hw.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/io.hpp"
#include "pc/hw/registers.hpp"
#include "pc/line/line.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"

namespace {

constexpr std::uint16_t COM1 = 0x3F8;
constexpr std::uint16_t RBR = COM1, IER = COM1 + 1, IIR = COM1 + 2, FCR = COM1 + 2, LSR = COM1 + 5;
constexpr std::uint8_t IIR_NO_INT = 0x01, IIR_ID = 0x0E, IIR_RDI = 0x04, IIR_CTI = 0x0C;
constexpr std::uint8_t LSR_DR = 0x01, LSR_OE = 0x02;
constexpr std::uint8_t IRQ4_VECTOR = 0x0C, IRQ4_MASK = 0x10;

// What the interrupt service saw of each character.
struct Seen {
  std::int64_t ns;   // the clock as the service read it
  std::uint8_t iir;  // the identification that brought the service to it
  char ch;
  std::uint8_t lsrAfter;  // LSR read right after RBR
};
std::vector<Seen> seen;

// A receive service as a DOS driver writes it: each pending condition from IIR; for
// received data RBR, then LSR, draining the FIFO while LSR shows more.
void service(pc::hw::Registers&) {
  for (std::uint8_t iir = pc::hw::inb(IIR); !(iir & IIR_NO_INT); iir = pc::hw::inb(IIR)) {
    const std::uint8_t id = iir & IIR_ID;
    if (id != IIR_RDI && id != IIR_CTI) {
      (void)pc::hw::inb(LSR);
      continue;
    }
    for (;;) {
      const auto ch = static_cast<char>(pc::hw::inb(RBR));
      const std::uint8_t lsr = pc::hw::inb(LSR);
      seen.push_back({pc::hw::monotonicNs(), iir, ch, lsr});
      if (!(lsr & LSR_DR)) break;
    }
  }
  pc::hw::outb(0x20, 0x20);
}

struct Case {
  const char* name;
  std::uint32_t baud;
  std::uint8_t fcr;  // 0: FIFO off
  int trigger;       // characters the FIFO collects before it interrupts
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CatchUp : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    seen.clear();
    pc::run::reset();
    pc::hw::core::useVirtualTime(1'000'000'000, 1.0);
    pc::test::WireOptions o;
    o.baud = GetParam().baud;
    o.inputAtLineRate = true;
    line = &pc::test::wireScriptedLine(1, pc::config::UartKind::U16550A, o);
    pc::hw::setIntVec(IRQ4_VECTOR, service);
    pc::hw::outb(0x21, pc::hw::inb(0x21) & ~IRQ4_MASK);
    pc::hw::outb(FCR, GetParam().fcr);
    pc::hw::outb(IER, 0x01);  // received data; OUT2 is up as the BBS left it
  }
  void TearDown() override {
    pc::hw::core::endVirtualTime();
    pc::run::reset();
  }
  // One character at 8N1: ten bits of the divisor's rate.
  std::int64_t charNs() const {
    const std::int64_t divisor = 115200 / GetParam().baud;
    return 20 * divisor * 1'000'000'000LL / (2 * 115200);
  }
  pc::test::ScriptedLine* line = nullptr;
};

TEST_P(CatchUp, ABurstAfterASleepComesCharacterByCharacterAtItsTimesWithoutOverrun) {
  const Case& c = GetParam();
  std::string burst;
  for (int i = 0; i < 1000; ++i) burst.push_back(static_cast<char>('!' + i % 90));
  const std::int64_t t0 = pc::hw::monotonicNs();
  line->send(burst);
  pc::hw::deliveryPoint();
  int wakeups = 0;
  while (seen.size() < burst.size() && wakeups < 10000) {
    pc::hw::idle();
    ++wakeups;
  }
  ASSERT_EQ(seen.size(), burst.size());
  const std::int64_t last = t0 + static_cast<std::int64_t>(burst.size() - 1) * charNs();
  for (std::size_t i = 0; i < burst.size(); ++i) {
    SCOPED_TRACE(i);
    const Seen& s = seen[i];
    EXPECT_EQ(s.ch, burst[i]);
    EXPECT_EQ(s.lsrAfter & LSR_OE, 0);
    // The service ran when the character that completes its group came through the line,
    // or when the FIFO's time-out ran out after the last one.
    const std::size_t group = i / c.trigger * c.trigger + c.trigger - 1;
    if (group < burst.size()) {
      EXPECT_EQ(s.ns, t0 + static_cast<std::int64_t>(group) * charNs());
      EXPECT_EQ(s.iir & IIR_ID, IIR_RDI);
    } else {
      EXPECT_EQ(s.ns, last + 4 * charNs());
      EXPECT_EQ(s.iir & IIR_ID, IIR_CTI);
    }
    // Drained up to the group's end: nothing more until the line brings it.
    const bool groupEnd = i + 1 == burst.size() || seen[i + 1].ns != s.ns;
    EXPECT_EQ((s.lsrAfter & LSR_DR) != 0, !groupEnd);
  }
  // A wake-up a few milliseconds of the line, not one a character (and one each BIOS
  // tick, for the clock, as always).
  const auto perBatch = static_cast<std::int64_t>(pc::line::Line::CATCH_UP_NS / charNs());
  const auto size = static_cast<std::int64_t>(burst.size());
  const std::int64_t ticks = (last - t0) / pc::hw::core::TickNs + 1;
  EXPECT_LE(wakeups, (size + perBatch - 1) / perBatch + ticks + 1);
  // A key after a quiet spell comes at once.
  for (int i = 0; i < 40; ++i) pc::hw::idle();
  seen.clear();
  const std::int64_t typed = pc::hw::monotonicNs();
  line->send("k");
  pc::hw::deliveryPoint();
  if (c.trigger > 1) {
    EXPECT_TRUE(seen.empty());  // a FIFO that waits for more holds it for its time-out
    pc::hw::idle();
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].ch, 'k');
  EXPECT_EQ(seen[0].ns, typed + (c.trigger > 1 ? 4 * charNs() : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, CatchUp,
    testing::Values(Case{.name = "fifo_off_38400", .baud = 38400, .fcr = 0x00, .trigger = 1},
                    Case{.name = "fifo_off_115200", .baud = 115200, .fcr = 0x00, .trigger = 1},
                    Case{.name = "fifo_1_38400", .baud = 38400, .fcr = 0x01, .trigger = 1},
                    Case{.name = "fifo_14_115200", .baud = 115200, .fcr = 0xC1, .trigger = 14}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
