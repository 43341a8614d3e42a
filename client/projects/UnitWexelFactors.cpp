/*
 * Edits one Wexel factor and assigns factors to one attendee, working directly on XML nodes.
 * TAttendeeWexels loads a project, lists its undeleted factors as rows and the attendee's lots as
 * choices, and shows for the current choice which factors are assigned. Presses change only the
 * row states in memory; StoreFactorStates writes them into the project, and has to run before the
 * choice changes or the text is taken, because the rows hold the states of one choice at a time.
 * TWexelFactorEditor works on a separate element, whose text goes back into the project through
 * PutFactor. Removals are recorded as "deleted" attributes and edits as "modified" ones, so the
 * elements stay in the XML.
 */
#include "client/projects/UnitWexelFactors.h"

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

std::string Lit(const std::string& value) { return XPathStringLiteral(value); }

bool IsPercent(const TXMLNode& factor) { return GetAttribute(factor, "ispercent") == "1"; }

// Works byte by byte; the parameter is an unsigned char because std::tolower is undefined for
// negative values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// Elements match by node type and full name, prefix included, and the first match is the one
// replaced.
void PutWexelElement(const TXMLNode& project, const std::string& elementXml) {
  const TXMLNode element = LoadXML(elementXml);
  for (const TXMLNode& child : project.ChildNodes())
    if (child.NodeType() == element.NodeType() && child.NodeName() == element.NodeName()) {
      ReplaceNode(child, element);
      // Leaves at once: the child list being walked has just been changed.
      return;
    }
  AppendNodeCopy(element, project);
}

std::string WexelFactorAmountText(const TXMLNode& factor) {
  // A percent factor is stored as a fraction, so it is multiplied by 100 for display. A missing or
  // unreadable attribute counts as 0 and gets no sign: "0.00%" for a percent factor.
  const Extended value = XmlStrToFloatDef(GetAttribute(factor, "factor"), 0);
  std::string text = IsPercent(factor) ? FormatFloat("0.00######", value * 100) + "%" : FormatFloat(",#.00######", value);
  if (value > 0) text = "+" + text;
  return text;
}

// ---- One factor ---------------------------------------------------------------------------------

void TWexelFactorEditor::Load(const std::string& factorXml) {
  if (factorXml.empty()) {
    // A new factor starts with amount 0, which CheckFinish refuses until another amount is set.
    FFactor = LoadXML("<qn:eventwexel xmlns:qn=\"quarnel-node-2.2\" factor=\"0\" ispercent=\"0\" eventwexelid=\"" +
                      NewGuidString() + "\" />");
  } else {
    FFactor = LoadXML(factorXml);
  }
  EnsureQnSelection(FFactor);
  FName = GetAttribute(FFactor, "name");
  // The same limit of 100 as in SetName, counted in bytes. Cutting a loaded name does not count as
  // a change.
  if (FName.size() > 100) FName.resize(100);
  FType = GetAttribute(FFactor, "ispercent") == "1" ? 1 : 0;
  FAmount = XmlStrToFloatDef(GetAttribute(FFactor, "factor"), 0);
  // FAmount holds the amount as shown: a stored 0.05 is edited as 5, and GetFactorXML divides it
  // by 100 again.
  if (FType == 1) FAmount *= 100;
  FChanged = false;
}

void TWexelFactorEditor::SetName(const std::string& name) {
  FName = name.substr(0, 100);
  FChanged = true;
}

void TWexelFactorEditor::SetFactorType(int type) {
  // Values other than 1 count as nominal. FAmount is not converted, so a nominal 5 switched to
  // percent is written as 0.05.
  FType = type == 1 ? 1 : 0;
  FChanged = true;
}

void TWexelFactorEditor::SetAmount(Extended amount) {
  FAmount = amount;
  FChanged = true;
}

// GetFactorXML does not make this check itself, so it has to be called before the text is taken.
void TWexelFactorEditor::CheckFinish() const {
  if (FAmount == 0) throw EWexelError(Translate(WexelFactorPropertiesTextNamespace, SCannotCreateZeroFactor));
}

