// Booting, running and resetting the PC; the host's signals.
#include "pc/run/machine.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "pc/config/settings.hpp"
#include "pc/config/sysop_stream.hpp"
#include "pc/console.hpp"
#include "pc/console/console_host.hpp"
#include "pc/dev.hpp"
#include "pc/dev/serial.hpp"
#include "pc/dev/serial_wiring.hpp"
#include "pc/dos.hpp"
#include "pc/dos/services.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/memory_reset.hpp"
#include "pc/hw/signal_requests.hpp"
#include "pc/run/run_report.hpp"
#include "pc/run/run_steps.hpp"

namespace pc::run {

namespace {

bool running = false;

constexpr int RuntimeErrorCode = 255;

void signalHandler(int signo) { hw::core::onSignal(signo); }

void installSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = signalHandler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a signal ends idle's wait at once
  for (int signo : {SIGHUP, SIGTERM, SIGINT, SIGUSR1}) sigaction(signo, &sa, nullptr);
  // A caller gone from a pipe or socket is found by the line's carrier, not by dying.
  std::signal(SIGPIPE, SIG_IGN);
}

// What the handler left pending, acted on at a delivery point (the CPU's signal service).
void serviceSignals() {
  hw::core::signalPending.store(false);
  hw::core::PendingRequests& p = hw::core::pending;
  if (p.dump.exchange(false) && !config::settings().screen.empty())
    detail::writeScreenDump(config::settings().screen);
  if (hw::core::signalHolds() > 0) return;  // the last hold's end raises them again
  if (p.hangup.exchange(false)) dev::detail::dropAllCarriers();
  // Once the exit chain runs, the program is already on its way out; a further halt
  // would only cut its shutdown short. Without a runner the request waits for one.
  if (p.terminate.load() || p.inputEnd.load()) {
    if (dos::core::halting()) {
      p.terminate.store(false);
      p.inputEnd.store(false);
    } else if (running) {
      report::ending(p.terminate.exchange(false) ? report::Ending::Signal
                                                 : report::Ending::InputEnded);
      p.inputEnd.store(false);
      dos::halt(0);
    } else {
      hw::core::signalPending.store(true);
    }
  }
}

void boot(const config::Settings& s, std::vector<std::string> argv) {
  config::core::setSettings(s);
  hw::core::resetCpu();
  hw::core::resetMemory();
  dos::core::installDosServices();
  dos::core::installBiosServices();
  dos::core::installIdleServices();
  dos::core::resetExitChain();
  dos::core::setParams(std::move(argv));
  hw::core::setSignalService(serviceSignals);
  dev::serial::setPortOpening({
      .lineOpened = [](int com, const std::string& value) { detail::noteLine(com, value); },
      .callerCame = [] { detail::noteCallStart(); },
      .callerAddress = [](const std::string& address) { detail::noteCaller(address); },
      .waitStopped =
          [](const std::string& message) {
            detail::noteWaitStopped(message);
            dos::halt(1);
          },
      .lineNote = [](int com, const std::string& note) { detail::noteLineNote(com, note); },
  });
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
      dos::halt(0);
    } catch (const dos::Halt& h) {
      dos::core::setExitCode(h.code);
    }
  } catch (const std::exception& e) {
    if (!trap) throw;
    runtimeError = e.what();
    dos::core::setExitCode(RuntimeErrorCode);
  }
  // An exit procedure expects to run with interrupts deliverable, wherever the halt
  // came from.
  hw::core::setFlag(true);
  dos::core::runExitChain();
  return dos::exitCode();
}

}  // namespace

namespace detail {

config::ConsoleKind chosenConsole(const config::Settings& s) {
  if (s.console) return *s.console;
  for (const std::string& com : s.com)
    if (com == "stdio" || com.rfind("stdio,", 0) == 0) return config::ConsoleKind::None;
  return ::isatty(0) && ::isatty(1) ? config::ConsoleKind::Tty : config::ConsoleKind::Stream;
}

}  // namespace detail

namespace {

std::string programName(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "PROGRAM";
  const std::string path = argv[0];
  return path.substr(path.find_last_of('/') + 1);
}

// A setting that cannot be honoured: its message, the log's line, exit code 1.
int refuse(const std::string& error, const std::string& program, const config::Settings& s) {
  constexpr int Refused = 1;
  config::detail::sysopMessage(error);
  detail::noteRefusal(error);
  detail::appendRunLog(program, Refused, s);
  return Refused;
}

}  // namespace

int runProgram(int argc, char** argv, void (*programMain)(), const ProgramText& text) {
  if (int code = 0; detail::programText(argc, argv, text, code)) return code;
  // Before a line takes standard output or an inherited descriptor.
  config::detail::decideSysopStream();
  detail::resetReport();
  const std::string program = programName(argc, argv);
  config::Settings s;
  std::string error;
  if (!config::readSettings(s, error)) {
    if (const char* log = std::getenv("DOORPC_LOG"); log != nullptr) detail::openRunLog(log);
    return refuse(error, program, s);
  }
  detail::openRunLog(s.log);
  if (!detail::checkSettingPaths(s, error) || !dev::detail::checkSerialSettings(s, error))
    return refuse(error, program, s);
  std::vector<std::string> args(argv, argv + argc);
  boot(s, std::move(args));
  hw::core::useRealClock(s.clockStart, s.clockRate);
  installSignalHandlers();

  if (!console::detail::consoleBoot(detail::chosenConsole(s), s.video, s.keys, error)) {
    console::detail::consoleShutdown();
    return refuse(error, program, s);
  }
  if (!dev::detail::serialBoot(s, error)) {
    dev::detail::serialShutdown();
    // Nothing ran, so there is no screen of this run: the dump of the last call stays.
    console::detail::consoleShutdown();  // first, so the message is readable
    return refuse(error, program, s);
  }

  std::string runtimeError;
  int code = runBody([programMain] { programMain(); }, true, runtimeError);

  dev::detail::serialShutdown();
  if (!s.screen.empty()) detail::writeScreenDump(s.screen);
  console::detail::consoleShutdown();
  if (!runtimeError.empty()) detail::noteRuntimeError(runtimeError);
  for (const std::string& line : detail::sysopLines(s)) config::detail::sysopMessage(line);
  detail::appendRunLog(program, code, s);
  return code;
}

void reset(const config::Settings& s) {
  boot(s, {"PROGRAM"});
  hw::core::endVirtualTime();
  hw::core::setClockRate(s.clockRate);
  hw::core::useFakeClock(s.clockStart.value_or(0));
  hw::core::clearPending();
  detail::resetReport();
  console::detail::consoleReset(s.video);
  dev::detail::serialReset();
  std::string error;
  if (!dev::detail::serialBoot(s, error)) throw std::runtime_error(error);
}

int runInProcess(const std::vector<std::string>& args, const std::function<void()>& body) {
  std::vector<std::string> argv{"PROGRAM"};
  argv.insert(argv.end(), args.begin(), args.end());
  dos::core::setParams(std::move(argv));
  dos::core::setExitCode(0);
  std::string unused;
  return runBody(body, false, unused);
}

}  // namespace pc::run
