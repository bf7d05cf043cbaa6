#pragma once
// UTF-8 typed on a terminal or by a caller, as the PC bytes it stands for.
#include <cstdint>
#include <string>

namespace pc::line {

// One UTF-8 character at a time out of a byte stream; a character may arrive split
// across reads, the reader keeps what it has of it.
class Utf8Reader {
 public:
  enum class Step : std::uint8_t {
    Ascii,   // a byte below 80h between characters: itself
    More,    // part of a character, more bytes to come
    Done,    // the character is complete: code(), 0 when overlong, a surrogate or too large
    Broken,  // the character under way broke off at this byte, which is not taken: feed it again
    Stray,   // a byte that starts no character (a lone continuation byte, an invalid lead)
  };
  Step feed(std::uint8_t byte);
  char32_t code() const { return code_; }

 private:
  char32_t code_ = 0;
  int left_ = 0;          // continuation bytes still to come; 0: between characters
  char32_t minCode_ = 0;  // below this the encoding was overlong
};

// Each character becomes its code page 437 byte, or '?' where the code page has none; a
// broken or invalid sequence is one '?'. Never more bytes come out than went in.
class Utf8ToCp437 {
 public:
  void feed(std::uint8_t byte, std::string& out);

 private:
  Utf8Reader reader_;
};

}  // namespace pc::line
