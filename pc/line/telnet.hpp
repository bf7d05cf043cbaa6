#pragma once
// The telnet side of a line with the telnet option: the server end of RFC 854 with the
// option negotiation of RFC 1143, offering ECHO, SGA and BINARY both ways and refusing
// every other option. Data bytes 0xFF travel escaped as IAC IAC.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::line {

namespace telnet {
constexpr std::uint8_t SE = 240;
constexpr std::uint8_t SB = 250;
constexpr std::uint8_t WILL = 251;
constexpr std::uint8_t WONT = 252;
constexpr std::uint8_t DO = 253;
constexpr std::uint8_t DONT = 254;
constexpr std::uint8_t IAC = 255;
constexpr std::uint8_t BRK = 243;

constexpr std::uint8_t OPT_BINARY = 0;
constexpr std::uint8_t OPT_ECHO = 1;
constexpr std::uint8_t OPT_SGA = 3;

constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;
constexpr std::uint8_t NUL = 0;
}  // namespace telnet

class TelnetFilter {
 public:
  // Our offers, sent when the connection starts.
  std::string greeting();

  // Decodes bytes from the far side: data bytes are appended to `data`, answers to the
  // far side's negotiation to `reply` (already in telnet form, not to be escaped).
  void receive(const std::uint8_t* in, std::size_t n, std::string& data, std::string& reply);

 private:
  enum class State { Data, AfterCr, Iac, Option, Sub, SubIac };
  // One side of an option (RFC 1143 without the queue bits).
  enum class Q : std::uint8_t { No, Yes, WantYes };

  void negotiate(std::uint8_t command, std::uint8_t option, std::string& reply);

  State state_ = State::Data;
  std::uint8_t command_ = 0;  // WILL/WONT/DO/DONT waiting for its option byte
  Q us_[256] = {};            // options on our side (what we WILL)
  Q him_[256] = {};           // options on the far side (what we DO)
};

}  // namespace pc::line
