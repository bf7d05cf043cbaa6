#pragma once
// The serial half's boot and shutdown (not for the system's code): io, 8259s, UARTs,
// FOSSIL and lines, from the settings.
#include <string>

#include "pc/config/settings.hpp"

namespace pc::dev::detail {

// serialBoot wires DOORPC_COMn and the FOSSIL; false with a one-line message naming the
// variable when a setting cannot be honoured.
bool serialBoot(const config::Settings& s, std::string& error);
// The DOORPC_COMn values' form alone (backend, address, port, options), opening nothing:
// false with the same kind of message as serialBoot.
bool checkSerialSettings(const config::Settings& s, std::string& error);
void serialShutdown();   // flush and close every line; idempotent
void serialReset();      // no devices, no FOSSIL (tests)
void dropAllCarriers();  // SIGHUP

}  // namespace pc::dev::detail
