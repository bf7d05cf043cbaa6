#pragma once
// Who may take the call on a ws: line: the browser with the call's key, on a page of this
// line's own address (or a name the board lists), and, behind a proxy the board lists,
// the address the proxy says the browser has.
#include <string>
#include <string_view>
#include <vector>

namespace pc::line::web {

struct Access {
  std::string key;                   // the call's key, as text
  std::vector<std::string> hosts;    // host=: names the Host may carry, with or without a port
  std::vector<std::string> proxies;  // proxy=: numeric addresses whose X-Forwarded-For counts
  std::string address;               // the line's own HOST:PORT ("" on a Unix socket)
  bool unixSocket = false;           // the proxy in front checks the Host itself
};

// A new call's key: 128 random bits from the kernel as 32 hex digits; "" when the kernel
// gives none.
std::string makeKey();
// The two keys are the same, compared in time that does not depend on where they differ.
bool sameKey(std::string_view given, std::string_view key);
// The key=... of a request's query ("/ws?key=KEY"); "" when there is none.
std::string keyInTarget(std::string_view target);

// The Host names this line (its own address, or the local address the browser reached,
// or a host= name), or the line is on a Unix socket with no host= names.
bool hostAllowed(const Access& access, std::string_view host, std::string_view localAddress);

// The browser's address behind a proxy: the last address of X-Forwarded-For when the
// peer is the proxy (a Unix-socket peer, or a listed proxy address), and that address is
// numeric; "" otherwise.
std::string forwardedFor(const Access& access, std::string_view header, std::string_view peerHost,
                         bool unixPeer);

// A numeric IPv4 or IPv6 address, brackets allowed around IPv6.
bool numericAddress(std::string_view text);

}  // namespace pc::line::web
