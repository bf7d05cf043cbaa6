// A UART's interrupt through the 8259 and the vector, with a service that loops on IIR
// and one that does not: on the edge-triggered PC bus the second loses interrupts.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "pc/dev/uart_regs.hpp"
#include "pc/hw/clock.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/io.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"

namespace {

constexpr std::uint16_t BASE = 0x3F8;
std::string received;
int services = 0;

void eoi() { pc::hw::outb(0x20, 0x20); }

void handle(std::uint8_t iir) {
  switch (iir & 0x0E) {
    case 0x04:
    case 0x0C: received.push_back(static_cast<char>(pc::hw::inb(BASE))); break;
    case 0x02:
      pc::hw::outb(BASE + pc::dev::uart::IER, 0x01);
      break;  // nothing to send: THRE interrupt off
    case 0x06: pc::hw::inb(BASE + pc::dev::uart::LSR); break;
    default: pc::hw::inb(BASE + pc::dev::uart::MSR); break;
  }
}

void serviceOnce(pc::hw::Registers&) {
  ++services;
  handle(pc::hw::inb(BASE + pc::dev::uart::IIR));
  eoi();
}

void serviceLooping(pc::hw::Registers&) {
  ++services;
  for (std::uint8_t iir = pc::hw::inb(BASE + pc::dev::uart::IIR); !(iir & 0x01);
       iir = pc::hw::inb(BASE + pc::dev::uart::IIR))
    handle(iir);
  eoi();
}

class UartIrq : public ::testing::Test {
 protected:
  pc::test::ScriptedLine* line = nullptr;
  void SetUp() override {
    pc::run::reset();
    received.clear();
    services = 0;
    line = &pc::test::wireScriptedLine(1, pc::config::UartKind::U16450);
  }
  void open(pc::hw::Vector service) {
    pc::hw::disableInterrupts();
    pc::hw::setIntVec(0x0C, service);
    pc::hw::outb(0x21, pc::hw::inb(0x21) & ~0x10);
    line->send("a");
    pc::hw::outb(BASE + pc::dev::uart::IER, 0x03);  // received data and THRE: two sources at once
  }
  // COM1 on a socket, not a scripted line, its received data served by the looping
  // service; the far end, which the test closes.
  static int openOnSocket() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
    pc::test::wireSocket(1, sv[0]);
    pc::hw::disableInterrupts();
    pc::hw::setIntVec(0x0C, serviceLooping);
    pc::hw::outb(0x21, pc::hw::inb(0x21) & ~0x10);
    pc::hw::outb(BASE + pc::dev::uart::IER, 0x01);
    pc::hw::enableInterrupts();
    return sv[1];
  }
};

TEST_F(UartIrq, ServiceThatDoesNotLoopLosesInterrupts) {
  open(serviceOnce);
  pc::hw::enableInterrupts();
  EXPECT_EQ(services, 1);
  EXPECT_EQ(received, "a");
  // THRE is still pending, so the line never fell: the next byte brings no edge.
  line->send("b");
  pc::hw::deliveryPoint();
  pc::hw::inb(0x21);
  EXPECT_EQ(services, 1);
  EXPECT_EQ(received, "a");
}

TEST_F(UartIrq, ServiceThatLoopsOnIirGetsEverything) {
  open(serviceLooping);
  pc::hw::enableInterrupts();
  EXPECT_EQ(services, 1);
  EXPECT_EQ(received, "a");
  line->send("b");
  pc::hw::deliveryPoint();
  line->send("cd");
  pc::hw::deliveryPoint();
  EXPECT_EQ(received, "abcd");
  EXPECT_EQ(services, 3);
}

TEST_F(UartIrq, IdleDeliversWhatArrivesOnASocket) {
  // Not a scripted line: bytes come through idle's poll.
  const int far = openOnSocket();
  ASSERT_GE(far, 0);
  ASSERT_EQ(write(far, "xyz", 3), 3);
  for (int i = 0; i < 100 && received.size() < 3; ++i) pc::hw::idle();
  EXPECT_EQ(received, "xyz");
  close(far);
}

TEST_F(UartIrq, ArrivalsReachTheServiceAtDeliveryPointsWithoutIdle) {
  // A program that watches only its own ring and reads the clock: no idle, no UART access.
  const int far = openOnSocket();
  ASSERT_GE(far, 0);
  ASSERT_EQ(write(far, "late", 4), 4);
  for (int i = 0; i < 1000 && received.size() < 4; ++i) {
    pc::hw::tickCount();
    usleep(1000);
  }
  EXPECT_EQ(received, "late");
  close(far);
}

}  // namespace
