// A float attribute read and written on 100 000 elements: through data objects and their typed
// property (read, convert, compare, write, flag) and with the bare helpers doing the same work.
// The goal is the typed path within 1.5 times the bare one.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int kItems = 100000;

class TBenchItem : public TQVDataObject {
  QV_DATA_OBJECT(TBenchItem, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetPropertyNoDefault<TQVIDProperty>("itemid"); }
  TQVFloatProperty& GetAmount() { return GetProperty<TQVFloatProperty>("amount", 0.0); }
};
const TQVDataObjectClass TBenchItem::ClassInfo =
    TQVDataObjectClass::Of<TBenchItem>("TBenchItem").WithElementName("qn:item");

class TBenchItemList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TBenchItemList, TQVDataObjectList)

public:
  TBenchItem& GetItem(int index) override { return ItemAs<TBenchItem>(index); }
};
const TQVDataObjectListClass TBenchItemList::ClassInfo =
    TQVDataObjectListClass::Of<TBenchItemList>("TBenchItemList").WithItemClass(TBenchItem::ClassInfo);

class TBenchItems : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TBenchItems, TQVDataObjectListParent)

public:
  TBenchItemList& GetItemList() { return GetItemsAs<TBenchItemList>(); }
};
const TQVDataObjectClass TBenchItems::ClassInfo = TQVDataObjectClass::Of<TBenchItems>("TBenchItems")
                                                      .WithElementName("qn:items")
                                                      .WithList(TBenchItemList::ClassInfo, "qn:item");

std::string ItemsXML() {
  std::string xml = "<qn:items xmlns:qn=\"quarnel-node-2.2\">";
  for (int i = 0; i < kItems; ++i)
    xml += "<qn:item itemid=\"" + IntToStr(i) + "\" amount=\"" + FloatToStrDot(1000.25 + i) + "\"/>";
  return xml + "</qn:items>";
}

void SetUpNamespaces() { GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\""; }

// Objects built once; every round reads each amount and writes it back increased.
void BM_TypedReadWrite(benchmark::State& state) {
  SetUpNamespaces();
  auto items = TQVDataObjectFactory::CreateObjectFromXML<TBenchItems>(ItemsXML(), true);
  TBenchItemList& list = items->GetItemList();
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i).GetAmount();
  double step = 1;
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      TQVFloatProperty& amount = list.GetItem(i).GetAmount();
      amount.SetAsFloat(amount.GetAsFloat() + step);
    }
    step = -step;
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TypedReadWrite)->Unit(benchmark::kMillisecond);

void BM_BareReadWrite(benchmark::State& state) {
  SetUpNamespaces();
  const TXMLNode root = LoadXML(ItemsXML(), true);
  SetNodeSelectionNamespaces(root, GQVDataObjectXMLNamespaces);
  const TXMLNodeList nodes = root.SelectNodes("qn:item");
  double step = 1;
  for (auto _ : state) {
    for (const TXMLNode& node : nodes) {
      std::string text = GetAttribute(node, "amount");
      const char separator = FormatSettings().DecimalSeparator;
      if (separator != '.')
        for (char& c : text)
          if (c == '.') c = separator;
      const double value = static_cast<double>(StrToFloat(text)) + step;
      const std::string newText = FloatToStrDot(value);
      if (GetAttribute(node, "amount") != newText) {
        SetAttribute(node, "amount", newText);
        SetAttribute(node, "modified", "1");
      }
    }
    step = -step;
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BareReadWrite)->Unit(benchmark::kMillisecond);

void BM_TypedRead(benchmark::State& state) {
  SetUpNamespaces();
  auto items = TQVDataObjectFactory::CreateObjectFromXML<TBenchItems>(ItemsXML(), true);
  TBenchItemList& list = items->GetItemList();
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i).GetAmount();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kItems; ++i) sum += list.GetItem(i).GetAmount().GetAsFloat();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TypedRead)->Unit(benchmark::kMillisecond);

void BM_BareRead(benchmark::State& state) {
  SetUpNamespaces();
  const TXMLNode root = LoadXML(ItemsXML(), true);
  SetNodeSelectionNamespaces(root, GQVDataObjectXMLNamespaces);
  const TXMLNodeList nodes = root.SelectNodes("qn:item");
  for (auto _ : state) {
    double sum = 0;
    for (const TXMLNode& node : nodes) sum += static_cast<double>(StrToFloat(GetAttribute(node, "amount")));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond);

// For reference: the first pass, which also builds the item objects and their properties.
void BM_TypedFirstReadWithObjects(benchmark::State& state) {
  SetUpNamespaces();
  const std::string xml = ItemsXML();
  for (auto _ : state) {
    state.PauseTiming();
    auto items = TQVDataObjectFactory::CreateObjectFromXML<TBenchItems>(xml, true);
    state.ResumeTiming();
    TBenchItemList& list = items->GetItemList();
    double sum = 0;
    for (int i = 0; i < list.Count(); ++i) sum += list.GetItem(i).GetAmount().GetAsFloat();
    benchmark::DoNotOptimize(sum);
    state.PauseTiming();
    items.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TypedFirstReadWithObjects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
