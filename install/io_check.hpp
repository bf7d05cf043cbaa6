#pragma once
// Every file operation on 3RDPARTY.DAT is checked: a failure ends the program with the
// DOS error number as exit code, after one line on the console naming error and file.
#include <cstdint>
#include <string_view>

namespace install {

// `why`, when given, follows the file's name ("is not a file").
void checkIo(std::uint16_t dosError, std::string_view fileName, std::string_view why = {});

// The exit code of a typed host path that no mapped drive holds: the drive mapping, a
// setting, is what is missing.
constexpr int PathNotMapped = 1;

}  // namespace install
