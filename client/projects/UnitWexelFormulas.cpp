/*
 * Keeps a project's formulas document and edits single formulas on a copy. The list class loads
 * the document, hands out its live elements sorted by name, and puts an editor's returned XML back
 * in place or under its container. The editor class parses one formula, rebuilds the parser's
 * variables from the fields its level may use, and after each change of text or level refreshes
 * the check and the test result. Selected bidders and a flat tree of lots or items are then turned
 * into qn:apply elements inside the formula. Tree states are derived from those elements and from
 * the selection, so they must be refreshed when either changes. GetFormulaXML finally writes the
 * edited values and the parser's forms of the formula into the element.
 */
#include "client/projects/UnitWexelFormulas.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitWexelFormulaFields.h"

namespace {

constexpr const char* BlankFormulas = "<qn:wexelformulas xmlns:qn=\"quarnel-node-2.2\" />";
constexpr const char* BlankFormula = "<qn:formula xmlns:qn=\"quarnel-node-2.2\" />";

// Quotes a value as an XPath literal, so ids and keys that contain quotes can be placed inside a
// query.
std::string Lit(const std::string& value) { return XPathStringLiteral(value); }

// Gives one part more than there are separators: "a b" yields "a" and "b", two separators in a row
// yield an empty part between them, and an empty text yields one empty part.
std::vector<std::string> SplitString(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The stable sort leaves elements whose names compare equal in document order, so the list does
// not shuffle between calls.
std::vector<TXMLNode> SortedByName(const TXMLNodeList& nodes) {
  std::vector<TXMLNode> sorted(nodes.begin(), nodes.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const TXMLNode& a, const TXMLNode& b) {
    return AnsiCompareText(GetAttribute(a, "name"), GetAttribute(b, "name")) < 0;
  });
  return sorted;
}

}  // namespace

// ---- The list -----------------------------------------------------------------------------------

void TFormulaWexels::Load(const std::string& formulasXml, const TXMLNode& project) {
  FProject = project;
  EnsureQnSelection(FProject);
  FRoot = LoadXML(formulasXml.empty() ? std::string(BlankFormulas) : formulasXml);
  EnsureQnSelection(FRoot);
  // Only a newly made root takes the event id from the project; a loaded document keeps its own.
  if (formulasXml.empty()) FRoot.SetAttribute("internaleventid", GetAttribute(project, "internaleventid"));
  FChanged = false;
}

// The query wants isdeleted to be exactly "0", so an element without the attribute is not listed.
// GetFormulaXML writes the "0" for formulas.
std::vector<TXMLNode> TFormulaWexels::Fields() const {
  return SortedByName(FRoot.SelectNodes("qn:wexelfields/qn:wexelfield[@isdeleted = \"0\"]"));
}

std::vector<TXMLNode> TFormulaWexels::Formulas() const {
  return SortedByName(FRoot.SelectNodes("qn:formulas/qn:formula[@isdeleted = \"0\"]"));
}

TXMLNode TFormulaWexels::Container(const char* name) {
  TXMLNode container = FRoot.SelectSingleNode(name);
  if (container.IsEmpty()) container = AppendElement(FRoot, name);
  return container;
}

// The XML is parsed into a document of its own and then placed in the list's document. Callers
// must go on with the returned node, which is the placed one carrying the modified mark, and not
// with old.
TXMLNode TFormulaWexels::Put(const TXMLNode& old, const std::string& xml, const char* container) {
  const TXMLNode result = LoadXML(xml);
  const TXMLNode placed = old.IsEmpty() ? AppendNodeCopy(result, Container(container)) : ReplaceNode(old, result);
  placed.SetAttribute("modified", "true");
  FChanged = true;
  return placed;
}

TXMLNode TFormulaWexels::PutField(const TXMLNode& old, const std::string& fieldXml) {
  return Put(old, fieldXml, "qn:wexelfields");
}

TXMLNode TFormulaWexels::PutFormula(const TXMLNode& old, const std::string& formulaXml) {
  return Put(old, formulaXml, "qn:formulas");
}

