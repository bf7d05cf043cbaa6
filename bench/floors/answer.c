/* The least a door can do for a whole visit: answer the caller on descriptor 3 with the bytes
 * a visit sent, read from the file in argument 1 (chunks, each a 4-byte length in the host's
 * order and its bytes): the first chunk at once, each further one after the caller's next
 * key; then exit. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* f = fopen(argv[1], "rb");
  if (f == NULL) return 2;
  static char buf[1 << 16];
  uint32_t n = 0;
  for (int chunk = 0; fread(&n, sizeof n, 1, f) == 1; ++chunk) {
    if (n > sizeof buf || fread(buf, 1, n, f) != n) return 2;
    char key;
    if (chunk > 0 && read(3, &key, 1) != 1) return 1;
    for (uint32_t done = 0; done < n;) {
      const ssize_t w = write(3, buf + done, n - done);
      if (w <= 0) return 1;
      done += (uint32_t)w;
    }
  }
  return 0;
}
