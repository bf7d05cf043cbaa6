// Colour changes: the console's attribute at once, the matching ANSI sequence to the caller.
#include <cstdint>

#include "pc/console.hpp"
#include "terminal/call_link.hpp"
#include "terminal/output.hpp"
#include "terminal/text.hpp"

// Changes text colours on the console directly and, unless the session is local, sends the caller
// an ANSI sequence looked up in foreTable or backTable through writeCodes. The calls that do both
// return at once while colourOn is off. They record the result in the shared output record, where
// lastFore lets setFore skip a colour already in effect.
void consoleFore(std::uint8_t c) {
  pc::console::setTextAttr(
      static_cast<std::uint8_t>((pc::console::textAttr() & 0xF0) | (c & 0x0F)));
}

// The mask 0x8F keeps the foreground and bit 7: attribute 0x07 with c = 4 becomes 0x47.
void consoleBack(std::uint8_t c) {
  pc::console::setTextAttr(
      static_cast<std::uint8_t>((pc::console::textAttr() & 0x8F) | ((c & 0x07) << 4)));
}

void setFore(std::uint8_t c) {
  if (!output.colourOn) return;
  if (c == output.lastFore) return;  // taken to be in effect already
  output.lastFore = c;
  consoleFore(c);
  output.curFore = c;
  if (callLink.localMode) return;
  const std::int16_t v = foreTable[c & 0x0F];
  // "0;" resets the caller's attributes before a normal colour; "1;" makes it bright.
  if (v < 100)
    writeCodes(joinText({"\x1B[0;", intText(v), "m"}));
  else if (v > 100)
    writeCodes(joinText({"\x1B[1;", intText(static_cast<std::int16_t>(v - 100)), "m"}));
}

void setBack(std::uint8_t c) {
  if (!output.colourOn) return;
  if (c >= 8) c = static_cast<std::uint8_t>(c - 8);
  consoleBack(c);
  output.curBack = c;
  if (callLink.localMode) return;
  writeCodes(joinText({"\x1B[", intText(backTable[c & 0x07]), "m"}));
}

void setColors(std::uint8_t fore, std::uint8_t back) {
  if (!output.colourOn) return;
  consoleFore(fore);
  output.curFore = fore;
  output.lastFore = fore;
  if (back >= 8) back = static_cast<std::uint8_t>(back - 8);
  consoleBack(back);
  output.curBack = back;
  if (callLink.localMode) return;
  const std::int16_t v = foreTable[fore & 0x0F];
  const std::string w = intText(backTable[back & 0x07]);
  if (v < 100)
    writeCodes(joinText({"\x1B[0;", intText(v), ";", w, "m"}));
  else if (v > 100)
    writeCodes(joinText({"\x1B[1;", intText(static_cast<std::int16_t>(v - 100)), ";", w, "m"}));
}
