#pragma once
// Count-down timers on the BIOS tick count; they survive the midnight reset.
#include <cstdint>

constexpr std::int32_t TicksPerDay = 1573040;  // 0x1800B0

struct EventTimer {
  std::int32_t StartTicks;
  std::int32_t ExpireTicks;
};

// Where "now" comes from; CommInit points it at the BIOS count at 0040:006C.
using TickSourceProc = std::uint32_t (*)();

void SetTimer(EventTimer& T, std::int32_t Ticks);
void SetTimerSecs(EventTimer& T, std::int32_t Secs);
bool TimerExpired(const EventTimer& T);
std::int32_t TicksLeft(const EventTimer& T);
std::int32_t SecsLeft(const EventTimer& T);
std::int32_t TicksToSecs(std::int32_t Ticks);
std::int32_t SecsToTicks(std::int32_t Secs);
