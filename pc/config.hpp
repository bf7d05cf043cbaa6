#pragma once
// The face of pc/config/: the settings, read from the environment once, checked and named;
// the sysop's messages.
#include "pc/config/setting_checks.hpp"
#include "pc/config/setting_names.hpp"
#include "pc/config/settings.hpp"
#include "pc/config/sysop_stream.hpp"
