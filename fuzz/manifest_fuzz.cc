// Reads arbitrary bytes the way the tool reads its plugin manifest: parse
// without exceptions, then extract the install path. Nothing may crash, and a
// present result must be a view into the document's own string.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "handoff/handoff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  const auto path = handoff::extract_install_path(doc);
  if (path) {
    const auto& record = doc.at("plugins").at("zib@plexar").at(0).at("installPath");
    const auto& stored = record.get_ref<const nlohmann::json::string_t&>();
    if (path->data() != stored.data() || path->size() != stored.size()) __builtin_trap();
  }
  return 0;
}
