#pragma once
// A visit as the tests play it: the texts the caller and the sysop wait for (the prompts
// and the pause that ends every visit), the keys of each way through, and a walk that types
// them as the prompts come, up to the pause.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/tmux.hpp"

namespace support::visit {

// The door's question. On the line it stands between colours; these are its words, the
// row a screen shows, and the whole prompt an ANSI caller receives, up to its last colour
// and blank (only what follows that is the answer).
inline constexpr char kEnter[] = "Shall you enter?";
inline constexpr char kEnterRow[] = "Shall you enter? [N]:";
inline constexpr char kEnterAnsi[] = "Shall you enter? [\x1b[0;35mN\x1b[0;32m]:\x1b[1;37m ";
// The Quillery's menu, and the questions of its two deals.
inline constexpr char kMenu[] = "Can i help";
inline constexpr char kMenuRow[] = "Can i help You? [F]:";
inline constexpr char kAdopt[] = "Fork over";
inline constexpr char kAdoptRow[] = "Fork over the money? [N]:";
inline constexpr char kSell[] = "Sell him";
inline constexpr char kSellRow[] = "Sell him a kid? [N]:";
// The pause that ends every visit: its word in whatever colours, the whole of it as an
// ANSI caller receives it, and as a screen row or a plain-text caller has it.
inline constexpr char kMore[] = "MORE";
inline constexpr char kMoreAnsi[] = "<\x1b[0;32mMORE\x1b[1;32m>";
inline constexpr char kMoreRow[] = "<MORE>";

// At `prompt` the key typed.
struct Step {
  std::string prompt;
  std::string key;
};
using Plan = std::vector<Step>;

// The ways through to the pause.
inline Plan declineAtTheDoor() { return {{kEnter, "n"}}; }
inline Plan adoptAChild() { return {{kEnter, "y"}, {kMenu, "a"}, {kAdopt, "y"}}; }
inline Plan giveUpAChild() { return {{kEnter, "y"}, {kMenu, "g"}, {kSell, "y"}}; }
// The sysop of a local call declines, the prompt a row of the screen.
inline Plan declineOnTheScreen() { return {{kEnterRow, "n"}}; }

// How far a walk came: `missed` is the text that did not come, empty when all did.
struct Walked {
  std::string missed;
  explicit operator bool() const { return missed.empty(); }
};

// At each step waits for its prompt and types its key, then waits for `pause`.
// `wait(text)` says whether the text came in time; `type(keys)` types them.
inline Walked walkToMore(const Plan& plan, const std::function<bool(const std::string&)>& wait,
                         const std::function<void(const std::string&)>& type,
                         const std::string& pause = kMore) {
  for (const Step& step : plan) {
    if (!wait(step.prompt)) return {step.prompt};
    type(step.key);
  }
  if (!wait(pause)) return {pause};
  return {};
}

// The caller of `door` walks: each text is looked for in what came after the last one
// seen, so a prompt is the one the last key brought.
inline Walked walkToMore(DoorProcess& door, const Plan& plan, const std::string& pause = kMore,
                         std::chrono::milliseconds limit = 10s) {
  std::size_t seen = 0;
  return walkToMore(
      plan,
      [&](const std::string& text) {
        const bool came = door.waitCaller(text, limit, seen);
        seen = door.caller().size();
        return came;
      },
      [&](const std::string& keys) { door.send(keys); }, pause);
}

// The sysop walks in `pane`: the texts are rows of its screen, the keys tmux key names.
inline Walked walkToMore(Tmux& tmux, const std::string& pane, const Plan& plan,
                         const std::string& pause = kMoreRow) {
  return walkToMore(
      plan, [&](const std::string& text) { return tmux.waitFor(pane, text); },
      [&](const std::string& key) { tmux.keys(pane, {key}); }, pause);
}

}  // namespace support::visit
