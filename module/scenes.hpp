#pragma once
// The visit to the Quillery: the player's screens and choices.
#include <cstdint>
#include <string_view>

constexpr std::int32_t adoptPrice = 500000;
constexpr std::int32_t buyBackPrice = 250000;

// The module's name and version, stored into the kit's settings before the start-up.
constexpr std::string_view moduleName = "Quillery";
constexpr std::string_view moduleVersion = "1.15";

// Returns only after a menu key other than A, G or F; every other path ends the program.
void approachScene();
void menuScene();
[[noreturn]] void adoptScene();
[[noreturn]] void giveUpScene();
[[noreturn]] void forgetScene();

// "<MORE>", a key, the record written, the door shut down.
void endOfModulePause();
// The prompt, a key, yes only for Y or y; the answer is echoed as a line "Y" or "N".
bool askYesNo(std::string_view promptText);

// a + b without running past the largest value: a sum beyond it would wrap to a
// negative fortune.
std::int32_t saturatingAdd(std::int32_t a, std::int32_t b);
std::int16_t saturatingAdd(std::int16_t a, std::int16_t b);
