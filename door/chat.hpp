#pragma once
// The sysop's chat with the caller, in rows 19 to 24.

struct SysopChat {
  bool inChat = false;  // F2 has opened a chat that has not ended yet
};

inline SysopChat sysopChat;

void chat();
void chatNewLine(bool wrap);
