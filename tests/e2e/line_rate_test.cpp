// The caller's line as a real one: a paste comes through the chat whole and in order, and a
// caller flooding the line cannot keep the door from its time limit, F10 or SIGTERM,
// through either driver and every chip.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "e2e/e2e_fixture.hpp"
#include "support/paste.hpp"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

struct Wiring {
  const char* name;
  const char* driver;
  const char* chip;
};
void PrintTo(const Wiring& w, std::ostream* os) { *os << w.name; }

const Wiring kWirings[] = {
    {.name = "Fossil", .driver = "FOSSIL", .chip = "16550a"},
    {.name = "Uart16550a", .driver = "INTERNAL", .chip = "16550a"},
    {.name = "Uart16550", .driver = "INTERNAL", .chip = "16550"},
    {.name = "Uart16450", .driver = "INTERNAL", .chip = "16450"},
    {.name = "Uart8250b", .driver = "INTERNAL", .chip = "8250b"},
};
std::string wiringName(const Wiring& w) { return w.name; }

DoorProcess& startAtThePrompt(Call& call, const Wiring& w, KeysFifo& keys,
                              std::map<std::string, std::string> env = {}) {
  call.drop.record = std::to_string(kRich);
  call.drop.driver = w.driver;
  env["DOORPC_UART"] = w.chip;
  env["DOORPC_KEYS"] = keys.path();
  DoorProcess& door = call.start(env);
  EXPECT_TRUE(keys.open());
  EXPECT_TRUE(door.waitCaller(kEnter));
  return door;
}

class Paste : public testing::TestWithParam<std::tuple<Wiring, std::size_t>> {};

TEST_P(Paste, ComesBackThroughTheChatWholeAndInOrder) {
  const auto& [w, bytes] = GetParam();
  Call call;
  KeysFifo keys;
  DoorProcess& door = startAtThePrompt(call, w, keys);
  if (HasFailure()) return;
  keys.send("\x1b[12~");  // F2: the chat
  ASSERT_TRUE(door.waitCaller("higher power appears before you!"));
  ASSERT_TRUE(door.waitCaller("\xAF"));
  const std::size_t from = door.caller().size();
  const std::string paste = support::pasteText(bytes);
  door.send(paste);
  // The last line's echo; the whole paste at the line's 38400 bit/s is under 20 s.
  const std::string last = paste.substr(paste.rfind('\r', paste.size() - 2) + 1, 59);
  EXPECT_TRUE(door.waitCaller(last, 60s, from));
  EXPECT_TRUE(support::echoedInOrder(door.caller().substr(from), paste));
  EXPECT_EQ(door.console().find("LineError"), std::string::npos);
  kill(door.pid(), SIGTERM);
  EXPECT_EQ(door.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    LineRate, Paste, testing::Combine(testing::ValuesIn(kWirings), testing::Values(8192, 65536)),
    [](const testing::TestParamInfo<std::tuple<Wiring, std::size_t>>& info) {
      return wiringName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
    });

enum class Ending { TimeLimit, F10, Sigterm };
struct Flood {
  const char* name;
  Ending ending;
  const char* message;  // on the console
};
void PrintTo(const Flood& f, std::ostream* os) { *os << f.name; }

const Flood kFloods[] = {
    {.name = "TimeLimit", .ending = Ending::TimeLimit, .message = "(*** Time limit exceeded ***)"},
    {.name = "F10", .ending = Ending::F10, .message = "Returning TO BBS, please stAND-by...."},
    {.name = "Sigterm", .ending = Ending::Sigterm, .message = nullptr},
};

class Flooding : public testing::TestWithParam<std::tuple<Wiring, Flood>> {};

// Zeros without pause, as from /dev/zero, from a writer of its own that keeps the socket
// full: a NUL is taken and restarts nothing, so only the ending can stop the call.
class Flooder {
 public:
  explicit Flooder(int fd) : thread_([this, fd] { run(fd); }) {}
  ~Flooder() {
    stop_ = true;
    thread_.join();
  }

 private:
  // Tops the socket up as soon as any room shows, so that it never runs dry.
  void run(int fd) {
    const std::string zeros(4096, '\0');
    while (!stop_) {
      if (write(fd, zeros.data(), zeros.size()) >= 0) continue;
      if (errno != EAGAIN && errno != EINTR) return;
      std::this_thread::sleep_for(50us);
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_P(Flooding, CannotKeepTheDoorFromItsEnding) {
  const auto& [w, f] = GetParam();
  Call call;
  call.drop.minutes = "1";
  KeysFifo keys;
  // With the time limit a minute of PC time is two seconds here; the sysop's key and the
  // signal come after as long, once the flood has filled every buffer on the way.
  const char* clock = f.ending == Ending::TimeLimit ? ",x30" : ",x1";
  DoorProcess& door = startAtThePrompt(call, w, keys, {{"DOORPC_CLOCK", clock}});
  if (HasFailure()) return;
  const auto start = Clock::now();
  bool ended = false;
  {
    Flooder flood(door.callerFd());
    bool told = false;
    while (!ended && Clock::now() - start < 30s) {
      if (!told && Clock::now() - start > 2s) {
        told = true;
        if (f.ending == Ending::F10) keys.send("\x1b[21~");
        if (f.ending == Ending::Sigterm) kill(door.pid(), SIGTERM);
      }
      std::this_thread::sleep_for(5ms);
      ended = !door.running();
    }
  }
  EXPECT_TRUE(ended) << "still running after 30 s of flooding";
  EXPECT_EQ(door.wait(), 0);
  if (f.message) {
    EXPECT_NE(door.console().find(f.message), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(LineRate, Flooding,
                         testing::Combine(testing::Values(kWirings[0], kWirings[1]),
                                          testing::ValuesIn(kFloods)),
                         [](const testing::TestParamInfo<std::tuple<Wiring, Flood>>& info) {
                           return wiringName(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace e2e
