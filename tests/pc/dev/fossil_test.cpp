// The resident FOSSIL through int 14h, on a scripted line.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "pc/dev/uart_regs.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/io.hpp"
#include "pc/hw/memory.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"

namespace {

pc::hw::Registers call(std::uint8_t ah, std::uint8_t al = 0, std::uint16_t dx = 0) {
  pc::hw::Registers r;
  r.ax = static_cast<std::uint16_t>((ah << 8) | al);
  r.dx = dx;
  pc::hw::intr(0x14, r);
  return r;
}

// The record's words are stored low byte first: bytes 0x00, 0x08 give 0x0800, 2048.
std::uint16_t word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

class Fossil : public ::testing::Test {
 protected:
  pc::test::ScriptedLine* line = nullptr;
  void SetUp() override {
    pc::run::reset();
    line = &pc::test::wireScriptedLine(1);
  }
  // Wires the port again with other options. The pointer SetUp stored is replaced with it, and 04h
  // has to come afterwards, on the new line.
  void wire(const pc::test::WireOptions& o) {
    line = &pc::test::wireScriptedLine(1, pc::config::UartKind::U16550A, o);
  }
  // Two bytes longer than the 19-byte record, so that a write past its end shows.
  struct Info {
    std::uint8_t bytes[21];
    std::uint16_t ax;
  };
  // Asks 1Bh for at most cx bytes of the record. AX comes back as the number copied: 19 when 21
  // are offered, 10 when 10 are.
  static Info info(std::uint16_t cx = 21) {
    Info i{};
    // Bytes the driver does not write stay 0xFF, which the tests look for behind the copied part.
    std::memset(i.bytes, 0xFF, sizeof i.bytes);
    pc::hw::Registers r;
    r.ax = 0x1B00;
    r.cx = cx;
    r.ptr = i.bytes;
    pc::hw::intr(0x14, r);
    i.ax = r.ax;
    return i;
  }
};

TEST_F(Fossil, InitAnswersTheSignatureOnlyForWiredPortsWhenResident) {
  pc::hw::Registers r = call(0x04, 0, 0);
  EXPECT_EQ(r.ax, 0x1954);
  EXPECT_EQ(r.bl(), 0x1B) << "highest function";
  EXPECT_EQ(r.bh(), 5) << "revision";
  EXPECT_NE(call(0x04, 0, 1).ax, 0x1954) << "COM2 is not wired";
  EXPECT_NE(call(0x04, 0, 9).ax, 0x1954);
  pc::test::setFossil(false);
  EXPECT_NE(call(0x04, 0, 0).ax, 0x1954);
  // The same refusal, now through the settings at start-up. The port needs a real descriptor here,
  // or the missing signature could be blamed on an unwired port.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pc::config::Settings off;
  off.fossil = false;
  off.com[0] = "fd:" + std::to_string(sv[0]);
  pc::run::reset(off);
  EXPECT_TRUE(pc::test::isWired(1));
  EXPECT_NE(call(0x04, 0, 0).ax, 0x1954) << "DOORPC_FOSSIL=off";
  pc::run::reset();
  close(sv[1]);
}

TEST_F(Fossil, StatusPeekAndReceive) {
  call(0x04);
  // AH 0x60 is bit 5, room for output, and bit 6, output empty. In AL bit 7 is the carrier, and
  // bit 3 stays set even without one, as the hang-up test shows.
  EXPECT_EQ(call(0x03).ax, 0x6088) << "room, output empty; DCD";
  line->send(std::string("A\xFF", 2));
  EXPECT_EQ(call(0x03).ax, 0x6188);
  EXPECT_EQ(call(0x0C).ax, 0x0041) << "peek does not take";
  pc::hw::Registers r = call(0x02);
  EXPECT_EQ(r.al(), 'A');
  EXPECT_EQ(r.ah() & 0x80, 0);
  // 0xFF is an ordinary character here, though an empty peek answers 0xFFFF.
  EXPECT_EQ(call(0x02).al(), 0xFF);
  EXPECT_EQ(call(0x0C).ax, 0xFFFF);
  EXPECT_EQ(call(0x03).ax, 0x6088);
}

TEST_F(Fossil, TransmitWithAndWithoutWait) {
  call(0x04);
  EXPECT_EQ(call(0x01, 'x').ax, 0x6088);
  // 0Bh answers 1 for taken and 0 for refused, where 01h answers with the status.
  EXPECT_EQ(call(0x0B, 'y').ax, 1);
  EXPECT_EQ(line->takeSent(), "xy");
}

TEST_F(Fossil, DriverInformationRecord) {
  call(0x04);
  line->send("12345");
  call(0x03);
  Info i = info();
  EXPECT_EQ(i.ax, 19);
  EXPECT_EQ(word(i.bytes + 0), 19);
  EXPECT_EQ(i.bytes[2], 5);
  const std::uint16_t off = word(i.bytes + 4), seg = word(i.bytes + 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc::hw::linear(seg, off)), 6), "DOORPC");
  EXPECT_EQ(word(i.bytes + 8), 2048);
  // Free input space: five characters wait, so 2043 of the 2048 bytes are left.
  EXPECT_EQ(word(i.bytes + 10), 2048 - 5);
  EXPECT_EQ(word(i.bytes + 12), 2048);
  EXPECT_EQ(word(i.bytes + 14), 2048);
  EXPECT_EQ(i.bytes[16], 80);
  EXPECT_EQ(i.bytes[17], 25);
  // The top three bits are the rate, 001 for 38400, and the low two, 11, mean eight data bits.
  EXPECT_EQ(i.bytes[18], 0x23) << "38400 8N1";
  EXPECT_EQ(i.bytes[19], 0xFF) << "nothing past the record";
  EXPECT_EQ(i.bytes[20], 0xFF);

  Info shortBuf = info(10);
  EXPECT_EQ(shortBuf.ax, 10);
  EXPECT_EQ(shortBuf.bytes[9], 0x08) << "high byte of the input size";
  EXPECT_EQ(shortBuf.bytes[10], 0xFF) << "CX bytes at most";
}

