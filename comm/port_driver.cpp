// The operations table, the drivers' common GotError and the installer of the no-driver
// operations.
#include "comm/port_driver.hpp"

#include "comm/comm_init.hpp"
#include "comm/comm_layer.hpp"

void GotError(ComPortRef, std::uint16_t Code) { commLink.ComStatus = Code; }

void InstallDefaults() { comm.PortDriver = noDriverTable(comm.PortDriver.GotError); }
