#pragma once
// The face of pc/config/, the settings. The system's code calls nothing here: it meets the
// settings only in what the PC it runs on does (the chip at a port, the DOS detection
// finds, the drives), so this face declares nothing. The floors above read the settings
// from pc/config/settings.hpp.
