// The CPU cost of a whole visit: start-up, banner, the approach, the menu, an adoption,
// the pause and the shutdown, measured from the kernel's account of the child
// (user + system time). Goals: at most 20 ms, and for the UART at most twice the visit's
// floor. The floors, measured in the same run:
// - the C program that writes one byte to the caller's descriptor and exits: exec and exit;
// - the C program that answers the same caller, key by key, with the bytes a UART visit
//   sent (recorded in this run) and exits: the least a door serving that visit does.
// The clock runs ten times faster so that the banner's pause takes little wall time; waiting
// costs no CPU either way.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>

#include "process_figures.hpp"
#include "quilry_harness.hpp"

namespace quilrybench {
namespace {

// The caller adopts a child and answers the pause, as adoptAndLeave does; `cuts` gets how
// much had come when each key went.
bool adoptAndLeaveCounting(Door& door, std::vector<std::size_t>& cuts) {
  namespace visit = support::visit;
  auto type = [&](const std::string& keys) {
    cuts.push_back(door.received().size());
    door.send(keys);
  };
  const visit::Walked walked = visit::walkToMore(
      visit::adoptAChild(), [&](const std::string& text) { return door.waitFor(text); }, type);
  if (!walked) return false;
  type(" ");
  return true;
}

struct VisitCpu {
  double meanMs = 0, worstMs = 0;
};

// The UART visit's bytes, cut where the caller's keys went, for the answering floor.
std::string recordedAnswers;  // the file's bytes
double visitUartMs = 0;       // the UART visit's mean, for the ratio

void BM_Visit(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  double totalMs = 0, worstMs = 0;
  int visits = 0;
  for (auto _ : state) {
    LordScratch folder(line);
    Door door(line, folder, {"DOORPC_CLOCK=,x10"});
    std::vector<std::size_t> cuts;
    if (!adoptAndLeaveCounting(door, cuts)) {
      state.SkipWithError("the visit did not go through");
      break;
    }
    const double ms = door.waitCpuSecs() * 1000;
    totalMs += ms;
    worstMs = std::max(worstMs, ms);
    ++visits;
    if (line == Line::Uart && recordedAnswers.empty()) {
      cuts.push_back(door.received().size());
      std::size_t from = 0;
      for (std::size_t cut : cuts) {
        const auto n = static_cast<std::uint32_t>(cut - from);
        recordedAnswers.append(reinterpret_cast<const char*>(&n), sizeof n);
        recordedAnswers.append(door.received(), from, n);
        from = cut;
      }
    }
  }
  if (visits == 0) return;
  state.counters["cpu_ms"] = totalMs / visits;
  state.counters["worst_cpu_ms"] = worstMs;
  if (line == Line::Uart) visitUartMs = totalMs / visits;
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

// The same caller, walked the same way, answered by the C floor with the UART visit's bytes.
void BM_FloorAnsweringVisit(benchmark::State& state) {
  if (recordedAnswers.empty()) {
    state.SkipWithError("no UART visit recorded (run BM_Visit first)");
    return;
  }
  double totalMs = 0, worstMs = 0;
  int runs = 0;
  for (auto _ : state) {
    LordScratch folder(Line::Uart);
    const std::string answers = (folder.drive() / "answers").string();
    std::ofstream(answers, std::ios::binary) << recordedAnswers;
    Door door(Line::Uart, Via::Pair, folder, {}, {}, {BUILD_DIR "/floor_answer", answers});
    std::vector<std::size_t> cuts;
    if (!adoptAndLeaveCounting(door, cuts)) {
      state.SkipWithError("the floor's visit did not go through");
      break;
    }
    const double ms = door.waitCpuSecs() * 1000;
    totalMs += ms;
    worstMs = std::max(worstMs, ms);
    ++runs;
  }
  if (runs == 0) return;
  state.counters["cpu_ms"] = totalMs / runs;
  state.counters["worst_cpu_ms"] = worstMs;
  if (visitUartMs > 0) state.counters["uart_visit_times_floor"] = visitUartMs / (totalMs / runs);
}

BENCHMARK(BM_FloorAnsweringVisit)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quilrybench
