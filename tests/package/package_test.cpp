// The Debian package, built by scripts/deb.sh from a copy of the tree into a scratch
// folder: lintian-clean, holding what a board needs where Debian puts it, and working as
// unpacked there. Nothing is installed into the machine's root: the unpacked tree is seen
// at /usr, /lib/systemd/system and /etc/default only by the programs of a private mount
// namespace, through read-only overlays on the machine's own folders.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/lord_folder.hpp"
#include "support/other_user.hpp"
#include "support/process.hpp"
#include "support/scratch_folder.hpp"
#include "support/sockets.hpp"
#include "support/telnet_caller.hpp"
#include "support/visit.hpp"

namespace packagetest {
using namespace support;
using namespace std::chrono_literals;
namespace {

namespace fs = std::filesystem;

constexpr uid_t kQuilry = 2201;  // the user quilry stands for, uid and gid alike

RunResult sh(const std::string& script, const std::vector<std::string>& args = {},
             const std::map<std::string, std::string>& env = {},
             std::chrono::milliseconds limit = 60s) {
  std::vector<std::string> a = {"-c", script};  // the first argument is $0
  a.insert(a.end(), args.begin(), args.end());
  return spawnProgram("/bin/sh", a, env, "", limit);
}

// A program found on PATH.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              std::chrono::milliseconds limit = 60s) {
  std::vector<std::string> a = {"-c", "exec \"$0\" \"$@\"", program};
  a.insert(a.end(), args.begin(), args.end());
  return spawnProgram("/bin/sh", a, {}, "", limit);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// "Key=" of a unit or a settings file; "" when it has none.
std::string valueOf(const std::string& file, const std::string& key) {
  for (const std::string& l : lines(file))
    if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
  return "";
}

// A Depends field's packages: each alternative's name, without its version.
std::set<std::string> dependsOn(const std::string& field) {
  std::set<std::string> names;
  std::istringstream in(field);
  for (std::string dep; std::getline(in, dep, ',');) {
    std::istringstream alts(dep);
    for (std::string alt; std::getline(alts, alt, '|');) {
      std::istringstream words(alt);
      std::string name;
      words >> name;
      names.insert(name.substr(0, name.find(':')));
    }
  }
  return names;
}
std::vector<std::string> dependsList(const std::string& field) {
  std::vector<std::string> deps;
  std::istringstream in(field);
  for (std::string dep; std::getline(in, dep, ',');) {
    dep.erase(0, dep.find_first_not_of(" \n"));
    dep.erase(dep.find_last_not_of(" \n") + 1);
    deps.push_back(dep);
  }
  return deps;
}

// The mount namespace's overlays: the unpacked tree over the machine's folders, and the
// sysop's edits of /etc/default/quilry (in `edits`) over the unpacked conffile.
std::string overlays(const fs::path& root, const fs::path& edits) {
  auto overlay = [](const std::string& lower, const std::string& on) {
    return "mount -t overlay overlay -o lowerdir=" + lower + " " + on + " && ";
  };
  return overlay(root.string() + "/usr:/usr", "/usr") +
         overlay(root.string() + "/lib/systemd/system:/lib/systemd/system", "/lib/systemd/system") +
         overlay(edits.string() + ":" + root.string() + "/etc/default:/etc/default",
                 "/etc/default");
}

// One build for all: building takes a while and changes nothing after.
class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchFolder("quilry-package");
    const fs::path out = *scratch_ / "out";
    const RunResult build = spawnProgram(
        SOURCE_DIR "/scripts/deb.sh", {out.string()},
        {{"QUILRY_NO_SETUP", "1"}, {"QUILRY_JOBS", "4"}, {"TMPDIR", scratch_->path().string()}}, "",
        280s);
    ASSERT_EQ(build.exitCode, 0) << build.out.substr(
                                        build.out.size() > 4000 ? build.out.size() - 4000 : 0)
                                 << build.err;
    for (const fs::directory_entry& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("quilry_", 0) == 0 && e.path().extension() == ".deb") deb_ = e.path();
      if (e.path().extension() == ".changes") changes_ = e.path();
    }
    ASSERT_FALSE(deb_.empty());
    const RunResult x = run("dpkg-deb", {"-x", deb_.string(), root().string()});
    ASSERT_EQ(x.exitCode, 0) << x.err;
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(deb_.empty()) << "the package was not built"; }
  static std::string field(const std::string& name) {
    const RunResult f = run("dpkg-deb", {"-f", deb_.string(), name});
    EXPECT_EQ(f.exitCode, 0) << f.err;
    return f.out.substr(0, f.out.find_last_not_of('\n') + 1);
  }
  static fs::path root() { return *scratch_ / "root"; }
  static std::string unpacked(const std::string& path) { return readBytes(root() / path); }

  static ScratchFolder* scratch_;
  static fs::path deb_, changes_;
};
ScratchFolder* Package::scratch_ = nullptr;
fs::path Package::deb_, Package::changes_;

