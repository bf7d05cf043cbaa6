#pragma once
// Checks of the settings beyond their form (not for the system's code).
#include <string>
#include <string_view>

namespace pc::config::detail {

// A setting's value in a message: cut to a readable length (shown_value.cpp).
std::string shownValue(std::string_view value);

}  // namespace pc::config::detail
