/*
 * Mirrors the child elements of qn:timeline as a list of rows, sorted by local time, with one row
 * open for editing. Load builds the rows, Select and NewEntry choose one, Shown copies its
 * attributes to the editors, and Apply writes them back and rebuilds the row. The XML holds UTC
 * times and descriptions with br marks, while rows and editors work in local time. FSelected is an
 * index into FRows, so code that reorders or shortens the list has to correct it. The catalogue is
 * a separate, read-only source of suggestions.
 */
#include "client/projects/UnitEventSetupTimeline.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitSMUtilities.h"
#include "client/projects/UnitEventSetupDocument.h"

namespace {

constexpr const char* QnxslDeclaration = "xmlns:qnxsl=\"quarnel-2.2-xsl\"";

// An entry without a completiondate gets 0, so it sorts ahead of later dates.
TDateTime LocalOf(const TXMLNode& entry) {
  const std::string text = GetAttribute(entry, "completiondate");
  return text.empty() ? 0 : ISOUTCToLocalDateTime(text);
}

}  // namespace

// The input is a single empty element; the entries and prefixes come from the style sheet. The
// qnxsl prefix is registered on the result because the catalogue methods select with it.
TXMLNode LoadTimelineCatalogue(const std::string& path) {
  const TXSLTemplate sheet = GetStylesheet(path);
  const TXMLNode input = LoadXML(std::string("<qnxsl:timeline ") + QnxslDeclaration + " />");
  TXMLNode result = GMSXMLCache ? GMSXMLCache->TransformWithTemplateToXML(input, sheet, false)
                                : LoadXML(sheet.CreateProcessor().Transform(input));
  EnsureSelectionNamespace(result, "qnxsl", QnxslDeclaration);
  return result;
}

TEventSetupTimeline::TEventSetupTimeline(TEventSetupDocument& document) : FDocument(document) {}

std::vector<std::string> TEventSetupTimeline::CatalogueNames() const {
  std::vector<std::string> names;
  if (FCatalogue)
    for (const TXMLNode& entry : FCatalogue.SelectNodes("qnxsl:entries/qnxsl:entry"))
      names.push_back(GetAttribute(entry, "name"));
  return names;
}

std::vector<std::string> TEventSetupTimeline::CataloguePrefixes() const {
  std::vector<std::string> names;
  if (FCatalogue)
    for (const TXMLNode& prefix : FCatalogue.SelectNodes("qnxsl:prefixes/qnxsl:prefix"))
      names.push_back(GetAttribute(prefix, "name"));
  return names;
}

std::optional<std::string> TEventSetupTimeline::CatalogueDescription(const std::string& name) const {
  if (!FCatalogue) return std::nullopt;
  // XPathStringLiteral quotes the name, so an apostrophe in it does not end the XPath string.
  const TXMLNode entry =
      FCatalogue.SelectSingleNode("qnxsl:entries/qnxsl:entry[@name = " + XPathStringLiteral(name) + "]");
  if (!entry) return std::nullopt;
  std::string xml;
  // The children are joined as markup, not as text, so that the br elements are still there to be
  // turned into line breaks.
  for (const TXMLNode& child : entry.ChildNodes()) xml += child.Xml();
  static const std::regex br("<br/>", std::regex::icase);
  return std::regex_replace(xml, br, "\n");
}

// Although const, this adds qn:timeline to the event when it is missing, so merely loading the
// page can alter the document.
TXMLNode TEventSetupTimeline::Timeline() const {
  const TXMLNode& event = FDocument.EventXML();
  EnsureQnSelection(event);
  TXMLNode timeline = event.SelectSingleNode("qn:timeline");
  if (!timeline) timeline = AppendElement(event, "qn:timeline");
  return timeline;
}

TTimelineRow TEventSetupTimeline::RowOf(const TXMLNode& entry) {
  TTimelineRow row;
  row.Entry = entry;
  row.Caption = GetAttribute(entry, "name");
  const TDateTime local = LocalOf(entry);
  row.ShownDate = DateToStr(local);
  if (GetAttribute(entry, "displaytime") == "1") row.ShownDate += " " + TimeToStr(local);
  row.Description = GetAttribute(entry, "description");
  row.SortKey = local;
  return row;
}

void TEventSetupTimeline::Load() {
  FRows.clear();
  for (const TXMLNode& child : Timeline().ChildNodes())
    if (child.NodeType() == NODE_ELEMENT) FRows.push_back(RowOf(child));
  // The selection is reset before Sort, which would otherwise use the old index on the new rows.
  FSelected = -1;
  FEdited = FNew = false;
  Sort();
}

