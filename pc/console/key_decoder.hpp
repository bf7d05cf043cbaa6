#pragma once
// Terminal input bytes to PC keys: the escape sequences of xterm, rxvt and the Linux
// console for the function, cursor and editing keys become 0 and the PC scan code;
// Backspace becomes 8, Enter 13; UTF-8 characters become their CP437 byte. Esc and a
// letter or digit in the same read is what terminals send for Alt and that key: the PC's
// Alt key, 0 and the key's scan code.
#include <cstdint>
#include <deque>
#include <string>

#include "pc/line/utf8_input.hpp"

namespace pc::console::detail {

class KeyDecoder {
 public:
  using Keys = std::deque<std::uint8_t>;

  void feed(std::uint8_t byte, Keys& out);
  // The bytes of one read have all been fed: an Esc still waiting was typed on its own,
  // so a letter in a later read is a key of its own, not Alt with it.
  void readEnded() { escThisRead_ = false; }
  // No more bytes are coming for now (a pause, or the end of the input): a lone Esc is
  // the Esc key; an unfinished sequence or character is dropped.
  void flush(Keys& out);
  bool pending() const { return state_ != State::Ground; }
  void reset() { *this = KeyDecoder{}; }

 private:
  enum class State { Ground, Escape, Csi, CsiBracket, Ss3, Utf8 };

  void ground(std::uint8_t byte, Keys& out);
  void finishCsi(std::uint8_t final, Keys& out);
  void finishSs3(std::uint8_t final, Keys& out);

  State state_ = State::Ground;
  std::string params_;        // parameter bytes of a CSI or SS3 sequence
  line::Utf8Reader utf8_;     // the UTF-8 character being collected
  bool afterCr_ = false;      // an LF right after CR is the same Enter
  bool escThisRead_ = false;  // the waiting Esc came in the read being fed
};

}  // namespace pc::console::detail
