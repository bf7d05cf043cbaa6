// QUILINST's screen and the choice between installing and uninstalling.
#include "install/installer.hpp"

#include <cstdint>
#include <string>

#include "install/actions.hpp"
#include "pc/console.hpp"

namespace install {
namespace {

namespace color {
constexpr std::uint8_t White = 15, LightGreen = 10, Magenta = 5, Green = 2;
}

// Sets the foreground colour, keeping the background.
void textColor(std::uint8_t c) {
  pc::console::setTextAttr(static_cast<std::uint8_t>((pc::console::textAttr() & 0x70) | c));
}

// "(K)rest" with the key letter picked out.
void choiceLine(char key, const char* rest) {
  textColor(color::LightGreen);
  pc::console::write("(");
  textColor(color::Magenta);
  pc::console::write(std::string(1, key));
  textColor(color::LightGreen);
  pc::console::write(")");
  textColor(color::Green);
  pc::console::writeLine(rest);
}

void showScreen() {
  pc::console::clrScr();
  textColor(color::White);
  pc::console::writeLine("Quillery v1.0 by Orrinfeld");
  textColor(color::LightGreen);
  pc::console::writeLine("-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  pc::console::writeLine("");
  choiceLine('I', "nstall Quillery");
  choiceLine('U', "nInstall Quillery");
  pc::console::writeLine("");
  pc::console::write("Enter Choice : ");
}

char upCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void installerMain() {
  showScreen();
  const std::string choice = pc::console::readLine();
  switch (choice.empty() ? '\0' : upCase(choice[0])) {
    case 'I': installEntry(); break;
    case 'U': uninstallEntry(); break;
    default: break;  // anything else ends the program at once
  }
}

}  // namespace install
