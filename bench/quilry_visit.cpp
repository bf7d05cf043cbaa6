// The CPU cost of a whole visit: start-up, banner, the approach, the menu, an adoption,
// the pause and the shutdown, measured from the kernel's account of the child
// (user + system time). Goal: at most 20 ms. The floor, measured in the same run, is the
// C program that writes one byte to the caller's descriptor and exits: exec and exit. The clock
// runs ten times faster so that the banner's pause takes little wall time; waiting costs no CPU
// either way.
#include <benchmark/benchmark.h>

#include "process_figures.hpp"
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
    if (!adoptAndLeave(door)) {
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

BENCHMARK(BM_Visit)->Apply(allLines)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorVisit(benchmark::State& state) {
  double totalMs = 0, worstMs = 0;
  int runs = 0;
  for (auto _ : state) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      state.SkipWithError("socketpair");
      return;
    }
    const pid_t pid = spawn({BUILD_DIR "/floor_one_byte"}, {{3, pair[1]}});
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    close(pair[0]);
    close(pair[1]);
    const double ms = cpuSecs(ru) * 1000;
    totalMs += ms;
    worstMs = std::max(worstMs, ms);
    ++runs;
  }
  state.counters["cpu_ms"] = totalMs / runs;
  state.counters["worst_cpu_ms"] = worstMs;
}

BENCHMARK(BM_FloorVisit)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quilrybench
