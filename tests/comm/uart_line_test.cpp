// Chip detection, saving and restoring a UART, line settings, modem lines and break.
#include "comm/comm_layer.hpp"
#include "comm/front_end.hpp"
#include "uart_fixture.hpp"

namespace {

using UartLine = UartTest;

// Wires each UART model in turn at COM1's address. The presence tests must pass for all four
// chips, while DetectUart has to name the exact type.
TEST_F(UartLine, DetectionTellsEveryChip) {
  struct Case {
    pc::config::UartKind kind;
    std::uint8_t type;
  };
  for (const Case c : {Case{.kind = pc::config::UartKind::U8250B, .type = Uart8250B},
                       Case{.kind = pc::config::UartKind::U16450, .type = Uart16450},
                       Case{.kind = pc::config::UartKind::U16550, .type = Uart16550},
                       Case{.kind = pc::config::UartKind::U16550A, .type = Uart16550A}}) {
    wire(1, c.kind);
    EXPECT_TRUE(CheckUartBits(0x3F8));
    EXPECT_TRUE(CheckIerWrite(0x3F8));
    // The type is widened to int for the message, because a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(DetectUart(0x3F8), c.type) << int(c.type);
    // IIR bits 6 and 7 report the FIFO state. A probe that switches the FIFO on to look at them
    // must switch it off again, or the chip would be left in a mode it was not found in.
    EXPECT_EQ(reg(0x3F8, pc::dev::uart::IIR) & 0xC0, 0) << "a FIFO that was off stays off";
    ComPortRef p = open(0);
    // Opening runs with the same chip, so the record's flag has to agree with the detected type:
    // true for the 8250B and false for the three others.
    EXPECT_EQ(p->Is8250B, c.type == Uart8250B);
    comm.PortDriver.DonePort(p);
  }
}

// The reverse of the case above: the FIFO is on and the scratch register holds a value before
// detection, and both must survive it.
TEST_F(UartLine, DetectionKeepsAFifoThatWasOnAndTheScratchValue) {
  wire(1, pc::config::UartKind::U16550A);
  setReg(0x3F8, pc::dev::uart::SCR, 0x5A);
  setReg(0x3F8, pc::dev::uart::FCR, 0x81);  // FIFO on, trigger 8
  EXPECT_EQ(DetectUart(0x3F8), Uart16550A);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::IIR) & 0xC0, 0xC0);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::SCR), 0x5A);
}

// Only COM1's address is ever wired in these cases, so 2F8h has no chip behind it and both tests
// must answer false.
TEST_F(UartLine, NothingAtTheAddressFailsThePresenceTests) {
  EXPECT_FALSE(CheckUartBits(0x2F8));
  EXPECT_FALSE(CheckIerWrite(0x2F8));
}

// Sets every register to a known value, saves, overwrites everything, restores, and compares. The
// three chips differ in the FIFO, which only the 16550A has working here.
TEST_F(UartLine, SaveAndRestoreRoundTrip) {
  for (pc::config::UartKind kind : {pc::config::UartKind::U16550A, pc::config::UartKind::U16450,
                                    pc::config::UartKind::U8250B}) {
    wire(1, kind);
    // A lambda without captures converts to a plain function pointer, which gives an address that
    // can be recognised later.
    const pc::hw::Vector mine = [](pc::hw::Registers&) {};
    pc::hw::setIntVec(0x0C, mine);
    setReg(0x3F8, pc::dev::uart::IER, 0x05);
    setReg(0x3F8, pc::dev::uart::MCR, 0x09);
    // 1Eh is 7 data bits (2), two stop bits (4) and even parity (18h), with the divisor latch bit
    // clear.
    setReg(0x3F8, pc::dev::uart::LCR, 0x1E);
    // The two bytes differ, 17h low and 04h high, so a swapped pair would show up in the checks of
    // DivLow and DivHigh.
    setDivisor(0x3F8, 0x0417);
    // FCR can only be written, so the FIFO state has to be saved from IIR. The check on FifoState
    // therefore looks at the IIR bits and not at C1h.
    if (kind == pc::config::UartKind::U16550A) setReg(0x3F8, pc::dev::uart::FCR, 0xC1);
    PortState s{};
    SaveUart(0x3F8, s);
    EXPECT_EQ(s.IER, 0x05);
    EXPECT_EQ(s.MCR, 0x09);
    EXPECT_EQ(s.LCR, 0x1E);
    EXPECT_EQ(s.DivLow, 0x17);
    EXPECT_EQ(s.DivHigh, 0x04);
    EXPECT_EQ(s.OldVector, mine);
    EXPECT_EQ(s.FifoState & 0xC0, kind == pc::config::UartKind::U16550A ? 0xC0 : 0x00);

    // Each value now differs from the saved one, so a register that RestoreUart skipped would fail
    // its check.
    setReg(0x3F8, pc::dev::uart::IER, 0x00);
    setReg(0x3F8, pc::dev::uart::MCR, 0x03);
    setReg(0x3F8, pc::dev::uart::LCR, 0x03);
    setDivisor(0x3F8, 1);
    setReg(0x3F8, pc::dev::uart::FCR, 0x00);
    pc::hw::setIntVec(0x0C, nullptr);
    RestoreUart(0x3F8, s);
    // The divisor shares its addresses with the data register and IER, selected by LCR bit 7.
    // Checking IER, LCR and the divisor together shows that none was written through the wrong
    // selection.
    EXPECT_EQ(reg(0x3F8, pc::dev::uart::IER), 0x05);
    EXPECT_EQ(reg(0x3F8, pc::dev::uart::MCR), 0x09);
    EXPECT_EQ(reg(0x3F8, pc::dev::uart::LCR), 0x1E);
    EXPECT_EQ(divisor(0x3F8), 0x0417);
    EXPECT_EQ(pc::hw::getIntVec(0x0C), mine);
    EXPECT_EQ(reg(0x3F8, pc::dev::uart::IIR) & 0xC0,
              kind == pc::config::UartKind::U16550A ? 0xC0 : 0x00);
  }
}

