// Removing a sandbox on Windows while another program holds one of its
// files open, as search indexers and virus scanners do for a moment: the
// removal waits for it, and names the file when it is never let go. The
// holder is driver_probe ("hold FILE" shares deletion, "lock FILE" does
// not), a process of its own, since a handle of the test process itself
// would not show how the system treats another program's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "case_end/remove_tree.h"
#include "case_end/temp_dir.h"
#include "process/subprocess.h"
#include "text/text.h"

// windows.h first.
#include <winioctl.h>

namespace suite {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How long the holder may take to start and open its file: a process start
// can take seconds under Wine on a loaded machine.
constexpr milliseconds kHolderStartLimit{30'000};

void write_file(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A sandbox as a case leaves it, with the file another program will hold.
fs::path make_sandbox(const fs::path& base) {
  const fs::path tree = base / "sandbox";
  fs::create_directories(tree / ".claude" / "plugins");
  write_file(tree / ".claude" / "settings.json", "{}");
  write_file(tree / ".claude" / "plugins" / "installed_plugins.json", "NOT JSON");
  write_file(tree / "top.txt", "top");
  return tree;
}

// driver_probe holding `file` for `hold` from the moment it opened it, run
// through the process layer on a thread of its own. It makes `ready`
// (outside the sandbox) once it holds the file.
class Holder {
 public:
  Holder(const char* command, const fs::path& file, const fs::path& ready, milliseconds hold) {
    ProcessRequest request;
    request.program = path_from_utf8(DRIVER_PROBE_PATH);
    request.args = {command,          path_text(file), "touch",
                    path_text(ready), "sleep",         std::to_string(hold.count())};
    thread_ = std::thread([this, request] { outcome_ = run_process(request); });
    const auto limit = steady_clock::now() + kHolderStartLimit;
    while (!fs::exists(ready) && steady_clock::now() < limit) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    holding_ = fs::exists(ready);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  ~Holder() {
    if (thread_.joinable()) thread_.join();
  }

  bool holding() const { return holding_; }

  // Waits for the holder to end; what went wrong with it, or empty.
  std::string finish() {
    thread_.join();
    if (const auto* error = std::get_if<StartError>(&*outcome_)) return error->description;
    const ToolRun& run = std::get<ToolRun>(*outcome_);
    if (run.exit_code != 0) {
      return "holder exit " + std::to_string(run.exit_code) + ": " + run.stderr_bytes;
    }
    return {};
  }

 private:
  std::thread thread_;
  std::optional<RunOutcome> outcome_;
  bool holding_ = false;
};

// Whether this system deletes with POSIX semantics, so that a file held
// with delete sharing loses its name at once.
bool posix_deletion_available(const fs::path& base) {
  const fs::path file = base / "posix-deletion-probe";
  write_file(file, "x");
  UniqueHandle handle(::CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  struct {
    DWORD Flags;
  } posix{0x1 | 0x2};  // FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS
  return handle.valid() &&
         ::SetFileInformationByHandle(handle.get(), static_cast<FILE_INFO_BY_HANDLE_CLASS>(21),
                                      &posix, sizeof posix);
}

std::string system_message(DWORD error) {
  return std::error_code(static_cast<int>(error), std::system_category()).message();
}

const struct {
  const char* command;
  const char* name;
  // What removal says about the file when it is never let go: deleted the
  // old way its name stays; held without delete sharing it cannot be opened
  // for deletion at all.
  std::string held_message;
} kHolders[] = {
    {"hold", "shares deletion, as indexers do", "deleted, but still open in another program"},
    {"lock", "does not share deletion", system_message(ERROR_SHARING_VIOLATION)},
};

TEST(RemoveTreeHeldTest, WaitsForAFileHeldForTwoSeconds) {
  for (const auto& holder_kind : kHolders) {
    SCOPED_TRACE(holder_kind.name);
    const TempDir base = TempDir::create();
    const fs::path tree = make_sandbox(base.path());
    Holder holder(holder_kind.command, tree / ".claude" / "settings.json", base.path() / "holding",
                  milliseconds(2000));
    ASSERT_TRUE(holder.holding()) << "the holder never opened the file";
    EXPECT_EQ(remove_tree(tree), "");
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(holder.finish(), "");
  }
}

TEST(RemoveTreeHeldTest, NamesTheFileAHolderNeverLetsGo) {
  for (const auto& holder_kind : kHolders) {
    SCOPED_TRACE(holder_kind.name);
    const TempDir base = TempDir::create();
    const fs::path tree = make_sandbox(base.path());
    const fs::path held = tree / ".claude" / "settings.json";
    // Longer than removal waits in all (5 s), with room for a slow start.
    Holder holder(holder_kind.command, held, base.path() / "holding", milliseconds(9000));
    ASSERT_TRUE(holder.holding()) << "the holder never opened the file";
    const auto start = steady_clock::now();
    const std::string error = remove_tree(tree);
    const auto waited = steady_clock::now() - start;
    if (std::string(holder_kind.command) == "hold" && posix_deletion_available(base.path())) {
      // With POSIX semantics the held file loses its name at once.
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(error, path_text(held) + ": " + holder_kind.held_message + " (waited 5 s for it)");
      EXPECT_GE(waited, milliseconds(4500));
      EXPECT_LT(waited, milliseconds(8000));
      // What is not held is gone.
      EXPECT_FALSE(fs::exists(tree / "top.txt"));
      EXPECT_FALSE(fs::exists(tree / ".claude" / "plugins"));
    }
    EXPECT_EQ(holder.finish(), "");
    EXPECT_EQ(remove_tree(tree), "") << "once let go";
  }
}

// Makes `link` a junction to `target`; the system's error code, or 0.
DWORD make_junction(const fs::path& link, const fs::path& target) {
  fs::create_directory(link);
  UniqueHandle handle(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
  if (!handle.valid()) return ::GetLastError();
  // REPARSE_DATA_BUFFER for a mount point: the substitute name, then an
  // empty print name, each ended by a NUL.
  const std::wstring substitute = L"\\??\\" + target.native();
  const auto substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  std::vector<unsigned char> buffer(8 + 8 + substitute_bytes + 2 * sizeof(wchar_t));
  auto put = [&](std::size_t at, WORD value) { std::memcpy(&buffer[at], &value, sizeof value); };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(&buffer[0], &tag, sizeof tag);
  put(4, static_cast<WORD>(buffer.size() - 8));                    // ReparseDataLength
  put(8, 0);                                                       // SubstituteNameOffset
  put(10, substitute_bytes);                                       // SubstituteNameLength
  put(12, static_cast<WORD>(substitute_bytes + sizeof(wchar_t)));  // PrintNameOffset
  put(14, 0);                                                      // PrintNameLength
  std::memcpy(&buffer[16], substitute.data(), substitute_bytes);
  DWORD returned = 0;
  if (!::DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                         static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr)) {
    return ::GetLastError();
  }
  return 0;
}

// A junction from the sandbox to a folder outside it is removed as a link:
// the folder behind it keeps its files.
TEST(RemoveTreeHeldTest, RemovesAJunctionWithoutEnteringIt) {
  const TempDir base = TempDir::create();
  const fs::path outside = base.path() / "outside";
  fs::create_directories(outside / "sub");
  write_file(outside / "sub" / "keep.txt", "outside");
  const fs::path tree = make_sandbox(base.path());
  if (const DWORD error = make_junction(tree / "to-outside", outside); error != 0) {
    GTEST_SKIP() << "this system cannot make a junction (FSCTL_SET_REPARSE_POINT: "
                 << system_message(error) << ")";
  }
  ASSERT_TRUE(fs::exists(tree / "to-outside" / "sub" / "keep.txt")) << "the junction leads nowhere";
  EXPECT_EQ(remove_tree(tree), "");
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(outside / "sub" / "keep.txt"));
}

// Read-only files and folders, as tools and installers leave them: the
// attribute is the entry's own and goes with it, so removal clears it.
TEST(RemoveTreeHeldTest, RemovesReadOnlyFilesAndFolders) {
  const TempDir base = TempDir::create();
  const fs::path tree = make_sandbox(base.path());
  const fs::path locked = tree / ".claude" / "plugins";
  for (const fs::path& entry : {tree / "top.txt", locked / "installed_plugins.json", locked}) {
    ASSERT_TRUE(::SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_READONLY)) << path_text(entry);
  }
  // Without the attribute cleared, this system refuses the file.
  if (::DeleteFileW((tree / "top.txt").c_str())) {
    GTEST_SKIP() << "this system deletes a read-only file as any other";
  }
  EXPECT_EQ(remove_tree(tree), "");
  EXPECT_FALSE(fs::exists(tree));
}

// Names a tool can leave through "\\?\" paths that the plain form rewrites:
// device names in any folder and with any extension, a trailing dot or
// space. All must go, at once: none is held by anyone, so there is nothing
// to wait for.
TEST(RemoveTreeHeldTest, RemovesNamesThePlainPathFormRewrites) {
  const TempDir base = TempDir::create();
  const fs::path tree = base.path() / "sandbox";
  fs::create_directories(tree / ".claude");
  const std::wstring raw = L"\\\\?\\" + fs::absolute(tree).native() + L"\\";
  const wchar_t* const kFolders[] = {L"dot.", L"space ", L"aux"};
  const wchar_t* const kFiles[] = {L"NUL",       L"con.txt",    L"aux\\COM1",
                                   L"dot.\\nul", L"space \\x.", L".claude\\CON"};
  for (const wchar_t* name : kFolders) {
    ASSERT_TRUE(::CreateDirectoryW((raw + name).c_str(), nullptr))
        << path_text(fs::path(name)) << ": " << ::GetLastError();
  }
  for (const wchar_t* name : kFiles) {
    UniqueHandle file(::CreateFileW((raw + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid()) << path_text(fs::path(name)) << ": " << ::GetLastError();
  }
  const auto start = steady_clock::now();
  EXPECT_EQ(remove_tree(tree), "");
  EXPECT_LT(steady_clock::now() - start, milliseconds(2000));
  EXPECT_EQ(::GetFileAttributesW(raw.substr(0, raw.size() - 1).c_str()), INVALID_FILE_ATTRIBUTES);
}

// An entry the system refuses to delete for a reason of its own is reported
// at once, with its own error: nothing holds it, so the held-file wait would
// only delay the report. refused_entry_check.sh makes such a tree from
// outside Wine (a read-only file that is also immutable on the file system
// below, so clearing the attribute fails and deletion is refused) and names
// it in KELO_TEST_REFUSED_TREE; run without it, the test has nothing to do.
TEST(RemoveTreeRefusedTest, AnEntryRefusedForAReasonOfItsOwnIsReportedAtOnce) {
  const char* given = std::getenv("KELO_TEST_REFUSED_TREE");
  if (given == nullptr) {
    GTEST_SKIP() << "KELO_TEST_REFUSED_TREE is not set (refused_entry_check.sh sets it)";
  }
  const fs::path tree = path_from_utf8(given);
  ASSERT_TRUE(fs::exists(tree / "stuck"));
  const auto start = steady_clock::now();
  const std::string error = remove_tree(tree);
  const auto took = steady_clock::now() - start;
  const std::string entry = path_text(tree / "stuck") + ": ";
  EXPECT_EQ(error.substr(0, entry.size()), entry) << error;
  EXPECT_EQ(error.find("waited"), std::string::npos) << error;
  EXPECT_LT(took, milliseconds(4000)) << error;  // the wait is 5 s
}

}  // namespace
}  // namespace suite
