// Instructions QUILRY executes, counted by callgrind (valgrind --tool=callgrind; every
// user-space instruction from exec to exit, the dynamic loader's included):
// - a whole visit (start-up, adopt a child, MORE, shutdown); goal under 4 M, for the UART
//   3.5 M in a Release build; with it the host clock's readings (clock_gettime calls, which
//   callgrind counts though they leave no system call to trace), goal at most 1,000;
// - per character sent: the sysop types into the chat, once a few characters and once
//   many, and the difference in instructions over the difference in bytes the caller
//   received is the cost of one more character; goal at most 2,000;
// - the floor: the C program that writes one byte to the caller's descriptor and exits.
// Slow (each run is a program under valgrind), so each figure is one run.
// QUILRY_BENCH_CALLGRIND_KEEP=DIR keeps each run's callgrind output in DIR (named after the
// run) for callgrind_annotate, to see where the instructions go.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "process_figures.hpp"
#include "quilry_harness.hpp"
#include "support/scratch_folder.hpp"

namespace quilrybench {
namespace {

constexpr auto Patience = 120s;  // a program under valgrind runs some fifty times slower
constexpr const char* Valgrind = "/usr/bin/valgrind";

bool haveValgrind(benchmark::State& state) {
  if (access(Valgrind, X_OK) == 0) return true;
  state.SkipWithError("no valgrind (scripts/setup.sh installs it)");
  return false;
}

// A callgrind output file in a folder of its own, and its total.
class CallgrindOut {
 public:
  explicit CallgrindOut(std::string name) : name_(std::move(name)) {}
  CallgrindOut(const CallgrindOut&) = delete;
  CallgrindOut& operator=(const CallgrindOut&) = delete;
  ~CallgrindOut() {
    const char* keep = std::getenv("QUILRY_BENCH_CALLGRIND_KEEP");
    if (keep == nullptr || *keep == '\0') return;
    std::error_code ignored;
    std::filesystem::copy_file(file(), std::filesystem::path(keep) / ("callgrind." + name_),
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  std::vector<std::string> wrapper() const {
    return {Valgrind, "--tool=callgrind", "-q", "--callgrind-out-file=" + file()};
  }
  // Calls made to the functions whose name starts with `name` (each `calls=` line after a
  // `cfn=` naming one), from the file's compressed names: "(id) name" once, "(id)" after.
  double callsTo(const std::string& name) const {
    std::ifstream in(file());
    std::map<std::string, bool> ids;  // id -> it is one of them
    std::string line;
    bool counting = false;
    double calls = 0;
    while (std::getline(in, line)) {
      const bool fn = line.rfind("fn=(", 0) == 0, cfn = line.rfind("cfn=(", 0) == 0;
      if (fn || cfn) {
        const std::size_t open = line.find('('), close = line.find(')');
        const std::string id = line.substr(open + 1, close - open - 1);
        if (close + 2 <= line.size()) ids[id] = line.compare(close + 2, name.size(), name) == 0;
        counting = cfn && ids[id];
      } else if (counting && line.rfind("calls=", 0) == 0) {
        calls += std::stod(line.substr(6));
        counting = false;
      }
    }
    return calls;
  }
  // The "totals:" line callgrind writes last; -1 when there is none.
  double instructions() const {
    std::ifstream in(file());
    std::string line;
    double total = -1;
    while (std::getline(in, line)) {
      if (line.rfind("totals:", 0) == 0) total = std::stod(line.substr(7));
    }
    return total;
  }

 private:
  std::string file() const { return (dir_ / "out").string(); }
  std::string name_;
  support::ScratchFolder dir_{"quilry-bench-cg"};
};

bool playVisit(Door& door) {
  if (!adoptAndLeave(door, Patience)) return false;
  door.waitCpuSecs(Patience);
  return true;
}

void BM_VisitInstructions(benchmark::State& state) {
  if (!haveValgrind(state)) return;
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  for (auto _ : state) {
    LordScratch folder(line);
    CallgrindOut out(std::string("visit-") + lineName(line));
    Door door(line, folder, {}, out.wrapper());
    if (!playVisit(door)) {
      state.SkipWithError("the visit did not go through");
      return;
    }
    state.counters["instructions"] = out.instructions();
    state.counters["clock_gettime"] = out.callsTo("clock_gettime");
  }
}

BENCHMARK(BM_VisitInstructions)
    ->Apply(allLines)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

struct ChatRun {
  double instructions = -1;
  double bytesSent = 0;
};

// Up to the chat, the sysop types `words` words of five letters and a space (word wrap
// included), and SIGTERM ends the call once the caller has them all.
ChatRun chatVisit(Line line, int words) {
  LordScratch folder(line);
  KeysFifo keys;
  CallgrindOut out("chat" + std::to_string(words) + "-" + lineName(line));
  Door door(line, folder, {"DOORPC_KEYS=" + keys.path()}, out.wrapper());
  if (!door.waitFor(support::visit::kEnter, 0, Patience)) return {};
  const std::size_t before = door.received().size();
  keys.send("\x1bOQ");  // F2
  if (!door.waitFor("\xAF", before, Patience)) return {};
  std::string text;
  for (int i = 0; i < words; ++i) text += "quill ";
  keys.send(text + "done.");
  if (!door.waitFor("done.", before, Patience)) return {};
  kill(door.pid(), SIGTERM);
  door.waitCpuSecs(Patience);
  return {out.instructions(), static_cast<double>(door.received().size())};
}

void BM_InstructionsPerChar(benchmark::State& state) {
  if (!haveValgrind(state)) return;
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  for (auto _ : state) {
    const ChatRun few = chatVisit(line, 10);
    const ChatRun many = chatVisit(line, 410);
    if (few.instructions < 0 || many.instructions < 0 || many.bytesSent <= few.bytesSent) {
      state.SkipWithError("the chat did not go through");
      return;
    }
    state.counters["per_char"] =
        (many.instructions - few.instructions) / (many.bytesSent - few.bytesSent);
    state.counters["chars"] = many.bytesSent - few.bytesSent;
  }
}

BENCHMARK(BM_InstructionsPerChar)
    ->Apply(remoteLines)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FloorInstructions(benchmark::State& state) {
  if (!haveValgrind(state)) return;
  for (auto _ : state) {
    CallgrindOut out("floor");
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      state.SkipWithError("socketpair");
      return;
    }
    std::vector<std::string> argv = out.wrapper();
    argv.push_back(BUILD_DIR "/floor_one_byte");
    const pid_t pid = spawn(argv, {{3, pair[1]}});
    waitpid(pid, nullptr, 0);
    close(pair[0]);
    close(pair[1]);
    state.counters["instructions"] = out.instructions();
    state.counters["clock_gettime"] = out.callsTo("clock_gettime");
  }
}

BENCHMARK(BM_FloorInstructions)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quilrybench
