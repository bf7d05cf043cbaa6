#pragma once
// The face of pc/web/: the ws: line, a browser caller served its own terminal page (built
// only where its libraries and the page's parts were found).
#include "pc/web/line_ws.hpp"
