// Opening and closing UART ports, their failures, and the interrupt hook-up.
#include "comm/comm_layer.hpp"
#include "comm/fossil_driver.hpp"
#include "comm/front_end.hpp"
#include "pc/hw/pic_pair.hpp"
#include "uart_fixture.hpp"

namespace {

using UartOpen = UartTest;

// Follows one port from opening to closing: the record, the table entry, the interrupt slot, the
// vector and the controller mask must all be set up together and undone together.
TEST_F(UartOpen, KeepOpeningHooksTheInterruptAndReadsTheLine) {
  wire(1);
  // Kept for the end of the test, because closing must put back exactly the vector that opening
  // found.
  const pc::hw::Vector before = pc::hw::getIntVec(0x0C);
  ComPortRef p = open(0);
  EXPECT_EQ(p->BaseAddr, 0x3F8);
  EXPECT_EQ(p->IRQ, 4);
  // IRQ 0 to 7 use vectors 08h to 0Fh, so IRQ 4 gives 8 + 4 = 0Ch.
  EXPECT_EQ(p->Vector, 0x0C);
  // PortTable, IsrInUse and IsrEntries are used from index 1 upwards, whereas the COM number
  // passed to an opening starts at 0.
  EXPECT_EQ(p->TableIndex, 1);
  EXPECT_EQ(p->IsrSlot, 1);
  EXPECT_EQ(comm.PortTable[1], p);
  EXPECT_TRUE(comm.IsrInUse[1]);
  EXPECT_EQ(pc::hw::getIntVec(0x0C), comm.IsrEntries[1]);
  EXPECT_EQ(p->SavedState.OldVector, before);
  EXPECT_FALSE(irqMasked(4));
  // 0Dh is 1 + 4 + 8. The transmitter-empty interrupt (2) stays off, which goes with TxIdle being
  // true while there is nothing to send.
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::IER), 0x0D) << "IER: data, line and modem status";
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::MCR) & 0x0B, 0x0B)
      << "OUT2 on, DTR and RTS as the BBS left them";
  // Nobody asked for a line setting, so these values were read from the UART.
  EXPECT_EQ(p->Baud, 38400);
  EXPECT_EQ(p->Parity, None);
  EXPECT_EQ(p->DataBits, 8);
  EXPECT_EQ(p->StopBits, 1);
  EXPECT_EQ(p->Options, DefaultOptions);
  EXPECT_EQ(p->XonChar, 0x11);
  EXPECT_EQ(p->XoffChar, 0x13);
  EXPECT_TRUE(p->TxIdle);
  EXPECT_TRUE(p->TxBuffered);
  EXPECT_FALSE(p->TxActive);
  EXPECT_FALSE(p->Is8250B);
  EXPECT_EQ(p->IntEnable, 0x0D);
  EXPECT_EQ(p->InEnd - p->InBuf, 2048);
  EXPECT_EQ(p->OutEnd - p->OutBuf, 2078);
  // The record names the closing routine of the driver that opened it, so the port can still be
  // closed properly after another driver has been installed.
  EXPECT_EQ(p->DoneProc, uart_driver::DonePort);
  EXPECT_EQ(comm.PortDriver.SWFlowState(p), 0);
  EXPECT_EQ(comm.PortDriver.HWFlowState(p), 0);

  comm.PortDriver.DonePort(p);
  // DonePort takes the reference itself and clears it, so the caller is not left with a pointer to
  // a released record.
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(comm.PortTable[1], nullptr);
  EXPECT_FALSE(comm.IsrInUse[1]);
  EXPECT_EQ(pc::hw::getIntVec(0x0C), before);
  EXPECT_TRUE(irqMasked(4)) << "the IRQ stays masked after closing";
}

