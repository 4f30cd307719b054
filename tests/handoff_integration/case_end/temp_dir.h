// A temporary directory owned by one case.
#pragma once

#include <filesystem>
#include <string_view>

namespace suite {

// Every directory the suite creates starts with this, so a leftover one is
// easy to recognise (and to look for after a run).
inline constexpr std::string_view kTempDirPrefix = "kelo-suite-";

// A fresh, empty, uniquely named directory inside the system's temporary
// location, readable only by its owner. Dropping the handle removes the
// directory with everything in it (remove_tree.h): inside a case when the
// case ends, which reports a failed removal (case_record.h); outside a case
// at once, ignoring errors.
class TempDir {
 public:
  // Fails the case (CaseFailure with the generic step-failure text) when no
  // directory can be created.
  static TempDir create();

  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // Absolute path of the directory.
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  void remove() noexcept;

  std::filesystem::path path_;
};

}  // namespace suite
