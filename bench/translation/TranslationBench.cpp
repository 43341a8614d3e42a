// Lookups in a namespace of 2 000 texts read from an override file: an existing key, a missing
// key that falls back to its English part, and the plain linear scan as the yardstick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

constexpr int TextCount = 2000;
constexpr const char* Namespace = "TFormBenchmark";

std::string Key(int i) { return "_CMessage" + std::to_string(i); }
std::string English(int i) { return "The English text of message " + std::to_string(i) + " in this form"; }
std::string German(int i) { return "Der deutsche Text der Meldung " + std::to_string(i) + " in diesem Formular"; }

struct Setup {
  std::string Folder;
  std::vector<std::string> Existing;
  std::vector<std::string> Missing;

  Setup() {
    std::string pattern = (std::filesystem::temp_directory_path() / "translation-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    Folder = pattern + "/";
    std::filesystem::create_directories(Folder + "data/locales");
    std::string xml = "<loc:Pages xmlns:loc=\"quarnel-localization-1.0\"><loc:Page Namespace=\"" +
                      std::string(Namespace) + "\"><loc:Constants>";
    for (int i = 0; i < TextCount; ++i)
      xml += "<loc:Constant Name=\"" + Key(i) + "\" Value=\"" + English(i) + "\" Alt_Value=\"" + German(i) + "\"/>";
    // A duplicate key: the first entry must keep winning.
    xml += "<loc:Constant Name=\"" + Key(0) + "\" Value=\"" + English(0) + "\" Alt_Value=\"later\"/>";
    xml += "</loc:Constants></loc:Page></loc:Pages>";
    std::ofstream(Folder + "data/locales/de.ovr") << xml;
    for (int i = 0; i < TextCount; i += 31) {
      Existing.push_back(Key(i) + "|" + English(i));
      Missing.push_back("_CUnknown" + std::to_string(i) + "|" + English(i));
    }
    SetTranslationManager(std::make_unique<TQuarnelTranslationManager>(Folder));
    GCurrentLanguage = "de";
    if (Translate(Namespace, Existing[0]) != German(0)) std::abort();
    if (Translate(Namespace, Missing[0]) != English(0)) std::abort();
  }
  ~Setup() { std::filesystem::remove_all(Folder); }
};

Setup& Fixture() {
  static Setup setup;
  return setup;
}

void BM_TranslateExisting(benchmark::State& state) {
  const auto& literals = Fixture().Existing;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Translate(Namespace, literals[i]));
    if (++i == literals.size()) i = 0;
  }
}
BENCHMARK(BM_TranslateExisting);

void BM_TranslateMissing(benchmark::State& state) {
  const auto& literals = Fixture().Missing;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Translate(Namespace, literals[i]));
    if (++i == literals.size()) i = 0;
  }
}
BENCHMARK(BM_TranslateMissing);

// The namespace alone, without finding it in the manager.
void BM_NamespaceLookupExisting(benchmark::State& state) {
  const auto& literals = Fixture().Existing;
  const TTranslationNamespace* texts = TranslationManager()->GetNamespace("de", Namespace);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(texts->Lookup(literals[i]));
    if (++i == literals.size()) i = 0;
  }
}
BENCHMARK(BM_NamespaceLookupExisting);

// The yardstick: comparing the literal with each key in order.
void BM_LinearScanExisting(benchmark::State& state) {
  const auto& literals = Fixture().Existing;
  const TTranslationNamespace* texts = TranslationManager()->GetNamespace("de", Namespace);
  size_t i = 0;
  for (auto _ : state) {
    std::string result;
    for (int k = 0; k < texts->Count(); ++k)
      if (texts->Keys(k) == literals[i]) {
        result = texts->Texts(k);
        break;
      }
    benchmark::DoNotOptimize(result);
    if (++i == literals.size()) i = 0;
  }
}
BENCHMARK(BM_LinearScanExisting);

}  // namespace

BENCHMARK_MAIN();