TEST_F(Package, IsLintianCleanAndHoldsWhatABoardNeeds) {
  const RunResult lint = run("lintian", {changes_.string()}, 120s);
  EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
  EXPECT_FALSE(std::regex_search(lint.out, std::regex("^[EW]: ", std::regex::multiline)))
      << lint.out;

  const RunResult list = run("dpkg-deb", {"-c", deb_.string()});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  std::map<std::string, std::string> modes;  // path: its mode as listed
  for (const std::string& l : lines(list.out)) {
    std::istringstream w(l);
    std::string mode, owner, size, date, time, path;
    w >> mode >> owner >> size >> date >> time >> path;
    modes[path.substr(1)] = mode;  // "./usr/bin/quilry" as "/usr/bin/quilry"
  }
  for (const char* program :
       {"/usr/bin/quilry", "/usr/bin/quilinst", "/usr/lib/quilry/quilry-door"})
    EXPECT_EQ(modes[program], "-rwxr-xr-x") << program;
  for (const char* file :
       {"/usr/share/man/man1/quilry.1.gz", "/usr/share/man/man1/quilinst.1.gz",
        "/usr/share/doc/quilry/README.md", "/usr/share/doc/quilry/copyright",
        "/usr/share/doc/quilry/LORD/PLAYER.DAT", "/usr/share/doc/quilry/LORD/INFO.1",
        "/usr/share/doc/quilry/LORD/3RDPARTY.DAT", "/usr/share/doc/quilry/LORD/README.md",
        "/usr/share/doc/quilry/examples/quilry-door",
        "/usr/share/doc/quilry/examples/quilry.socket",
        "/usr/share/doc/quilry/examples/quilry@.service",
        "/usr/share/doc/quilry/examples/inetd.conf",
        "/usr/share/doc/quilry/examples/nginx-quilry.conf", "/etc/default/quilry",
        "/lib/systemd/system/quilry.socket", "/lib/systemd/system/quilry@.service",
        "/lib/systemd/system/quilry-web@.service", "/usr/lib/sysusers.d/quilry.conf"})
    EXPECT_EQ(modes.count(file), 1u) << file;
  EXPECT_NE(readBytes(root() / "usr/lib/sysusers.d/quilry.conf").find("\nu quilry "),
            std::string::npos);

  // Its version is the program's; /etc/default/quilry is a conffile; the units are neither
  // enabled nor started at install (no systemctl or deb-systemd-invoke start in postinst).
  EXPECT_EQ(spawnProgram((root() / "usr/bin/quilry").string(), {"--version"}, {}, "").out,
            "quilry " + field("Version") + "\n");
  const RunResult control = sh("dpkg-deb -e \"$0\" \"$1\" && cat \"$1/conffiles\" \"$1/postinst\"",
                               {deb_.string(), (*scratch_ / "control").string()});
  ASSERT_EQ(control.exitCode, 0) << control.err;
  EXPECT_NE(control.out.find("/etc/default/quilry\n"), std::string::npos);
  EXPECT_NE(control.out.find("systemd-sysusers"), std::string::npos);
  EXPECT_EQ(control.out.find("deb-systemd-invoke"), std::string::npos) << control.out;
  auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = control.out.find(text); at != std::string::npos;
         at = control.out.find(text, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("deb-systemd-helper enable"), count("deb-systemd-helper --quiet was-enabled"))
      << "enabled only where the sysop had enabled it before: " << control.out;
}

