// Received characters come at the line's rate: after a quiet spell the first at once, each
// further one a character time after the one before, through every chip and the FOSSIL.
// In virtual time, so that a character time is exact.
#include <gtest/gtest.h>

#include <string>

#include "pc/dev/uart_regs.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/io.hpp"
#include "pc/hw/registers.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"

namespace {

constexpr std::uint16_t COM1 = 0x3F8;
constexpr std::uint16_t LSR = COM1 + pc::dev::uart::LSR;
// 300 bit/s, 8N1: ten bits a character.
constexpr std::uint32_t BAUD = 300;
constexpr std::int64_t CHAR_NS = 10 * 1'000'000'000LL * 384 / 115200;  // divisor 384

class LineRate : public ::testing::TestWithParam<pc::config::UartKind> {
 protected:
  void SetUp() override {
    pc::run::reset();
    pc::hw::core::useVirtualTime(1'000'000'000, 1.0);
    pc::test::WireOptions o;
    o.baud = BAUD;
    o.inputAtLineRate = true;
    line = &pc::test::wireScriptedLine(1, GetParam(), o);
  }
  static void later(std::int64_t ns) { pc::hw::core::advanceVirtualTime(ns); }
  static bool ready() { return (pc::hw::inb(LSR) & pc::dev::lsr::DR) != 0; }
  static char take() { return static_cast<char>(pc::hw::inb(COM1)); }
  pc::test::ScriptedLine* line = nullptr;
};

TEST_P(LineRate, ABurstComesOneCharacterTimeApartAndAKeyAfterQuietAtOnce) {
  if (GetParam() == pc::config::UartKind::U16550A)
    pc::hw::outb(COM1 + pc::dev::uart::FCR, 0x01);  // FIFO on, trigger 1
  line->send("abc");
  ASSERT_TRUE(ready());
  EXPECT_EQ(take(), 'a');
  for (char next : std::string("bc")) {
    later(CHAR_NS - 1);
    EXPECT_FALSE(ready()) << next << " before its time";
    later(1);
    ASSERT_TRUE(ready()) << next;
    EXPECT_EQ(take(), next);
  }
  later(60'000'000'000);  // a minute of quiet
  line->send("k");
  ASSERT_TRUE(ready());
  EXPECT_EQ(take(), 'k');
}

// Characters that came while nobody looked are waiting, as many as the receiver holds and
// no more: a reader that empties it meets the line's rate again at once.
TEST_P(LineRate, AReaderThatLookedAwayFindsTheReceiverFullThenTheLinesRate) {
  const bool fifo = GetParam() == pc::config::UartKind::U16550A;
  if (fifo) pc::hw::outb(COM1 + pc::dev::uart::FCR, 0x01);
  line->send(std::string(100, 'x'));
  (void)ready();  // the first is through
  later(50 * CHAR_NS);
  std::string got;
  while (ready()) got.push_back(take());
  const std::size_t held = fifo ? 16 : 1;
  EXPECT_GE(got.size(), held);
  EXPECT_LE(got.size(), held + 1);
  later(CHAR_NS);
  EXPECT_TRUE(ready());
  EXPECT_EQ(take(), 'x');
  EXPECT_FALSE(ready());
}

INSTANTIATE_TEST_SUITE_P(Chips, LineRate,
                         testing::Values(pc::config::UartKind::U16550A,
                                         pc::config::UartKind::U16550, pc::config::UartKind::U16450,
                                         pc::config::UartKind::U8250B));

class FossilLineRate : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::run::reset();
    pc::hw::core::useVirtualTime(1'000'000'000, 1.0);
    pc::test::WireOptions o;
    o.baud = BAUD;  // the FOSSIL's line byte then says 300 as well
    o.inputAtLineRate = true;
    line = &pc::test::wireScriptedLine(1, pc::config::UartKind::U16550A, o);
    call(0x04);
  }
  static pc::hw::Registers call(std::uint8_t ah) {
    pc::hw::Registers r;
    r.setAh(ah);
    r.dx = 0;
    pc::hw::intr(0x14, r);
    return r;
  }
  static bool ready() { return (call(0x03).ah() & 0x01) != 0; }
  static char take() { return static_cast<char>(call(0x02).al()); }
  static void later(std::int64_t ns) { pc::hw::core::advanceVirtualTime(ns); }
  pc::test::ScriptedLine* line = nullptr;
};

TEST_F(FossilLineRate, TheIntakeKeepsTheLinesRate) {
  line->send("abc");
  ASSERT_TRUE(ready());
  EXPECT_EQ(take(), 'a');
  later(CHAR_NS - 1);
  EXPECT_FALSE(ready());
  later(1);
  ASSERT_TRUE(ready());
  EXPECT_EQ(take(), 'b');
  // Looking away for longer: what came meanwhile is all in the FOSSIL's buffer.
  line->send("defg");
  later(10 * CHAR_NS);
  std::string got;
  while (ready()) got.push_back(take());
  EXPECT_EQ(got, "cdefg");
  later(60'000'000'000);
  line->send("k");
  ASSERT_TRUE(ready());
  EXPECT_EQ(take(), 'k');
}

}  // namespace
