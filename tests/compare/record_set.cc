/*
 * Reads a folder of .jsonl files into a RecordSet with one CaseRecord per file. read_record_set
 * loads a file whole and passes its text to parse_case_lines, which tells runs from the outcome,
 * has the fields checked and only then stores the line. A RecordError from any file ends the
 * reading of the whole folder.
 */
#include "record_set.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "record_fields.h"

namespace compare {
namespace {

using Json = nlohmann::ordered_json;

bool is_run_line(const Json& line) {
  return line.is_object() && line.contains("run") && line["run"].is_number_integer() &&
         line.contains("args") && line["args"].is_array();
}

bool is_outcome_line(const Json& line) {
  return line.is_object() && line.contains("outcome") && line["outcome"].is_string();
}

}  // namespace

CaseRecord parse_case_lines(std::string_view text, const std::string& where) {
  CaseRecord record;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    // Empty lines are counted before they are skipped, so the number in an error matches the file.
    ++number;
    const std::size_t end = text.find('\n', start);
    const bool last_cut = end == std::string_view::npos;
    const std::string_view line =
        text.substr(start, last_cut ? std::string_view::npos : end - start);
    start = last_cut ? text.size() : end + 1;
    if (line.empty()) {
      continue;
    }
    const std::string place = where + ":" + std::to_string(number);
    const Json parsed = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
      // Only a line that fails to parse is dropped; a last line that lacks its break but is valid
      // JSON is handled like the others.
      if (last_cut) {
        break;  // cut off while being written
      }
      throw RecordError(place + ": not a JSON line");
    }
    if (record.outcome) {
      throw RecordError(place + ": a line after the case's outcome");
    }
    // Tested first, so a line with the marks of both kinds counts as the outcome.
    if (is_outcome_line(parsed)) {
      check_outcome_fields(parsed, place);
      record.outcome = parsed;
    } else if (is_run_line(parsed)) {
      // With two runs stored the next must be run 3, so a gap, a repeat or a swapped pair is
      // refused.
      if (parsed["run"].get<std::int64_t>() != static_cast<std::int64_t>(record.runs.size() + 1)) {
        throw RecordError(place + ": run " + parsed["run"].dump() + " where run " +
                          std::to_string(record.runs.size() + 1) + " was due");
      }
      check_run_fields(parsed, place);
      record.runs.push_back(parsed);
    } else {
      throw RecordError(place + ": neither a tool run nor a case outcome");
    }
  }
  return record;
}

RecordSet read_record_set(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  RecordSet set;
  set.source = folder.string();
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    throw RecordError(set.source + ": not a folder");
  }
  // With an error code the iterator does not throw: a failure ends the loop and is reported after
  // it.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (path.extension() != ".jsonl") {
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file passes, because inserting no characters sets the fail bit of `text`, not of
    // `in`; it becomes a case without runs.
    if (!in) {
      throw RecordError(path.string() + ": cannot be read");
    }
    set.cases[path.stem().string()] = parse_case_lines(text.str(), path.string());
  }
  if (error) {
    throw RecordError(set.source + ": " + error.message());
  }
  if (set.cases.empty()) {
    throw RecordError(set.source +
                      ": no case records (<case>.jsonl) in it; is it a folder "
                      "KELO_SUITE_RECORD named?");
  }
  return set;
}

}  // namespace compare