std::string TWexelFactorEditor::GetFactorXML() {
  // Writes into the loaded element, so attributes the editor does not know are kept.
  FFactor.SetAttribute("name", FName);
  FFactor.SetAttribute("ispercent", FType == 1 ? "1" : "0");
  FFactor.SetAttribute("factor", FloatToXmlStr(FType == 1 ? FAmount / 100 : FAmount));
  // Set only after a change, and never removed here: a factor that arrived flagged stays flagged.
  if (FChanged) FFactor.SetAttribute("modified", "true");
  return FFactor.Xml();
}

// ---- Assignments of one attendee ----------------------------------------------------------------

void TAttendeeWexels::Load(const std::string& projectXml, const std::string& eventAttendeeId) {
  FProject = LoadXML(projectXml);
  EnsureQnSelection(FProject);
  FAttendeeId = eventAttendeeId;
  FAttendee = FProject.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid = " + Lit(eventAttendeeId) + "]");
  if (FAttendee.IsEmpty())
    throw EWexelError("The attendee " + eventAttendeeId + " is not part of this project.");
  FSortColumn = 0;
  FAscending = true;
  // The factor rows must exist before the lot box is filled, as FillLotBox ends by setting the
  // state of each row.
  FillFactorList();
  FillLotBox();
  FChanged = false;
}

TXMLNode TAttendeeWexels::Container() {
  TXMLNode container = FProject.SelectSingleNode("qn:eventwexels");
  // Asking for the container is enough to create it, so a project without factors gets an empty
  // element.
  if (container.IsEmpty()) container = AppendElement(FProject, "qn:eventwexels");
  return container;
}

void TAttendeeWexels::RefillRow(TWexelFactorRow& row) const {
  row.Caption = GetAttribute(row.Factor, "name");
  row.AmountText = WexelFactorAmountText(row.Factor);
  row.Value = XmlStrToFloatDef(GetAttribute(row.Factor, "factor"), 0);
}

void TAttendeeWexels::FillFactorList() {
  FRows.clear();
  // Factors flagged as deleted get no row but remain in the project.
  for (const TXMLNode& factor : FProject.SelectNodes("qn:eventwexels/qn:eventwexel[not(@deleted)]")) {
    TWexelFactorRow row;
    row.Factor = factor;
    RefillRow(row);
    FRows.push_back(std::move(row));
  }
  FSortColumn = 0;
  FAscending = true;
  Sort();
}

void TAttendeeWexels::FillLotBox() {
  FLots.clear();
  // -1 means there is no choice; storing, pressing and choosing then do nothing.
  FChoice = -1;
  for (const TXMLNode& lot : FProject.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) {
    const std::string lotId = GetAttribute(lot, "internallotid");
    // Lots the attendee is excluded from are left out, and so are package lots below.
    if (FAttendee.SelectSingleNode("qn:exclude[@internallotid = " + Lit(lotId) + "]")) continue;
    if (GetAttribute(lot, "package") == "true") continue;
    FLots.push_back({Translate(AttendeeWexelsTextNamespace, SCLotDisplayLot) + " " + GetAttribute(lot, "lotid") +
                         ": " + GetAttribute(lot, "name"),
                     lot});
  }
  if (FLots.empty()) {
    FLots.push_back({Translate(AttendeeWexelsTextNamespace, SCNoLots), {}});
    for (TWexelFactorRow& row : FRows) row.State = 0;
    return;
  }
  // The two fixed entries take indexes 0 and 1, so real lots start at 2. The tests for FChoice >=
  // 2 rely on this order.
  FLots.insert(FLots.begin(), {{Translate(AttendeeWexelsTextNamespace, SCAllLots), {}},
                               {Translate(AttendeeWexelsTextNamespace, SCAllStandardLots), {}}});
  FChoice = 0;
  ShowFactorStates();
}