// The Depends are dpkg-shlibdeps' for the unpacked programs, misc:Depends' program for
// sysusers.d and the packages of the libraries the ws: line loads when it opens; every library
// the programs load at run time comes from one of them.
TEST_F(Package, DependsOnTheLibrariesItLoads) {
  const fs::path src = *scratch_ / "shlibs";
  fs::create_directories(src / "debian");
  fs::copy_file(fs::path(SOURCE_DIR) / "debian/control", src / "debian/control");
  const RunResult shlibs = sh(
      "cd \"$0\" && dpkg-shlibdeps -O \"$1\" \"$2\" 2>/dev/null",
      {src.string(), (root() / "usr/bin/quilry").string(), (root() / "usr/bin/quilinst").string()});
  ASSERT_EQ(shlibs.exitCode, 0) << shlibs.err;
  const std::string prefix = "shlibs:Depends=";
  ASSERT_EQ(shlibs.out.rfind(prefix, 0), 0u) << shlibs.out;
  std::vector<std::string> expected = dependsList(shlibs.out.substr(prefix.size()));
  expected.push_back("systemd | systemd-standalone-sysusers | systemd-sysusers");
  // The ws: line's libwslay and nettle, loaded when such a line opens, by the SONAMEs the
  // program holds.
  for (const char* pattern : {"libwslay\\.so\\.[0-9]*", "libnettle\\.so\\.[0-9]*"}) {
    const RunResult loaded = sh(
        "soname=$(grep -ao \"$1\" \"$0\" | head -n 1) &&"
        " path=$(ldconfig -p | sed -n \"s|^[[:space:]]*$soname (.*) => ||p\" | head -n 1) &&"
        " package=$({ dpkg -S \"$path\" 2>/dev/null || dpkg -S \"/usr$path\"; } | cut -d: -f1) &&"
        " echo \"$package (>= $(dpkg-query -W -f='${Version}' \"$package\"))\"",
        {(root() / "usr/bin/quilry").string(), pattern});
    ASSERT_EQ(loaded.exitCode, 0) << pattern << loaded.err;
    ASSERT_EQ(lines(loaded.out).size(), 1u) << pattern << loaded.out;
    expected.push_back(lines(loaded.out).front());
  }
  const std::string depends = field("Depends");
  EXPECT_EQ(dependsList(depends), expected);

  const std::set<std::string> declared = dependsOn(depends);
  for (const char* program : {"usr/bin/quilry", "usr/bin/quilinst"}) {
    const RunResult ldd = run("ldd", {(root() / program).string()});
    ASSERT_EQ(ldd.exitCode, 0) << ldd.err;
    int libraries = 0;
    for (const std::string& l : lines(ldd.out)) {
      std::smatch m;
      // "libz.so.1 => /lib/x86_64-linux-gnu/libz.so.1 (0x...)", or the loader's own path.
      if (!std::regex_search(l, m, std::regex("(/[^ ]+) \\(0x"))) continue;
      ++libraries;
      const std::string path = m[1];
      RunResult owner = run("dpkg", {"-S", path});
      if (owner.exitCode != 0 && path.rfind("/lib", 0) == 0)  // merged /usr
        owner = run("dpkg", {"-S", "/usr" + path});
      ASSERT_EQ(owner.exitCode, 0) << path << ": " << owner.err;
      const std::string package = owner.out.substr(0, owner.out.find_first_of(":,"));
      EXPECT_EQ(declared.count(package), 1u)
          << program << " loads " << path << " of " << package << ", not in Depends: " << depends;
    }
    EXPECT_GT(libraries, 2) << ldd.out;
  }
}

