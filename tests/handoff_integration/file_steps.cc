#include "file_steps.h"

#include <cerrno>
#include <fstream>

#include "text/failure.h"
#include "text/text.h"

namespace suite {

void create_dirs_or_fail(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) fail_step(kStepFailed, describe_error(error, dir));
}

void write_file_or_fail(const std::filesystem::path& file, std::string_view bytes) {
  errno = 0;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    // The streams library reports no reason; errno holds the one from the
    // failed system call on the platforms we build for.
    const int code = errno != 0 ? errno : EIO;
    fail_step(kStepFailed, describe_error(std::error_code(code, std::generic_category()), file));
  }
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status);
}

}  // namespace suite