// Remembers the selected row by its node, since its index may change, and looks it up again
// afterwards. Entries with equal times keep their order.
void TEventSetupTimeline::Sort() {
  const TXMLNode selected = FSelected >= 0 ? FRows[static_cast<size_t>(FSelected)].Entry : TXMLNode();
  std::stable_sort(FRows.begin(), FRows.end(),
                   [](const TTimelineRow& a, const TTimelineRow& b) { return a.SortKey < b.SortKey; });
  FSelected = -1;
  for (size_t i = 0; i < FRows.size(); ++i)
    if (selected && FRows[i].Entry == selected) FSelected = static_cast<int>(i);
}

void TEventSetupTimeline::NotifyChanged() {
  if (Changed) Changed();
}

// With unapplied edits only the row already selected is accepted. Otherwise an index outside the
// list clears the selection and still returns true.
bool TEventSetupTimeline::Select(int row) {
  if (FEdited) return row == FSelected;
  FSelected = row >= 0 && row < static_cast<int>(FRows.size()) ? row : -1;
  FEdited = false;
  return true;
}

TTimelineEditorValues TEventSetupTimeline::Shown() const {
  TTimelineEditorValues values;
  const TDateTime today = std::floor(Now ? Now() : LocalNow());
  if (FSelected < 0 || !FRows[static_cast<size_t>(FSelected)].HasSubItems) {
    values.Date = today;
    return values;
  }
  const TXMLNode& entry = FRows[static_cast<size_t>(FSelected)].Entry;
  values.Name = GetAttribute(entry, "name");
  values.Prefix = GetAttribute(entry, "prefix");
  const TDateTime local = LocalOf(entry);
  values.Date = std::floor(local);
  // The whole part is the day and the fraction the time: 45000.75 gives date 45000 and time 0.75,
  // which is 18:00.
  values.Time = local - std::floor(local);
  values.DisplayTime = GetAttribute(entry, "displaytime") == "1";
  values.Description = ReplaceBr(GetAttribute(entry, "description"), "\n");
  return values;
}

std::string TEventSetupTimeline::DeleteCaption() const {
  return DeleteCancels() ? SCaptionTimelineCancel : SCaptionTimelineDelete;
}

void TEventSetupTimeline::NewEntry() {
  int row = -1;
  // A blank row counts as reusable only without "modified", which Apply sets, so an applied entry
  // is not taken for a new one.
  for (size_t i = 0; i < FRows.size() && row < 0; ++i)
    if (FRows[i].Caption.empty() && GetAttribute(FRows[i].Entry, "modified").empty() &&
        GetAttribute(FRows[i].Entry, "description").empty())
      row = static_cast<int>(i);
  if (row < 0) {
    const TXMLNode entry = AppendElement(Timeline(), "qn:entry");
    const TDateTime noon = std::floor(Now ? Now() : LocalNow()) + 0.5;
    SetAttribute(entry, "completiondate", LocalDateTimeToISOUTC(noon));
    FRows.push_back(RowOf(entry));
    row = static_cast<int>(FRows.size()) - 1;
  }
  FSelected = row;
  Sort();
  // Set after the row exists: FEdited blocks Select, and FNew makes DeleteOrCancel remove the
  // entry instead of only dropping the edits.
  FEdited = FNew = true;
  NotifyChanged();
}

void TEventSetupTimeline::Apply(const TTimelineEditorValues& values) {
  FEdited = FNew = false;
  NotifyChanged();
  if (FSelected < 0) return;
  TTimelineRow& row = FRows[static_cast<size_t>(FSelected)];
  const TXMLNode& entry = row.Entry;
  entry.SetAttribute("name", values.Name);
  entry.SetAttribute("prefix", values.Prefix);
  // Takes only the day from Date and only the fraction from Time: 45000.3 and 2.75 give 45000.75.
  const TDateTime local = std::floor(values.Date) + (values.Time - std::floor(values.Time));
  entry.SetAttribute("completiondate", LocalDateTimeToISOUTC(local));
  entry.SetAttribute("displaytime", values.DisplayTime ? "1" : "0");
  std::string description = values.Description;
  // Without this, a "\r\n" break would leave its "\r" in the stored attribute.
  description.erase(std::remove(description.begin(), description.end(), '\r'), description.end());
  entry.SetAttribute("description", ReplaceWithBr(description, "\n"));
  entry.SetAttribute("modified", "true");
  // Sort may move another entry into this slot, so row and entry must not be used after it.
  row = RowOf(entry);
  Sort();
}

// Cancelling only clears the flags, because edits reach the XML in Apply alone.
void TEventSetupTimeline::DeleteOrCancel() {
  if (FSelected >= 0 && !DeleteCancels()) {
    const size_t at = static_cast<size_t>(FSelected);
    FDocument.MoveNodeToDeletions(FRows[at].Entry);
    FRows.erase(FRows.begin() + static_cast<long>(at));
    // Selects the row that moved into the gap, or the new last one: deleting index 2 of three rows
    // selects index 1.
    FSelected = FRows.empty() ? -1 : static_cast<int>(std::min(at, FRows.size() - 1));
  }
  FEdited = false;
  FNew = false;
  NotifyChanged();
}