// Every failed opening: the status, an empty reference, and nothing kept.
TEST_F(UartOpen, FailedOpeningsLeaveNothingBehind) {
  // Only COM1 has a UART, which makes COM2 the case with a valid number but no chip.
  wire(1);
  const pc::hw::Vector before = pc::hw::getIntVec(0x0C);
  struct Case {
    const char* what;
    std::uint8_t comNum;
    std::uint16_t inSize, outSize;
    std::size_t heapRoom;  // bytes the heap has left, or 0 for plenty
    std::uint16_t status;
  };
  // An opening needs the record, then the receive ring, then the transmit ring. Each heap case
  // leaves one byte too few for one of them: rec + 199 covers the record and the first 100 bytes,
  // but only 99 of the second 100.
  const std::size_t rec = sizeof(ComPort);
  for (const Case c : {Case{.what = "receive ring 9",
                      .comNum = 0,
                      .inSize = 9,
                      .outSize = 100,
                      .heapRoom = 0,
                      .status = 8901},
                       Case{.what = "transmit ring 65522",
                       .comNum = 0,
                       .inSize = 100,
                       .outSize = 65522,
                       .heapRoom = 0,
                       .status = 8901},
                       Case{.what = "COM9",
                       .comNum = 8,
                       .inSize = 100,
                       .outSize = 100,
                       .heapRoom = 0,
                       .status = 8901},
                       Case{.what = "no UART at COM2",
                       .comNum = 1,
                       .inSize = 100,
                       .outSize = 100,
                       .heapRoom = 0,
                       .status = 8906},
                       Case{.what = "no room for the record",
                       .comNum = 0,
                       .inSize = 100,
                       .outSize = 100,
                       .heapRoom = rec - 1,
                       .status = 8},
                       Case{.what = "no room for the receive ring",
                       .comNum = 0,
                       .inSize = 100,
                       .outSize = 100,
                       .heapRoom = rec + 99,
                       .status = 8},
                       Case{.what = "no room for the transmit ring",
                       .comNum = 0,
                       .inSize = 100,
                       .outSize = 100,
                       .heapRoom = rec + 199,
                       .status = 8}}) {
    // The limit is counted from what is in use now, so heapRoom is exactly the free space whatever
    // the fixture has already allocated.
    comm.heapLimit = c.heapRoom == 0 ? static_cast<std::size_t>(-1) : comm.heapUsed + c.heapRoom;
    const std::size_t heap = comm.heapUsed;
    // An address that is not null and is never followed. It shows that a failed opening clears the
    // reference instead of leaving the caller's old value.
    ComPortRef p = reinterpret_cast<ComPortRef>(0x77);
    comm.PortDriver.InitPortKeep(p, c.comNum, c.inSize, c.outSize);
    EXPECT_EQ(commLink.ComStatus, c.status) << c.what;
    EXPECT_EQ(p, nullptr) << c.what;
    // When a later allocation fails, those made before it must be given back, so the count returns
    // to its value before the call.
    EXPECT_EQ(comm.heapUsed, heap) << c.what;
    EXPECT_EQ(pc::hw::getIntVec(0x0C), before) << c.what;
    // 0Bh and IRQ 3 belong to COM2, 0Ch and IRQ 4 to COM1, so both ports tried in the cases are
    // covered.
    EXPECT_EQ(pc::hw::getIntVec(0x0B), nullptr) << c.what;
    EXPECT_TRUE(irqMasked(4)) << c.what;
    EXPECT_TRUE(irqMasked(3)) << c.what;
    for (int k = 1; k <= 8; ++k) EXPECT_FALSE(comm.IsrInUse[k]) << c.what;
    for (ComPortRef q : comm.PortTable) EXPECT_EQ(q, nullptr) << c.what;
  }
  // The last case left a tight limit, under which the openings below would fail.
  comm.heapLimit = static_cast<std::size_t>(-1);
  // The smallest and largest ring sizes accepted. Their neighbours 9 and 65522 are refused in the
  // cases above.
  for (std::uint16_t size : {10, 65521}) {
    ComPortRef p = nullptr;
    comm.PortDriver.InitPortKeep(p, 0, size, size);
    EXPECT_EQ(commLink.ComStatus, 0) << size;
    comm.PortDriver.DonePort(p);
  }
}

