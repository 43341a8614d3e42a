/*
 * Prepares scenario data for the report tables. SetTableData parses the incoming text, KeyedCopy
 * picks the scenario nodes by context, AddKeys stamps the joining keys on them, and the result
 * goes to the base class as text, followed by the model. The model given to SetModel is shared
 * state: the freight selection is worked out on it and read back from it, so SetModel has to run
 * before SetTableData for either to appear in the reports.
 */
#include "client/optimization/UnitBidOptimizationAnalysisCustomReports.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "client/optimization/UnitQuarnelBidOptimizationUtilities.h"

namespace {

std::string Text(const char* literal) { return Translate(BidOptimizationUtilitiesNamespace, literal); }

// Prefixed selections need these declarations, so a freshly parsed document passes through here
// before it is queried.
void PrepareSelection(const TXMLNode& node) {
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  EnsureSelectionNamespace(node, "qn", "xmlns:qn='quarnel-node-2.2'");
}

// Closes the wait form on every path.
class TWaitScope {
public:
  TWaitScope() { ShowCustomReportsWait(Text("_CWaitCaption|Please Wait"), Text(SWaitPreparingDatabase)); }
  ~TWaitScope() { HideCustomReportsWait(); }
  // Not copyable, because a second destructor would hide the wait form twice.
  TWaitScope(const TWaitScope&) = delete;
  TWaitScope& operator=(const TWaitScope&) = delete;
};

}  // namespace

void TBidOptimizationAnalysisCustomReports::SetModel(const std::string& modelText) {
  if (modelText.empty()) return;
  FModelRoot = LoadXML(modelText);
  PrepareSelection(FModelRoot);
}

// Numbers count from 1 within one scenario, so they identify a row only together with
// boscenarioid. The second constraint gets 2, and its allocations and factors carry the same 2.
void TBidOptimizationAnalysisCustomReports::AddKeys(const TXMLNode& node, const TXMLNode& keyedRoot) {
  const std::string id = node.GetAttribute("boscenarioid");
  const auto key = [&](const TXMLNode& element) { element.SetAttribute("boscenarioid", id); };
  const TXMLNode model = SelectNode(node, "op:scenario");
  if (model) {
    key(model);
    int position = 0;
    for (const TXMLNode& attribute : model.SelectNodes("op:attributes/op:attribute")) {
      const std::string number = std::to_string(++position);
      for (const TXMLNode& element : attribute.SelectNodes(".|op:attributelink")) {
        key(element);
        element.SetAttribute("scenarioattributeid", number);
      }
    }
    for (const TXMLNode& adjustment : model.SelectNodes("op:adjustments/op:adjustment")) key(adjustment);
    position = 0;
    for (const TXMLNode& constraint : model.SelectNodes("op:constraints/op:constraint")) {
      const std::string number = std::to_string(++position);
      key(constraint);
      // The constraint carries the number under both names, since allocations join by one and
      // factors by the other.
      constraint.SetAttribute("scenarioallocationid", number);
      constraint.SetAttribute("scenariofactorid", number);
      for (const TXMLNode& allocation : constraint.SelectNodes("op:allocation")) {
        key(allocation);
        allocation.SetAttribute("scenarioallocationid", number);
      }
      for (const TXMLNode& factor : constraint.SelectNodes("op:factor")) {
        key(factor);
        factor.SetAttribute("scenariofactorid", number);
      }
    }
    for (const TXMLNode& exclude : model.SelectNodes("op:excludeitems/op:excludeitem|op:excludeitems/op:excludeitem/op:award"))
      key(exclude);
  }
  // Solutions hang on the outer node, not on op:scenario, so they are keyed even when that element
  // is missing.
  int position = 0;
  for (const TXMLNode& solution : node.SelectNodes("op:solution")) {
    const std::string number = std::to_string(++position);
    for (const TXMLNode& element : solution.SelectNodes(".|op:award")) {
      key(element);
      element.SetAttribute("scenariosolutionid", number);
    }
  }
  for (const TXMLNode& award : node.SelectNodes("op:excludeitem/op:award")) key(award);

  // The freight selection is computed for scenarios whose content is here.
  if (node.GetAttribute("received") != "true" || !FModelRoot || !model) return;
  if (FModelRoot.GetAttribute("bomodeltypeid") != "1") return;
  if (!model.HasAttribute("freightselectiontypeid") || ReadFreightSelectionType(model, 0) == 0) return;
  // Works on the shared FModelRoot, so the selection has to be copied out below before the next
  // compared scenario comes through here.
  ApplyFreightSelection(FModelRoot, node, ReadFreightSelectionType(node, 1), true, ReadShipmentCount(model));
  const TXMLNode modelCopy = LoadXML(FModelRoot.Xml());
  PrepareSelection(modelCopy);
  const TXMLNode selection = SelectNode(modelCopy, "op:freightselection");
  if (!selection) return;
  // The copy lands under the root of the keyed data, not under its scenario; boscenarioid on the
  // bidders and their item groups tells the scenarios apart.
  const TXMLNode keyed = AppendNodeCopy(selection, keyedRoot, true);
  position = 0;
  for (const TXMLNode& bidder : keyed.SelectNodes("op:freightbidder")) {
    const std::string number = std::to_string(++position);
    for (const TXMLNode& element : bidder.SelectNodes(".|op:freightbidderitemgroup")) {
      key(element);
      element.SetAttribute("freightbidderid", number);
    }
  }
}

TXMLNode TBidOptimizationAnalysisCustomReports::KeyedCopy(const TXMLNode& data) {
  const TXMLNode copy = LoadXML(data.Xml());
  PrepareSelection(copy);
  if (ContextType() == CustomReportContextSingleScenario) {
    // AddKeys expects the node around op:scenario, hence the parent; compared scenarios are
    // already that node.
    for (const TXMLNode& model : copy.SelectNodes("op:scenario")) AddKeys(model.ParentNode(), copy);
  } else if (ContextType() == CustomReportContextComparedScenarios) {
    for (const TXMLNode& scenario : copy.SelectNodes("qn:scenario")) AddKeys(scenario, copy);
  }
  return copy;
}

void TBidOptimizationAnalysisCustomReports::SetTableData(const std::string& data) {
  if (ContextType() != CustomReportContextSingleScenario && ContextType() != CustomReportContextComparedScenarios) {
    TEventCustomReports::SetTableData(data);
    return;
  }
  TXMLNode keyed;
  {
    // The inner block ends the wait before the base class takes the data.
    const TWaitScope wait;
    keyed = KeyedCopy(LoadXML(data));
  }
  std::string model;
  if (FModelRoot) {
    const TXMLNode modelCopy = LoadXML(FModelRoot.Xml());
    PrepareSelection(modelCopy);
    // The keyed data already holds the selections; only this copy loses its own.
    RemoveNodes(modelCopy, "op:freightselection");
    model = modelCopy.Xml();
  }
  TEventCustomReports::SetTableData(keyed.Xml() + model);
}
