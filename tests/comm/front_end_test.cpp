// The no-driver state, the operations table, the front end and the layer's start and exit.
#include "comm/front_end.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "comm/comm_layer.hpp"
#include "comm/fossil_driver.hpp"
#include "comm/port_driver.hpp"
#include "comm/timers.hpp"
#include "comm/uart_isr.hpp"
#include "comm_fixture.hpp"
#include "pc/dos.hpp"
#include "pc/dos/dos.hpp"
#include "pc/hw/clock.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/memory.hpp"
#include "pc/run/in_process.hpp"

namespace {

using FrontEnd = CommTest;

// The test installs no driver itself and relies on the fixture handing over the table in its
// no-driver state. Distinctive start values in the locals show up an operation that writes to an
// output parameter.
TEST_F(FrontEnd, EveryNoDriverOperationAnswers8905AndLeavesItsVariables) {
  ComPortRef p = reinterpret_cast<ComPortRef>(0x1234);  // must not be touched either
  ComPort rec{};
  std::int32_t baud = 777;
  std::uint8_t par = 9, data = 9, stop = 9, ch = 0x42;
  bool dtr = true, rts = false;
  std::uint16_t a = 1, b = 2, c = 3, d = 4;
  PortState st{};
  st.IER = 0x5A;
  const std::vector<std::function<void()>> calls = {
      [&] { comm.PortDriver.InitPort(p, 0, 2400, 0, 8, 1, 100, 100, 0); },
      [&] { comm.PortDriver.InitPortKeep(p, 0, 100, 100); },
      [&] { comm.PortDriver.DonePort(p); },
      [&] { comm.PortDriver.SetLine(&rec, 2400, 0, 8, 1); },
      [&] { comm.PortDriver.GetLine(&rec, baud, par, data, stop, true); },
      [&] { comm.PortDriver.SetModem(&rec, true, true); },
      [&] { comm.PortDriver.GetModem(&rec, dtr, rts); },
      [&] { comm.PortDriver.GetChar(&rec, ch); },
      [&] { comm.PortDriver.PeekChar(&rec, ch, 1); },
      [&] { comm.PortDriver.PutChar(&rec, 'x'); },
      [&] { comm.PortDriver.StartTransmit(&rec); },
      [&] { EXPECT_FALSE(comm.PortDriver.CharReady(&rec)); },
      [&] { EXPECT_FALSE(comm.PortDriver.TransmitReady(&rec)); },
      [&] { comm.PortDriver.SendBreak(&rec); },
      [&] { comm.PortDriver.ActivatePort(&rec, true); },
      [&] { comm.PortDriver.DeactivatePort(&rec, true); },
      [&] { comm.PortDriver.SavePortState(&rec, st); },
      [&] { comm.PortDriver.RestorePortState(&rec, st); },
      [&] { EXPECT_EQ(comm.PortDriver.GetLineStatus(&rec), 0); },
      [&] { EXPECT_EQ(comm.PortDriver.GetModemStatus(&rec), 0); },
      [&] { comm.PortDriver.SetHWFlow(&rec, true, 20, 10, 0x0A); },
      [&] { EXPECT_EQ(comm.PortDriver.HWFlowState(&rec), 0); },
      [&] { comm.PortDriver.SetSWFlow(&rec, true, 20, 10, 3); },
      [&] { EXPECT_EQ(comm.PortDriver.SWFlowState(&rec), 0); },
      [&] { comm.PortDriver.SetFlowChars(&rec, 1, 2, true); },
      [&] { comm.PortDriver.GetBufferStatus(&rec, a, b, c, d); },
      [&] { comm.PortDriver.PurgeBuffers(&rec, true, true); },
      [&] { comm.PortDriver.SetUart(0, 0x2F8, 3, 0x0B); },
  };
  // One entry for each of the 29 table slots but GotError, which has its own check below.
  ASSERT_EQ(calls.size(), 28u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // Cleared before each call, or the 8905 left by the call before would pass for this one's
    // answer.
    commLink.ComStatus = 0;
    calls[i]();
    EXPECT_EQ(commLink.ComStatus, 8905) << "call " << i;
  }
  EXPECT_EQ(p, reinterpret_cast<ComPortRef>(0x1234));
  EXPECT_EQ(baud, 777);
  EXPECT_EQ(par + data + stop, 27);
  EXPECT_EQ(ch, 0x42);
  EXPECT_TRUE(dtr);
  EXPECT_FALSE(rts);
  EXPECT_EQ(a + b + c + d, 10);
  EXPECT_EQ(st.IER, 0x5A);
  EXPECT_EQ(comm.UartPortTable[0].Base, 0x03F8) << "the no-driver SetUart changes nothing";
  comm.PortDriver.GotError(&rec, 4711);
  EXPECT_EQ(commLink.ComStatus, 4711) << "GotError is the real one from the start";
}

// Every install fills every slot. The UART driver's own operation is in each but GotError,
// the common one; the FOSSIL install writes 27 slots, and PeekChar and StartTransmit keep
// what the table held, whichever driver that was.
TEST_F(FrontEnd, EveryInstallFillsEverySlot) {
  InstallDefaults();
  const PortDriverTable defaults = comm.PortDriver;
  InstallUart();
  const PortDriverTable uart = comm.PortDriver;
  InstallFossil();
  const PortDriverTable fossilOverUart = comm.PortDriver;
  // Back to the defaults, so that the second FOSSIL install lies over a different table. PeekChar
  // then differs between the two FOSSIL snapshots, which shows it was inherited and not written.
  InstallDefaults();
  InstallFossil();
  const PortDriverTable fossilOverDefaults = comm.PortDriver;

  int slots = 0;
  std::vector<std::string> uartAsDefaults, fossilAsDefaults, fossilAsUart, empty;
// Expanded once for each slot: it counts the slot, then compares that member's function pointer
// across the four snapshots and notes the slot's name, so a failure prints names and not just a
// number.
#define COMM_CHECK_SLOT(who, name, result, parameters)                                      \
  ++slots;                                                                                  \
  for (const PortDriverTable* t : {&defaults, &uart, &fossilOverUart, &fossilOverDefaults}) \
    if (t->name == nullptr) empty.push_back(#name);                                         \
  if (uart.name == defaults.name) uartAsDefaults.push_back(#name);                          \
  if (fossilOverDefaults.name == defaults.name) fossilAsDefaults.push_back(#name);          \
  if (fossilOverUart.name == uart.name) fossilAsUart.push_back(#name);
  COMM_PORT_OPERATIONS(COMM_CHECK_SLOT)
#undef COMM_CHECK_SLOT
  EXPECT_EQ(slots, 29);
  EXPECT_EQ(empty, std::vector<std::string>{});
  EXPECT_EQ(uartAsDefaults, std::vector<std::string>{"GotError"});
  // In table order, as the macro gathers them. GotError is among the 27 slots the FOSSIL install
  // writes, but with the same common function, so it matches too.
  const std::vector<std::string> kept = {"PeekChar", "StartTransmit", "GotError"};
  EXPECT_EQ(fossilAsDefaults, kept);
  EXPECT_EQ(fossilAsUart, kept);
  EXPECT_EQ(uart.GotError, GotError);
  EXPECT_EQ(fossilOverUart.PeekChar, uart_driver::PeekChar);
  EXPECT_EQ(fossilOverDefaults.StartTransmit, no_driver::StartTransmit);
}

TEST_F(FrontEnd, DonePortOnAnEmptyReferenceDoesNothing) {
  for (auto install : {InstallUart, InstallFossil}) {
    install();
    ComPortRef p = nullptr;
    // Preset to something other than 0, so the 0 below must have been written by DonePort itself.
    commLink.ComStatus = 1234;
    comm.PortDriver.DonePort(p);
    EXPECT_EQ(commLink.ComStatus, 0);
    EXPECT_EQ(p, nullptr);
  }
}

TEST_F(FrontEnd, OptionsClearAndTest) {
  ComPort rec{};
  rec.Options = DefaultOptions | OptSlaveIrq;
  // Asks for two bits, but OptSlaveIrq is protected and stays; just OptDropLines goes.
  ClearOption(&rec, OptSlaveIrq | OptDropLines);
  EXPECT_EQ(rec.Options, (DefaultOptions | OptSlaveIrq) & ~OptDropLines);
  EXPECT_TRUE(OptionIsSet(&rec, 0));
  EXPECT_TRUE(OptionIsSet(&rec, OptRestoreState | OptRaiseLines));
  EXPECT_FALSE(OptionIsSet(&rec, OptRestoreState | OptDropLines)) << "all bits must be set";
  ClearOption(&rec, 0xFFFF);
  EXPECT_EQ(rec.Options, ProtectedOptions);
  EXPECT_EQ(DefaultOptions | FossilOptions, 0xA077);
}

TEST_F(FrontEnd, CarrierIsTheDcdBitAloneAndChangeBitsAreMasked) {
  InstallUart();  // its GetModemStatus answers the stored image
  ComPort rec{};
  struct Case {
    std::uint8_t msr;
    bool carrier;
  };
  // Bit 7 is the carrier line. 0x0F sets just the four change bits, and 0x78 sets RI, DSR, CTS and
  // the carrier's change bit but not the carrier, so neither may count.
  for (const Case c : {Case{.msr = 0x80, .carrier = true}, Case{.msr = 0x0F, .carrier = false},
                       Case{.msr = 0x8F, .carrier = true}, Case{.msr = 0x78, .carrier = false},
                       Case{.msr = 0x00, .carrier = false}, Case{.msr = 0xFF, .carrier = true}}) {
    rec.ModemStatus = c.msr;
    EXPECT_EQ(CarrierDetect(&rec), c.carrier) << int(c.msr);
    EXPECT_EQ(rec.ModemStatus, c.msr) << "KeepMask 0xFF keeps everything";
  }
  // The answer is the image before masking: 0xB9 comes back whole, while 0xB9 & 0xF0 = 0xB0 stays
  // in the record.
  rec.ModemStatus = 0xB9;
  EXPECT_EQ(ReadModemStatus(&rec, 0xF0), 0xB9);
  EXPECT_EQ(rec.ModemStatus, 0xB0) << "change bits cleared, the lines kept";
  EXPECT_FALSE(CarrierDetect(nullptr)) << "an empty reference has no carrier";
}

TEST_F(FrontEnd, ReadModemStatusPutsTheCallersFlagBack) {
  InstallUart();
  ComPort rec{};
  pc::hw::enableInterrupts();
  (void)ReadModemStatus(&rec, 0xFF);
  EXPECT_TRUE(pc::hw::interruptsEnabled());
  // The second round starts with the flag off: a plain enable at the end of ReadModemStatus would
  // pass the first round but fail here.
  pc::hw::disableInterrupts();
  (void)ReadModemStatus(&rec, 0xFF);
  EXPECT_FALSE(pc::hw::interruptsEnabled()) << "restored, never simply enabled";
  pc::hw::enableInterrupts();
}

TEST_F(FrontEnd, ReadModemStatusHoldsInterruptsOffAroundTheDriverCall) {
  // A FOSSIL that notes the interrupt flag at each call.
  static std::vector<bool> flagAtCall;
  // The list is static so that the handler can use it without a capture, and so it must be emptied
  // in case the test runs again in one process.
  flagAtCall.clear();
  pc::hw::setIntVec(0x14, [](pc::hw::Registers& r) {
    // Function 03h is the status request. Its answer 0x2080 has the line status 0x20 in AH and the
    // modem status 0x80, carrier up, in AL.
    if (r.ah() == 0x03) flagAtCall.push_back(pc::hw::interruptsEnabled());
    r.ax = 0x2080;
  });
  InstallFossil();
  ComPort rec{};
  rec.Options = DefaultOptions | FossilOptions;
  pc::hw::enableInterrupts();
  EXPECT_TRUE(CarrierDetect(&rec));
  ASSERT_EQ(flagAtCall.size(), 1u);
  EXPECT_FALSE(flagAtCall[0]);
  EXPECT_TRUE(pc::hw::interruptsEnabled());
}

TEST_F(FrontEnd, CommInitPreparesEightDistinctInterruptEntries) {
  for (int k = 1; k <= 8; ++k) {
    EXPECT_NE(comm.IsrEntries[k], nullptr) << k;
    EXPECT_FALSE(comm.IsrInUse[k]) << k;
    for (int j = 1; j < k; ++j) EXPECT_NE(comm.IsrEntries[j], comm.IsrEntries[k]) << j << " " << k;
  }
  for (ComPortRef p : comm.PortTable) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(comm.TickSource, pc::hw::tickCount);
}

TEST_F(FrontEnd, CommInitSetsAnsiReplyAndSetAnsiPortStoresUnchecked) {
  EXPECT_EQ(commLink.AnsiReply, no_driver::PutChar);
  EXPECT_EQ(commLink.AnsiPort, nullptr);
  ComPort rec{};
  SetAnsiPort(&rec);
  EXPECT_EQ(commLink.AnsiPort, &rec);
  SetAnsiPort(nullptr);
  EXPECT_EQ(commLink.AnsiPort, nullptr);
}

namespace {
std::vector<std::string> exitOrder;
void earlierExit() { exitOrder.push_back("earlier"); }
// Stands in for a port's close. It clears the caller's pointer through the reference, after the
// index was read from the record.
void fakeDone(ComPortRef& P) {
  exitOrder.push_back("done " + std::to_string(P->TableIndex));
  P = nullptr;
}
}  // namespace

TEST_F(FrontEnd, CommExitRunsBeforeTheProcedureItReplacedAndClosesPortsInOrder) {
  exitOrder.clear();
  // Static, so the program lambda can name them without a capture; the assignments below reset
  // them for a repeated run.
  static ComPort a{}, b{};
  a = ComPort{};
  b = ComPort{};
  a.TableIndex = 3;
  a.DoneProc = fakeDone;
  b.TableIndex = 20;
  b.DoneProc = fakeDone;
  const int code = pc::run::runInProcess({"PROGRAM"}, [] {
    // Must be set before CommInit, which puts CommExit in its place and keeps the old procedure to
    // run afterwards.
    pc::dos::exitProc() = earlierExit;
    CommInit();
    EXPECT_EQ(pc::dos::exitProc(), CommExit);
    // Stored with the higher index first, so the order 3, 20 in the result comes from the table
    // and not from the order of storing.
    comm.PortTable[20] = &b;
    comm.PortTable[3] = &a;
    pc::dos::halt(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(exitOrder, (std::vector<std::string>{"done 3", "done 20", "earlier"}));
  // fakeDone cleared its reference, so the null here shows that CommExit passed the table entry
  // itself and not a copy.
  EXPECT_EQ(comm.PortTable[3], nullptr);
  EXPECT_EQ(comm.PortTable[20], nullptr);
  CommInit();  // the fixture's own exit at tear-down
}

TEST_F(FrontEnd, PurgesWithAnEmptyReferenceAreHarmless) {
  InstallUart();
  commLink.ComStatus = 0;
  PurgeInput(nullptr);
  PurgeOutput(nullptr);
  ClearOption(nullptr, 0xFFFF);
  // The empty mask that holds for a real record is false for an empty reference.
  EXPECT_FALSE(OptionIsSet(nullptr, 0));
  EXPECT_EQ(ReadModemStatus(nullptr, 0), 0);
}

// ---- IsPS2Machine ----

struct Ps2Case {
  std::uint8_t model, subModel;
  bool carry;
  bool nullTable;
  bool ps2;
};
// Global because the handler is a plain function and reads the case at the time of the call.
Ps2Case ps2Case;
std::uint8_t ps2Table[8];

void scriptedInt15(pc::hw::Registers& r) {
  if (r.ah() != 0xC0) return;
  if (ps2Case.carry) {
    r.setCarry(true);
    r.setAh(0x86);
    return;
  }
  if (ps2Case.nullTable) return;  // ES:BX left at 0:0
  // Table layout: a length word at offset 0, here 8 bytes, the model at offset 2 and the sub-model
  // at offset 3.
  ps2Table[0] = 8;
  ps2Table[2] = ps2Case.model;
  ps2Table[3] = ps2Case.subModel;
  r.es = 0xF000;
  r.bx = 0xE6F5;
  r.ptr = ps2Table;
  r.setCarry(false);
}

TEST_F(FrontEnd, IsPS2MachineReadsTheConfigurationTable) {
  EXPECT_FALSE(IsPS2Machine()) << "the emulated AT: model FCh, submodel 01h";
  pc::hw::setIntVec(0x15, scriptedInt15);
  // The sub-model decides for FCh: 04h is a PS/2, 03h is not. The last two cases repeat the FAh
  // model of the first, which turns false once carry is set or the table address is null.
  for (const Ps2Case c :
       {Ps2Case{.model = 0xFA,
       .subModel = 0x00,
       .carry = false,
       .nullTable = false,
       .ps2 = true},  // PS/2 model 30
        Ps2Case{.model = 0xFC,
        .subModel = 0x04,
        .carry = false,
        .nullTable = false,
        .ps2 = true},  // PS/2 model 50
        Ps2Case{.model = 0xFC, .subModel = 0x03, .carry = false, .nullTable = false, .ps2 = false},
        Ps2Case{.model = 0xF8,
        .subModel = 0x81,
        .carry = false,
        .nullTable = false,
        .ps2 = false},  // sub-model bit 7
        Ps2Case{.model = 0xFA, .subModel = 0x00, .carry = true, .nullTable = false, .ps2 = false},
        Ps2Case{
            .model = 0xFA, .subModel = 0x00, .carry = false, .nullTable = true, .ps2 = false}}) {
    ps2Case = c;
    EXPECT_EQ(IsPS2Machine(), c.ps2) << int(c.model) << "/" << int(c.subModel);
  }
}

TEST_F(FrontEnd, IsPS2MachineTrustsAModelByteAboveFCNot) {
  pc::hw::setIntVec(0x15, scriptedInt15);
  ps2Case = {.model = 0xFA, .subModel = 0x00, .carry = false, .nullTable = false, .ps2 = true};
  // The model byte in the BIOS ROM area. INT 15h still describes the FAh machine that passed
  // above, so the false answer comes from this byte alone.
  pc::hw::pokeb(0xF000, 0xFFFE, 0xFE);  // an XT
  EXPECT_FALSE(IsPS2Machine());
}

// ---- memory ----

TEST_F(FrontEnd, MemoryRequestsAnswerEmptyWhenShort) {
  void* p = reinterpret_cast<void*>(1);
  // Leaves room for 99 bytes more: 100 is refused, 99 fits exactly.
  comm.heapLimit = comm.heapUsed + 99;
  EXPECT_FALSE(allocBuffer(p, 100));
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(allocBuffer(p, 99));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(p)[98], 0);
  freeBuffer(p, 99);
  EXPECT_EQ(p, nullptr);
  freeBuffer(p, 99);  // a second release is harmless
  EXPECT_TRUE(inRange(10, 10, 65521));
  EXPECT_TRUE(inRange(65521, 10, 65521));
  EXPECT_FALSE(inRange(9, 10, 65521));
  EXPECT_FALSE(inRange(65522, 10, 65521));
  EXPECT_FALSE(inRange(5, 10, 1)) << "an empty range holds nothing";
}

}  // namespace
