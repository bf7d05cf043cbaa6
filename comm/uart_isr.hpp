#pragma once
// The UART interrupt service: eight entries, one per interrupt entry slot, each serving
// the port in the PortTable entry of the same number.
#include <array>
#include <cstdint>

#include "comm/com_port.hpp"
#include "pc/hw.hpp"

constexpr int IsrSlots = 8;

// Fills IsrEntries and frees every slot (CommInit).
void SetupIsrEntries();

// The service body for entry k.
void UartIsr(int k);

// Sends the next byte of P's transmit ring if flow control allows; never with an empty ring.
void TransmitNext(ComPortRef P);
// Waits for the transmit holding register to empty and writes Byte, ahead of the ring.
void SendNow(ComPortRef P, std::uint8_t Byte);
