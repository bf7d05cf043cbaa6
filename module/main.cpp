// QUILRY's program entry.
#include "module/program.hpp"
#include "module/scenes.hpp"
#include "pc/run.hpp"

namespace {

// Passes the command line, the program's name, version and help text to the shared program runner,
// which is handed quilryMain as the function to run.
constexpr const char* Help =
    "quilry: the Quillery, an in-game module for LORD, the BBS door game: a caller\n"
    "buys or sells a child for gold. LORD starts it with the caller on line, after\n"
    "writing the drop file INFO.<node>; it changes the player's record in PLAYER.DAT.\n"
    "Usage: quilry NODE LORD-DIRECTORY    (LORD runs: QUILRY.EXE 1 C:\\LORD)\n"
    "  NODE            the node number: the drop file INFO.NODE is read from\n"
    "                  LORD-DIRECTORY and written back into the current folder\n"
    "  LORD-DIRECTORY  LORD's folder: a DOS path (C:\\LORD under DOORPC_DRIVE_C)\n"
    "                  or a host path\n";

}  // namespace

int main(int argc, char** argv) {
  // The exit code is whatever runProgram answers. moduleVersion is also what quilryMain gives the
  // door session, so one constant serves both.
  return pc::run::runProgram(argc, argv, quilryMain,
                             {.name = "quilry", .version = moduleVersion, .help = Help});
}
