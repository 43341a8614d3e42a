// Replays a fuzz target's seeds without libFuzzer, so that the ordinary build compiles every
// target and its tests run the seeds: an empty input first, then every file named or found in
// the folders named (in name order). A failing check aborts, as under the fuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

void RunOne(const std::string& bytes) {
  // A copy of its own, so that reading past the end shows under the sanitizers.
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  // libFuzzer never hands a null pointer, not even with an empty input; targets may rely on it.
  static uint8_t empty = 0;
  LLVMFuzzerTestOneInput(copy.empty() ? &empty : copy.data(), copy.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(path)) {
      files.push_back(path);
    } else {
      std::fprintf(stderr, "no such seed: %s\n", argv[i]);
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  RunOne({});
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RunOne(bytes);
  }
  std::printf("%zu seeds replayed\n", files.size() + 1);
  return 0;
}
