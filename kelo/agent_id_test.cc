/*
 * Runs a table of ids through is_valid_agent_id and compares each answer with the expected one, on
 * both sides of the length limit, the alphabet and the device names.
 */
#include "kelo/agent_id.h"

#include <gtest/gtest.h>

#include <string>

namespace kelo {
namespace {

static const struct {
  // Holds its own length, so the row with a NUL inside keeps all 3 bytes; cut at the NUL it would
  // become the valid id "a".
  std::string id;
  bool valid;
} kCases[] = {
    {"dup-bypass-test", true},
    {"phase25relo", true},
    {"a", true},
    {"0-9", true},
    {"-", true},
    {std::string(kMaxAgentIdLength, 'a'), true},
    {std::string(kMaxAgentIdLength + 1, 'a'), false},
    {"", false},
    {".", false},
    {"..", false},
    {"a/b", false},
    {"a\\b", false},
    {"../x", false},
    {"/abs", false},
    {"C:", false},
    {"Alpha", false},  // upper case
    {"a_b", false},
    {"a b", false},
    {"a.b", false},
    {"a\nb", false},
    {std::string("a\0b", 3), false},
    {"caf\xc3\xa9", false},
    // Windows device names; names that only start like one are fine.
    {"con", false},
    {"aux", false},
    {"nul", false},
    {"prn", false},
    {"com1", false},
    {"lpt9", false},
    {"com0", false},
    {"console", true},
    {"com10", true},
    {"auxiliary", true},
    {"nul-1", true},
};

TEST(AgentId, Table) {
  for (const auto& c : kCases) {
    // All rows share one EXPECT_EQ, so the trace tells which id failed.
    SCOPED_TRACE("id '" + c.id + "'");
    EXPECT_EQ(is_valid_agent_id(c.id), c.valid);
  }
}

}  // namespace
}  // namespace kelo
