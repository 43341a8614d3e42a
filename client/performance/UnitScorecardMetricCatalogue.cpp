/*
 * Turns the calculated metric definitions and the schema field definitions into uniform records
 * that can be filtered, sorted and offered for administration. Each record points at its
 * definition but copies the name and flags, so it has to be built again after the definition
 * changes. Before a metric is deleted or disabled, the two checks look for formulas that use it by
 * name; after an edit, the formulas are brought in line with its new name and maximum. The last
 * functions list the calculated metrics placed on a scorecard and write a weighted average formula
 * as XML.
 */
#include "client/performance/UnitScorecardMetricCatalogue.h"

#include <algorithm>

#include "GLOBAL/FastXMLReader.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitWeightedAverageFormulaBuilder.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/Exceptions.h"

namespace {

constexpr const char* CatalogueNamespace = "TFrameQVScorecardMetricAdministration";

// Field definitions cover both input metrics and statements; the field type decides which kind the
// record gets.
TSystemMetric FieldMetric(TQVSchemaFieldDefinition& definition) {
  TSystemMetric metric;
  metric.Object = &definition;
  metric.Kind = IsStatementDefinition(definition) ? TSystemMetricKind::Statement : TSystemMetricKind::Input;
  metric.Name = definition.GetFieldName().GetAsString();
  metric.Enabled = definition.GetIsEnabled().GetAsBoolean();
  metric.Deleted = definition.GetIsDeleted().GetAsBoolean();
  return metric;
}

TSystemMetric CalculatedMetric(TQVScorecardMetricDefinition& definition) {
  TSystemMetric metric;
  metric.Object = &definition;
  metric.Kind = TSystemMetricKind::Calculated;
  metric.Name = definition.GetFieldName().GetAsString();
  metric.Enabled = definition.GetIsEnabled().GetAsBoolean();
  metric.Deleted = definition.GetIsDeleted().GetAsBoolean();
  return metric;
}

// Every metric of one kind, in collection order.
std::vector<TSystemMetric> MetricsOfKind(TQVScorecardMetricDefinitions* metricDefinitions,
                                         TQVSchemaFieldDefinitions* fieldDefinitions, TSystemMetricKind kind) {
  // A collection that is not there counts as empty, so callers may pass null for either one.
  std::vector<TSystemMetric> metrics;
  if (kind == TSystemMetricKind::Calculated) {
    if (!metricDefinitions) return metrics;
    TQVScorecardMetricDefinitionList& items = metricDefinitions->GetItems();
    for (int i = 0; i < items.Count(); ++i) metrics.push_back(CalculatedMetric(items.GetItem(i)));
    return metrics;
  }
  if (!fieldDefinitions) return metrics;
  TQVSchemaFieldDefinitionList& items = fieldDefinitions->GetDefinitions();
  for (int i = 0; i < items.Count(); ++i) {
    // Inputs and statements share one collection, so each field is described first and kept only
    // if its kind is the one asked for.
    TSystemMetric metric = FieldMetric(items.GetItem(i));
    if (metric.Kind == kind) metrics.push_back(std::move(metric));
  }
  return metrics;
}

bool UsedInFormula(const TSystemMetric& metric, TQVScorecardMetricDefinitions& metricDefinitions,
                   bool includeDisabled) {
  // Formulas refer to metrics by name, so a statement or an unnamed metric is reported as unused
  // without a search.
  if (metric.Kind == TSystemMetricKind::Statement || metric.Name.empty()) return false;
  return metricDefinitions.IsVariableUsed(metric.Name, includeDisabled);
}

}  // namespace

int KindBit(TSystemMetricKind kind) {
  switch (kind) {
    case TSystemMetricKind::Input:
      return mkInputMetrics;
    case TSystemMetricKind::Calculated:
      return mkCalculatedMetrics;
    case TSystemMetricKind::Statement:
      return mkStatements;
  }
  // Reached only for a value outside the enumeration; a zero bit matches no mask, so such a kind
  // is filtered out.
  return 0;
}

bool IsStatementDefinition(const TQVSchemaFieldDefinition& definition) {
  // The getter is not const, hence the cast; the type is only read here.
  return const_cast<TQVSchemaFieldDefinition&>(definition).GetSchemaFieldTypeID().GetAsInteger() == sftStatement;
}

TQVScorecardMetricDefinition* TSystemMetric::MetricDefinition() const {
  // Gives null for a field definition as well as for a record without an object, so callers must
  // test the result.
  return dynamic_cast<TQVScorecardMetricDefinition*>(Object);
}

