// The Wexel field grid for 20 bidders and 10 000 items with half the cells set: loading the
// field fills the grid, then the grid is stored back into the field. Against, in the same run, a
// bare loop that parses the same field text, indexes its values by bidder and item in one hash,
// reads them into the same cells and writes every set value back with plain libxml2 calls.
// Goal: at most 2 times the bare loop.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitWexelFormulaFields.h"

namespace {

constexpr int kBidders = 20;
constexpr int kItems = 10000;

std::string ProjectText() {
  std::string xml = "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"1\"><qn:attendees>";
  for (int b = 0; b < kBidders; ++b)
    xml += "<qn:attendee eventattendeeid=\"" + std::to_string(100 + b) + "\" companyname=\"Company " +
           std::to_string(b) + "\" firstname=\"F\" lastname=\"L\"/>";
  xml += "</qn:attendees><qn:lotgroups><qn:lotgroup><qn:lot internallotid=\"1\" lotid=\"1\" name=\"Parts\" "
         "lottypeid=\"2\"><qn:items>";
  for (int i = 0; i < kItems; ++i)
    xml += "<qn:item internalitemid=\"" + std::to_string(10000 + i) + "\" itemid=\"" + std::to_string(i + 1) +
           "\" name=\"Item " + std::to_string(i) + "\"/>";
  return xml + "</qn:items></qn:lot></qn:lotgroup></qn:lotgroups></qn:event>";
}

// Every bidder has a stored value on every other item.
std::string FieldText() {
  std::string xml = "<qn:wexelfield xmlns:qn=\"quarnel-node-2.2\" eventwexelfieldid=\"5\" name=\"Duty\" "
                    "defaultvalue=\"1\" appliestoitems=\"1\" isdeleted=\"0\">";
  int id = 1;
  for (int b = 0; b < kBidders; ++b) {
    xml += "<qn:bidder eventattendeeid=\"" + std::to_string(100 + b) + "\">";
    for (int i = b % 2; i < kItems; i += 2)
      xml += "<qn:data internalitemid=\"" + std::to_string(10000 + i) + "\" fieldvalue=\"" +
             std::to_string(i % 97) + ".5\" eventwexelfielddataid=\"" + std::to_string(id++) + "\"/>";
    xml += "</qn:bidder>";
  }
  return xml + "</qn:wexelfield>";
}

const std::string& Project() {
  static const std::string text = ProjectText();
  return text;
}

const std::string& Field() {
  static const std::string text = FieldText();
  return text;
}

std::string Prop(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

bool Named(xmlNodePtr node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// The keys in grid order: bidders in the columns, items in the rows.
struct TGridKeys {
  std::vector<std::string> Bidders, Items;
};

TGridKeys GridKeys(xmlDocPtr projectDoc) {
  TGridKeys keys;
  for (xmlNodePtr n = xmlDocGetRootElement(projectDoc)->children; n; n = n->next) {
    if (Named(n, "attendees"))
      for (xmlNodePtr a = n->children; a; a = a->next)
        if (Named(a, "attendee")) keys.Bidders.push_back(Prop(a, "eventattendeeid"));
    if (Named(n, "lotgroups"))
      for (xmlNodePtr g = n->children; g; g = g->next)
        for (xmlNodePtr l = g->children; l; l = l->next)
          for (xmlNodePtr is = l->children; is; is = is->next)
            for (xmlNodePtr i = is->children; i; i = i->next)
              if (Named(i, "item")) keys.Items.push_back(Prop(i, "internalitemid"));
  }
  return keys;
}

// The bare fill and store: the field parsed, indexed, read into the cells and written back.
xmlDocPtr BareFillAndStore(const TGridKeys& keys) {
  xmlDocPtr doc = xmlReadMemory(Field().data(), static_cast<int>(Field().size()), nullptr, nullptr, 0);
  std::unordered_map<std::string, xmlNodePtr> index;
  for (xmlNodePtr b = xmlDocGetRootElement(doc)->children; b; b = b->next) {
    if (!Named(b, "bidder")) continue;
    const std::string bidder = Prop(b, "eventattendeeid") + "|";
    for (xmlNodePtr d = b->children; d; d = d->next)
      if (Named(d, "data")) index.emplace(bidder + Prop(d, "internalitemid"), d);
  }
  std::vector<std::vector<std::string>> cells(keys.Items.size(), std::vector<std::string>(keys.Bidders.size()));
  for (size_t i = 0; i < keys.Items.size(); ++i)
    for (size_t j = 0; j < keys.Bidders.size(); ++j) {
      const auto found = index.find(keys.Bidders[j] + "|" + keys.Items[i]);
      if (found != index.end()) cells[i][j] = Prop(found->second, "fieldvalue");
    }
  for (size_t i = 0; i < keys.Items.size(); ++i)
    for (size_t j = 0; j < keys.Bidders.size(); ++j) {
      if (cells[i][j].empty()) continue;
      const auto found = index.find(keys.Bidders[j] + "|" + keys.Items[i]);
      xmlSetProp(found->second, BAD_CAST "fieldvalue", BAD_CAST cells[i][j].c_str());
    }
  return doc;
}

// Every stored value of a field by bidder and item.
std::map<std::string, std::string> StoredValues(xmlNodePtr field) {
  if (field->type == XML_DOCUMENT_NODE) field = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(field));
  std::map<std::string, std::string> values;
  for (xmlNodePtr b = field->children; b; b = b->next) {
    if (!Named(b, "bidder")) continue;
    const std::string bidder = Prop(b, "eventattendeeid") + "|";
    for (xmlNodePtr d = b->children; d; d = d->next)
      if (Named(d, "data")) values[bidder + Prop(d, "internalitemid")] = Prop(d, "fieldvalue");
  }
  return values;
}

struct TProductSide {
  TXMLNode Project;
  std::vector<TXMLNode> Bidders;
};

TProductSide ProductSide() {
  TProductSide side;
  side.Project = LoadXML(Project());
  EnsureQnSelection(side.Project);
  for (const TXMLNode& attendee : side.Project.SelectNodes("qn:attendees/qn:attendee")) side.Bidders.push_back(attendee);
  return side;
}

// Once before timing: the field stored by the grid holds the values the bare loop stores.
bool SameValues(benchmark::State& state) {
  static const bool same = [] {
    const TProductSide side = ProductSide();
    TFormulaWexelFieldProperties field;
    field.Load(Field(), side.Project, side.Bidders);
    field.StoreFieldGrid();
    xmlDocPtr projectDoc = xmlReadMemory(Project().data(), static_cast<int>(Project().size()), nullptr, nullptr, 0);
    xmlDocPtr bare = BareFillAndStore(GridKeys(projectDoc));
    const std::map<std::string, std::string> expected = StoredValues(xmlDocGetRootElement(bare));
    const bool result = StoredValues(field.Field().Raw()) == expected &&
                        expected.size() == static_cast<size_t>(kBidders * kItems / 2);
    xmlFreeDoc(bare);
    xmlFreeDoc(projectDoc);
    return result;
  }();
  if (!same) state.SkipWithError("the grid and the bare loop store different values");
  return same;
}

void BM_FieldGridFillAndStore(benchmark::State& state) {
  if (!SameValues(state)) return;
  const TProductSide side = ProductSide();
  for (auto _ : state) {
    TFormulaWexelFieldProperties field;
    field.Load(Field(), side.Project, side.Bidders);
    field.StoreFieldGrid();
    benchmark::DoNotOptimize(field.Field());
  }
}

void BM_BareLoop(benchmark::State& state) {
  if (!SameValues(state)) return;
  xmlDocPtr projectDoc = xmlReadMemory(Project().data(), static_cast<int>(Project().size()), nullptr, nullptr, 0);
  const TGridKeys keys = GridKeys(projectDoc);
  for (auto _ : state) {
    xmlDocPtr doc = BareFillAndStore(keys);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  xmlFreeDoc(projectDoc);
}

BENCHMARK(BM_FieldGridFillAndStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
