#pragma once
// The table of port operations. One driver's operations are installed at a time; every
// operation but SetUart takes the port it works on first. Characters are bytes.
#include <cstdint>

#include "comm/com_port.hpp"
#include "comm/port_ops.hpp"

// One code pointer a slot, in the list's order.
struct PortDriverTable {
#define COMM_TABLE_SLOT(who, name, result, parameters) op::name* name;
  COMM_PORT_OPERATIONS(COMM_TABLE_SLOT)
#undef COMM_TABLE_SLOT
};

#define COMM_COUNT_SLOT(who, name, result, parameters) +1
constexpr int PortDriverSlots = 0 COMM_PORT_OPERATIONS(COMM_COUNT_SLOT);
#undef COMM_COUNT_SLOT
static_assert(sizeof(PortDriverTable) == PortDriverSlots * sizeof(op::DonePort*),
              "one code pointer a slot and nothing else");

// The GotError common to both drivers: ComStatus := Code.
op::GotError GotError;

// The operations that fill the table before a driver is installed: each sets ComStatus
// to 8905 and touches none of its var arguments; those with a result answer 0. There is
// no no-driver GotError: the common one serves from the start.
namespace no_driver {
COMM_DECLARE_OPERATIONS(FULL)
}  // namespace no_driver

// The table with the no-driver operation in every slot but GotError.
constexpr PortDriverTable noDriverTable(op::GotError* gotError) {
  const struct { op::GotError* GotError; } held{gotError};
#define COMM_NO_DRIVER_SLOT(who, name, result, parameters) \
  .name = COMM_SLOT(NODRIVER, who, no_driver, name, held),
  return {COMM_PORT_OPERATIONS(COMM_NO_DRIVER_SLOT)};
#undef COMM_NO_DRIVER_SLOT
}
