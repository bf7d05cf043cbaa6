// The operations that fill PortDriver before a driver is installed. Each reports 8905
// and leaves its var arguments as the caller had them.
#include "comm/port_driver.hpp"

namespace no_driver {
namespace {
// Writes ComStatus directly and needs no port, so the operations below can take an empty
// reference.
void noDriver() { commLink.ComStatus = comerr::NoDriver; }
}  // namespace

// The parameter types must match op::InitPort: a differing list would define an overload and leave
// the declared operation without a body.
void InitPort(ComPortRef&, std::uint8_t, std::int32_t, std::uint8_t, std::uint8_t, std::uint8_t,
              std::uint16_t, std::uint16_t, std::uint16_t) {
  noDriver();
}
void InitPortKeep(ComPortRef&, std::uint8_t, std::uint16_t, std::uint16_t) { noDriver(); }
// Frees nothing and leaves P as it was, where the FOSSIL driver's DonePort empties it.
void DonePort(ComPortRef&) { noDriver(); }
void SetLine(ComPortRef, std::int32_t, std::uint8_t, std::uint8_t, std::uint8_t) { noDriver(); }
void GetLine(ComPortRef, std::int32_t&, std::uint8_t&, std::uint8_t&, std::uint8_t&, bool) {
  noDriver();
}
void SetModem(ComPortRef, bool, bool) { noDriver(); }
void GetModem(ComPortRef, bool&, bool&) { noDriver(); }
void GetChar(ComPortRef, std::uint8_t&) { noDriver(); }
// InstallFossil keeps this slot and StartTransmit's as held, so installed over the defaults they
// still answer 8905.
void PeekChar(ComPortRef, std::uint8_t&, std::uint16_t) { noDriver(); }
void PutChar(ComPortRef, std::uint8_t) { noDriver(); }
void StartTransmit(ComPortRef) { noDriver(); }
bool CharReady(ComPortRef) {
  noDriver();
  return false;
}
// A loop that waits for true must also look at ComStatus, or it does not end while this operation
// is installed.
bool TransmitReady(ComPortRef) {
  noDriver();
  return false;
}
void SendBreak(ComPortRef) { noDriver(); }
void ActivatePort(ComPortRef, bool) { noDriver(); }
void DeactivatePort(ComPortRef, bool) { noDriver(); }
void SavePortState(ComPortRef, PortState&) { noDriver(); }
void RestorePortState(ComPortRef, PortState&) { noDriver(); }
std::uint8_t GetLineStatus(ComPortRef) {
  noDriver();
  return 0;
}
// ReadModemStatus stores this 0 in the port's ModemStatus, so the DCD bit is clear and
// CarrierDetect answers false.
std::uint8_t GetModemStatus(ComPortRef) {
  noDriver();
  return 0;
}
void SetHWFlow(ComPortRef, bool, std::uint16_t, std::uint16_t, std::uint16_t) { noDriver(); }
// The FOSSIL driver also answers 0 when flow control is off; only ComStatus tells the two apart.
std::uint8_t HWFlowState(ComPortRef) {
  noDriver();
  return 0;
}
void SetSWFlow(ComPortRef, bool, std::uint16_t, std::uint16_t, std::uint8_t) { noDriver(); }
std::uint8_t SWFlowState(ComPortRef) {
  noDriver();
  return 0;
}
void SetFlowChars(ComPortRef, std::uint8_t, std::uint8_t, bool) { noDriver(); }
void GetBufferStatus(ComPortRef, std::uint16_t&, std::uint16_t&, std::uint16_t&, std::uint16_t&) {
  noDriver();
}
void PurgeBuffers(ComPortRef, bool, bool) { noDriver(); }
void SetUart(std::uint8_t, std::uint16_t, std::uint8_t, std::uint8_t) { noDriver(); }
}  // namespace no_driver
