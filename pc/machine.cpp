// Booting, running and resetting the PC; the host's signals.
#include "pc/machine.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "pc/core.hpp"
#include "pc/cpu.hpp"
#include "pc/dos.hpp"
#include "pc/internal.hpp"
#include "pc/run_report.hpp"

namespace pc {

namespace core {
std::atomic<bool> signalPending{false};
}

namespace {

// Set by the handler, acted on at the next delivery point.
std::atomic<bool> hangupPending{false};
std::atomic<bool> terminatePending{false};
std::atomic<bool> inputEndPending{false};
std::atomic<bool> dumpPending{false};
bool running = false;
int holds = 0;  // SignalHolds alive

constexpr int RuntimeErrorCode = 255;

void signalHandler(int signo) { core::onSignal(signo); }

void installSignalHandlers() {
  struct sigaction sa{};
  sa.sa_handler = signalHandler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a signal ends idle's wait at once
  for (int signo : {SIGHUP, SIGTERM, SIGINT, SIGUSR1}) sigaction(signo, &sa, nullptr);
  // A caller gone from a pipe or socket is found by the line's carrier, not by dying.
  std::signal(SIGPIPE, SIG_IGN);
}

void boot(const Settings& s, std::vector<std::string> argv) {
  core::setSettings(s);
  core::resetCpu();
  core::resetMemory();
  core::installDosServices();
  core::installBiosServices();
  core::installIdleServices();
  core::resetExitChain();
  core::setParams(std::move(argv));
}

// Runs the body and the exit chain; with `trap`, an exception that would end the process
// ends the program instead, so the exit chain still saves what it saves.
int runBody(const std::function<void()>& body, bool trap, std::string& runtimeError) {
  struct Active {
    Active() { running = true; }
    ~Active() { running = false; }
  } active;
  try {
    try {
      body();
      halt(0);
    } catch (const Halt& h) {
      core::setExitCode(h.code);
    }
  } catch (const std::exception& e) {
    if (!trap) throw;
    runtimeError = e.what();
    core::setExitCode(RuntimeErrorCode);
  }
  // An exit procedure expects to run with interrupts deliverable, wherever the halt
  // came from.
  core::setFlag(true);
  core::runExitChain();
  return exitCode();
}

}  // namespace

namespace core {

void onSignal(int signo) {
  switch (signo) {
    case SIGHUP: hangupPending.store(true); break;
    case SIGTERM:
    case SIGINT: terminatePending.store(true); break;
    case SIGUSR1: dumpPending.store(true); break;
    default: return;
  }
  signalPending.store(true);
}

void serviceSignals() {
  signalPending.store(false);
  if (dumpPending.exchange(false) && !settings().screen.empty())
    detail::writeScreenDump(settings().screen);
  if (holds > 0) return;  // the last hold's end raises them again
  if (hangupPending.exchange(false)) detail::dropAllCarriers();
  // Once the exit chain runs, the program is already on its way out; a further halt
  // would only cut its shutdown short. Without a runner the request waits for one.
  if (terminatePending.load() || inputEndPending.load()) {
    if (halting()) {
      terminatePending.store(false);
      inputEndPending.store(false);
    } else if (running) {
      report::ending(terminatePending.exchange(false) ? report::Ending::Signal
                                                      : report::Ending::InputEnded);
      inputEndPending.store(false);
      halt(0);
    } else {
      signalPending.store(true);
    }
  }
}

bool stopRequested() { return hangupPending.load() || terminatePending.load(); }

}  // namespace core

SignalHold::SignalHold() { ++holds; }

SignalHold::~SignalHold() {
  if (--holds == 0 && (hangupPending.load() || terminatePending.load())) core::signalPending.store(true);
}

namespace detail {

void consoleInputEnded() {
  inputEndPending.store(true);
  core::signalPending.store(true);
}

ConsoleKind chosenConsole(const Settings& s) {
  if (s.console) return *s.console;
  for (const std::string& com : s.com)
    if (com == "stdio" || com.rfind("stdio,", 0) == 0) return ConsoleKind::None;
  return ::isatty(0) && ::isatty(1) ? ConsoleKind::Tty : ConsoleKind::Stream;
}

}  // namespace detail

namespace {

std::string programName(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "PROGRAM";
  const std::string path = argv[0];
  return path.substr(path.find_last_of('/') + 1);
}

// A setting that cannot be honoured: its message, the log's line, exit code 1.
int refuse(const std::string& error, const std::string& program, const Settings& s) {
  constexpr int Refused = 1;
  detail::sysopMessage(error);
  detail::noteRefusal(error);
  detail::appendRunLog(program, Refused, s);
  return Refused;
}

}  // namespace

int runProgram(int argc, char** argv, void (*programMain)(), const ProgramText& text) {
  if (int code = 0; detail::programText(argc, argv, text, code)) return code;
  // Before a line takes standard output or an inherited descriptor.
  detail::decideSysopStream();
  detail::resetReport();
  const std::string program = programName(argc, argv);
  Settings s;
  std::string error;
  if (!readSettings(s, error)) {
    std::string ignored;
    if (const char* log = std::getenv("DOORPC_LOG"); log != nullptr && *log != '\0')
      detail::openRunLog(log, ignored);
    return refuse(error, program, s);
  }
  if (!detail::checkSettingPaths(s, error) || !detail::checkSerialSettings(s, error)) {
    if (!s.log.empty()) {
      std::string ignored;
      detail::openRunLog(s.log, ignored);
    }
    return refuse(error, program, s);
  }
  if (!detail::openRunLog(s.log, error)) return refuse(error, program, s);
  std::vector<std::string> args(argv, argv + argc);
  boot(s, std::move(args));
  core::useRealClock(s);
  installSignalHandlers();

  if (!detail::consoleBoot(detail::chosenConsole(s), s.video, s.keys, error)) {
    detail::consoleShutdown();
    return refuse(error, program, s);
  }
  if (!detail::serialBoot(s, error)) {
    detail::serialShutdown();
    if (!s.screen.empty()) detail::writeScreenDump(s.screen);
    detail::consoleShutdown();  // first, so the message is readable
    return refuse(error, program, s);
  }

  std::string runtimeError;
  int code = runBody([programMain] { programMain(); }, true, runtimeError);

  detail::serialShutdown();
  if (!s.screen.empty()) detail::writeScreenDump(s.screen);
  detail::consoleShutdown();
  if (!runtimeError.empty()) detail::noteRuntimeError(runtimeError);
  for (const std::string& line : detail::sysopLines(s)) detail::sysopMessage(line);
  detail::appendRunLog(program, code, s);
  return code;
}

void reset(const Settings& s) {
  boot(s, {"PROGRAM"});
  core::endVirtualTime();
  core::setClockRate(s.clockRate);
  core::useFakeClock(s.clockStart.value_or(0));
  hangupPending.store(false);
  terminatePending.store(false);
  inputEndPending.store(false);
  dumpPending.store(false);
  core::signalPending.store(false);
  detail::resetReport();
  detail::consoleReset(s.video);
  detail::serialReset();
  std::string error;
  if (!detail::serialBoot(s, error)) throw std::runtime_error(error);
}

int runInProcess(const std::vector<std::string>& args, const std::function<void()>& body) {
  std::vector<std::string> argv{"PROGRAM"};
  argv.insert(argv.end(), args.begin(), args.end());
  core::setParams(std::move(argv));
  core::setExitCode(0);
  std::string unused;
  return runBody(body, false, unused);
}

}  // namespace pc
