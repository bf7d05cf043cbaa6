// The FOSSIL driver against a scripted interrupt 14h that records every call.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "comm/comm_layer.hpp"
#include "comm/fossil_driver.hpp"
#include "comm/front_end.hpp"
#include "comm/port_driver.hpp"
#include "comm_fixture.hpp"
#include "pc/hw/cpu.hpp"

namespace {

// The registers as they were on entry, before the scripted answer changes them. The buffer behind
// ptr is copied as well, since the handler may overwrite it during the same call.
struct Call {
  std::uint8_t ah, al;
  std::uint16_t bx, cx, dx;
  const void* ptr;
  std::array<std::uint8_t, FossilInfoSize> infoOnEntry;
};

// What the scripted FOSSIL answers.
struct Script {
  bool present = true;
  bool refuseLine = false;  // function 00h returns AX unchanged
  // Bit 0x20 means room to send and 0x40 an empty transmitter. The handler adds 0x01 itself while
  // received holds something.
  std::uint8_t lineStatus = 0x60;
  // Bit 0x80 is carrier detect.
  std::uint8_t modemStatus = 0x88;
  std::deque<std::uint16_t> received;  // AH:AL answers of function 02h
  std::uint16_t takeAnswer = 1;        // AX of function 0Bh
  std::vector<std::uint8_t> info;      // written over the 1Bh buffer when not empty
};

// An interrupt handler is a plain function without an object, so its answers and its log are
// globals. SetUp must renew both, or one test would see another's calls.
Script script;
std::vector<Call> calls;

void scriptedFossil(pc::hw::Registers& r) {
  Call c{r.ah(), r.al(), r.bx, r.cx, r.dx, r.ptr, {}};
  // A non-null pointer must address at least FossilInfoSize bytes, whatever CX says.
  if (r.ptr != nullptr) std::memcpy(c.infoOnEntry.data(), r.ptr, FossilInfoSize);
  calls.push_back(c);
  switch (r.ah()) {
    case 0x00:
      // On refusal AX keeps function number 00h and the line byte, so no status comes back.
      if (!script.refuseLine)
        r.ax = static_cast<std::uint16_t>(script.lineStatus << 8 | script.modemStatus);
      break;
    case 0x01:
      r.ax = static_cast<std::uint16_t>(script.lineStatus << 8 | script.modemStatus);
      break;
    case 0x02:
      // A test must queue an answer before the driver gets here, because front and pop_front need
      // a non-empty queue. GetChar meets this by asking function 03h first.
      r.ax = script.received.front();
      script.received.pop_front();
      break;
    case 0x03: {
      std::uint8_t ah = script.lineStatus;
      if (!script.received.empty()) ah |= 0x01;
      r.ax = static_cast<std::uint16_t>(ah << 8 | script.modemStatus);
      break;
    }
    case 0x04:
      // AX 1954h is the signature of a FOSSIL; BX gives revision 5 and 1Bh as the highest
      // function. When absent, AX stays as it was and the signature is missing.
      if (script.present) {
        r.ax = 0x1954;
        r.bx = 0x051B;
      }
      break;
    case 0x0B: r.ax = script.takeAnswer; break;
    case 0x1B:
      if (!script.info.empty()) {
        // Copies the shorter of the two lengths: the driver asks for 21 bytes and infoRecord
        // supplies 19, so the last two keep what the driver put there.
        std::memcpy(r.ptr, script.info.data(), std::min<std::size_t>(r.cx, script.info.size()));
        r.ax = static_cast<std::uint16_t>(script.info.size());
      }
      break;
    default: break;
  }
}

// Builds the record that function 1Bh returns: buffer sizes and free counts as words from offset
// 8, and the line byte at offset 18.
std::vector<std::uint8_t> infoRecord(std::uint16_t ibufr, std::uint16_t ifree, std::uint16_t obufr,
                                     std::uint16_t ofree, std::uint8_t lineByte) {
  std::vector<std::uint8_t> v(19, 0);
  v[0] = 19;
  v[2] = 5;
  // Low byte first, as the PC stores words: 1024 becomes 00h, 04h.
  auto word = [&](int at, std::uint16_t w) {
    v[at] = static_cast<std::uint8_t>(w);
    v[at + 1] = static_cast<std::uint8_t>(w >> 8);
  };
  word(8, ibufr);
  word(10, ifree);
  word(12, obufr);
  word(14, ofree);
  v[16] = 80;
  v[17] = 25;
  v[18] = lineByte;
  return v;
}

// Reduces the log to function numbers in call order, so a test can compare a whole sequence at
// once.
std::vector<std::uint8_t> functions() {
  std::vector<std::uint8_t> f;
  for (const Call& c : calls) f.push_back(c.ah);
  return f;
}

class FossilScripted : public CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    script = Script{};
    // 23h splits into 001 for 38400, 00 for no parity, 0 for one stop bit and 11 for eight data
    // bits.
    script.info = infoRecord(1024, 1024, 1024, 1024, 0x23);  // 38400 8N1
    calls.clear();
    // Must follow the base SetUp, which resets the machine.
    pc::hw::setIntVec(0x14, scriptedFossil);
    InstallFossil();
  }
  ComPortRef open(std::uint8_t port = 9) {
    ComPortRef p = nullptr;
    comm.PortDriver.InitPortKeep(p, port, 2048, 2078);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(commLink.ComStatus, 0);
    // Drops the calls made by the opening, so each test counts only its own.
    calls.clear();
    return p;
  }
};

