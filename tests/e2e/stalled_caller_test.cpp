// A caller on TCP whose receive window is shut and who never reads, while the door has far
// more to send than the connection holds (the sysop pastes into a chat, every key echoed
// to the caller): the door's output stands in its queue and the door sleeps at its prompt
// as at idle, not woken again and again for a socket that takes nothing.
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/e2e_fixture.hpp"
#include "support/sockets.hpp"
#include "support/strace.hpp"

namespace e2e {
namespace {

constexpr char kChat[] = "\x1bOQ";  // F2

class StalledCaller : public ::testing::TestWithParam<const char*> {};

TEST_P(StalledCaller, TheDoorSleepsAtItsPromptAsAtIdle) {
  if (!support::haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  Call call;
  call.drop.port = "1";
  call.drop.driver = GetParam();
  call.folder.write("INFO.1", call.drop.text());
  support::LoopbackPair line(/*tight=*/true);
  KeysFifo keys;
  const std::filesystem::path log = call.folder.drive() / "trace";
  DoorOptions o;
  o.program = support::stracePath();
  // Only idle's waits stop the program (not the keyboard's look at each key): the paste
  // goes at nearly its own pace.
  o.args = {"-f", "--seccomp-bpf", "-qq",           "-o", log.string(),
            "-e", "trace=ppoll",   quilryProgram(), "1",  "C:\\LORD"};
  o.env = {{"DOORPC_DRIVE_C", call.folder.drive().string()},
           {"DOORPC_CONSOLE", "stream"},
           {"DOORPC_KEYS", keys.path()},
           {"DOORPC_COM1", "fd:3"},
           {"DOORPC_FOSSIL", call.drop.driver == "FOSSIL" ? "on" : "off"},
           {"ASAN_OPTIONS", support::asanOptionsUnderTrace()}};
  o.cwd = call.folder.lord();
  o.caller = false;
  o.line = line.door;
  DoorProcess door(o);
  ASSERT_TRUE(door.waitConsole(kEnter)) << door.errors();
  std::this_thread::sleep_for(500ms);  // the prompt's screen sent and taken by the kernel
  const int start = support::sleepingPolls(log);
  std::this_thread::sleep_for(2s);
  const int idle = support::sleepingPolls(log) - start;

  // Some 100 KiB of echo where the connection holds a few: the rest waits in the door.
  std::string paste;
  for (int i = 0; i < 1500; ++i) paste += std::string(60, 'x') + " \r";
  keys.send(kChat + paste + "done");
  ASSERT_TRUE(door.waitConsole("done", 60s)) << door.errors();
  int unsent = 0;
  ASSERT_EQ(ioctl(line.door, SIOCOUTQ, &unsent), 0);
  EXPECT_GT(unsent, 0) << "the caller's window was to be shut with the door's output waiting";
  const int before = support::sleepingPolls(log);
  std::this_thread::sleep_for(2s);
  const int during = support::sleepingPolls(log) - before;
  ASSERT_TRUE(door.running()) << door.errors();
  EXPECT_LE(during, 2 * idle + 3) << "wake-ups in two seconds, at idle " << idle;
}

INSTANTIATE_TEST_SUITE_P(Drivers, StalledCaller, ::testing::Values("INTERNAL", "FOSSIL"));

}  // namespace
}  // namespace e2e
