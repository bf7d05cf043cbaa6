// What QUILRY costs while it waits at "Shall you enter?" with nobody typing (the caller on
// a socketpair, over TCP on listen:, or in a browser on ws:), each figure
// beside the same figure of the floor, a C loop waiting one tick at a time in ppoll(),
// measured in the same run:
// - the share of one core it uses and how often it wakes up, from the scheduler's
//   account of the process over 3 s (goal: at most 2 wake-ups a second, the clock's own
//   pace, and at most half the floor's CPU);
// - the memory it holds: RssAnon from /proc/PID/status (the pages of its own it has
//   touched; goal under 400 kB) and Pss from /proc/PID/smaps_rollup (its share of every
//   page it maps).
#include <benchmark/benchmark.h>

#include <thread>

#include "process_figures.hpp"
#include "quilry_harness.hpp"

namespace quilrybench {
namespace {

// The label repeats the memory figures in whole kB, as the counters' own format rounds
// them.
void measureIdle(benchmark::State& state, pid_t pid, const std::string& name) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t c0 = processCpuNs(pid);
    const long long s0 = contextSwitches(pid);
    std::this_thread::sleep_for(3s);
    const std::uint64_t c1 = processCpuNs(pid);
    const long long s1 = contextSwitches(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["cpu_percent"] = 100.0 * static_cast<double>(c1 - c0) / 1e9 / wall;
    state.counters["wakeups_per_s"] = static_cast<double>(s1 - s0) / wall;
    const long long anon = procField(pid, "status", "RssAnon");
    const long long pss = procField(pid, "smaps_rollup", "Pss");
    state.counters["rss_anon_kB"] = static_cast<double>(anon);
    state.counters["pss_kB"] = static_cast<double>(pss);
    state.SetLabel(name + ": RssAnon " + std::to_string(anon) + " kB, Pss " + std::to_string(pss) +
                   " kB");
  }
}

void BM_IdleAtPrompt(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  LordScratch folder(line);
  Door door(line, folder);
  if (!door.waitFor(support::visit::kEnter)) {
    state.SkipWithError("no prompt");
    return;
  }
  std::this_thread::sleep_for(300ms);  // past the start-up's last output
  measureIdle(state, door.pid(), lineName(line));
}

BENCHMARK(BM_IdleAtPrompt)
    ->Apply(allLines)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same with the caller over TCP: on a listen: line, and in a browser on a ws: line
// (a WebSocket client of the benchmark's own, which sends nothing while it waits).
void BM_IdleAtPromptOverTcp(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  const Via via = static_cast<Via>(state.range(1));
  LordScratch folder(line);
  Door door(line, via, folder);
  if (!door.connected()) {
    state.SkipWithError((std::string("no ") + viaName(via) + ": line").c_str());
    return;
  }
  if (!door.waitFor(support::visit::kEnter)) {
    state.SkipWithError("no prompt");
    return;
  }
  std::this_thread::sleep_for(300ms);
  measureIdle(state, door.pid(), std::string(lineName(line)) + " " + viaName(via));
}

BENCHMARK(BM_IdleAtPromptOverTcp)
    ->Apply(tcpLines)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FloorTickWait(benchmark::State& state) {
  TickWaitFloor floor;
  std::this_thread::sleep_for(300ms);
  measureIdle(state, floor.pid(), "floor");
}

BENCHMARK(BM_FloorTickWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quilrybench