void TFormulaWexels::DeleteElements(const std::vector<TXMLNode>& elements) {
  for (const TXMLNode& element : elements) {
    const char* key = element.NodeName() == "qn:formula" ? "eventwexelformulaid" : "eventwexelfieldid";
    // A new formula carries the id it was made with; only the service's ids are stored ones.
    int id = 0;
    // An id such as "42" parses and the element stays, flagged, so that the deletion is part of
    // the returned document. The GUID given to a new formula does not parse, so that element is
    // simply taken out.
    if (TryStrToInt(GetAttribute(element, key), id)) {
      element.SetAttribute("isdeleted", "1");
      element.SetAttribute("modified", "true");
    } else if (const TXMLNode parent = element.ParentNode()) {
      parent.RemoveChild(element);
    }
  }
  FChanged = true;
}

TXMLNode TFormulaWexels::PreviewNode(bool formulasPage, const std::vector<TXMLNode>& selected) {
  if (selected.size() == 1) return selected.front();
  return Container(formulasPage ? "qn:formulas" : "qn:wexelfields");
}

// ---- One formula --------------------------------------------------------------------------------

TFormulaWexelProperties::TFormulaWexelProperties() : FParser(std::make_unique<TSimpleFormulaParser>()) {
  // Must be the same delimiter that VariableToken puts around a name, because ShowFormulaCheck
  // looks for that token in the parser's output.
  FParser->SetVariableDelimiter("%");
}

TFormulaWexelProperties::~TFormulaWexelProperties() = default;

// The order of the closing calls matters: the check and the test need the parser's variables, the
// test needs its rows, and the tree states need the bidder rows. The changed flag is cleared last,
// so a freshly loaded formula counts as unchanged.
void TFormulaWexelProperties::Load(const std::string& formulaXml, const TXMLNode& formulas, const TXMLNode& project,
                                   std::vector<TXMLNode> bidders) {
  FFormulas = formulas;
  FProject = project;
  EnsureQnSelection(FFormulas);
  EnsureQnSelection(FProject);
  FBidderNodes = std::move(bidders);
  FFormula = LoadXML(formulaXml.empty() ? std::string(BlankFormula) : formulaXml);
  EnsureQnSelection(FFormula);
  if (formulaXml.empty()) {
    FFormula.SetAttribute("internaleventid", GetAttribute(project, "internaleventid"));
    // The id lets SetLeafApplied leave this formula out when it searches the others for a
    // conflict.
    FFormula.SetAttribute("eventwexelformulaid", NewGuidString());
  }
  FName = GetAttribute(FFormula, "name");
  // Event type 9 pins the level to lots, whatever wexelformulatypeid says, and SetLevel then does
  // nothing.
  FLevelFixed = StrToIntDef(GetAttribute(project, "eventtype"), 0) == 9;
  FLevel = FLevelFixed ? 0 : (StrToIntDef(GetAttribute(FFormula, "wexelformulatypeid"), 0) == 1 ? 1 : 0);
  FDescription = DescriptionFromXml(GetAttribute(FFormula, "description"));
  FFormulaText = GetAttribute(FFormula, "formula");
  BuildVariables();
  FillTestRows();
  ShowFormulaCheck();
  ComputeTest();
  FillBidders();
  FillTree();
  FChanged = false;
}

void TFormulaWexelProperties::SetName(const std::string& name) {
  FName = name.substr(0, 255);
  FChanged = true;
}

void TFormulaWexelProperties::SetDescription(const std::string& text) {
  FDescription = text;
  FChanged = true;
}

// The bidder states and the tree still describe the previous level until FillBidders and FillTree
// are called. Applies of the previous level stay in the formula until GetFormulaXML drops them, so
// switching back before that loses none.
void TFormulaWexelProperties::SetLevel(int level) {
  if (FLevelFixed) return;
  FLevel = level == 1 ? 1 : 0;
  BuildVariables();
  ShowFormulaCheck();
  ComputeTest();
  FChanged = true;
}

void TFormulaWexelProperties::SetFormulaText(const std::string& text) {
  FFormulaText = text;
  ShowFormulaCheck();
  ComputeTest();
  FChanged = true;
}

