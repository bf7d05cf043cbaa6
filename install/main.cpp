// QUILINST's program entry.
#include "install/installer.hpp"
#include "pc/run.hpp"

namespace {

constexpr const char* Help =
    "quilinst: adds the Quillery's entry to LORD's list of in-game modules, 3RDPARTY.DAT,\n"
    "or takes it out again. It asks, on the console, for (I)nstall or (U)nInstall, then for\n"
    "LORD's directory and the module's directory (DOS paths, or host paths under a\n"
    "DOORPC_DRIVE_x, written into the entry as their DOS names).\n"
    "Usage: quilinst    (no arguments)\n";

}  // namespace

int main(int argc, char** argv) {
  return pc::run::runProgram(argc, argv, install::installerMain,
                             {.name = "quilinst", .version = "1.0", .help = Help});
}
