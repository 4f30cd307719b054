/*
 * Plants files, looks at paths without following links, and changes environment variables for the
 * life of an object.
 */
#include "kelo/test_util.h"

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "kelo/platform.h"
#include "kelo/utf8_path.h"

namespace kelo::testing {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view text) {
  make_directories(path.parent_path());
  std::ofstream out(extended_length_path(path), std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    throw std::runtime_error("cannot write " + utf8_text(path));
  }
}

bool exists_no_follow(const fs::path& path) { return entry_type(path) != fs::file_type::not_found; }

bool make_directory_link(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_directory_symlink(target, link, error);
  // Creation reporting success is not enough, as kNoLinks explains, so the link is looked up too.
  return !error && fs::is_symlink(fs::symlink_status(link, error));
}

// The earlier value is looked up through name_, because the parameter has been moved from by then.
ScopedVariable::ScopedVariable(std::string name, std::string_view value)
    : name_(std::move(name)), earlier_(environment_variable(name_.c_str())) {
  put_variable(name_, value);
}

// A variable that was absent is put back as empty, which removes it.
ScopedVariable::~ScopedVariable() { put_variable(name_, earlier_.value_or("")); }

}  // namespace kelo::testing
