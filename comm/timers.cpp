// Count-down timers on the BIOS tick count.
#include "comm/timers.hpp"

#include <cstdint>

#include "comm/comm_layer.hpp"
#include "pc/hw.hpp"

namespace {
// The BIOS count is called by name where it is the source, so that the optimiser can take
// the call in: the door reads it several times for every character it sends.
std::int32_t now() {
  const TickSourceProc source = comm.TickSource;
  return static_cast<std::int32_t>(source == pc::hw::tickCount ? pc::hw::tickCount() : source());
}

// The PC need not wake the program before the count `t` + `ticks` (at most a day on).
void lookAgainIn(std::int64_t t, std::int64_t ticks) {
  if (ticks > TicksPerDay) ticks = TicksPerDay;
  pc::hw::lookAgainAt(static_cast<std::uint32_t>(t + ticks));
}

// A timer's answer and the look it says depend on the count, the timer and whether a wait
// took the looks since: asked again with all three the same, as the door asks several times
// for every character it sends, the answer is the one worked out last.
struct Answer {
  std::int32_t start = 0, expire = 0, t = -1;
  std::uint32_t looks = 0;
  bool valid = false;
  bool same(const EventTimer& T, std::int32_t now, std::uint32_t looksNow) const {
    return valid && t == now && start == T.StartTicks && expire == T.ExpireTicks &&
           looks == looksNow;
  }
  void keep(const EventTimer& T, std::int32_t now, std::uint32_t looksNow) {
    *this = {T.StartTicks, T.ExpireTicks, now, looksNow, true};
  }
};
// Not expired, for the last two timers asked (the door's keyboard and time limit timers).
Answer unexpired[2];
int nextUnexpired = 0;
Answer secsAnswer;
std::int32_t secsAnswered = 0;

std::int64_t ticksLeftAt(const EventTimer& T, std::int64_t t) {
  std::int64_t left = t >= T.StartTicks ? T.ExpireTicks - t : T.ExpireTicks - TicksPerDay - t;
  if (left < 0) left = 0;
  if (left > INT32_MAX) left = INT32_MAX;
  return left;
}

}  // namespace

void SetTimer(EventTimer& T, std::int32_t Ticks) {
  if (Ticks > TicksPerDay) Ticks = TicksPerDay;
  const std::int32_t t = now();
  T.StartTicks = t;
  // A count far from the BIOS range could overflow the sum; wrap it as the 32-bit
  // arithmetic of the PC does rather than invoke undefined behaviour.
  T.ExpireTicks =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + static_cast<std::uint32_t>(Ticks));
}

void SetTimerSecs(EventTimer& T, std::int32_t Secs) { SetTimer(T, SecsToTicks(Secs)); }

bool TimerExpired(const EventTimer& T) {
  const std::int32_t t = now();
  const std::uint32_t looks = pc::hw::looksTaken();
  for (const Answer& a : unexpired)
    if (a.same(T, t, looks)) return false;
  if (t > T.ExpireTicks) return true;
  // Midnight has passed since the start: the count began again at 0.
  if (t < T.StartTicks &&
      static_cast<std::int64_t>(T.ExpireTicks) < static_cast<std::int64_t>(t) + TicksPerDay)
    return true;
  // The answer turns at the first count past ExpireTicks, which after a midnight comes a
  // day earlier in the count.
  const std::int64_t turn =
      static_cast<std::int64_t>(T.ExpireTicks) + 1 - (t < T.StartTicks ? TicksPerDay : 0);
  if (t >= 0) lookAgainIn(t, turn - t);
  unexpired[nextUnexpired].keep(T, t, looks);
  nextUnexpired ^= 1;
  return false;
}

std::int32_t TicksLeft(const EventTimer& T) {
  return static_cast<std::int32_t>(ticksLeftAt(T, now()));
}

std::int32_t SecsLeft(const EventTimer& T) {
  const std::int64_t t = now();
  const std::uint32_t looks = pc::hw::looksTaken();
  if (secsAnswer.same(T, static_cast<std::int32_t>(t), looks)) return secsAnswered;
  const std::int64_t left = ticksLeftAt(T, t);
  const std::int32_t secs = TicksToSecs(static_cast<std::int32_t>(left));
  // One tick below the fewest ticks that still show `secs`, the answer is a second less.
  if (secs > 0 && t >= 0) {
    const std::int64_t fewest = (static_cast<std::int64_t>(secs) * 1675 + 91) / 92 - 9;
    lookAgainIn(t, left - fewest + 1);
  }
  secsAnswer.keep(T, static_cast<std::int32_t>(t), looks);
  secsAnswered = secs;
  return secs;
}

// 1675 ticks are 92 seconds (18.2 a second); the 9 rounds a part second up from half.
std::int32_t TicksToSecs(std::int32_t Ticks) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(Ticks) + 9) * 92 / 1675);
}

std::int32_t SecsToTicks(std::int32_t Secs) {
  // Weeks of seconds would overflow 32 bits; such a count is more than a day anyway.
  std::int64_t ticks = static_cast<std::int64_t>(Secs) * 1675 / 92;
  if (ticks > INT32_MAX) ticks = INT32_MAX;
  if (ticks < INT32_MIN) ticks = INT32_MIN;
  return static_cast<std::int32_t>(ticks);
}
