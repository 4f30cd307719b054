/*
 * Works out the ceiling for runs without a limit of their own: the first call reads and checks the
 * variable, and the outcome, a ceiling or an error message, is kept for the process and returned
 * or thrown on each call.
 */
#include "run_limit.h"

#include <charconv>
#include <string>
#include <string_view>
#include <variant>

#include "failure.h"
#include "process/suite_variable.h"

namespace suite {

std::optional<std::chrono::seconds> run_ceiling() {
  // The ceiling, or the message for a value that is none.
  using Setting = std::variant<std::optional<std::chrono::seconds>, std::string>;
  // The message is stored, not thrown here, because a static whose initializer throws is
  // initialized again on the next call.
  static const Setting setting = []() -> Setting {
    const std::optional<std::string> value = suite_variable(kRunLimitVariable);
    if (!value) return std::optional<std::chrono::seconds>(kDefaultRunCeiling);
    const std::string_view text(*value);
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The parse must reach the end of the text, so "60s" is rejected, as are -1 and 86401.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 0 ||
        seconds > 24 * 3600) {
      return std::string(kRunLimitVariable) +
             " must be a whole number of seconds up to 86400 (0: no ceiling), got '" +
             std::string(text) + "'";
    }
    if (seconds == 0) return std::optional<std::chrono::seconds>();
    return std::optional<std::chrono::seconds>(seconds);
  }();
  if (const auto* message = std::get_if<std::string>(&setting)) throw CaseFailure(*message);
  return std::get<std::optional<std::chrono::seconds>>(setting);
}

}  // namespace suite
