// Register-level sequences of the UART driver against a scripted register file, for what
// the chip model cannot show: the exact accesses and chips that answer oddly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/comm_layer.hpp"
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"
#include "comm_fixture.hpp"
#include "pc/hw/io.hpp"
#include "pc/hw/io_bus.hpp"

namespace {

// Eight registers that read back what was written, except as scripted; every access is
// logged as "r2" or "w2=C1".
struct RegisterFile : pc::hw::IoDevice {
  // Indexed by register offset. The 03 at offset 3 is a line control of 8 data bits, no parity and
  // 1 stop bit, and the 60 at offset 5 is a line status with the transmitter empty.
  std::uint8_t regs[8] = {0, 0, 0x01, 0x03, 0x0B, 0x60, 0xB0, 0};
  std::uint8_t iirWithFifo = 0x01;  // what IIR reads once FCR bit 0 was written
  // Kept apart from regs because offset 2 is two registers: writes go to the FIFO control, reads
  // come from the interrupt identification.
  bool fifoOn = false;
  bool temtNever = false;
  bool noScratch = false;
  std::vector<std::string> log;

  std::uint8_t read(std::uint16_t offset) override {
    log.push_back("r" + std::to_string(offset));
    if (offset == 2) return fifoOn ? iirWithFifo : 0x01;
    // 20 says the holding register is empty, but leaves out bit 40, transmitter empty.
    if (offset == 5 && temtNever) return 0x20;
    if (offset == 7 && noScratch) return 0xFF;
    return regs[offset];
  }
  void write(std::uint16_t offset, std::uint8_t value) override {
    char buf[16];
    std::snprintf(buf, sizeof buf, "w%u=%02X", offset, value);
    log.push_back(buf);
    if (offset == 2)
      fifoOn = (value & 1) != 0;
    else
      regs[offset] = value;
  }
};

class UartRegisters : public CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    pc::hw::attachIo(Base, 8, &chip_);
    InstallUart();
  }
  // The bus holds a pointer to chip_, a member, so the chip is detached before the fixture goes
  // away.
  void TearDown() override {
    pc::hw::detachIo(&chip_);
    CommTest::TearDown();
  }
  static constexpr std::uint16_t Base = 0x2E8;
  RegisterFile chip_;
};

TEST_F(UartRegisters, DetectionWithAScratchRegisterAndNoFifo) {
  chip_.regs[7] = 0x42;
  EXPECT_EQ(DetectUart(Base), Uart16450);
  // The old 42 is put back after the F0 trial. C1 then switches the FIFO on, but the second r2
  // still answers 01, so the type stays 16450.
  EXPECT_EQ(chip_.log, (std::vector<std::string>{"r7", "w7=F0", "r7", "w7=42", "r2", "w2=C1", "r2",
                                                 "w2=01", "w2=00"}));
}

TEST_F(UartRegisters, DetectionResults) {
  struct Case {
    bool noScratch;
    std::uint8_t iir;
    std::uint8_t type;
  };
  // The top two bits of the IIR decide: C0 gives a 16550A, 80 a 16550, 40 or 00 a 16450. Without a
  // scratch register the answer is 8250B, even with C1 scripted.
  for (const Case c : {Case{.noScratch = true, .iir = 0xC1, .type = Uart8250B},
                       Case{.noScratch = false, .iir = 0x01, .type = Uart16450},
                       Case{.noScratch = false, .iir = 0x81, .type = Uart16550},
                       Case{.noScratch = false, .iir = 0xC1, .type = Uart16550A},
                       // 01: no usable FIFO
                       Case{.noScratch = false, .iir = 0x41, .type = Uart16450}}) {
    chip_.noScratch = c.noScratch;
    chip_.iirWithFifo = c.iir;
    chip_.fifoOn = false;
    EXPECT_EQ(DetectUart(Base), c.type) << int(c.iir);
  }
  chip_.noScratch = true;
  chip_.log.clear();
  DetectUart(Base);
  EXPECT_EQ(chip_.log, (std::vector<std::string>{"r7", "w7=F0", "r7"}))
      << "no scratch: the value is not written back and the FIFO not tried";
}

TEST_F(UartRegisters, SetLineWithSpeedZeroTouchesOnlyTheLineControl) {
  ComPort rec{};
  rec.BaseAddr = Base;
  comm.PortDriver.SetLine(&rec, 0, Even, 7, 1);
  EXPECT_EQ(commLink.ComStatus, 0);
  // 1A is 7 data bits (02), parity on (08) and even (10).
  EXPECT_EQ(chip_.log, std::vector<std::string>{"w3=1A"});
  chip_.log.clear();
  comm.PortDriver.SetLine(&rec, 2400, None, 8, 1);
  // The divisor is 115200 / 2400 = 48, hex 30. It goes in between w3=80, which opens the divisor
  // latch, and w3=1A, which closes it again.
  EXPECT_EQ(chip_.log, (std::vector<std::string>{"w3=80", "w0=30", "w1=00", "w3=1A", "w3=03", "r5",
                                                 "r6", "r0", "r2"}))
      << "the divisor written, then the old line control, then the new, then the status";
}

TEST_F(UartRegisters, GetLineGivesUpWaitingForTheTransmitterAfter30000Reads) {
  ComPort rec{};
  rec.BaseAddr = Base;
  chip_.temtNever = true;
  // The register file has no separate divisor latch, so offsets 0 and 1 answer for it: 115200 / 12
  // = 9600.
  chip_.regs[0] = 12;  // what DLL reads
  chip_.regs[1] = 0;
  std::int32_t baud = 0;
  std::uint8_t parity = 0, data = 0, stop = 0;
  comm.PortDriver.GetLine(&rec, baud, parity, data, stop, true);
  // Giving up the wait is no error: the status stays 0 and the speed is still read.
  EXPECT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(baud, 9600);
  std::size_t lsrReads = 0;
  for (const std::string& a : chip_.log) lsrReads += a == "r5";
  EXPECT_EQ(lsrReads, 30000u);
}

TEST_F(UartRegisters, PresenceTestsSeeTheReservedBits) {
  EXPECT_TRUE(CheckUartBits(Base));
  EXPECT_TRUE(CheckIerWrite(Base));
  struct Case {
    int offset;
    std::uint8_t value;
  };
  // Bit 4 of the IER and bit 5 of the MCR read as 0 on these chips, so a 1 there means something
  // else answers.
  for (const Case c : {Case{.offset = 1, .value = 0x10}, Case{.offset = 4, .value = 0x20}}) {
    const std::uint8_t kept = chip_.regs[c.offset];
    chip_.regs[c.offset] = c.value;
    EXPECT_FALSE(CheckUartBits(Base)) << c.offset;
    // Put back so that the next case fails on its own register alone.
    chip_.regs[c.offset] = kept;
  }
  chip_.regs[1] = 0x05;
  chip_.log.clear();
  EXPECT_TRUE(CheckIerWrite(Base));
  // The 05 found in the IER is written back after the trial with 00.
  EXPECT_EQ(chip_.log, (std::vector<std::string>{"r1", "w1=00", "r1", "w1=05"}));
}

}  // namespace
