#pragma once
// Files replaced whole, and the DOS errors of host failures (not for the system's code).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct stat;

#include "pc/dos/dos.hpp"

namespace pc::dos::detail {

std::uint16_t dosErrorOf(int hostErrno, std::uint16_t otherwise);  // the DOS error for errno

// ---- names ----
// Opens what a DOS name stands for (flags without O_CREAT; with `create`, a name found
// nowhere is created as given): the name as written first, and only where it is not there
// each folder on the way, looked at once. -1 with the DOS error otherwise.
int openName(std::string_view dosName, int flags, bool create, std::uint16_t& err);
// The host path of a DOS name as written, no folder looked at.
std::uint16_t writtenPath(std::string_view dosName, std::string& out);
// Each name in an open folder, in directory order, until `take` answers false; false with
// errno set when the folder could not be read.
bool forEachEntry(int dirFd, const std::function<bool(std::string_view)>& take);
// Run as root, a symbolic link that another user could have planted is not followed: one
// owned by a user other than root in a folder that user may write (the kernel's
// protected_symlinks rule, for every such folder rather than only sticky ones). 0, or 5
// with the refusal said, for the link at `path`.
std::uint16_t checkLink(const std::string& path);
bool plantedLink(const struct stat& link, const struct stat& folder);
// What a refused opening says beyond its DOS error (see whyRefused): said while a name is
// looked up, kept for the name when its opening fails.
void refuseNoFile(const std::string& path, const struct stat& st);
void refuseTooManyLinks(const std::string& path);
// Run as root, whether the link at `path` (its lstat) is one not followed; said if so.
bool linkRefused(const std::string& path, const struct stat& link);
void startLookUp();
void endLookUp(std::string_view name, bool refused);
// Why the last opening of a file by this name (as the program named it) was refused, where
// its DOS error alone does not say it, for the sysop's line: "/srv/bbs/LORD/INFO.1 is not a
// file (a FIFO)", a link not followed, too many links; "" when nothing more is known.
std::string whyRefused(std::string_view name);
// A name as the sysop's messages show it, in one style: a DOS name as it is, a host path
// with slashes (".\\INFO.1" is "./INFO.1").
std::string shownName(std::string_view name);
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
  int dir = -1;           // the target's folder, where it could be opened
  unsigned mode = 0;      // the old file's permission bits (07777), put back at the end
};
// A file the program may not write is refused with its DOS error, as DOS refuses it.
// With `createMissing` false, a name with nothing there is error 2 rather than a new file.
std::uint16_t openForReplacement(const std::string& path, bool keepContents, Replacement& r,
                                 bool createMissing = true);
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
