// Settings that cannot work are refused before anything starts: exit code 1, one line on
// standard error naming the variable, and neither the caller nor LORD's files touched. And
// a screen dump into a FIFO or a device writes into it and leaves it what it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "e2e/e2e_fixture.hpp"
#include "support/sockets.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct Refusal {
  const char* name;
  const char* variable;
  std::string value;  // "@" stands for the test's folder
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, ExitsWithOneAndOneLineNamingTheVariable) {
  const Refusal& r = GetParam();
  Call call;
  call.drop.speed = "019200";
  std::string value = r.value;
  if (const auto at = value.find('@'); at != std::string::npos)
    value.replace(at, 1, call.folder.drive().string());
  DoorProcess& door = call.start({{r.variable, value}});
  EXPECT_EQ(door.wait(), 1);
  const std::string& err = door.errors();
  EXPECT_EQ(err.rfind(std::string(r.variable) + ": ", 0), 0u) << err.substr(0, 200);
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
  EXPECT_LT(err.size(), 240u) << "a readable line";
  EXPECT_EQ(door.caller(), "");
  EXPECT_EQ(call.folder.read("INFO.1"), call.drop.text());
  EXPECT_EQ(call.playersAfter(), call.playersBefore());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Refused,
    testing::Values(
        Refusal{.name = "ListenPortAbove65535",
                .variable = "DOORPC_COM2",
                .value = "listen:127.0.0.1:99999"},
        Refusal{
            .name = "ConnectPortZero", .variable = "DOORPC_COM2", .value = "connect:127.0.0.1:0"},
        Refusal{.name = "ScreenInAMissingFolder",
                .variable = "DOORPC_SCREEN",
                .value = "@/no/such/screen.txt"},
        Refusal{.name = "ScreenIsAFolder", .variable = "DOORPC_SCREEN", .value = "@/LORD"},
        Refusal{
            .name = "DriveThatIsNoFolder", .variable = "DOORPC_DRIVE_D", .value = "@/nonexistent"},
        Refusal{.name = "ClockFarTooSlow", .variable = "DOORPC_CLOCK", .value = ",x0.0000001"},
        Refusal{.name = "ClockFarTooFast", .variable = "DOORPC_CLOCK", .value = ",x100000"},
        Refusal{.name = "HugeValue", .variable = "DOORPC_UART", .value = std::string(100000, 'u')}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Declines at the door and answers the pause, with the dump going to `screen`.
int visitWithScreen(Call& call, const std::string& screen) {
  call.drop.record = std::to_string(kRich);
  DoorProcess& door = call.start({{"DOORPC_SCREEN", screen}});
  if (!walkToMore(door, declineAtTheDoor())) return -2;
  door.send(" ");
  return door.wait();
}

TEST(ScreenDump, IntoAFifoTheSysopReads) {
  Call call;
  const fs::path fifo = call.folder.drive() / "screen.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(visitWithScreen(call, fifo.string()), 0);
  std::string dump;
  char buf[4096];
  for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;)
    dump.append(buf, static_cast<std::size_t>(n));
  close(reader);
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still a FIFO";
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 51) << dump;
  EXPECT_NE(dump.find("Lady Ink"), std::string::npos) << "the status line";
}

// A stand-in for /dev/null made in the test's own folder, so a fault could not replace the
// machine's.
TEST(ScreenDump, IntoANullDeviceLeavesTheDevice) {
  Call call;
  const fs::path null = call.folder.drive() / "null";
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node (needs root): " << std::strerror(errno);
  EXPECT_EQ(visitWithScreen(call, null.string()), 0);
  struct stat st {};
  ASSERT_EQ(lstat(null.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "still a character device";
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  for (const auto& e : fs::directory_iterator(call.folder.drive()))
    EXPECT_NE(e.path().filename().string().rfind(".null", 0), 0u) << "no new file beside it";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A listen: port already in use is refused before anything ran: the screen dump of the
// last call stays for the sysop, not a blank screen of this one.
TEST(SettingsDump, ARefusedPortLeavesTheLastCallsScreenDump) {
  int port = 0;
  const int busy = support::loopbackListener(port);
  ASSERT_GE(busy, 0);
  Call call;
  const fs::path dump = call.folder.drive() / "screen.txt";
  std::ofstream(dump) << "the last call's screen\n";
  DoorProcess& door = call.start({{"DOORPC_COM1", "listen:127.0.0.1:" + std::to_string(port)},
                                  {"DOORPC_SCREEN", dump.string()}});
  EXPECT_EQ(door.wait(), 1);
  ::close(busy);
  EXPECT_NE(door.errors().find("Address already in use"), std::string::npos) << door.errors();
  EXPECT_EQ(readBytes(dump), "the last call's screen\n");
}

}  // namespace
}  // namespace e2e