void TAttendeeWexels::ChooseLot(int index) {
  if (FChoice < 0 || index < 0 || index >= static_cast<int>(FLots.size())) return;
  // Must come before FChoice changes, as the states would otherwise be written to the newly chosen
  // lot.
  StoreFactorStates();
  FChoice = index;
  ShowFactorStates();
}

void TAttendeeWexels::ShowFactorStates() {
  // An empty node stands for the two fixed entries.
  const TXMLNode lot = FChoice >= 2 ? FLots[FChoice].Lot : TXMLNode();
  const std::string attendee = Lit(FAttendeeId);
  for (TWexelFactorRow& row : FRows) {
    if (FChoice < 0) {
      row.State = 0;
      continue;
    }
    const bool percent = IsPercent(row.Factor);
    bool applicable;
    // "All Standard and ItemBid Lots" takes percent factors only and "All Standard Lots" nominal
    // ones only. A single lot takes percent factors, and nominal ones too unless its lottypeid is
    // 2.
    if (FChoice == 0) applicable = percent;
    else if (FChoice == 1) applicable = !percent;
    else applicable = percent || GetAttribute(lot, "lottypeid") != "2";
    if (!applicable) {
      row.State = 3;
      continue;
    }
    // An assignment without internallotid holds for all lots. Both fixed entries use this same
    // form; what tells them apart is which kind of factor applies.
    const bool allLots = static_cast<bool>(row.Factor.SelectSingleNode(
        "qn:attendeewexel[(@eventattendeeid = " + attendee + ") and (not (@internallotid)) and (not(@deleted))]"));
    // The all-lots assignment takes precedence over one for the chosen lot. State 2 cannot be
    // pressed and is not stored, so it has to be removed under the fixed entry.
    if (allLots && lot) {
      row.State = 2;
    } else if (!lot) {
      row.State = allLots ? 1 : 0;
    } else {
      row.State = row.Factor.SelectSingleNode("qn:attendeewexel[(@eventattendeeid = " + attendee +
                                              ") and (@internallotid = " + Lit(GetAttribute(lot, "internallotid")) +
                                              ") and (not(@deleted))]")
                      ? 1
                      : 0;
    }
  }
}

int TAttendeeWexels::IndexOfFactor(const TXMLNode& factor) const {
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Factor.IsSameNode(factor)) return static_cast<int>(i);
  return -1;
}

void TAttendeeWexels::PressState(int row) {
  if (FChoice < 0 || row < 0 || row >= static_cast<int>(FRows.size())) return;
  TWexelFactorRow& entry = FRows[row];
  if (entry.State == 3 && FChoice == 0) throw EWexelError(Translate(AttendeeWexelsTextNamespace, SAllLotsPrompt));
  if (entry.State == 3 && FChoice == 1)
    throw EWexelError(Translate(AttendeeWexelsTextNamespace, SAllStandardLotsPrompt));
  // Only the row changes here; the project follows at the next StoreFactorStates.
  if (entry.State == 0) entry.State = 1;
  else if (entry.State == 1) entry.State = 0;
  FChanged = true;
}

