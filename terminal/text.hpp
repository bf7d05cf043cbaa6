#pragma once
// The door kit's texts: at most 255 characters, as a length-prefixed string holds. A text
// that would grow longer (a join, a line end added, a sequence being built) is cut there.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

constexpr std::size_t maxTextLength = 255;

// s cut to at most `limit` characters.
inline std::string cutText(std::string_view s, std::size_t limit = maxTextLength) {
  return std::string(s.substr(0, limit));
}

// The parts joined, cut at 255.
inline std::string joinText(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    if (out.size() >= maxTextLength) break;
    out.append(p.substr(0, maxTextLength - out.size()));
  }
  return out;
}
