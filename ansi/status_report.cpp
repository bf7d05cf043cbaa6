// Answering a cursor position request (Esc [6n).
#include <cstdio>

#include "ansi/ansi.hpp"
#include "pc/console.hpp"

// Sends the cursor's row and column to the caller character by character, stopping at the first
// failure.
void statusReport() {
  if (commLink.AnsiPort == nullptr || commLink.AnsiReply == nullptr) return;
  char text[32];
  int length =
      std::snprintf(text, sizeof text, "\x1b[%d;%dR", pc::console::whereY(), pc::console::whereX());
  // Esc [25;80R is exactly 8 characters.
  if (length > 8) length = 8;
  // Cleared so an earlier failure cannot end this reply.
  commLink.ComStatus = 0;
  for (int i = 0; i < length; ++i) {
    commLink.AnsiReply(commLink.AnsiPort, static_cast<std::uint8_t>(text[i]));
    if (commLink.ComStatus != 0) break;
  }
}
