// The delay from a caller's key to its echo, over a socketpair: the sysop opens the chat
// (F2 on the keyboard FIFO), where every key the caller types comes straight back.
// Goal: p50 0.1 ms, p99 0.5 ms.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "delays.hpp"
#include "quilry_harness.hpp"

namespace quilrybench {
namespace {

void BM_ChatEcho(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  LordScratch folder(line);
  KeysFifo keys;
  Door door(line, folder, {"DOORPC_KEYS=" + keys.path()});
  if (!enterChat(state, door, keys)) return;

  Delays delays;
  for (auto _ : state) {
    // 'x' is in no sequence the chat sends, so its arrival is the echo.
    const std::size_t from = door.received().size();
    delays.start();
    door.send("x");
    if (!door.waitFor("x", from, 2s)) {
      state.SkipWithError("no echo");
      break;
    }
    delays.stop(state);
  }
  delays.report(state, true);
}

BENCHMARK(BM_ChatEcho)
    ->Apply(remoteLines)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The echo of "Y" at a yes/no prompt: the adoption's "Fork over the money?", reached by a
// first "y" and "a", a fresh call each time.
void BM_YesNoEcho(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  Delays delays;
  for (auto _ : state) {
    LordScratch folder(line);
    Door door(line, folder);
    bool ok = door.waitFor(support::visit::kEnter);
    if (ok) door.send("y");
    ok = ok && door.waitFor(support::visit::kMenu);
    if (ok) door.send("a");
    ok = ok && door.waitFor("Fork over the money?");
    if (!ok) {
      state.SkipWithError("no prompt");
      break;
    }
    std::this_thread::sleep_for(50ms);
    door.pump(0);
    const std::size_t from = door.received().size();
    delays.start();
    door.send("y");
    if (!door.waitFor("Y", from, 2s)) {
      state.SkipWithError("no echo");
      break;
    }
    delays.stop(state);
  }
  delays.report(state);
}

BENCHMARK(BM_YesNoEcho)
    ->Apply(remoteLines)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The floor under the echo figures: the same round trip over a socketpair to a process
// that does nothing but block in read() and write each byte back.
void BM_RawRoundTrip(benchmark::State& state) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(sv[0]);
    char c;
    while (read(sv[1], &c, 1) == 1 && write(sv[1], &c, 1) == 1) {
    }
    _exit(0);
  }
  close(sv[1]);
  Delays delays;
  for (auto _ : state) {
    char c = 'x';
    delays.start();
    if (write(sv[0], &c, 1) != 1 || read(sv[0], &c, 1) != 1) {
      state.SkipWithError("round trip");
      break;
    }
    delays.stop(state);
  }
  close(sv[0]);
  waitpid(child, nullptr, 0);
  delays.report(state);
}

BENCHMARK(BM_RawRoundTrip)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quilrybench
