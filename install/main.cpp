// QUILINST's program entry.
#include "install/installer.hpp"
#include "pc/machine.hpp"

int main(int argc, char** argv) { return pc::runProgram(argc, argv, install::installerMain); }
