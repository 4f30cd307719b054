// An error in the words as the reading, the parser, the capture or the
// filling finds it: a kind and a message, without the usage line.
//
// The usage belongs to the level the words reached, which only
// parse_command_line knows once it has read and matched them; it adds that
// line in one place when it turns this into the ParseError the caller gets.
#pragma once

#include <string>

#include "cli/cli.h"

namespace cli {

struct GrammarError {
  ParseErrorKind kind;
  std::string message;  // no usage line yet
};

}  // namespace cli
