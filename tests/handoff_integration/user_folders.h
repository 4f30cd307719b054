// The per-user folders a program finds through its environment besides its
// home: where it keeps settings, data, state and caches. Every run points
// them into its sandbox home, so a tool that writes there is contained and
// seen in the record, and a user who set them does not find the tool's
// files in their own. One file per platform: Windows programs use APPDATA
// and LOCALAPPDATA, POSIX ones the XDG base folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace suite {

struct UserFolder {
  std::string variable;           // e.g. "APPDATA", "XDG_CONFIG_HOME"
  std::filesystem::path in_home;  // relative to the sandbox home
  bool owner_only = false;        // made accessible to its owner only
};

// In the order the runs' environments list them, after HOME, USERPROFILE
// and ZIB_HOME.
const std::vector<UserFolder>& user_folders();

}  // namespace suite
