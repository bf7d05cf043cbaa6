// QUILRY's program entry.
#include "pc/dos.hpp"
#include "pc/machine.hpp"

namespace {
void quilryMain() {
  // The visit arrives with the door session; until then the PC starts and halts.
  pc::halt(0);
}
}  // namespace

int main(int argc, char** argv) { return pc::runProgram(argc, argv, quilryMain); }
