// FastPos and FastStringReplace over a 10 MB answer-like text, against std::string::find and
// a find-and-append replace loop (and the runtime's StringReplace for the case-insensitive
// replace). Both replaces of a pair write into a buffer kept from round to round; each pair is
// checked once, before timing, to find the same position or build the same text. Bytes per
// second count the text scanned.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "GLOBAL/GlobalFastStringUtilities.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Times searches and replaces over one generated text, each beside another way to get the same
// answer. Text builds its string on first use, and as every benchmark runs its check before its
// loop, that work stays out of the timing. A failed check sets the error through Checked and the
// function returns without a timed round. Patterns are written out once for the check and again
// for the loop; they must stay equal, or the check covers a different call from the one timed.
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
    // The loop stops with the first row that passes TextSize, so the spare 256 bytes hold the rest
    // of that row and the needle without another allocation.
    s.reserve(TextSize + 256);
    while (s.size() < TextSize) {
      // One number decides the whole row: 123456 leaves 1 when divided by 5, which picks the
      // second name, and 3780 when divided by 9973, so the amount is 3780.25. The fixed seed
      // repeats the same rows on every run with the same library.
      const int n = number(rng);
      s += "<row id=\"" + std::to_string(n) + "\" name=\"" + names[n % 5] +
           "\" amount=\"" + std::to_string(n % 9973) + ".25\" modified=\"1\"/>\r\n";
    }
    s += "<needle-element/>";
    return s;
  }();
  return text;
}

void NaiveReplace(const std::string& source, const std::string& pattern, const std::string& replacement,
                  std::string& result) {
  // The result must be another string than the source, as it is emptied first. The pattern must
  // not be empty: it would be found at the same place for ever. The search moves on in the source
  // behind each match, so a replacement that contains the pattern is not replaced again.
  result.clear();
  size_t from = 0;
  for (size_t found; (found = source.find(pattern, from)) != std::string::npos;
       from = found + pattern.size()) {
    result.append(source, from, found - from);
    result += replacement;
  }
  // Adds what follows the last match, or the whole source if there was none.
  result.append(source, from, std::string::npos);
}

// Once per pair, before timing: both sides give the same answer, else the benchmark ends.
bool Checked(benchmark::State& state, bool same, const char* what) {
  if (!same) state.SkipWithError(what);
  return same;
}

bool SamePosition(benchmark::State& state, const char* pattern) {
  const size_t found = Text().find(pattern);
  // FastPos counts from one and gives 0 for no match, so a find result of 0 becomes 1 and npos
  // becomes 0.
  const int expected = found == std::string::npos ? 0 : static_cast<int>(found) + 1;
  return Checked(state, FastPos(pattern, Text(), true, 1, true) == expected,
                 "FastPos and std::string::find found different positions");
}

bool SameReplacement(benchmark::State& state, const char* pattern, const char* replacement) {
  std::string fast, naive;
  FastStringReplace(Text(), pattern, replacement, fast);
  NaiveReplace(Text(), pattern, replacement, naive);
  return Checked(state, fast == naive, "FastStringReplace and the find-and-append loop built different texts");
}

void SetBytes(benchmark::State& state) {
  // Counts the source text once per round, not the longer or shorter result, so both sides of a
  // pair are measured by the same number of bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Text().size()));
}

void BM_FastPos_CaseSensitive(benchmark::State& state) {
  if (!SamePosition(state, "<needle-element/>")) return;
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(FastPos("<needle-element/>", text, true, 1, true));
  SetBytes(state);
}
BENCHMARK(BM_FastPos_CaseSensitive)->Unit(benchmark::kMillisecond);

void BM_FastPos_CaseInsensitive(benchmark::State& state) {
  // The text has the needle in small letters only, so the capital pattern, ignoring case, must be
  // found where the exact search finds the small one.
  if (!Checked(state, FastPos("<NEEDLE-ELEMENT/>", Text(), false, 1, true) == FastPos("<needle-element/>", Text()),
               "the case-insensitive search found another position"))
    return;
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(FastPos("<NEEDLE-ELEMENT/>", text, false, 1, true));
  SetBytes(state);
}
BENCHMARK(BM_FastPos_CaseInsensitive)->Unit(benchmark::kMillisecond);

