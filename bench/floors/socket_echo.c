/* The least a door that echoes its caller's keys over TCP can do: take the one call
 * waiting on the listening socket (descriptor 3) and write back what comes, as it comes.
 * With "ws" it speaks the WebSocket only as far as an echo needs: it answers the request's
 * head with the upgrade (the accept key fixed, that of the one key the benchmark's client
 * sends), then sends each masked frame back unmasked as a binary frame. */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static const char upgrade[] =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";

static int all_out(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) return 0;
    p += w;
    n -= (size_t)w;
  }
  return 1;
}

/* Sends back the whole frames at the front of buf; returns the bytes used, -1 at a close. */
static long echo_frames(int fd, unsigned char* buf, size_t have) {
  size_t at = 0;
  for (;;) {
    if (have - at < 2) return (long)at;
    const unsigned char* f = buf + at;
    size_t len = f[1] & 0x7F, head = 2;
    if (len == 126) {
      if (have - at < 4) return (long)at;
      len = ((size_t)f[2] << 8) | f[3];
      head = 4;
    }
    const size_t mask = (f[1] & 0x80) ? 4 : 0;
    if (len > 8192 || have - at < head + mask + len) return (long)at; /* keys are small */
    if ((f[0] & 0x0F) == 8) return -1;
    unsigned char out[4 + 8192];
    size_t n = 0;
    out[n++] = 0x82;
    if (len < 126) {
      out[n++] = (unsigned char)len;
    } else {
      out[n++] = 126;
      out[n++] = (unsigned char)(len >> 8);
      out[n++] = (unsigned char)len;
    }
    for (size_t i = 0; i < len; ++i) out[n + i] = f[head + mask + i] ^ (mask ? f[head + i % 4] : 0);
    if (!all_out(fd, out, n + len)) return -1;
    at += head + mask + len;
  }
}

int main(int argc, char** argv) {
  const int ws = argc > 1 && strcmp(argv[1], "ws") == 0;
  const int fd = accept(3, NULL, NULL);
  if (fd < 0) return 1;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  static unsigned char buf[16384];
  size_t have = 0;
  if (ws) {
    while (have < 4 || memcmp(buf + have - 4, "\r\n\r\n", 4) != 0) {
      if (have == sizeof buf || read(fd, buf + have, 1) != 1) return 1;
      ++have;
    }
    if (!all_out(fd, (const unsigned char*)upgrade, sizeof upgrade - 1)) return 1;
    have = 0;
  }
  for (;;) {
    const ssize_t r = read(fd, buf + have, sizeof buf - have);
    if (r <= 0) return 0;
    if (!ws) {
      if (!all_out(fd, buf, (size_t)r)) return 1;
      continue;
    }
    have += (size_t)r;
    const long used = echo_frames(fd, buf, have);
    if (used < 0) return 0;
    memmove(buf, buf + used, have - (size_t)used);
    have -= (size_t)used;
  }
}
