// Decimal numbers in the kit's texts.
#include "door/numbers.hpp"

#include <cstdint>
#include <limits>

namespace {

// Beyond every field's range, and far from overflowing the accumulator.
constexpr std::int64_t Ceiling = std::int64_t{1} << 40;

}  // namespace

std::optional<std::int64_t> parseDecimalAnyLength(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Text that is empty, all blanks or only a sign has no digits and is no number.
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    // Once the value reaches 2^40, further digits are still checked but no longer added, so it
    // cannot overflow 64 bits.
    if (value < Ceiling) value = value * 10 + (c - '0');
  }
  if (value > Ceiling) value = Ceiling;
  return negative ? -value : value;
}

std::optional<std::int32_t> parseDecimal(std::string_view text) {
  const auto v = parseDecimalAnyLength(text);
  // Over-long numbers arrive as 2^40 with their sign, still outside 32 bits, so they are refused
  // here just like 2147483648.
  if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
      *v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*v);
}
