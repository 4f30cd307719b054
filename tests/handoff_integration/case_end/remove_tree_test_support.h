// What the remove_tree tests share: building and comparing folders, and
// running part of a test in a forked child (as another user, in a mount
// namespace of its own or under resource limits, none of which the test
// process itself may take on). The record tests run as another user too.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "test_support/in_child.h"

namespace suite {

using test_support::in_child;

// Writes `text` to `file`; false when that failed.
bool write_file(const std::filesystem::path& file, const std::string& text);

// Every entry under `dir` (links not followed) with its type, mode and
// content: what must not change when a tree that links or mounts to `dir`
// goes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir);

// Runs `body` as "nobody" in a forked child when this process is root (as
// itself otherwise) and returns its text; `base` (the test's folder) is
// handed to that user first, so the body makes what it needs there. Sets
// `skipped` when root has no such user to drop to.
std::string as_unprivileged(const std::filesystem::path& base,
                            const std::function<std::string()>& body, bool& skipped);

}  // namespace suite
