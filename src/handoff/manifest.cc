#include <optional>
#include <string_view>

#include "handoff/handoff.h"

namespace handoff {
namespace {

// Member lookup that neither throws nor inserts: nullptr unless `value` is an
// object holding `key`. A string_view key uses the transparent comparator, so
// no temporary string is built.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key) noexcept {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string_view> extract_install_path(const nlohmann::json& manifest) noexcept {
  const nlohmann::json* plugins = member(manifest, "plugins");
  if (plugins == nullptr) return std::nullopt;
  const nlohmann::json* installs = member(*plugins, "zib@plexar");
  if (installs == nullptr || !installs->is_array() || installs->empty()) return std::nullopt;
  // Only the first install record counts; later ones are never looked at.
  const nlohmann::json* install_path = member(installs->front(), "installPath");
  if (install_path == nullptr) return std::nullopt;
  const auto* text = install_path->get_ptr<const nlohmann::json::string_t*>();
  if (text == nullptr) return std::nullopt;
  return std::string_view(*text);
}

}  // namespace handoff
