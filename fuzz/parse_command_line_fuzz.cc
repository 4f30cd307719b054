// Feeds arbitrary argument vectors to the grammar. Words are the input split
// at NUL bytes, after the program name. Parsing must never crash, and a
// record that parses must render.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"kelo"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) words.push_back(word);

  const cli::ParseOutcome outcome = cli::parse_command_line(words);
  if (const auto* parsed = std::get_if<cli::Cli>(&outcome)) {
    const std::string line = cli::render(*parsed);
    if (line.find('\n') != std::string::npos) __builtin_trap();  // renderings are one line
  }
  return 0;
}
