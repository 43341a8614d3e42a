// A float attribute read and written on 100 000 elements: through data objects and their typed
// property (read, convert, compare, write, flag) and with the bare helpers doing the same work.
// The goal is the typed path within 1.5 times the bare one. Both sides start from the same
// point: the same text loaded into a tree with the same call, the typed side making its objects
// over that tree, the bare side selecting its nodes in it; one round of each is checked, before
// timing, to write the same document.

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

// The common starting point: the items' text loaded into a tree.
TXMLNode LoadItems() {
  SetUpNamespaces();
  return LoadXML(ItemsXML(), true);
}

struct TTypedSide {
  TXMLNode Root = LoadItems();
  std::unique_ptr<TBenchItems> Items = TQVDataObjectFactory::CreateObjectFromNode<TBenchItems>(Root, true);
  TBenchItemList& List = Items->GetItemList();
  TTypedSide() {
    for (int i = 0; i < List.Count(); ++i) List.GetItem(i).GetAmount();
  }
  void ReadWrite(double step) {
    for (int i = 0; i < kItems; ++i) {
      TQVFloatProperty& amount = List.GetItem(i).GetAmount();
      amount.SetAsFloat(amount.GetAsFloat() + step);
    }
  }
  double Read() {
    double sum = 0;
    for (int i = 0; i < kItems; ++i) sum += List.GetItem(i).GetAmount().GetAsFloat();
    return sum;
  }
};

struct TBareSide {
  TXMLNode Root = LoadItems();
  TXMLNodeList Nodes;
  TBareSide() {
    SetNodeSelectionNamespaces(Root, GQVDataObjectXMLNamespaces);
    Nodes = Root.SelectNodes("qn:item");
  }
  void ReadWrite(double step) {
    for (const TXMLNode& node : Nodes) {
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
  }
  double Read() {
    double sum = 0;
    for (const TXMLNode& node : Nodes) sum += static_cast<double>(StrToFloat(GetAttribute(node, "amount")));
    return sum;
  }
};

// Once before timing: one round of each side writes the same document and reads the same sum.
bool SameResults(benchmark::State& state) {
  static const bool same = [] {
    TTypedSide typed;
    TBareSide bare;
    if (typed.Read() != bare.Read()) return false;
    typed.ReadWrite(1);
    bare.ReadWrite(1);
    return typed.Root.Xml() == bare.Root.Xml() && typed.Read() == bare.Read();
  }();
  if (!same) state.SkipWithError("the typed and the bare side wrote different documents");
  return same;
}

// Every round reads each amount and writes it back changed.
void BM_TypedReadWrite(benchmark::State& state) {
  if (!SameResults(state)) return;
  TTypedSide side;
  double step = 1;
  for (auto _ : state) {
    side.ReadWrite(step);
    step = -step;
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TypedReadWrite)->Unit(benchmark::kMillisecond);

void BM_BareReadWrite(benchmark::State& state) {
  if (!SameResults(state)) return;
  TBareSide side;
  double step = 1;
  for (auto _ : state) {
    side.ReadWrite(step);
    step = -step;
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BareReadWrite)->Unit(benchmark::kMillisecond);

void BM_TypedRead(benchmark::State& state) {
  if (!SameResults(state)) return;
  TTypedSide side;
  for (auto _ : state) benchmark::DoNotOptimize(side.Read());
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TypedRead)->Unit(benchmark::kMillisecond);

void BM_BareRead(benchmark::State& state) {
  if (!SameResults(state)) return;
  TBareSide side;
  for (auto _ : state) benchmark::DoNotOptimize(side.Read());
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
