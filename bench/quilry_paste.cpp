// A caller pastes 64 KiB into the sysop's chat, on each driver at 38400 and 115200 bit/s
// (the line's `baud=`), every character echoed back. From the first byte sent to the echo
// of the last: the rate as a share of the line's (goal at least 0.97), CPU per byte (goal
// at most 5 us) and wake-ups per byte (goal at most 0.1). The floor, in the same run: a C
// program that wakes every 5 ms and echoes what the line brought since (floors/paced_echo.c).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "process_figures.hpp"
#include "quilry_harness.hpp"

namespace quilrybench {
namespace {

constexpr std::size_t PasteSize = 64 * 1024;

std::string pasteText() {
  std::string text;
  while (text.size() + 6 + 5 <= PasteSize) text += "quill ";
  text += std::string(PasteSize - 5 - text.size(), 'q');
  return text + "done.";
}

// Sends `text` on the non-blocking `fd` as fast as it takes it, calling `pump` between
// writes; true once `done` says the far side has everything.
template <typename Pump, typename Done>
bool paste(int fd, const std::string& text, Pump pump, Done done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t sent = 0;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (sent < text.size()) {
      const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    pump();
  }
  return true;
}

struct Figures {
  double secs, cpuNs, switches;
};

void report(benchmark::State& state, std::uint32_t baud, const Figures& f) {
  const double bytes = static_cast<double>(PasteSize);
  state.counters["line_share"] = bytes / f.secs / (baud / 10.0);
  state.counters["cpu_us_per_byte"] = f.cpuNs / 1e3 / bytes;
  state.counters["wakeups_per_byte"] = f.switches / bytes;
}

void BM_PasteIntoChat(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  const auto baud = static_cast<std::uint32_t>(state.range(1));
  state.SetLabel(lineName(line));
  for (auto _ : state) {
    LordScratch folder(line);
    KeysFifo keys;
    Door door(line, folder,
              {"DOORPC_KEYS=" + keys.path(), "DOORPC_COM1=fd:3,baud=" + std::to_string(baud)});
    if (!enterChat(state, door, keys)) return;
    const std::size_t from = door.received().size();
    const std::uint64_t c0 = processCpuNs(door.pid());
    const long long s0 = contextSwitches(door.pid());
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = paste(
        door.output(), pasteText(), [&] { door.pump(2); },
        [&] { return door.received().find("done.", from) != std::string::npos; }, 60s);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) {
      state.SkipWithError("the paste was not echoed");
      return;
    }
    report(state, baud,
           {secs, static_cast<double>(processCpuNs(door.pid()) - c0),
            static_cast<double>(contextSwitches(door.pid()) - s0)});
  }
}

BENCHMARK(BM_PasteIntoChat)
    ->ArgNames({"line", "baud"})
    ->ArgsProduct({{static_cast<int>(Line::Uart), static_cast<int>(Line::Fossil)}, {38400, 115200}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PasteFloor(benchmark::State& state) {
  const auto baud = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      state.SkipWithError("socketpair");
      return;
    }
    const pid_t pid = spawn({BUILD_DIR "/floor_paced_echo", std::to_string(baud)}, {{3, sv[1]}});
    close(sv[1]);
    fcntl(sv[0], F_SETFL, O_NONBLOCK);
    std::string got;
    auto pump = [&] {
      pollfd p{sv[0], POLLIN, 0};
      char buf[8192];
      if (poll(&p, 1, 2) > 0) {
        const ssize_t r = read(sv[0], buf, sizeof buf);
        if (r > 0) got.append(buf, static_cast<std::size_t>(r));
      }
    };
    const std::uint64_t c0 = processCpuNs(pid);
    const long long s0 = contextSwitches(pid);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = paste(
        sv[0], pasteText(), pump, [&] { return got.size() >= PasteSize; }, 60s);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const Figures f{secs, static_cast<double>(processCpuNs(pid) - c0),
                    static_cast<double>(contextSwitches(pid) - s0)};
    close(sv[0]);
    waitpid(pid, nullptr, 0);
    if (!ok) {
      state.SkipWithError("the floor did not echo the paste");
      return;
    }
    report(state, baud, f);
  }
}

BENCHMARK(BM_PasteFloor)
    ->ArgName("baud")
    ->Arg(38400)
    ->Arg(115200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quilrybench
