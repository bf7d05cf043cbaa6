/*
 * Separates telnet commands from the characters in a received stream and builds the answers they
 * call for. The greeting offers and requests options and marks each as awaiting an answer;
 * receiving then runs a state machine over the bytes, which appends characters to one string and
 * passes each option command to the negotiation, which appends any answer to another. Parser and
 * option states live in the object, so a sequence split between two reads resumes in the next
 * call.
 */
#include "pc/line/telnet.hpp"

namespace pc::line {
namespace {

bool weOffer(std::uint8_t option) {
  return option == telnet::OPT_ECHO || option == telnet::OPT_SGA || option == telnet::OPT_BINARY;
}
// ECHO is left out: this side offers to echo, so a far side's WILL ECHO gets DONT.
bool weAccept(std::uint8_t option) {
  return option == telnet::OPT_BINARY || option == telnet::OPT_SGA;
}
void append(std::string& out, std::uint8_t command, std::uint8_t option) {
  out.push_back(static_cast<char>(telnet::IAC));
  out.push_back(static_cast<char>(command));
  out.push_back(static_cast<char>(option));
}

}  // namespace

std::string TelnetFilter::greeting() {
  std::string out;
  for (std::uint8_t opt : {telnet::OPT_ECHO, telnet::OPT_SGA, telnet::OPT_BINARY}) {
    // Marked before the answer can arrive, so that the DO answering this offer is not answered
    // with a second WILL.
    us_[opt] = Q::WantYes;
    append(out, telnet::WILL, opt);
  }
  for (std::uint8_t opt : {telnet::OPT_BINARY, telnet::OPT_SGA}) {
    him_[opt] = Q::WantYes;
    append(out, telnet::DO, opt);
  }
  return out;
}

// A DO or WILL for an option already on gets no reply, which keeps two ends from acknowledging
// each other forever. After the greeting, FF FD 01 (DO ECHO) turns WantYes into Yes silently; from
// No it would add FF FB 01.
void TelnetFilter::negotiate(std::uint8_t command, std::uint8_t option, std::string& reply) {
  switch (command) {
    case telnet::DO:
      if (us_[option] == Q::Yes) break;
      if (us_[option] == Q::WantYes) {
        us_[option] = Q::Yes;  // the answer to our offer
      } else if (weOffer(option)) {
        us_[option] = Q::Yes;
        append(reply, telnet::WILL, option);
      } else {
        append(reply, telnet::WONT, option);
      }
      break;
    case telnet::DONT:
      if (us_[option] == Q::Yes) append(reply, telnet::WONT, option);
      us_[option] = Q::No;  // from WantYes: our offer refused, no answer due
      break;
    case telnet::WILL:
      if (him_[option] == Q::Yes) break;
      if (him_[option] == Q::WantYes) {
        him_[option] = Q::Yes;
      } else if (weAccept(option)) {
        him_[option] = Q::Yes;
        append(reply, telnet::DO, option);
      } else {
        append(reply, telnet::DONT, option);
      }
      break;
    case telnet::WONT:
      if (him_[option] == Q::Yes) append(reply, telnet::DONT, option);
      him_[option] = Q::No;
      break;
    default: break;
  }
}

void TelnetFilter::receive(const std::uint8_t* in, std::size_t n, std::string& data,
                           std::string& reply) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = in[i];
    switch (state_) {
      case State::AfterCr:
        state_ = State::Data;
        // Enter comes as CR LF or CR NUL; the program sees CR alone.
        if (b == telnet::LF || b == telnet::NUL) break;
        // Other bytes count as usual: CR CR gives two CRs, and an IAC still starts a command.
        [[fallthrough]];
      case State::Data:
        if (b == telnet::IAC) {
          state_ = State::Iac;
        } else {
          data.push_back(static_cast<char>(b));
          if (b == telnet::CR) state_ = State::AfterCr;
        }
        break;
      case State::Iac:
        // Tested before the range below, since IAC (FFh) is also >= WILL.
        if (b == telnet::IAC) {
          data.push_back(static_cast<char>(b));
          state_ = State::Data;
        } else if (b >= telnet::WILL) {
          command_ = b;
          state_ = State::Option;
        } else if (b == telnet::SB) {
          state_ = State::Sub;
        } else {
          state_ = State::Data;  // NOP, GA, AYT, BRK and the like carry no data
        }
        break;
      case State::Option:
        negotiate(command_, b, reply);
        state_ = State::Data;
        break;
      case State::Sub:
        // The content is discarded; SE ends it only straight after an IAC.
        if (b == telnet::IAC) state_ = State::SubIac;
        break;
      case State::SubIac:
        state_ = b == telnet::SE ? State::Data : State::Sub;  // IAC IAC inside stays inside
        break;
    }
  }
}

}  // namespace pc::line
