// TQVSchemaInstance::Validate of a freshly loaded instance answering 200, 2 000 and 20 000 fields
// (2, 20 and 200 pages of 100, mixed types) against a bare pass with plain libxml2 over the same
// XML that maps schemafielddefinitionid to the value element in one walk and reads each placed
// field's value. Goal: at most 2 times the bare pass. Parsing the instance text is outside the timed part of
// both. Before timing, both are checked to find every placed field answered. Under load, compare
// instruction counts instead: valgrind --tool=callgrind with --toggle-collect on
// TQVSchemaInstance::Validate and on BarePass, divided by their call counts.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "client/core/UnitQVDataParser.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitSchemaDataObjects.h"

namespace {

constexpr int kFieldsPerPage = 100;
constexpr const char* kQn = "xmlns:qn=\"quarnel-node-2.2\"";

struct TTypeCase {
  int Type;
  const char* Attribute;
  const char* Value;
};
const TTypeCase kTypes[] = {{0, "shorttextvalue", "abc"}, {1, "longtextvalue", "long text"}, {2, "bitvalue", "1"},
                            {4, "schemafielddefinitionoptionid", "1"}, {5, "integervalue", "5"},
                            {6, "decimalvalue", "2.5"}, {7, "datevalue", "2026-01-02T03:04:05"},
                            {12, "shorttextvalue", "S-1"}};

struct TFixture {
  std::string Definitions, Schema, Instance;
  explicit TFixture(int pages) {
    Definitions = std::string("<qn:schemafielddefinitions ") + kQn + " schematypeid=\"0\">";
    Schema = std::string("<qn:schema ") + kQn + " schemaid=\"1\" name=\"Bench\">";
    Instance = std::string("<qn:schemainstance ") + kQn + " schemainstanceid=\"1\" schemaid=\"1\">";
    int id = 0;
    for (int p = 0; p < pages; ++p) {
      Schema += "<qn:schemapage schemapageid=\"" + std::to_string(p + 1) + "\" name=\"P\">";
      for (int f = 0; f < kFieldsPerPage; ++f, ++id) {
        const TTypeCase& type = kTypes[id % std::size(kTypes)];
        const std::string defId = std::to_string(1000 + id);
        Definitions += "<qn:schemafielddefinition schemafielddefinitionid=\"" + defId + "\" schemafieldtypeid=\"" +
                       std::to_string(type.Type) + "\" fieldname=\"F" + defId + "\" displayname=\"Field " + defId +
                       "\" minimum=\"0\" maximum=\"100\">";
        if (type.Type == 4)
          Definitions += "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"1\" optionvalue=\"One\"/>";
        Definitions += "</qn:schemafielddefinition>";
        Schema += "<qn:schemafield schemafieldid=\"" + std::to_string(id + 1) + "\" schemafielddefinitionid=\"" + defId +
                  "\" rownumber=\"" + std::to_string(f) + "\" isrequired=\"1\"/>";
        Instance += "<qn:schemainstancevalue schemainstancevalueid=\"" + std::to_string(id + 1) +
                    "\" schemafielddefinitionid=\"" + defId + "\" schemafieldtypeid=\"" + std::to_string(type.Type) +
                    "\" " + type.Attribute + "=\"" + type.Value + "\"/>";
      }
      Schema += "</qn:schemapage>";
    }
    Definitions += "</qn:schemafielddefinitions>";
    Schema += "</qn:schema>";
    Instance += "</qn:schemainstance>";
  }
};

const TFixture& Fixture(int pages) {
  static std::map<int, std::unique_ptr<TFixture>> made;
  std::unique_ptr<TFixture>& fixture = made[pages];
  if (!fixture) fixture = std::make_unique<TFixture>(pages);
  return *fixture;
}

struct TValidatorSide {
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVSchema> Schema;
  int Pages;
  explicit TValidatorSide(int pages) : Pages(pages) {
    GQVDataObjectXMLNamespaces = kQn;
    RegisterSchemaDataObjects();
    Definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(Fixture(pages).Definitions, true);
    Schema = TQVDataObjectFactory::CreateObjectFromXML<TQVSchema>(Fixture(pages).Schema, true);
  }
  std::unique_ptr<TQVSchemaInstance> Load() const {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaInstance>(Fixture(Pages).Instance, true);
  }
};

xmlDocPtr Parse(const std::string& text) {
  return xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
}

// The attribute's text as it stands in the tree (libxml2 keeps a plain attribute as one text
// child); empty when absent.
std::string_view Attribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next)
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0)
      return a->children && a->children->content ? std::string_view(reinterpret_cast<const char*>(a->children->content))
                                                 : std::string_view();
  return {};
}