// All eight entries are filled, so one more opening must fail with 2900, even though its UART
// exists and there is heap to spare.
TEST_F(UartOpen, ANinthPortFindsNoEntry) {
  std::vector<ComPortRef> ports;
  for (int com = 1; com <= 8; ++com) wire(com);
  comm.Com34Layout = 1;  // COM3 and COM4 where the AT has them
  for (std::uint8_t n = 0; n < 8; ++n) {
    // Entries are handed out in order, lowest first, so COM number n lands in entry n + 1.
    ports.push_back(open(n, 16, 16));
    EXPECT_EQ(ports.back()->TableIndex, n + 1);
    EXPECT_EQ(ports.back()->IsrSlot, n + 1);
  }
  const std::size_t heap = comm.heapUsed;
  ComPortRef p = nullptr;
  comm.PortDriver.InitPortKeep(p, 0, 16, 16);  // a second opening of COM1
  EXPECT_EQ(commLink.ComStatus, 2900);
  EXPECT_EQ(p, nullptr);
  // Whatever the refused opening had allocated must have been released again.
  EXPECT_EQ(comm.heapUsed, heap);
  EXPECT_EQ(pc::hw::getIntVec(0x0B), comm.IsrEntries[8]) << "the last COM on IRQ 3 still holds it";
  // Taken by reference because DonePort clears the pointer it is given, and that should be the one
  // in the vector.
  for (ComPortRef& q : ports) comm.PortDriver.DonePort(q);
  for (int k = 1; k <= 8; ++k) EXPECT_FALSE(comm.IsrInUse[k]);
}

TEST_F(UartOpen, InitPortSetsLineOptionsAndModemLines) {
  auto& line = wire(1);
  ComPortRef p = nullptr;
  comm.PortDriver.InitPort(p, 0, 2400, Even, 7, 1, 100, 100, OptRaiseLines | OptRestoreState);
  // Stops the test on failure, since p would be null and is dereferenced below.
  ASSERT_EQ(commLink.ComStatus, 0);
  // 115200 / 2400 = 48, and 1Ah below is 7 data bits (2) plus even parity (18h).
  EXPECT_EQ(divisor(0x3F8), 48);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::LCR), 0x1A);
  EXPECT_EQ(p->Options, OptRaiseLines | OptRestoreState);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::MCR) & 0x1F, 0x0B);
  EXPECT_TRUE(line.dtr());
  EXPECT_TRUE(line.rts());
  comm.PortDriver.DonePort(p);

  // No options at all: the lines are lowered at opening and only OUT2 (08h) stays on, which the
  // interrupt needs.
  comm.PortDriver.InitPort(p, 0, 9600, None, 8, 1, 100, 100, 0);
  ASSERT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(reg(0x3F8, pc::dev::uart::MCR) & 0x1F, 0x08) << "without OptRaiseLines both lines drop";
  EXPECT_FALSE(line.dtr());
  comm.PortDriver.DonePort(p);
}

// InitPort reports the same 18903 that SetLine gives for this speed. The caller gets no port, so
// the heap, table, slot, vector and mask must be as they were, just as after a normal close.
TEST_F(UartOpen, InitPortWithABadSpeedUndoesTheOpening) {
  wire(1);
  const pc::hw::Vector before = pc::hw::getIntVec(0x0C);
  const std::size_t heap = comm.heapUsed;
  ComPortRef p = nullptr;
  comm.PortDriver.InitPort(p, 0, 115201, None, 8, 1, 100, 100, DefaultOptions);
  EXPECT_EQ(commLink.ComStatus, 18903);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(comm.heapUsed, heap);
  EXPECT_EQ(comm.PortTable[1], nullptr);
  EXPECT_FALSE(comm.IsrInUse[1]);
  EXPECT_EQ(pc::hw::getIntVec(0x0C), before);
  EXPECT_TRUE(irqMasked(4));
}

