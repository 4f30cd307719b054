// The suite's cases as one constant, ordered table.
#pragma once

#include <span>
#include <string_view>

namespace suite {

// Where a case is defined: the line of its name in its source file.
struct CaseSource {
  const char* file;
  int line;
};

struct CaseDescriptor {
  std::string_view name;           // unique, snake case; the harness filters and reports by it
  bool ignore;                     // skipped unless the harness is asked to run disabled tests
  std::string_view ignore_reason;  // shown next to a skipped case; empty unless `ignore`
  const CaseSource* source;        // the harness reports the case, and its failures, there
  void (*body)();
};

// Every case, in report order (ascending by name).
std::span<const CaseDescriptor> case_table();

}  // namespace suite
