// A local call whose wired line's far side sent more than the line's input holds and
// hung up: the hang-up is seen once, the line leaves the poll, and the door sleeps in its
// key wait as at idle instead of being woken again and again by the dead line.
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/e2e_fixture.hpp"
#include "support/strace.hpp"

namespace e2e {
namespace {

TEST(HungUpLine, ALocalCallSleepsAfterItsWiredLineHungUpWithAFullInput) {
  if (!support::haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  Call call;
  call.drop.port = "0";
  call.folder.write("INFO.1", call.drop.text());
  KeysFifo keys;  // opened and never written: the door waits for the sysop's key
  const std::filesystem::path log = call.folder.drive() / "trace";
  DoorOptions o;
  o.program = support::stracePath();
  o.args = {"-f", "-qq",     "-o", log.string(), "-e", "trace=poll,ppoll", quilryProgram(),
            "1",  "C:\\LORD"};
  o.env = {{"DOORPC_DRIVE_C", call.folder.drive().string()},
           {"DOORPC_CONSOLE", "none"},
           {"DOORPC_KEYS", keys.path()},
           {"DOORPC_COM1", "fd:3"},
           {"ASAN_OPTIONS", support::asanOptionsUnderTrace()}};
  o.cwd = call.folder.lord();
  DoorProcess door(o);
  ASSERT_TRUE(keys.open());
  std::this_thread::sleep_for(1s);  // at the door's first prompt
  const int start = support::sleepingPolls(log);
  std::this_thread::sleep_for(2s);
  const int idle = support::sleepingPolls(log) - start;
  const std::string burst(4 * 4096, 'x');
  ASSERT_EQ(::send(door.callerFd(), burst.data(), burst.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(burst.size()));
  door.hangUp();
  std::this_thread::sleep_for(500ms);
  const int before = support::sleepingPolls(log);
  std::this_thread::sleep_for(2s);
  const int during = support::sleepingPolls(log) - before;
  ASSERT_TRUE(door.running()) << door.errors();
  // As many wake-ups as the two seconds at idle before, and a few for the hang-up itself.
  EXPECT_LE(during, idle + 3) << "wake-ups in two seconds, at idle " << idle;
}

}  // namespace
}  // namespace e2e
