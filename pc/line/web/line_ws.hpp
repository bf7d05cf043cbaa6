#pragma once
// The browser caller's line: the page served over HTTP, the caller on its WebSocket.
#include <memory>
#include <string>

#include "pc/line/line.hpp"

namespace pc::line {

// "ws:h:p": serves the caller's page there from now on; the caller is the first browser
// that opens its WebSocket once the program opens the port (Line::awaitFarSide). On
// failure nullptr and a message without the variable's name.
std::unique_ptr<Line> openWsLine(const std::string& arg, const LineOptions& options,
                                 std::string& error);

}  // namespace pc::line
