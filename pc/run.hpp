#pragma once
// The face of pc/run/: running a PC program, its boot, the runner, its report and the
// DOORPC_LOG line.
#include "pc/run/machine.hpp"
#include "pc/run/report.hpp"
#include "pc/run/run_report.hpp"
