// QUILINST's program entry.
#include "install/installer.hpp"
#include "pc/run.hpp"

namespace {

constexpr const char* Help =
    "quilinst: adds the Quillery's entry to LORD's list of in-game modules,\n"
    "3RDPARTY.DAT, or takes it out again. It asks, on the console, for (I)nstall or\n"
    "(U)nInstall, then for LORD's directory and the module's directory (DOS paths,\n"
    "or host paths under a DOORPC_DRIVE_x, written into the entry as their DOS\n"
    "names).\n"
    "Usage: quilinst    (no arguments)\n";

}  // namespace

int main(int argc, char** argv) {
  // The installer's work is handed over as a function, and what runProgram returns becomes the
  // exit code. installerMain returns nothing, so failures inside it give their codes to
  // pc::dos::halt instead.
  return pc::run::runProgram(argc, argv, install::installerMain,
                             {.name = "quilinst", .version = "1.0", .help = Help});
}
