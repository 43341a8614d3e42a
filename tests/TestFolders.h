#pragma once
// Where tests put what they write: screenshots for a person to look at go to the build folder's
// test-output folder; scratch files to a fresh temporary folder of their own. No test writes to
// a fixed shared path, so runs side by side never meet.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_folders {

// "test-output" beside the test program in the build folder (made on first use) joined with name.
inline std::string TestOutputPath(const std::string& name) {
  std::error_code ignored;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
  const std::filesystem::path folder =
      (program.empty() ? std::filesystem::current_path() : program.parent_path()) / "test-output";
  std::filesystem::create_directories(folder, ignored);
  return (folder / name).string();
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
  explicit TScratchFolder(const std::string& prefix = "quarnel-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("Cannot make a scratch folder.");
    FPath = pattern;
  }
  ~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

}  // namespace test_folders

using test_folders::TestOutputPath;
using test_folders::TScratchFolder;
