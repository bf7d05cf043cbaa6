#pragma once
// The face of pc/line/, the caller's line and its backends. The system's code calls
// nothing here: it reaches the caller through a UART's ports or the FOSSIL's int 14h
// (pc/dev), as a DOS program reaches a modem, so this face declares nothing. The floors
// above open lines through pc/line/line.hpp.
