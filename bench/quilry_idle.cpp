// What QUILRY costs while it waits at a prompt with nobody typing: the share of one core
// it uses and how often it wakes up (goal: at most 2 wake-ups a second, the clock's own
// pace, and at most half the CPU of the floor), from the scheduler's account of the
// process over a few seconds. The floor is a C loop waiting one tick at a time in
// ppoll(), measured in the same run.
#include <benchmark/benchmark.h>

#include <thread>

#include "process_figures.hpp"
#include "quilry_harness.hpp"

namespace quilrybench {
namespace {

// The share of one core that process `pid` uses over 3 s of wall time, and its
// wake-ups a second.
void measureIdle(benchmark::State& state, pid_t pid) {
  double cpuPercent = 0, wakeups = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t c0 = processCpuNs(pid);
    const long long s0 = contextSwitches(pid);
    std::this_thread::sleep_for(3s);
    const std::uint64_t c1 = processCpuNs(pid);
    const long long s1 = contextSwitches(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpuPercent = 100.0 * static_cast<double>(c1 - c0) / 1e9 / wall;
    wakeups = static_cast<double>(s1 - s0) / wall;
  }
  state.counters["cpu_percent"] = cpuPercent;
  state.counters["wakeups_per_s"] = wakeups;
}

void BM_IdleAtPrompt(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  LordScratch folder(line);
  Door door(line, folder);
  if (!door.waitFor("Shall you enter?")) {
    state.SkipWithError("no prompt");
    return;
  }
  std::this_thread::sleep_for(300ms);  // past the start-up's last output
  measureIdle(state, door.pid());
}

BENCHMARK(BM_IdleAtPrompt)
    ->ArgName("line")
    ->Arg(static_cast<int>(Line::Uart))
    ->Arg(static_cast<int>(Line::Fossil))
    ->Arg(static_cast<int>(Line::Local))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FloorTickWait(benchmark::State& state) {
  TickWaitFloor floor;
  std::this_thread::sleep_for(300ms);
  measureIdle(state, floor.pid());
}

BENCHMARK(BM_FloorTickWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quilrybench