TEST_F(Fossil, SetLineAnswersWithStatusAndShowsInTheRecord) {
  call(0x04);
  pc::hw::Registers r = call(0x00, 0x1A);  // 19200 even parity 7 data bits
  EXPECT_EQ(r.ax, 0x6088);
  EXPECT_EQ(info().bytes[18], 0x1A);
}

TEST_F(Fossil, FullOutputBufferWithPace) {
  pc::test::WireOptions o;
  o.pace = true;
  wire(o);
  call(0x04);
  call(0x00, 0x43);  // 300 baud: 33 ms a character
  // The limit of 5000 makes a buffer that never fills fail the test instead of looping forever.
  int taken = 0;
  while (call(0x0B, 'q').ax == 1 && taken < 5000) ++taken;
  EXPECT_GE(taken, 2048);
  EXPECT_LE(taken, 2048 + 5) << "the buffer holds 2048; a few may have left meanwhile";
  const pc::hw::Registers st = call(0x03);
  EXPECT_EQ(st.ah() & 0x60, 0) << "no room, not empty";
  EXPECT_EQ(st.al(), 0x88);
  EXPECT_EQ(word(info().bytes + 14), 0) << "no free bytes";
  // 01h waits for the next paced byte to leave, then takes its character.
  const pc::hw::Registers w = call(0x01, 'z');
  EXPECT_EQ(w.ah() & 0x80, 0);
  EXPECT_EQ(w.ah() & 0x20, 0) << "full again";
  // Without the purge, some 2048 characters at 33 ms each would take over a minute to leave.
  call(0x09);
  EXPECT_EQ(call(0x03).ax, 0x6088) << "purged";
}

TEST_F(Fossil, CarrierGoneEndsEveryWait) {
  pc::test::WireOptions o;
  o.pace = true;
  wire(o);
  call(0x04);
  call(0x00, 0x43);
  // Fills the output buffer, so that the hang-up has something to discard and 01h would otherwise
  // have to wait.
  while (call(0x0B, 'q').ax == 1) {
  }
  line->send("k");
  // Asked while the carrier is still up, so that the driver meets 'k' before the hang-up.
  call(0x03);
  line->hangUp();
  pc::hw::Registers st = call(0x03);
  EXPECT_EQ(st.al(), 0x08) << "no DCD";
  EXPECT_EQ(st.ah() & 0x60, 0x60) << "output for nobody is gone";
  EXPECT_EQ(st.ah() & 0x01, 0x01) << "what came before the hang-up can still be read";
  EXPECT_EQ(call(0x02).al(), 'k');
  pc::hw::Registers r = call(0x02);
  EXPECT_NE(r.ah() & 0x80, 0) << "time-out instead of waiting forever";
  EXPECT_EQ(r.al(), 0);
  pc::hw::Registers t = call(0x01, 'x');
  EXPECT_NE(t.ah() & 0x80, 0);
  EXPECT_EQ(t.al(), 0x08);
  EXPECT_EQ(call(0x0B, 'x').ax, 0) << "not taken";
  // There is no value to check: a flush that waited for output to nobody would never get past this
  // line.
  call(0x08);  // returns
}

