// Removal that stays where it belongs and within bounds. A tool running as
// root can mount a folder from outside into its sandbox: removal must leave
// the mount point alone and name it, and the files behind it must survive.
// A tool can nest folders thousands deep: removal must still succeed with a
// few descriptors and little memory, and name a failure down there in a
// line a person can read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "case_end/deep_chain.h"
#include "case_end/remove_tree.h"
#include "case_end/remove_tree_test_support.h"
#include "case_end/temp_dir.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotEntered = ": a mount point; not entered";
// How a child says the machine does not allow what the test needs.
constexpr std::string_view kSkip = "skip: ";

std::string error_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// A folder outside the tree with files in it, what a mount shows inside.
void make_mounted_outside(const fs::path& outside) {
  fs::create_directories(outside / "sub");
  write_file(outside / "keep.txt", "outside");
  write_file(outside / "sub" / "deeper.txt", "outside too");
}

// Puts the calling child in a mount namespace of its own, sharing nothing
// with the machine's, so whatever it mounts goes away with it. Root makes
// one directly, anyone else through a user namespace. "" or why not.
std::string private_mount_namespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const std::string direct = error_text("unshare(CLONE_NEWNS)");
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return direct + "; " + error_text("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    }
    // Root in there may mount in its own mount namespace.
    if (!write_file("/proc/self/setgroups", "deny") ||
        !write_file("/proc/self/uid_map", "0 " + uid + " 1") ||
        !write_file("/proc/self/gid_map", "0 " + gid + " 1")) {
      return "cannot map the user into its user namespace";
    }
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return error_text("cannot make the mounts private");
  }
  return {};
}

// Runs `body` in a child with a private mount namespace. Skips the test
// when the machine allows none; otherwise returns the problems found.
std::string with_mounts(const std::function<std::string()>& body) {
  return in_child([&]() -> std::string {
    if (std::string why = private_mount_namespace(); !why.empty()) {
      return std::string(kSkip) + why;
    }
    return body();
  });
}

// Whether a child said the machine does not allow what the test needs.
bool skipped(const std::string& found) { return found.rfind(kSkip, 0) == 0; }

const struct {
  const char* name;
  const char* mount_point;  // in the tree; "" for the tree itself
  bool tmpfs;               // a fresh tmpfs, else the outside folder bound there
} kMountCases[] = {
    {"an outside folder bound inside (same file system, same st_dev)", "home/mnt", false},
    {"a tmpfs inside (another device)", "home/mnt", true},
    {"an outside folder bound over the tree itself", "", false},
};

TEST(RemoveTreeLimitsTest, LeavesMountPointsAloneAndNamesThem) {
  const TempDir base = TempDir::create();
  const fs::path outside = base.path() / "outside";
  make_mounted_outside(outside);
  const auto outside_before = snapshot(outside);
  const std::string problems = with_mounts([&] {
    std::string found;
    int row = 0;
    for (const auto& c : kMountCases) {
      const fs::path tree = base.path() / ("tree-" + std::to_string(row++));
      const fs::path mount_point = *c.mount_point == '\0' ? tree : tree / c.mount_point;
      fs::create_directories(mount_point);
      write_file(tree / "z-file", "x");
      const bool mounted =
          c.tmpfs ? ::mount("kelo-test", mount_point.c_str(), "tmpfs", 0, nullptr) == 0
                  : ::mount(outside.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr) == 0;
      if (!mounted) return std::string(kSkip) + error_text(std::string("mount for ") + c.name);
      if (c.tmpfs) write_file(mount_point / "in-tmpfs.txt", "on the tmpfs");
      const auto behind = snapshot(mount_point);

      const std::string error = remove_tree(tree);
      if (error != mount_point.string() + std::string(kNotEntered)) {
        found += std::string(c.name) + ": reported \"" + error + "\"\n";
      }
      if (snapshot(mount_point) != behind)
        found += std::string(c.name) + ": files behind changed\n";
      // Beside the mount point, removal went on as far as it could.
      if (mount_point != tree && fs::exists(tree / "z-file")) {
        found += std::string(c.name) + ": the rest of the tree left\n";
      }
    }
    return found;
  });
  if (skipped(problems)) GTEST_SKIP() << problems.substr(kSkip.size());
  EXPECT_EQ(problems, "");
  EXPECT_EQ(snapshot(outside), outside_before);
}

