#pragma once
// The sysop's chat with the caller, in rows 19 to 24.

inline bool inChat = false;

void chat();
void chatNewLine(bool wrap);