// The interrupt vector is found by looking up the base address in UartPortTable. Without a
// matching entry neither saving nor restoring may touch a vector.
TEST_F(UartLine, SaveLeavesTheVectorAloneForAnAddressNotInTheTable) {
  wire(1);
  PortState s{};
  const pc::hw::Vector marker = [](pc::hw::Registers&) {};
  s.OldVector = marker;
  comm.UartPortTable[0].Base = 0x3E0;  // COM1 moved: no entry names 0x3F8
  SaveUart(0x3F8, s);
  EXPECT_EQ(s.OldVector, marker);
  pc::hw::setIntVec(0x0C, nullptr);
  // s.OldVector still holds the marker, so a restore that wrote it anyway would replace the null
  // vector set just before.
  RestoreUart(0x3F8, s);
  EXPECT_EQ(pc::hw::getIntVec(0x0C), nullptr);
}

// The state is saved while the port is open, so it holds the driver's own interrupt entry, and
// restoring it keeps the port hooked.
TEST_F(UartLine, PortStateThroughTheTableAndClosingWithRestoredLines) {
  auto& line = wire(1);
  setReg(0x3F8, pc::dev::uart::MCR, 0x0B);
  ComPortRef p = open(0);
  // With OptDropLines set, closing would lower DTR and RTS, and the MCR found at opening could not
  // be seen afterwards.
  ClearOption(p, OptDropLines);
  PortState door{};
  comm.PortDriver.SavePortState(p, door);
  EXPECT_EQ(door.OldVector, comm.IsrEntries[1]);
  comm.PortDriver.SetLine(p, 1200, Odd, 7, 2);
  comm.PortDriver.RestorePortState(p, door);
  // Divisor 3 is 115200 / 38400, the speed from before the change to 1200, whose divisor is 96.
  EXPECT_EQ(divisor(0x3F8), 3);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::LCR), 0x03);
  EXPECT_EQ(pc::hw::getIntVec(0x0C), comm.IsrEntries[1]);
  comm.PortDriver.DonePort(p);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::MCR) & 0x1F, 0x0B) << "DTR as it was before the opening";
  EXPECT_TRUE(line.dtr());
  EXPECT_FALSE(line.droppedByPc());
}

