#pragma once
// What the program runs under (DESQview, Windows, OS/2, an NT DOS box, DOS), giving up the
// time slice accordingly, and the video queries behind the cursor shape.
#include <cstdint>

namespace envkind {
constexpr std::uint8_t Dos = 0;  // before DOS 5, or not recognised
constexpr std::uint8_t Desqview = 1;
constexpr std::uint8_t Windows = 2;
constexpr std::uint8_t Os2 = 3;
constexpr std::uint8_t WindowsNt = 4;
constexpr std::uint8_t Dos5 = 5;
}  // namespace envkind

// What the detection found, one record for the whole program.
struct Environment {
  std::uint8_t environmentKind = envkind::Dos;
  bool os2Flag = false;
  bool desqviewFlag = false;
  bool windowsFlag = false;
  bool ntFlag = false;
  std::uint16_t dosMajorVersion = 0;
  std::uint16_t os2Marker = 0;  // 1: DOS says major 10, 2: major 20
  bool desqviewApi = false;     // the late check found DESQview
};

inline Environment environment;

void detectMultitasker();
std::uint16_t detectDesqviewApi();  // DESQview's version, 0 when absent
void giveUpTimeSlice();

// A DESQview API call of function f, on DESQview's stack.
void desqviewCall(std::uint16_t f);

bool isEgaOrBetter();
std::uint8_t adapterClass();  // 0 mono, 1 CGA, 2 EGA/VGA mono, 3 EGA/VGA colour
std::uint8_t characterHeight();
void restoreCursorShape();
