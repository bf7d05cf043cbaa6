// Count-down timers on the BIOS tick count.
#include "comm/timers.hpp"

#include <cstdint>

#include "pc/bios.hpp"

TickSourceProc TickSource = pc::tickCount;

namespace {
std::int32_t now() { return static_cast<std::int32_t>(TickSource()); }
}  // namespace

void SetTimer(EventTimer& T, std::int32_t Ticks) {
  if (Ticks > TicksPerDay) Ticks = TicksPerDay;
  const std::int32_t t = now();
  T.StartTicks = t;
  // A count far from the BIOS range could overflow the sum; wrap it as the 32-bit
  // arithmetic of the PC does rather than invoke undefined behaviour.
  T.ExpireTicks = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) +
                                            static_cast<std::uint32_t>(Ticks));
}

void SetTimerSecs(EventTimer& T, std::int32_t Secs) { SetTimer(T, SecsToTicks(Secs)); }

bool TimerExpired(const EventTimer& T) {
  const std::int32_t t = now();
  if (t > T.ExpireTicks) return true;
  // Midnight has passed since the start: the count began again at 0.
  return t < T.StartTicks && static_cast<std::int64_t>(T.ExpireTicks) <
                                 static_cast<std::int64_t>(t) + TicksPerDay;
}

std::int32_t TicksLeft(const EventTimer& T) {
  const std::int64_t t = now();
  std::int64_t left = t >= T.StartTicks ? T.ExpireTicks - t : T.ExpireTicks - TicksPerDay - t;
  if (left < 0) left = 0;
  if (left > INT32_MAX) left = INT32_MAX;
  return static_cast<std::int32_t>(left);
}

std::int32_t SecsLeft(const EventTimer& T) { return TicksToSecs(TicksLeft(T)); }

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
