#pragma once
// The face of pc/dos/: DOS and the BIOS services, the command line, the exit chain and
// halt, files by DOS names with DOS errors, the services on their vectors.
#include "pc/dos/dos.hpp"
#include "pc/dos/replace.hpp"
#include "pc/dos/services.hpp"
