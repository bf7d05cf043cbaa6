#pragma once
// Decimal numbers in the kit's texts: read from the command line and the drop file.
#include <cstdint>
#include <optional>
#include <string_view>

// Blanks ahead, an optional sign, then digits and nothing else; a value that does not fit
// 32 bits signed is no number either.
std::optional<std::int32_t> parseDecimal(std::string_view text);
// The same form with any number of digits; a magnitude beyond 2^40 reads as 2^40, which
// is still beyond the range of every field that holds such a number.
std::optional<std::int64_t> parseDecimalAnyLength(std::string_view text);
