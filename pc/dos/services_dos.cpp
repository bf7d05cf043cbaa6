// DOS services on int 21h: the version calls, the DESQview presence test and the vector
// functions, answered as the DOS personality of the settings would.
#include "pc/config/settings.hpp"
#include "pc/dos/dos.hpp"
#include "pc/dos/services.hpp"
#include "pc/hw.hpp"

namespace pc::dos {

namespace {

namespace fn {
constexpr std::uint8_t SetDate = 0x2B;  // DESQview's presence test rides on it
constexpr std::uint8_t SetVector = 0x25;
constexpr std::uint8_t Version = 0x30;
constexpr std::uint8_t BreakAndVersion = 0x33;  // AL=06h: true version
constexpr std::uint8_t GetVector = 0x35;
constexpr std::uint8_t Terminate = 0x4C;
}  // namespace fn

namespace dv {
constexpr std::uint16_t TestCx = 0x4445;   // "DE"
constexpr std::uint16_t TestDx = 0x5351;   // "SQ"
constexpr std::uint16_t Version = 0x0228;  // 2.40
}  // namespace dv

constexpr std::uint16_t InvalidFunction = 1;

struct Version {
  std::uint8_t major, minor;          // as function 30h reports it
  std::uint8_t trueMajor, trueMinor;  // function 3306h; trueMajor 0: not supported
};

Version versionOf(config::DosKind kind) {
  switch (kind) {
    case config::DosKind::Dos3: return {3, 30, 0, 0};
    case config::DosKind::Dos6: return {6, 22, 6, 22};
    case config::DosKind::Nt: return {5, 0, 5, 50};
    case config::DosKind::Os2: return {20, 0, 20, 0};
    case config::DosKind::Dos5:
    case config::DosKind::Win3:
    case config::DosKind::Desqview: break;
  }
  return {5, 0, 5, 0};
}

// A far address for a vector that holds a procedure, so a caller testing ES:BX for 0:0
// sees that one is there.
void farAddressOf(std::uint8_t number, hw::Vector proc, hw::Registers& r) {
  r.es = proc != nullptr ? static_cast<std::uint16_t>(0xC800 + number) : 0;
  r.bx = 0;
}

void int21(hw::Registers& r) {
  const config::DosKind kind = config::settings().dos;
  switch (r.ah()) {
    case fn::Version: {
      Version v = versionOf(kind);
      r.setAl(v.major);
      r.setAh(v.minor);
      r.bx = 0xFF00;  // OEM Microsoft, no serial number
      r.cx = 0;
      break;
    }
    case fn::BreakAndVersion:
      if (r.al() == 0x00) {
        r.setDl(0);  // Ctrl-Break checking off
      } else if (r.al() == 0x01) {
        // setting the Ctrl-Break check: accepted, it has no meaning here
      } else if (r.al() == 0x06 && versionOf(kind).trueMajor != 0) {
        Version v = versionOf(kind);
        r.setBl(v.trueMajor);
        r.setBh(v.trueMinor);
        r.dx = 0;  // revision 0, not in ROM or HMA
      } else {
        r.setAl(0xFF);
      }
      break;
    case fn::SetDate:
      if (kind == config::DosKind::Desqview && r.cx == dv::TestCx && r.dx == dv::TestDx) {
        r.setAl(0x00);
        r.bx = dv::Version;
      } else {
        r.setAl(0xFF);  // the host's date is not ours to change
      }
      break;
    case fn::SetVector: setIntVec(r.al(), r.proc); break;
    case fn::GetVector:
      r.proc = hw::getIntVec(r.al());
      farAddressOf(r.al(), r.proc, r);
      break;
    case fn::Terminate: halt(r.al());
    default:
      r.ax = InvalidFunction;
      r.setCarry(true);
      break;
  }
}

}  // namespace

namespace core {
void installDosServices() { hw::setIntVec(0x21, int21); }
}  // namespace core

}  // namespace pc::dos
