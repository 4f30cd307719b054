/*
 * Reads the variable on the first call and hands every later caller the same stored answer, so
 * changing the variable afterwards has no effect.
 */
#include "record/record_option.h"

#include "process/suite_variable.h"
#include "text.h"

namespace suite {

const std::optional<std::filesystem::path>& record_folder() {
  static const std::optional<std::filesystem::path> folder =
      []() -> std::optional<std::filesystem::path> {
    const std::optional<std::string> value = suite_variable(kRecordVariable);
    if (!value || value->empty()) {
      return std::nullopt;
    }
    return path_from_utf8(*value);
  }();
  return folder;
}

}  // namespace suite
