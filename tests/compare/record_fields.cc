/*
 * Checks the JSON types of a record line against lists of known fields and throws RecordError at
 * the first misfit. The two public functions each pass their list to `check`, which tests the
 * members that are present; check_run_fields then goes down into streams, string arrays and
 * sandbox folders. The outer check has to come first, since the loops after it index into members
 * as the arrays and objects it has confirmed them to be.
 */
#include "record_fields.h"

#include <string_view>

#include "record_set.h"

namespace compare {
namespace {

using Json = nlohmann::ordered_json;

// Single bits, so that a field may accept several types: kInteger | kNull takes both 3 and null.
enum Allowed : unsigned {
  kNull = 1,
  kBool = 2,
  kInteger = 4,
  kNumber = 8,  // integer or not
  kString = 16,
  kArray = 32,
  kObject = 64,
};

struct Field {
  std::string_view name;
  unsigned allowed;
};

// One matching bit is enough. The whole number 3 fits kInteger as well as kNumber, while 3.5 fits
// kNumber alone.
bool fits(const Json& value, unsigned allowed) {
  return ((allowed & kNull) != 0 && value.is_null()) ||
         ((allowed & kBool) != 0 && value.is_boolean()) ||
         ((allowed & kInteger) != 0 && value.is_number_integer()) ||
         ((allowed & kNumber) != 0 && value.is_number()) ||
         ((allowed & kString) != 0 && value.is_string()) ||
         ((allowed & kArray) != 0 && value.is_array()) ||
         ((allowed & kObject) != 0 && value.is_object());
}

// Names follow the order of the table, not the order in which the bits were written: kInteger |
// kNull reads "null or a whole number".
std::string expected(unsigned allowed) {
  static constexpr std::pair<unsigned, std::string_view> kNames[] = {
      {kNull, "null"},       {kBool, "true or false"}, {kInteger, "a whole number"},
      {kNumber, "a number"}, {kString, "a string"},    {kArray, "an array"},
      {kObject, "an object"}};
  std::string text;
  for (const auto& [bit, name] : kNames) {
    if ((allowed & bit) != 0) {
      text += (text.empty() ? "" : " or ");
      text += name;
    }
  }
  return text;
}

// `object` must be an object; each listed member it has must fit.
void check(const Json& object, const std::string& field, std::initializer_list<Field> fields,
           const std::string& place) {
  // An empty `field` stands for the line itself. Replacing invalid UTF-8 keeps dump from throwing
  // its own error in place of this one.
  if (!object.is_object()) {
    throw RecordError(place + ": field " + field + " is " +
                      object.dump(-1, ' ', false, Json::error_handler_t::replace) +
                      ", expected an object");
  }
  // Goes by the list, so an absent member passes, an unlisted one is not looked at, and of two
  // misfits the one listed first is named.
  for (const Field& f : fields) {
    const auto it = object.find(f.name);
    if (it != object.end() && !fits(*it, f.allowed)) {
      // The path down to the member: "exit" at the top level, "stdout.length" inside a stream.
      const std::string name =
          field.empty() ? std::string(f.name) : field + "." + std::string(f.name);
      std::string shown = it->dump(-1, ' ', false, Json::error_handler_t::replace);
      // At most 60 bytes of the value are shown: 57 of its own and the three dots.
      if (shown.size() > 60) {
        shown = shown.substr(0, 57) + "...";
      }
      throw RecordError(place + ": field " + name + " is " + shown + ", expected " +
                        expected(f.allowed));
    }
  }
}

void check_stream(const Json& stream, const std::string& name, const std::string& place) {
  check(stream, name,
        {{"length", kInteger},
         {"sha256", kString},
         {"capture_cut", kBool},
         {"text", kString},
         {"head", kString},
         {"tail", kString}},
        place);
  // observe_stream reads the length as an unsigned size, where -1 would turn into an enormous
  // count of bytes. The check above has already made sure that this is an integer.
  if (stream.contains("length") && stream["length"].get<std::int64_t>() < 0) {
    throw RecordError(place + ": field " + name + ".length is negative");
  }
}

}  // namespace

void check_run_fields(const Json& run, const std::string& place) {
  check(run, "",
        {{"run", kInteger},
         {"suite", kString},
         {"args", kArray},
         {"env", kArray},
         {"exit", kInteger | kNull},
         {"signal", kInteger | kNull},
         {"killed_at_limit", kBool},
         {"start_error", kString | kNull},
         {"duration_ms", kNumber},
         {"stdout", kObject},
         {"stderr", kObject},
         {"left_running", kArray},
         {"sandbox", kArray}},
        place);
  // `check` only knows that these are arrays; here each element is tested, and a misfit is named
  // by its index, such as "args[2]".
  for (const char* name : {"args", "env", "left_running"}) {
    if (run.contains(name)) {
      for (std::size_t i = 0; i < run[name].size(); ++i) {
        if (!run[name][i].is_string()) {
          throw RecordError(place + ": field " + name + "[" + std::to_string(i) + "] is " +
                            run[name][i].dump() + ", expected a string");
        }
      }
    }
  }
  // An absent stream is skipped, because operator[] on a const object requires the member to
  // exist.
  for (const char* name : {"stdout", "stderr"}) {
    if (run.contains(name)) {
      check_stream(run[name], name, place);
    }
  }
  if (!run.contains("sandbox")) {
    return;
  }
  const Json& sandbox = run["sandbox"];
  for (std::size_t i = 0; i < sandbox.size(); ++i) {
    const std::string folder = "sandbox[" + std::to_string(i) + "]";
    check(sandbox[i], folder,
          {{"root", kString},
           {"entries", kArray},
           {"missing", kBool},
           {"listing_stopped_after", kInteger},
           {"error", kString}},
          place);
    // A folder without entries, such as a missing one, gets an empty array and the loop does
    // nothing. Errors in an entry read like "sandbox[0].entries[2].size".
    const Json entries = sandbox[i].value("entries", Json::array());
    for (std::size_t k = 0; k < entries.size(); ++k) {
      check(entries[k], folder + ".entries[" + std::to_string(k) + "]",
            {{"path", kString},
             {"kind", kString},
             {"size", kInteger},
             {"content", kString},
             {"target", kString},
             {"sha256", kString},
             {"data_sha256", kString},  // written by earlier suites only
             {"same_as", kString},
             {"not_read", kString},
             {"error", kString}},
            place);
    }
  }
}

// Flat, so one call is enough: none of the listed fields is an array or object.
void check_outcome_fields(const Json& outcome, const std::string& place) {
  check(outcome, "",
        {{"case", kString},
         {"suite", kString},
         {"outcome", kString},
         {"message", kString},
         {"machine_ms", kNumber}},
        place);
}

}  // namespace compare
