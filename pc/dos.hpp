#pragma once
// The face of pc/dos/: the command line, the exit chain and halt, and files by DOS names
// with DOS errors.
#include "pc/dos/dos.hpp"
