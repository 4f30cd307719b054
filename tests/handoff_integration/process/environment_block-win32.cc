/*
 * Builds the environment block for a child: copies this process's entries, lets merge_environment
 * apply the request's overrides, sorts the result by name and joins it into one NUL-separated
 * string.
 */
#include "process/environment_block-win32.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "process/environment.h"
#include "process/wide_text.h"
#include "process/windows_api.h"

namespace suite {

std::wstring environment_block(const ProcessRequest& request) {
  std::vector<std::wstring> inherited;
  if (wchar_t* strings = ::GetEnvironmentStringsW(); strings != nullptr) {
    // The system's block is a row of NUL-terminated strings that ends at an empty one, so each
    // step skips the text and its NUL.
    for (const wchar_t* p = strings; *p != L'\0';) {
      inherited.emplace_back(p);
      p += inherited.back().size() + 1;
    }
    ::FreeEnvironmentStringsW(strings);
  }
  std::vector<std::pair<std::wstring, std::wstring>> overrides;
  for (const auto& [name, value] : request.env_overrides) {
    overrides.emplace_back(to_wide(name), to_wide(value));
  }
  std::vector<std::wstring> merged =
      merge_environment<wchar_t>(std::move(inherited), overrides, EnvNameMatch::kIgnoreAsciiCase);
  // Folding to upper or lower case gives different orders: '_' (0x5F) sorts after 'B' (0x42) but
  // before 'b' (0x62).
  auto upper_name = [](const std::wstring& entry) {
    std::wstring name(env_entry_name<wchar_t>(entry));
    for (wchar_t& c : name) {
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return name;
  };
  std::stable_sort(merged.begin(), merged.end(), [&](const std::wstring& a, const std::wstring& b) {
    return upper_name(a) < upper_name(b);
  });
  std::wstring block;
  for (const std::wstring& entry : merged) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  // With no entries the line above adds a single NUL, and the block must end in two.
  if (merged.empty()) block += L'\0';
  return block;
}

}  // namespace suite