// At lot level only fields whose appliestoitems is "0" become variables; at item level every field
// not deleted does. The parser is cleared first, so a name from the previous level is no longer
// known to it.
void TFormulaWexelProperties::BuildVariables() {
  FVariables.clear();
  FParser->ClearVariables();
  FVariables.push_back("BidAmount");
  for (const TXMLNode& field : FFormulas.SelectNodes("qn:wexelfields/qn:wexelfield")) {
    if (GetAttribute(field, "isdeleted") == "1") continue;
    if (FLevel == 0 && GetAttribute(field, "appliestoitems") != "0") continue;
    FVariables.push_back(GetAttribute(field, "name"));
  }
  // The 1 is a placeholder that lets the check evaluate the formula before ComputeTest sets the
  // test values.
  for (const std::string& name : FVariables) FParser->SetVariable(name, 1);
}

// Any exception from parsing, evaluating or solving becomes the error text of FCheck, so the text
// can be checked while it is incomplete.
void TFormulaWexelProperties::ShowFormulaCheck() {
  try {
    FParser->SetFormula(FFormulaText);
    FParser->Evaluate();
    // The engine hands back a formula without the variable unsolved; its inverse would not
    // give a bid amount.
    const std::string token = VariableToken("BidAmount");
    bool holds = false;
    // Compares whole parts of the space-separated postfix form, so the token counts only when it
    // stands as an operand of its own.
    for (const std::string& part : SplitString(FParser->GetPostfixFormula(), ' ')) holds = holds || part == token;
    if (!holds) throw EWexelFormulaError(Format(SFormulaVariableMissing, {token}));
    // The result is dropped here; the call is made so that a formula that cannot be solved for the
    // bid amount fails the check. GetFormulaXML makes the same call to store the inverse.
    FParser->SolveFor("BidAmount", "BidAmount");
    FCheck = {true, {}};
  } catch (const std::exception& error) {
    FCheck = {false, error.what()};
  }
}

// Takes the fields of both levels, unlike BuildVariables, so the rows and the values typed into
// them survive a change of level. Fields start with their default value, or 0 when it is missing
// or not a number.
void TFormulaWexelProperties::FillTestRows() {
  FTestRows.clear();
  FTestRows.push_back({"BidAmount", {}});
  for (const TXMLNode& field : FFormulas.SelectNodes("qn:wexelfields/qn:wexelfield")) {
    if (GetAttribute(field, "isdeleted") == "1") continue;
    FTestRows.push_back({GetAttribute(field, "name"), FloatToStr(XmlStrToFloatDef(GetAttribute(field, "defaultvalue"), 0))});
  }
}

void TFormulaWexelProperties::SetTestValue(int row, const std::string& text) {
  if (row < 0 || row >= static_cast<int>(FTestRows.size())) return;
  FTestRows[row].Value = text;
  ComputeTest();
}

// Every row must hold a number, including rows of fields the current level does not use, but only
// names in FVariables reach the parser. The message of a failure takes the place of the result.
void TFormulaWexelProperties::ComputeTest() {
  try {
    for (const TFormulaTestRow& row : FTestRows) {
      Extended value = 0;
      if (!TryStrToFloat(row.Value, value))
        throw EWexelFormulaError(
            Format(Translate(FormulaWexelPropertiesTextNamespace, SErrorNoTestValue), {row.Name}));
      if (std::find(FVariables.begin(), FVariables.end(), row.Name) != FVariables.end())
        FParser->SetVariable(row.Name, value);
    }
    FParser->SetFormula(FFormulaText);
    FTestResult = FloatToStr(FParser->Evaluate());
  } catch (const std::exception& error) {
    FTestResult = error.what();
  }
}

// Relies on FCheck belonging to the current text and level, which holds because SetFormulaText and
// SetLevel both run the check again.
void TFormulaWexelProperties::CheckFirstPage() const {
  if (FName.empty()) throw EWexelFormulaError(Translate(FormulaWexelPropertiesTextNamespace, SErrorNoFormulaName));
  if (FFormulaText.empty() || !FCheck.Valid)
    throw EWexelFormulaError(Translate(FormulaWexelPropertiesTextNamespace, SErrorInvalidFormula));
}

