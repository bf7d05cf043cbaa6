// The host's signals arriving while the shutdown runs wait for its end: strace sends each
// one as the drop file's new copy is renamed into place, in the middle of the shutdown.
#include "e2e/e2e_fixture.hpp"
#include "support/strace.hpp"

namespace e2e {
namespace {

// The tuple holds the signal's name first and the drop file's driver second, the order in which
// Combine supplies them below.
class SignalInTheShutdown : public testing::TestWithParam<std::tuple<std::string, std::string>> {};

TEST_P(SignalInTheShutdown, WaitsUntilTheShutdownIsDone) {
  if (!support::haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.speed = "019200";
  const auto& [signal, driver] = GetParam();
  call.drop.driver = driver;
  DoorOptions options;
  options.program = support::stracePath();
  options.args = support::signalArgs(call.folder.drive() / "trace", "rename", 1, signal);
  // The program started is strace, so the door's own command line has to follow strace's options
  // as the last arguments.
  options.args.insert(options.args.end(), {quilryProgram(), "1", "C:\\LORD"});
  std::map<std::string, std::string> env{{"DOORPC_DRIVE_C", call.folder.drive().string()},
                                         {"DOORPC_CONSOLE", "stream"},
                                         {"DOORPC_CLOCK", ",x10"},
                                         {"DOORPC_COM1", "fd:3"},
                                         {"ASAN_OPTIONS", support::asanOptionsUnderTrace()},
                                         {"DOORPC_FOSSIL", driver == "FOSSIL" ? "on" : "off"}};
  options.env = env;
  options.cwd = call.folder.lord();
  // The DoorProcess is built here directly rather than through call.start, so the drop file is
  // written by hand, and before the process starts.
  call.folder.write("INFO.1", call.drop.text());
  DoorProcess door(options);
  ASSERT_TRUE(walkToMore(door, adoptAChild(), kMoreAnsi));
  door.send(" ");
  // strace exits with the status of the program it traced, so 0 means the signal neither killed
  // the door nor changed its exit code.
  EXPECT_EQ(door.wait(), 0);
  const std::string& out = door.console();
  // The search for the form feed starts from this position, so a window cleared earlier in the
  // visit cannot pass for the last step.
  const std::size_t deinit = out.find("De-initializing Async Handler!");
  ASSERT_NE(deinit, std::string::npos) << out;
  // The port put back, then the window cleared: the shutdown's last step.
  EXPECT_NE(out.find('\f', deinit), std::string::npos) << out.substr(deinit);
  EXPECT_EQ(out.find("Carrier Dropped"), std::string::npos) << "no watchdog after the shutdown";
  // The speed went in as "019200"; finding "19200" on the tenth line shows that the rewritten drop
  // file did replace the old one.
  EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(9), "19200");
  const std::string after = call.playersAfter();
  EXPECT_EQ(goldOf(after, kRich), 2500000);
  // The adopted child is counted: the same record ends with 5 when the offer is declined.
  EXPECT_EQ(childrenOf(after, kRich), 6);
  EXPECT_EQ(byteOf(after, kRich, kState155), 0x5A) << "no forced-exit save";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalInTheShutdown,
    testing::Combine(testing::Values(std::string("SIGTERM"), std::string("SIGINT"),
                                     std::string("SIGHUP")),
                     testing::Values(std::string("FOSSIL"), std::string("INTERNAL"))),
    [](const testing::TestParamInfo<std::tuple<std::string, std::string>>& info) {
      // Dropping "SIG" turns SIGTERM with FOSSIL into "TERM_Fossil"; the driver suffix keeps the
      // six names distinct.
      return std::get<0>(info.param).substr(3) +
             (std::get<1>(info.param) == "FOSSIL" ? "_Fossil" : "_Uart");
    });

}  // namespace
}  // namespace e2e
