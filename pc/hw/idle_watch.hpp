#pragma once
// What idle watches and the clocks it keeps: descriptors with their deadlines, the host's
// monotonic clock (virtual in tests), the replayed moment of a device's catch-up.
#include <cstdint>
#include <ctime>

#include "pc/hw/clock_control.hpp"

namespace pc::hw {

// Something idle watches: a descriptor (or -1) with the poll events it wants now, and a
// deadline in host nanoseconds of the monotonic clock (0 = none) by which it needs
// service() even without input.
struct IdleWatch {
  virtual ~IdleWatch() = default;
  virtual int fd() = 0;
  virtual short events() = 0;
  virtual std::int64_t deadlineNs() { return 0; }
  virtual void service(short revents) = 0;  // after the poll, revents may be 0
  virtual void beforeBlock() {}             // flush batched output before blocking
};
void addIdleWatch(IdleWatch* w);
void removeIdleWatch(IdleWatch* w);

// The host's monotonic clock in nanoseconds, or the virtual one while tests run on it.
namespace detail {
struct VirtualClock {
  bool on = false;
  std::int64_t ns = 0;
  bool replay = false;  // `ns` is a past moment a device replays (ReplayClock)
};
extern VirtualClock virtualClock;
// The host clock's latest reading (0 none yet): the tick count follows it, so that a read of
// the count need not read the clock again.
extern std::int64_t lastHostNs;
}  // namespace detail
inline std::int64_t monotonicNs() {
  if (detail::virtualClock.on) return detail::virtualClock.ns;
  timespec now;  // filled in by the call
  clock_gettime(CLOCK_MONOTONIC, &now);
  detail::lastHostNs = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  return detail::lastHostNs;
}

// A past moment at which a device replays what came due while the program slept (a
// received character, a time-out), so that the interrupt service it runs sees the
// registers as they were then: while it stands, the clock reads that moment.
class ReplayClock {
 public:
  explicit ReplayClock(std::int64_t ns) : saved_(detail::virtualClock) {
    detail::virtualClock.on = true;
    detail::virtualClock.ns = ns;
    detail::virtualClock.replay = true;
    core::recheckCountReading();
  }
  ~ReplayClock() {
    detail::virtualClock = saved_;
    core::recheckCountReading();
  }
  ReplayClock(const ReplayClock&) = delete;
  ReplayClock& operator=(const ReplayClock&) = delete;

 private:
  detail::VirtualClock saved_;
};

// The monotonic clock, read when first asked and then kept: a register access reads it at
// most once, and not at all when nothing it does needs the time.
class LazyNow {
 public:
  LazyNow() = default;
  explicit LazyNow(std::int64_t known) : ns_(known) {}
  std::int64_t get() {
    if (ns_ == 0) ns_ = monotonicNs();
    return ns_;
  }

 private:
  std::int64_t ns_ = 0;
};

}  // namespace pc::hw

namespace pc::hw::core {

// One wait as idle() makes it, ending no later than deadlineNs of the monotonic clock
// (0: one tick of PC time).
void idleUntil(std::int64_t deadlineNs);
// A line read input outside idle's own wait (a pull at a register read or a delivery
// point): the program may have looked for it before it came, so the next wait must not
// block on descriptors that no longer show it.
void inputArrived();
// The console's keys, watched first in every wait: its descriptor, its deadline (a lone
// Esc), its flush before blocking, and its service afterwards (revents 0: found quiet).
void setConsoleWatch(IdleWatch* watch);

}  // namespace pc::hw::core