const xmlNode* FirstElement(const xmlNode* node) {
  while (node && node->type != XML_ELEMENT_NODE) node = node->next;
  return node;
}
const xmlNode* NextElement(const xmlNode* node) { return FirstElement(node->next); }

struct TBareResult {
  size_t Answered = 0;  // placed fields with a value element and a value
  size_t Total = 0;     // the lengths of the values read
};

// The bare pass, out of line so that instruction counts can be taken of it alone.
[[gnu::noinline]] TBareResult BarePass(const xmlDoc* schema, const xmlDoc* instance) {
  std::unordered_map<std::string_view, const xmlNode*> values;
  for (const xmlNode* value = FirstElement(xmlDocGetRootElement(instance)->children); value;
       value = NextElement(value))
    values.emplace(Attribute(value, "schemafielddefinitionid"), value);
  TBareResult result;
  for (const xmlNode* page = FirstElement(xmlDocGetRootElement(schema)->children); page; page = NextElement(page))
    for (const xmlNode* field = FirstElement(page->children); field; field = NextElement(field)) {
      const auto found = values.find(Attribute(field, "schemafielddefinitionid"));
      if (found == values.end()) continue;
      size_t length = 0;
      for (const TTypeCase& type : kTypes) length += Attribute(found->second, type.Attribute).size();
      result.Total += length;
      if (length > 0) ++result.Answered;
    }
  return result;
}

// Once per size before timing: the validator accepts the instance, and the bare pass finds every
// placed field answered.
bool SameVerdict(benchmark::State& state, int pages) {
  static std::map<int, bool> checked;
  const auto found = checked.find(pages);
  const bool same = found != checked.end() ? found->second : checked[pages] = [pages] {
    TValidatorSide side(pages);
    const bool valid = side.Load()->Validate(*side.Schema, *side.Definitions);
    xmlDocPtr schema = Parse(Fixture(pages).Schema);
    xmlDocPtr instance = Parse(Fixture(pages).Instance);
    const TBareResult bare = BarePass(schema, instance);
    xmlFreeDoc(instance);
    xmlFreeDoc(schema);
    return valid && bare.Answered == static_cast<size_t>(pages * kFieldsPerPage);
  }();
  if (!same) state.SkipWithError("the validator and the bare pass disagree on the instance");
  return same;
}

void BM_InstanceValidate(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  if (!SameVerdict(state, pages)) return;
  TValidatorSide side(pages);
  for (auto _ : state) {
    state.PauseTiming();
    auto instance = side.Load();
    state.ResumeTiming();
    benchmark::DoNotOptimize(instance->Validate(*side.Schema, *side.Definitions));
    state.PauseTiming();
    instance.reset();
    state.ResumeTiming();
  }
}

void BM_BareWalk(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  if (!SameVerdict(state, pages)) return;
  xmlDocPtr schema = Parse(Fixture(pages).Schema);
  for (auto _ : state) {
    state.PauseTiming();
    xmlDocPtr instance = Parse(Fixture(pages).Instance);
    state.ResumeTiming();
    benchmark::DoNotOptimize(BarePass(schema, instance).Total);
    state.PauseTiming();
    xmlFreeDoc(instance);
    state.ResumeTiming();
  }
  xmlFreeDoc(schema);
}

}  // namespace

BENCHMARK(BM_InstanceValidate)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWalk)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
