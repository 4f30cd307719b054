/*
 * Names each folder by comparing its path text with the run's home, then with the earlier homes;
 * what matches neither is an install folder. Results keep the order of the folders, and each kind
 * has its own counter.
 */
#include "record/sandbox_labels.h"

#include <algorithm>

#include "text/text.h"

namespace suite {
namespace {

// The first has no number: "{install}", then "{install-2}".
std::string numbered(const std::string& stem, int count) {
  return "{" + stem + (count == 1 ? "" : "-" + std::to_string(count)) + "}";
}

}  // namespace

std::vector<LabelledFolder> label_sandbox_folders(const std::vector<std::filesystem::path>& folders,
                                                  const std::string& home,
                                                  const std::vector<std::string>& earlier_homes) {
  std::vector<LabelledFolder> labelled;
  int installs = 0;
  int other_homes = 0;
  for (const std::filesystem::path& folder : folders) {
    const std::string value = path_env_value(folder);
    // Tested before the earlier homes, so a home used again stays {home} and listed.
    if (!home.empty() && value == home) {
      labelled.push_back({folder, "{home}", true});
    } else if (std::ranges::find(earlier_homes, value) != earlier_homes.end()) {
      labelled.push_back({folder, numbered("other-home", ++other_homes), false});
    } else {
      labelled.push_back({folder, numbered("install", ++installs), true});
    }
  }
  return labelled;
}

}  // namespace suite
