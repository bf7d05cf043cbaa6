#pragma once
// The form of this module's entry in LORD's list of in-game modules, 3RDPARTY.DAT: a
// command line for LORD to run, then the menu text LORD shows.
#include <string>
#include <string_view>

namespace install {

// Any line holding this (case-sensitive) is taken for our command line.
constexpr std::string_view EntryMarker = "QUILRY";
constexpr std::string_view MenuText = "`0Q`2uillery";

// LORD puts the node number in place of the asterisk when it starts the module.
inline std::string entryCommandLine(std::string_view moduleDir, std::string_view lordDir) {
  std::string line(moduleDir);
  line += "\\QUILRY.EXE * ";
  line += lordDir;
  return line;
}

// The paths are used as typed: a trailing backslash gives two in a row, left as it is. A
// host path (no drive letter) goes on with a slash, so its messages show one style.
inline std::string moduleListName(std::string_view lordDir) {
  const bool dosPath = lordDir.size() >= 2 && lordDir[1] == ':';
  std::string name(lordDir);
  name += dosPath ? "\\3rdparty.dat" : "/3rdparty.dat";
  return name;
}

}  // namespace install
