// cmake --install into a scratch prefix gives programs that run on their own: QUILINST
// installs the module into the installed sample LORD folder, QUILRY plays a visit there;
// the manual pages render; the installed README's commands work from the prefix; the door
// wrapper serves a telnet caller under socat, as an inetd line and as the systemd units
// run it. And a plain configure builds for use. The programs carry none of the PC
// layer's test access.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/lord_folder.hpp"
#include "support/process.hpp"
#include "support/sockets.hpp"
#include "support/telnet_caller.hpp"
#include "support/visit.hpp"

namespace packagingtest {
using namespace support;
using namespace std::chrono_literals;
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool onPath(const std::string& program) {
  return spawnProgram("/bin/sh", {"-c", "command -v \"$0\" >/dev/null", program}, {}, "")
             .exitCode == 0;
}

// One installation for the suite: installing takes a while and changes nothing after.
class Installed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new LordFolder;
    prefix_ = root_->drive() / "prefix";
    const RunResult inst =
        spawnProgram(CMAKE_PROGRAM, {"--install", BUILD_DIR, "--prefix", prefix_.string()}, {}, "");
    ASSERT_EQ(inst.exitCode, 0) << inst.out << inst.err;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static fs::path examples() { return prefix_ / "share/quilry/examples"; }

  static LordFolder* root_;
  static fs::path prefix_;
};
LordFolder* Installed::root_ = nullptr;
fs::path Installed::prefix_;

