#pragma once
// Shared scaffolding of the door tests: a fresh PC with drive C: on a scratch folder holding
// LORD's files, the session's program-wide state back at its start values, and a port whose
// operations table slots record what is sent and serve scripted input.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ansi/ansi.hpp"
#include "comm/comm_init.hpp"
#include "comm/comm_layer.hpp"
#include "comm/memory.hpp"
#include "comm/port_driver.hpp"
#include "comm/timers.hpp"
#include "door/chat.hpp"
#include "door/drop_file.hpp"
#include "door/environment.hpp"
#include "door/session.hpp"
#include "door/status_line.hpp"
#include "module/hooks.hpp"
#include "module/player_record.hpp"
#include "module/program_state.hpp"
#include "pc/config/settings.hpp"
#include "pc/console/console.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"
#include "support/scratch_folder.hpp"
#include "terminal/key_input.hpp"
#include "terminal/output.hpp"

namespace doortest {

// A port whose table slots record what goes out and serve what a test queues.
struct FakePort {
  static inline std::string sent;
  static inline bool carrier = true;
  static inline bool transmitReady = true;
  static inline std::uint16_t putStatus = 0;
  static inline std::deque<std::pair<std::uint8_t, std::uint16_t>> input;  // char, ComStatus
  static inline int purgedInput = 0;
  static inline ComPort record{};

  static void install() {
    sent.clear();
    carrier = true;
    transmitReady = true;
    putStatus = 0;
    input.clear();
    purgedInput = 0;
    record = ComPort{};
    comm.PortDriver.TransmitReady = [](ComPortRef) { return transmitReady; };
    comm.PortDriver.PutChar = [](ComPortRef, std::uint8_t c) {
      commLink.ComStatus = putStatus;
      if (putStatus == 0) sent.push_back(static_cast<char>(c));
    };
    comm.PortDriver.GetModemStatus = [](ComPortRef) -> std::uint8_t {
      return carrier ? 0xB0 : 0x30;
    };
    comm.PortDriver.CharReady = [](ComPortRef) { return !input.empty(); };
    comm.PortDriver.GetChar = [](ComPortRef, std::uint8_t& c) {
      commLink.ComStatus = 0;
      if (input.empty()) return;
      c = input.front().first;
      commLink.ComStatus = input.front().second;
      input.pop_front();
    };
    comm.PortDriver.PurgeBuffers = [](ComPortRef, bool in, bool) {
      if (in) {
        ++purgedInput;
        input.clear();
      }
    };
    callLink.port = &record;
    callLink.localMode = false;
  }
  static void queue(std::string_view chars) {
    for (char c : chars) input.emplace_back(static_cast<std::uint8_t>(c), 0);
  }
  static std::string take() { return std::exchange(sent, {}); }
};

inline std::string readFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFileBytes(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The DOS idle call running a script: each idle call runs the next step, so a test acts at
// the moment the door waits (types a key, reads the screen, takes a file away). On int 28h
// the script is the whole handler; int 2Fh carries more than the idle call (function
// 1680h), so there every call goes on to the handler that was there before.
struct ScriptedIdle {
  static inline std::vector<std::function<void()>> steps;
  static inline std::size_t calls = 0;  // idle calls so far
  static inline std::size_t ran = 0;    // steps run so far

  static void install(std::uint8_t vector, std::vector<std::function<void()>> script = {}) {
    steps = std::move(script);
    calls = 0;
    ran = 0;
    onMultiplex = vector == 0x2F;
    before = pc::hw::getIntVec(vector);
    pc::hw::setIntVec(vector, idle);
  }

 private:
  static inline bool onMultiplex = false;
  static inline pc::hw::Vector before = nullptr;
  static void idle(pc::hw::Registers& r) {
    if (!onMultiplex || r.ax == 0x1680) {
      ++calls;
      if (ran < steps.size()) steps[ran++]();
    }
    if (onMultiplex) before(r);
  }
};

// Fourteen drop-file lines joined with CR LF.
inline std::string dropFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// A local call on node 1: record 1, ANSI, 30 minutes.
inline std::vector<std::string> localDropLines() {
  return {"1",     "3", "RIP NO", "FAIRY NO", "30",       "1", "Sir",
          "Quill", "0", "0",      "0",        "INTERNAL", "0", "CLEAN MODE OFF"};
}

inline PlayerRecord makePlayer(std::int32_t gold, std::int16_t children, std::uint8_t fill) {
  PlayerRecord r;
  for (std::size_t i = 0; i < PlayerRecord::size; ++i)
    r.bytes[i] = static_cast<std::uint8_t>(fill + i);
  r.setGold(gold);
  r.setChildren(children);
  return r;
}

class DoorTest : public ::testing::Test {
 protected:
  support::ScratchFolder scratch{"door_test"};
  std::filesystem::path root = scratch.path();  // drive C:
  std::filesystem::path lord;                   // C:\LORD, also the current folder
  std::filesystem::path oldCwd;
  pc::config::Settings settings;

  void SetUp() override {
    lord = root / "LORD";
    std::filesystem::create_directories(lord);
    settings.drive['C' - 'A'] = root.string();
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(lord);
    boot();
  }

  void TearDown() override { std::filesystem::current_path(oldCwd); }

  // A fresh PC under the current settings; with `commStart`, the program's own start-up
  // of the memory handler and the communications layer done too.
  void boot(bool commStart = true) {
    pc::run::reset(settings);
    resetProgramState();
    installHooks();
    if (commStart) {
      installMemoryHandler();
      CommInit();
    }
  }

  void writeDrop(const std::vector<std::string>& lines, const std::string& name = "INFO.1") {
    writeFileBytes(lord / name, dropFileText(lines));
  }

  void writePlayers(const std::vector<PlayerRecord>& players) {
    std::string bytes;
    for (const PlayerRecord& p : players)
      bytes.append(reinterpret_cast<const char*>(p.bytes.data()), PlayerRecord::size);
    writeFileBytes(lord / "PLAYER.DAT", bytes);
  }

  PlayerRecord playerInFile(std::size_t n) {
    const std::string bytes = readFileBytes(lord / "PLAYER.DAT");
    PlayerRecord r;
    for (std::size_t i = 0; i < PlayerRecord::size; ++i)
      r.bytes[i] = static_cast<std::uint8_t>(bytes.at(n * PlayerRecord::size + i));
    return r;
  }

  // Timers running for an hour and for the keyboard timeout, as after the start-up.
  static void startTimers(std::int32_t secs = 3600) {
    SetTimerSecs(callLink.timeLimitTimer, secs);
    SetTimerSecs(session.writeBackTimer, secs);
    SetTimerSecs(callLink.keyboardTimer, 180);
  }

  // A caller on the scripted port, in the middle of a call with those timers running; the
  // caller's terminal takes ANSI unless told otherwise.
  static void startCall(std::uint8_t graphicsMode = 3) {
    FakePort::install();
    startTimers();
    callLink.dropInfo.graphicsMode = graphicsMode;
  }

  static int run(const std::vector<std::string>& args, const std::function<void()>& body) {
    return pc::run::runInProcess(args, body);
  }

  // The whole screen as text, rows joined by newlines, trailing blanks kept.
  static std::string screen() {
    std::string s;
    for (int row = 1; row <= 25; ++row) s += pc::test::screenText(row) + "\n";
    return s;
  }
};

}  // namespace doortest
