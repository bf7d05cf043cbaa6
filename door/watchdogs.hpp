#pragma once
// The exits that end a call which must not go on. None returns.

[[noreturn]] void timeLimitExit();
[[noreturn]] void carrierExit();
[[noreturn]] void keyboardTimeoutExit();
