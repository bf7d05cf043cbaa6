#pragma once
// A small script runner for UART tests: port writes and reads with the values expected,
// the IRQ line, and what the far side does, one step per row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/dev/uart8250.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/io.hpp"
#include "pc/hw/pic_pair.hpp"
#include "pc/testing/serial.hpp"

namespace uart_script {

enum class Op {
  Out,
  In,
  InMask,
  Irq,
  Send,
  SendErrors,
  Break,
  Overrun,
  Cts,
  Dsr,
  Ri,
  Dcd,
  Sent,
  SleepMs
};

struct Step {
  Op op;
  std::uint16_t reg = 0;
  int value = 0;
  int expect = 0;
  std::string text;
};

inline Step out(std::uint16_t reg, int v) { return {Op::Out, reg, v, 0, {}}; }
inline Step in(std::uint16_t reg, int expect) { return {Op::In, reg, 0, expect, {}}; }
inline Step inMask(std::uint16_t reg, int mask, int expect) {
  return {Op::InMask, reg, mask, expect, {}};
}
inline Step irq(bool high) { return {Op::Irq, 0, 0, high ? 1 : 0, {}}; }
inline Step send(std::string bytes) { return {Op::Send, 0, 0, 0, std::move(bytes)}; }
inline Step sendErrors(int byte, int errors) { return {Op::SendErrors, 0, byte, errors, {}}; }
inline Step sendBreak() { return {Op::Break, 0, 0, 0, {}}; }
inline Step overrun() { return {Op::Overrun, 0, 0, 0, {}}; }
inline Step cts(bool on) { return {Op::Cts, 0, on, 0, {}}; }
inline Step dsr(bool on) { return {Op::Dsr, 0, on, 0, {}}; }
inline Step ri(bool on) { return {Op::Ri, 0, on, 0, {}}; }
inline Step dcd(bool on) { return {Op::Dcd, 0, on, 0, {}}; }
inline Step sent(std::string bytes) { return {Op::Sent, 0, 0, 0, std::move(bytes)}; }
inline Step sleepMs(int ms) { return {Op::SleepMs, 0, ms, 0, {}}; }

// Runs the steps against COM1 (base 0x3F8, IRQ 4) on `line`. A script that lets time pass
// runs on virtual time, from the moment it starts: the model reads the PC layer's clock,
// so each sleep steps that clock on exactly and nothing else moves it.
inline void run(pc::test::ScriptedLine& line, const std::vector<Step>& steps) {
  constexpr std::uint16_t base = 0x3F8;
  struct VirtualTime {
    explicit VirtualTime(bool on) : on(on) {
      if (on) pc::hw::core::useVirtualTime(pc::hw::monotonicNs(), 1.0);
    }
    ~VirtualTime() {
      if (on) pc::hw::core::endVirtualTime();
    }
    bool on;
  } virtualTime(
      std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.op == Op::SleepMs; }));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1));
    switch (s.op) {
      case Op::Out:
        pc::hw::outb(static_cast<std::uint16_t>(base + s.reg), static_cast<std::uint8_t>(s.value));
        break;
      case Op::In: {
        const int got = pc::hw::inb(static_cast<std::uint16_t>(base + s.reg));
        EXPECT_EQ(got, s.expect) << "register " << s.reg << std::hex << " read 0x" << got
                                 << " want 0x" << s.expect;
        break;
      }
      case Op::InMask: {
        const int got = pc::hw::inb(static_cast<std::uint16_t>(base + s.reg)) & s.value;
        EXPECT_EQ(got, s.expect) << "register " << s.reg << std::hex << " masked 0x" << got
                                 << " want 0x" << s.expect;
        break;
      }
      case Op::Irq:
        EXPECT_EQ(pc::hw::picPair().irqLevel(4) ? 1 : 0, s.expect) << "IRQ 4 line";
        break;
      case Op::Send: line.send(s.text); break;
      case Op::SendErrors:
        line.sendWithErrors(static_cast<std::uint8_t>(s.value),
                            static_cast<std::uint8_t>(s.expect));
        break;
      case Op::Break: line.sendBreak(); break;
      case Op::Overrun: line.injectOverrun(); break;
      case Op::Cts: line.setCts(s.value != 0); break;
      case Op::Dsr: line.setDsr(s.value != 0); break;
      case Op::Ri: line.setRi(s.value != 0); break;
      case Op::Dcd: line.setDcd(s.value != 0); break;
      case Op::Sent: EXPECT_EQ(line.takeSent(), s.text); break;
      case Op::SleepMs: pc::hw::core::advanceVirtualTime(std::int64_t{s.value} * 1'000'000); break;
    }
  }
}

}  // namespace uart_script
