// The speaker as the host terminal's bell.
#include "pc/console/speaker.hpp"

#include "pc/console/console_host.hpp"
#include "pc/hw.hpp"

namespace pc::console {

void tone(std::uint16_t hz, std::uint32_t ms) {
  if (hz != 0) detail::consoleBell();
  hw::delay(ms);
}

}  // namespace pc::console
