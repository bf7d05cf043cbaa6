// The telnet side of a line, both ways.
//
// From the caller: the decoder gives the same data and the same answers however the
// bytes are split across reads, its answers are whole negotiation commands, never more
// than one for each command received, and no data byte is made up.
// To the caller: data put on a telnet line and decoded again comes back as it was (apart
// from the CR LF and CR NUL that the decoder turns into CR), with nothing taken for a
// command.
//
// Input: the first byte picks the split of the incoming bytes; the rest is both what the
// caller sends and what the program sends.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "pc/config/settings.hpp"
#include "pc/line/line.hpp"
#include "pc/line/telnet.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"

namespace tn = pc::line::telnet;

namespace {

struct Decoded {
  std::string data, reply;
};

// Decodes `bytes` in pieces of the sizes `split` gives in turn (0 means the rest).
Decoded decode(const std::string& bytes, const std::vector<std::size_t>& split) {
  pc::line::TelnetFilter filter;
  Decoded out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t at = 0;
  for (std::size_t i = 0; at < bytes.size(); ++i) {
    std::size_t n = split.empty() ? 0 : split[i % split.size()];
    if (n == 0 || n > bytes.size() - at) n = bytes.size() - at;
    filter.receive(p + at, n, out.data, out.reply);
    at += n;
  }
  return out;
}

// Commands that may ask for an answer: IAC WILL, WONT, DO or DONT (counted generously:
// one inside a subnegotiation or after an escaped IAC counts too).
std::size_t negotiations(const std::string& bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    const auto c = static_cast<std::uint8_t>(bytes[i + 1]);
    if (b == tn::IAC && c >= tn::WILL && c != tn::IAC) ++count;
  }
  return count;
}

void checkReplies(const std::string& reply, std::size_t asked) {
  if (reply.size() % 3 != 0) fuzz::fail("answers are whole commands", fuzz::show(reply));
  for (std::size_t i = 0; i < reply.size(); i += 3) {
    const auto iac = static_cast<std::uint8_t>(reply[i]);
    const auto cmd = static_cast<std::uint8_t>(reply[i + 1]);
    if (iac != tn::IAC || cmd < tn::WILL)
      fuzz::fail("answers are IAC WILL/WONT/DO/DONT option", fuzz::show(reply));
  }
  if (reply.size() / 3 > asked) fuzz::fail("at most one answer per command", fuzz::show(reply));
}

// What the decoder gives for data bytes escaped by the line: the bytes, less each LF or
// NUL right after a CR (Enter from a telnet client).
std::string enterFolded(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(data[i]);
    if (i > 0 && data[i - 1] == static_cast<char>(tn::CR) && (b == tn::LF || b == tn::NUL))
      continue;
    out.push_back(data[i]);
  }
  return out;
}

void fromCaller(const std::string& bytes, std::uint8_t splitSeed) {
  const Decoded whole = decode(bytes, {});
  if (whole.data.size() > bytes.size()) fuzz::fail("no more data than bytes received");
  checkReplies(whole.reply, negotiations(bytes));
  // Byte by byte, and in pieces of changing sizes.
  std::vector<std::size_t> pieces{1};
  const Decoded single = decode(bytes, pieces);
  pieces = {static_cast<std::size_t>(splitSeed % 7 + 1),
            static_cast<std::size_t>(splitSeed / 7 % 5 + 1),
            static_cast<std::size_t>(splitSeed % 3 + 2)};
  const Decoded split = decode(bytes, pieces);
  if (single.data != whole.data || split.data != whole.data)
    fuzz::fail("data independent of how the bytes were split", fuzz::show(bytes));
  if (single.reply != whole.reply || split.reply != whole.reply)
    fuzz::fail("answers independent of how the bytes were split", fuzz::show(bytes));
}

void toCaller(const std::string& data) {
  pc::test::WireOptions options;
  options.telnet = true;
  pc::test::ScriptedLine& line =
      pc::test::wireScriptedLine(1, pc::config::UartKind::U16550A, options);
  line.takeSent();  // our offers
  std::size_t escapes = 0;
  for (char c : data) {
    if (!line.line()->put(static_cast<std::uint8_t>(c))) fuzz::fail("queue took the byte");
    if (static_cast<std::uint8_t>(c) == tn::IAC) ++escapes;
  }
  const std::string wire = line.takeSent();
  if (wire.size() != data.size() + escapes)
    fuzz::fail("one escape for each IAC, nothing else added");
  const Decoded back = decode(wire, {});
  if (!back.reply.empty()) fuzz::fail("escaped data holds no command", fuzz::show(data));
  if (back.data != enterFolded(data)) fuzz::fail("escaping round-trips", fuzz::show(data));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::once([] { pc::run::reset(); });
  fuzz::Input in(data, size);
  const std::uint8_t splitSeed = in.byte();
  const std::string bytes = in.rest();
  fromCaller(bytes, splitSeed);
  toCaller(bytes);
  return 0;
}
