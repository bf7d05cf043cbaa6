/*
 * Turns UTF-8 into code page 437 a byte at a time. A lead byte goes to start(), which keeps its
 * payload bits and the number of bytes to follow; feed() then adds six bits per continuation byte.
 */
#include "pc/utf8_input.hpp"

#include "pc/cp437.hpp"

namespace pc {

namespace {
constexpr char Unknown = '?';
bool continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }
}  // namespace

void Utf8ToCp437::start(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_ = byte & 0x1F;
    left_ = 1;
    minCode_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_ = byte & 0x0F;
    left_ = 2;
    minCode_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_ = byte & 0x07;
    left_ = 3;
    minCode_ = 0x10000;
  }
}

void Utf8ToCp437::feed(std::uint8_t byte, std::string& out) {
  if (left_ > 0) {
    if (continuation(byte)) {
      code_ = (code_ << 6) | (byte & 0x3F);
      if (--left_ > 0) return;
      // E2 82 AC builds 0x2, 0x82, then 0x20AC, which passes the 0x800 minimum.
      const bool valid = code_ >= minCode_ && code_ <= 0x10FFFF && (code_ < 0xD800 || code_ > 0xDFFF);
      const auto b = valid ? unicodeToCp437(code_) : std::nullopt;
      out += b ? static_cast<char>(*b) : Unknown;
      return;
    }
    // The byte that broke the sequence is then read afresh: C3 41 gives "?A".
    left_ = 0;
    out += Unknown;  // the character broke off: what came of it is one '?'
  }
  if (byte < 0x80) {
    out += static_cast<char>(byte);
    return;
  }
  start(byte);
  if (left_ == 0) out += Unknown;  // a stray continuation byte or an invalid lead
}

}  // namespace pc
