// Reading a browser's request header, and the checks the WebSocket upgrade makes.
#include "pc/line/web/http_request.hpp"

#include "pc/config/ascii_case.hpp"
#include "pc/line/web/nettle_library.hpp"

namespace pc::line::web {
namespace {

using config::detail::sameIgnoringCase;  // header names and tokens have no case

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool tokenChar(char c) {
  // Bytes from 80h up are refused whether char is signed or not: as negative values they fail the
  // first test, as large ones the second.
  return c > ' ' && c < 0x7F &&
         std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

constexpr std::string_view Guid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

}  // namespace

// Gathers the header across calls and parses it once, when the blank line has come. The caller
// must pass on the bytes beyond `used` itself, as they are not kept here.
RequestReader::State RequestReader::feed(std::string_view bytes, std::size_t& used) {
  used = 0;
  if (state_ != State::More) return state_;
  // Only the bytes up to the blank line belong to the header.
  const std::size_t before = text_.size();
  // This cannot wrap below zero: while the state is More, text_ is shorter than LIMIT, because
  // reaching it sets TooLarge.
  const std::size_t room = LIMIT - before;
  text_.append(bytes.substr(0, room));
  // The blank line may be split between calls, with up to three of its four bytes already held, so
  // the search steps back that far.
  const std::size_t from = before >= 3 ? before - 3 : 0;
  const std::size_t end = text_.find("\r\n\r\n", from);
  if (end == std::string::npos) {
    used = text_.size() - before;
    if (text_.size() >= LIMIT) state_ = State::TooLarge;
    return state_;
  }
  text_.resize(end + 4);
  // With 100 bytes held and the end mark found at 98, the text is cut to 102 and `used` is 2. The
  // mark was not complete before this call, so the difference is positive.
  used = text_.size() - before;
  state_ = parse();
  return state_;
}

RequestReader::State RequestReader::parse() {
  std::string_view all(text_);
  std::size_t eol = all.find("\r\n");
  std::string_view line = all.substr(0, eol);
  // "METHOD TARGET HTTP/1.x"
  const std::size_t s1 = line.find(' ');
  // The guard matters because npos + 1 wraps to 0 and would search from the start of the line
  // again.
  const std::size_t s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
  if (s2 == std::string_view::npos || line.find(' ', s2 + 1) != std::string_view::npos)
    return State::Bad;
  std::string_view method = line.substr(0, s1), target = line.substr(s1 + 1, s2 - s1 - 1),
                   version = line.substr(s2 + 1);
  // Only a target that is a path gets through; a full URL or "*" is Bad.
  if (method.empty() || target.empty() || target.front() != '/') return State::Bad;
  for (char c : method)
    if (!tokenChar(c)) return State::Bad;
  for (char c : target)
    if (c <= ' ' || c >= 0x7F) return State::Bad;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return State::Bad;
  request_.method = method;
  request_.target = target;
  request_.version = version;
  std::size_t pos = eol + 2;
  // The text ends in a blank line, so each find here succeeds and the empty line ends the loop.
  while (pos < all.size()) {
    eol = all.find("\r\n", pos);
    line = all.substr(pos, eol - pos);
    pos = eol + 2;
    if (line.empty()) break;
    if (!header(line)) return State::Bad;
  }
  return State::Done;
}

// A false result makes the whole request Bad. Fields not in the table must still be well formed,
// but their values are dropped.
bool RequestReader::header(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view name = line.substr(0, colon);
  for (char c : name)
    if (!tokenChar(c)) return false;  // also refuses a folded line (leading space)
  const std::string_view value = trim(line.substr(colon + 1));
  for (char c : value)
    if ((c < ' ' && c != '\t') || c == 0x7F) return false;
  struct Field {
    std::string_view name;
    std::string Request::*member;
    bool list;  // repeated fields join as one list; others may come once
  };
  static constexpr Field fields[] = {
      {"host", &Request::host, false},
      {"origin", &Request::origin, false},
      {"upgrade", &Request::upgrade, true},
      {"connection", &Request::connection, true},
      {"sec-websocket-key", &Request::key, false},
      {"sec-websocket-version", &Request::wsVersion, true},
      {"accept-encoding", &Request::acceptEncoding, true},
      {"x-forwarded-for", &Request::forwardedFor, true},
  };
  for (const Field& f : fields) {
    if (!sameIgnoringCase(name, f.name)) continue;
    std::string& to = request_.*f.member;
    // Two X-Forwarded-For lines "a" and "b" become "a, b", so the order of arrival is kept and
    // forwardedFor still finds the last address at the end. A second Host or Origin refuses the
    // request.
    if (!to.empty()) {
      if (!f.list) return false;
      to += ", ";
    }
    to += value;
    // The bound is on the joined value, so many short repeats cannot get round it.
    if (to.size() > 1024) return false;
    return true;
  }
  return true;
}

bool hasToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = trim(list.substr(0, comma));
    // The second trim drops a space left before the semicolon, as in "gzip ;q=1.0".
    item = trim(item.substr(0, item.find(';')));  // "gzip;q=1.0"
    if (sameIgnoringCase(item, token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

bool sameOrigin(const Request& r) {
  if (r.origin.empty()) return true;  // not from a page: a program that says who it is by Host
  std::string_view o(r.origin);
  for (std::string_view scheme : {"http://", "https://"}) {
    if (o.size() > scheme.size() && sameIgnoringCase(o.substr(0, scheme.size()), scheme))
      return !r.host.empty() && sameIgnoringCase(o.substr(scheme.size()), r.host);
  }
  return false;
}

std::string acceptFor(std::string_view key) {
  // 16 bytes in Base64 are 24 characters, the last two "==".
  if (key.size() != 24 || key.substr(22) != "==") return {};
  std::string error;
  const Nettle* n = nettle(error);  // loaded when the line opened
  if (n == nullptr) return {};
  base64_decode_ctx dec;
  n->base64DecodeInit(&dec);
  // The buffer follows Nettle's upper bound, which is more than 16 bytes, so the decoded length
  // has to be checked as well.
  std::uint8_t raw[BASE64_DECODE_LENGTH(24)];
  std::size_t rawLen = sizeof raw;
  if (!n->base64DecodeUpdate(&dec, &rawLen, raw, key.size(), key.data()) ||
      !n->base64DecodeFinal(&dec) || rawLen != 16)
    return {};
  sha1_ctx sha;
  n->sha1Init(&sha);
  // The hash runs over the key's 24 characters as sent, followed by the fixed string of RFC 6455.
  // The decoded bytes served only as a check.
  n->sha1Update(&sha, key.size(), reinterpret_cast<const std::uint8_t*>(key.data()));
  n->sha1Update(&sha, Guid.size(), reinterpret_cast<const std::uint8_t*>(Guid.data()));
  std::uint8_t digest[SHA1_DIGEST_SIZE];
  n->sha1Digest(&sha, sizeof digest, digest);
  char out[BASE64_ENCODE_RAW_LENGTH(SHA1_DIGEST_SIZE)];
  n->base64EncodeRaw(out, sizeof digest, digest);
  // The raw encoder writes no terminator, so the length is given: 20 digest bytes make 28
  // characters.
  return std::string(out, sizeof out);
}

}  // namespace pc::line::web
