#pragma once
// The calls that run up the layers, set once at start-up by the program entry: the key
// wait and the colour-code output into the door session (terminal/door_hooks.hpp), the
// door session into the player's record (door/record_hooks.hpp).

void installHooks();
