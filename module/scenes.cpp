// The Quillery's scenes.
#include "module/scenes.hpp"

#include <cstdint>
#include <limits>

#include "door/session.hpp"
#include "module/player_record.hpp"
#include "pc/dos.hpp"
#include "pc/run.hpp"
#include "terminal/key_input.hpp"
#include "terminal/output.hpp"

namespace {

// Plays the visit as a chain of calls: approachScene leads to menuScene, which picks a scene by
// the key pressed. The scenes change gold and children only in the shared playerFile.playerRecord,
// so readPlayerRecord must have run first. The file is written by endOfModulePause, which also
// shuts the door session down, so a change to the record has to come before that pause.
// pauseAndEnd adds the halt that keeps a finished scene from returning to its caller.
constexpr std::string_view separator =
    "`0-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// Only a to z change, so digits, Enter and bytes above 127 pass through as they are.
std::uint8_t upCase(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Every scene but the menu's fall-through ends the program after its pause.
[[noreturn]] void pauseAndEnd() {
  endOfModulePause();
  pc::dos::halt(0);
}

}  // namespace

std::int32_t saturatingAdd(std::int32_t a, std::int32_t b) {
  // The sum is made in 64 bits, where two 32-bit values can't overflow. 2147400000 + 250000 gives
  // 2147650000, which is above 2147483647, so 2147483647 is returned.
  const std::int64_t sum = std::int64_t{a} + b;
  if (sum > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

std::int16_t saturatingAdd(std::int16_t a, std::int16_t b) {
  // Both operands are widened to int before the addition: 32767 + 1 gives 32768 here and is then
  // cut back to 32767.
  const int sum = a + b;
  if (sum > std::numeric_limits<std::int16_t>::max())
    return std::numeric_limits<std::int16_t>::max();
  if (sum < std::numeric_limits<std::int16_t>::min())
    return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(sum);
}

bool askYesNo(std::string_view promptText) {
  prompt(promptText);
  std::uint8_t key = 0;
  getKey(key);
  // Any key but Y or y counts as no, Enter included, which agrees with the N shown in the prompts'
  // brackets.
  const bool yes = upCase(key) == 'Y';
  line(yes ? "Y" : "N");
  return yes;
}

void endOfModulePause() {
  prompt("`0<`2MORE`0>");
  std::uint8_t key = 0;
  getKey(key);
  pc::run::report::ending(pc::run::report::Ending::VisitDone);
  // A failed write halts inside this call with the DOS error as exit code, so the shutdown on the
  // next line runs only after a good write.
  writePlayerRecord();
  doorShutdown();
}

void approachScene() {
  clear();
  line("`%Quillery v1.15 By Orrinfeld");
  line(separator);
  line("");
  line("`2 You stroll down the street, and hear some strange noises ahead.");
  line("`2Curiously, you walk closer to the noise, and you find that it is");
  line("`2small children. You look up at the building, and it says:");
  line("");
  line("`%    \"Quillery\" ");
  line("");
  line("`2 You figure you could use some kids to help you on your quest");
  line("`2to slay the mighty Red Dragon.");
  line("");
  if (!askYesNo("`2Shall you enter? [`5N`2]:`% ")) {
    line("");
    line("`2You turn, and run back to the realm.");
    pauseAndEnd();
  }
  menuScene();
}

void menuScene() {
  clear();
  line("`%\"Welcome to the Quillery!\"");
  line(separator);
  line("");
  line("`2 The man at the door asks you if you would like to adopt a");
  line("`2child to help you aid your quest. It sounds like a good idea");
  line("`2to you. You know how hard it is out there, and you need all");
  line("`2the help you can get.");
  line("");
  line("`0(`5A`0)`2dopt a kid");
  line("`0(`5G`0)`2ive up a kid for adoption");
  line("`0(`5F`0)`2orget About it");
  line("");
  prompt("`2Can i help You? [`5F`2]:`% ");
  std::uint8_t key = 0;
  getKey(key);
  switch (upCase(key)) {
    // No break is needed because each of these scenes is declared noreturn. A scene changed so
    // that it could return would run on into the next case.
    case 'A': adoptScene();
    case 'G': giveUpScene();
    case 'F': forgetScene();
    default:
      clear();
      line("`2 Now returning to the Realm...");
      // This is the one path that returns, through approachScene to quilryMain, instead of halting
      // after the pause.
      endOfModulePause();
  }
}

void adoptScene() {
  clear();
  // Exactly 500000 gold is enough. This test is also what keeps the subtraction further down from
  // going below zero.
  if (playerFile.playerRecord.gold() < adoptPrice) {
    line("`2The man stares at you impatiently. ");
    line("`%\"`0You are too poor!  Why don't you get more money, and come back later!");
    line("`2You need at least 500000 gold to adopt!!");
    pauseAndEnd();
  }
  clear();
  line("`2\"`0I would like to adopt a child.`2\", you tell the man.");
  line("`2\"`0Sure, but it's gonna cost ya 500000.`2\", he replies.");
  line("");
  if (!askYesNo("`2Fork over the money? [`5N`2]:`% ")) {
    line("");
    line("`2You decide its a waste of money, and run back to the realm.");
    pauseAndEnd();
  }
  clear();
  line("`2 You hand over 500000 gold pieces, and the man gives you");
  line("`2a small child in return. You look down at your child, and");
  line("`2the child smiles at you. You grin, as you know that your");
  line("`2going to make a warrior out of this child. ");
  // At 32767 children the count stays there, though the price is still taken.
  playerFile.playerRecord.setChildren(
      saturatingAdd(playerFile.playerRecord.children(), std::int16_t{1}));
  // Plain subtraction is enough after the price test: 600000 becomes 100000, and 500000 becomes 0.
  playerFile.playerRecord.setGold(playerFile.playerRecord.gold() - adoptPrice);
  pauseAndEnd();
}

void giveUpScene() {
  clear();
  // The count is signed, so a negative one is turned away here along with zero, and the
  // subtraction below can't take it under 0.
  if (playerFile.playerRecord.children() < 1) {
    line("`2The man looks at you like your a fool. ");
    line("`%\"`0You don't have any kids! Get outta my face!");
    pauseAndEnd();
  }
  clear();
  line("`2 You walk up to the man, and tell him you wanna get rid of");
  line("`2some of your kids. He aggrees, and will give you 250000 for");
  line("`2each kid you give up for adoption. He will only buy 1 at a time.");
  line("");
  if (!askYesNo("`2Sell him a kid? [`5N`2]:`% ")) {
    line("");
    line("`2You decide you cannot part with them, you turn and run back");
    line("`2to the realm.");
    pauseAndEnd();
  }
  clear();
  line("`2 You hand over 1 child, and he hands you 250000 gold pieces.");
  line("`2You are very relieved to get that child out of your hands.");
  line("`2You smile as you feel the cold gold pieces in your pocket.");
  playerFile.playerRecord.setChildren(
      static_cast<std::int16_t>(playerFile.playerRecord.children() - 1));
  // Unlike the adoption price, this adds gold, so the sum is capped: a fortune within 250000 of
  // the largest value ends at that value.
  playerFile.playerRecord.setGold(saturatingAdd(playerFile.playerRecord.gold(), buyBackPrice));
  line("");
  pauseAndEnd();
}

void forgetScene() {
  clear();
  line("`2 You exit the building and trudge back to town. You have better");
  line("`2things to do with your money than spend it on a spoiled brat!");
  line("");
  // Gold and children are untouched on this path, but the pause still writes the record.
  pauseAndEnd();
}