bool TFormulaWexelProperties::NeedsRankOnlyWarning() const {
  return FLevel == 1 && GetAttribute(FProject, "biddisplaytype") != "3";
}

// ---- Bidders and the tree -----------------------------------------------------------------------

void TFormulaWexelProperties::RefreshBidderState(TFormulaBidderRow& row) const {
  row.State = FFormula.SelectSingleNode("qn:bidder[@eventattendeeid = " + Lit(row.Id) + "]/qn:apply[(@" +
                                        LevelAttribute() + ") and (not(@deleted))]")
                  ? 4
                  : 0;
}

// The rows are made anew and none is selected, so an earlier selection is lost.
void TFormulaWexelProperties::FillBidders() {
  FBidders.clear();
  for (const TXMLNode& attendee : FBidderNodes) {
    TFormulaBidderRow row;
    row.Attendee = attendee;
    row.Id = GetAttribute(attendee, "eventattendeeid");
    row.Caption = GetUserDisplayName(attendee);
    RefreshBidderState(row);
    FBidders.push_back(std::move(row));
  }
}

void TFormulaWexelProperties::SelectBidder(int row, bool selected) {
  if (row < 0 || row >= static_cast<int>(FBidders.size())) return;
  FBidders[row].Selected = selected;
  RefreshTreeStates();
}

void TFormulaWexelProperties::SelectAllBidders(bool selected) {
  for (TFormulaBidderRow& row : FBidders) row.Selected = selected;
  // Rebuilds with the filter last used, so the visible nodes stay the same while their states are
  // recomputed.
  FillTree(FFilter);
}

bool TFormulaWexelProperties::AnyBidderSelected() const {
  return std::any_of(FBidders.begin(), FBidders.end(), [](const TFormulaBidderRow& r) { return r.Selected; });
}

// A lot stays when its own caption matches or when one of its items does. Items are matched one by
// one, so a lot kept for its caption still loses the items that do not match.
void TFormulaWexelProperties::FillTree(const std::string& filter) {
  FFilter = filter;
  FTree.clear();
  const bool items = FLevel == 1;
  const std::string query = items ? "qn:lotgroups/qn:lotgroup/qn:lot[(@lottypeid = 2)]"
                                  : "qn:lotgroups/qn:lotgroup/qn:lot[(@lottypeid = 1) or (@lottypeid = 2)]";
  const std::string needle = AnsiLowerCase(filter);
  const auto matches = [&](const std::string& caption) {
    return needle.empty() || AnsiLowerCase(caption).find(needle) != std::string::npos;
  };
  for (const TXMLNode& lot : FProject.SelectNodes(query)) {
    TFormulaTreeNode lotNode;
    lotNode.Caption = GetAttribute(lot, "lotid") + ". " + GetAttribute(lot, "name");
    lotNode.Key = GetAttribute(lot, "internallotid");
    std::vector<TFormulaTreeNode> children;
    if (items) {
      for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
        TFormulaTreeNode child;
        child.Caption = GetAttribute(item, "itemid") + ". " + GetAttribute(item, "name");
        child.Key = GetAttribute(item, "internalitemid");
        child.IsLot = false;
        if (matches(child.Caption)) children.push_back(std::move(child));
      }
    }
    if (!matches(lotNode.Caption) && children.empty()) continue;
    // Nodes refer to each other by index because the vector may move its elements as it grows. A
    // first lot with two items takes index 0, its items 1 and 2, its Children are {1, 2}, and the
    // next lot gets 3.
    const int lotIndex = static_cast<int>(FTree.size());
    FTree.push_back(std::move(lotNode));
    for (TFormulaTreeNode& child : children) {
      child.Parent = lotIndex;
      FTree[lotIndex].Children.push_back(static_cast<int>(FTree.size()));
      FTree.push_back(std::move(child));
    }
  }
  RefreshTreeStates();
}

