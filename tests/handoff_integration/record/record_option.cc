#include "record/record_option.h"

#include <cstdlib>
#include <string_view>

namespace suite {

const std::optional<std::filesystem::path>& record_folder() {
  static const std::optional<std::filesystem::path> folder =
      []() -> std::optional<std::filesystem::path> {
    const char* value = std::getenv(kRecordVariable);
    if (value == nullptr || std::string_view(value).empty()) {
      return std::nullopt;
    }
    return std::filesystem::path(value);
  }();
  return folder;
}

}  // namespace suite
