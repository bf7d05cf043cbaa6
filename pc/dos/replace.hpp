#pragma once
// Files replaced whole, and the DOS errors of host failures (not for the system's code).
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::detail {

std::uint16_t dosErrorOf(int hostErrno, std::uint16_t otherwise);  // the DOS error for errno
std::string folderOf(const std::string& path);  // "a/b" -> "a", "b" -> ".", "/b" -> "/"
// Where a file replaced whole goes: `path` itself, or the file its chain of symbolic links
// ends at. `exists` tells whether that is there already.
bool replacementTarget(const std::string& path, std::string& target, bool& exists, int& hostErrno);
// The file replacement of File::replace on a host path: a descriptor to write to; for a
// regular file or a new name, the new file's path (empty when written in place).
std::uint16_t openForReplacement(const std::string& path, bool keepContents, int& fd,
                                 std::string& newPath, std::string& target);
// Flushes and closes fd, then renames newPath over target (nothing more when newPath is
// empty); on failure removes newPath. 0 or the DOS error.
std::uint16_t finishReplacement(int fd, const std::string& newPath, const std::string& target);
void dropReplacement(int fd, const std::string& newPath);  // closes and removes the new file
bool writeAll(int fd, const char* p, std::size_t n);       // false with errno set

}  // namespace pc::detail
