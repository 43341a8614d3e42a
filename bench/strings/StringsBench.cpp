// FastPos and FastStringReplace over a 10 MB answer-like text, against std::string::find and
// a find-and-append replace loop (and the runtime's StringReplace for the case-insensitive
// replace). Bytes per second count the text scanned.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "GLOBAL/GlobalFastStringUtilities.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr size_t TextSize = 10 * 1024 * 1024;

// Rows of an answer with attributes, a few Latin-1 letters and an ampersand now and then; the
// needle sits once at the very end.
const std::string& Text() {
  static const std::string text = [] {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> number(0, 999999);
    const char* names[] = {"Acme Supplies", "M\xC3\xBCller & S\xC3\xB6hne", "Bidvane Ltd",
                           "Caf\xC3\xA9 Parts", "Northwind"};
    std::string s;
    s.reserve(TextSize + 256);
    while (s.size() < TextSize) {
      const int n = number(rng);
      s += "<row id=\"" + std::to_string(n) + "\" name=\"" + names[n % 5] +
           "\" amount=\"" + std::to_string(n % 9973) + ".25\" modified=\"1\"/>\r\n";
    }
    s += "<needle-element/>";
    return s;
  }();
  return text;
}

std::string NaiveReplace(const std::string& source, const std::string& pattern,
                         const std::string& replacement) {
  std::string result;
  size_t from = 0;
  for (size_t found; (found = source.find(pattern, from)) != std::string::npos;
       from = found + pattern.size()) {
    result.append(source, from, found - from);
    result += replacement;
  }
  result.append(source, from, std::string::npos);
  return result;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Text().size()));
}

void BM_FastPos_CaseSensitive(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(FastPos("<needle-element/>", text, true, 1, true));
  SetBytes(state);
}
BENCHMARK(BM_FastPos_CaseSensitive)->Unit(benchmark::kMillisecond);

void BM_FastPos_CaseInsensitive(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(FastPos("<NEEDLE-ELEMENT/>", text, false, 1, true));
  SetBytes(state);
}
BENCHMARK(BM_FastPos_CaseInsensitive)->Unit(benchmark::kMillisecond);

void BM_FastPos_ShortPattern(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(FastPos("<ne", text, true, 1, true));
  SetBytes(state);
}
BENCHMARK(BM_FastPos_ShortPattern)->Unit(benchmark::kMillisecond);

void BM_StdFind(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(text.find("<needle-element/>"));
  SetBytes(state);
}
BENCHMARK(BM_StdFind)->Unit(benchmark::kMillisecond);

void BM_StdFind_ShortPattern(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(text.find("<ne"));
  SetBytes(state);
}
BENCHMARK(BM_StdFind_ShortPattern)->Unit(benchmark::kMillisecond);

// About 150000 occurrences, the replacement longer than the pattern.
void BM_FastStringReplace(benchmark::State& state) {
  const std::string& text = Text();
  std::string result;
  for (auto _ : state) {
    FastStringReplace(text, "modified=\"1\"", "modified=\"1\" checked=\"0\"", result);
    benchmark::DoNotOptimize(result.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_FastStringReplace)->Unit(benchmark::kMillisecond);

void BM_NaiveReplace(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    std::string result = NaiveReplace(text, "modified=\"1\"", "modified=\"1\" checked=\"0\"");
    benchmark::DoNotOptimize(result.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_NaiveReplace)->Unit(benchmark::kMillisecond);

void BM_FastStringReplace_CaseInsensitive(benchmark::State& state) {
  const std::string& text = Text();
  std::string result;
  for (auto _ : state) {
    FastStringReplace(text, "MODIFIED=\"1\"", "modified=\"0\"", result, false);
    benchmark::DoNotOptimize(result.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_FastStringReplace_CaseInsensitive)->Unit(benchmark::kMillisecond);

void BM_StringReplace_IgnoreCase(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    std::string result =
        StringReplace(text, "MODIFIED=\"1\"", "modified=\"0\"", rfReplaceAll | rfIgnoreCase);
    benchmark::DoNotOptimize(result.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_StringReplace_IgnoreCase)->Unit(benchmark::kMillisecond);

// A single-byte pattern with many hits: the replace's worst shape for Horspool.
void BM_FastStringReplace_Ampersand(benchmark::State& state) {
  const std::string& text = Text();
  std::string result;
  for (auto _ : state) {
    FastStringReplace(text, "&", "&amp;", result);
    benchmark::DoNotOptimize(result.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_FastStringReplace_Ampersand)->Unit(benchmark::kMillisecond);

void BM_NaiveReplace_Ampersand(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    std::string result = NaiveReplace(text, "&", "&amp;");
    benchmark::DoNotOptimize(result.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_NaiveReplace_Ampersand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