// A folder for a deep chain: `dir` (existing), with a tmpfs mounted over it
// when the calling child has a mount namespace of its own. On a disk mounted
// with `discard` each folder removed can take milliseconds.
void prefer_memory(const fs::path& dir) {
  (void)::mount("kelo-test", dir.c_str(), "tmpfs", 0, nullptr);
}

// A mount point at the bottom of the audit's chain: named in a short line
// that shows where the sandbox is and which entry it is.
TEST(RemoveTreeLimitsTest, NamesAMountPointDeepDownInAShortLine) {
  const TempDir base = TempDir::create();
  const std::string problems = with_mounts([&]() -> std::string {
    prefer_memory(base.path());
    const fs::path outside = base.path() / "outside";
    make_mounted_outside(outside);
    const auto outside_before = snapshot(outside);
    const fs::path tree = base.path() / "tree";
    fs::create_directory(tree);
    std::string bottom;
    const int bottom_fd = make_deep_chain(tree.string(), kDeepChainLevels, &bottom);
    if (bottom_fd < 0) return error_text("cannot make the chain");
    // The path is past PATH_MAX: mount through a descriptor of the folder.
    const int fd = ::mkdirat(bottom_fd, "mnt", 0700) == 0
                       ? ::openat(bottom_fd, "mnt", O_PATH | O_DIRECTORY | O_CLOEXEC)
                       : -1;
    ::close(bottom_fd);
    const std::string by_fd = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::mount(outside.c_str(), by_fd.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return std::string(kSkip) + error_text("cannot mount at the bottom of the chain");
    }
    ::close(fd);

    const std::string error = remove_tree(tree);
    const std::string mount_point = bottom + "/mnt";
    const std::string expected = mount_point.substr(0, 100) + "\u2026" +
                                 mount_point.substr(mount_point.size() - 100) +
                                 std::string(kNotEntered);
    std::string found;
    if (error != expected) {
      found += "reported " + std::to_string(error.size()) + " bytes: " + error.substr(0, 300);
    }
    if (snapshot(outside) != outside_before) found += "\nthe outside folder changed";
    return found;
  });
  if (skipped(problems)) GTEST_SKIP() << problems.substr(kSkip.size());
  EXPECT_EQ(problems, "");
}

// The address space the calling process has mapped now, in bytes.
long long mapped_bytes() {
  long long pages = -1;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lld", &pages) != 1) pages = -1;
    (void)std::fclose(statm);
  }
  return pages < 0 ? -1 : pages * ::sysconf(_SC_PAGESIZE);
}

// The audit's chain goes within 64 descriptors and 64 MB more address
// space: what removal takes must not grow with the depth beyond the names
// themselves. Folders without permissions on the way are opened up.
TEST(RemoveTreeLimitsTest, RemovesAThousandsDeepChainWithFewDescriptorsAndLittleMemory) {
  const TempDir base = TempDir::create();
  const std::string problems = in_child([&]() -> std::string {
    if (private_mount_namespace().empty()) prefer_memory(base.path());
    const fs::path tree = base.path() / "tree";
    fs::create_directory(tree);
    const int bottom_fd = make_deep_chain(tree.string(), kDeepChainLevels);
    if (bottom_fd < 0) return error_text("cannot make the chain");
    const int file = ::openat(bottom_fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0 || ::close(file) != 0 || ::fchmod(bottom_fd, 0) != 0 || ::close(bottom_fd) != 0 ||
        ::chmod((tree / deep_chain_name(0)).c_str(), 0) != 0) {
      return error_text("cannot fill the chain");
    }

    constexpr rlim_t kDescriptors = 64;
    constexpr long long kMoreMemory = 64LL << 20;
    const long long mapped = mapped_bytes();
    if (mapped < 0) return "cannot read /proc/self/statm";
    const rlimit descriptors{kDescriptors, kDescriptors};
    const rlimit memory{static_cast<rlim_t>(mapped + kMoreMemory),
                        static_cast<rlim_t>(mapped + kMoreMemory)};
    if (::setrlimit(RLIMIT_NOFILE, &descriptors) != 0 || ::setrlimit(RLIMIT_AS, &memory) != 0) {
      return error_text("setrlimit");
    }
    std::string found = remove_tree(tree).substr(0, 300);
    struct stat st {};
    if (::lstat(tree.c_str(), &st) == 0) found += "\nthe chain is still there";
    return found;
  });
  EXPECT_EQ(problems, "");
}

}  // namespace
}  // namespace suite
