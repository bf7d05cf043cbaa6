#pragma once
// Files replaced whole, and the DOS errors of host failures (not for the system's code).
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/dos/dos.hpp"

namespace pc::dos::detail {

std::uint16_t dosErrorOf(int hostErrno, std::uint16_t otherwise);  // the DOS error for errno
std::string folderOf(const std::string& path);  // "a/b" -> "a", "b" -> ".", "/b" -> "/"
// Where a file replaced whole goes: `path` itself, or the file its chain of symbolic links
// ends at. `exists` tells whether that is there already.
bool replacementTarget(const std::string& path, std::string& target, bool& exists, int& hostErrno);
// Whether a file of this name has room in its folder for the hidden name of its new file.
bool newFileNameFits(const std::string& name);
// A file being written whole (File::replace on a host path): into a new file that takes
// the target's place at the end, or, where a new file could not stand as the old one
// stood, and for devices, FIFOs and terminals, into the target itself.
struct Replacement {
  int fd = -1;
  std::string target;     // the file the name leads to
  std::string newPath;    // the new file's name, once it has one
  bool unnamed = false;   // the new file has no name yet (linked in at the end)
  bool copyOld = false;   // the new file starts as a copy of the old (copyOldContents)
  bool inPlace = false;   // written into the target itself
  bool cutAtEnd = false;  // in place: what the old file has beyond the new end goes
  bool flush = false;     // in place: flushed to the disk at the end
};
// A file the program may not write is refused with its DOS error, as DOS refuses it.
std::uint16_t openForReplacement(const std::string& path, bool keepContents, Replacement& r);
std::uint16_t copyOldContents(const Replacement& r);
// Flushes and closes, then puts the new file in the target's place; on failure removes
// the new file. 0 or the DOS error.
std::uint16_t finishReplacement(Replacement& r);
void dropReplacement(Replacement& r);                 // closes; a new file is removed
bool writeAll(int fd, const char* p, std::size_t n);  // false with errno set
// A stop request (SIGTERM, SIGINT) that came during a long file operation halts here,
// unless a SignalHold lives.
void actOnStopRequests();

}  // namespace pc::dos::detail

namespace pc::dos {

// What a File holds of its replacement.
struct File::Replacing : detail::Replacement {};

}  // namespace pc::dos
