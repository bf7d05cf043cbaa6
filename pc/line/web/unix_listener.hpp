#pragma once
// A Unix socket for the proxy in front of a ws: line: mode 0660, a stale one from a run
// that died replaced, a live one left to its program.
#include <sys/types.h>

#include <string>

namespace pc::line::web {

// Listening at PATH, or -1 with a message; `inode` is the socket file's.
int unixListener(const std::string& path, ino_t& inode, std::string& error);

// Removes the socket file at PATH if it is still the one that was made.
void removeUnixListener(const std::string& path, ino_t inode);

}  // namespace pc::line::web
