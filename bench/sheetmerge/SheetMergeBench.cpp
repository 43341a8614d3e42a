// N merges made on one worksheet through TSheetWorksheet::Merge, against a bare loop in the same
// run that checks each new merge with every kept one (what the sheet did before it indexed its
// merges). Two layouts: a page of many spanned cells (two columns by one row each, row after row,
// none overlapping) and the same page merged twice, so that every second merge replaces one. Both
// sides are checked once, before timing, to keep the same merges in the same order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/sheet/Workbook.h"

namespace {

// Column pairs 0-1, 2-3, ... across the sheet, then the next row.
std::vector<TSheetRange> Page(int count, bool twice) {
  std::vector<TSheetRange> merges;
  const int perRow = MaxSheetColumns / 2;
  for (int i = 0; i < count; ++i) {
    const int col = (i % perRow) * 2, row = i / perRow;
    merges.push_back({col, row, col + 1, row});
    if (twice) merges.push_back({col, row, col + 1, row});
  }
  return merges;
}

std::vector<TSheetRange> Bare(const std::vector<TSheetRange>& made) {
  std::vector<TSheetRange> kept;
  for (const TSheetRange& m : made) {
    std::erase_if(kept, [&](const TSheetRange& k) {
      return !(k.LastCol < m.FirstCol || k.FirstCol > m.LastCol || k.LastRow < m.FirstRow || k.FirstRow > m.LastRow);
    });
    kept.push_back(m);
  }
  return kept;
}

std::vector<TSheetRange> Sheet(const std::vector<TSheetRange>& made) {
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.Sheet(0);
  for (const TSheetRange& m : made) sheet.Merge(m.FirstCol, m.FirstRow, m.LastCol, m.LastRow);
  return sheet.Merges();
}

void CheckSame(const std::vector<TSheetRange>& made) {
  if (Sheet(made) != Bare(made)) {
    std::fprintf(stderr, "the sheet and the bare loop keep different merges\n");
    std::exit(1);
  }
}

void MergeThroughSheet(benchmark::State& state) {
  const auto made = Page(static_cast<int>(state.range(0)), state.range(1) != 0);
  CheckSame(made);
  for (auto _ : state) benchmark::DoNotOptimize(Sheet(made).size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(made.size()));
}

void MergeBareScan(benchmark::State& state) {
  const auto made = Page(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(Bare(made).size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(made.size()));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"merges", "twice"})->Unit(benchmark::kMillisecond);
  for (int twice : {0, 1})
    for (int count : {1'000, 10'000, 100'000}) b->Args({count, twice});
}

}  // namespace

BENCHMARK(MergeThroughSheet)->Apply(Sizes);
BENCHMARK(MergeBareScan)->Apply(Sizes);

BENCHMARK_MAIN();
