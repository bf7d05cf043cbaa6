// Colour changes: the console's attribute at once, the matching ANSI sequence to the caller.
#include <cstdint>

#include "door/session.hpp"
#include "door/text.hpp"
#include "pc/console.hpp"
#include "terminal/output.hpp"

void consoleFore(std::uint8_t c) {
  pc::console::setTextAttr(
      static_cast<std::uint8_t>((pc::console::textAttr() & 0xF0) | (c & 0x0F)));
}

void consoleBack(std::uint8_t c) {
  pc::console::setTextAttr(
      static_cast<std::uint8_t>((pc::console::textAttr() & 0x8F) | ((c & 0x07) << 4)));
}

void setFore(std::uint8_t c) {
  if (!colourOn) return;
  if (c == lastFore) return;  // taken to be in effect already
  lastFore = c;
  consoleFore(c);
  curFore = c;
  if (localMode) return;
  const std::int16_t v = foreTable[c & 0x0F];
  // "0;" resets the caller's attributes before a normal colour; "1;" makes it bright.
  if (v < 100)
    writeCodes(joinText({"\x1B[0;", intText(v), "m"}));
  else if (v > 100)
    writeCodes(joinText({"\x1B[1;", intText(static_cast<std::int16_t>(v - 100)), "m"}));
}

void setBack(std::uint8_t c) {
  if (!colourOn) return;
  if (c >= 8) c = static_cast<std::uint8_t>(c - 8);
  consoleBack(c);
  curBack = c;
  if (localMode) return;
  writeCodes(joinText({"\x1B[", intText(backTable[c & 0x07]), "m"}));
}

void setColors(std::uint8_t fore, std::uint8_t back) {
  if (!colourOn) return;
  consoleFore(fore);
  curFore = fore;
  lastFore = fore;
  if (back >= 8) back = static_cast<std::uint8_t>(back - 8);
  consoleBack(back);
  curBack = back;
  if (localMode) return;
  const std::int16_t v = foreTable[fore & 0x0F];
  const std::string w = intText(backTable[back & 0x07]);
  if (v < 100)
    writeCodes(joinText({"\x1B[0;", intText(v), ";", w, "m"}));
  else if (v > 100)
    writeCodes(joinText({"\x1B[1;", intText(static_cast<std::int16_t>(v - 100)), ";", w, "m"}));
}
