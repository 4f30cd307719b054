#include "user_folders.h"

namespace suite {

const std::vector<UserFolder>& user_folders() {
  // Where Windows puts them under a profile. The temporary folder (TEMP,
  // TMP) stays the suite's, shared, as on POSIX.
  static const std::vector<UserFolder> folders = {
      {"APPDATA", "AppData\\Roaming"},
      {"LOCALAPPDATA", "AppData\\Local"},
  };
  return folders;
}

}  // namespace suite
