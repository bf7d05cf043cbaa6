// BIOS services: video (int 10h), the equipment word (int 11h), the serial BIOS that a
// FOSSIL replaces (int 14h) and the system services (int 15h: configuration, DESQview's
// API); and the ROM bytes that name the machine, an AT.
#include "pc/config/settings.hpp"
#include "pc/console.hpp"
#include "pc/dos/services.hpp"
#include "pc/hw.hpp"

namespace pc::dos {

namespace {

// ROM and BIOS data area addresses.
namespace rom {
constexpr std::uint16_t Seg = 0xF000;
constexpr std::uint16_t ConfigTable = 0xE6F5;
constexpr std::uint16_t ModelByte = 0xFFFE;
constexpr std::uint8_t ModelAt = 0xFC;
constexpr std::uint8_t SubmodelAt = 0x01;
constexpr std::uint8_t FeatureSlave8259 = 0x40, FeatureRtc = 0x20, FeatureKeyIntercept = 0x10;
}  // namespace rom

namespace bda {
constexpr std::uint16_t Seg = 0x40;
constexpr std::uint16_t Equipment = 0x10;    // word
constexpr std::uint16_t CursorShape = 0x60;  // word: end line, start line
}  // namespace bda

namespace equip {
constexpr std::uint16_t Diskette = 0x0001;
constexpr std::uint16_t VideoColor80 = 0x0020;  // bits 5..4 = 10b
constexpr std::uint16_t VideoMono80 = 0x0030;   // bits 5..4 = 11b
constexpr int SerialShift = 9;                  // bits 11..9: serial ports
}  // namespace equip

namespace video {
constexpr std::uint8_t SetMode = 0x00, CursorShape = 0x01, GetCursor = 0x03, GetMode = 0x0F;
constexpr std::uint8_t Alternate = 0x12;  // BL=10h: EGA information
constexpr std::uint8_t EgaInfo = 0x10;
constexpr std::uint16_t FontInfo = 0x1130;
}  // namespace video

namespace sys {
constexpr std::uint8_t Configuration = 0xC0;
constexpr std::uint16_t DvEnter = 0x101A, DvPause = 0x1000, DvLeave = 0x1025;
constexpr std::uint8_t Unsupported = 0x86;
}  // namespace sys

bool egaOrBetter() {
  config::VideoKind v = config::settings().video;
  return v != config::VideoKind::Cga && v != config::VideoKind::Mda;
}

bool monoAdapter() {
  config::VideoKind v = config::settings().video;
  return v == config::VideoKind::Mono || v == config::VideoKind::Mda;
}

void pokeWord(std::uint16_t seg, std::uint16_t off, std::uint16_t v) {
  hw::pokeb(seg, off, static_cast<std::uint8_t>(v));
  hw::pokeb(seg, static_cast<std::uint16_t>(off + 1), static_cast<std::uint8_t>(v >> 8));
}

// Scan lines of the character cell: what the adapter shows now.
std::uint8_t fontHeight() {
  if (!egaOrBetter()) return monoAdapter() ? 14 : 8;
  if (console::rows() > 25) return 8;
  return console::currentMode() == console::mode::Mono ? 14 : 16;
}

std::uint16_t defaultCursor(int mode) { return mode == console::mode::Mono ? 0x0B0C : 0x0607; }

void int10(hw::Registers& r) {
  switch (r.ah()) {
    case video::SetMode: {
      int m = r.al() & 0x7F;
      if (m == console::mode::BW40 || m == console::mode::CO40 || m == console::mode::BW80 ||
          m == console::mode::CO80 || m == console::mode::Mono) {
        console::textMode(m);
        pokeWord(bda::Seg, bda::CursorShape, defaultCursor(m));
      }
      break;
    }
    case video::CursorShape: pokeWord(bda::Seg, bda::CursorShape, r.cx); break;
    case video::GetCursor:
      r.cx = hw::peekw(bda::Seg, bda::CursorShape);
      r.setDh(static_cast<std::uint8_t>(console::cursorScreenY() - 1));
      r.setDl(static_cast<std::uint8_t>(console::cursorScreenX() - 1));
      break;
    case video::GetMode: {
      int m = console::currentMode();
      r.setAl(static_cast<std::uint8_t>(m));
      r.setAh(m == console::mode::BW40 || m == console::mode::CO40 ? 40 : 80);
      r.setBh(0);
      break;
    }
    case video::Alternate:
      if (r.bl() == video::EgaInfo && egaOrBetter()) {
        bool mono = console::currentMode() == console::mode::Mono;
        r.setBh(mono ? 1 : 0);
        r.setBl(0x03);  // 256 KiB
        r.cx = mono ? 0x000B : 0x0009;
      }
      break;
    default:
      if (r.ax == video::FontInfo && egaOrBetter()) {
        r.cx = fontHeight();
        r.setDl(static_cast<std::uint8_t>(console::rows() - 1));
        r.es = 0xC000;
        r.bp = 0;
      }
      break;
  }
}

void int11(hw::Registers& r) { r.ax = hw::peekw(bda::Seg, bda::Equipment); }

// The ROM's serial services, for ports nobody answers: every call times out, and
// function 04h is no FOSSIL's 1954h.
void int14(hw::Registers& r) { r.ax = 0x8000; }

void int15(hw::Registers& r) {
  const bool desqview = config::settings().dos == config::DosKind::Desqview;
  if (r.ah() == sys::Configuration) {
    r.es = rom::Seg;
    r.bx = rom::ConfigTable;
    r.ptr = hw::linear(rom::Seg, rom::ConfigTable);
    r.setAh(0);
    r.setCarry(false);
  } else if (desqview && (r.ax == sys::DvEnter || r.ax == sys::DvLeave)) {
    // DESQview's stack switch: nothing to do in a single address space
  } else if (desqview && r.ax == sys::DvPause) {
    hw::idle();
  } else {
    r.setAh(sys::Unsupported);
    r.setCarry(true);
  }
}

void writeRom() {
  const std::uint8_t table[] = {
      0x08,         0x00,
      rom::ModelAt, rom::SubmodelAt,
      0x00,         rom::FeatureSlave8259 | rom::FeatureRtc | rom::FeatureKeyIntercept,
      0x00,         0x00,
      0x00,         0x00};
  for (std::uint16_t i = 0; i < sizeof table; ++i)
    hw::pokeb(rom::Seg, static_cast<std::uint16_t>(rom::ConfigTable + i), table[i]);
  hw::pokeb(rom::Seg, rom::ModelByte, rom::ModelAt);

  const config::Settings& s = config::settings();
  std::uint16_t serial = 0;
  for (int n = 0; n < 4; ++n)
    if (!s.com[static_cast<std::size_t>(n)].empty()) ++serial;
  std::uint16_t equipment = equip::Diskette |
                            (monoAdapter() ? equip::VideoMono80 : equip::VideoColor80) |
                            static_cast<std::uint16_t>(serial << equip::SerialShift);
  pokeWord(bda::Seg, bda::Equipment, equipment);
  pokeWord(bda::Seg, bda::CursorShape,
           defaultCursor(monoAdapter() ? console::mode::Mono : console::mode::CO80));
}

}  // namespace

namespace core {
void installBiosServices() {
  writeRom();
  hw::setIntVec(0x10, int10);
  setIntVec(0x11, int11);
  setIntVec(0x14, int14);
  setIntVec(0x15, int15);
}
}  // namespace core

}  // namespace pc::dos
