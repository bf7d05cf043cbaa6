/*
 * Turns a UTF-8 byte stream into code page 437, one byte at a time. The decoder holds a partly
 * read character between calls, so input may be split anywhere. The converter calls it in a loop,
 * because a byte that cuts a character short has to be fed a second time.
 */
#include "pc/line/utf8_input.hpp"

#include "pc/line/cp437.hpp"

namespace pc::line {

Utf8Reader::Step Utf8Reader::feed(std::uint8_t byte) {
  if (left_ > 0) {
    if ((byte & 0xC0) != 0x80) {
      left_ = 0;
      return Step::Broken;
    }
    code_ = (code_ << 6) | (byte & 0x3F);
    if (--left_ > 0) return Step::More;
    // E0 80 80 decodes to 0, below 0x800, so it is overlong. Zero can mark failure because a real
    // NUL arrives as Ascii.
    const bool valid = code_ >= minCode_ && code_ <= 0x10FFFF && (code_ < 0xD800 || code_ > 0xDFFF);
    if (!valid) code_ = 0;
    return Step::Done;
  }
  if (byte < 0x80) return Step::Ascii;
  // C0 and C1 could only begin overlong forms, so they fall through to Stray.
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
  } else {
    return Step::Stray;
  }
  return Step::More;
}

void Utf8ToCp437::feed(std::uint8_t byte, std::string& out) {
  constexpr char Unknown = '?';
  for (;;) {
    switch (reader_.feed(byte)) {
      case Utf8Reader::Step::Ascii: out += static_cast<char>(byte); return;
      case Utf8Reader::Step::More: return;
      case Utf8Reader::Step::Done: {
        const auto b = reader_.code() != 0 ? unicodeToCp437(reader_.code()) : std::nullopt;
        out += b ? static_cast<char>(*b) : Unknown;
        return;
      }
      case Utf8Reader::Step::Broken:
        out += Unknown;  // what came of the character is one '?'; then the byte itself
        // The reader has reset left_ to 0, so the second pass cannot be Broken again.
        continue;
      case Utf8Reader::Step::Stray: out += Unknown; return;
    }
  }
}

}  // namespace pc::line
