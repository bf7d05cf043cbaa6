// Select graphic rendition on the console's current attribute.
#include "ansi/sgr.hpp"

#include "ansi/ansi.hpp"
#include "ansi/ansi_text.hpp"
#include "pc/console.hpp"

namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) as PC colours.
constexpr std::uint8_t pcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void applyOne(int v) {
  std::uint8_t attr = pc::console::textAttr();
  if (ansi.reverseOn) attr = swapHalves(attr);  // work on the unreversed colours
  const std::uint8_t fg = attr & 0x0F;
  const std::uint8_t bg = attr & 0xF0;
  if (v == 0) {
    attr = 0x07;
    ansi.reverseOn = ansi.boldOn = ansi.blinkOn = false;
  } else if (v == 1 || v == 4) {
    ansi.boldOn = true;  // underline shows as bold
  } else if (v == 5 || v == 6) {
    ansi.blinkOn = true;
  } else if (v == 7) {
    ansi.reverseOn = true;
  } else if (v == 8) {
    attr = 0x00;
  } else if (v == 27) {
    ansi.reverseOn = false;
  } else if (v >= 30 && v <= 37) {
    attr = bg | pcColour[v - 30];
  } else if (v >= 40 && v <= 47) {
    attr = fg | static_cast<std::uint8_t>(pcColour[v - 40] << 4);
  }
  if (ansi.reverseOn) {
    attr = swapHalves(attr);
    if (reverseNoBlink) attr &= 0x7F;
  }
  if (ansi.boldOn) attr |= 0x08;
  if (ansi.blinkOn) attr |= 0x80;
  pc::console::setTextAttr(attr);
}

}  // namespace

void selectRendition(const std::int16_t* values, int count) {
  for (int i = 0; i < count; ++i) applyOne(values[i]);
}
