// What a failing check of a case adds under its message, on lines of its
// own: where the text it looked for is instead, the line that holds a
// forbidden text, how the streams ended, what the case set up for the run
// and what the run left on disk. Every line begins with a line feed and is
// escaped like everything else the tool wrote.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "text/near_miss.h"

namespace suite {

// A run's two streams as text (lossy_text), named as the diagnosis lines
// name them.
struct RunStreams {
  std::string out;
  std::string err;
  NamedStream out_stream() const { return {"standard output", out}; }
  NamedStream err_stream() const { return {"standard error", err}; }
};
RunStreams streams_of(const ToolRun& run);

// `needle` looked for on standard error (standard output) and not found:
// where_else's lines.
std::string missing_from_stderr(std::string_view needle, const RunStreams& run);
std::string missing_from_stdout(std::string_view needle, const RunStreams& run);

// A forbidden `needle` on standard error: the line it stands on.
std::string found_on_stderr(std::string_view needle, const RunStreams& run);

// Under an exit-code headline: how each stream ended (stream_ends),
// standard error first.
std::string run_ends(const RunStreams& run);

// `lines` after a GoogleTest assertion, which starts its message on a line
// of its own already: the first line feed dropped.
std::string after_assertion(std::string lines);

// What the case set up that should have produced the behaviour it checks,
// from the fixtures' own descriptions (fixtures.h, perch_fixtures.h) and
// the prepared run.
class CaseSetup {
 public:
  CaseSetup& add(std::string line);
  // The run's arguments and the variables the case set on it beyond the
  // sandbox's own (tool_command's).
  CaseSetup& run(const ToolCommand& command);
  // "\nthe case set up:" and each line, indented.
  std::string text() const;

 private:
  std::vector<std::string> lines_;
};

// The files and folders under `root`, relative to it with '/' between
// their parts on every platform, folders ending in '/', in name order, at
// most `limit` of them: what a run left on disk. "(missing)" when `root`
// is not there, "(empty)" when it holds nothing.
std::string tree_listing(const std::filesystem::path& root, std::size_t limit = 40);

}  // namespace suite
