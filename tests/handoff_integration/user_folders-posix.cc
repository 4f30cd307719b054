#include "user_folders.h"

namespace suite {

const std::vector<UserFolder>& user_folders() {
  // XDG_RUNTIME_DIR too, where a tool may put sockets and locks; it must be
  // its owner's alone, or a careful tool refuses it. The temporary folder
  // too: what a run leaves there is its case's, seen in its record and
  // removed with its home, not left in the suite's shared one.
  static const std::vector<UserFolder> folders = {
      {"XDG_CONFIG_HOME", ".config"},     {"XDG_DATA_HOME", ".local/share"},
      {"XDG_STATE_HOME", ".local/state"}, {"XDG_CACHE_HOME", ".cache"},
      {"XDG_RUNTIME_DIR", ".run", true},  {"TMPDIR", ".tmp", true},
  };
  return folders;
}

}  // namespace suite
