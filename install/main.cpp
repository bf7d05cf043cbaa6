// QUILINST's program entry.
#include "install/installer.hpp"
#include "pc/run.hpp"

int main(int argc, char** argv) { return pc::runProgram(argc, argv, install::installerMain); }
