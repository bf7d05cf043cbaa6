#include "install/answers.hpp"

#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/run.hpp"

namespace install {

std::string askPath(std::string_view prompt) {
  for (;;) {
    pc::console::write(prompt);
    const std::string path = pc::dos::typedPath(pc::console::readLine());
    if (!path.empty()) return path;
    if (pc::console::keysEnded()) {
      // Nothing was typed and nothing more will come: no path to write into LORD's list.
      pc::console::writeLine("");
      pc::run::report::ending(pc::run::report::Ending::InputEnded);
      pc::dos::halt(0);
    }
  }
}

}  // namespace install
