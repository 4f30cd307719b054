#include "record/tool_identity.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "record/file_digest.h"
#include "text/text.h"

#ifndef KELO_SUITE_VERSION
#error "KELO_SUITE_VERSION must name the suite's version"
#endif

namespace suite {
namespace {

// The file's modification time in UTC, or nothing when it cannot be read.
std::string modified(const std::filesystem::path& file) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(file, error);
  if (error) return {};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written)));
  const std::tm* utc = std::gmtime(&seconds);
  if (utc == nullptr) return {};
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc) == 0) return {};
  return text;
}

}  // namespace

const char* suite_version() { return KELO_SUITE_VERSION; }

std::string tool_identity_lines(const std::filesystem::path& tool) {
  std::string lines = "suite: " + std::string(suite_version()) + "\n";
  lines += "tool under test: " + printable_line(path_text(tool));
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(tool, error);
  if (error) {
    return lines + " (cannot be examined: " + printable_line(error.message()) + ")\n";
  }
  lines += ", " + std::to_string(size) + " bytes";
  // Hashed as the records hash a file: up to their size limit, which a
  // build with debug information passes (26 MB took 0.3 s, in every one of
  // the suite's processes); then its time says which build it is.
  const FileDigest digest = digest_file(tool);
  if (!digest.sha256.empty()) return lines + ", SHA-256 " + digest.sha256 + "\n";
  const std::string when = modified(tool);
  if (!when.empty()) lines += ", modified " + when;
  if (!digest.error.empty()) return lines + " (" + digest.error + ")\n";
  return lines + " (not hashed: larger than " + std::to_string(kHashedSizeLimit >> 20) + " MiB)\n";
}

}  // namespace suite
