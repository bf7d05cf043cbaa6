#pragma once
// A caller's UTF-8 as the PC bytes it stands for: each character becomes its code page
// 437 byte, or '?' where the code page has none; a broken or invalid sequence is one '?'.
// A character may arrive split across reads: the decoder keeps its unfinished bytes.
// Never more bytes come out than went in.
#include <cstdint>
#include <string>

namespace pc {

class Utf8ToCp437 {
 public:
  void feed(std::uint8_t byte, std::string& out);

 private:
  void start(std::uint8_t byte);

  char32_t code_ = 0;
  int left_ = 0;          // continuation bytes still to come; 0: between characters
  char32_t minCode_ = 0;  // below this the encoding was overlong
};

}  // namespace pc
