// Wiring of the COM ports and the FOSSIL from the settings.
#include "pc/internal.hpp"

namespace pc::detail {

bool serialBoot(const Settings&, std::string&) { return true; }
void serialShutdown() {}
void serialReset() {}
void dropAllCarriers() {}

}  // namespace pc::detail
