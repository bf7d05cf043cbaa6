// The machine half of the testing library.
#include "pc/testing/machine.hpp"

#include "pc/config/settings.hpp"
#include "pc/console/console.hpp"
#include "pc/console/console_host.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/run/machine.hpp"

namespace pc::test {

void setTicks(std::uint32_t ticks) { hw::core::useFakeClock(ticks); }

void advanceTicks(std::uint32_t ticks) { hw::core::advanceFakeClockTicks(ticks); }

void useRealClock() {
  hw::core::useRealClock(config::settings().clockStart, config::settings().clockRate);
}

void typeKeys(std::string_view bytes) { console::detail::keyboardTakeBurst(bytes); }

// Rows count from 1, like columns. The result holds raw CP437 bytes, not UTF-8, with trailing
// blanks kept, so its length is always console::Columns.
std::string screenText(int row) {
  std::string text;
  for (int col = 1; col <= console::Columns; ++col)
    text += static_cast<char>(console::cell(col, row).ch);
  return text;
}

std::string consoleOutput() { return console::detail::consoleRecorded(); }

}  // namespace pc::test
