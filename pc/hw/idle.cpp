// Idle: one poll() on the keyboard and every watched descriptor, ending at input, at the
// earliest deadline a device asked for, at the moment the program said it must look
// again, or after one tick when it said nothing.
#include "pc/hw/idle.hpp"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <vector>

#include "pc/hw/clock.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/memory.hpp"
#include "pc/hw/signals.hpp"

namespace pc::hw {

namespace detail {
VirtualClock virtualClock;
std::int64_t lastHostNs = 0;
}  // namespace detail

namespace {

struct Idle {
  std::vector<IdleWatch*> watches;
  IdleWatch* consoleWatch = nullptr;  // the console's keys, watched apart and first
  bool arrivedSinceWait = false;
};
Idle state;
detail::VirtualClock& virt = detail::virtualClock;

bool watched(IdleWatch* w) {
  return std::find(state.watches.begin(), state.watches.end(), w) != state.watches.end();
}

// The least whole number of nanoseconds not below `ns`: ceil() without libm, which every
// run would map for this one rounding.
std::int64_t roundUp(double ns) {
  const auto whole = static_cast<std::int64_t>(ns);  // towards zero
  return static_cast<double>(whole) < ns ? whole + 1 : whole;
}

void earliest(std::int64_t& until, std::int64_t t) {
  if (t != 0 && t < until) until = t;
}

// The host moment at which PC time reaches pcNs, from a wait that started at `start`:
// rounded up, so that the count has moved when it wakes.
std::int64_t hostMomentOf(std::int64_t pcNs, std::int64_t start) {
  const double pcLeft = static_cast<double>(pcNs - core::pcUnwrappedAt(start));
  const auto hostLeft = roundUp(pcLeft / core::clockRate());
  return start + std::max<std::int64_t>(0, hostLeft + 1);
}

// When the wait started at `start` must end at the latest: at the program's hint, else at
// the end of a delay, else at the next tick.
std::int64_t waitEnd(std::int64_t start, std::int64_t deadlineNs) {
  const std::int64_t hint = core::takeLookHint();
  std::int64_t until;
  if (hint == 1) {
    until = start;
  } else if (hint != 0) {
    until = hostMomentOf(hint, start);
  } else if (deadlineNs != 0) {
    until = deadlineNs;
  } else {
    until = hostMomentOf(core::nextTickPcNs(core::pcUnwrappedAt(start)), start);
  }
  earliest(until, deadlineNs);
  if (state.consoleWatch != nullptr) earliest(until, state.consoleWatch->deadlineNs());
  return until;
}

}  // namespace

void addIdleWatch(IdleWatch* w) {
  if (w != nullptr && !watched(w)) state.watches.push_back(w);
}

void removeIdleWatch(IdleWatch* w) { std::erase(state.watches, w); }

void idle() { core::idleUntil(0); }

namespace core {

void inputArrived() { state.arrivedSinceWait = true; }

void setConsoleWatch(IdleWatch* watch) { state.consoleWatch = watch; }

void useVirtualTime(std::int64_t hostNs, double rate) {
  virt.on = true;
  virt.ns = std::max<std::int64_t>(hostNs, 1);  // 0 means "not read yet" to its readers
  setClockRate(rate);
  recheckCountReading();
}

bool virtualTime() { return virt.on && !virt.replay; }

void advanceVirtualTime(std::int64_t hostNs) {
  if (!virt.on || hostNs <= 0) return;
  virt.ns += hostNs;
  advanceFakeClock(roundUp(static_cast<double>(hostNs) * clockRate()));
}

void endVirtualTime() {
  virt.on = false;
  recheckCountReading();
}

void idleUntil(std::int64_t deadlineNs) {
  // A service may add or remove watches; work on the list as it was at the start.
  std::vector<IdleWatch*> now = state.watches;
  std::vector<pollfd> fds;
  fds.reserve(now.size() + 1);
  const int keyboard = state.consoleWatch != nullptr ? state.consoleWatch->fd() : -1;
  fds.push_back(pollfd{keyboard, POLLIN, 0});
  for (IdleWatch* w : now) fds.push_back(pollfd{w->fd(), w->events(), 0});

  const std::int64_t start = monotonicNs();
  // The fake clock stands still, so waiting for the PC's time to pass would wait forever:
  // only the devices' own deadlines are waited for (virtual time moves it on instead).
  const bool pcTimeStands = fakeClock() && !virt.on;
  std::int64_t until = pcTimeStands ? INT64_MAX : waitEnd(start, deadlineNs);
  if (pcTimeStands) takeLookHint();
  for (IdleWatch* w : now) earliest(until, w->deadlineNs());
  if (until == INT64_MAX) until = start;
  // Input taken in since the last wait is owed a return.
  std::int64_t wait = state.arrivedSinceWait ? 0 : std::max<std::int64_t>(0, until - start);

  for (IdleWatch* w : now) w->beforeBlock();
  if (state.consoleWatch != nullptr) state.consoleWatch->beforeBlock();

  const std::int64_t block = virt.on ? 0 : wait;
  timespec timeout{static_cast<time_t>(block / 1'000'000'000),
                   static_cast<long>(block % 1'000'000'000)};
  // Negative descriptors are skipped by ppoll; an interrupted wait (a signal) simply ends
  // early and the signal is acted on at the delivery point below.
  const int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
  if (ready < 0)
    for (pollfd& p : fds) p.revents = 0;
  if (virt.on && ready == 0 && !signalPending.load()) advanceVirtualTime(wait);

  if (keyboard >= 0) state.consoleWatch->service(fds[0].revents);
  for (std::size_t i = 0; i < now.size(); ++i)
    if (watched(now[i])) now[i]->service(fds[i + 1].revents);
  // What this wait itself read is handed to the program as it returns.
  state.arrivedSinceWait = false;
  deliveryPointAt(monotonicNs());
}

}  // namespace core

}  // namespace pc::hw
