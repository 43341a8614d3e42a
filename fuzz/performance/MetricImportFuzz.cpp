// Rule rows as a file the user picks may hold them (five cells a line, separated by tabs), taken
// into a calculated metric the way the rules import takes them, and a metric definition text as
// the service may send it, read for the metric view's weights table. Bad input must end in the
// module's errors; an accepted row must leave a rule that passes its own check.
//
// Seeds: fuzz/performance/metricseeds.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataParser.h"
#include "client/performance/UnitCalculatedMetricRuleEditing.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

namespace {

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) cells.push_back(cell);
  cells.resize(5);
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32 * 1024) return 0;
  static const bool registered = [] {
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
    return true;
  }();
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.rfind("<", 0) == 0) {
    try {
      auto definition = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardMetricDefinition>(text, true);
      (void)MetricFormulaDocument(definition.get());
    } catch (const EQuarnelError&) {
    }
    return 0;
  }
  TFrameQVImportFieldList fields;
  AddRuleImportFields(fields);
  auto definition = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardMetricDefinition>(
      "<qn:scorecardmetricdefinition xmlns:qn=\"quarnel-node-2.2\" scorecardmetricdefinitionid=\"1\" fieldname=\"M\"/>",
      true);
  std::istringstream lines(text);
  std::string line;
  int row = 0;
  while (std::getline(lines, line) && row < 200) {
    const std::vector<std::string> cells = Cells(line);
    TFrameQVImportRecord record(row++);
    for (int i = 0; i < fields.Count(); ++i) record.AddFieldValue(fields.GetField(i), cells[static_cast<size_t>(i)]);
    const int before = definition->GetRules().GetItems().Count();
    bool accepted = false;
    try {
      accepted = ImportRuleRecord(*definition, record);
    } catch (const EQuarnelError&) {
      continue;
    }
    TQVScorecardMetricDefinitionRuleList& rules = definition->GetRules().GetItems();
    FuzzRequire(rules.Count() == before + (accepted ? 1 : 0), "a row adds one rule exactly when it is accepted");
    if (accepted) FuzzRequire(rules.GetItem(rules.Count() - 1).Validate(), "an imported rule passes its own check");
  }
  return 0;
}
