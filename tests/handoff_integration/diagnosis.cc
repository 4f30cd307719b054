#include "diagnosis.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "text/stream_lines.h"
#include "text/text.h"
#include "user_folders.h"

namespace suite {

RunStreams streams_of(const ToolRun& run) {
  return RunStreams{lossy_text(run.stdout_bytes), lossy_text(run.stderr_bytes)};
}

std::string missing_from_stderr(std::string_view needle, const RunStreams& run) {
  return where_else(needle, run.err_stream(), run.out_stream());
}

std::string missing_from_stdout(std::string_view needle, const RunStreams& run) {
  return where_else(needle, run.out_stream(), run.err_stream());
}

std::string found_on_stderr(std::string_view needle, const RunStreams& run) {
  return found_on(needle, run.err_stream());
}

std::string run_ends(const RunStreams& run) {
  return stream_ends(run.err_stream(), run.out_stream());
}

std::string after_assertion(std::string lines) {
  if (!lines.empty() && lines.front() == '\n') lines.erase(0, 1);
  return lines;
}

CaseSetup& CaseSetup::add(std::string line) {
  lines_.push_back(std::move(line));
  return *this;
}

CaseSetup& CaseSetup::run(const ToolCommand& command) {
  const ProcessRequest& request = command.request();
  std::string line = "the run: kelo";
  for (const std::string& arg : request.args) line += " " + arg;
  // The sandbox's variables are the same in every run; the rest are the
  // case's own.
  std::vector<std::string> sandbox = {"HOME", "USERPROFILE", "ZIB_HOME"};
  for (const UserFolder& folder : user_folders()) sandbox.push_back(folder.variable);
  std::string own;
  for (const auto& [name, value] : request.env_overrides) {
    if (std::find(sandbox.begin(), sandbox.end(), name) != sandbox.end()) continue;
    own += (own.empty() ? "" : ", ") + name + "=" + value;
  }
  line += own.empty() ? ", no variable set beyond the sandbox's" : ", with " + own + " set";
  if (request.time_limit) {
    line += ", limit " + std::to_string(request.time_limit->count() / 1000) + " s";
  }
  return add(line);
}

std::string CaseSetup::text() const {
  std::string text = "\nthe case set up:";
  for (const std::string& line : lines_) text += "\n  - " + printable_line(line);
  return text;
}

namespace {

// A path inside the listed folder, with '/' between its parts on every
// platform, as the folder marker has it.
std::string listed_path(const std::filesystem::path& relative) {
  try {
    return path_text(std::filesystem::path(relative.generic_u8string()));
  } catch (const std::exception&) {
    return path_text(relative);  // a name Windows cannot convert: path_text says so
  }
}

}  // namespace

std::string tree_listing(const std::filesystem::path& root, std::size_t limit) {
  // Collected up to a cap, then sorted and cut: a tool that leaves thousands
  // of files does not make the failure slow, and what is shown does not
  // depend on the order the folder is read in.
  constexpr std::size_t kCollected = 1000;
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) return "(missing)";
  std::vector<std::string> entries;
  std::filesystem::recursive_directory_iterator it(
      root, std::filesystem::directory_options::skip_permission_denied, error);
  const std::filesystem::recursive_directory_iterator end;
  while (!error && it != end && entries.size() < kCollected) {
    std::string entry = listed_path(it->path().lexically_relative(root));
    std::error_code kind;
    if (it->is_directory(kind) && !it->is_symlink(kind)) entry += "/";
    entries.push_back(printable_line(entry));
    it.increment(error);
  }
  if (entries.empty()) return "(empty)";
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (std::size_t i = 0; i < entries.size() && i < limit; ++i) {
    text += (text.empty() ? "" : ", ") + entries[i];
  }
  return entries.size() > limit ? text + ", ... (more not listed)" : text;
}

}  // namespace suite
