#include "record/run_line.h"

#include <string>
#include <variant>

#include "process/exit_report.h"
#include "record/sha256.h"
#include "text.h"

namespace suite {
namespace {

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Moves `at` back to the start of the UTF-8 sequence it falls into, at most
// three bytes, so that a cut never splits a character.
std::size_t character_start(std::string_view text, std::size_t at) {
  for (int back = 0; back < 3 && at > 0 && at < text.size() && continuation_byte(text[at]);
       ++back) {
    --at;
  }
  return at;
}

}  // namespace

nlohmann::ordered_json stream_record(std::string_view bytes, bool capture_cut,
                                     const PathPlaceholders& placeholders) {
  const std::string text = placeholders.apply(bytes);
  nlohmann::ordered_json stream = {
      {"length", text.size()}, {"sha256", sha256_hex(text)}, {"capture_cut", capture_cut}};
  if (text.size() <= kRecordedStreamLimit) {
    stream["text"] = lossy_text(text);
    return stream;
  }
  const std::string_view view = text;
  const std::size_t head_end = character_start(view, kRecordedStreamLimit / 2);
  const std::size_t tail_start = character_start(view, view.size() - kRecordedStreamLimit / 2);
  stream["head"] = lossy_text(view.substr(0, head_end));
  stream["tail"] = lossy_text(view.substr(tail_start));
  return stream;
}

nlohmann::ordered_json run_record(int number, const ProcessRequest& request,
                                  const RunOutcome& outcome, std::chrono::nanoseconds duration,
                                  const PathPlaceholders& placeholders,
                                  nlohmann::ordered_json sandbox) {
  nlohmann::ordered_json line = {{"run", number}};
  nlohmann::ordered_json& args = line["args"] = nlohmann::ordered_json::array();
  for (const std::string& arg : request.args) {
    args.push_back(lossy_text(placeholders.apply(arg)));
  }
  nlohmann::ordered_json& env = line["env"] = nlohmann::ordered_json::array();
  for (const auto& [name, value] : request.env_overrides) {
    env.push_back(lossy_text(name + "=" + placeholders.apply(value)));
  }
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
  }
  line["sandbox"] = std::move(sandbox);
  return line;
}

}  // namespace suite
