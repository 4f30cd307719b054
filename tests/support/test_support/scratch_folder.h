// A folder of a test's own.
#pragma once

#include <filesystem>
#include <string_view>

namespace test_support {

// A fresh folder, <prefix> and a number no other folder there has, under
// the system's temporary folder; removed with everything in it when the
// handle goes, however deep the tree it holds. Throws std::runtime_error
// when no folder can be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix = "kelo_test_");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
