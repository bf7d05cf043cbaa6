// A sequence that is not carried out shows as the text it was (without its Esc).
#include "ansi/ansi.hpp"
#include "ansi/ansi_text.hpp"
#include "pc/console.hpp"

void showRaw() {
  for (int i = 0; i < ansi.ansiRawCount; ++i) pc::console::writeChar(ansi.ansiRaw[i]);
}
