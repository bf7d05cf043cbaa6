/* The least an idle door can do: wait one BIOS tick (54.9 ms) at a time in ppoll() on
 * its input, until the input ends or brings something. */
#define _GNU_SOURCE
#include <poll.h>
#include <time.h>

int main(void) {
  struct pollfd p = {0, POLLIN, 0};
  const struct timespec tick = {0, 54925494};
  while (ppoll(&p, 1, &tick, NULL) == 0) {
  }
  return 0;
}
