// Removal of a sandbox that its tool may have made hard to remove.
//
// A tool under test can leave a directory without write or search
// permission, plant links to places outside its sandbox, or remove the
// sandbox itself. Removal therefore gives every directory it walks into the
// owner permissions it needs first, removes links as links (never following
// them, so nothing outside the tree is read, changed or removed), and counts
// a tree that is already gone as removed. It never leaves the sandbox's file
// system: a mount point in the tree (a folder from outside bind-mounted into
// it, say) is neither entered nor emptied nor unmounted, and is reported as
// "<path>: a mount point; not entered". One implementation per platform
// (remove_tree-posix.cc, remove_tree-win32.cc).
#pragma once

#include <filesystem>
#include <string>

namespace suite {

// Removes `root` with everything below it. Returns an empty text when
// `root` no longer exists afterwards (including when it never did);
// otherwise "<path>: <error>" for the first entry that could not be removed,
// the middle of a very long path left out (remove_tree_message.h).
// Entries after a failed one are still removed as far as possible.
std::string remove_tree(const std::filesystem::path& root);

}  // namespace suite
