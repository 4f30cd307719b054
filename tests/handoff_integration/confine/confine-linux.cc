#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "confine/confine.h"

// Rights newer than some kernel headers; the kernel says which it knows
// (its ABI version) and only those are asked for.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace suite {
namespace {

// A file descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

long abi_version() {
  return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
}

// ABI 1 refuses every rename and link between two folders, even inside an
// allowed one, which a tool moving its files about needs.
constexpr long kLeastAbi = 2;

// Every right that changes the file system; reading and running stay free.
std::uint64_t write_rights(long abi) {
  std::uint64_t rights =
      LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
      LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
      LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
      LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM | LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
  return rights;
}

// What a rule on a file (not a folder) may grant of those: writing, and
// truncating, which a shell's "> /dev/null" asks for.
std::uint64_t file_rights(long abi) {
  return LANDLOCK_ACCESS_FS_WRITE_FILE | (abi >= 3 ? LANDLOCK_ACCESS_FS_TRUNCATE : 0);
}

// Devices any program may write without changing anything: the null
// device and its kin, and the controlling terminal (a run has none).
constexpr const char* kDevices[] = {"/dev/null", "/dev/zero", "/dev/full", "/dev/tty"};

std::string error_text(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Allows `rights` beneath `path`; empty on success.
std::string add_rule(int ruleset, const std::filesystem::path& path, std::uint64_t rights) {
  const Fd target(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (target.get() < 0) return error_text("cannot open " + path.string(), errno);
  landlock_path_beneath_attr rule{};
  rule.allowed_access = rights;
  rule.parent_fd = target.get();
  if (::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
    return error_text("cannot allow writes in " + path.string(), errno);
  }
  return {};
}

}  // namespace

std::string confinement_unavailable() {
  const long abi = abi_version();
  if (abi < 0) {
    const int error = errno;
    if (error == EOPNOTSUPP) return "Landlock is turned off in this kernel";
    return error_text("this kernel has no Landlock", error);
  }
  if (abi < kLeastAbi) {
    return "this kernel's Landlock (ABI " + std::to_string(abi) +
           ") cannot allow a rename between folders";
  }
  return {};
}

std::string confine_writes(const std::vector<std::filesystem::path>& writable) {
  if (std::string why = confinement_unavailable(); !why.empty()) return why;
  const long abi = abi_version();
  landlock_ruleset_attr attributes{};
  attributes.handled_access_fs = write_rights(abi);
  const Fd ruleset(
      static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
  if (ruleset.get() < 0) return error_text("cannot make a Landlock ruleset", errno);
  for (const std::filesystem::path& folder : writable) {
    if (std::string error = add_rule(ruleset.get(), folder, write_rights(abi)); !error.empty()) {
      return error;
    }
  }
  for (const char* device : kDevices) {
    // A device this system lacks cannot be written anyway.
    if (::access(device, F_OK) != 0) continue;
    if (std::string error = add_rule(ruleset.get(), device, file_rights(abi)); !error.empty()) {
      return error;
    }
  }
  // Required of a process without privilege; it also keeps a set-user-id
  // program it runs from gaining rights the rules do not know.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    return error_text("cannot set no_new_privs", errno);
  }
  if (::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) {
    return error_text("cannot apply the Landlock ruleset", errno);
  }
  return {};
}

}  // namespace suite
