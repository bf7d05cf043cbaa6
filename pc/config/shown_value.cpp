// A setting's value as messages show it: whole when short, else its start and "...", so
// a pasted file or a runaway script still gives a one-line message that can be read.
#include <string>
#include <string_view>

#include "pc/config/setting_checks.hpp"

namespace pc::config::detail {

namespace {
constexpr std::size_t Shown = 60;
}

std::string shownValue(std::string_view value) {
  if (value.size() <= Shown) return std::string(value);
  std::size_t cut = Shown;
  // Not inside a UTF-8 character.
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return std::string(value.substr(0, cut)) + "...";
}

}  // namespace pc::config::detail
