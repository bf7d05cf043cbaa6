#pragma once
// Every program-wide record of QUILRY, from the ANSI interpreter's up to the player file's,
// put back as it is at program start: what a fresh run in the same process needs.

void resetProgramState();