TQVSchemaFieldDefinition* TSystemMetric::FieldDefinition() const {
  return dynamic_cast<TQVSchemaFieldDefinition*>(Object);
}

// The casts also fail for a null object. On false the caller's record is left untouched.
bool DescribeSystemMetric(TQVDataObject* object, TSystemMetric& metric) {
  if (auto* calculated = dynamic_cast<TQVScorecardMetricDefinition*>(object)) {
    metric = CalculatedMetric(*calculated);
    return true;
  }
  if (auto* field = dynamic_cast<TQVSchemaFieldDefinition*>(object)) {
    metric = FieldMetric(*field);
    return true;
  }
  return false;
}

std::vector<TSystemMetric> SystemMetricList(TQVScorecardMetricDefinitions* metricDefinitions,
                                            TQVSchemaFieldDefinitions* fieldDefinitions, int kinds, bool descending) {
  std::vector<TSystemMetric> list;
  for (TSystemMetricKind kind : {TSystemMetricKind::Input, TSystemMetricKind::Calculated, TSystemMetricKind::Statement}) {
    // The kinds argument is a mask, so one call can gather several kinds, and a mask of 0 yields
    // an empty list.
    if ((kinds & KindBit(kind)) == 0) continue;
    for (TSystemMetric& metric : MetricsOfKind(metricDefinitions, fieldDefinitions, kind))
      if (metric.Enabled && !metric.Deleted) list.push_back(std::move(metric));
  }
  std::stable_sort(list.begin(), list.end(), [descending](const TSystemMetric& a, const TSystemMetric& b) {
    const int byKind = static_cast<int>(a.Kind) - static_cast<int>(b.Kind);
    // The kind's enumeration value decides first and the name only within a kind. Descending
    // therefore turns round the order of the kinds as well as that of the names, while equal
    // entries keep their collection order.
    const int order = byKind != 0 ? byKind : AnsiCompareText(a.Name, b.Name);
    return descending ? order > 0 : order < 0;
  });
  return list;
}

std::vector<TSystemMetric> SystemMetricGroup(TQVScorecardMetricDefinitions* metricDefinitions,
                                             TQVSchemaFieldDefinitions* fieldDefinitions, TSystemMetricKind kind,
                                             bool showDisabled) {
  std::vector<TSystemMetric> group;
  for (TSystemMetric& metric : MetricsOfKind(metricDefinitions, fieldDefinitions, kind))
    if (!metric.Deleted && (metric.Enabled || showDisabled)) group.push_back(std::move(metric));
  std::stable_sort(group.begin(), group.end(), [](const TSystemMetric& a, const TSystemMetric& b) {
    // Enabled metrics come before disabled ones whatever their names: an enabled "Price" precedes
    // a disabled "Cost". Names decide only between two with the same flag.
    if (a.Enabled != b.Enabled) return a.Enabled;
    return AnsiCompareText(a.Name, b.Name) < 0;
  });
  return group;
}

TMetricAdministrationCommands MetricAdministrationCommands(bool mayAdminister, int kinds, bool allowDelete,
                                                           const TSystemMetric* selected) {
  TMetricAdministrationCommands commands;
  commands.New = mayAdminister;
  commands.NewInputMetric = mayAdminister && (kinds & mkInputMetrics) != 0;
  commands.NewCalculatedMetric = mayAdminister && (kinds & mkCalculatedMetrics) != 0;
  commands.NewStatement = mayAdminister && (kinds & mkStatements) != 0;
  // Edit, Delete, Disable and Enable all build on this flag, whose null test is what lets the
  // lines below read the selection.
  const bool metric = mayAdminister && selected != nullptr;
  commands.Edit = metric;
  // A metric already marked deleted can still be edited, enabled or disabled, but not deleted
  // again.
  commands.Delete = metric && !selected->Deleted && allowDelete;
  commands.DeleteVisible = allowDelete;
  commands.Disable = metric && selected->Enabled;
  commands.Enable = metric && !selected->Enabled;
  commands.EnableVisible = commands.Enable;
  // Exactly one of the two is visible. With nothing selected Enable is false, so the disable
  // command shows but cannot be used.
  commands.DisableVisible = !commands.EnableVisible;
  return commands;
}

void CheckMetricMayBeDeleted(const TSystemMetric& metric, TQVScorecardMetricDefinitions& metricDefinitions) {
  // Disabled calculated metrics count too, since their formulas still name the metric and would be
  // left pointing at nothing.
  if (UsedInFormula(metric, metricDefinitions, true))
    throw EQuarnelError(Translate(CatalogueNamespace, SErrorCannotDeleteMetricUsedInFormula));
}

