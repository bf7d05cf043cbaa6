// The CPU cost of a whole visit: start-up, banner, the approach, the menu, an adoption,
// the pause and the shutdown, measured from the kernel's account of the child
// (user + system time). Goal: at most 20 ms. The clock runs ten times faster so that the
// banner's pause takes little wall time; waiting costs no CPU either way.
#include <benchmark/benchmark.h>

#include "quilry_harness.hpp"

namespace quilrybench {
namespace {

void BM_Visit(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  double totalMs = 0, worstMs = 0;
  int visits = 0;
  for (auto _ : state) {
    LordScratch folder(line);
    Door door(line, folder, {"DOORPC_CLOCK=,x10"});
    bool ok = true;
    for (const auto& [prompt, key] : std::vector<std::pair<std::string, std::string>>{
             {"Shall you enter?", "y"}, {"Can i help", "a"}, {"Fork over", "y"}, {"MORE", " "}}) {
      if (!door.waitFor(prompt)) {
        ok = false;
        break;
      }
      door.send(key);
    }
    if (!ok) {
      state.SkipWithError("the visit did not go through");
      break;
    }
    const double ms = door.waitCpuSecs() * 1000;
    totalMs += ms;
    worstMs = std::max(worstMs, ms);
    ++visits;
  }
  if (visits == 0) return;
  state.counters["cpu_ms"] = totalMs / visits;
  state.counters["worst_cpu_ms"] = worstMs;
}

BENCHMARK(BM_Visit)
    ->ArgName("line")
    ->Arg(static_cast<int>(Line::Uart))
    ->Arg(static_cast<int>(Line::Fossil))
    ->Arg(static_cast<int>(Line::Local))
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quilrybench