// OptRestoreState brings back the MCR found at opening, and OptDropLines lowers DTR and RTS
// whether or not the state is restored. With neither, the lines stay as the program left them and
// only OUT2 goes off: 0Bh becomes 03h.
TEST_F(UartOpen, ClosingPutsTheUartBackAsTheOptionsSay) {
  auto& line = wire(1);
  setReg(0x3F8, pc::dev::uart::MCR, 0x01);  // the BBS left only DTR up
  struct Case {
    std::uint16_t options;
    std::uint8_t mcrAfter;
  };
  for (const Case c :
       {Case{.options = OptRestoreState, .mcrAfter = 0x01},
        Case{.options = OptRestoreState | OptDropLines, .mcrAfter = 0x00},
        Case{.options = 0, .mcrAfter = 0x03}, Case{.options = OptDropLines, .mcrAfter = 0x00}}) {
    // Set anew in each round, because the previous close may have left a different value and
    // opening saves what it finds.
    setReg(0x3F8, pc::dev::uart::MCR, 0x01);
    ComPortRef p = open(0);
    comm.PortDriver.SetModem(p, true, true);  // MCR 0x0B while open
    // Changed only after opening, so the cases differ in how the port is closed and in nothing
    // else.
    p->Options = c.options;
    comm.PortDriver.DonePort(p);
    EXPECT_EQ(reg(0x3F8, pc::dev::uart::MCR) & 0x1F, c.mcrAfter) << c.options;
    EXPECT_EQ(line.dtr(), (c.mcrAfter & 1) != 0) << c.options;
    // The vector and IER do not depend on the options: a handler left hooked or an interrupt left
    // enabled would outlive the record it works on.
    EXPECT_EQ(pc::hw::getIntVec(0x0C), nullptr) << c.options;
    EXPECT_EQ(reg(0x3F8, pc::dev::uart::IER), 0) << "interrupts off at the UART";
  }
}

// In the AT layout COM1 and COM3 share IRQ 4 and vector 0Ch. The vector can point to one entry at
// a time, so the later opening takes the interrupt away from COM1.
TEST_F(UartOpen, TwoPortsOnOneIrqServeTheOneActivatedLast) {
  comm.Com34Layout = 1;
  auto& com1 = wire(1);
  auto& com3 = wire(3);
  ComPortRef a = open(0);
  ComPortRef b = open(2);
  EXPECT_EQ(b->BaseAddr, 0x3E8);
  EXPECT_EQ(pc::hw::getIntVec(0x0C), comm.IsrEntries[2]);
  com3.send("three");
  settle();
  EXPECT_EQ(drain(b), "three");
  com1.send("one");
  settle();
  EXPECT_FALSE(comm.PortDriver.CharReady(a)) << "entry 2 serves only COM3";

  // COM3 is closed first because it saved COM1's entry as its previous vector. Closing in the
  // reverse order of opening hands the vector back to a port that is still open.
  comm.PortDriver.DonePort(b);
  EXPECT_EQ(pc::hw::getIntVec(0x0C), comm.IsrEntries[1]) << "the vector COM3 found at opening";
  EXPECT_TRUE(irqMasked(4));
  settle();
  EXPECT_FALSE(comm.PortDriver.CharReady(a)) << "masked until COM1 is activated again";
  // Closing COM3 masked the IRQ for both ports. The vector alone does not bring COM1 back;
  // activation also opens the mask.
  comm.PortDriver.ActivatePort(a, true);
  com1.send("ONE");
  settle();
  // Activation drops the byte the receiver held; the rest of "one" and all of "ONE" arrive.
  const std::string got = drain(a);
  // Only the last three characters are compared, since how much of "one" survives is not the
  // point. The size is checked first because substr throws when its start lies beyond the end.
  EXPECT_EQ(got.size() >= 3 ? got.substr(got.size() - 3) : got, "ONE") << got;
  comm.PortDriver.DonePort(a);
}

