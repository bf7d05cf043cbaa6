#pragma once
// The host's per-node drop file INFO.<node>: fourteen DOS text lines describing the call.
#include <cstdint>
#include <string>

#include "terminal/drop_info.hpp"

// Reads the file named by the session's drop file name into callLink.dropInfo and answers
// line 5, the minutes the caller has (its minutesLeft is only filled at shutdown). A file
// that cannot be read ends the program with the not-found message.
std::uint16_t readDropFile();

// Writes callLink.dropInfo as INFO.<node> into the current folder, replacing the file whole. A
// failure shows the same message as a failed read (the old file stays as it was) and
// answers false; the shutdown then goes on.
bool writeDropFile();

// The fourteen lines of a drop file, as read and as written back.
void parseDropLines(const std::string (&lines)[14], DropInfo& info, std::uint16_t& minutes);
void formatDropLines(const DropInfo& info, std::string (&lines)[14]);
