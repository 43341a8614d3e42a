// TQVSchemaInstance::Validate of a freshly loaded instance answering 2 000 fields (20 pages of
// 100, mixed types) against a bare pass over the same XML that maps schemafielddefinitionid to
// the value element in one walk and reads each placed field's value. Goal: at most 4 times the
// bare pass. Parsing the instance text is outside the timed part of both. Under load, compare
// instruction counts instead: valgrind --tool=callgrind with --toggle-collect on
// TQVSchemaInstance::Validate and on BarePass, divided by their call counts.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitSchemaDataObjects.h"

namespace {

constexpr int kPages = 20;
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
  TFixture() {
    Definitions = std::string("<qn:schemafielddefinitions ") + kQn + " schematypeid=\"0\">";
    Schema = std::string("<qn:schema ") + kQn + " schemaid=\"1\" name=\"Bench\">";
    Instance = std::string("<qn:schemainstance ") + kQn + " schemainstanceid=\"1\" schemaid=\"1\">";
    int id = 0;
    for (int p = 0; p < kPages; ++p) {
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

const TFixture& Fixture() {
  static const TFixture fixture;
  return fixture;
}

void BM_InstanceValidate(benchmark::State& state) {
  GQVDataObjectXMLNamespaces = kQn;
  RegisterSchemaDataObjects();
  auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(Fixture().Definitions, true);
  auto schema = TQVDataObjectFactory::CreateObjectFromXML<TQVSchema>(Fixture().Schema, true);
  for (auto _ : state) {
    state.PauseTiming();
    auto instance = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaInstance>(Fixture().Instance, true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(instance->Validate(*schema, *definitions));
    state.PauseTiming();
    instance.reset();
    state.ResumeTiming();
  }
}

// The bare pass, out of line so that instruction counts can be taken of it alone.
[[gnu::noinline]] size_t BarePass(const TXMLNode& schema, const TXMLNode& instance) {
  std::unordered_map<std::string, TXMLNode> values;
  for (TXMLNode value = instance.FirstChild(); value; value = value.NextSibling())
    values.emplace(value.GetAttribute("schemafielddefinitionid"), value);
  size_t total = 0;
  for (TXMLNode page = schema.FirstChild(); page; page = page.NextSibling())
    for (TXMLNode field = page.FirstChild(); field; field = field.NextSibling()) {
      const auto found = values.find(field.GetAttribute("schemafielddefinitionid"));
      if (found == values.end()) continue;
      const TXMLNode& value = found->second;
      for (const TTypeCase& type : kTypes) total += value.GetAttribute(type.Attribute).size();
    }
  return total;
}

void BM_BareWalk(benchmark::State& state) {
  const TXMLNode schema = LoadXML(Fixture().Schema, true);
  for (auto _ : state) {
    state.PauseTiming();
    const TXMLNode instance = LoadXML(Fixture().Instance, true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(BarePass(schema, instance));
  }
}

}  // namespace

BENCHMARK(BM_InstanceValidate)->Unit(benchmark::kMicrosecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMicrosecond)->Repetitions(20)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
