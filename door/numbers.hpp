#pragma once
// Decimal numbers in the kit's texts: read from the command line and the drop file.
#include <cstdint>
#include <optional>
#include <string_view>

// Blanks ahead, an optional sign, then digits and nothing else; a value that does not fit
// 32 bits signed is no number either.
std::optional<std::int32_t> parseDecimal(std::string_view text);
