// A canary user profile for a suite run on Windows: a home (USERPROFILE)
// with its AppData\Roaming (APPDATA) and AppData\Local (LOCALAPPDATA), each
// holding a few files a user and an installed tool would have, so that a
// suite that writes to or removes from the real profile is caught.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace canary {

// Every entry below a folder: its relative path, and for a file its bytes
// ("<dir>" for a folder).
using Snapshot = std::map<std::filesystem::path, std::string>;

class CanaryHome {
 public:
  // Plants the profile in `folder`, which must not exist yet; on failure
  // `error` says why.
  static CanaryHome plant(const std::filesystem::path& folder, std::string& error);

  // The variables that point a program at the profile, values in UTF-8.
  std::vector<std::pair<std::string, std::string>> variables() const;

  // Empty when the profile is as planted, else one line per entry that
  // came, went or changed.
  std::string changes() const;

 private:
  std::filesystem::path home_;
  Snapshot planted_;
};

Snapshot snapshot(const std::filesystem::path& folder);

}  // namespace canary
