// The routines the door session calls besides the operations table.
#include "comm/front_end.hpp"

#include "comm/comm_layer.hpp"
#include "comm/port_driver.hpp"
#include "pc/dev.hpp"
#include "pc/hw.hpp"

// An empty reference (a local call) has no line: no carrier, no options, nothing to purge.

bool CarrierDetect(ComPortRef P) { return (ReadModemStatus(P, 0xFF) & pc::dev::msr::DCD) != 0; }

std::uint8_t ReadModemStatus(ComPortRef P, std::uint8_t KeepMask) {
  if (P == nullptr) return 0;
  // The interrupt service adds change bits to ModemStatus, so every touch of it is made
  // with interrupts off, and the caller's flag is put back rather than set.
  pc::hw::FlagState f = pc::hw::saveAndDisable();
  P->ModemStatus = comm.PortDriver.GetModemStatus(P);
  pc::hw::restoreFlags(f);
  const std::uint8_t result = P->ModemStatus;
  f = pc::hw::saveAndDisable();
  P->ModemStatus = static_cast<std::uint8_t>(P->ModemStatus & KeepMask);
  pc::hw::restoreFlags(f);
  return result;
}

void PurgeInput(ComPortRef P) {
  if (P != nullptr) comm.PortDriver.PurgeBuffers(P, true, false);
}

void PurgeOutput(ComPortRef P) {
  if (P != nullptr) comm.PortDriver.PurgeBuffers(P, false, true);
}

void ClearOption(ComPortRef P, std::uint16_t Mask) {
  if (P == nullptr) return;
  P->Options = static_cast<std::uint16_t>(P->Options & ~(Mask & ~ProtectedOptions));
}

bool OptionIsSet(ComPortRef P, std::uint16_t Mask) {
  if (P == nullptr) return false;
  return (P->Options & Mask) == Mask;
}

void SetAnsiPort(ComPortRef P) { commLink.AnsiPort = P; }

bool IsPS2Machine() {
  if (pc::hw::peekb(0xF000, 0xFFFE) > 0xFC) return false;
  pc::hw::Registers r;
  r.ax = 0xC000;
  r.es = 0;
  r.bx = 0;
  r.ptr = nullptr;
  pc::hw::intr(0x15, r);
  if (r.carry() || (r.es == 0 && r.bx == 0)) return false;
  const auto* table = static_cast<const std::uint8_t*>(r.ptr);
  if (table == nullptr) table = pc::hw::linear(r.es, r.bx);
  if (table == nullptr) return false;
  const std::uint8_t model = table[2];
  const std::uint8_t subModel = table[3];
  if ((subModel & 0x80) != 0) return false;
  return model < 0xFC || (model == 0xFC && subModel > 3);
}
