#include "user_folders.h"

namespace suite {

const std::vector<UserFolder>& user_folders() {
  // Where Windows puts them under a profile, the temporary folder (TEMP and
  // TMP, read in either order) too: what a run leaves there is its case's,
  // seen in its record and removed with its home.
  static const std::vector<UserFolder> folders = {
      {"APPDATA", "AppData\\Roaming"},
      {"LOCALAPPDATA", "AppData\\Local"},
      {"TEMP", "AppData\\Local\\Temp"},
      {"TMP", "AppData\\Local\\Temp"},
  };
  return folders;
}

}  // namespace suite
