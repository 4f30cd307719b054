// Helpers shared by the tool's unit tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "test_support/read_file.h"
#include "test_support/scratch_folder.h"

namespace kelo::testing {

using TempDir = test_support::ScratchFolder;
using test_support::read_file;

// Writes `text` to `path`, creating missing parent directories.
void write_file(const std::filesystem::path& path, std::string_view text);
bool exists_no_follow(const std::filesystem::path& path);

// Sets an environment variable of this process for as long as it lives,
// then restores the earlier value (or its absence). An empty value unsets
// the variable, as Windows has it. Names and values are UTF-8; on Windows
// they are set as UTF-16, through the C runtime, so that both the runtime's
// copies and the system's block see the new value.
// Sets `name` to `value` in this process; an empty value removes it. One
// file per platform (scoped_variable-posix.cc, scoped_variable-win32.cc).
void put_variable(const std::string& name, std::string_view value);

class ScopedVariable {
 public:
  ScopedVariable(std::string name, std::string_view value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> earlier_;
};

// Makes `link` a link to the directory `target`; false when the system made
// none. Tests of links skip with kNoLinks when this fails.
bool make_directory_link(const std::filesystem::path& target, const std::filesystem::path& link);
inline constexpr const char* kNoLinks =
    "links cannot be made here (MinGW's library has no create_symlink, and Wine's "
    "CreateSymbolicLinkW reports success without making a link)";

}  // namespace kelo::testing
