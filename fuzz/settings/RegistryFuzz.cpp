// The settings store's text format: a damaged or hostile file must read as far as it can, and a
// write (which reads the file again and replaces it) must keep every value that was readable.
//
// Input: the text of the current user's file. The keys are the bracketed lines of the input;
// the values read are the quoted names at the starts of its lines.
// Seeds: fuzz/settings/seeds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/os/Registry.h"

namespace {

struct TNames {
  std::vector<std::string> Keys;
  std::vector<std::string> Values;
};

// A rough reading of the input's key and value names: enough to ask the store for them.
TNames NamesOf(const std::string& text) {
  TNames names;
  size_t start = 0;
  while (start < text.size() && names.Keys.size() < 8 && names.Values.size() < 32) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.size() > 2 && line[0] == '[') {
      const size_t close = line.rfind(']');
      if (close != std::string::npos && close > 1) names.Keys.push_back("\\" + line.substr(1, close - 1));
    } else if (line.size() > 2 && line[0] == '"') {
      const size_t close = line.find('"', 1);
      if (close != std::string::npos) names.Values.push_back(line.substr(1, close - 1));
    }
    start = end + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CONFIG_HOME", (FuzzScratchFolder() + "config").c_str(), 1);
  std::filesystem::create_directories(FuzzScratchFolder() + "config/Quarnel/registry");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string file = RegistryFileName(HKEY_CURRENT_USER);
  std::error_code ignored;
  std::filesystem::remove(file + ".damaged", ignored);
  FuzzWriteFile(file, text);

  const TNames names = NamesOf(text);
  std::map<std::pair<std::string, std::string>, std::string> strings;
  TRegistry reg;
  for (const std::string& key : names.Keys) {
    try {
      if (!reg.OpenKeyReadOnly(key)) continue;
      for (const std::string& value : names.Values) {
        if (!reg.ValueExists(value)) continue;
        try {
          strings[{key, value}] = reg.ReadString(value);
        } catch (const ERegistryException&) {
          try {
            (void)reg.ReadInteger(value);
          } catch (const ERegistryException&) {
          }
        }
      }
    } catch (const ERegistryException&) {
    }
    reg.CloseKey();
  }
  // A write rewrites the file; what could be read before reads the same afterwards.
  try {
    if (reg.OpenKey("\\Software\\Fuzz", true)) reg.WriteString("Written", "value");
  } catch (const ERegistryException&) {
    return 0;
  }
  reg.CloseKey();
  for (const auto& [name, value] : strings) {
    TRegistry again;
    FuzzRequire(again.OpenKeyReadOnly(name.first), "a key survives a write");
    FuzzRequire(again.ReadString(name.second) == value, "a value survives a write");
  }
  TRegistry written;
  FuzzRequire(written.OpenKeyReadOnly("\\Software\\Fuzz") && written.ReadString("Written") == "value",
              "the written value reads back");
  return 0;
}