void CheckMetricMayBeDisabled(const TSystemMetric& metric, TQVScorecardMetricDefinitions& metricDefinitions) {
  // Looser than the check for deletion: use in a disabled calculated metric does not prevent
  // disabling.
  if (UsedInFormula(metric, metricDefinitions, false))
    throw EQuarnelError(Translate(CatalogueNamespace, SErrorCannotDisableMetricUsedInFormula));
}

bool UpdateFormulasForMetric(TQVScorecardMetricDefinitions& metricDefinitions, std::string_view oldName,
                             std::string_view newName, bool hasMaximum, Extended maximum) {
  bool renamed = false;
  // An empty old name, as for a metric that had none before, leaves nothing to rename.
  if (!oldName.empty() && oldName != newName && metricDefinitions.IsVariableUsed(oldName, true))
    renamed = metricDefinitions.RenameVariable(oldName, newName) > 0;
  bool rescaled = false;
  // Runs after the rename and searches by the new name, because the formulas carry that name by
  // now. If "Price" becomes "Cost" with maximum 10, a formula using "Price" is first renamed and
  // then gets 10 for "Cost".
  if (hasMaximum && !newName.empty() && metricDefinitions.IsVariableUsed(newName, true))
    rescaled = metricDefinitions.SetVariableMaximumValue(newName, maximum) > 0;
  return renamed || rescaled;
}

// No selection gives null, whereas a disabled metric raises an error, so the caller can tell the
// two apart.
TQVDataObject* SelectableMetric(const TSystemMetric* selected) {
  if (!selected) return nullptr;
  if (!selected->Enabled)
    throw EQuarnelError(Translate("TFormQVScorecardMetricAdministrationSelect", SErrorCannotAddDisabledMetric));
  return selected->Object;
}

std::vector<TPlacedCalculatedMetric> PlacedCalculatedMetrics(TQVScorecard& scorecard,
                                                            TQVScorecardMetricDefinitions* metricDefinitions) {
  std::vector<TPlacedCalculatedMetric> placed;
  TQVScorecardMetricList& metrics = scorecard.GetMetrics().GetItems();
  for (int i = 0; i < metrics.Count(); ++i) {
    TQVScorecardMetric& metric = metrics.GetItem(i);
    if (metric.GetIsDeleted().GetAsBoolean()) continue;
    TPlacedCalculatedMetric item;
    item.Metric = &metric;
    // Without a matching definition the metric is still listed, with an empty caption that sorts
    // ahead of the named ones.
    if (metricDefinitions)
      if (TQVScorecardMetricDefinition* definition =
              metricDefinitions->FindByID(metric.GetScorecardMetricDefinitionID().GetAsString()))
        item.Caption = definition->GetFieldName().GetAsString();
    placed.push_back(std::move(item));
  }
  std::stable_sort(placed.begin(), placed.end(), [](const TPlacedCalculatedMetric& a, const TPlacedCalculatedMetric& b) {
    return AnsiCompareText(a.Caption, b.Caption) < 0;
  });
  return placed;
}

std::string MetricFormulaDocument(TQVDataObject* shown) {
  auto* definition = dynamic_cast<TQVScorecardMetricDefinition*>(shown);
  // Null, another type of object, a different formula type and an empty formula all end in the
  // same empty formula element, so callers always get a well-formed document.
  if (!definition || definition->GetFormulaTypeID().GetAsInteger() != mftWeightedAverage) return "<formula/>";
  const std::string formula = definition->GetFormula().GetAsString();
  if (formula.empty()) return "<formula/>";
  // Built with the delimiter of the metric definitions, so that variable names are recognised in
  // the formula as they are written there.
  TWeightedAverageFormulaBuilder builder{std::string(TQVScorecardMetricDefinitions::VariableDelimiter())};
  builder.Parse(formula);
  std::string xml = "<formula>";
  for (int i = 0; i < builder.Count(); ++i) {
    const std::string& name = builder.Name(i);
    Extended weight = 0;
    bool automatic = false;
    builder.GetWeight(name, weight, automatic);
    // Names are encoded because a quote or ampersand would break the attribute. Flags are written
    // as 1 or 0: an automatic weight of 2 without opt-out gives weight 2, isautoweight 1 and
    // allowoptout 0.
    xml += "<metric name=\"" + XMLEncode(name) + "\" weight=\"" + XMLEncode(FloatToStr(weight)) +
           "\" isautoweight=\"" + (automatic ? "1" : "0") + "\" allowoptout=\"" +
           (builder.IsOptOutAllowed(name) ? "1" : "0") + "\"/>";
  }
  return xml + "</formula>";
}
