#pragma once
// Code page 437 and Unicode: what the host terminal needs to show a PC screen cell and
// what a typed character means as a PC byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::line {

char32_t cp437ToUnicode(std::uint8_t byte);                 // the glyph of every byte, 0..255
std::optional<std::uint8_t> unicodeToCp437(char32_t code);  // none when the font lacks it
void appendUtf8(std::string& out, char32_t code);
void appendCp437AsUtf8(std::string& out, std::uint8_t byte);
std::string cp437ToUtf8(std::string_view bytes);

}  // namespace pc::line
