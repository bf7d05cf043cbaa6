// The checks that keep a ws: line's call for the invited browser.
#include "pc/line/web/access.hpp"

#include <arpa/inet.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "pc/config/ascii_case.hpp"

namespace pc::line::web {
namespace {

using config::detail::sameIgnoringCase;  // host names have no case

// "name:port", "[v6]:port", "name" or "[v6]": the name part ("name", "[v6]").
std::string_view nameOf(std::string_view host) {
  // An IPv6 address has colons of its own, so the closing bracket ends the name, not the first
  // colon: "[::1]:80" gives "[::1]". Without a closing bracket the whole text is returned.
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    return close == std::string_view::npos ? host : host.substr(0, close + 1);
  }
  const std::size_t colon = host.find(':');
  return colon == std::string_view::npos ? host : host.substr(0, colon);
}

bool hasPort(std::string_view host) { return nameOf(host).size() != host.size(); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view unbracketed(std::string_view a) {
  // The size test leaves "[]" as it is, so the result is never an empty name made from brackets.
  if (a.size() > 2 && a.front() == '[' && a.back() == ']') return a.substr(1, a.size() - 2);
  return a;
}

}  // namespace

std::string makeKey() {
  std::uint8_t raw[16];
  std::size_t got = 0;
  // getrandom may fill only part of the buffer or be interrupted by a signal, so the loop goes on
  // until all 16 bytes are there. On failure errno is left for openWsLine to report.
  while (got < sizeof raw) {
    const ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    got += static_cast<std::size_t>(n);
  }
  static constexpr char Hex[] = "0123456789abcdef";
  std::string key;
  for (std::uint8_t b : raw) {
    key += Hex[b >> 4];
    key += Hex[b & 15];
  }
  return key;
}

bool sameKey(std::string_view given, std::string_view key) {
  // Every byte of the key is looked at whatever was given, and the difference gathered
  // without a branch on it.
  unsigned diff = given.size() == key.size() ? 0u : 1u;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // Zeros stand in for the missing bytes of a short input. They cannot make it match, since the
    // differing length has already set diff.
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= g ^ static_cast<unsigned char>(key[i]);
  }
  // An empty key matches nothing, not even an empty input.
  return diff == 0 && !key.empty();
}

std::string keyInTarget(std::string_view target) {
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return "";
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    // On the last item amp is npos, so substr takes all that remains. The first key= item wins,
    // and its value is returned as written, without percent-decoding.
    const std::string_view item = query.substr(0, amp);
    if (item.substr(0, 4) == "key=") return std::string(item.substr(4));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return "";
}

bool hostAllowed(const Access& access, std::string_view host, std::string_view localAddress) {
  // This comes before the empty-Host test, so here even a request without a Host passes.
  if (access.unixSocket && access.hosts.empty()) return true;
  if (host.empty()) return false;
  // The line's own addresses are compared whole, port included.
  if (!access.unixSocket && (sameIgnoringCase(host, access.address) ||
                             (!localAddress.empty() && sameIgnoringCase(host, localAddress))))
    return true;
  for (const std::string& name : access.hosts) {
    // A listed "bbs:8080" needs that very port in the Host, while a listed "bbs" accepts "bbs",
    // "bbs:80" and "bbs:8080" alike.
    if (hasPort(name) ? sameIgnoringCase(host, name) : sameIgnoringCase(nameOf(host), name))
      return true;
  }
  return false;
}

bool numericAddress(std::string_view text) {
  // inet_pton needs a terminated string, which a string_view does not promise, hence the copy.
  const std::string a(unbracketed(text));
  if (a.empty() || a.size() > 45) return false;
  unsigned char buf[16];
  return inet_pton(AF_INET, a.c_str(), buf) == 1 || inet_pton(AF_INET6, a.c_str(), buf) == 1;
}

std::string forwardedFor(const Access& access, std::string_view header, std::string_view peerHost,
                         bool unixPeer) {
  if (header.empty()) return "";
  // A Unix-socket peer counts as the proxy without a look at the list. Otherwise the peer must
  // equal a listed address as text, with brackets dropped on both sides.
  bool trusted = unixPeer;
  for (const std::string& p : access.proxies)
    if (!trusted && sameIgnoringCase(unbracketed(p), unbracketed(peerHost))) trusted = true;
  if (!trusted) return "";
  // The proxy adds the address it saw at the end; what comes before came from the browser.
  const std::size_t comma = header.rfind(',');
  const std::string_view last =
      trim(comma == std::string_view::npos ? header : header.substr(comma + 1));
  if (!numericAddress(last)) return "";
  return std::string(unbracketed(last));
}

}  // namespace pc::line::web
