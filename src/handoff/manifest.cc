#include <optional>
#include <string_view>

#include "handoff/handoff.h"

namespace handoff {
namespace {

// A string_view key must reach the object's own transparent lookup; were it
// converted to a std::string first, the lookup could allocate and throw.
static_assert(
    nlohmann::detail::is_usable_as_basic_json_key_type<nlohmann::json, std::string_view>::value);

// Member lookup that neither throws nor inserts: nullptr unless `value` is an
// object holding `key`. A string_view key uses the transparent comparator, so
// no temporary string is built.
// NOLINTNEXTLINE(bugprone-exception-escape): std::map::find with std::less<> does not throw.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key) noexcept {
  if (!value.is_object()) {
    return nullptr;
  }
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): only member() and noexcept accessors.
std::optional<std::string_view> extract_install_path(const nlohmann::json& manifest) noexcept {
  const nlohmann::json* plugins = member(manifest, "plugins");
  if (plugins == nullptr) {
    return std::nullopt;
  }
  const nlohmann::json* installs = member(*plugins, "zib@plexar");
  if (installs == nullptr || !installs->is_array() || installs->empty()) {
    return std::nullopt;
  }
  // Only the first install record counts; later ones are never looked at.
  const nlohmann::json* install_path = member(installs->front(), "installPath");
  if (install_path == nullptr) {
    return std::nullopt;
  }
  const auto* text = install_path->get_ptr<const nlohmann::json::string_t*>();
  if (text == nullptr) {
    return std::nullopt;
  }
  return std::string_view(*text);
}

}  // namespace handoff
