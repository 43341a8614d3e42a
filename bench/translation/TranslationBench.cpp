// Lookups in a namespace of 2 000 texts read from an override file: an existing key, a missing
// key that falls back to its English part, against a hash map of the same keys and texts built
// from the same generator (not from the manager). Each pair is checked once, before timing, to
// give the same texts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

bool SameTexts(benchmark::State& state, const std::vector<std::string>& literals);

void BM_TranslateExisting(benchmark::State& state) {
  const auto& literals = Fixture().Existing;
  if (!SameTexts(state, literals)) return;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Translate(Namespace, literals[i]));
    if (++i == literals.size()) i = 0;
  }
}
BENCHMARK(BM_TranslateExisting);

void BM_TranslateMissing(benchmark::State& state) {
  const auto& literals = Fixture().Missing;
  if (!SameTexts(state, literals)) return;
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

// The yardstick: a hash map from key to text, holding the first text of a duplicate key as the
// override file's first entry wins. A literal is "key|English"; a key it does not hold gives the
// English part.
struct THashTexts {
  std::unordered_map<std::string, std::string> Texts;
  THashTexts() {
    for (int i = 0; i < TextCount; ++i) Texts.emplace(Key(i), German(i));
    Texts.emplace(Key(0), "later");
  }
  std::string Lookup(std::string_view literal) const {
    const size_t bar = literal.find('|');
    const std::string_view key = literal.substr(0, bar);
    const auto found = Texts.find(std::string(key));
    if (found != Texts.end()) return found->second;
    return std::string(bar == std::string_view::npos ? literal : literal.substr(bar + 1));
  }
};

const THashTexts& HashTexts() {
  static const THashTexts texts;
  return texts;
}

// Once before timing: the manager and the hash map give the same text for every literal.
bool SameTexts(benchmark::State& state, const std::vector<std::string>& literals) {
  for (const std::string& literal : literals)
    if (Translate(Namespace, literal) != HashTexts().Lookup(literal)) {
      state.SkipWithError(("the manager and the hash map differ on " + literal).c_str());
      return false;
    }
  return true;
}

void BM_HashMapExisting(benchmark::State& state) {
  const auto& literals = Fixture().Existing;
  if (!SameTexts(state, literals)) return;
  const THashTexts& texts = HashTexts();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(texts.Lookup(literals[i]));
    if (++i == literals.size()) i = 0;
  }
}
BENCHMARK(BM_HashMapExisting);

void BM_HashMapMissing(benchmark::State& state) {
  const auto& literals = Fixture().Missing;
  if (!SameTexts(state, literals)) return;
  const THashTexts& texts = HashTexts();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(texts.Lookup(literals[i]));
    if (++i == literals.size()) i = 0;
  }
}
BENCHMARK(BM_HashMapMissing);

}  // namespace

BENCHMARK_MAIN();
