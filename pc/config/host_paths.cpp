// Host paths: made absolute, put in normal form, their links followed.
#include "pc/config/host_paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace pc::config::detail {
namespace {

// A path as a root, its names and whether a separator ends it.
struct Parts {
  bool root = false;
  std::vector<std::string_view> names;
  bool trailing = false;
};

// Runs of slashes count as one separator: "//a//b/" gives a root, the names a and b, and a
// trailing separator. The names are views into `path`, so its characters must outlive the result.
Parts partsOf(std::string_view path) {
  Parts parts;
  parts.root = !path.empty() && path.front() == '/';
  std::size_t at = 0;
  while (at < path.size()) {
    if (path[at] == '/') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(path.find('/', at), path.size());
    parts.names.push_back(path.substr(at, end - at));
    at = end;
  }
  // A lone "/" has no names and is described by `root` alone, so joining it again doesn't double
  // the slash.
  parts.trailing = !parts.names.empty() && path.back() == '/';
  return parts;
}

std::string joined(bool root, const std::vector<std::string_view>& names, bool trailing) {
  std::string out = root ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '/';
    out += names[i];
  }
  if (trailing && !names.empty()) out += '/';
  return out;
}

bool exists(const std::string& path, bool& known) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return known = true;
  // ENOENT and ENOTDIR prove that nothing is there. After another error, such as a folder that may
  // not be searched, `known` is false and the caller must not treat the path as missing.
  known = errno == ENOENT || errno == ENOTDIR;
  return false;
}

bool realPath(const std::string& path, std::string& out) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  // `out` is set only after realpath has finished with `path`, so one string may serve as both, as
  // resolvedHostPath does with `lead`. The buffer came from realpath and is freed here.
  out = real;
  std::free(real);
  return true;
}

}  // namespace

bool absoluteHostPath(std::string_view path, std::string& out) {
  out = path;
  if (path.empty()) return false;
  if (path.front() == '/') return true;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
  out = cwd;
  // The root folder already ends in a slash and must not get a second one.
  if (out.back() != '/') out += '/';
  out += path;
  return true;
}

std::string normalHostPath(std::string_view path) {
  if (path.empty()) return {};
  const Parts parts = partsOf(path);
  std::vector<std::string_view> kept;
  bool trailing = parts.trailing;
  for (const std::string_view name : parts.names) {
    if (name == ".") {
      trailing = true;  // the separator before it stays, now at the end
    } else if (name == "..") {
      // A ".." takes away the name before it, but never another "..": "a/../b" becomes "b", while
      // "../../a" keeps both.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        trailing = true;
      } else if (parts.root) {
        trailing = true;
      } else {
        kept.push_back(name);
        trailing = false;
      }
    } else {
      kept.push_back(name);
      trailing = false;
    }
  }
  // When the last name is an ordinary one, only a slash written after it counts: "a/b" stays as it
  // is, and "a/." becomes "a/".
  if (!parts.names.empty() && parts.names.back() != "." && parts.names.back() != "..")
    trailing = parts.trailing;
  if (!kept.empty() && kept.back() == "..") trailing = false;
  std::string out = joined(parts.root, kept, trailing);
  return out.empty() ? "." : out;
}

bool resolvedHostPath(std::string_view path, std::string& out) {
  const std::string whole(path);
  bool known = false;
  if (exists(whole, known)) return realPath(whole, out);
  if (!known) return false;
  // The longest leading part that exists is resolved; what follows it is appended.
  const Parts parts = partsOf(path);
  std::string lead = parts.root ? "/" : "";
  std::size_t next = 0;
  // Stops at the first name that is missing, leaving `next` on it and `lead` holding the part that
  // exists.
  for (; next < parts.names.size(); ++next) {
    std::string longer = lead;
    if (!longer.empty() && longer.back() != '/') longer += '/';
    longer += parts.names[next];
    if (!exists(longer, known)) {
      if (!known) return false;
      break;
    }
    lead = std::move(longer);
  }
  // `lead` is empty when the first name of a relative path is missing; there is then nothing to
  // resolve, and realpath would fail on an empty string.
  if (!lead.empty() && !realPath(lead, lead)) return false;
  for (; next < parts.names.size(); ++next) {
    if (!lead.empty() && lead.back() != '/') lead += '/';
    lead += parts.names[next];
  }
  if (parts.trailing) lead += '/';
  // Normal form comes last, after the links are followed. If /home/link leads to /data/x, then
  // /home/link/new/../y, with new missing, becomes /data/x/y.
  out = normalHostPath(lead);
  return true;
}

std::vector<std::string> hostPathElements(std::string_view path) {
  const Parts parts = partsOf(path);
  std::vector<std::string> elements;
  if (parts.root) elements.emplace_back("/");
  for (const std::string_view name : parts.names) elements.emplace_back(name);
  if (parts.trailing) elements.emplace_back();
  return elements;
}

}  // namespace pc::config::detail
