#pragma once
// QUILINST: adds the module's entry to LORD's 3RDPARTY.DAT or takes it out again.

namespace install {

void installerMain();

}  // namespace install
