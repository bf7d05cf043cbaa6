#pragma once
// What the door session calls besides the operations table.
#include <cstdint>

#include "comm/com_port.hpp"

bool CarrierDetect(ComPortRef P);
std::uint8_t ReadModemStatus(ComPortRef P, std::uint8_t KeepMask);
void PurgeInput(ComPortRef P);
void PurgeOutput(ComPortRef P);
void ClearOption(ComPortRef P, std::uint16_t Mask);
bool OptionIsSet(ComPortRef P, std::uint16_t Mask);
void SetAnsiPort(ComPortRef P);
bool IsPS2Machine();
