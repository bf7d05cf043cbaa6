// Host paths made absolute, normal and resolved, against the C++ library's own answers.
#include "pc/config/host_paths.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using pc::config::detail::absoluteHostPath;
using pc::config::detail::hostPathElements;
using pc::config::detail::normalHostPath;
using pc::config::detail::resolvedHostPath;

// (A lone "//", which the library keeps as written, comes out as "/".)
// clang-format off
const std::vector<std::string> Lexical = {
    "", ".", "..", "/", "///a", "a", "a/", "a//b", "./a", "a/.", "a/./",
    "a/..", "a/../", "a/../..", "../a", "../../a/b", "/..", "/../a", "/a/..", "/a/../..",
    "/a/b/../c/./d/", "foo/./bar/..", "foo/.///bar/../", "a/b/c/../../..", "a/b/../../../c",
    "/a/./././", "x/../y/../..", "a/..b/.c", "...", "a/.../..", "/a/b/c/..", "./", "./.",
    "..//.."};
// clang-format on

TEST(HostPaths, NormalFormIsTheLibrarysLexicalOne) {
  for (const std::string& path : Lexical)
    EXPECT_EQ(normalHostPath(path), fs::path(path).lexically_normal().string()) << path;
}

TEST(HostPaths, ElementsAreThePathsOwn) {
  for (const std::string& path : Lexical) {
    std::vector<std::string> expected;
    for (const fs::path& e : fs::path(path)) expected.push_back(e.string());
    EXPECT_EQ(hostPathElements(path), expected) << path;
  }
}

TEST(HostPaths, AbsoluteIsAgainstTheCurrentFolder) {
  std::string out;
  EXPECT_FALSE(absoluteHostPath("", out));
  ASSERT_TRUE(absoluteHostPath("/x/../y", out));
  EXPECT_EQ(out, "/x/../y");  // an absolute path is left as it is
  ASSERT_TRUE(absoluteHostPath("a/b", out));
  EXPECT_EQ(out, (fs::current_path() / "a/b").string());
}

// A tree with a link to a folder, a link out of it and a file, and names whose tail is
// missing: the answer is the library's weakly_canonical for each.
TEST(HostPaths, ResolvedFollowsTheLinksOfWhatExists) {
  support::ScratchFolder dir;
  const fs::path root = fs::canonical(dir.path());
  fs::create_directories(root / "real/sub");
  fs::create_symlink(root / "real", root / "link");
  fs::create_symlink("../real/sub", root / "real/up");
  std::fclose(std::fopen((root / "real/file").c_str(), "w"));
  const std::string r = root.string();
  for (const std::string& path :
       {r, r + "/", r + "/link", r + "/link/sub", r + "/link/sub/", r + "/link/missing",
        r + "/link/missing/more/../x", r + "/link/up/../sub", r + "/real/up", r + "/link/../link",
        r + "/real/file", r + "/real/file/", r + "/real/file/x", r + "/missing/../real",
        r + "/link/./sub/../../real//sub", std::string("/")}) {
    std::string out;
    std::error_code ec;
    const fs::path expected = fs::weakly_canonical(path, ec);
    ASSERT_FALSE(ec) << path;
    ASSERT_TRUE(resolvedHostPath(path, out)) << path;
    EXPECT_EQ(out, expected.string()) << path;
  }
}

// A folder another user can't search: what lies below it can't be resolved, and says so
// rather than answer with a guess.
TEST(HostPaths, ResolvedFailsWhereAFolderCantBeLookedInto) {
  support::ScratchFolder dir;
  const fs::path root = fs::canonical(dir.path());
  fs::create_directories(root / "shut/inner");
  ::chmod(root.c_str(), 0755);
  ::chmod((root / "shut").c_str(), 0700);
  std::string out;
  ASSERT_TRUE(resolvedHostPath((root / "shut/inner/x").string(), out));
  EXPECT_EQ(out, (root / "shut/inner/x").string());
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    std::string seen;
    ::_exit(resolvedHostPath((root / "shut/inner/x").string(), seen) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