// The addresses of COM3 and COM4 depend on the machine. The UART sits at the AT address 3E8h while
// the machine answers as a PS/2, so the layout chosen decides whether an opening finds it.
TEST_F(UartOpen, Com34LayoutPicksTheAddresses) {
  wire(3);
  // A PS/2 answering int 15h C0h: model F8h, submodel 00h.
  static std::uint8_t table[8] = {8, 0, 0xF8, 0x00, 0, 0, 0, 0};
  // Model and submodel are the bytes at offsets 2 and 3, after the length word. The table is
  // static so that a lambda without captures can reach it, and a clear carry tells the caller the
  // function is supported.
  pc::hw::setIntVec(0x15, [](pc::hw::Registers& r) {
    if (r.ah() != 0xC0) return;
    r.es = 0xF000;
    r.bx = 0xE6F5;
    r.ptr = table;
    r.setCarry(false);
  });
  ComPortRef p = nullptr;
  // The entry is rewritten before the UART is looked for, so it shows the chosen address even
  // though the opening fails.
  comm.PortDriver.InitPortKeep(p, 2, 100, 100);
  EXPECT_EQ(comm.UartPortTable[2].Base, 0x3220);
  EXPECT_EQ(comm.UartPortTable[2].IRQ, 3);
  EXPECT_EQ(comm.UartPortTable[2].Vector, 0x0B);
  EXPECT_EQ(commLink.ComStatus, 8906) << "the UART is at the AT address, not the PS/2 one";
  EXPECT_EQ(comm.UartPortTable[2].Base, 0x3220) << "the table keeps the layout";

  // Layout 1 fixes the AT addresses whatever the machine says, so the same call now succeeds.
  comm.Com34Layout = 1;
  comm.PortDriver.InitPortKeep(p, 2, 100, 100);
  ASSERT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(p->BaseAddr, 0x3E8);
  EXPECT_EQ(p->IRQ, 4);
  EXPECT_EQ(p->Vector, 0x0C);
  comm.PortDriver.DonePort(p);

  comm.Com34Layout = 0;
  comm.PortDriver.InitPortKeep(p, 3, 100, 100);
  EXPECT_EQ(comm.UartPortTable[3].Base, 0x3228);
  comm.Com34Layout = 3;
  // An entry that matches no standard layout, so any rewriting by the opening would show.
  comm.UartPortTable[3] = {0x1234, 7, 0x0F};
  comm.PortDriver.InitPortKeep(p, 3, 100, 100);
  EXPECT_EQ(comm.UartPortTable[3].Base, 0x1234) << "layout 3 leaves the entry alone";
  EXPECT_EQ(commLink.ComStatus, 8906);
}

// A zero argument is filled in by SetUart. A missing vector follows from the IRQ: 8 + 5 = 0Dh, or
// 70h + (10 - 8) = 72h for the slave. A missing IRQ follows from the vector: 74h - 70h + 8 = 12,
// and 0Ah - 8 = 2. With both missing, the port's usual pair is used.
TEST_F(UartOpen, SetUartChangesTheTableForLaterOpenings) {
  struct Case {
    std::uint8_t comNum;
    std::uint16_t base;
    std::uint8_t irq, vector;
    UartPortEntry expect;
    std::uint8_t layout;
  };
  for (const Case c : {Case{.comNum = 2,
                      .base = 0,
                      .irq = 5,
                      .vector = 0,
                      .expect = {0x03E8, 5, 0x0D},
                      .layout = 3},
                       Case{.comNum = 0,
                       .base = 0,
                       .irq = 10,
                       .vector = 0,
                       .expect = {0x03F8, 10, 0x72},
                       .layout = 2},
                       Case{.comNum = 0,
                       .base = 0,
                       .irq = 0,
                       .vector = 0x74,
                       .expect = {0x03F8, 12, 0x74},
                       .layout = 2},
                       Case{.comNum = 3,
                       .base = 0,
                       .irq = 0,
                       .vector = 0,
                       .expect = {0x02E8, 3, 0x0B},
                       .layout = 3},
                       Case{.comNum = 1,
                       .base = 0x2F0,
                       .irq = 7,
                       .vector = 0x0F,
                       .expect = {0x02F0, 7, 0x0F},
                       .layout = 2},
                       Case{.comNum = 1,
                       .base = 0,
                       .irq = 0,
                       .vector = 0x0A,
                       .expect = {0x02F8, 2, 0x0A},
                       .layout = 2}}) {
    // Every case starts from the defaults and from layout 2. Setting COM3 or COM4 moves the layout
    // to 3, so that a later opening does not overwrite the entry; COM1 and COM2 leave it at 2.
    comm.UartPortTable = UartPortDefaults;
    comm.Com34Layout = 2;
    comm.PortDriver.SetUart(c.comNum, c.base, c.irq, c.vector);
    EXPECT_EQ(commLink.ComStatus, 0);
    const UartPortEntry& e = comm.UartPortTable[c.comNum];
    EXPECT_EQ(e.Base, c.expect.Base) << int(c.comNum);
    EXPECT_EQ(e.IRQ, c.expect.IRQ) << int(c.comNum) << " " << int(c.vector);
    EXPECT_EQ(e.Vector, c.expect.Vector) << int(c.comNum) << " " << int(c.irq);
    EXPECT_EQ(comm.Com34Layout, c.layout);
  }
  comm.UartPortTable = UartPortDefaults;
  // Port numbers run from 0 to 7. Number 8 is refused, and no base address in the table may
  // change.
  comm.PortDriver.SetUart(8, 0x100, 1, 1);
  EXPECT_EQ(commLink.ComStatus, 8901);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(comm.UartPortTable[i].Base, UartPortDefaults[i].Base);
}

