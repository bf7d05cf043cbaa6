// QUILRY's program entry.
#include "module/program.hpp"
#include "pc/run.hpp"

int main(int argc, char** argv) { return pc::runProgram(argc, argv, quilryMain); }