TEST_F(FossilScripted, OpeningInitialisesReadsTheRateAndFillsTheRecord) {
  // BAh is 101 for 2400, 11 for even, 0 for one stop bit and 10 for seven data bits. Only the rate
  // may reach the record, which makes the 8N1 checks below meaningful.
  script.info = infoRecord(1024, 1024, 1024, 1024, 0xBA);  // 2400 baud, 7E1 on the driver
  ComPortRef p = nullptr;
  comm.PortDriver.InitPortKeep(p, 9, 2048, 2078);
  ASSERT_EQ(commLink.ComStatus, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].ah, 0x04);
  EXPECT_EQ(calls[0].bx, 0);
  EXPECT_EQ(calls[0].dx, 9);
  EXPECT_EQ(calls[1].ah, 0x1B);
  EXPECT_EQ(calls[1].cx, 21);
  EXPECT_EQ(calls[1].dx, 9);
  EXPECT_EQ(calls[1].ptr, comm.FossilInfo.data());
  for (std::uint8_t b : calls[1].infoOnEntry) EXPECT_EQ(b, 0xFF) << "filled before the call";
  EXPECT_EQ(p->Baud, 2400);
  EXPECT_EQ(p->Parity, None) << "the format is always reported as 8N1";
  EXPECT_EQ(p->DataBits, 8);
  EXPECT_EQ(p->StopBits, 1);
  EXPECT_EQ(p->Options, 0xA077);
  EXPECT_EQ(p->InSize, 65535);
  EXPECT_EQ(p->OutSize, 65535);
  EXPECT_EQ(p->TableIndex, 9);
  EXPECT_EQ(comm.PortTable[9], p);
  EXPECT_EQ(p->XonChar, 0x11);
  EXPECT_EQ(p->XoffChar, 0x13);
  EXPECT_FALSE(p->TxBuffered);
  EXPECT_EQ(p->InBuf, nullptr);
  // The record carries its own closing routine, so it can be closed while another driver is
  // installed.
  EXPECT_EQ(p->DoneProc, fossil_driver::DonePort);
  calls.clear();
  comm.PortDriver.DonePort(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(comm.PortTable[9], nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ah, 0x05);
  EXPECT_EQ(calls[0].dx, 9);
}