// The divisor is 115200 / baud with the fraction cut off: 110 gives 1047.27, so 1047 or 0417h. The
// record keeps the speed asked for, not one worked back from the divisor.
TEST_F(UartLine, SetLineSpeedsAndFormats) {
  wire(1);
  ComPortRef p = open(0);
  struct Case {
    std::int32_t baud;
    std::uint16_t divisor;
  };
  for (const Case c : {Case{.baud = 110, .divisor = 0x0417}, Case{.baud = 2400, .divisor = 48},
                       Case{.baud = 115200, .divisor = 1}, Case{.baud = 38400, .divisor = 3},
                       Case{.baud = 57600, .divisor = 2}}) {
    comm.PortDriver.SetLine(p, c.baud, None, 8, 1);
    EXPECT_EQ(commLink.ComStatus, 0);
    EXPECT_EQ(divisor(0x3F8), c.divisor) << c.baud;
    EXPECT_EQ(p->Baud, c.baud);
  }
  struct Format {
    std::uint8_t parity, data, stop, lcr;
  };
  // LCR is data - 5, plus 4 for two stop bits, plus the parity bits: Odd 08h, Even 18h, Mark 28h,
  // Space 38h. For 5 data bits, Mark and 2 stop bits that is 0 + 4 + 28h = 2Ch.
  for (const Format f : {Format{.parity = None, .data = 8, .stop = 1, .lcr = 0x03},
                         Format{.parity = Odd, .data = 7, .stop = 1, .lcr = 0x0A},
                         Format{.parity = Even, .data = 8, .stop = 1, .lcr = 0x1B},
                         Format{.parity = Mark, .data = 5, .stop = 2, .lcr = 0x2C},
                         Format{.parity = Space, .data = 6, .stop = 1, .lcr = 0x39}}) {
    comm.PortDriver.SetLine(p, 9600, f.parity, f.data, f.stop);
    EXPECT_EQ(reg(0x3F8, pc::dev::uart::LCR), f.lcr) << int(f.lcr);
    EXPECT_EQ(p->LineControl, f.lcr);
    std::int32_t baud = 0;
    // No format has 0 data or stop bits, so an output that GetLine left unset would fail the
    // comparison.
    std::uint8_t parity = 9, data = 0, stop = 0;
    comm.PortDriver.GetLine(p, baud, parity, data, stop, true);
    EXPECT_EQ(baud, 9600);
    EXPECT_EQ(parity, f.parity);
    EXPECT_EQ(data, f.data);
    EXPECT_EQ(stop, f.stop);
  }
  comm.PortDriver.DonePort(p);
}

// A refused call must leave both the UART and the record at the 2400, Even, 7, 1 set first, and
// later refusals must not disturb them either.
TEST_F(UartLine, SetLineRefusalsChangeNothing) {
  wire(1);
  ComPortRef p = open(0);
  comm.PortDriver.SetLine(p, 2400, Even, 7, 1);
  // 109 and 115201 lie one step outside the accepted range of 110 to 115200. Zero is missing here
  // because it is a valid request with its own meaning.
  for (std::int32_t baud : {109, 115201, -2400}) {
    comm.PortDriver.SetLine(p, baud, None, 8, 1);
    EXPECT_EQ(commLink.ComStatus, 18903) << baud;
  }
  struct Bad {
    std::uint8_t parity, data, stop;
  };
  for (const Bad b :
       {Bad{.parity = 5, .data = 8, .stop = 1}, Bad{.parity = None, .data = 4, .stop = 1},
        Bad{.parity = None, .data = 9, .stop = 1}, Bad{.parity = None, .data = 8, .stop = 0},
        Bad{.parity = None, .data = 8, .stop = 3}}) {
    // The speed is valid here, so a divisor still at 48 afterwards shows that a bad format also
    // stops the speed from being written.
    comm.PortDriver.SetLine(p, 9600, b.parity, b.data, b.stop);
    EXPECT_EQ(commLink.ComStatus, 8901);
  }
  EXPECT_EQ(divisor(0x3F8), 48);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::LCR), 0x1A);
  EXPECT_EQ(p->Baud, 2400);
  EXPECT_EQ(p->Parity, Even);
  EXPECT_EQ(p->DataBits, 7);
  comm.PortDriver.DonePort(p);
}

// Speed 0 means leave the speed alone: the divisor stays 3 and the record stays at 38400, while
// LCR becomes 0Ah for 7 data bits and Odd.
TEST_F(UartLine, SetLineWithSpeedZeroWritesOnlyTheFormat) {
  auto& line = wire(1);
  ComPortRef p = open(0);
  comm.PortDriver.DeactivatePort(p, false);  // nothing takes the byte meanwhile
  line.sendWithErrors('e', pc::test::rxerr::PARITY);
  settle();
  // Cleared so that a status byte stored by SetLine would be noticed.
  p->LineStatus = 0;
  comm.PortDriver.SetLine(p, 0, Odd, 7, 1);
  EXPECT_EQ(divisor(0x3F8), 3);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::LCR), 0x0A);
  EXPECT_EQ(p->Baud, 38400);
  EXPECT_EQ(p->LineStatus, 0) << "no status register read";
  // Bit 0 is data ready and bit 2 the parity error. Reading LSR clears the error bits, so this
  // check would fail if SetLine had read it, and it must itself be the only read.
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::LSR) & 0x05, 0x05) << "byte and error still in the UART";
  comm.PortDriver.DonePort(p);
}