// Counts the selected bidders with and without an apply for the node: with three selected and two
// of them holding it, with is 2 and without is 1, which gives 4.
int TFormulaWexelProperties::LeafState(const TFormulaTreeNode& node) const {
  const std::string attribute = node.IsLot ? "internallotid" : "internalitemid";
  int with = 0, without = 0;
  for (const TFormulaBidderRow& row : FBidders) {
    if (!row.Selected) continue;
    const bool has = static_cast<bool>(
        FFormula.SelectSingleNode("qn:bidder[@eventattendeeid = " + Lit(row.Id) + "]/qn:apply[(@" + attribute +
                                  " = " + Lit(node.Key) + ") and (not(@deleted))]"));
    (has ? with : without)++;
  }
  if (with + without == 0) return 3;
  if (with && without) return 4;
  return with ? 2 : 1;
}

// Reads the stored states of the children, so these must be current. Items left out by the filter
// are not in Children and do not count.
int TFormulaWexelProperties::SummaryState(const TFormulaTreeNode& lot) const {
  if (!AnyBidderSelected()) return 3;
  bool one = false, two = false;
  for (int child : lot.Children) {
    const int state = FTree[child].State;
    if (state == 4) return 4;
    one = one || state == 1;
    two = two || state == 2;
  }
  if (one && two) return 4;
  return two ? 2 : 1;
}

// Leaves come first, because at item level a lot's state is summed up from the states of its
// items.
void TFormulaWexelProperties::RefreshTreeStates() {
  for (TFormulaTreeNode& node : FTree)
    if (FLevel == 0 || !node.IsLot) node.State = LeafState(node);
  if (FLevel == 1)
    for (TFormulaTreeNode& node : FTree)
      if (node.IsLot) node.State = SummaryState(node);
}

std::string TFormulaWexelProperties::NodeCaption(const TFormulaTreeNode& node) const {
  if (node.Parent < 0) return node.Caption;
  return FTree[node.Parent].Caption + " > " + node.Caption;
}

void TFormulaWexelProperties::SetLeafApplied(int index, bool apply) {
  const TFormulaTreeNode& node = FTree[index];
  const std::string attribute = node.IsLot ? "internallotid" : "internalitemid";
  const std::string condition = "@" + attribute + " = " + Lit(node.Key);
  for (TFormulaBidderRow& row : FBidders) {
    if (!row.Selected) continue;
    if (apply) {
      // Searches the formulas document for a formula with another id, not deleted, that already
      // applies to this node for this bidder. This formula's own entry there is excluded by id,
      // otherwise applying again what it already holds would be refused.
      const std::string other = "qn:formulas/qn:formula[(@eventwexelformulaid != " +
                                Lit(GetAttribute(FFormula, "eventwexelformulaid")) +
                                ") and (not(@isdeleted = \"1\")) and (qn:bidder[@eventattendeeid = " + Lit(row.Id) +
                                "]/qn:apply[(" + condition + ") and (not(@deleted))])]";
      if (FFormulas.SelectSingleNode(other))
        throw EWexelFormulaError(Format(Translate(FormulaWexelPropertiesTextNamespace, SErrorAnotherFormula),
                                        {row.Caption, NodeCaption(node)}));
    }
    // Also finds an apply flagged deleted, so that applying again revives it instead of adding a
    // second one for the same node.
    const TXMLNode existing =
        FFormula.SelectSingleNode("qn:bidder[@eventattendeeid = " + Lit(row.Id) + "]/qn:apply[" + condition + "]");
    if (!apply) {
      if (existing) {
        // An apply with attendeewexelformulaid stays in the document as a flagged deletion, and
        // one without it is removed outright. GetFormulaXML follows the same rule.
        if (existing.HasAttribute("attendeewexelformulaid")) existing.SetAttribute("deleted", "true");
        else existing.ParentNode().RemoveChild(existing);
      }
    } else if (existing) {
      // The queries test whether the attribute is present and not what it holds, so it has to be
      // removed; setting it to "false" would still read as deleted.
      existing.RemoveAttribute("deleted");
    } else {
      TXMLNode bidder = FFormula.SelectSingleNode("qn:bidder[@eventattendeeid = " + Lit(row.Id) + "]");
      if (bidder.IsEmpty()) {
        bidder = AppendElement(FFormula, "qn:bidder");
        bidder.SetAttribute("eventattendeeid", row.Id);
      }
      const TXMLNode added = AppendElement(bidder, "qn:apply");
      added.SetAttribute(attribute, node.Key);
      added.SetAttribute("modified", "true");
    }
    RefreshBidderState(row);
  }
  // After the loop all selected bidders agree on this node, so the state is known without counting
  // again.
  FTree[index].State = apply ? 2 : 1;
  FChanged = true;
}