TEST_F(FossilScripted, AnUntouchedInfoBufferReads9600) {
  // The handler now writes nothing and the buffer keeps its FFh fill. The top three bits of the
  // line byte, 111, mean 9600; the words all read 65535, so size minus free gives 0 used.
  script.info.clear();
  ComPortRef p = open();
  EXPECT_EQ(p->Baud, 9600);
  std::uint16_t inFree = 0, outFree = 0, inUsed = 9, outUsed = 9;
  comm.PortDriver.GetBufferStatus(p, inFree, outFree, inUsed, outUsed);
  EXPECT_EQ(inFree, 65535);
  EXPECT_EQ(outFree, 65535);
  EXPECT_EQ(inUsed, 0);
  EXPECT_EQ(outUsed, 0);
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilScripted, FailedOpenings) {
  // A made-up address that is only compared. It separates a reference left alone from one set to
  // null.
  auto* const sentinel = reinterpret_cast<ComPortRef>(0x5150);
  ComPortRef p = sentinel;
  script.present = false;
  comm.PortDriver.InitPortKeep(p, 0, 2048, 2078);
  EXPECT_EQ(commLink.ComStatus, 2950);
  EXPECT_EQ(p, sentinel) << "left as it was when no FOSSIL answers";

  script.present = true;
  // One byte short of a port record, so the FOSSIL answers and the allocation then fails.
  comm.heapLimit = comm.heapUsed + sizeof(ComPort) - 1;
  calls.clear();
  comm.PortDriver.InitPortKeep(p, 0, 2048, 2078);
  EXPECT_EQ(commLink.ComStatus, 8);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(functions(), std::vector<std::uint8_t>{0x04}) << "no 05h: the driver stays initialised";
  // The limit must be lifted before the 28 openings that fill entries 9 to 36.
  comm.heapLimit = static_cast<std::size_t>(-1);

  std::vector<ComPortRef> ports;
  for (int i = 9; i <= 36; ++i) {
    ComPortRef q = nullptr;
    comm.PortDriver.InitPortKeep(q, 0, 10, 10);
    ASSERT_EQ(commLink.ComStatus, 0);
    EXPECT_EQ(q->TableIndex, i);
    ports.push_back(q);
  }
  calls.clear();
  p = sentinel;
  // The table is full but the heap is not, so this failure has its own status. Again the FOSSIL
  // was asked first and p ends up null.
  comm.PortDriver.InitPortKeep(p, 0, 2048, 2078);
  EXPECT_EQ(commLink.ComStatus, 2900);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(functions(), std::vector<std::uint8_t>{0x04});
  for (int k = 1; k <= 8; ++k)
    EXPECT_EQ(comm.PortTable[k], nullptr) << "FOSSIL ports never take 1..8";
  for (ComPortRef& q : ports) comm.PortDriver.DonePort(q);
}

