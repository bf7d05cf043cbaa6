#pragma once
// LORD's 3RDPARTY.DAT as one run of the installer finds it: its name looked up once, so
// every later open names the same file, and read only when it is what a LORD list can be.
#include <cstdint>
#include <string>

#include "pc/dos.hpp"

namespace install {

// Far more than any LORD list of modules holds; a larger file is no such list.
constexpr std::uint64_t MaxListBytes = 1024 * 1024;

// The file `fileName` (a DOS name) stands for; a failure ends the program as checkIo does.
std::string findModuleList(const std::string& fileName);
// The list's bytes, read whole. A device, FIFO or terminal (error 5) or a file larger than
// MaxListBytes (error 8) ends the program with a line that says so.
std::string readModuleList(const std::string& list, const std::string& fileName);
// Ends the program (error 8) when `bytes` of the list are more than MaxListBytes.
void checkListSize(std::uint64_t bytes, const std::string& fileName);

// The list as LORD reads it: its text up to the first Ctrl-Z (a DOS editor's end mark,
// where a DOS reader stops), and the rest from that Ctrl-Z on, kept as it is.
struct ListParts {
  std::string text;
  std::string rest;
};
ListParts splitAtEndMark(const std::string& bytes);

}  // namespace install
