#pragma once
// The delays of a run's round trips: each one is the iteration's time (or, with
// stopUntimed, a delay recorded beside it), and the run reports their p50, p99 and
// largest in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace quilrybench {

class Delays {
 public:
  void start() { t0_ = std::chrono::steady_clock::now(); }
  void stop(benchmark::State& state) {
    const auto dt = std::chrono::steady_clock::now() - t0_;
    state.SetIterationTime(std::chrono::duration<double>(dt).count());
    micros_.push_back(std::chrono::duration<double, std::micro>(dt).count());
  }
  void stopUntimed() {
    const auto dt = std::chrono::steady_clock::now() - t0_;
    micros_.push_back(std::chrono::duration<double, std::micro>(dt).count());
  }
  // over_10ms, when asked for: round trips that waited for the door's idle wait to run
  // out (a tick is 55 ms) rather than being woken by the key.
  // `prefix` names the counters of a second set of delays in the same run.
  void report(benchmark::State& state, bool countTickWaits = false,
              const std::string& prefix = "") {
    if (micros_.empty()) return;
    state.counters[prefix + "p50_us"] = p50();
    state.counters[prefix + "p99_us"] = percentile(0.99);
    state.counters[prefix + "max_us"] = percentile(1);
    if (countTickWaits) {
      state.counters["over_10ms"] = static_cast<double>(
          std::count_if(micros_.begin(), micros_.end(), [](double us) { return us > 10000; }));
    }
  }

  double p50() { return percentile(0.50); }

 private:
  double percentile(double p) {
    std::sort(micros_.begin(), micros_.end());
    return micros_[std::min(micros_.size() - 1, static_cast<std::size_t>(p * micros_.size()))];
  }

  std::chrono::steady_clock::time_point t0_;
  std::vector<double> micros_;
};

}  // namespace quilrybench