TEST_F(Fossil, DtrControl) {
  call(0x04);
  EXPECT_TRUE(line->dtr());
  call(0x05);
  EXPECT_TRUE(line->carrier()) << "05h leaves DTR alone";
  // 06h with AL 0 lowers DTR, and is still obeyed after 05h. The line drops, so the status loses
  // its carrier bit.
  call(0x06, 0);
  EXPECT_TRUE(line->droppedByPc());
  EXPECT_EQ(call(0x03).al(), 0x08);
}

TEST_F(Fossil, OwnsTheInputBetweenInitAndDeinit) {
  line->send("ab");
  EXPECT_EQ(line->pendingInput(), 2u) << "nobody has taken it yet";
  call(0x04);
  EXPECT_EQ(call(0x02).al(), 'a');
  // 'b' is still unread at this point, yet LSR must show no data, or the UART would take a
  // character that belongs to the FOSSIL.
  pc::hw::outb(0x3F8 + pc::dev::uart::IER,
               0x01);  // the UART's receiver: held off while the FOSSIL owns the line
  EXPECT_EQ(pc::hw::inb(0x3F8 + pc::dev::uart::LSR) & 0x01, 0);
  EXPECT_EQ(call(0x02).al(), 'b');
  call(0x05);
  line->send("c");
  EXPECT_EQ(pc::hw::inb(0x3F8 + pc::dev::uart::LSR) & 0x01, 0x01);
  EXPECT_EQ(pc::hw::inb(0x3F8), 'c');
}

TEST_F(Fossil, XonXoffFromTheFarSide) {
  call(0x04);
  // Only the low nibble counts: bit 0 lets the far side's XOFF (0x13) hold output and its XON
  // (0x11) release it.
  call(0x0F, 0xF1);  // transmit side XON/XOFF; high nibble as some callers set it
  line->send("\x13");
  EXPECT_EQ(call(0x0B, 'a').ax, 1);
  EXPECT_EQ(line->takeSent(), "");
  EXPECT_EQ(call(0x03).ax, 0x2088) << "held: not empty, and XOFF is not data";
  line->send("\x11");
  // Gives the driver a turn to take the XON in and let the held 'a' go.
  call(0x03);
  EXPECT_EQ(line->takeSent(), "a");
}

TEST_F(Fossil, CtsFlowHoldsOutput) {
  call(0x04);
  call(0x0F, 0x02);
  line->setCts(false);
  call(0x0B, 'a');
  EXPECT_EQ(line->takeSent(), "");
  line->setCts(true);
  EXPECT_EQ(line->takeSent(), "a");
}

TEST_F(Fossil, AStalledCallerCannotFreezeTheProgramInAWait) {
  pc::test::setFossilStallLimitMs(50);
  call(0x04);
  call(0x0F, 0x02);  // CTS flow, and the caller holds CTS down for good
  line->setCts(false);
  // The buffer has to be full first, or 01h would find room and return without waiting.
  while (call(0x0B, 'q').ax == 1) {
  }
  const pc::hw::Registers t = call(0x01, 'x');
  EXPECT_NE(t.ah() & 0x80, 0) << "gave up: time-out";
  EXPECT_EQ(t.al() & 0x80, 0x80) << "the carrier is still there";
  call(0x08);  // returns too
  // Bit 5 still clear means still no room: giving up a wait leaves the buffered output in place.
  EXPECT_EQ(call(0x03).ah() & 0x20, 0) << "nothing was dropped meanwhile";
}

TEST_F(Fossil, FlushWaitsUntilOutputHasGone) {
  pc::test::WireOptions o;
  o.pace = true;
  wire(o);
  call(0x04);
  call(0x00, 0xE3);  // 9600: about 1 ms a character
  for (int i = 0; i < 10; ++i) call(0x0B, static_cast<std::uint8_t>('0' + i));
  // Ten characters need about 10 ms, so a flush that returned early would leave the string below
  // short.
  call(0x08);
  EXPECT_EQ(line->takeSent(), "0123456789");
}

TEST_F(Fossil, PurgeInputAndOverrun) {
  call(0x04);
  line->send("abc");
  line->injectOverrun();
  // Bit 0 is data waiting and bit 1 the overrun. Reading the status clears only the overrun, so
  // 'abc' stays until 0Ah discards it.
  EXPECT_EQ(call(0x03).ah() & 0x03, 0x03);
  EXPECT_EQ(call(0x03).ah() & 0x02, 0) << "reported once";
  call(0x0A);
  EXPECT_EQ(call(0x03).ah() & 0x01, 0);
}

}  // namespace
