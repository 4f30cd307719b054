/*
 * Turns one tool run into a JSON object whose keys keep the order they are added in. Arguments,
 * environment values, error text, streams and leftover command lines go through the placeholders
 * first and lossy_text afterwards, so paths are matched in the text as given. A run that did not
 * start has neither stream keys nor a list of leftover processes.
 */
#include "record/run_line.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "process/subprocess.h"
#include "record/sha256.h"
#include "text/text.h"

namespace suite {
nlohmann::ordered_json stream_record(std::string_view bytes, bool capture_cut,
                                     const PathPlaceholders& placeholders) {
  const std::string text = placeholders.apply(bytes);
  // Measured before lossy_text, so streams that differ only in their invalid bytes still get
  // different digests.
  nlohmann::ordered_json stream = {
      {"length", text.size()}, {"sha256", sha256_hex(text)}, {"capture_cut", capture_cut}};
  if (text.size() <= kRecordedStreamLimit) {
    stream["text"] = lossy_text(text);
    return stream;
  }
  const std::string_view view = text;
  // Both cuts move back to the start of a character: the head leaves it out
  // whole and the tail takes it whole.
  const std::size_t head_end = utf8_cut(view, kRecordedStreamLimit / 2, CutToward::kStart);
  // For 66536 bytes of ASCII the head is bytes 0 to 32767 and the tail starts at 33768, leaving
  // out 1000.
  const std::size_t tail_start =
      utf8_cut(view, view.size() - kRecordedStreamLimit / 2, CutToward::kStart);
  stream["head"] = lossy_text(view.substr(0, head_end));
  stream["tail"] = lossy_text(view.substr(tail_start));
  return stream;
}

nlohmann::ordered_json run_record(int number, const ProcessRequest& request,
                                  const RunOutcome& outcome, std::chrono::nanoseconds duration,
                                  const PathPlaceholders& placeholders,
                                  nlohmann::ordered_json sandbox) {
  nlohmann::ordered_json line = {{"run", number}};
  // An ordered_json object keeps its members in a vector, so this reference holds only until the
  // next key is added: `args` must be filled before "env" is created.
  nlohmann::ordered_json& args = line["args"] = nlohmann::ordered_json::array();
  for (const std::string& arg : request.args) {
    args.push_back(lossy_text(placeholders.apply(arg)));
  }
  nlohmann::ordered_json& env = line["env"] = nlohmann::ordered_json::array();
  for (const auto& [name, value] : request.env_overrides) {
    env.push_back(lossy_text(name + "=" + placeholders.apply(value)));
  }
  // Setting these first fixes their place in the line; a later assignment changes the value
  // without moving the key.
  line["exit"] = nullptr;
  line["signal"] = nullptr;
  line["killed_at_limit"] = false;
  line["start_error"] = nullptr;
  line["duration_ms"] = std::chrono::duration<double, std::milli>(duration).count();
  if (const auto* error = std::get_if<StartError>(&outcome)) {
    line["start_error"] = lossy_text(placeholders.apply(error->description));
  } else {
    const ToolRun& run = std::get<ToolRun>(outcome);
    const ExitReport ended = exit_report(run.exit_code);
    if (ended.exit) line["exit"] = *ended.exit;
    if (ended.signal) line["signal"] = *ended.signal;
    if (ended.status_name) line["exit_status"] = *ended.status_name;
    line["killed_at_limit"] = run.timed_out;
    line["stdout"] = stream_record(run.stdout_bytes, run.stdout_cut, placeholders);
    line["stderr"] = stream_record(run.stderr_bytes, run.stderr_cut, placeholders);
    // By command line, not by pid, in a fixed order: two records of the
    // same build then say the same.
    std::vector<std::string> left;
    for (const LeftoverProcess& process : run.left_running) {
      left.push_back(lossy_text(placeholders.apply(process.command_line)));
    }
    // Sorted after replacement, so the sandbox's own path has no influence on the order.
    std::ranges::sort(left);
    line["left_running"] = left;
  }
  line["sandbox"] = std::move(sandbox);
  return line;
}

}  // namespace suite