void BM_FastPos_ShortPattern(benchmark::State& state) {
  // Rows start with <row, so this too is first found in the needle at the end and the whole text
  // is scanned. A search that skips ahead by the pattern's length gains at most 3 bytes a step
  // here, against 17 for the full needle.
  if (!SamePosition(state, "<ne")) return;
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(FastPos("<ne", text, true, 1, true));
  SetBytes(state);
}
BENCHMARK(BM_FastPos_ShortPattern)->Unit(benchmark::kMillisecond);

void BM_StdFind(benchmark::State& state) {
  if (!SamePosition(state, "<needle-element/>")) return;
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(text.find("<needle-element/>"));
  SetBytes(state);
}
BENCHMARK(BM_StdFind)->Unit(benchmark::kMillisecond);

void BM_StdFind_ShortPattern(benchmark::State& state) {
  if (!SamePosition(state, "<ne")) return;
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(text.find("<ne"));
  SetBytes(state);
}
BENCHMARK(BM_StdFind_ShortPattern)->Unit(benchmark::kMillisecond);

// About 150000 occurrences, the replacement longer than the pattern.
void BM_FastStringReplace(benchmark::State& state) {
  // Every row has one match, and each grows the text by 12 bytes, from 12 to 24.
  if (!SameReplacement(state, "modified=\"1\"", "modified=\"1\" checked=\"0\"")) return;
  const std::string& text = Text();
  // Declared outside the loop so that later rounds can write into the memory the first one
  // allocated.
  std::string result;
  for (auto _ : state) {
    FastStringReplace(text, "modified=\"1\"", "modified=\"1\" checked=\"0\"", result);
    benchmark::DoNotOptimize(result.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_FastStringReplace)->Unit(benchmark::kMillisecond);

void BM_NaiveReplace(benchmark::State& state) {
  if (!SameReplacement(state, "modified=\"1\"", "modified=\"1\" checked=\"0\"")) return;
  const std::string& text = Text();
  std::string result;
  for (auto _ : state) {
    NaiveReplace(text, "modified=\"1\"", "modified=\"1\" checked=\"0\"", result);
    benchmark::DoNotOptimize(result.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_NaiveReplace)->Unit(benchmark::kMillisecond);

bool SameIgnoringCase(benchmark::State& state) {
  std::string fast;
  // The capital pattern occurs nowhere in the text as written, so a search that minded case would
  // leave it unchanged. rfReplaceAll is needed on the other side, as StringReplace otherwise stops
  // after the first match.
  FastStringReplace(Text(), "MODIFIED=\"1\"", "modified=\"0\"", fast, false);
  return Checked(state, fast == StringReplace(Text(), "MODIFIED=\"1\"", "modified=\"0\"", rfReplaceAll | rfIgnoreCase),
                 "FastStringReplace and StringReplace built different texts");
}

void BM_FastStringReplace_CaseInsensitive(benchmark::State& state) {
  if (!SameIgnoringCase(state)) return;
  const std::string& text = Text();
  // A fresh text each round, as the runtime's StringReplace builds one.
  for (auto _ : state) {
    std::string result = FastStringReplace(text, "MODIFIED=\"1\"", "modified=\"0\"", false);
    benchmark::DoNotOptimize(result.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_FastStringReplace_CaseInsensitive)->Unit(benchmark::kMillisecond);

void BM_StringReplace_IgnoreCase(benchmark::State& state) {
  if (!SameIgnoringCase(state)) return;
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
  // Only one of the five names has an ampersand, so about every fifth row has a match, each adding
  // 4 bytes. The replacement starts with the pattern itself, so a replace that searched its own
  // output would not come to an end.
  if (!SameReplacement(state, "&", "&amp;")) return;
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
  if (!SameReplacement(state, "&", "&amp;")) return;
  const std::string& text = Text();
  std::string result;
  for (auto _ : state) {
    NaiveReplace(text, "&", "&amp;", result);
    benchmark::DoNotOptimize(result.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_NaiveReplace_Ampersand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
