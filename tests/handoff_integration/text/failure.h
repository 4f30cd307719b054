// How a case fails from inside a helper.
//
// Case bodies use GoogleTest's fatal assertions directly. Helpers called from
// a case (fixtures, the driver's start errors) cannot end the case with an
// ASSERT, so they throw CaseFailure; the case table's wrapper turns it into
// the case's failure message. Temporary directories the case made stay as
// the exception propagates, and are removed when the case ends
// (case_end/case_record.h).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace suite {

// A step that has to succeed and has no text of its own.
inline constexpr std::string_view kStepFailed =
    "unexpected error value from a step that must succeed";
// A step needed a value (a parent directory, a file name) that was absent.
inline constexpr std::string_view kValueMissing = "a required value was absent";

class CaseFailure : public std::runtime_error {
 public:
  explicit CaseFailure(const std::string& message) : std::runtime_error(message) {}
};

// Ends the case with `what` followed by ": " and the error's description.
[[noreturn]] inline void fail_step(std::string_view what, std::string_view error) {
  std::string message(what);
  message += ": ";
  message += error;
  throw CaseFailure(message);
}

[[noreturn]] inline void fail_missing_value() { throw CaseFailure(std::string(kValueMissing)); }

}  // namespace suite
