// Translation override files: a language's file and the base file it inherits from, read into
// the pages of the namespaces they name. Damaged files, inheritance cycles and odd pages must
// fail with the translation or XML errors and leave the namespace usable.
//
// Input: the language's file, optionally followed by a NUL byte and the base file
// ("base.ovr", which the first may name in Inherits).
// Seeds: fuzz/translation/seeds (the translation fixtures).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "fuzz/FuzzSupport.h"
#include "tests/TestPaths.h"

namespace {

std::string GProgram;

// The namespaces the files name, and one they do not.
std::set<std::string> NamespacesOf(const std::string& text) {
  std::set<std::string> names{"TFormTest"};
  size_t at = 0;
  while (names.size() < 6 && (at = text.find("Namespace=\"", at)) != std::string::npos) {
    at += 11;
    const size_t end = text.find('"', at);
    if (end == std::string::npos) break;
    names.insert(text.substr(at, end - at));
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GProgram = FuzzScratchFolder() + "program/";
  std::filesystem::create_directories(GProgram + "data/locales");
  std::filesystem::copy_file(SourceDir() + "/data/languages.ini", GProgram + "data/languages.ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> files = FuzzSplit(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  FuzzWriteFile(GProgram + "data/locales/de.ovr", files[0]);
  std::error_code ignored;
  std::filesystem::remove(GProgram + "data/locales/base.ovr", ignored);
  if (files.size() > 1) FuzzWriteFile(GProgram + "data/locales/base.ovr", files[1]);

  TQuarnelTranslationManager manager(GProgram, false);
  for (const std::string& ns : NamespacesOf(files[0] + (files.size() > 1 ? files[1] : std::string()))) {
    try {
      TTranslationNamespace* names = manager.CreateNamespace("de", ns);
      FuzzRequire(names != nullptr, "a namespace is made");
      (void)manager.TranslateLiteral("de", ns, "_CHello|Hello");
    } catch (const EQuarnelError&) {
    }
    try {
      (void)manager.BuildPageDocument(manager.GetFileList("de"), ns).Xml();
    } catch (const EQuarnelError&) {
    }
  }
  return 0;
}
