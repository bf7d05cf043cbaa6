// The UART model against the data-sheet behaviour, chip by chip where they differ.
#include <gtest/gtest.h>

#include "pc/hw/cpu.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "support/uart_script.hpp"

namespace {

using namespace uart_script;
using namespace pc::dev::uart;
using pc::config::UartKind;

pc::test::ScriptedLine& wireCom1(UartKind kind, std::uint32_t baud = 38400, bool pace = false) {
  pc::run::reset();
  pc::hw::disableInterrupts();  // nothing is delivered: the IRQ line is watched directly
  pc::test::WireOptions o;
  o.baud = baud;
  o.pace = pace;
  return pc::test::wireScriptedLine(1, kind, o);
}

const UartKind ALL_KINDS[] = {UartKind::U8250B, UartKind::U16450, UartKind::U16550,
                              UartKind::U16550A};

TEST(Uart, StateAsTheBbsLeftIt) {
  for (UartKind kind : ALL_KINDS) {
    SCOPED_TRACE(static_cast<int>(kind));
    run(wireCom1(kind), {
                            in(IER, 0x00),
                            in(IIR, 0x01),
                            in(LCR, 0x03),
                            in(MCR, 0x0B),
                            in(LSR, 0x60),
                            in(MSR, 0xB0),  // CTS, DSR and DCD up, no change seen
                            out(LCR, 0x83),
                            in(DLL, 3),
                            in(DLM, 0),
                            out(LCR, 0x03),
                            irq(false),
                        });
  }
}

TEST(Uart, ScratchRegisterAbsentOnlyOn8250B) {
  for (UartKind kind : ALL_KINDS) {
    SCOPED_TRACE(static_cast<int>(kind));
    const int want = kind == UartKind::U8250B ? 0xFF : 0xF0;
    run(wireCom1(kind), {out(SCR, 0xF0), in(SCR, want), out(SCR, 0x5A),
                         in(SCR, kind == UartKind::U8250B ? 0xFF : 0x5A)});
  }
}

TEST(Uart, FifoControlAndIirFifoBits) {
  struct Case {
    UartKind kind;
    int iirWithFifo;
  } cases[] = {
      {.kind = UartKind::U8250B, .iirWithFifo = 0x01},  // no FCR: the write is ignored
      {.kind = UartKind::U16450, .iirWithFifo = 0x01},
      {.kind = UartKind::U16550, .iirWithFifo = 0x81},   // FIFO bits read 10
      {.kind = UartKind::U16550A, .iirWithFifo = 0xC1},  // FIFO bits read 11
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    run(wireCom1(c.kind), {out(FCR, 0xC1), in(IIR, c.iirWithFifo), out(FCR, 0x00), in(IIR, 0x01)});
  }
}

TEST(Uart, TransmitFifoResetRaisesThre) {
  run(wireCom1(UartKind::U16550A), {
                                       out(FCR, 0x01),
                                       out(IER, 0x02),
                                       in(IIR, 0xC2),
                                       in(IIR, 0xC1),
                                       out(FCR, 0x05),
                                       in(IIR, 0xC2),
                                   });
}

TEST(Uart, DivisorLatchBehindDlab) {
  run(wireCom1(UartKind::U16550A), {
                                       out(LCR, 0x83),
                                       out(DLL, 0x0C),
                                       out(DLM, 0x01),
                                       in(DLL, 0x0C),
                                       in(DLM, 0x01),
                                       out(LCR, 0x03),
                                       out(IER, 0x05),
                                       in(IER, 0x05),  // offset 1 is IER again
                                       out(LCR, 0x83),
                                       in(DLM, 0x01),
                                       out(LCR, 0x03),
                                       out(IER, 0xFF),
                                       in(IER, 0x0F),  // upper bits read 0
                                       out(MCR, 0xFF),
                                       in(MCR, 0x1F),
                                   });
}

TEST(Uart, TriggerLevelsOf16550A) {
  // 300 baud: the four-character time-out is far away while the script runs.
  const struct {
    int fcr;
    int level;
  } levels[] = {{.fcr = 0x01, .level = 1},
                {.fcr = 0x41, .level = 4},
                {.fcr = 0x81, .level = 8},
                {.fcr = 0xC1, .level = 14}};
  for (const auto& l : levels) {
    SCOPED_TRACE(l.level);
    run(wireCom1(UartKind::U16550A, 300),
        {
            out(FCR, l.fcr),
            out(IER, 0x01),
            send(std::string(static_cast<std::size_t>(l.level - 1), 'x')),
            in(IIR, 0xC1),
            irq(false),
            send("y"),
            in(IIR, 0xC4),
            irq(true),
            in(RBR, 'x' + (l.level == 1 ? 1 : 0)),  // one read takes it below the level
            in(IIR, 0xC1),
            irq(false),
        });
  }
}

TEST(Uart, ReceiveFifoHoldsSixteenAndTheRestWaitsOnTheLine) {
  auto& line = wireCom1(UartKind::U16550A, 300);
  run(line, {out(FCR, 0xC1), out(IER, 0x01), send("0123456789ABCDEFGHIJ")});
  EXPECT_EQ(line.pendingInput(), 4u);
  std::string got;
  while (pc::hw::inb(0x3F8 + LSR) & pc::dev::lsr::DR)
    got.push_back(static_cast<char>(pc::hw::inb(0x3F8)));
  EXPECT_EQ(got, "0123456789ABCDEFGHIJ") << "nothing lost: the line refills the FIFO";
}

TEST(Uart, CharacterTimeOutAfterFourCharacterTimes) {
  // 2400 baud 8N1: a character is 4.2 ms, the time-out 16.7 ms.
  run(wireCom1(UartKind::U16550A, 2400),
      {
          out(FCR, 0xC1), out(IER, 0x01), send("ab"), in(IIR, 0xC1), irq(false), sleepMs(40),
          in(IIR, 0xCC), irq(true), in(RBR, 'a'), in(IIR, 0xC1),
          irq(false),  // the read clears it and restarts the timer
          sleepMs(40), in(IIR, 0xCC), in(RBR, 'b'), sleepMs(40),
          in(IIR, 0xC1),  // nothing waiting: no time-out
      });
}

TEST(Uart, BrokenFifoOf16550WorksAsA16450) {
  run(wireCom1(UartKind::U16550, 9600),
      {
          out(FCR, 0xC1),
          in(IIR, 0x81),
          out(IER, 0x01),
          send("abc"),
          in(IIR, 0x84),  // one character is enough: no trigger level
          sleepMs(12),
          in(IIR, 0x84),  // and no time-out
          in(RBR, 'a'),
          in(RBR, 'b'),
          in(RBR, 'c'),
          in(IIR, 0x81),
      });
}

TEST(Uart, InterruptPriorityAndHowEachSourceClears) {
  run(wireCom1(UartKind::U16450), {
                                      out(IER, 0x0F),
                                      irq(true),  // THR empty and ETBEI rising: THRE pending
                                      cts(false),
                                      send("x"),
                                      overrun(),
                                      in(IIR, 0x06),
                                      irq(true),                // line status first
                                      inMask(LSR, 0x03, 0x03),  // reading LSR clears it
                                      in(IIR, 0x04),            // then received data
                                      in(RBR, 'x'),
                                      in(IIR, 0x02),  // then THRE, cleared by this read
                                      in(IIR, 0x00),  // then modem status
                                      in(MSR, 0xA1),  // CTS off with its delta; DSR and DCD on
                                      in(IIR, 0x01),
                                      irq(false),
                                  });
}

TEST(Uart, ThreInterruptRisesOnlyOnTheEnableEdge) {
  run(wireCom1(UartKind::U16450), {
                                      out(IER, 0x02),
                                      irq(true),
                                      in(IIR, 0x02),
                                      irq(false),
                                      in(IIR, 0x01),  // the read that reported it cleared it
                                      out(IER, 0x02),
                                      in(IIR, 0x01),  // rewriting the bit set: no new edge
                                      out(IER, 0x00),
                                      out(IER, 0x02),
                                      in(IIR, 0x02),
                                      out(THR, 'A'),
                                      in(IIR, 0x02),  // the byte left at once: THR empty again
                                      out(THR, 'B'),
                                      out(THR, 'C'),
                                      sent("ABC"),
                                  });
}

TEST(Uart, LineStatusErrorsClearOnRead) {
  using pc::test::rxerr::FRAMING;
  using pc::test::rxerr::PARITY;
  run(wireCom1(UartKind::U16450), {
                                      sendErrors('p', PARITY),
                                      in(LSR, 0x65),
                                      in(LSR, 0x61),
                                      in(RBR, 'p'),
                                      in(LSR, 0x60),
                                      sendBreak(),
                                      in(LSR, 0x79),
                                      in(RBR, 0x00),
                                      in(LSR, 0x60),
                                      overrun(),
                                      in(LSR, 0x62),
                                      in(LSR, 0x60),
                                      out(IER, 0x04),
                                      sendErrors('f', FRAMING),
                                      in(IIR, 0x06),
                                      in(LSR, 0x69),
                                      in(IIR, 0x01),
                                      in(RBR, 'f'),
                                  });
}

TEST(Uart, FifoErrorBitAndErrorsReportedAtTheTop) {
  using pc::test::rxerr::FRAMING;
  run(wireCom1(UartKind::U16550A, 300),
      {
          out(FCR, 0x01),
          send("a"),
          sendErrors('b', FRAMING),
          in(LSR, 0xE1),  // an error waits in the FIFO; none for the top character
          in(RBR, 'a'),
          in(LSR, 0xE9),  // now at the top: framing error
          in(LSR, 0x61),  // reported: the FIFO has no more errors
          in(RBR, 'b'),
          in(LSR, 0x60),
      });
}

TEST(Uart, ModemStatusDeltasAndTrailingEdgeRi) {
  run(wireCom1(UartKind::U16450), {
                                      in(MSR, 0xB0),
                                      cts(false),
                                      in(MSR, 0xA1),
                                      in(MSR, 0xA0),
                                      ri(true),
                                      in(MSR, 0xE0),  // RI rising: no delta
                                      ri(false),
                                      in(MSR, 0xA4),  // RI falling: trailing edge
                                      dsr(false),
                                      in(MSR, 0x82),
                                      out(IER, 0x08),
                                      dcd(false),
                                      in(IIR, 0x00),
                                      irq(true),
                                      in(MSR, 0x08),
                                      in(IIR, 0x01),
                                      irq(false),
                                  });
}

TEST(Uart, LoopbackFeedsTheReceiverAndMirrorsTheModemLines) {
  auto& line = wireCom1(UartKind::U16550A);
  run(line, {
                in(MSR, 0xB0),
                out(MCR, 0x1F),
                in(MSR, 0xF0),  // RTS->CTS DTR->DSR OUT1->RI OUT2->DCD
                out(MCR, 0x10),
                in(MSR, 0x0F),  // all four went off (RI trailing edge)
                out(THR, 'Z'),
                in(LSR, 0x61),
                in(RBR, 'Z'),
                sent(""),  // nothing reached the line
                send("q"),
                in(LSR, 0x60),  // and nothing comes in from it
                out(MCR, 0x1B),
                out(THR, 'A'),
                out(THR, 'B'),
                in(LSR, 0x63),  // B arrived before A was
                                // read: overrun
                in(RBR, 'B'),
                in(LSR, 0x60),
                out(MCR, 0x0B),
                in(LSR, 0x61),
                in(RBR, 'q'),
            });
  EXPECT_FALSE(line.droppedByPc()) << "loopback must not hang up";
}

TEST(Uart, Out2GatesTheIrqLine) {
  run(wireCom1(UartKind::U16550A),
      {
          out(MCR, 0x03), out(IER, 0x02), irq(false), out(MCR, 0x0B), irq(true), out(MCR, 0x1B),
          irq(true),                                  // loopback keeps the gate (MCR bit 3)
          out(MCR, 0x13), irq(false), in(IIR, 0x02),  // pending all along
      });
}

TEST(Uart, DroppingDtrHangsUpAndBreakReachesTheLine) {
  auto& line = wireCom1(UartKind::U16550A);
  run(line, {out(LCR, 0x43)});
  EXPECT_TRUE(line.breakOn());
  run(line, {out(LCR, 0x03)});
  EXPECT_FALSE(line.breakOn());
  run(line, {out(MCR, 0x0A), in(MSR, 0x38)});  // DCD gone, with its delta
  EXPECT_TRUE(line.droppedByPc());
  EXPECT_FALSE(line.carrier());
}

TEST(Uart, InputWaitsOnTheLineUntilTheReceiverIsUsed) {
  auto& line = wireCom1(UartKind::U16450);
  line.send("abc");
  EXPECT_EQ(line.pendingInput(), 3u) << "a FOSSIL program may still want these";
  run(line, {inMask(LSR, 0x01, 0x01), in(RBR, 'a'), in(RBR, 'b'), in(RBR, 'c'), in(LSR, 0x60)});
  EXPECT_EQ(line.pendingInput(), 0u);
}

TEST(Uart, LosslessInputThroughA16450) {
  auto& line = wireCom1(UartKind::U16450);
  std::string burst;
  for (int i = 0; i < 5000; ++i) burst.push_back(static_cast<char>(i * 7));
  line.send(burst);
  std::string got;
  while (pc::hw::inb(0x3F8 + LSR) & pc::dev::lsr::DR)
    got.push_back(static_cast<char>(pc::hw::inb(0x3F8)));
  EXPECT_EQ(got, burst);
}

TEST(Uart, CtsFollowsTheOutputQueueAndAFullQueueDrops) {
  auto& line = wireCom1(UartKind::U16550A);
  const std::size_t high = pc::line::Line::HIGH_WATER;
  for (std::size_t i = 0; i <= high; ++i) pc::hw::outb(0x3F8, 'x');
  EXPECT_EQ(pc::hw::inb(0x3F8 + MSR), 0xA1) << "CTS dropped above the high-water mark";
  EXPECT_EQ(line.dropped(), 0u);
  for (std::size_t i = high + 1; i < pc::line::Line::QUEUE_SIZE + 10; ++i) pc::hw::outb(0x3F8, 'y');
  EXPECT_EQ(line.dropped(), 10u);
  EXPECT_EQ(line.queued(), pc::line::Line::QUEUE_SIZE);
  EXPECT_EQ(line.takeSent().size(), pc::line::Line::QUEUE_SIZE);
  EXPECT_EQ(pc::hw::inb(0x3F8 + MSR), 0xB1) << "CTS back below the low-water mark";
}

TEST(Uart, PaceMovesBytesAtTheLineRate) {
  // 110 baud 8N1: 91 ms a character.
  auto& line = wireCom1(UartKind::U16450, 110, true);
  run(line, {
                out(THR, 'a'),
                in(LSR, 0x20),  // into the shift register: THR empty, not TEMT
                out(THR, 'b'),
                in(LSR, 0x00),  // THR holds 'b'
                sent(""),
                sleepMs(250),
                in(LSR, 0x60),
                sent("ab"),
            });
}

TEST(Uart, PacedThreInterruptComesAfterACharacterTime) {
  // 110 baud: 'a' is done after 91 ms, 'b' after 182 ms.
  auto& line = wireCom1(UartKind::U16550A, 110, true);
  run(line, {
                out(THR, 'a'),
                out(THR, 'b'),
                out(IER, 0x02),
                in(IIR, 0x01),
                irq(false),  // 'b' waits in THR
                sleepMs(130),
                in(LSR, 0x20),
                irq(true),  // 'a' done, 'b' moved on
                in(IIR, 0x02),
                sent("a"),
            });
}

TEST(Uart, PacedWriteAfterTheLineMovedOnLeavesNoThreInterrupt) {
  // 'a' leaves while nobody looks; the write of 'c' first lets 'b' move on (emptying THR),
  // then fills THR again: no THRE interrupt may be left pending.
  auto& line = wireCom1(UartKind::U16450, 110, true);
  run(line, {
                out(IER, 0x02),
                out(THR, 'a'),
                out(THR, 'b'),
                in(IIR, 0x01),
                sleepMs(130),
                out(THR, 'c'),
                in(IIR, 0x01),
                in(LSR, 0x00),
                irq(false),
                sent("a"),
            });
}

}  // namespace
