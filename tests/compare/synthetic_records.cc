/*
 * Turns short descriptions of runs and cases into the JSON lines of a record file. Both ways out
 * share case_file_text: make_record_set parses its text in memory, and write_record_folder puts
 * the same text on disk. A test thus gets equal content whichever way it takes.
 */
#include "synthetic_records.h"

#include <fstream>

namespace compare::testing {

nlohmann::ordered_json run_line(int number, const RunSpec& run) {
  using Json = nlohmann::ordered_json;
  Json entries = Json::array();
  for (const auto& [path, content] : run.home) {
    // The slash only marks a folder and is not written: ".zib/" becomes the path ".zib" of kind
    // "dir", and its content is ignored.
    if (!path.empty() && path.back() == '/') {
      entries.push_back({{"path", path.substr(0, path.size() - 1)}, {"kind", "dir"}});
    } else {
      entries.push_back(
          {{"path", path}, {"kind", "file"}, {"size", content.size()}, {"content", content}});
    }
  }
  const auto stream = [](const std::string& text) {
    return Json{{"length", text.size()}, {"sha256", "-"}, {"capture_cut", false}, {"text", text}};
  };
  Json line = {{"run", number},
               {"args", run.args},
               {"env", Json::array({"HOME={home}"})},
               {"exit", run.exit},
               {"signal", nullptr},
               {"killed_at_limit", false},
               {"start_error", nullptr},
               {"duration_ms", run.duration_ms},
               {"stdout", stream(run.stdout_text)},
               {"stderr", stream(run.stderr_text)},
               {"left_running", run.left_running},
               {"sandbox", Json::array({{{"root", "{home}"}, {"entries", entries}}})}};
  // A signal replaces the exit code, so run.exit is ignored here and exactly one of the two fields
  // is non-null.
  if (run.signal != 0) {
    line["exit"] = nullptr;
    line["signal"] = run.signal;
  }
  if (!run.exit_status.empty()) line["exit_status"] = run.exit_status;
  return line;
}

std::string case_file_text(const CaseSpec& spec) {
  std::string text;
  for (std::size_t i = 0; i < spec.runs.size(); ++i) {
    // Runs are numbered from 1 in the order of the vector.
    text += run_line(static_cast<int>(i + 1), spec.runs[i]).dump() + "\n";
  }
  if (!spec.stopped) {
    // The line names the case "c" whatever its key in the RecordSpec; the key serves as the name
    // in the set and in the file name.
    nlohmann::ordered_json outcome = {
        {"case", "c"}, {"outcome", spec.outcome}, {"message", spec.message}};
    if (spec.machine_ms > 0) {
      outcome["machine_ms"] = spec.machine_ms;
    }
    text += outcome.dump() + "\n";
  }
  return text;
}

RecordSet make_record_set(const std::string& source, const RecordSpec& spec) {
  RecordSet set;
  set.source = source;
  for (const auto& [name, case_spec] : spec) {
    // For source "old1" and case "A.b" this is "old1/A.b".
    std::string where = source;
    where += "/" + name;
    set.cases[name] = parse_case_lines(case_file_text(case_spec), where);
  }
  return set;
}

std::vector<RecordSet> make_side(const std::string& prefix, int count,
                                 const std::function<RecordSpec(int)>& make) {
  std::vector<RecordSet> side;
  for (int i = 1; i <= count; ++i) {
    side.push_back(make_record_set(prefix + std::to_string(i), make(i)));
  }
  return side;
}

void write_record_folder(const std::filesystem::path& folder, const RecordSpec& spec) {
  std::filesystem::create_directories(folder);
  for (const auto& [name, case_spec] : spec) {
    // The temporary stream closes at the end of the statement, so each file is flushed before the
    // next is opened. An existing file of that name is replaced.
    std::ofstream(folder / (name + ".jsonl"), std::ios::binary) << case_file_text(case_spec);
  }
}

}  // namespace compare::testing