// At item level a lot has no apply of its own: the change goes to each of its items in the tree,
// and items hidden by the filter keep what they have. A change to a single item recomputes the
// state of its lot.
void TFormulaWexelProperties::SetNodeApplied(int index, bool apply) {
  TFormulaTreeNode& node = FTree[index];
  if (FLevel == 1 && node.IsLot) {
    for (int child : std::vector<int>(node.Children)) SetLeafApplied(child, apply);
    FTree[index].State = apply ? 2 : 1;
    FChanged = true;
    return;
  }
  SetLeafApplied(index, apply);
  if (node.Parent >= 0) FTree[node.Parent].State = SummaryState(FTree[node.Parent]);
}

// A mixed node is first completed for all selected bidders; the next press then finds state 2 and
// removes it from them.
void TFormulaWexelProperties::PressNode(int index) {
  if (index < 0 || index >= static_cast<int>(FTree.size())) return;
  const int state = FTree[index].State;
  if (state == 1 || state == 4) SetNodeApplied(index, true);
  else if (state == 2) SetNodeApplied(index, false);
}

// A lot precedes its items in the tree, so at item level handling the lot already sets them to 2
// and the loop passes over them. Nodes in state 3 are left alone, and those hidden by the filter
// are not reached.
void TFormulaWexelProperties::CheckAll() {
  for (size_t i = 0; i < FTree.size(); ++i)
    if (FTree[i].State == 1 || FTree[i].State == 4) SetNodeApplied(static_cast<int>(i), true);
}

// Clears for the selected bidders only, and only nodes in the filtered tree; applies of other
// bidders or hidden nodes remain.
void TFormulaWexelProperties::CheckNone() {
  for (size_t i = 0; i < FTree.size(); ++i)
    if (FTree[i].State == 2 || FTree[i].State == 4) SetNodeApplied(static_cast<int>(i), false);
}

// Call it after CheckFirstPage has passed: the parser calls here are not caught, so a formula that
// cannot be parsed or solved raises from this method.
std::string TFormulaWexelProperties::GetFormulaXML() {
  FFormula.SetAttribute("name", FName);
  FFormula.SetAttribute("wexelformulatypeid", FLevel == 1 ? "1" : "0");
  FFormula.SetAttribute("description", DescriptionToXml(FDescription));
  FFormula.SetAttribute("isdeleted", "0");
  FParser->SetFormula(FFormulaText);
  const std::string infix = FParser->GetFormula();
  // Has to come before the attribute is overwritten. The comparison uses the parser's own form of
  // the formula, the same form that is stored.
  if (infix != GetAttribute(FFormula, "formula")) FFormula.SetAttribute("modifiedformula", "true");
  FFormula.SetAttribute("formula", infix);
  FFormula.SetAttribute("postfixformula", FParser->GetPostfixFormula());
  FFormula.SetAttribute("inverseformula", FParser->SolveFor("BidAmount", "BidAmount"));
  // A formula applies to lots or to items, not both, so the applies of the level not chosen are
  // dropped here. At level 1 these are the ones with internallotid.
  const char* other = FLevel == 1 ? "qn:bidder/qn:apply[(@internallotid) and (not(@deleted))]"
                                  : "qn:bidder/qn:apply[(@internalitemid) and (not(@deleted))]";
  for (const TXMLNode& apply : FFormula.SelectNodes(other)) {
    if (apply.HasAttribute("attendeewexelformulaid")) apply.SetAttribute("deleted", "true");
    else apply.ParentNode().RemoveChild(apply);
  }
  return FFormula.Xml();
}
