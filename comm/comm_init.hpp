#pragma once
// Start-up and exit of the communications layer.

// Runs once at program start, before the door session: resets the local ANSI interpreter
// and sets its hooks, prepares the UART interrupt entries, fills PortDriver with the
// no-driver operations, empties PortTable, chains CommExit into the exit procedures, sets
// AnsiReply and points the timers at the BIOS tick count.
void CommInit();

// The exit procedure: puts back the one it replaced, then closes every port still in
// PortTable through that port's own DoneProc.
void CommExit();

// Writes the no-driver operation into every PortDriver slot but GotError.
void InstallDefaults();
