#pragma once
// The installer's questions: a path asked for until one is typed.
#include <string>
#include <string_view>

namespace install {

// Shows `prompt` and reads a path, as often as the answer is empty; the path as a DOS
// program takes it (pc::dos::typedPath). The end of the keys ends the run (exit code 0),
// with its own ending in the log.
std::string askPath(std::string_view prompt);

}  // namespace install
