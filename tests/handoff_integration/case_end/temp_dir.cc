#include "case_end/temp_dir.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "case_end/remove_tree.h"
#include "events/case_events.h"
#include "text/failure.h"
#include "text/text.h"

namespace suite {
namespace {

// Names are random, so two suites (or two threads) racing for the same name
// are rare; create_directory is atomic, so a clash only costs a retry.
constexpr int kNameAttempts = 100;

std::string random_suffix() {
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 engine(std::random_device{}() ^
                                      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL));
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(engine()));
  return text;
}

// Where the temporary folder came from, for a message about it:
// "TMPDIR is '/no/such': ", or nothing when no variable names it. The
// variables are those the standard library reads, in its order.
std::string temp_folder_setting() {
#ifdef _WIN32
  constexpr const char* kNames[] = {"TMP", "TEMP", "USERPROFILE"};
#else
  constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP", "TEMPDIR"};
#endif
  for (const char* name : kNames) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
      return std::string(name) + " is '" + value + "': ";
    }
  }
  return {};
}

}  // namespace

TempDir TempDir::create() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (!error) base = std::filesystem::absolute(base, error);
  if (error) fail_step("cannot find the temporary folder", temp_folder_setting() + error.message());
  return create_in(base);
}

TempDir TempDir::create_in(const std::filesystem::path& base) {
  namespace fs = std::filesystem;
  const std::string cannot = "cannot create a sandbox in " + path_text(base);
  std::error_code error;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    fs::path candidate = base / (std::string(kTempDirPrefix) + random_suffix());
    if (fs::create_directory(candidate, error)) {
      const std::optional<CurrentCase> now = current_case();
      TempDir dir(std::move(candidate), now ? now->serial : 0);
      announce_sandbox_made(dir.path());
      fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::replace, error);
      if (error) fail_step(cannot, describe_error(error, dir.path()));
      return dir;
    }
    if (error && error != std::errc::file_exists) fail_step(cannot, error.message());
  }
  fail_step(cannot, "no unused name after " + std::to_string(kNameAttempts) + " attempts");
}

TempDir::TempDir(TempDir&& other) noexcept
    : path_(std::exchange(other.path_, {})), made_in_(other.made_in_) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    made_in_ = other.made_in_;
  }
  return *this;
}

TempDir::~TempDir() { remove(); }

void TempDir::remove() noexcept {
  if (path_.empty()) return;
  try {
    // Inside the case that made it the removal waits for the case's end,
    // where its errors are reported (case_record.h); outside it nobody is
    // left to tell.
    const std::optional<CurrentCase> now = current_case();
    const bool the_cases = made_in_ != 0 && now && now->serial == made_in_;
    if (!the_cases && remove_tree(path_).empty()) announce_sandbox_gone(path_);
  } catch (...) {
    // Out of memory while recording: the directory stays, as removal
    // errors outside a case do.
  }
  path_.clear();
}

}  // namespace suite
