#pragma once
// The face of pc/run/: running a PC program, and the report of how its call went (the
// sysop's line and the DOORPC_LOG line).
#include "pc/run/machine.hpp"
#include "pc/run/report.hpp"
