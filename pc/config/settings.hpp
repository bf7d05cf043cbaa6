#pragma once
// The emulated PC's settings, read once from the environment at start (DOORPC_*).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace pc::config {

enum class DosKind { Dos5, Dos3, Dos6, Nt, Win3, Os2, Desqview };
enum class VideoKind { Color, Mono, Cga, Mda, Color50 };
enum class ConsoleKind { Tty, Stream, None };
enum class UartKind { U8250B, U16450, U16550, U16550A };

struct Settings {
  std::array<std::string, 8> com;  // DOORPC_COM1..8 as given; empty = not wired
  bool fossil = true;
  UartKind uart = UartKind::U16550A;
  DosKind dos = DosKind::Dos5;
  VideoKind video = VideoKind::Color;
  std::optional<std::uint32_t> clockStart;  // tick count at start; unset = real time
  double clockRate = 1.0;
  std::array<std::string, 26> drive;   // DOORPC_DRIVE_C..Z host folders; empty = unmapped
  std::optional<ConsoleKind> console;  // unset = chosen from the terminal
  std::string keys;                    // DOORPC_KEYS
  std::string screen;                  // DOORPC_SCREEN
  std::string log;                     // DOORPC_LOG: a line per run is appended there
};

// Parses the environment. On a value that cannot be honoured, returns false and a
// one-line message naming the variable.
bool readSettings(Settings& out, std::string& error);

// The settings the machine runs with.
const Settings& settings();

namespace core {
void setSettings(const Settings& s);  // at boot
}

}  // namespace pc::config
