// The DOS name of a typed host path, under the drive letter whose folder holds it.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/config/host_paths.hpp"
#include "pc/config/setting_checks.hpp"
#include "pc/config/settings.hpp"
#include "pc/dos/dos.hpp"

namespace pc::dos {
namespace {

// Finds the DOS name of a host path by testing it against the folder mapped to each drive letter.
// typedPath tidies the typed text and expands a leading ~; dosNameOf then resolves the path and
// each mapped folder in the same way, splits both into components and compares them in order. A
// name that already starts with a drive letter skips the host lookup. Settings are read anew on
// each call, and no state is kept here between calls.
bool hasDriveLetter(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// The path as the host resolves it (links of the part that exists followed, "." and ".."
// taken out), without a trailing separator.
std::string resolved(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  std::string path, real;
  // Each failure falls back one step: with no absolute form the text is used as given, and with no
  // resolved form the absolute path is.
  if (!config::detail::absoluteHostPath(text, path)) return config::detail::normalHostPath(text);
  return config::detail::normalHostPath(config::detail::resolvedHostPath(path, real) ? real : path);
}

// The folder holding `path` (in normal form), for a message.
std::string parentOf(const std::string& path) {
  // Only the separator goes here: "/a/b/" gives "/a/b", while "/a/b" gives "/a" and "/a" gives
  // "/".
  if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// The components of `path` below `root`; false when it is not at or under root.
bool below(const std::vector<std::string>& root, const std::vector<std::string>& path,
           std::string& rest) {
  // Whole components are compared, so a root of /srv/game does not hold /srv/games/x. With root
  // /srv/game, the path /srv/game/data/x gives data\x, and the root itself gives an empty rest.
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (p == path.end() || *r != *p) return false;
  }
  rest.clear();
  for (; p != path.end(); ++p) {
    if (p->empty()) continue;
    if (!rest.empty()) rest += '\\';
    rest += *p;
  }
  return true;
}

}  // namespace

std::string typedPath(std::string_view typed) {
  while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t')) typed.remove_prefix(1);
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.remove_suffix(1);
  std::string path(typed);
  if (hasDriveLetter(path)) {
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  if (path == "~" || path.rfind("~/", 0) == 0 || path.rfind("~\\", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      const passwd* me = ::getpwuid(::geteuid());
      home = me != nullptr ? me->pw_dir : nullptr;
    }
    // substr(1) drops only the ~, so with a home of /home/me, ~/game becomes /home/me/game. With
    // no home found the ~ stays as typed.
    if (home != nullptr && *home != '\0') path = std::string(home) + path.substr(1);
  }
  return path;
}

bool dosNameOf(std::string_view name, std::string& dosName, std::string& why) {
  if (hasDriveLetter(name) || name.empty()) {
    dosName = name;
    return true;
  }
  const std::string path = resolved(std::string(name));
  const std::vector<std::string> pathElements = config::detail::hostPathElements(path);
  const config::Settings& s = config::settings();
  std::size_t bestDepth = 0;
  bool found = false, anyMapped = false;
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const std::string& folder = s.drive[static_cast<std::size_t>(letter - 'A')];
    if (folder.empty()) continue;
    anyMapped = true;
    const std::vector<std::string> root = config::detail::hostPathElements(resolved(folder));
    std::string rest;
    if (!below(root, pathElements, rest)) continue;
    const std::size_t depth = root.size();
    // On equal depth the earlier letter stays. With C on /srv and D on /srv/game, /srv/game/x is
    // first C:\game\x, then D:\x, as the root of D is deeper.
    if (found && depth <= bestDepth) continue;  // the closest folder wins
    found = true;
    bestDepth = depth;
    dosName = std::string(1, letter) + ":\\" + rest;
  }
  if (found) return true;
  const std::string shown = config::detail::shownValue(name);
  const std::string parent = parentOf(path);
  why = anyMapped ? shown +
                        ": no DOORPC_DRIVE_x holds this folder; LORD needs its DOS name "
                        "(set one to a folder above it)"
                  : shown +
                        ": no drive is mapped; LORD needs its DOS name (set DOORPC_DRIVE_C, e.g. "
                        "DOORPC_DRIVE_C=" +
                        config::detail::shownValue(parent) + ")";
  return false;
}

}  // namespace pc::dos
