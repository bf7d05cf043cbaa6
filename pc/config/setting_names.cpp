// The table of setting names and the check of the environment against it.
#include "pc/config/setting_names.hpp"

#include <algorithm>
#include <vector>

#include "pc/config/ascii_case.hpp"
#include "pc/config/setting_checks.hpp"

namespace pc::config {
namespace {

// Checks the environment for misspelt settings against a table of accepted names that is built
// once, on first use. The prefix is matched in any case but a whole name only exactly, so a
// setting written in small letters is refused, with the proper spelling suggested. The check ends
// at the first unknown name, and an edit distance over the same table supplies the suggestion.
constexpr std::string_view Prefix = "DOORPC_";
constexpr std::size_t MaxDistance = 2;

const std::vector<std::string>& names() {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> t;
    for (int n = 1; n <= 8; ++n) t.push_back("DOORPC_COM" + std::to_string(n));
    for (const char* name :
         {"DOORPC_FOSSIL", "DOORPC_UART", "DOORPC_DOS", "DOORPC_VIDEO", "DOORPC_CLOCK",
          "DOORPC_CONSOLE", "DOORPC_KEYS", "DOORPC_SCREEN", "DOORPC_LOG"})
      t.emplace_back(name);
    for (char d = 'C'; d <= 'Z'; ++d) t.push_back(std::string("DOORPC_DRIVE_") + d);
    return t;
  }();
  return table;
}

using detail::asciiUpper;

// Edits between a and b: insert, delete, change, or swap two neighbours.
std::size_t distance(std::string_view a, std::string_view b) {
  // d[i][j] is the fewest edits that turn the first i letters of `a` into the first j of `b`, so
  // the last cell is the answer.
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = asciiUpper(a[i - 1]) == asciiUpper(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap of neighbours costs one edit on top of the cell two back in both directions:
      // DOORPC_CMO1 is 1 away from DOORPC_COM1, not 2.
      if (i > 1 && j > 1 && asciiUpper(a[i - 1]) == asciiUpper(b[j - 2]) &&
          asciiUpper(a[i - 2]) == asciiUpper(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

bool hasPrefix(std::string_view name) {
  if (name.size() < Prefix.size()) return false;
  for (std::size_t i = 0; i < Prefix.size(); ++i)
    if (asciiUpper(name[i]) != Prefix[i]) return false;
  return true;
}

}  // namespace

bool knownSettingName(std::string_view name) {
  const auto& t = names();
  return std::find(t.begin(), t.end(), name) != t.end();
}

std::string nearestSettingName(std::string_view name) {
  std::string best;
  // Starting one above the limit lets only distances of 0 to 2 through. On a tie the earlier table
  // entry stays: DOORPC_COM9 is one edit from all eight ports and gets DOORPC_COM1.
  std::size_t bestDistance = MaxDistance + 1;
  for (const std::string& known : names()) {
    const std::size_t d = distance(name, known);
    if (d < bestDistance) {
      bestDistance = d;
      best = known;
    }
  }
  return best;
}

bool checkSettingNames(char** environment, std::string& error) {
  if (environment == nullptr) return true;
  for (char** e = environment; *e != nullptr; ++e) {
    std::string_view entry(*e);
    // An entry without '=' is taken whole as the name, since find then gives npos.
    const std::string_view name = entry.substr(0, entry.find('='));
    if (!hasPrefix(name) || knownSettingName(name)) continue;
    error = detail::shownValue(name) + ": unknown setting";
    if (const std::string near = nearestSettingName(name); !near.empty())
      error += " (did you mean " + near + "?)";
    return false;
  }
  return true;
}

}  // namespace pc::config
