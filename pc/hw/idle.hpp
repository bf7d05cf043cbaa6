#pragma once
// Idle: one poll() on the keyboard and every line until input arrives, a device's
// deadline passes, or one tick at most goes by. int 28h, int 2Fh AX=1680h and the
// DESQview pause come here.

namespace pc::hw {

void idle();  // a delivery point

}  // namespace pc::hw
