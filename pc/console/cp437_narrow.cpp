// Code page 437 for a terminal without Unicode: each glyph as the VT100 line-drawing
// character that draws it (by the letter curses names it with) or, where there is none,
// an ASCII look-alike.
#include "pc/console/cp437_narrow.hpp"

#include <array>

namespace pc::console {
namespace {

constexpr NarrowGlyph L(char letter) { return {letter, true}; }
constexpr NarrowGlyph A(char ascii) { return {ascii, false}; }

// 00-1F: the PC font's symbols; 7F the house.
constexpr std::array<NarrowGlyph, 32> Low = {
    A(' '), A('@'), A('@'), A('*'), L('`'), A('*'), A('*'), L('~'),  // 00  ☺☻♥♦♣♠•
    A('#'), A('o'), A('o'), A('o'), A('+'), A('d'), A('d'), A('*'),  // 08 ◘○◙♂♀♪♫☼
    L('+'), L(','), A('|'), A('!'), A('P'), A('S'), A('_'), A('|'),  // 10 ►◄↕‼¶§▬↨
    L('-'), L('.'), L('+'), L(','), A('L'), A('-'), A('^'), A('v'),  // 18 ↑↓→←∟↔▲▼
};

// 80-FF: letters, the box and block characters, Greek and mathematics.
constexpr std::array<NarrowGlyph, 128> High = {
    A('C'), A('u'), A('e'), A('a'), A('a'), A('a'), A('a'), A('c'),  // 80 Çüéâäàåç
    A('e'), A('e'), A('e'), A('i'), A('i'), A('i'), A('A'), A('A'),  // 88 êëèïîìÄÅ
    A('E'), A('a'), A('A'), A('o'), A('o'), A('o'), A('u'), A('u'),  // 90 ÉæÆôöòûù
    A('y'), A('O'), A('U'), A('c'), L('}'), A('Y'), A('P'), A('f'),  // 98 ÿÖÜ¢£¥₧ƒ
    A('a'), A('i'), A('o'), A('u'), A('n'), A('N'), A('a'), A('o'),  // A0 áíóúñÑªº
    A('?'), A('-'), A('-'), A('/'), A('/'), A('!'), A('<'), A('>'),  // A8 ¿⌐¬½¼¡«»
    L('h'), L('a'), L('a'), L('x'), L('u'), L('u'), L('u'), L('k'),  // B0 ░▒▓│┤╡╢╖
    L('k'), L('u'), L('x'), L('k'), L('j'), L('j'), L('j'), L('k'),  // B8 ╕╣║╗╝╜╛┐
    L('m'), L('v'), L('w'), L('t'), L('q'), L('n'), L('t'), L('t'),  // C0 └┴┬├─┼╞╟
    L('m'), L('l'), L('v'), L('w'), L('t'), L('q'), L('n'), L('v'),  // C8 ╚╔╩╦╠═╬╧
    L('v'), L('w'), L('w'), L('m'), L('m'), L('l'), L('l'), L('n'),  // D0 ╨╤╥╙╘╒╓╫
    L('n'), L('j'), L('l'), L('0'), L('0'), L('0'), L('0'), L('0'),  // D8 ╪┘┌█▄▌▐▀
    A('a'), A('B'), A('G'), L('{'), A('E'), A('s'), A('u'), A('t'),  // E0 αßΓπΣσµτ
    A('F'), A('O'), A('O'), A('d'), A('8'), A('o'), A('e'), A('n'),  // E8 ΦΘΩδ∞φε∩
    A('='), L('g'), L('z'), L('y'), A('('), A(')'), A('/'), A('~'),  // F0 ≡±≥≤⌠⌡÷≈
    L('f'), A('.'), A('.'), A('v'), A('n'), A('2'), A('#'), A(' '),  // F8 °∙·√ⁿ²■
};

}  // namespace

NarrowGlyph cp437ToNarrow(std::uint8_t byte) {
  if (byte < 0x20) return Low[byte];
  if (byte == 0x7F) return A('^');
  if (byte < 0x80) return A(static_cast<char>(byte));
  return High[byte - 0x80];
}

}  // namespace pc::console
