#pragma once
// Host paths worked out as the C library sees them (not for the system's code). The
// programs do this without std::filesystem, whose locale machinery would otherwise come
// into every program's start and memory.
#include <string>
#include <string_view>
#include <vector>

namespace pc::config::detail {

// `path` made absolute against the current folder, as it is otherwise; false (and `path`
// as it is) when it is empty or the current folder can't be read.
bool absoluteHostPath(std::string_view path, std::string& out);

// `path` in normal form: "." and "name/.." taken out, separators single, ".." at the root
// dropped; "." for a path that comes to nothing.
std::string normalHostPath(std::string_view path);

// The absolute `path` with the links of the part that exists followed, and the rest
// appended, in normal form; false where the existing part can't be resolved.
bool resolvedHostPath(std::string_view path, std::string& out);

// The elements of a path in order: "/" for its root, then each name, and "" for a
// trailing separator.
std::vector<std::string> hostPathElements(std::string_view path);

}  // namespace pc::config::detail