// ---- the slave controller ----

// Sits in front of a controller's command port and notes every write.
struct CommandRecorder : pc::hw::IoDevice {
  // Both recorders write to the same list, so it shows the order of acknowledgements across the
  // two controllers. The recorder owns neither the list nor the chip.
  std::vector<std::uint16_t>* log = nullptr;
  std::uint16_t port = 0;
  pc::hw::Pic8259* chip = nullptr;
  std::uint8_t read(std::uint16_t offset) override { return chip->read(offset); }
  void write(std::uint16_t offset, std::uint8_t value) override {
    // 20h is the non-specific end of interrupt. Other commands are passed on without being noted.
    if (value == 0x20) log->push_back(port);
    chip->write(offset, value);
    // An end of interrupt can change the slave's output, which feeds input 2 of the master. The
    // write goes straight to one chip, so the new level has to be carried over here.
    pc::hw::picPair().master().setLevel(2, pc::hw::picPair().slave().intOutput());  // the cascade
  }
};

// Runs the same UART tests with a recorder in front of each controller, so that a test can see
// which one was acknowledged and in what order.
class UartPic : public UartTest {
 protected:
  void SetUp() override {
    UartTest::SetUp();
    master_.log = &eois_;
    master_.port = 0x20;
    master_.chip = &pc::hw::picPair().master();
    slave_.log = &eois_;
    slave_.port = 0xA0;
    slave_.chip = &pc::hw::picPair().slave();
    // The pair must come off the bus and go back on after the recorders, because the device
    // attached first answers. Each recorder covers one port, so the mask ports 21h and A1h still
    // reach the pair directly.
    pc::hw::picPair().detach();
    pc::hw::attachIo(0x20, 1, &master_);
    pc::hw::attachIo(0xA0, 1, &slave_);
    pc::hw::picPair().attach();  // behind the recorders: they answer the command ports
  }
  void TearDown() override {
    // The bus holds pointers to these members, so they are taken off before the base fixture is
    // torn down and before they are destroyed.
    pc::hw::detachIo(&master_);
    pc::hw::detachIo(&slave_);
    UartTest::TearDown();
  }
  std::vector<std::uint16_t> eois_;
  CommandRecorder master_, slave_;
};

TEST_F(UartPic, AMasterIrqIsAcknowledgedAtTheMasterOnly) {
  auto& line = wire(1);
  ComPortRef p = open(0);
  // Drops anything noted during wiring and opening, so the list holds only the interrupt for the
  // one character.
  eois_.clear();
  line.send("x");
  settle();
  EXPECT_EQ(drain(p), "x");
  EXPECT_EQ(eois_, std::vector<std::uint16_t>{0x20});
  comm.PortDriver.DonePort(p);
}