TEST_F(Installed, HoldsWorkingProgramsTheManualPagesTheSampleAndTheExamples) {
  for (const char* program : {"bin/quilry", "bin/quilinst", "share/quilry/examples/quilry-door"})
    EXPECT_EQ(access((prefix_ / program).c_str(), X_OK), 0) << program;
  for (const char* file :
       {"share/quilry/README.md", "share/man/man1/quilry.1", "share/man/man1/quilinst.1",
        "share/quilry/examples/quilry.socket", "share/quilry/examples/quilry@.service",
        "share/quilry/examples/inetd.conf", "share/quilry/examples/nginx-quilry.conf"})
    EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
#if QUILRY_WS
  // The browser page's parts come with their licences.
  for (const char* file :
       {"share/quilry/licences/xterm.js-LICENSE", "share/quilry/licences/fonts-pc-copyright"})
    EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
#endif
  LordFolder folder;
  const fs::path sample = prefix_ / "share/quilry/LORD";
  for (const char* file : {"PLAYER.DAT", "INFO.1", "3RDPARTY.DAT"})
    EXPECT_TRUE(fs::is_regular_file(sample / file)) << file;
  fs::copy(sample, folder.lord(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);

  const std::map<std::string, std::string> env{{"DOORPC_CONSOLE", "stream"},
                                               {"DOORPC_DRIVE_C", folder.drive().string()}};
  const std::string listBefore = folder.readList();
  const RunResult installer =
      spawnProgram((prefix_ / "bin/quilinst").string(), {}, env, "I\nC:\\LORD\nC:\\LORD\\QUIL\n");
  EXPECT_EQ(installer.exitCode, 0) << installer.out << installer.err;
  EXPECT_EQ(folder.readList(),
            listBefore + "C:\\LORD\\QUIL\\QUILRY.EXE * C:\\LORD\r\n`0Q`2uillery\r\n");

  // A local call in the LORD folder, where the drop file is written back: enter, adopt.
  const RunResult visit = spawnProgram("/bin/sh",
                                       {"-c", "cd \"$1\" && exec \"$0\" 1 'C:\\LORD'",
                                        (prefix_ / "bin/quilry").string(), folder.lord().string()},
                                       env, "yaY ");
  EXPECT_EQ(visit.exitCode, 0) << visit.err;
  EXPECT_NE(visit.out.find("Quillery v1.15"), std::string::npos) << visit.out;
  EXPECT_NE(visit.out.find(support::visit::kMoreRow), std::string::npos) << visit.out;
}

// The shipped programs hold none of the PC layer's test access, and still their symbols.
TEST_F(Installed, ProgramsHoldNoTestAccess) {
  for (const char* program : {"bin/quilry", "bin/quilinst"}) {
    const RunResult nm =
        spawnProgram("/bin/sh", {"-c", "exec nm -C \"$0\"", (prefix_ / program).string()},
                     {{"PATH", "/usr/bin:/bin"}}, "");
    ASSERT_EQ(nm.exitCode, 0) << program << ": " << nm.err;
    EXPECT_NE(nm.out.find("pc::run::runProgram"), std::string::npos)
        << program << ": no symbols to look at";
    EXPECT_EQ(nm.out.find("pc::test::"), std::string::npos) << program << " holds test access";
  }
}

// Every setting, exit code and file is in the pages, and man renders them without a
// warning.
TEST_F(Installed, ManualPagesRenderWithEverySettingExitCodeAndFile) {
  if (!onPath("man")) GTEST_SKIP() << "man is not installed";
  struct Page {
    const char* file;
    std::vector<std::string> shown;
  };
  const std::vector<std::string> settings = {
      "DOORPC_COM1",  "DOORPC_COM8",   "DOORPC_FOSSIL",  "DOORPC_UART",    "DOORPC_DOS",
      "DOORPC_VIDEO", "DOORPC_CLOCK",  "DOORPC_DRIVE_C", "DOORPC_DRIVE_Z", "DOORPC_CONSOLE",
      "DOORPC_KEYS",  "DOORPC_SCREEN", "DOORPC_LOG"};
  std::vector<std::string> quilry = settings;
  for (const char* s : {"EXIT STATUS", "FILES", "PLAYER.DAT", "INFO.node", "255", "--help",
                        "--version", "stopped waiting", "F7 and F8", "EXAMPLES", "DIAGNOSTICS",
                        "socat TCP-LISTEN", "ws:127.0.0.1", "is not a number"})
    quilry.emplace_back(s);
  const Page pages[] = {
      {.file = "quilry.1", .shown = quilry},
      {.file = "quilinst.1",
       .shown = {"EXIT STATUS", "FILES", "3RDPARTY.DAT", "DOORPC_DRIVE_C", "DOORPC_CONSOLE",
                 "Ctrl-Z", "--help", "--version", "255", "EXAMPLES", "DIAGNOSTICS"}},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.file);
    const RunResult r = spawnProgram(
        "/bin/sh",
        {"-c",
         "man --warnings -E UTF-8 -l \"$0\" 2>&1 >/dev/null; MANWIDTH=200 man -E UTF-8 -l \"$0\"",
         (prefix_ / "share/man/man1" / p.file).string()},
        {{"MANPAGER", "cat"}, {"PAGER", "cat"}, {"MAN_KEEP_FORMATTING", ""}}, "");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Overstrike (bold, underline) taken out.
    const std::string text = std::regex_replace(r.out, std::regex(".\b"), "");
    EXPECT_EQ(text.find("warning"), std::string::npos) << text.substr(0, 400);
    for (const std::string& s : p.shown) EXPECT_NE(text.find(s), std::string::npos) << s;
    // On an 80-column terminal no word is broken with a hyphen: a setting, path or option
    // (lis-ten:, lord-direc-tory) is read as it must be typed.
    const RunResult narrow = spawnProgram("/bin/sh",
                                          {"-c", "MANWIDTH=80 man -E UTF-8 -l \"$0\"",
                                           (prefix_ / "share/man/man1" / p.file).string()},
                                          {{"MANPAGER", "cat"}, {"PAGER", "cat"}}, "");
    ASSERT_EQ(narrow.exitCode, 0) << narrow.err;
    const std::string plain = std::regex_replace(narrow.out, std::regex(".\b"), "");
    EXPECT_FALSE(std::regex_search(plain, std::regex("[A-Za-z]-\n"))) << plain.substr(0, 400);
  }
}

// The block of commands under a heading of the installed README, one command a line.
std::string readmeBlock(const std::string& readme, const std::string& heading) {
  const std::size_t at = readme.find("## " + heading + "\n");
  if (at == std::string::npos) return "";
  std::istringstream in(readme.substr(at));
  std::string block, line;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("    ", 0) == 0) {
      inBlock = true;
      block += line.substr(4) + "\n";
    } else if (inBlock) {
      break;
    }
  }
  return block;
}

