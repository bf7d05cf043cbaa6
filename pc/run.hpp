#pragma once
// The face of pc/run/: Running a PC program: boot, the runner, its report and the DOORPC_LOG line.
#include "pc/run/machine.hpp"
#include "pc/run/report.hpp"
#include "pc/run/run_report.hpp"
