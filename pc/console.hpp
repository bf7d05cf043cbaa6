#pragma once
// The face of pc/console/: the text screen and window, the keyboard, the speaker, as the
// system's code uses them.
#include "pc/console/console.hpp"
#include "pc/console/keyboard.hpp"
#include "pc/console/speaker.hpp"
