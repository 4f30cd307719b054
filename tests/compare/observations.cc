/*
 * Turns one parsed record line into an Observation: single values go into `facts` and lists of
 * lines into `texts`, both keyed by section, item and detail. observe_run fills in the command and
 * the end itself, then passes the same Observation through helpers for the streams, the sandbox
 * folders and the processes left running. Sandbox content that parses as a JSON object or array is
 * flattened into facts, and other content is kept as lines. Both stores are maps written by
 * assignment, so a second write under the same key replaces the first.
 */
#include "observations.h"

#include <string>

namespace compare {
namespace {

using Json = nlohmann::ordered_json;

// Falls back when the member is absent and also when it holds another type, so a null reads like a
// missing member.
std::string string_or(const Json& object, const char* key, std::string fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

// RFC 6901: "~" and "/" inside a member name are escaped.
std::string pointer_token(const std::string& name) {
  // One pass over the characters, so the "~" that an escape brings in is not escaped again:
  // "a/b~c" gives "a~1b~0c".
  std::string token;
  for (char c : name) {
    if (c == '~') {
      token += "~0";
    } else if (c == '/') {
      token += "~1";
    } else {
      token += c;
    }
  }
  return token;
}

// The pointer of the whole document is the empty string, which would leave a detail name such as
// "json order " with nothing after it.
std::string shown_pointer(const std::string& pointer) { return pointer.empty() ? "/" : pointer; }

// One fact per scalar member, and per object the order of its members, so
// that a member added, removed, changed or moved is seen on its own.
void flatten(const Json& value, const std::string& pointer, const std::string& item,
             Observation& o) {
  // For {"a":{"b":1}} this gives "json order /" = ["a"], "json order /a" = ["b"] and "json /a/b" =
  // 1. An empty object or array has nothing to descend into, so it takes the last branch and is
  // stored as the value {} or [].
  if (value.is_object() && !value.empty()) {
    Json names = Json::array();
    for (const auto& [name, member] : value.items()) {
      names.push_back(name);
      flatten(member, pointer + "/" + pointer_token(name), item, o);
    }
    o.facts[{Section::kSandbox, item, std::string(kJsonOrder) + shown_pointer(pointer)}] =
        names.dump();
  } else if (value.is_array() && !value.empty()) {
    // The index is part of the pointer, so an element inserted at the front shifts the keys of all
    // that follow it.
    for (std::size_t i = 0; i < value.size(); ++i) {
      flatten(value[i], pointer + "/" + std::to_string(i), item, o);
    }
  } else {
    o.facts[{Section::kSandbox, item, std::string(kJsonMember) + shown_pointer(pointer)}] =
        value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// With exceptions off, a failed parse comes back as a discarded value instead of throwing. A bare
// scalar such as 42 is valid JSON but not structured, so it is compared as text, like any plain
// file.
void observe_content(const std::string& content, const std::string& item, Observation& o) {
  const Json parsed = Json::parse(content, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded() && parsed.is_structured()) {
    flatten(parsed, "", item, o);
  } else {
    o.texts[{Section::kSandbox, item, std::string(kText)}] = split_lines(content);
  }
}

std::string describe_entry(const Json& entry, const std::string& kind) {
  if (kind == "file" && entry.contains("size")) {
    return "file, " + entry["size"].dump() + " bytes";
  }
  if (kind == "symlink") {
    return "symlink to " + string_or(entry, "target", "?");
  }
  return kind;
}

void observe_folder(const Json& folder, Observation& o) {
  const std::string root = string_or(folder, "root", "{?}");
  const auto fact = [&o](const std::string& item, std::string_view detail, std::string value) {
    o.facts[{Section::kSandbox, item, std::string(detail)}] = std::move(value);
  };
  // A missing folder yields this one fact and no entry count, which sets it apart from a folder
  // that is there and empty (kind "dir", entries "0").
  if (folder.value("missing", false)) {
    fact(root, kKind, "missing");
    return;
  }
  fact(root, kKind, "dir");
  if (folder.contains("listing_stopped_after")) {
    fact(root, "listing stopped after", folder["listing_stopped_after"].dump());
  }
  if (folder.contains("error")) {
    fact(root, "error", string_or(folder, "error", "?"));
  }
  // Entries directly inside each directory. The root starts at 0 so that an empty folder still
  // gets a count.
  std::map<std::string, int> counts = {{root, 0}};
  for (const Json& entry : folder.value("entries", Json::array())) {
    const std::string path = string_or(entry, "path", "?");
    std::string item = root;
    item += "/" + path;
    const std::size_t slash = path.rfind('/');
    // Counts the entry for its parent: with root "{home}", path "a/b/c" adds one to "{home}/a/b"
    // and path "a" adds one to "{home}". The parent need not have been listed before its children.
    ++counts[slash == std::string::npos ? root : root + "/" + path.substr(0, slash)];
    const std::string kind = string_or(entry, "kind", "?");
    fact(item, kKind, kind);
    o.entry_descriptions[item] = describe_entry(entry, kind);
    if (kind == "dir") {
      // Gives an empty directory its count of 0. try_emplace leaves a count alone that children
      // listed earlier have already raised.
      counts.try_emplace(item, 0);
    }
    // "data_sha256" is only in records of earlier suites, which hashed a
    // sparse file's data parts: kept so that a saved record still compares.
    for (const char* detail : {"target", "sha256", "data_sha256", "same_as", "not_read", "error"}) {
      if (entry.contains(detail)) {
        // A detail that is not a string is kept as its JSON text rather than dropped.
        fact(item, detail, string_or(entry, detail, entry[detail].dump()));
      }
    }
    if (entry.contains("not_read") && entry.contains("size")) {
      // Its bytes were not read: the size is all there is to compare.
      fact(item, "size", entry["size"].dump());
    }
    if (entry.contains("content")) {
      observe_content(string_or(entry, "content", ""), item, o);
    }
  }
  for (const auto& [dir, count] : counts) {
    fact(dir, kEntries, std::to_string(count));
  }
}

void observe_stream(const Json& stream, Section section, Observation& o) {
  // Leaves the stream without any fact or text, so it is absent and not empty.
  if (!stream.is_object()) {
    return;
  }
  const Key text_key{section, "", std::string(kText)};
  if (stream.contains("text")) {
    o.texts[text_key] = split_lines(string_or(stream, "text", ""));
  } else {
    // Past the recorded limit only the two ends are there to compare; the
    // length and digest speak for the middle.
    const std::string head = string_or(stream, "head", "");
    const std::string tail = string_or(stream, "tail", "");
    std::vector<std::string> lines = split_lines(head);
    // The subtraction below is unsigned, hence the min: a length of 100 with 30 bytes of head and
    // 20 of tail gives 50, and a length smaller than the two ends gives 0 instead of wrapping
    // round to a huge number.
    const auto length = stream.value("length", std::size_t{0});
    lines.push_back("[... " + std::to_string(length - std::min(length, head.size() + tail.size())) +
                    " bytes not recorded ...]");
    for (std::string& line : split_lines(tail)) {
      lines.push_back(std::move(line));
    }
    o.texts[text_key] = std::move(lines);
    o.facts[{section, "", "length"}] = std::to_string(length);
    o.facts[{section, "", "sha256"}] = string_or(stream, "sha256", "?");
  }
  if (stream.value("capture_cut", false)) {
    o.facts[{section, "", "capture cut"}] = "yes";
  }
}

// The processes a run left running: how many of each command line, and how
// many in all (only when there are some, as a record of an earlier suite
// names none), which still tells one whose command line holds a pid.
void observe_left_running(const Json& left, Observation& o) {
  // Equal command lines fall together, so two processes started alike become one fact, "2
  // processes".
  std::map<std::string, int> counts;
  for (const Json& command_line : left) {
    ++counts[command_line.is_string() ? command_line.get<std::string>() : command_line.dump()];
  }
  for (const auto& [command_line, count] : counts) {
    o.facts[{Section::kLeftRunning, command_line, std::string(kKind)}] =
        count == 1 ? "1 process" : std::to_string(count) + " processes";
  }
  if (!left.empty()) {
    o.facts[{Section::kLeftRunning, "", std::string(kEntries)}] = std::to_string(left.size());
  }
}

}  // namespace

// The value of the enumeration is the index, so a section added or moved there needs its name at
// the same position here.
std::string_view section_name(Section section) {
  // In the order of the enumeration.
  static constexpr std::string_view kNames[] = {"outcome", "command", "end",         "stdout",
                                                "stderr",  "sandbox", "left running"};
  return kNames[static_cast<std::size_t>(section)];
}

// "a\nb" gives "a", "b" and the marker line; "a\n" gives only "a"; "a\n\n" gives "a" and an empty
// line; an empty text gives no lines and no marker.
std::vector<std::string> split_lines(std::string_view text, bool mark_unended) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      if (mark_unended) {
        lines.emplace_back("\\ No newline at end of text");
      }
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The line must have the field types that check_run_fields in record_fields.cc demands: value()
// throws when a member is there with a type it cannot convert. Absent members get defaults.
Observation observe_run(const Json& run) {
  Observation o;
  o.command = "kelo";
  const Json args = run.value("args", Json::array());
  for (const Json& arg : args) {
    o.command += " " + (arg.is_string() ? arg.get<std::string>() : arg.dump());
  }
  // The argument list is kept as JSON beside the joined command, because "a b" as one argument and
  // "a", "b" as two look the same once joined with spaces.
  o.facts[{Section::kCommand, "", "arguments"}] = args.dump();
  o.facts[{Section::kCommand, "", "environment"}] = run.value("env", Json::array()).dump();
  // When the member is absent the reference binds to a temporary null, which lives as long as the
  // reference does; null fails the is_number tests below.
  const Json& signal = run.contains("signal") ? run["signal"] : Json();
  const Json& exit = run.contains("exit") ? run["exit"] : Json();
  // Three steps, each overriding the one before: no start, then a signal, then an exit code. A run
  // with neither number keeps the text about its start.
  std::string end = "did not start: " + string_or(run, "start_error", "?");
  if (signal.is_number()) {
    // The recording system named the signal (records older than that
    // carry only its number).
    end = string_or(run, "exit_status", "signal " + signal.dump());
  }
  if (exit.is_number()) {
    end = "exit " + exit.dump();
  }
  o.facts[{Section::kEnd, "", "end"}] = end;
  if (run.value("killed_at_limit", false)) {
    o.facts[{Section::kEnd, "", "killed at its time limit"}] = "yes";
  }
  // Without a number the duration stays unset, which is different from a duration of 0.
  if (run.contains("duration_ms") && run["duration_ms"].is_number()) {
    o.duration_ms = run["duration_ms"].get<double>();
  }
  if (run.contains("stdout")) {
    observe_stream(run["stdout"], Section::kStdout, o);
  }
  if (run.contains("stderr")) {
    observe_stream(run["stderr"], Section::kStderr, o);
  }
  for (const Json& folder : run.value("sandbox", Json::array())) {
    observe_folder(folder, o);
  }
  observe_left_running(run.value("left_running", Json::array()), o);
  return o;
}

Observation observe_outcome(const Json& outcome) {
  Observation o;
  o.facts[{Section::kOutcome, "", "outcome"}] = string_or(outcome, "outcome", "?");
  // No marker for a missing last line break: "failed" gives exactly one line.
  o.texts[{Section::kOutcome, "", "message"}] =
      split_lines(string_or(outcome, "message", ""), false);
  return o;
}

}  // namespace compare