// As unpacked: QUILINST installs the module into the sample, QUILRY plays a visit there, and
// the installed README's commands work from /usr.
TEST_F(Package, UnpackedProgramsInstallAndPlayTheSample) {
  LordFolder folder;
  fs::copy(root() / "usr/share/doc/quilry/LORD", folder.lord(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::map<std::string, std::string> env{{"DOORPC_CONSOLE", "stream"},
                                               {"DOORPC_DRIVE_C", folder.drive().string()}};
  const std::string listBefore = folder.readList();
  const RunResult installer = spawnProgram((root() / "usr/bin/quilinst").string(), {}, env,
                                           "I\nC:\\LORD\nC:\\LORD\\QUIL\n");
  EXPECT_EQ(installer.exitCode, 0) << installer.out << installer.err;
  EXPECT_EQ(folder.readList(),
            listBefore + "C:\\LORD\\QUIL\\QUILRY.EXE * C:\\LORD\r\n`0Q`2uillery\r\n");
  const std::string before = folder.read("PLAYER.DAT");
  const RunResult played =
      spawnProgram("/bin/sh",
                   {"-c", "cd \"$1\" && exec \"$0\" 1 'C:\\LORD'",
                    (root() / "usr/bin/quilry").string(), folder.lord().string()},
                   env, "yaY ");
  EXPECT_EQ(played.exitCode, 0) << played.err;
  EXPECT_NE(played.out.find(visit::kMoreRow), std::string::npos) << played.out;
  EXPECT_EQ(goldOf(folder.read("PLAYER.DAT"), 0), goldOf(before, 0) - 500000);

  // The README's "Try it" block, one command a line, from the prefix /usr.
  const std::string readme = unpacked("usr/share/doc/quilry/README.md");
  const std::size_t at = readme.find("## Try it\n");
  ASSERT_NE(at, std::string::npos);
  std::string block;
  bool inBlock = false;
  for (const std::string& l : lines(readme.substr(at))) {
    if (l.rfind("    ", 0) == 0) {
      inBlock = true;
      block += l.substr(4) + "\n";
    } else if (inBlock) {
      break;
    }
  }
  const RunResult tried = sh("cd \"$0\"\n" + block, {(root() / "usr").string()});
  EXPECT_EQ(tried.exitCode, 0) << block << tried.out << tried.err;
  EXPECT_NE(tried.out.find("C:\\LORD\\QUIL\\QUILRY.EXE * C:\\LORD"), std::string::npos);
  EXPECT_NE(tried.out.find(visit::kMoreRow), std::string::npos) << tried.out;
}

// The units as shipped: systemd-analyze verify passes on them with the package in place,
// and a telnet caller of quilry.socket plays a visit through the wrapper as
// quilry@.service runs it (systemd-socket-activate --inetd --accept: the connection as
// standard input and output; another user, no new privileges), its settings from
// /etc/default/quilry.
TEST_F(Package, UnitsVerifyAndServeATelnetCaller) {
  const std::string socket = unpacked("lib/systemd/system/quilry.socket");
  const std::string service = unpacked("lib/systemd/system/quilry@.service");
  const std::string web = unpacked("lib/systemd/system/quilry-web@.service");
  const std::string settings = unpacked("etc/default/quilry");
  EXPECT_EQ(valueOf(socket, "ListenStream"), "2323");
  EXPECT_EQ(valueOf(socket, "Accept"), "yes");
  for (const std::string& unit : {service, web}) {
    EXPECT_EQ(valueOf(unit, "ExecStart"), "/usr/lib/quilry/quilry-door");
    EXPECT_EQ(valueOf(unit, "User"), "quilry");
    EXPECT_EQ(valueOf(unit, "ProtectSystem"), "strict");
    EXPECT_EQ(valueOf(unit, "NoNewPrivileges"), "yes");
    EXPECT_EQ(valueOf(unit, "PrivateTmp"), "yes");
    EXPECT_EQ(valueOf(unit, "ReadWritePaths"), valueOf(settings, "QUILRY_BBS"))
        << "the BBS folder of /etc/default/quilry";
  }
  EXPECT_EQ(valueOf(service, "StandardInput"), "socket");
  EXPECT_EQ(valueOf(service, "StandardOutput"), "socket");
  EXPECT_NE(valueOf(web, "Environment").find("DOORPC_COM1=ws:unix:/run/quilry/node%i.sock"),
            std::string::npos);
  EXPECT_EQ(valueOf(web, "RuntimeDirectory"), "quilry");

  // The sysop's edits: the BBS folder and the log.
  LordFolder bbs;
  fs::copy(root() / "usr/share/doc/quilry/LORD", bbs.lord(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path log = bbs.drive() / "calls.log";
  const fs::path edits = *scratch_ / "edits";
  fs::create_directories(edits);
  std::string edited = settings;
  edited = std::regex_replace(edited, std::regex("\nQUILRY_BBS=[^\n]*"),
                              "\nQUILRY_BBS=" + bbs.drive().string());
  edited =
      std::regex_replace(edited, std::regex("\nDOORPC_LOG=[^\n]*"), "\nDOORPC_LOG=" + log.string());
  std::ofstream(edits / "quilry") << edited;

  const RunResult verify =
      sh("exec unshare -m sh -ec '" + overlays(root(), edits) +
         "exec systemd-analyze verify /lib/systemd/system/quilry.socket "
         "/lib/systemd/system/quilry@.service /lib/systemd/system/quilry-web@.service'");
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  EXPECT_EQ(verify.err, "");

  // The door as the service's User= with NoNewPrivileges: a user of its own, whose BBS
  // folder it is.
  std::string why;
  std::vector<std::string> asUser = asUserArgs(kQuilry, kQuilry, why);
  ASSERT_FALSE(asUser.empty()) << why;
  asUser.insert(asUser.end() - 1, "--no-new-privs");
  std::string setpriv;
  for (const std::string& a : asUser) setpriv += a + " ";
  const RunResult chown =
      sh("exec chown -R \"$1:$1\" \"$0\"", {bbs.drive().string(), std::to_string(kQuilry)});
  ASSERT_EQ(chown.exitCode, 0) << chown.err;

  const int port = freeLoopbackPort();
  DoorOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", "exec unshare -m sh -ec '" + overlays(root(), edits) + "exec " + setpriv +
                      "systemd-socket-activate --inetd --accept -l 127.0.0.1:" +
                      std::to_string(port) + " /usr/lib/quilry/quilry-door'"};
  o.caller = false;
  const std::string before = bbs.read("PLAYER.DAT");
  DoorProcess server(o);
  {
    TelnetCaller caller(port);
    ASSERT_TRUE(caller.connected()) << server.errors();
    const visit::Walked walked = visit::walkToMore(
        visit::adoptAChild(), [&](const std::string& text) { return caller.waitFor(text); },
        [&](const std::string& key) { caller.send(key); });
    ASSERT_TRUE(walked) << walked.missed << " did not come: " << caller.got() << server.errors();
    caller.send(" ");
    EXPECT_TRUE(caller.waitClosed()) << "the door ends the call";
  }
  kill(server.pid(), SIGTERM);
  server.wait();
  EXPECT_EQ(goldOf(bbs.read("PLAYER.DAT"), 0), goldOf(before, 0) - 500000);
  const std::string logged = readBytes(log);
  EXPECT_NE(logged.find("\tquilry\t1\t"), std::string::npos) << logged;
  EXPECT_NE(logged.find("\tvisit done\t"), std::string::npos) << logged;
  EXPECT_TRUE(fs::exists(bbs.drive() / "quilry-node1.lock"));

  // What a unit's Environment= sets wins over /etc/default/quilry, as quilry-web@5.service's
  // node: with node 5 held, the caller hears that all are busy, though 1 to 8 are free.
  const RunResult busy = sh("exec unshare -m sh -ec '" + overlays(root(), edits) +
                                "exec flock -n \"$0\" env QUILRY_NODES=5 "
                                "/usr/lib/quilry/quilry-door' \"$0\"",
                            {(bbs.drive() / "quilry-node5.lock").string()});
  EXPECT_EQ(busy.exitCode, 0) << busy.err;
  EXPECT_EQ(busy.out, "All nodes are busy. Please call again later.\r\n");
}

}  // namespace
}  // namespace packagetest
