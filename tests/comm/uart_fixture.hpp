#pragma once
// UART ports on scripted lines: the PC layer's UART model and 8259s, driven by the test.
#include <gtest/gtest.h>

#include <string>

#include "comm/comm_layer.hpp"
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"
#include "comm/uart_isr.hpp"
#include "comm_fixture.hpp"
#include "pc/dev/uart_regs.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/io.hpp"
#include "pc/testing/serial.hpp"

class UartTest : public CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    InstallUart();
  }

  static pc::test::ScriptedLine& wire(int com = 1,
                                      pc::config::UartKind kind = pc::config::UartKind::U16550A) {
    return pc::test::wireScriptedLine(com, kind);
  }

  // Opens COM number comNum (0-based) and expects success.
  static ComPortRef open(std::uint8_t comNum = 0, std::uint16_t inSize = 2048,
                         std::uint16_t outSize = 2078) {
    ComPortRef p = nullptr;
    comm.PortDriver.InitPortKeep(p, comNum, inSize, outSize);
    EXPECT_EQ(commLink.ComStatus, 0);
    EXPECT_NE(p, nullptr);
    return p;
  }

  // Lets the machine deliver what is pending (a delivery point with the flag on).
  static void settle() {
    pc::hw::enableInterrupts();
    pc::hw::deliveryPoint();
  }

  static std::uint8_t reg(std::uint16_t base, std::uint16_t offset) {
    return pc::hw::inb(static_cast<std::uint16_t>(base + offset));
  }
  static void setReg(std::uint16_t base, std::uint16_t offset, std::uint8_t v) {
    pc::hw::outb(static_cast<std::uint16_t>(base + offset), v);
  }
  static std::uint16_t divisor(std::uint16_t base) {
    const std::uint8_t lcr = reg(base, pc::dev::uart::LCR);
    setReg(base, pc::dev::uart::LCR, static_cast<std::uint8_t>(lcr | pc::dev::lcr::DLAB));
    const std::uint16_t d = static_cast<std::uint16_t>(reg(base, pc::dev::uart::DLL) |
                                                       reg(base, pc::dev::uart::DLM) << 8);
    setReg(base, pc::dev::uart::LCR, lcr);
    return d;
  }
  static void setDivisor(std::uint16_t base, std::uint16_t d) {
    const std::uint8_t lcr = reg(base, pc::dev::uart::LCR);
    setReg(base, pc::dev::uart::LCR, static_cast<std::uint8_t>(lcr | pc::dev::lcr::DLAB));
    setReg(base, pc::dev::uart::DLL, static_cast<std::uint8_t>(d));
    setReg(base, pc::dev::uart::DLM, static_cast<std::uint8_t>(d >> 8));
    setReg(base, pc::dev::uart::LCR, lcr);
  }
  static bool irqMasked(int irq) {
    return irq < 8 ? (pc::hw::inb(0x21) & (1 << irq)) != 0
                   : (pc::hw::inb(0xA1) & (1 << (irq - 8))) != 0;
  }

  // Takes every waiting character: at most as many as a 64 KiB ring holds, so a driver
  // whose CharReady never turns false fails the test instead of hanging it.
  static std::string drain(ComPortRef p) {
    constexpr std::size_t most = 65536;
    std::string s;
    while (comm.PortDriver.CharReady(p)) {
      if (s.size() == most) {
        ADD_FAILURE() << "CharReady still true after " << most << " characters";
        break;
      }
      std::uint8_t ch = 0;
      comm.PortDriver.GetChar(p, ch);
      s.push_back(static_cast<char>(ch));
    }
    return s;
  }
};
