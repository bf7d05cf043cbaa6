#pragma once
// The names of the machine's settings: every DOORPC_ variable must be one of them, so a
// misspelt one stops the program instead of being ignored.
#include <string>
#include <string_view>

namespace pc::config {

bool knownSettingName(std::string_view name);

// The known name nearest to `name` (letters compared without regard to case, a swap of
// two neighbours counting as one edit), or "" when none is within two edits.
std::string nearestSettingName(std::string_view name);

// Looks at every variable of `environment` whose name begins with DOORPC_ in any case.
// On the first one that is not a setting, returns false and a one-line message naming it.
bool checkSettingNames(char** environment, std::string& error);

}  // namespace pc::config
