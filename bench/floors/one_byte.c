/* The least a door can do for its caller: write one byte to the caller's descriptor
 * (argument 1, else 3) and exit. */
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const int fd = argc > 1 ? atoi(argv[1]) : 3;
  return write(fd, "x", 1) == 1 ? 0 : 1;
}
