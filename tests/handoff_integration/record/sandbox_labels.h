// Which of a case's temporary folders a run's record lists, and the name
// each is written as.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace suite {

struct LabelledFolder {
  std::filesystem::path folder;
  std::string label;  // "{home}", "{install}", "{install-2}", "{other-home}", ...
  bool listed;        // part of this run's sandbox
};

// `folders` are the case's temporary folders in the order it created them;
// `home` is the HOME the run was given (empty: none) and `earlier_homes` the
// HOME values of the case's earlier runs. The run's home is {home}; a folder
// that was the home of an earlier run only is another home, named but not
// listed ({other-home}, {other-home-2}, ...); every other folder is an install
// folder ({install}, {install-2}, ...), listed. The names depend on roles,
// not on the order of creation, so a case that makes its install folder
// first records the same names as one that makes it last.
std::vector<LabelledFolder> label_sandbox_folders(const std::vector<std::filesystem::path>& folders,
                                                  const std::string& home,
                                                  const std::vector<std::string>& earlier_homes);

}  // namespace suite
