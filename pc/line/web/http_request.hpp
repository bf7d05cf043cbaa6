#pragma once
// The HTTP request a browser sends for the page, its files or the WebSocket upgrade: read
// as it arrives, up to the end of its header, bounded in size; only what serving needs
// is kept.
#include <cstddef>
#include <string>
#include <string_view>

namespace pc::line::web {

struct Request {
  std::string method, target, version;
  std::string host, origin, upgrade, connection, key, wsVersion, acceptEncoding, forwardedFor;
};

class RequestReader {
 public:
  static constexpr std::size_t LIMIT = 8192;  // a browser's request header is far smaller
  enum class State { More, Done, Bad, TooLarge };

  // Takes bytes as they come; `used` says how many were the header's (the rest, after a
  // WebSocket upgrade, are the first frames). Once it is not More it stays as it is.
  State feed(std::string_view bytes, std::size_t& used);
  State state() const { return state_; }
  const Request& request() const { return request_; }

 private:
  State parse();
  bool header(std::string_view line);

  std::string text_;
  Request request_;
  State state_ = State::More;
};

// What the request asks for, once read: the upgrade's answer or a file.
bool hasToken(std::string_view list, std::string_view token);  // comma list, any case
// The Origin matches the Host the browser asked (or there is none): the page is ours.
bool sameOrigin(const Request& r);
// The Sec-WebSocket-Accept for a key; empty when the key is not 16 bytes in Base64.
std::string acceptFor(std::string_view key);

}  // namespace pc::line::web
