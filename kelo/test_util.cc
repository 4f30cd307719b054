/*
 * Gives tests real files, links and environment variables to work on, with destructors that undo
 * the temporary directories and variable changes. Setup failures in directories and files throw,
 * while a link that cannot be made is reported as false so that a test can skip.
 */
#include "kelo/test_util.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "kelo/platform.h"
#include "kelo/utf8_path.h"

namespace kelo::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("kelo_test_" + std::to_string(entropy()));
    // False means the directory already exists, so another number is drawn; other errors throw.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

// The tool's own removal: std::filesystem's fails on Windows for trees that
// reach past 260 characters, which some tests make.
TempDir::~TempDir() {
  std::error_code ignored;
  remove_tree(path_, ignored);
}

void write_file(const fs::path& path, std::string_view text) {
  make_directories(path.parent_path());
  std::ofstream out(extended_length_path(path), std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    throw std::runtime_error("cannot write " + utf8_text(path));
  }
}

std::string read_file(const fs::path& path) {
  std::ifstream in(extended_length_path(path), std::ios::binary);
  if (!in) {
    return "<missing>";
  }
  std::ostringstream text;
  // An empty file sets failbit on `text`, but str() still returns "".
  text << in.rdbuf();
  return text.str();
}

bool exists_no_follow(const fs::path& path) { return entry_type(path) != fs::file_type::not_found; }

bool make_directory_link(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_directory_symlink(target, link, error);
  // The link is looked up as well, since creation can report success without making one.
  return !error && fs::is_symlink(fs::symlink_status(link, error));
}

// name_ is declared before earlier_, so it is already filled when the old value is read through
// it.
ScopedVariable::ScopedVariable(std::string name, std::string_view value)
    : name_(std::move(name)), earlier_(environment_variable(name_.c_str())) {
  put_variable(name_, value);
}

ScopedVariable::~ScopedVariable() { put_variable(name_, earlier_.value_or("")); }

}  // namespace kelo::testing
