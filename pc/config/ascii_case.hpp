#pragma once
// Letters compared without their case, in ASCII only, as DOS names, setting names and
// HTTP's words are (not for the system's code).
#include <string_view>

namespace pc::config::detail {

constexpr char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

}  // namespace pc::config::detail
