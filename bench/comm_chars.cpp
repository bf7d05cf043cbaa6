// Cost per character through the operations table on each driver, and of the polls the
// door makes for every character: CarrierDetect, CharReady, TransmitReady, TimerExpired.
#include <benchmark/benchmark.h>

#include <string>

#include "comm/comm_init.hpp"
#include "comm/comm_layer.hpp"
#include "comm/fossil_driver.hpp"
#include "comm/front_end.hpp"
#include "comm/port_driver.hpp"
#include "comm/timers.hpp"
#include "comm/uart_driver.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"

namespace {

// Times single port operations in a loop, on a simulated machine with a scripted line at the far
// end. Apart from the timer one, each benchmark opens a fresh port with open, repeats its
// operation and hands the port to close. They share the global comm record, so open resets the
// machine and installs the chosen driver each time. The registrations at the end run each port
// benchmark once per driver.
enum class Driver { Uart, Fossil };

// port starts as nullptr; putChar and getChar take it as a failed open if it still is after open.
struct Rig {
  pc::test::ScriptedLine* line = nullptr;
  ComPortRef port = nullptr;
};

// The driver goes in before InitPortKeep, because that call is made through comm.PortDriver.
Rig open(Driver d) {
  pc::run::reset();
  CommInit();
  Rig r;
  r.line = &pc::test::wireScriptedLine(1);
  if (d == Driver::Uart)
    InstallUart();
  else
    InstallFossil();
  comm.PortDriver.InitPortKeep(r.port, 0, 2048, 2078);
  return r;
}

void close(Rig& r) {
  comm.PortDriver.DonePort(r.port);
  pc::run::reset();
}

void putChar(benchmark::State& state, Driver d) {
  Rig r = open(d);
  if (r.port == nullptr) {
    state.SkipWithError("the port did not open");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    comm.PortDriver.PutChar(r.port, 'x');
    // The clock stops while the line is emptied, so this upkeep is not counted: 10000 characters
    // pause twice, after 4096 and 8192.
    if (++n == 4096) {
      state.PauseTiming();
      pc::hw::deliveryPoint();
      r.line->takeSent();
      n = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  close(r);
}

void getChar(benchmark::State& state, Driver d) {
  Rig r = open(d);
  if (r.port == nullptr) {
    state.SkipWithError("the port did not open");
    return;
  }
  const std::string block(1024, 'k');
  std::uint8_t ch = 0;
  for (auto _ : state) {
    // This poll is inside the timed part, so the figure covers a CharReady and a GetChar for each
    // character.
    if (!comm.PortDriver.CharReady(r.port)) {
      state.PauseTiming();
      r.line->send(block);
      // Delivery is retried until the first character is ready, but at most 64 times, so a silent
      // line cannot hang the loop here.
      for (int i = 0; i < 64 && !comm.PortDriver.CharReady(r.port); ++i) pc::hw::deliveryPoint();
      state.ResumeTiming();
    }
    comm.PortDriver.GetChar(r.port, ch);
    benchmark::DoNotOptimize(ch);
  }
  state.SetItemsProcessed(state.iterations());
  close(r);
}

// CarrierDetect is called directly, not through comm.PortDriver like the other two polls.
void carrierDetect(benchmark::State& state, Driver d) {
  Rig r = open(d);
  for (auto _ : state) benchmark::DoNotOptimize(CarrierDetect(r.port));
  close(r);
}

// Nothing is sent on the line here, so the poll is timed without scripted input.
void charReady(benchmark::State& state, Driver d) {
  Rig r = open(d);
  for (auto _ : state) benchmark::DoNotOptimize(comm.PortDriver.CharReady(r.port));
  close(r);
}

void transmitReady(benchmark::State& state, Driver d) {
  Rig r = open(d);
  for (auto _ : state) benchmark::DoNotOptimize(comm.PortDriver.TransmitReady(r.port));
  close(r);
}

// No port is needed, so the reset and CommInit are done here instead of through open.
void timerExpired(benchmark::State& state) {
  pc::run::reset();
  CommInit();
  EventTimer t{};
  SetTimerSecs(t, 180);
  for (auto _ : state) benchmark::DoNotOptimize(TimerExpired(t));
  pc::run::reset();
}

// The second argument names the case, which is reported as putChar/uart.
BENCHMARK_CAPTURE(putChar, uart, Driver::Uart);
BENCHMARK_CAPTURE(putChar, fossil, Driver::Fossil);
BENCHMARK_CAPTURE(getChar, uart, Driver::Uart);
BENCHMARK_CAPTURE(getChar, fossil, Driver::Fossil);
BENCHMARK_CAPTURE(carrierDetect, uart, Driver::Uart);
BENCHMARK_CAPTURE(carrierDetect, fossil, Driver::Fossil);
BENCHMARK_CAPTURE(charReady, uart, Driver::Uart);
BENCHMARK_CAPTURE(charReady, fossil, Driver::Fossil);
BENCHMARK_CAPTURE(transmitReady, uart, Driver::Uart);
BENCHMARK_CAPTURE(transmitReady, fossil, Driver::Fossil);
BENCHMARK(timerExpired);

}  // namespace