// Moves an open port to IRQ 10. Changing the table does nothing to the port by itself; the new IRQ
// is taken up at the next activation, which also sets OptSlaveIrq.
TEST_F(UartPic, ASlaveIrqIsAcknowledgedAtTheSlaveBeforeTheMaster) {
  auto& line = wire(1);
  ComPortRef p = open(0);
  comm.PortDriver.SetUart(0, 0, 10, 0);
  comm.PortDriver.DeactivatePort(p, true);
  comm.PortDriver.ActivatePort(p, true);
  EXPECT_TRUE(OptionIsSet(p, OptSlaveIrq));
  EXPECT_EQ(p->IRQ, 10);
  // SetUart put 72h into the table, but an open port keeps the vector it was opened with. Only its
  // IRQ follows the table.
  EXPECT_EQ(pc::hw::getIntVec(0x72), nullptr) << "the vector stays the port's, 0Ch";
  EXPECT_EQ(pc::hw::getIntVec(0x0C), comm.IsrEntries[1]);
  EXPECT_FALSE(irqMasked(10));
  // A slave interrupt reaches the processor through master input 2, so unmasking IRQ 10 alone
  // would not be enough.
  EXPECT_EQ(pc::hw::inb(0x21) & 0x04, 0) << "the cascade input is opened";
  EXPECT_TRUE(irqMasked(4));
  // The option decides whether the slave gets its acknowledgement, so it follows the IRQ and
  // callers cannot clear it.
  ClearOption(p, OptSlaveIrq);
  EXPECT_TRUE(OptionIsSet(p, OptSlaveIrq)) << "ClearOption never clears it";

  eois_.clear();
  line.send("y");
  settle();
  // The model's UART still drives IRQ 4, now masked: enter the service as the slave's
  // interrupt would, with interrupts off.
  pc::hw::Registers r;
  pc::hw::disableInterrupts();
  pc::hw::getIntVec(0x0C)(r);
  pc::hw::enableInterrupts();
  EXPECT_EQ(drain(p), "y");
  // Exactly one acknowledgement for each controller, the slave first.
  EXPECT_EQ(eois_, (std::vector<std::uint16_t>{0xA0, 0x20}));

  comm.PortDriver.DeactivatePort(p, false);
  EXPECT_TRUE(irqMasked(10));
  // Other devices on the slave depend on the same input, so closing it here would cut them off
  // too.
  EXPECT_EQ(pc::hw::inb(0x21) & 0x04, 0) << "the cascade bit is left open";
  comm.PortDriver.ActivatePort(p, false);
  // Back to IRQ 4, which again counts only from the next activation.
  comm.PortDriver.SetUart(0, 0, 4, 0);
  comm.PortDriver.ActivatePort(p, false);
  EXPECT_FALSE(OptionIsSet(p, OptSlaveIrq)) << "cleared again for IRQ 0..7";
  comm.PortDriver.DonePort(p);
}

// IRQ 20 belongs to neither controller. SetUart still works out a vector, 70h + (20 - 8) = 7Ch,
// but activating and deactivating must leave both mask registers alone.
TEST_F(UartPic, AnIrqAboveFifteenTouchesNoController) {
  wire(1);
  ComPortRef p = open(0);
  comm.PortDriver.SetUart(0, 0, 20, 0);
  EXPECT_EQ(comm.UartPortTable[0].Vector, 0x7C);
  comm.PortDriver.DeactivatePort(p, true);
  // Read after the port has let go of IRQ 4, so the masks compared below can differ only through
  // IRQ 20.
  const std::uint8_t masterMask = pc::hw::inb(0x21), slaveMask = pc::hw::inb(0xA1);
  comm.PortDriver.ActivatePort(p, true);
  EXPECT_EQ(p->IRQ, 20);
  EXPECT_EQ(pc::hw::inb(0x21), masterMask);
  EXPECT_EQ(pc::hw::inb(0xA1), slaveMask);
  comm.PortDriver.DeactivatePort(p, true);
  EXPECT_EQ(pc::hw::inb(0x21), masterMask);
  EXPECT_EQ(pc::hw::inb(0xA1), slaveMask);
  comm.PortDriver.DonePort(p);
}

// The ports are opened by the UART driver and another driver is installed over it. CommExit must
// still close them the UART way, putting back vectors, slots and masks, or the interrupt entries
// would stay hooked.
TEST_F(UartOpen, CommExitClosesUartPortsUnderTheFossilDriver) {
  wire(1);
  wire(2);
  const pc::hw::Vector v0c = pc::hw::getIntVec(0x0C), v0b = pc::hw::getIntVec(0x0B);
  ComPortRef a = open(0);
  ComPortRef b = open(1);
  (void)a;
  (void)b;
  InstallFossil();
  CommExit();
  EXPECT_EQ(comm.PortTable[1], nullptr);
  EXPECT_EQ(comm.PortTable[2], nullptr);
  EXPECT_FALSE(comm.IsrInUse[1]);
  EXPECT_FALSE(comm.IsrInUse[2]);
  EXPECT_EQ(pc::hw::getIntVec(0x0C), v0c);
  EXPECT_EQ(pc::hw::getIntVec(0x0B), v0b);
  EXPECT_TRUE(irqMasked(4));
  EXPECT_TRUE(irqMasked(3));
  // Brings the layer up again after CommExit, so that the test does not end with it shut down.
  CommInit();
}

}  // namespace
