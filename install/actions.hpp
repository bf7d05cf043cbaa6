#pragma once
// The installer's two jobs, each asking for its paths and then doing its file work.

namespace install {

void installEntry();    // appends the entry to 3RDPARTY.DAT
void uninstallEntry();  // takes the entry out of 3RDPARTY.DAT again

}  // namespace install
