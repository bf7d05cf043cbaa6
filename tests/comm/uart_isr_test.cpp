// The interrupt service and the rings at work: receive, transmit, errors, flow control.
#include "comm/comm_layer.hpp"
#include "comm/front_end.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "uart_fixture.hpp"

namespace {

using UartInterrupts = UartTest;

TEST_F(UartInterrupts, ReceivesAndSendsThroughTheRings) {
  // The 16550A has a FIFO, the other two have none. Each round closes its port at the end, so the
  // next can wire a new line to COM1 and open it again.
  for (pc::config::UartKind kind : {pc::config::UartKind::U16550A, pc::config::UartKind::U16450,
                                    pc::config::UartKind::U8250B}) {
    auto& line = wire(1, kind);
    ComPortRef p = open(0);
    line.send("hello, world");
    settle();
    EXPECT_EQ(p->InCount, 12);
    EXPECT_EQ(drain(p), "hello, world");
    std::uint8_t ch = 0;
    comm.PortDriver.GetChar(p, ch);
    EXPECT_EQ(commLink.ComStatus, 2922);
    EXPECT_EQ(ch, 0xFF);

    for (char c : std::string("typed back")) {
      ASSERT_TRUE(comm.PortDriver.TransmitReady(p));
      comm.PortDriver.PutChar(p, static_cast<std::uint8_t>(c));
      EXPECT_EQ(commLink.ComStatus, 0);
    }
    settle();
    EXPECT_EQ(line.takeSent(), "typed back");
    EXPECT_EQ(p->OutCount, 0);
    EXPECT_TRUE(p->TxIdle);
    EXPECT_FALSE(p->TxActive) << "the THRE interrupt found the ring empty";
    // 0x0D enables received data, line status and modem status; the transmit bit 0x02 is off again
    // as nothing waits to be sent.
    EXPECT_EQ(reg(0x3F8, pc::dev::uart::IER), 0x0D);
    comm.PortDriver.DonePort(p);
  }
}

TEST_F(UartInterrupts, WithTheFifoOnOneInterruptEmptiesIt) {
  auto& line = wire(1, pc::config::UartKind::U16550A);
  // Switches the FIFO on before the port is opened, with a trigger level of 14 bytes. The 40
  // characters are more than its 16 places, so they cannot arrive in one load.
  setReg(0x3F8, pc::dev::uart::FCR, 0xC1);
  ComPortRef p = open(0);
  line.send(std::string(40, 'f'));
  settle();
  for (int i = 0; i < 10; ++i) pc::hw::deliveryPoint();
  EXPECT_EQ(drain(p), std::string(40, 'f'));
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, ARingOfTenHoldsTenAndWraps) {
  auto& line = wire(1);
  ComPortRef p = open(0, 10, 10);
  // Seven bytes in and out move the ring positions on to 7, so of the next ten, three fit before
  // the end of the block and seven go to its start.
  line.send("0123456");
  settle();
  EXPECT_EQ(drain(p).size(), 7u);
  line.send("abcdefghij");  // wraps at the end of the block
  settle();
  EXPECT_EQ(p->InCount, 10);
  EXPECT_EQ(p->LostCount, 0);
  std::uint8_t ch = 0;
  struct Peek {
    std::uint16_t index;
    std::uint8_t ch;
    std::uint16_t status;
  };
  // Indexes count from 1, the oldest byte. 3 and 4 lie on either side of the wrap; 11 is past the
  // ten stored and 0 is before the first, so both answer as an empty ring does.
  for (const Peek k :
       {Peek{.index = 1, .ch = 'a', .status = 0}, Peek{.index = 3, .ch = 'c', .status = 0},
        Peek{.index = 4, .ch = 'd', .status = 0}, Peek{.index = 10, .ch = 'j', .status = 0},
        Peek{.index = 11, .ch = 0xFF, .status = 2922},
        Peek{.index = 0, .ch = 0xFF, .status = 2922}}) {
    comm.PortDriver.PeekChar(p, ch, k.index);
    EXPECT_EQ(ch, k.ch) << k.index;
    EXPECT_EQ(commLink.ComStatus, k.status) << k.index;
  }
  EXPECT_EQ(p->InCount, 10) << "peeking takes nothing";
  EXPECT_EQ(drain(p), "abcdefghij");
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, AByteForAFullRingIsLostAndReportedWithTheNextOne) {
  auto& line = wire(1);
  ComPortRef p = open(0, 10, 10);
  // Eleven bytes for ten places: the newest, K, is dropped and the stored ones stay.
  line.send("ABCDEFGHIJK");
  settle();
  EXPECT_EQ(p->InCount, 10);
  EXPECT_EQ(p->LostCount, 1);
  std::uint8_t ch = 0;
  // The byte taken is good; status 12921 tells of the loss, and reporting it clears the count, so
  // B comes with 0.
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(ch, 'A');
  EXPECT_EQ(commLink.ComStatus, 12921);
  EXPECT_EQ(p->LostCount, 0);
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(ch, 'B');
  EXPECT_EQ(commLink.ComStatus, 0);
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, LineErrorsAreReportedOnceInPrecedence) {
  auto& line = wire(1);
  ComPortRef p = open(0);
  std::uint8_t ch = 0;
  line.send("a");
  settle();
  // The byte with the parity error is stored all the same, and the error is remembered until the
  // next GetChar.
  line.sendWithErrors('b', pc::test::rxerr::PARITY);
  settle();
  // Parity is already pending when the overrun comes. One GetChar reports the overrun and clears
  // both, so the parity error is not told afterwards.
  line.injectOverrun();
  settle();
  line.send("c");
  settle();
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(ch, 'a') << "the report comes with the next byte taken";
  EXPECT_EQ(commLink.ComStatus, 12901) << "overrun first";
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(ch, 'b');
  EXPECT_EQ(commLink.ComStatus, 0) << "both errors were cleared together";

  line.sendWithErrors('d', pc::test::rxerr::FRAMING);
  settle();
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(ch, 'c');
  EXPECT_EQ(commLink.ComStatus, 12903);
  // Both errors on one byte: parity, 12902, is reported before framing, 12903. It comes with d,
  // the oldest byte waiting, not with e.
  line.sendWithErrors('e', pc::test::rxerr::PARITY | pc::test::rxerr::FRAMING);
  settle();
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(ch, 'd');
  EXPECT_EQ(commLink.ComStatus, 12902);
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(ch, 'e');
  EXPECT_EQ(commLink.ComStatus, 0);
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, AFullTransmitRingRefusesAndKeepsItsBytes) {
  auto& line = wire(1);
  ComPortRef p = open(0, 10, 10);
  comm.PortDriver.SetHWFlow(p, true, 10, 10, 0x08);  // send only while CTS is up
  line.setCts(false);
  // The CTS change is delivered before the first PutChar, so none of the ten bytes slips out to
  // the transmitter.
  settle();
  for (int i = 0; i < 10; ++i) comm.PortDriver.PutChar(p, static_cast<std::uint8_t>('0' + i));
  EXPECT_EQ(commLink.ComStatus, 0);
  EXPECT_FALSE(comm.PortDriver.TransmitReady(p));
  EXPECT_EQ(comm.PortDriver.HWFlowState(p), 2);
  // The refused byte is not stored: OutCount stays 10 and X is missing from what is sent later.
  comm.PortDriver.PutChar(p, 'X');
  EXPECT_EQ(commLink.ComStatus, 12921);
  EXPECT_EQ(p->OutCount, 10);
  settle();
  EXPECT_EQ(line.takeSent(), "");
  std::uint16_t inFree = 0, outFree = 0, inUsed = 0, outUsed = 0;
  comm.PortDriver.GetBufferStatus(p, inFree, outFree, inUsed, outUsed);
  EXPECT_EQ(outFree, 0);
  EXPECT_EQ(outUsed, 10);
  EXPECT_EQ(inFree, 10);
  EXPECT_EQ(inUsed, 0);
  line.setCts(true);  // the modem-status interrupt starts sending
  settle();
  EXPECT_EQ(line.takeSent(), "0123456789");
  EXPECT_EQ(comm.PortDriver.HWFlowState(p), 1);
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, InvertedWatchSendsOnlyWhileTheLineIsAbsent) {
  auto& line = wire(1);
  ComPortRef p = open(0);
  // 0x04 watches DSR and 0x40 turns its sense round, so with DSR up on the line the output is
  // held.
  comm.PortDriver.SetHWFlow(p, true, 10, 10, 0x04 | 0x40);  // DSR must be absent
  comm.PortDriver.PutChar(p, 'a');
  settle();
  EXPECT_EQ(line.takeSent(), "");
  line.setDsr(false);
  settle();
  EXPECT_EQ(line.takeSent(), "a");
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, XoffFromTheRemoteHoldsOutputAndXonResumesIt) {
  auto& line = wire(1);
  ComPortRef p = open(0);
  // 0x02 obeys the remote's XOFF. The levels concern the receive side, so 0 is accepted here.
  comm.PortDriver.SetSWFlow(p, true, 0, 0, 0x02);
  EXPECT_EQ(commLink.ComStatus, 0);
  line.send("\x13");
  settle();
  // 2 means on with output held, 1 on and running.
  EXPECT_EQ(comm.PortDriver.SWFlowState(p), 2);
  comm.PortDriver.PutChar(p, 'h');
  comm.PortDriver.PutChar(p, 'i');
  settle();
  EXPECT_EQ(line.takeSent(), "");
  line.send("\x11");
  settle();
  EXPECT_EQ(line.takeSent(), "hi");
  EXPECT_EQ(comm.PortDriver.SWFlowState(p), 1);
  EXPECT_FALSE(comm.PortDriver.CharReady(p)) << "flow characters are not stored";

  line.send("\x13");
  settle();
  comm.PortDriver.PutChar(p, '!');
  settle();
  EXPECT_EQ(line.takeSent(), "");
  // The characters stay the same; the last argument ends the hold without an XON from the remote.
  comm.PortDriver.SetFlowChars(p, 0x11, 0x13, true);  // resume by hand
  settle();
  EXPECT_EQ(line.takeSent(), "!");

  comm.PortDriver.SetSWFlow(p, false, 0, 0, 0);
  line.send("\x13\x11");
  settle();
  EXPECT_EQ(drain(p), "\x13\x11") << "without flow control they are data";
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, XoffInTheMiddleOfOutputHoldsAfterTheByteInProgress) {
  auto& line = wire(1);
  ComPortRef p = open(0);
  comm.PortDriver.SetSWFlow(p, true, 0, 0, 0x02);
  // With the flag on, the THRE interrupt could send b and c before the XOFF came in.
  pc::hw::disableInterrupts();
  // 'a' goes to the transmitter at once; 'b' and 'c' wait for its THRE interrupt, and
  // the XOFF is received first (received data outranks THRE).
  for (char c : std::string("abc")) comm.PortDriver.PutChar(p, static_cast<std::uint8_t>(c));
  line.send("\x13");
  settle();
  EXPECT_EQ(line.takeSent(), "a");
  EXPECT_EQ(comm.PortDriver.SWFlowState(p), 2);
  EXPECT_EQ(p->OutCount, 2);
  line.send("\x11");
  settle();
  EXPECT_EQ(line.takeSent(), "bc");
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, FlowCharactersCanBeChangedButNotToOnePair) {
  wire(1);
  ComPortRef p = open(0);
  comm.PortDriver.SetFlowChars(p, 'q', 's', false);
  EXPECT_EQ(p->XonChar, 'q');
  EXPECT_EQ(p->XoffChar, 's');
  comm.PortDriver.SetFlowChars(p, 'z', 'z', false);
  EXPECT_EQ(p->XonChar, 'q') << "equal characters keep the old pair";
  EXPECT_EQ(p->XoffChar, 's');
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, XoffTowardsTheRemoteAtTheStopLevelAndXonBelowTheStart) {
  auto& line = wire(1);
  ComPortRef p = open(0, 300, 300);
  // 0x01 sends XOFF to the remote. The check comes when a byte arrives: with 100 already waiting
  // the 101st sets off the XOFF, the 100th does not.
  comm.PortDriver.SetSWFlow(p, true, 100, 50, 0x01);
  ASSERT_EQ(commLink.ComStatus, 0);
  line.send(std::string(100, 'x'));
  settle();
  EXPECT_EQ(line.takeSent(), "");
  line.send("y");  // arrives while 100 wait
  settle();
  EXPECT_EQ(line.takeSent(), "\x13");
  EXPECT_EQ(comm.PortDriver.SWFlowState(p), 3);
  line.send(std::string(20, 'z'));
  settle();
  EXPECT_EQ(line.takeSent(), "") << "one XOFF per hold";
  EXPECT_EQ(p->InCount, 121);
  std::uint8_t ch = 0;
  while (p->InCount > 50) comm.PortDriver.GetChar(p, ch);
  // 50 is the start level itself; the XON needs fewer.
  EXPECT_EQ(line.takeSent(), "");
  comm.PortDriver.GetChar(p, ch);  // leaves 49
  EXPECT_EQ(line.takeSent(), "\x11");
  EXPECT_TRUE(pc::hw::interruptsEnabled()) << "the XON went out with the caller's flag put back";
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(line.takeSent(), "");
  EXPECT_EQ(comm.PortDriver.SWFlowState(p), 1);
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, StopLevelsAboveHalfTheUnsignedRange) {
  auto& line = wire(1);
  ComPortRef p = open(0, 40000, 100);
  // 33000 is above 32767, so a signed 16-bit comparison would read the level as -32536 and send
  // the XOFF at the first byte.
  comm.PortDriver.SetSWFlow(p, true, 33000, 32000, 0x01);
  ASSERT_EQ(commLink.ComStatus, 0);
  line.send(std::string(33000, 'a'));
  settle();
  for (int i = 0; i < 100 && line.pendingInput() > 0; ++i) settle();
  EXPECT_EQ(p->InCount, 33000);
  EXPECT_EQ(line.takeSent(), "");
  line.send("b");
  settle();
  EXPECT_EQ(line.takeSent(), "\x13");
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, RtsDropsAtTheStopLevelAndRisesBelowTheStart) {
  auto& line = wire(1);
  ComPortRef p = open(0, 400, 100);
  // 0x02 drives RTS. As with XOFF, the 201st byte drops it and not the 200th; it rises again at
  // 99, not at 100.
  comm.PortDriver.SetHWFlow(p, true, 200, 100, 0x02);
  ASSERT_EQ(commLink.ComStatus, 0);
  line.send(std::string(200, 'r'));
  settle();
  EXPECT_TRUE(line.rts());
  line.send("s");
  settle();
  EXPECT_FALSE(line.rts());
  EXPECT_EQ(comm.PortDriver.HWFlowState(p), 3);
  std::uint8_t ch = 0;
  while (p->InCount > 100) comm.PortDriver.GetChar(p, ch);
  EXPECT_FALSE(line.rts());
  comm.PortDriver.GetChar(p, ch);  // leaves 99
  EXPECT_TRUE(line.rts());
  EXPECT_EQ(comm.PortDriver.HWFlowState(p), 1);
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, InvertedRtsRisesToHoldTheRemote) {
  auto& line = wire(1);
  ComPortRef p = open(0, 100, 100);
  comm.PortDriver.SetModem(p, true, false);
  // 0x20 inverts RTS: down lets the remote send, up holds it. The 21st byte passes the stop level
  // of 20 and raises it.
  comm.PortDriver.SetHWFlow(p, true, 20, 10, 0x02 | 0x20);  // RTS normally dropped
  line.send(std::string(21, 'd'));
  settle();
  EXPECT_TRUE(line.rts());
  EXPECT_TRUE(p->RxHeld);
  comm.PortDriver.PurgeBuffers(p, true, false);
  EXPECT_FALSE(line.rts()) << "the purge puts the line back to its normal level";
  EXPECT_TRUE(line.dtr());
  EXPECT_FALSE(p->RxHeld);
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, PurgingInputEndsHoldsAndPurgingOutputSendsNothing) {
  auto& line = wire(1);
  ComPortRef p = open(0, 100, 100);
  comm.PortDriver.SetSWFlow(p, true, 20, 10, 0x01);
  comm.PortDriver.SetHWFlow(p, true, 20, 10, 0x02);
  // Sets off both kinds of hold at once, XOFF and RTS, so one purge has to end both.
  line.send(std::string(21, 'p'));
  settle();
  EXPECT_EQ(line.takeSent(), "\x13");
  EXPECT_FALSE(line.rts());
  PurgeInput(p);
  settle();
  EXPECT_EQ(p->InCount, 0);
  EXPECT_FALSE(comm.PortDriver.CharReady(p));
  EXPECT_TRUE(line.rts());
  EXPECT_EQ(line.takeSent(), "\x11");
  EXPECT_EQ(comm.PortDriver.SWFlowState(p), 1);

  // Replaces the RTS control with a CTS watch, so the bytes below stay in the ring until they are
  // purged.
  comm.PortDriver.SetHWFlow(p, true, 10, 10, 0x08);
  line.setCts(false);
  settle();
  for (char c : std::string("unsent")) comm.PortDriver.PutChar(p, static_cast<std::uint8_t>(c));
  PurgeOutput(p);
  EXPECT_EQ(p->OutCount, 0);
  line.setCts(true);
  settle();
  EXPECT_EQ(line.takeSent(), "");
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, FlowSettingsCheckTheirLevels) {
  wire(1);
  ComPortRef p = open(0, 100, 100);
  struct Case {
    std::uint16_t stop, start, options, status;
  };
  // Levels must satisfy 10 <= start <= stop <= ring size, here 100, so 100/10 just passes. Without
  // a line option the status is 18904. Option 0x08 only watches CTS and leaves the levels unused,
  // so 5/500 passes.
  for (const Case c : {Case{.stop = 50, .start = 60, .options = 0x02, .status = 18901},
                       Case{.stop = 101, .start = 10, .options = 0x01, .status = 18901},
                       Case{.stop = 9, .start = 9, .options = 0x02, .status = 18901},
                       Case{.stop = 50, .start = 9, .options = 0x01, .status = 18901},
                       Case{.stop = 50, .start = 50, .options = 0x00, .status = 18904},
                       Case{.stop = 100, .start = 10, .options = 0x02, .status = 0},
                       Case{.stop = 5, .start = 500, .options = 0x08, .status = 0}}) {
    // Switched off first, so state 0 after a refused call shows that it left flow control off.
    comm.PortDriver.SetHWFlow(p, false, 0, 0, 0);
    comm.PortDriver.SetHWFlow(p, true, c.stop, c.start, c.options);
    EXPECT_EQ(commLink.ComStatus, c.status) << c.stop << "/" << c.start << "/" << c.options;
    EXPECT_EQ(comm.PortDriver.HWFlowState(p), c.status == 0 ? 1 : 0);
  }
  for (const Case c : {Case{.stop = 50, .start = 60, .options = 0x01, .status = 18901},
                       Case{.stop = 101, .start = 10, .options = 0x01, .status = 18901},
                       Case{.stop = 100, .start = 10, .options = 0x01, .status = 0},
                       Case{.stop = 5, .start = 500, .options = 0x02, .status = 0}}) {
    comm.PortDriver.SetSWFlow(p, false, 0, 0, 0);
    comm.PortDriver.SetSWFlow(p, true, c.stop, c.start, static_cast<std::uint8_t>(c.options));
    EXPECT_EQ(commLink.ComStatus, c.status) << c.stop << "/" << c.start;
    EXPECT_EQ(comm.PortDriver.SWFlowState(p), c.status == 0 ? 1 : 0);
  }
  // Low bits pick the lines, 0x10 to 0x80 invert them. All eight set gives DTR and RTS (0x03)
  // normally down and CTS and DSR (0x30) wanted down; 0x0F gives the same lines with both levels
  // up.
  comm.PortDriver.SetHWFlow(p, true, 30, 20, 0xFF);
  EXPECT_EQ(p->HWLineMask, 0x03);
  EXPECT_EQ(p->HWLineNormal, 0x00);
  EXPECT_EQ(p->HWWatchMask, 0x30);
  EXPECT_EQ(p->HWWatchLevel, 0x00);
  comm.PortDriver.SetHWFlow(p, true, 30, 20, 0x0F);
  EXPECT_EQ(p->HWLineNormal, 0x03);
  EXPECT_EQ(p->HWWatchLevel, 0x30);
  EXPECT_EQ(p->HWStopLevel, 30);
  comm.PortDriver.DonePort(p);
}

TEST_F(UartInterrupts, ModemChangesStayVisibleUntilRead) {
  auto& line = wire(1);
  ComPortRef p = open(0);
  EXPECT_TRUE(CarrierDetect(p));
  line.setDsr(false);
  settle();
  EXPECT_EQ(comm.PortDriver.GetModemStatus(p) & 0x22, 0x02) << "DSR off, its change bit kept";
  line.setRi(true);
  line.setRi(false);
  settle();
  // 0x06 is the RI change bit 0x04 with the DSR change bit 0x02 from before, which GetModemStatus
  // did not clear. The mask 0xF0 clears both after this read.
  EXPECT_EQ(ReadModemStatus(p, 0xF0) & 0x0F, 0x06) << "trailing RI reported once";
  EXPECT_EQ(p->ModemStatus & 0x0F, 0);
  line.hangUp();
  settle();
  EXPECT_FALSE(CarrierDetect(p));
  // CarrierDetect keeps the change bits, so the carrier's own, 0x08, is still there.
  EXPECT_EQ(p->ModemStatus & 0x08, 0x08);
  comm.PortDriver.DonePort(p);
}

}  // namespace
