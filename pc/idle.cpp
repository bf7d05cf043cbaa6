// Idle: one poll() on the keyboard and every watched descriptor, ending at input, at the
// earliest deadline a device asked for, or after one tick at most.
#include "pc/idle.hpp"

#include <poll.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "pc/core.hpp"
#include "pc/cpu.hpp"
#include "pc/internal.hpp"

namespace pc {

namespace {

std::vector<IdleWatch*> watches;
bool arrivedSinceWait = false;

bool watched(IdleWatch* w) { return std::find(watches.begin(), watches.end(), w) != watches.end(); }

}  // namespace

void addIdleWatch(IdleWatch* w) {
  if (w != nullptr && !watched(w)) watches.push_back(w);
}

void removeIdleWatch(IdleWatch* w) { std::erase(watches, w); }

std::int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void idle() { core::idleUntil(0); }

namespace core {

void inputArrived() { arrivedSinceWait = true; }

void idleUntil(std::int64_t deadlineNs) {
  // A service may add or remove watches; work on the list as it was at the start.
  std::vector<IdleWatch*> now = watches;
  std::vector<pollfd> fds;
  fds.reserve(now.size() + 1);
  int keyboard = detail::keyboardFd();
  fds.push_back(pollfd{keyboard, POLLIN, 0});
  for (IdleWatch* w : now) fds.push_back(pollfd{w->fd(), w->events(), 0});

  std::int64_t start = monotonicNs();
  std::int64_t until = start + hostNsFor(TickNs, clockRate());
  if (deadlineNs != 0) until = std::min(until, deadlineNs);
  for (IdleWatch* w : now)
    if (std::int64_t d = w->deadlineNs(); d != 0) until = std::min(until, d);
  // The fake clock stands still, so waiting for time to pass would wait forever: look
  // at the descriptors and go on. Input taken in since the last wait is owed a return too.
  const bool noWait = fakeClock() || arrivedSinceWait;
  std::int64_t wait = noWait ? 0 : std::max<std::int64_t>(0, until - start);

  for (IdleWatch* w : now) w->beforeBlock();
  detail::consoleFlush();

  timespec timeout{static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
  // Negative descriptors are skipped by ppoll; an interrupted wait (a signal) simply ends
  // early and the signal is acted on at the delivery point below.
  if (ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0)
    for (pollfd& p : fds) p.revents = 0;

  if (keyboard >= 0) {
    if (fds[0].revents != 0) {
      detail::keyboardService();
    } else {
      detail::keyboardQuiet();
    }
  }
  for (std::size_t i = 0; i < now.size(); ++i)
    if (watched(now[i])) now[i]->service(fds[i + 1].revents);
  // What this wait itself read is handed to the program as it returns.
  arrivedSinceWait = false;
  deliveryPoint();
}

}  // namespace core

}  // namespace pc