TEST_F(Installed, TheReadmesCommandsWorkFromThePrefix) {
  const std::string readme = readAll(prefix_ / "share/quilry/README.md");
  EXPECT_EQ(readme.find("scripts/"), std::string::npos) << "no source tree here";
  EXPECT_EQ(readme.find("build/"), std::string::npos);
  const std::string block = readmeBlock(readme, "Try it");
  ASSERT_FALSE(block.empty());
  const RunResult r =
      spawnProgram("/bin/sh", {"-ec", "cd \"$0\"\n" + block, prefix_.string()}, {}, "");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("C:\\LORD\\QUIL\\QUILRY.EXE * C:\\LORD"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(visit::kMoreRow), std::string::npos) << r.out;
}

// The examples are the ones the source README shows, as blocks of their own; the
// installed wrapper runs this prefix's quilry.
TEST_F(Installed, ExamplesAreTheReadmesOwn) {
  const std::string readme = readAll(fs::path(SOURCE_DIR) / "README.md");
  for (const char* name :
       {"quilry-door", "quilry.socket", "quilry@.service", "inetd.conf", "nginx-quilry.conf"}) {
    SCOPED_TRACE(name);
    std::string indented;
    std::istringstream in(readAll(fs::path(SOURCE_DIR) / "examples" / name));
    for (std::string line; std::getline(in, line);)
      indented += (line.empty() ? "" : "    " + line) + "\n";
    EXPECT_NE(readme.find(indented), std::string::npos) << indented;
    std::string installed = readAll(examples() / name);
    const std::string bin = (prefix_ / "bin/quilry").string();
    if (const auto at = installed.find(bin); at != std::string::npos)
      installed.replace(at, bin.size(), "/opt/quilry/bin/quilry");
    EXPECT_EQ(installed, readAll(fs::path(SOURCE_DIR) / "examples" / name));
  }
}

// ---- the wrapper serving a telnet caller ----

struct Server {
  const char* name;
  const char* needs;  // the program the machine must have
  // The server's command line for the wrapper on a port.
  std::function<std::vector<std::string>(const fs::path& wrapper, int port)> command;
};
void PrintTo(const Server& s, std::ostream* os) { *os << s.name; }

// A field of an example file: the value of "Key=" in a unit, or the n-th word of the
// inetd line.
std::string unitValue(const std::string& unit, const std::string& key) {
  std::istringstream in(unit);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}
std::vector<std::string> inetdWords(const std::string& file) {
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    return w;
  }
  return {};
}

const Server kServers[] = {
    {.name = "Socat",
     .needs = "socat",
     .command = [](const fs::path& wrapper, int port) -> std::vector<std::string> {
       return {"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
               "EXEC:" + wrapper.string()};
     }},
    // inetd hands the connection over as standard error too.
    {.name = "InetdLine",
     .needs = "socat",
     .command = [](const fs::path& wrapper, int port) -> std::vector<std::string> {
       const std::vector<std::string> w = inetdWords(readAll(wrapper.parent_path() / "inetd.conf"));
       EXPECT_EQ(w, (std::vector<std::string>{"2323", "stream", "tcp", "nowait", "bbs",
                                              "/srv/bbs/quilry-door", "quilry-door"}));
       return {"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
               "EXEC:" + wrapper.string() + ",stderr"};
     }},
    // systemd's Accept=yes socket with the connection as standard input and output, as
    // systemd-socket-activate --inetd gives it.
    {.name = "SystemdUnits",
     .needs = "systemd-socket-activate",
     .command = [](const fs::path& wrapper, int port) -> std::vector<std::string> {
       const std::string socket = readAll(wrapper.parent_path() / "quilry.socket");
       const std::string service = readAll(wrapper.parent_path() / "quilry@.service");
       EXPECT_EQ(unitValue(socket, "ListenStream"), "2323");
       EXPECT_EQ(unitValue(socket, "Accept"), "yes");
       EXPECT_EQ(unitValue(service, "ExecStart"), "/srv/bbs/quilry-door");
       EXPECT_EQ(unitValue(service, "StandardInput"), "socket");
       EXPECT_EQ(unitValue(service, "StandardOutput"), "socket");
       // The settings the service would have from its Environment= lines.
       return {"systemd-socket-activate",
               "--inetd",
               "--accept",
               "-E",
               "QUILRY_BBS",
               "-E",
               "DOORPC_LOG",
               "-l",
               "127.0.0.1:" + std::to_string(port),
               wrapper.string()};
     }},
};

