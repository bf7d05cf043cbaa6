// The memory an idle QUILRY holds at "Shall you enter?" (goal: RssAnon under 400 kB):
// RssAnon from /proc/PID/status (the pages of its own that it has touched), Pss from
// /proc/PID/smaps_rollup (its share of every page it maps). The floor is the idle floor's
// C loop, measured in the same run.
#include <benchmark/benchmark.h>

#include <thread>

#include "process_figures.hpp"
#include "quilry_harness.hpp"

namespace quilrybench {
namespace {

// The label repeats the figures in whole kB, as the counters' own format rounds them.
void measureMemory(benchmark::State& state, pid_t pid, const std::string& name) {
  for (auto _ : state) {
    const long long anon = procField(pid, "status", "RssAnon");
    const long long pss = procField(pid, "smaps_rollup", "Pss");
    state.counters["rss_anon_kB"] = static_cast<double>(anon);
    state.counters["pss_kB"] = static_cast<double>(pss);
    state.SetLabel(name + ": RssAnon " + std::to_string(anon) + " kB, Pss " + std::to_string(pss) +
                   " kB");
  }
}

void BM_MemoryAtPrompt(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  LordScratch folder(line);
  Door door(line, folder);
  if (!door.waitFor("Shall you enter?")) {
    state.SkipWithError("no prompt");
    return;
  }
  std::this_thread::sleep_for(300ms);  // past the start-up's last output
  measureMemory(state, door.pid(), lineName(line));
}

BENCHMARK(BM_MemoryAtPrompt)
    ->ArgName("line")
    ->Arg(static_cast<int>(Line::Uart))
    ->Arg(static_cast<int>(Line::Fossil))
    ->Arg(static_cast<int>(Line::Local))
    ->Iterations(1);

void BM_FloorMemory(benchmark::State& state) {
  TickWaitFloor floor;
  std::this_thread::sleep_for(100ms);
  measureMemory(state, floor.pid(), "floor");
}

BENCHMARK(BM_FloorMemory)->Iterations(1);

}  // namespace
}  // namespace quilrybench
