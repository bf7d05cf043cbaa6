// The ws: line's way in: a browser's request header, read however the bytes are split,
// the key, Host and X-Forwarded-For checks on it, and then WebSocket frames through
// wslay set up as the line sets it up (a server, 1 MiB at most a message), fed in pieces.
#if QUILRY_WS
#include <wslay/wslay.h>

#include <algorithm>
#include <cstring>

#include "fuzz_input.hpp"
#include "pc/line/web/access.hpp"
#include "pc/line/web/http_request.hpp"

namespace {

using pc::line::web::RequestReader;

// Feeds one input to two RequestReaders, once whole and once in parts, and checks that they agree
// on state, header length and fields. What lies past the header then becomes the byte stream of a
// wslay server context. Feed is that stream and the tally in one: recvFrom moves pos through
// bytes, and onMessage adds up the payload that arrived.
struct Feed {
  std::string bytes;
  std::size_t pos = 0, piece = 1;
  std::size_t payload = 0;
  bool closed = false;
};

// Once the bytes run out, -1 must come with WSLAY_ERR_WOULDBLOCK, which wslay takes as a pause and
// not as a failure. With piece 10, 13 bytes left and a large enough len, the calls give 10, 3,
// then -1.
ssize_t recvFrom(wslay_event_context_ptr ctx, std::uint8_t* buf, std::size_t len, int, void* user) {
  auto* f = static_cast<Feed*>(user);
  const std::size_t n = std::min({len, f->piece, f->bytes.size() - f->pos});
  if (n == 0) {
    wslay_event_set_error(ctx, WSLAY_ERR_WOULDBLOCK);
    return -1;
  }
  std::memcpy(buf, f->bytes.data() + f->pos, n);
  f->pos += n;
  return static_cast<ssize_t>(n);
}

// Claiming every byte as sent lets wslay empty its queue of pongs and close replies.
ssize_t sendAway(wslay_event_context_ptr, const std::uint8_t*, std::size_t len, int, void*) {
  return static_cast<ssize_t>(len);
}

void onMessage(wslay_event_context_ptr, const wslay_event_on_msg_recv_arg* m, void* user) {
  auto* f = static_cast<Feed*>(user);
  if (m->opcode == WSLAY_TEXT_FRAME || m->opcode == WSLAY_BINARY_FRAME) f->payload += m->msg_length;
  if (m->opcode == WSLAY_CONNECTION_CLOSE) f->closed = true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// The checks an upgrade meets, on what the request says: the key only when it is the
// call's, whole; the Host only when it is the line's address or a listed name; a
// forwarded address only from the proxy, and only a numeric one.
void checkAccess(const pc::line::web::Request& r) {
  namespace web = pc::line::web;
  web::Access access;
  access.key = "0123456789abcdef0123456789abcdef";
  access.address = "127.0.0.1:8023";
  access.hosts = {"bbs.example.org", "door.example:8443"};
  const std::string given = web::keyInTarget(r.target);
  fuzz::check(web::sameKey(given, access.key) == (given == access.key),
              "a key other than the call's");
  fuzz::check(!web::sameKey(given, ""), "an empty key matched");
  const std::string host = lowered(r.host);
  const std::string name =
      host.substr(0, !host.empty() && host.front() == '[' ? host.find(']') + 1 : host.find(':'));
  const bool listed =
      host == access.address || host == "door.example:8443" || name == "bbs.example.org";
  fuzz::check(web::hostAllowed(access, r.host, "") == (!host.empty() && listed),
              "the Host check disagrees with the names");
  access.unixSocket = true;
  access.hosts.clear();
  fuzz::check(web::hostAllowed(access, r.host, ""), "a Unix socket without names checked the Host");
  const std::string from = web::forwardedFor(access, r.forwardedFor, "", true);
  fuzz::check(from.empty() || web::numericAddress(from), "a forwarded name that is no address");
  fuzz::check(web::forwardedFor(access, r.forwardedFor, "192.0.2.9", false).empty(),
              "X-Forwarded-For believed from an unlisted peer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::size_t cut = static_cast<std::size_t>(in.byte()) * 37;
  const std::size_t piece = 1 + in.below(64);
  const std::string text = in.rest();

  // Whole, and in pieces: the same outcome, the same header length.
  RequestReader whole, split;
  std::size_t usedWhole = 0;
  whole.feed(text, usedWhole);
  std::size_t usedSplit = 0, pos = 0;
  while (pos < text.size() && split.state() == RequestReader::State::More) {
    const std::string_view part = std::string_view(text).substr(pos, pos < cut ? cut - pos : piece);
    std::size_t used = 0;
    split.feed(part, used);
    usedSplit += used;
    pos += part.size();
    fuzz::check(used <= part.size(), "more used than given");
  }
  fuzz::check(whole.state() == split.state(), "state depends on how the bytes were split");
  fuzz::check(usedWhole == usedSplit, "header length depends on how the bytes were split");
  fuzz::check(usedWhole <= RequestReader::LIMIT, "header over the limit");
  if (whole.state() == RequestReader::State::Done) {
    const auto& a = whole.request();
    const auto& b = split.request();
    fuzz::check(a.method == b.method && a.target == b.target && a.host == b.host &&
                    a.origin == b.origin && a.key == b.key && a.connection == b.connection,
                "fields depend on how the bytes were split");
    const std::string accept = pc::line::web::acceptFor(a.key);
    fuzz::check(accept.empty() || accept.size() == 28, "accept key of the wrong length");
    (void)pc::line::web::sameOrigin(a);
    checkAccess(a);
  }

  // The rest, after the header, as frames.
  Feed feed;
  feed.bytes = text.substr(usedWhole);
  feed.piece = piece;
  wslay_event_callbacks cb{};
  cb.recv_callback = recvFrom;
  cb.send_callback = sendAway;
  cb.on_msg_recv_callback = onMessage;
  wslay_event_context_ptr ctx = nullptr;
  if (wslay_event_context_server_init(&ctx, &cb, &feed) != 0) return 0;
  wslay_event_config_set_max_recv_msg_length(ctx, 1 << 20);
  while (feed.pos < feed.bytes.size() && wslay_event_want_read(ctx)) {
    const std::size_t before = feed.pos;
    if (wslay_event_recv(ctx) != 0) break;
    wslay_event_send(ctx);
    if (feed.pos == before) break;
  }
  fuzz::check(feed.payload <= feed.bytes.size(), "more payload than bytes");
  wslay_event_context_free(ctx);
  return 0;
}
#else
#include <cstddef>
#include <cstdint>
// A build without the ws: line has nothing here to drive.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
#endif
