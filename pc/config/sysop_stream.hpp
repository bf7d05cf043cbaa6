#pragma once
// Lines for the sysop (not for the system's code).
#include <string>

namespace pc::config::detail {

// Standard error, unless it is the caller's connection (a stdio line whose standard
// output is the same file, or an inherited descriptor that is): then nothing. Decided
// from the environment before any line is opened.
void decideSysopStream();
void sysopMessage(const std::string& line);

}  // namespace pc::config::detail
