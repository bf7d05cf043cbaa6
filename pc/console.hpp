#pragma once
// The face of pc/console/: the sysop's console, its screen model shown on the terminal or
// streamed, the keyboard and its key decoder, the speaker.
#include "pc/console/console.hpp"
#include "pc/console/console_host.hpp"
#include "pc/console/display.hpp"
#include "pc/console/key_decoder.hpp"
#include "pc/console/keyboard.hpp"
#include "pc/console/speaker.hpp"
