// A float attribute read and written on 100 000 elements: through data objects and their typed
// property (read, convert, compare, write, flag) against libxml2 and the C++ library alone doing
// the same work on a tree of the same text. The goal is the typed path within 1.5 times the bare
// one. Both sides start from the same text loaded into a tree outside the timing; one round of
// each is checked, before timing, to give every item the same amount and flag and the same sum.

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// libxml2 and the C++ library alone: the attribute's text read in place, converted with
// std::from_chars, the new value written in the general form of 15 digits and flagged.
struct TBareSide {
  xmlDocPtr Doc = nullptr;
  std::vector<xmlNodePtr> Nodes;
  TBareSide() {
    const std::string xml = ItemsXML();
    Doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    for (xmlNodePtr node = xmlDocGetRootElement(Doc)->children; node; node = node->next)
      if (node->type == XML_ELEMENT_NODE) Nodes.push_back(node);
  }
  ~TBareSide() { xmlFreeDoc(Doc); }
  TBareSide(const TBareSide&) = delete;
  TBareSide& operator=(const TBareSide&) = delete;

  static const char* Text(xmlNodePtr node, const char* name) {
    const xmlAttrPtr attribute = xmlHasProp(node, BAD_CAST name);
    return attribute && attribute->children ? reinterpret_cast<const char*>(attribute->children->content) : "";
  }
  static double Number(const char* text) {
    double value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
  }
  void ReadWrite(double step) {
    char buffer[40];
    for (xmlNodePtr node : Nodes) {
      const char* text = Text(node, "amount");
      std::snprintf(buffer, sizeof buffer, "%.15g", Number(text) + step);
      if (std::strcmp(text, buffer) != 0) {
        xmlSetProp(node, BAD_CAST "amount", BAD_CAST buffer);
        xmlSetProp(node, BAD_CAST "modified", BAD_CAST "1");
      }
    }
  }
  double Read() {
    double sum = 0;
    for (xmlNodePtr node : Nodes) sum += Number(Text(node, "amount"));
    return sum;
  }
};

// Every item's amount and flag, in document order, read with libxml2 from a document's text.
std::vector<std::pair<std::string, std::string>> AmountsAndFlags(const std::string& xml) {
  std::vector<std::pair<std::string, std::string>> items;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) return items;
  for (xmlNodePtr node = xmlDocGetRootElement(doc)->children; node; node = node->next)
    if (node->type == XML_ELEMENT_NODE) items.emplace_back(TBareSide::Text(node, "amount"), TBareSide::Text(node, "modified"));
  xmlFreeDoc(doc);
  return items;
}

std::string DocumentText(xmlDocPtr doc) {
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc, &text, &size);
  std::string result(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
  xmlFree(text);
  return result;
}

// Once before timing: one round of each side writes the same document and reads the same sum.
bool SameResults(benchmark::State& state) {
  static const bool same = [] {
    TTypedSide typed;
    TBareSide bare;
    if (typed.Read() != bare.Read()) return false;
    typed.ReadWrite(1);
    bare.ReadWrite(1);
    const auto items = AmountsAndFlags(typed.Root.Xml());
    return items.size() == static_cast<size_t>(kItems) && items == AmountsAndFlags(DocumentText(bare.Doc)) &&
           items.front().second == "1" && typed.Read() == bare.Read();
  }();
  if (!same) state.SkipWithError("the typed and the bare side wrote different amounts or flags");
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
