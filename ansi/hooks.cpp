// The hooks the start-up installs for form feed and bell.
#include "ansi/ansi.hpp"
#include "pc/console.hpp"
#include "pc/hw.hpp"

void consoleClearWindow() { pc::console::clrScr(); }

void speakerBell() { pc::console::tone(220, 200); }
