// Chat: both sides type into the lower part of the screen, the caller in yellow and the
// sysop in light cyan, with word wrap past column 75. Esc ends it.
#include "door/chat.hpp"

#include <cstdint>
#include <string>

#include "pc/console.hpp"
#include "terminal/key_input.hpp"
#include "terminal/output.hpp"
#include "terminal/text.hpp"

void chatNewLine(bool wrap) {
  if (pc::console::whereY() == 24) {
    clearLines(1, 19, 21);
    gotoXY(1, 19);
    prompt("\xAF");
  } else if (wrap) {
    line("");
  }
  if (pc::console::whereY() == 22) {
    clearLines(1, 22, 24);
    gotoXY(1, 22);
  }
}

void chat() {
  gotoXY(1, 19);
  setColors(0, 11);
  prompt(" With a blinding FLASH! A higher power appears before you!");
  pc::console::write("[ESC] to exit.");
  clearEol();
  setColors(7, 0);
  clearLines(1, 20, 24);
  gotoXY(1, 20);
  prompt("\xAF");
  setFore(11);

  bool lastSide = false;  // false: the console
  std::uint16_t wrapColumn = 0;
  std::string word;
  std::uint8_t key = 0;
  do {
    getKey(key);
    if (keyInput.lastKeyRemote != lastSide) {
      setFore(keyInput.lastKeyRemote ? 14 : 11);
      lastSide = keyInput.lastKeyRemote;
    }
    const char typed = static_cast<char>(key);
    prompt(std::string_view(&typed, 1));
    if (key == 8) {
      prompt(" \b");
      if (!word.empty()) word.pop_back();
    }
    if (key == 13) {
      if (pc::console::whereY() > 23) {
        chatNewLine(false);
      } else {
        prompt("\n");
        if (pc::console::whereY() == 22) chatNewLine(false);
        prompt("\xAF");
      }
      wrapColumn = 0;
      word.clear();
    }
    // The word grows in place, cut at the kit's text length as a join would cut it.
    if (key != ' ' && key != 8 && key != 13 && word.size() < maxTextLength) word.push_back(typed);
    if (key == ' ') {
      wrapColumn = static_cast<std::uint16_t>(pc::console::whereX());
      word.clear();
    }
    if (pc::console::whereX() > 75) {
      if (wrapColumn == 0) {
        chatNewLine(true);
      } else {
        // Take the unfinished word off this line and put it on the next.
        while (pc::console::whereX() > wrapColumn) {
          const int before = pc::console::whereX();
          prompt("\b \b");
          if (pc::console::whereX() >= before) break;  // the cursor could not move back
        }
        chatNewLine(true);
        prompt(word);
      }
    }
  } while (key != 27);
  setColors(7, 0);
  clearLines(1, 19, 24);
}