TEST_F(FossilScripted, SetLineSendsTheLineByte) {
  ComPortRef p = open();
  struct Case {
    std::int32_t baud;
    std::uint8_t parity, data, stop, line;
  };
  // The line byte is three bits of rate, two of parity, one for a second stop bit and two for data
  // bits less five. For 19200, even, 7, 1 that is 000 11 0 10, or 1Ah. A rate of 1205 is sent with
  // the code for 1200, 100, while the record keeps 1205.
  for (const Case c : {Case{.baud = 2400, .parity = None, .data = 8, .stop = 1, .line = 0xA3},
                       Case{.baud = 19200, .parity = Even, .data = 7, .stop = 1, .line = 0x1A},
                       Case{.baud = 38400, .parity = Odd, .data = 8, .stop = 2, .line = 0x2F},
                       Case{.baud = 1205, .parity = None, .data = 8, .stop = 1, .line = 0x83},
                       Case{.baud = 300, .parity = None, .data = 5, .stop = 1, .line = 0x40},
                       Case{.baud = 9600, .parity = Even, .data = 8, .stop = 2, .line = 0xFF}}) {
    calls.clear();
    comm.PortDriver.SetLine(p, c.baud, c.parity, c.data, c.stop);
    EXPECT_EQ(commLink.ComStatus, 0) << c.baud;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ah, 0x00);
    EXPECT_EQ(calls[0].al, c.line) << c.baud;
    // Function 00h gets just the low three bits of the port number; the other calls checked here
    // pass 9 whole.
    EXPECT_EQ(calls[0].dx, 9 & 7) << "port 9 goes out as 1";
    EXPECT_EQ(p->Baud, c.baud);
    EXPECT_EQ(p->Parity, c.parity);
  }
  calls.clear();
  // The last case left 9600 in the record, so zero sends 111 with the new 8N1 format: E3h.
  comm.PortDriver.SetLine(p, 0, None, 8, 1);  // keeps the record's rate, 9600
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].al, 0xE3);
  EXPECT_EQ(p->Baud, 9600);
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilScripted, SetLineRefusals) {
  ComPortRef p = open();
  // A copy of the record, not a reference, to compare against after each refusal. The port opened
  // at 38400, a rate no case uses, so a stray change would show.
  const ComPort before = *p;
  struct Case {
    std::int32_t baud;
    std::uint8_t parity;
    bool refused;
    std::uint16_t status;
    bool called;
  };
  // The first four are turned down before any interrupt call: rates by 8903, parities by 8907. In
  // the last the values are fine and the FOSSIL itself refuses, which takes one call.
  for (const Case c :
       {Case{.baud = 57600, .parity = None, .refused = false, .status = 8903, .called = false},
        Case{.baud = 110, .parity = None, .refused = false, .status = 8903, .called = false},
        Case{.baud = 2400, .parity = Mark, .refused = false, .status = 8907, .called = false},
        Case{.baud = 2400, .parity = Space, .refused = false, .status = 8907, .called = false},
        Case{.baud = 2400, .parity = None, .refused = true, .status = 8900, .called = true}}) {
    calls.clear();
    script.refuseLine = c.refused;
    comm.PortDriver.SetLine(p, c.baud, c.parity, 8, 1);
    EXPECT_EQ(commLink.ComStatus, c.status) << c.baud;
    EXPECT_EQ(calls.empty(), !c.called) << c.baud;
    EXPECT_EQ(p->Baud, before.Baud);
    EXPECT_EQ(p->Parity, before.Parity);
  }
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilScripted, InitPortUndoesTheOpeningWhenTheLineFails) {
  ComPortRef p = nullptr;
  comm.PortDriver.InitPort(p, 1, 57600, None, 8, 1, 2048, 2078, 0x0077);
  EXPECT_EQ(commLink.ComStatus, 8903);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(comm.PortTable[9], nullptr);
  // No 00h, since 57600 is rejected beforehand, and no 05h, so undoing the opening leaves the
  // FOSSIL initialised.
  EXPECT_EQ(functions(), (std::vector<std::uint8_t>{0x04, 0x1B}));
  // Opening again with the same number shows that the failed attempt left nothing in the way.
  comm.PortDriver.InitPort(p, 1, 19200, Even, 7, 1, 2048, 2078, 0x0077);
  ASSERT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(p->Options, 0x0077) << "the given options, without OptWaitSend";
  EXPECT_EQ(p->Baud, 19200);
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilScripted, ReceivingTakesTwoCallsAndReportsDriverErrors) {
  ComPortRef p = open();
  std::uint8_t ch = 0x42;
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(commLink.ComStatus, 12922);
  EXPECT_EQ(ch, 0x42) << "untouched";
  // Function 03h reported no data, so 02h, which would wait for a byte, is not called.
  EXPECT_EQ(functions(), std::vector<std::uint8_t>{0x03});

  // AH is the status and AL the character. 6041h delivers 'A' normally; 0742h has status 07h,
  // which is taken as an error, so the caller gets FFh in place of the 42h in AL.
  script.received = {0x6041, 0x0742};
  calls.clear();
  EXPECT_TRUE(comm.PortDriver.CharReady(p));
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(ch, 'A');
  EXPECT_EQ(p->LineStatus, 0x60);
  // One 03h from CharReady, then 03h and 02h from GetChar.
  EXPECT_EQ(functions(), (std::vector<std::uint8_t>{0x03, 0x03, 0x02}));
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(commLink.ComStatus, 12923);
  EXPECT_EQ(ch, 0xFF);
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilScripted, SendingWithAndWithoutWait) {
  ComPortRef p = open();
  script.lineStatus = 0x60;
  script.modemStatus = 0x80;
  comm.PortDriver.PutChar(p, 'x');
  EXPECT_EQ(commLink.ComStatus, 0);
  ASSERT_EQ(calls.size(), 1u);
  // With OptWaitSend set, sending uses function 01h, which waits for room. Its answer is a status
  // word, and both halves go into the record.
  EXPECT_EQ(calls[0].ah, 0x01);
  EXPECT_EQ(calls[0].al, 'x');
  EXPECT_EQ(p->ModemStatus, 0x80);
  EXPECT_EQ(p->LineStatus, 0x60);

  ClearOption(p, OptWaitSend);
  calls.clear();
  comm.PortDriver.PutChar(p, 'y');
  EXPECT_EQ(commLink.ComStatus, 0);
  // Function 0Bh does not wait: AX is 1 when the byte was taken and 0 when there was no room,
  // which becomes 12921.
  script.takeAnswer = 0;
  comm.PortDriver.PutChar(p, 'z');
  EXPECT_EQ(commLink.ComStatus, 12921);
  EXPECT_EQ(functions(), (std::vector<std::uint8_t>{0x0B, 0x0B}));
  EXPECT_EQ(calls[1].al, 'z');
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilScripted, StatusQueriesAreOneCallEach) {
  ComPortRef p = open();
  script.lineStatus = 0x20;
  script.modemStatus = 0x80;
  EXPECT_TRUE(comm.PortDriver.TransmitReady(p));
  EXPECT_FALSE(comm.PortDriver.CharReady(p));
  EXPECT_TRUE(CarrierDetect(p));
  EXPECT_EQ(comm.PortDriver.GetLineStatus(p), 0x20);
  script.lineStatus = 0x00;
  // 30h lacks the carrier bit 80h, so CarrierDetect turns false.
  script.modemStatus = 0x30;
  EXPECT_FALSE(comm.PortDriver.TransmitReady(p));
  EXPECT_FALSE(CarrierDetect(p));
  EXPECT_EQ(comm.PortDriver.GetModemStatus(p), 0x30);
  // Four queries before the change and three after; none is answered from an earlier call.
  EXPECT_EQ(calls.size(), 7u);
  for (const Call& c : calls) {
    EXPECT_EQ(c.ah, 0x03);
    EXPECT_EQ(c.dx, 9);
  }
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilScripted, FlowControlCallsCarryBothKinds) {
  ComPortRef p = open();
  comm.PortDriver.SetHWFlow(p, true, 0, 0, 0x0A);
  EXPECT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(comm.PortDriver.HWFlowState(p), 1);
  comm.PortDriver.SetSWFlow(p, true, 0, 0, 0x03);
  EXPECT_EQ(comm.PortDriver.SWFlowState(p), 1);
  comm.PortDriver.SetHWFlow(p, false, 0, 0, 0);
  EXPECT_EQ(comm.PortDriver.HWFlowState(p), 0);
  comm.PortDriver.SetSWFlow(p, true, 0, 0, 0x02);
  comm.PortDriver.SetHWFlow(p, true, 0, 0, 0xFF);  // other bits are ignored
  comm.PortDriver.SetSWFlow(p, false, 0, 0, 0);
  EXPECT_EQ(comm.PortDriver.SWFlowState(p), 0);
  std::vector<std::uint8_t> masks;
  for (const Call& c : calls) {
    EXPECT_EQ(c.ah, 0x0F);
    masks.push_back(c.al);
  }
  // Function 0Fh sets all flow control at once, so each change must repeat the other kind.
  // Hardware is 02h; software is 09h for both directions and 01h for option 02h. Turning software
  // on over hardware gives 0Bh, and dropping hardware leaves 09h.
  EXPECT_EQ(masks, (std::vector<std::uint8_t>{0x02, 0x0B, 0x09, 0x01, 0x03, 0x02}));

  calls.clear();
  // The FOSSIL has a single bit for RTS and CTS together, so half the pair cannot be expressed and
  // is refused without a call.
  comm.PortDriver.SetHWFlow(p, true, 0, 0, 0x02);  // RTS without CTS
  EXPECT_EQ(commLink.ComStatus, 8904);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(comm.PortDriver.HWFlowState(p), 1) << "unchanged";
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilScripted, BufferStatusFromTheDriverRecord) {
  ComPortRef p = open();
  struct Case {
    std::uint16_t ofree, options, outFree, outUsed;
  };
  // With 1023 of 1024 free, OptOutFix counts the one missing byte as free, so used is 0.
  // OptExactFree returns the real count; without it the answer is 65535 above nine tenths free and
  // 0 below, as 900 is under 921.6.
  for (const Case c :
       {Case{.ofree = 1023, .options = OptExactFree | OptOutFix, .outFree = 1024, .outUsed = 0},
        Case{.ofree = 1023, .options = 0, .outFree = 65535, .outUsed = 1},
        Case{.ofree = 900, .options = 0, .outFree = 0, .outUsed = 124},
        Case{.ofree = 1023, .options = OptExactFree, .outFree = 1023, .outUsed = 1},
        Case{.ofree = 1023, .options = OptOutFix, .outFree = 65535, .outUsed = 0}}) {
    // Renewed for each case because the driver reads the record again on each query. The input
    // side is the same throughout: 2048 less 2000 is 48 used.
    script.info = infoRecord(2048, 2000, 1024, c.ofree, 0x23);
    p->Options = c.options;
    std::uint16_t inFree = 0, outFree = 0, inUsed = 0, outUsed = 0;
    comm.PortDriver.GetBufferStatus(p, inFree, outFree, inUsed, outUsed);
    EXPECT_EQ(inFree, 2000);
    EXPECT_EQ(inUsed, 48);
    EXPECT_EQ(outFree, c.outFree) << c.ofree << "/" << c.options;
    EXPECT_EQ(outUsed, c.outUsed) << c.ofree << "/" << c.options;
  }
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilScripted, PurgesModemAndOperationsNotOffered) {
  ComPortRef p = open();
  comm.PortDriver.PurgeBuffers(p, true, true);
  PurgeOutput(p);
  PurgeInput(p);
  // PurgeBuffers empties input (0Ah) before output (09h); the two single purges follow in the
  // order called.
  EXPECT_EQ(functions(), (std::vector<std::uint8_t>{0x0A, 0x09, 0x09, 0x0A}));

  calls.clear();
  // An arbitrary marker, to show that SetModem writes no status, not even 0.
  commLink.ComStatus = 77;
  comm.PortDriver.SetModem(p, false, true);
  EXPECT_EQ(commLink.ComStatus, 77) << "SetModem leaves the status alone";
  comm.PortDriver.SetModem(p, true, false);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].ah, 0x06);
  EXPECT_EQ(calls[0].al, 0);
  EXPECT_EQ(calls[1].al, 1);
  // Function 06h carries DTR alone in AL. RTS reaches only the record, where bit 0 is DTR and bit
  // 1 RTS.
  EXPECT_EQ(p->ModemControl & 0x03, 0x01);

  calls.clear();
  bool dtr = false, rts = false;
  comm.PortDriver.GetModem(p, dtr, rts);
  EXPECT_EQ(commLink.ComStatus, 18911);
  // Both come back true although RTS was just turned off, so the answer is not taken from the
  // record.
  EXPECT_TRUE(dtr && rts);
  // Cleared before each operation, so each must report 18911 by itself.
  commLink.ComStatus = 0;
  comm.PortDriver.SendBreak(p);
  EXPECT_EQ(commLink.ComStatus, 18911);
  commLink.ComStatus = 0;
  comm.PortDriver.SetFlowChars(p, 1, 2, true);
  EXPECT_EQ(commLink.ComStatus, 18911);
  commLink.ComStatus = 0;
  comm.PortDriver.SetUart(0, 0x3F8, 4, 0x0C);
  EXPECT_EQ(commLink.ComStatus, 18911);
  PortState st{};
  comm.PortDriver.SavePortState(p, st);
  comm.PortDriver.RestorePortState(p, st);
  comm.PortDriver.ActivatePort(p, true);
  comm.PortDriver.DeactivatePort(p, true);
  std::uint8_t ch = 0x33;
  comm.PortDriver.PeekChar(p, ch, 1);
  EXPECT_EQ(commLink.ComStatus, 8905) << "PeekChar is the no-driver one";
  EXPECT_EQ(ch, 0x33);
  // Covers everything since the last clear: none of these operations reaches interrupt 14h.
  EXPECT_TRUE(calls.empty());
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilScripted, CommExitClosesAFossilPortUnderTheUartDriver) {
  ComPortRef p = open(3);
  // From here comm.PortDriver is the UART driver, so the 05h below can come only through the
  // port's own closing routine. DX is 3, the number given on opening, though the table entry is 9.
  InstallUart();
  CommExit();
  EXPECT_EQ(comm.PortTable[9], nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ah, 0x05);
  EXPECT_EQ(calls[0].dx, 3);
  (void)p;  // closed through the table entry
  // TearDown calls CommExit once more, so the layer is started again for it.
  CommInit();
}

}  // namespace
