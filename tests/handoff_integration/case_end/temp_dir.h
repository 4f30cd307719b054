// A temporary directory owned by one case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace suite {

// Every directory the suite creates starts with this, so a leftover one is
// easy to recognise (and to look for after a run).
inline constexpr std::string_view kTempDirPrefix = "kelo-suite-";

// A fresh, empty, uniquely named directory inside the system's temporary
// location, readable only by its owner. Dropping the handle removes the
// directory with everything in it (remove_tree.h): inside the case it was
// made in when the case ends, which reports a failed removal
// (case_record.h); elsewhere at once, ignoring errors. Its making and its
// removal are announced (case_events.h).
class TempDir {
 public:
  // A new directory in the system's temporary folder. Fails the case
  // (CaseFailure) when none can be created.
  static TempDir create();
  // The same in `base`. A failure says "cannot create a sandbox in <base>:
  // <reason>", so a temporary folder no sandbox fits in is named at once.
  static TempDir create_in(const std::filesystem::path& base);

  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // Absolute path of the directory.
  const std::filesystem::path& path() const { return path_; }

 private:
  TempDir(std::filesystem::path path, std::uint64_t made_in)
      : path_(std::move(path)), made_in_(made_in) {}
  void remove() noexcept;

  std::filesystem::path path_;
  std::uint64_t made_in_ = 0;  // the serial of the case it was made in, or 0
};

}  // namespace suite