class Wrapper : public Installed, public testing::WithParamInterface<Server> {};

TEST_P(Wrapper, ServesATelnetCallerAVisit) {
  const Server& s = GetParam();
  if (!onPath(s.needs)) GTEST_SKIP() << s.needs << " is not installed";
  LordFolder bbs;  // its drive stands for /srv/bbs
  fs::copy(prefix_ / "share/quilry/LORD", bbs.lord(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The sample's INFO.1 is a local call's: the wrapper writes the caller's own.
  const fs::path log = bbs.drive() / "calls.log";
  const int port = freeLoopbackPort();
  std::vector<std::string> command = s.command(examples() / "quilry-door", port);
  const std::string program = command.front();
  command.erase(command.begin());
  DoorOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", "exec \"$@\"", "sh", program};
  o.args.insert(o.args.end(), command.begin(), command.end());
  o.caller = false;
  o.env = {{"QUILRY_BBS", bbs.drive().string()}, {"DOORPC_LOG", log.string()}};
  const std::string before = bbs.read("PLAYER.DAT");
  DoorProcess server(o);
  TelnetCaller caller(port);
  ASSERT_TRUE(caller.connected());
  const visit::Walked walked = visit::walkToMore(
      visit::adoptAChild(), [&](const std::string& text) { return caller.waitFor(text); },
      [&](const std::string& key) { caller.send(key); });
  ASSERT_TRUE(walked) << walked.missed << " did not come: " << caller.got();
  caller.send(" ");
  EXPECT_TRUE(caller.waitClosed()) << "the door ends the call";
  kill(server.pid(), SIGTERM);  // the server, if it is still listening
  server.wait();
  EXPECT_EQ(goldOf(bbs.read("PLAYER.DAT"), 0), goldOf(before, 0) - 500000);
  EXPECT_EQ(childrenOf(bbs.read("PLAYER.DAT"), 0), childrenOf(before, 0) + 1);
  EXPECT_NE(readAll(log).find("\tvisit done\t"), std::string::npos) << readAll(log);
  EXPECT_TRUE(bbs.exists("INFO.1")) << "written back into the LORD folder";
}

INSTANTIATE_TEST_SUITE_P(Installed, Wrapper, testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- configuring ----

// A plain configure builds for use; the tests are built only where GoogleTest is found.
TEST(Configure, ReleaseByDefaultAndTestsOnlyWithGoogleTest) {
  LordFolder scratch;
  struct Case {
    std::vector<std::string> extra;
    std::string tests;    // QUILRY_TESTS in the cache
    std::string message;  // in the output; "" none
  };
  const Case cases[] = {
      {.extra = {}, .tests = "ON", .message = "No build type given: Release"},
      {.extra = {"-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"},
       .tests = "OFF",
       .message = "GoogleTest not found: the tests are left out (QUILRY_TESTS=OFF)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path dir = scratch.drive() / ("build" + std::to_string(n++));
    std::vector<std::string> args = {"-S",    SOURCE_DIR,          "-B", dir.string(), "-G",
                                     "Ninja", "-DQUILRY_BENCH=OFF"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = spawnProgram(CMAKE_PROGRAM, args, {}, "", 120s);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    const std::string cache = readAll(dir / "CMakeCache.txt");
    EXPECT_NE(cache.find("CMAKE_BUILD_TYPE:STRING=Release"), std::string::npos);
    EXPECT_NE(cache.find("QUILRY_TESTS:BOOL=" + c.tests), std::string::npos);
  }
}

}  // namespace
}  // namespace packagingtest