void TAttendeeWexels::StoreFactorStates() {
  if (FChoice < 0) return;
  const TXMLNode lot = FChoice >= 2 ? FLots[FChoice].Lot : TXMLNode();
  const std::string lotId = lot ? GetAttribute(lot, "internallotid") : std::string();
  // Unlike the query in ShowFactorStates, this one also finds deleted assignments, so that
  // pressing a factor on again revives the old element instead of adding a second one.
  const std::string query = lot ? "qn:attendeewexel[(@eventattendeeid = " + Lit(FAttendeeId) +
                                      ") and (@internallotid = " + Lit(lotId) + ")]"
                                : "qn:attendeewexel[(@eventattendeeid = " + Lit(FAttendeeId) +
                                      ") and not (@internallotid)]";
  for (const TWexelFactorRow& row : FRows) {
    // States 2 and 3 say nothing about an assignment of this choice, so there is nothing to write
    // for them.
    if (row.State != 0 && row.State != 1) continue;
    const TXMLNode assignment = row.Factor.SelectSingleNode(query);
    if (row.State == 1 && assignment.IsEmpty()) {
      const TXMLNode added = AppendElement(row.Factor, "qn:attendeewexel");
      added.SetAttribute("eventattendeeid", FAttendeeId);
      if (lot) added.SetAttribute("internallotid", lotId);
      added.SetAttribute("eventwexelid", GetAttribute(row.Factor, "eventwexelid"));
      added.SetAttribute("modified", "true");
      // The factor is flagged along with its assignment, here and in the branches below.
      row.Factor.SetAttribute("modified", "true");
    } else if (row.State == 1 && assignment.HasAttribute("deleted")) {
      assignment.RemoveAttribute("deleted");
      assignment.SetAttribute("modified", "true");
      row.Factor.SetAttribute("modified", "true");
    } else if (row.State == 0 && assignment) {
      // Flagged rather than removed, so the XML still shows that the assignment existed.
      assignment.SetAttribute("deleted", "true");
      row.Factor.SetAttribute("modified", "true");
    }
  }
}

void TAttendeeWexels::Sort() {
  const bool byAmount = FSortColumn == 1;
  const bool ascending = FAscending;
  // A strict order: equal amounts (or names) compare equal, so the sort stays valid.
  std::stable_sort(FRows.begin(), FRows.end(), [&](const TWexelFactorRow& a, const TWexelFactorRow& b) {
    if (byAmount) return ascending ? a.Value < b.Value : b.Value < a.Value;
    // Names are compared without regard to case; names that differ only in case keep their
    // previous order.
    const std::string x = Lower(a.Caption), y = Lower(b.Caption);
    return ascending ? x < y : y < x;
  });
}

void TAttendeeWexels::SortByColumn(int column) {
  if (column == FSortColumn) FAscending = !FAscending;
  else {
    // Columns other than 1 sort by name.
    FSortColumn = column == 1 ? 1 : 0;
    FAscending = true;
  }
  Sort();
}

std::string TAttendeeWexels::FactorXML(int row) const {
  // Empty text for no row is also what TWexelFactorEditor::Load takes as a request for a new
  // factor.
  if (row < 0 || row >= static_cast<int>(FRows.size())) return {};
  return FRows[row].Factor.Xml();
}

int TAttendeeWexels::PutFactor(int row, const std::string& factorXml) {
  // The states shown belong to the rows as they are; keep them before the list changes.
  StoreFactorStates();
  const TXMLNode result = LoadXML(factorXml);
  TXMLNode placed;
  if (row >= 0 && row < static_cast<int>(FRows.size())) {
    // The row must take over the placed node, as the old one is no longer in the project.
    placed = ReplaceNode(FRows[row].Factor, result);
    FRows[row].Factor = placed;
    RefillRow(FRows[row]);
  } else {
    placed = AppendNodeCopy(result, Container());
    TWexelFactorRow added;
    added.Factor = placed;
    RefillRow(added);
    FRows.push_back(std::move(added));
  }
  Sort();
  // Reads the states of all rows afresh from the project, since the new element may bring other
  // assignments or another type.
  ShowFactorStates();
  FChanged = true;
  // Sorting may have moved the row, so its index is looked up again by node.
  return IndexOfFactor(placed);
}

void TAttendeeWexels::DeleteFactor(int row) {
  if (row < 0 || row >= static_cast<int>(FRows.size())) return;
  FRows[row].Factor.SetAttribute("deleted", "true");
  // Rows after this one move up by one, so indexes a caller has kept are out of date. The other
  // rows keep their unstored states.
  FRows.erase(FRows.begin() + row);
  FChanged = true;
}

std::string TAttendeeWexels::GetEventWexelsXML() {
  // Presses not yet stored would otherwise be missing from the text.
  StoreFactorStates();
  return Container().Xml();
}
