#pragma once
// QUILRY's main program, as the program runner calls it.

void quilryMain();
