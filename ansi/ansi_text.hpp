#pragma once
// Helpers the interpreter's parts share.
#include <cstdint>

#include "ansi/ansi.hpp"

inline void runHook(AnsiHook hook) {
  if (hook != nullptr) hook();
}

// The stored characters of a sequence that is not carried out, as text.
void showRaw();

// The attribute with its foreground and background halves exchanged.
inline std::uint8_t swapHalves(std::uint8_t attr) {
  return static_cast<std::uint8_t>((attr << 4) | (attr >> 4));
}
