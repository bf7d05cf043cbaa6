#pragma once
// The register block of a software interrupt, as a DOS program hands it to intr().
#include <cstdint>

namespace pc::hw {

struct Registers;
// An interrupt vector: a far procedure. Software interrupts pass the caller's register
// block; a hardware interrupt passes a scratch block the procedure may ignore.
using Vector = void (*)(Registers&);

namespace flags {
constexpr std::uint16_t CF = 0x0001;  // carry: the usual "call failed" answer
constexpr std::uint16_t ZF = 0x0040;
constexpr std::uint16_t IF = 0x0200;
}  // namespace flags

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0;
  std::uint16_t flags = 0;
  // A far pointer that a call takes or returns (DS:DX for 25h, ES:BX for 35h and 15h C0h,
  // ES:DI for FOSSIL 1Bh) stands here as a host pointer; the segment and offset registers
  // still carry a 16-bit address where a real PC has one.
  void* ptr = nullptr;
  Vector proc = nullptr;  // a far code pointer (vectors of 25h/35h)

  std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
  std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
  std::uint8_t cl() const { return static_cast<std::uint8_t>(cx); }
  std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(dx); }
  std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
  void setAl(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  void setAh(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void setBl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
  void setBh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
  void setCl(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0xFF00) | v); }
  void setCh(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0x00FF) | (v << 8)); }
  void setDl(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0xFF00) | v); }
  void setDh(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0x00FF) | (v << 8)); }
  bool carry() const { return (flags & flags::CF) != 0; }
  void setCarry(bool on) {
    flags = static_cast<std::uint16_t>(on ? (flags | flags::CF) : (flags & ~flags::CF));
  }
};

}  // namespace pc::hw
