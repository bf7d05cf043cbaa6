// The idle calls: DOS idle (int 28h) and the multiplex interrupt's Windows presence test
// and time-slice release (int 2Fh).
#include "pc/config/settings.hpp"
#include "pc/dos/services.hpp"
#include "pc/hw.hpp"

namespace pc::dos {

namespace {

namespace mux {
constexpr std::uint16_t WindowsTest = 0x1600;   // AL: 00h/80h none, else major; AH minor
constexpr std::uint16_t ReleaseSlice = 0x1680;  // AL 00h: done
}  // namespace mux

void int28(hw::Registers&) { hw::idle(); }

void int2F(hw::Registers& r) {
  const config::DosKind kind = config::settings().dos;
  if (r.ax == mux::WindowsTest) {
    if (kind == config::DosKind::Win3)
      r.ax = 0x0A03;  // 3.10 in enhanced mode
    else
      r.setAl(0x00);
  } else if (r.ax == mux::ReleaseSlice) {
    hw::idle();
    // Only a multitasker answers the call; under plain DOS AL stays 80h.
    if (kind == config::DosKind::Win3 || kind == config::DosKind::Nt ||
        kind == config::DosKind::Os2)
      r.setAl(0x00);
  }
}

}  // namespace

namespace core {
void installIdleServices() {
  hw::setIntVec(0x28, int28);
  setIntVec(0x2F, int2F);
}
}  // namespace core

}  // namespace pc::dos
