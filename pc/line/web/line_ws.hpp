#pragma once
// The browser caller's line: the page served over HTTP, the caller on its WebSocket.
#include <memory>
#include <string>

#include "pc/line/line.hpp"

namespace pc::line {

// "ws:h:p" or "ws:unix:PATH": serves the caller's page there from now on; the caller is
// the first browser that opens its WebSocket with the call's key once the program opens
// the port (Line::awaitFarSide). On failure nullptr and a message without the variable's
// name.
std::unique_ptr<Line> openWsLine(const std::string& arg, const LineOptions& options,
                                 std::string& error);

// The address of a ws: line in form alone (HOST:PORT or unix:PATH); false with a message.
bool checkWebAddress(const std::string& arg, std::string& error);

// An option of the web line's own (LineOptions::web): key=, url=, host=, proxy=.
inline bool isWebOption(const std::string& opt) {
  for (const char* name : {"key=", "url=", "host=", "proxy="})
    if (opt.rfind(name, 0) == 0) return true;
  return false;
}

}  // namespace pc::line
