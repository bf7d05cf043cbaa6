/* The least a door that echoes a paste at the line's rate can do: wake every 5 ms, read
 * the characters the line has brought since the last wake-up (one character time apart
 * from the first), and write them back in one call, until its input (descriptor 3)
 * ends. The rate in bits per second is the argument; ten bits a character (8N1). */
#define _GNU_SOURCE
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

int main(int argc, char** argv) {
  const int64_t char_ns = 10 * 1000000000LL / (argc > 1 ? atol(argv[1]) : 38400);
  const struct timespec batch = {0, 5000000};
  static char buf[65536];
  struct pollfd p = {3, POLLIN, 0};
  if (poll(&p, 1, -1) < 0) return 1;
  const int64_t start = now_ns();
  int64_t taken = 0;
  for (;;) {
    int64_t due = (now_ns() - start) / char_ns + 1 - taken;
    if (due > (int64_t)sizeof buf) due = sizeof buf;
    const ssize_t n = read(3, buf, (size_t)due);
    if (n <= 0) return 0;
    taken += n;
    if (write(3, buf, (size_t)n) != n) return 1;
    nanosleep(&batch, NULL);
  }
}
