// QUILINST's work on 3RDPARTY.DAT, run as the sysop runs it (menu, typed paths) on a
// scratch LORD folder: whatever the file holds, uninstalling keeps every line it does not
// remove (the last line naming the program and the menu line after it) and touches no
// file without one; installing keeps every byte there was and adds the two lines of the
// entry before the first Ctrl-Z; and uninstalling after installing gives back the lines
// there were; neither touches a byte from the first Ctrl-Z on.
//
// Input: the first byte picks install, uninstall, or both in turn; the rest is the file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "install/installer.hpp"
#include "pc/config/settings.hpp"
#include "pc/console/console.hpp"
#include "pc/console/keyboard.hpp"
#include "pc/dos.hpp"
#include "pc/dos/dos.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"

namespace fs = std::filesystem;

namespace {

const std::string Entry = "C:\\LORD\\QUIL\\QUILRY.EXE * C:\\LORD\r\n`0Q`2uillery\r\n";

const fs::path& listFile() {
  static const fs::path p = fuzz::scratchFolder() / "LORD" / "3RDPARTY.DAT";
  return p;
}

void writeFile(const std::string& bytes) {
  std::ofstream(listFile(), std::ios::binary | std::ios::trunc) << bytes;
}
std::string readFile() {
  std::ifstream f(listFile(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs QUILINST with these keys typed; false when it did not end with exit code 0.
bool quilinst(const std::string& keys) {
  while (pc::console::keyPressed()) pc::console::readKey();  // the key for a pause not shown
  pc::test::typeKeys(keys);
  return pc::run::runInProcess({}, install::installerMain) == 0;
}

// The text LORD reads, up to the first Ctrl-Z, and the rest from it on, which the
// installer keeps byte for byte.
struct Parts {
  std::string text, rest;
};
Parts split(const std::string& file) {
  const std::size_t z = file.find('\x1a');
  if (z == std::string::npos) return {file, ""};
  return {file.substr(0, z), file.substr(z)};
}

void uninstallOnce(const std::string& before) {
  if (!quilinst("U\rC:\\LORD\r "))
    fuzz::fail("uninstalling ends with exit code 0", pc::test::consoleOutput());
  const Parts parts = split(before);
  std::vector<std::string> lines = fuzz::dosTextLines(parts.text);
  std::size_t entry = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("QUILRY") != std::string::npos) entry = i + 1;
  const std::string after = readFile();
  if (entry == 0) {
    if (parts.rest.find("QUILRY") == std::string::npos) {
      if (after != before) fuzz::fail("a file without the entry is left alone");
      return;
    }
    // An entry an older installer put after the end mark goes; the text LORD reads stays.
    const std::string rest = split(after).rest;
    if (fuzz::dosTextLines(after) != lines || rest.empty() || rest.size() >= parts.rest.size() ||
        rest[0] != '\x1a')
      fuzz::fail("an entry after the end mark goes, and nothing before it", fuzz::show(after));
    return;
  }
  // A text that ran into its end mark without a line end still does, its last bytes as
  // they were.
  const bool unended = !parts.rest.empty() && !parts.text.empty() && parts.text.back() != '\n';
  const std::string piece = unended ? parts.text.substr(parts.text.rfind('\n') + 1) : "";
  // Its line: the last one, or one after them where it is a lone CR, which the lines
  // above leave out.
  const std::size_t pieceLine = !unended                                  ? 0
                                : fuzz::dosTextLines(piece).front() != "" ? lines.size()
                                                                          : lines.size() + 1;
  std::string expected;
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    if (number == entry || number == entry + 1 || number == pieceLine) continue;
    expected += lines[number - 1] + "\r\n";
  }
  if (unended && pieceLine != entry && pieceLine != entry + 1) expected += piece;
  expected += parts.rest;
  if (after != expected)
    fuzz::fail("uninstalling keeps every line it does not remove, and all from the end mark on",
               fuzz::show(after));
}

void installOnce(const std::string& file) {
  if (!quilinst("I\rC:\\LORD\rC:\\LORD\\QUIL\r"))
    fuzz::fail("installing ends with exit code 0", pc::test::consoleOutput());
  const std::string after = readFile();
  const Parts before = split(file);
  // The last line's CR LF completed first, where it lacks one.
  std::string lineEnd = "\r\n";
  if (before.text.empty() || before.text.back() == '\n') lineEnd = "";
  if (!before.text.empty() && before.text.back() == '\r') lineEnd = "\n";
  if (after != before.text + lineEnd + Entry + before.rest)
    fuzz::fail("installing only adds the entry, before the end mark",
               fuzz::show(after) + "\n" + pc::test::consoleOutput());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::once([] {
    fs::create_directories(listFile().parent_path());
    pc::config::Settings s;
    s.drive['C' - 'A'] = fuzz::scratchFolder().string();
    pc::run::reset(s);
  });
  fuzz::Input in(data, size);
  const int action = in.below(3);
  const std::string before = in.rest();
  writeFile(before);
  pc::console::clrScr();
  if (action == 0) {
    uninstallOnce(before);
  } else if (action == 1) {
    installOnce(before);
  } else {
    installOnce(before);
    const std::string installed = readFile();
    uninstallOnce(installed);
    // A last line of a lone CR was no line before; completed by the install, it is one.
    const Parts parts = split(before);
    const std::string completed =
        !parts.text.empty() && parts.text.back() == '\r' ? parts.text + "\n" : parts.text;
    const std::string after = readFile();
    if (fuzz::dosTextLines(after) != fuzz::dosTextLines(completed) ||
        split(after).rest != parts.rest)
      fuzz::fail("installing, then uninstalling, gives back the lines there were and the rest");
  }
  return 0;
}