// Runs the calculation backwards, from divisor and LCR to speed and format. A divisor of 0 must
// give 115200 and not a division by zero, and 1047 must give 110 although 115200 / 1047 is
// slightly more.
TEST_F(UartLine, GetLineFromTheHardware) {
  wire(1);
  ComPortRef p = open(0);
  struct Case {
    std::uint16_t divisor;
    std::uint8_t lcr;
    std::int32_t baud;
    std::uint8_t parity, data, stop;
  };
  for (const Case c :
       {Case{.divisor = 0, .lcr = 0x03, .baud = 115200, .parity = None, .data = 8, .stop = 1},
        Case{.divisor = 3, .lcr = 0x1B, .baud = 38400, .parity = Even, .data = 8, .stop = 1},
        Case{.divisor = 12, .lcr = 0x0E, .baud = 9600, .parity = Odd, .data = 7, .stop = 2},
        Case{.divisor = 1047, .lcr = 0x28, .baud = 110, .parity = Mark, .data = 5, .stop = 1},
        Case{.divisor = 6, .lcr = 0x39, .baud = 19200, .parity = Space, .data = 6, .stop = 1},
        Case{.divisor = 96, .lcr = 0x13, .baud = 1200, .parity = None, .data = 8, .stop = 1}}) {
    setDivisor(0x3F8, c.divisor);
    setReg(0x3F8, pc::dev::uart::LCR, c.lcr);
    std::int32_t baud = 0;
    std::uint8_t parity = 9, data = 0, stop = 0;
    comm.PortDriver.GetLine(p, baud, parity, data, stop, true);
    EXPECT_EQ(baud, c.baud) << c.divisor;
    EXPECT_EQ(parity, c.parity) << int(c.lcr);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(stop, c.stop);
    EXPECT_EQ(p->Baud, c.baud) << "kept in the record";
    // The divisor can only be read with LCR bit 7 set, so GetLine has to change LCR for a moment.
    EXPECT_EQ(reg(0x3F8, pc::dev::uart::LCR), c.lcr) << "LCR put back";
    std::int32_t b2 = 0;
    std::uint8_t p2 = 0, d2 = 0, s2 = 0;
    // Once the first call has stored its findings, the call with false must give the same speed
    // and parity.
    comm.PortDriver.GetLine(p, b2, p2, d2, s2, false);
    EXPECT_EQ(b2, c.baud);
    EXPECT_EQ(p2, c.parity);
  }
  comm.PortDriver.DonePort(p);
}

// A break is held by LCR bit 6, which must be clear again on return, or the line would stay in the
// break state.
TEST_F(UartLine, Break) {
  auto& line = wire(1);
  ComPortRef p = open(0);
  setReg(0x3F8, pc::dev::uart::LCR, 0x03);
  comm.PortDriver.SendBreak(p);
  EXPECT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::LCR), 0x03) << "break bit off again";
  EXPECT_FALSE(line.breakOn());
  // The length is given because a string built from a literal "\0" alone would be empty.
  EXPECT_EQ(line.takeSent(), std::string(1, '\0')) << "the NUL whose time the break lasts";
  // 60h is both transmitter bits, holding register and shift register empty. The status returned
  // is also kept in the record.
  EXPECT_EQ(comm.PortDriver.GetLineStatus(p) & 0x60, 0x60);
  EXPECT_EQ(p->LineStatus & 0x60, 0x60);
  comm.PortDriver.DonePort(p);
}

// SetModem takes DTR and then RTS. 09h is DTR (1) plus OUT2 (8), which must stay on because it
// lets the UART's interrupt through to the controller.
TEST_F(UartLine, ModemLines) {
  auto& line = wire(1);
  ComPortRef p = open(0);
  comm.PortDriver.SetModem(p, true, false);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::MCR) & 0x1F, 0x09);
  EXPECT_TRUE(line.dtr());
  EXPECT_FALSE(line.rts());
  // Both start as the opposite of what is expected, so an output that GetModem left alone is
  // noticed.
  bool dtr = false, rts = true;
  // Written behind the driver's back, 0Ah is RTS plus OUT2 without DTR, so GetModem has to read
  // the register rather than the record.
  setReg(0x3F8, pc::dev::uart::MCR, 0x0A);
  comm.PortDriver.GetModem(p, dtr, rts);
  EXPECT_FALSE(dtr);
  EXPECT_TRUE(rts);
  EXPECT_EQ(p->ModemControl, 0x0A);
  EXPECT_TRUE(line.droppedByPc()) << "dropping DTR hangs the line up";
  comm.PortDriver.DonePort(p);
}

}  // namespace
