// Part of a test run in a forked child (POSIX), for what the test process
// itself may not take on: signal handlers, another user, a mount namespace
// of its own, resource limits.
#pragma once

#include <functional>
#include <string>

namespace test_support {

// Runs `body` in a forked child and returns the text it returned. An
// exception thrown in the child is turned into text there; a child that
// dies adds "the child crashed" to whatever it wrote.
std::string in_child(const std::function<std::string()>& body);

}  // namespace test_support
