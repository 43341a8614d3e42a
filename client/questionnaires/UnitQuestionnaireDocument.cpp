/*
 * Reads and rewrites survey and template documents in place on the DOM, so a change made through
 * these functions is at once visible to every holder of the same nodes. Readers walk direct
 * children and filter by the deleted and enabled attributes. Items of a section lie side by side
 * in it, whatever their depth, and form a tree only through parentquestionid. Numbering rebuilds
 * that tree per section and writes the result to the number attributes, while the identifier
 * functions count deleted elements too, so that an id still present in the document is not given
 * out twice. Functions that select by prefixed XPath declare the prefixes on the document first.
 */
#include "client/questionnaires/UnitQuestionnaireDocument.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

// Serves both the XPath selections and the empty documents below, so the prefix and URI they write
// match the ones they are searched with.
constexpr const char* EqDeclaration = "xmlns:eq=\"quarnel-questionnaire-1.0\"";

bool IsWrapper(const TXMLNode& node) {
  const std::string name = node.NodeName();
  return name == "qn:questionnaire" || name == "qn:questionnairetemplate";
}

// An integer attribute counted by its value; missing or non-integer text counts as 0.
int IdValue(const TXMLNode& element, std::string_view name) {
  // The 0 matters to the question id scan, which starts at -1: a lone question without a
  // questionid makes the next id 1, not 0.
  return StrToIntDef(element.GetAttribute(name), 0);
}

}  // namespace

// ---- Loading ----------------------------------------------------------------------------------

void EnsureQuestionnaireSelection(const TXMLNode& node) {
  if (!node) return;
  EnsureQnSelection(node);
  EnsureSelectionNamespace(node, "eq", EqDeclaration);
}

TXMLNode LoadQuestionnaireXML(std::string_view xml) {
  const TXMLNode root = LoadXML(xml);
  EnsureQuestionnaireSelection(root);
  return root;
}

TXMLNode QuestionnaireRoot(const TXMLNode& node) {
  // A wrapper is searched one level deep only. A null node and a wrapper without the element both
  // end in the exception, so callers get a usable node or none at all.
  if (node && node.NodeName() == "eq:questionnaire") return node;
  if (node) {
    EnsureQuestionnaireSelection(node);
    const TXMLNode root = node.SelectSingleNode("eq:questionnaire");
    if (root) return root;
  }
  throw EQuestionnaireError(Translate("TQuestionnaireDocument", SErrorNoQuestionnaire));
}

std::string EmptySurveyXml() {
  return std::string("<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" publishtypeid=\"0\"><eq:questionnaire ") +
         EqDeclaration + "><eq:optionsets/><eq:sections/></eq:questionnaire></qn:questionnaire>";
}

std::string EmptyTemplateXml() {
  return std::string("<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\"><eq:questionnaire ") + EqDeclaration +
         "><eq:optionsets/><eq:sections/></eq:questionnaire></qn:questionnairetemplate>";
}

// ---- Reading ------------------------------------------------------------------------------------

std::vector<TXMLNode> ChildElementsNamed(const TXMLNode& node, std::string_view name) {
  std::vector<TXMLNode> found;
  if (!node) return found;
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && (name.empty() || child.NodeName() == name)) found.push_back(child);
  return found;
}

// Only the exact text "1" counts as set; an absent attribute or "true" does not.
bool IsFlagSet(const TXMLNode& element, std::string_view name) { return GetAttribute(element, name) == "1"; }

// Clearing writes "0" and leaves the attribute in place.
void SetFlag(const TXMLNode& element, std::string_view name, bool value) {
  SetAttribute(element, name, value ? "1" : "0");
}

bool IsDeletedElement(const TXMLNode& element) { return IsFlagSet(element, "deleted"); }
// Absent means included: only an explicit "0" excludes an element.
bool IsExcludedElement(const TXMLNode& element) { return GetAttribute(element, "enabled") == "0"; }
bool IsIncludedElement(const TXMLNode& element) { return !IsDeletedElement(element) && !IsExcludedElement(element); }

std::vector<TXMLNode> QuestionnaireSections(const TXMLNode& root, bool withExcluded) {
  std::vector<TXMLNode> sections;
  for (const TXMLNode& list : ChildElementsNamed(root, "eq:sections"))
    for (const TXMLNode& section : ChildElementsNamed(list, "eq:section"))
      if (!IsDeletedElement(section) && (withExcluded || !IsExcludedElement(section))) sections.push_back(section);
  return sections;
}

bool IsQuestionItem(const TXMLNode& element) {
  const std::string name = element.NodeName();
  return name == "eq:question" || name == "eq:table";
}

namespace {

// The ids are compared as text, so "7" and "07" are different parents. An empty parentId selects
// the top-level items.
std::vector<TXMLNode> ItemsWithParent(const TXMLNode& section, const std::string& parentId, bool withExcluded) {
  std::vector<TXMLNode> items;
  for (const TXMLNode& child : ChildElementsNamed(section))
    if (IsQuestionItem(child) && !IsDeletedElement(child) && (withExcluded || !IsExcludedElement(child)) &&
        child.GetAttribute("parentquestionid") == parentId)
      items.push_back(child);
  return items;
}

}  // namespace

std::vector<TXMLNode> SectionTopItems(const TXMLNode& section, bool withExcluded) {
  return ItemsWithParent(section, {}, withExcluded);
}

std::vector<TXMLNode> ItemSubItems(const TXMLNode& section, const TXMLNode& item, bool withExcluded) {
  const std::string id = item.GetAttribute("questionid");
  // Without this test an item lacking an id would pass the empty parent on and get all top-level
  // items as its sub-items.
  if (id.empty()) return {};
  return ItemsWithParent(section, id, withExcluded);
}

// Looks at the deleted flag of the questions alone: excluded questions stay in, and the flags of
// their section play no part.
std::vector<TXMLNode> SectionQuestions(const TXMLNode& root) {
  std::vector<TXMLNode> questions;
  for (const TXMLNode& list : ChildElementsNamed(root, "eq:sections"))
    for (const TXMLNode& section : ChildElementsNamed(list, "eq:section"))
      for (const TXMLNode& question : ChildElementsNamed(section, "eq:question"))
        if (!IsDeletedElement(question)) questions.push_back(question);
  return questions;
}

// Sub-items are direct children of the section too, so the section's flag reaches them at any
// depth. The flag of a parent item does not: it is joined by parentquestionid, not by the DOM.
bool IsPrivateItem(const TXMLNode& element) {
  if (IsFlagSet(element, "private")) return true;
  const TXMLNode parent = element.ParentNode();
  return parent && parent.NodeName() == "eq:section" && IsFlagSet(parent, "private");
}

// Climbs from any node inside the document to the nearest wrapper, and that wrapper alone decides:
// "0" gives 0, while "1000" or "abc" gives the default of 2 without looking further up.
int SurveySignificantDigits(const TXMLNode& node) {
  for (TXMLNode at = node; at && at.NodeType() == NODE_ELEMENT; at = at.ParentNode()) {
    if (!IsWrapper(at)) continue;
    int digits = 0;
    if (TryStrToInt(at.GetAttribute("significantdigits"), digits) && digits >= 0 && digits <= 999) return digits;
    return DefaultSurveySignificantDigits;
  }
  return DefaultSurveySignificantDigits;
}

double RoundSurveyValue(int digits, double value) {
  // Only a finite value has digits to round; an infinite sum stays what it is and fails checks.
  if (!std::isfinite(value)) return value;
  const double rounded = static_cast<double>(RoundToDigits(digits, value));
  // A finite input gives a finite result: if rounding leaves the finite range, the unrounded value
  // is returned.
  return std::isfinite(rounded) ? rounded : value;
}

std::string SurveyNumberText(int digits, double value) { return FloatToXmlStr(RoundSurveyValue(digits, value)); }

std::string DigitsFormatMask(int digits) {
  // Clamping first keeps a negative count from becoming a huge string length. 2 gives "0.##", -1
  // gives "0", and 1200 is cut to 999 places.
  digits = std::clamp(digits, 0, 999);
  return digits > 0 ? "0." + std::string(static_cast<size_t>(digits), '#') : "0";
}

std::string MaskedNumberText(std::string_view mask, double value) {
  // Infinities and NaN have no digits for the mask and take the plain XML text instead.
  if (!std::isfinite(value)) return FloatToXmlStr(value);
  return FormatFloat(mask, value, TFormatSettings{});
}

double NumberAttribute(const TXMLNode& element, std::string_view name, double defaultValue) {
  const double value = static_cast<double>(XmlStrToFloatDef(GetAttribute(element, name), defaultValue));
  // Text that parses to an infinity or NaN is treated like unreadable text, so the default
  // replaces it.
  return std::isfinite(value) ? value : defaultValue;
}

// The first eq:name settles the text even when it is empty; the name attribute is used only if
// there is no such element. Only the first child node of eq:name is read.
std::string QuestionText(const TXMLNode& item) {
  for (const TXMLNode& name : ChildElementsNamed(item, "eq:name")) {
    const TXMLNode first = name.FirstChild();
    return first ? first.NodeValue() : std::string();
  }
  return item.GetAttribute("name");
}

// ---- Numbering ----------------------------------------------------------------------------------

namespace {

// The two counters of one level: integers for public elements, letters for private ones.
struct TNumberCounters {
  // The two counters run independently and are raised before use: public, private, public gives 1,
  // the first letter, 2.
  int Public = 0;
  int Private = 0;
  std::string NextText(bool isPrivate, bool upperCase) {
    if (isPrivate) return ColumnLetters(++Private, upperCase);
    return IntToStr(++Public);
  }
};

// The section's included items by their parentquestionid ("" for the top-level ones), each list
// in document order: one pass over the section instead of one per item.
using TItemsByParent = std::map<std::string, std::vector<TXMLNode>>;

// An excluded item drops out here, and with it everything below it, because numbering reaches
// sub-items only through a numbered parent.
TItemsByParent IncludedItemsByParent(const TXMLNode& section) {
  TItemsByParent items;
  for (const TXMLNode& child : ChildElementsNamed(section))
    if (IsQuestionItem(child) && IsIncludedElement(child)) items[child.GetAttribute("parentquestionid")].push_back(child);
  return items;
}

// path: the questionids from the top-level item down; an item that names one of them as its
// parent (a damaged document) is numbered once and not descended into again.
void NumberSubItems(const TItemsByParent& items, bool sectionPrivate, const std::string& parentId,
                    const std::string& number, std::set<std::string>& path) {
  // The empty key holds the top-level items, so descending with an empty id would number them
  // again as sub-items.
  if (parentId.empty()) return;
  const auto found = items.find(parentId);
  if (found == items.end()) return;
  TNumberCounters counters;
  for (const TXMLNode& item : found->second) {
    const std::string id = item.GetAttribute("questionid");
    // Stops endless recursion. With top item 5, item 7 below 5 and a second item 5 below 7, the
    // last one is skipped, as 5 is already on the path. The skip comes before the counter is
    // raised, so it leaves no gap.
    if (path.count(id)) continue;
    const std::string own = number + "." + counters.NextText(sectionPrivate || IsFlagSet(item, "private"), false);
    item.SetAttribute("number", own);
    path.insert(id);
    NumberSubItems(items, sectionPrivate, id, own, path);
    // Taking the id off again limits the check to ancestors; siblings that share an id are still
    // both numbered.
    path.erase(id);
  }
}

}  // namespace

// Numbers are built from the top: the first public item of section 2 is 2.1 and its first public
// sub-item 2.1.1. Excluded sections and items use up no number and keep whatever number they had,
// so call this again after an element is added, moved, deleted, excluded or made private.
void RenumberQuestionnaire(const TXMLNode& root) {
  TNumberCounters sections;
  for (const TXMLNode& section : QuestionnaireSections(root)) {
    const bool sectionPrivate = IsFlagSet(section, "private");
    const std::string number = sections.NextText(sectionPrivate, true);
    section.SetAttribute("number", number);
    const TItemsByParent items = IncludedItemsByParent(section);
    const auto top = items.find(std::string());
    if (top == items.end()) continue;
    TNumberCounters counters;
    for (const TXMLNode& item : top->second) {
      // In a private section every item takes letters, whatever its own flag says.
      const std::string own = number + "." + counters.NextText(sectionPrivate || IsFlagSet(item, "private"), false);
      item.SetAttribute("number", own);
      const std::string id = item.GetAttribute("questionid");
      std::set<std::string> path = {id};
      NumberSubItems(items, sectionPrivate, id, own, path);
    }
  }
}

// ---- Identifiers ----------------------------------------------------------------------------------

namespace {

int OneMore(int largest) {
  // The limit is tested before adding, because overflowing a signed int is undefined behaviour.
  if (largest >= INT_MAX) throw EQuestionnaireError(Translate("TQuestionnaireDocument", SErrorNoFreeIdentifier));
  return largest + 1;
}

}  // namespace

// Scans the document on the first call only and then counts on from the last id, so ids given to
// elements not yet inserted are not repeated. Questions, tables and cells share one range: ids 3,
// 7 and a cell with 9 give 10, then 11. Later calls ignore root, so Reset must come before using
// another document.
int TQuestionIdAllocator::Next(const TXMLNode& root) {
  if (FStarted) return FLast = OneMore(FLast);
  FStarted = true;
  // Starting below zero makes the first id of an empty survey 0.
  int largest = -1;
  EnsureQuestionnaireSelection(root);
  for (const TXMLNode& node :
       root.SelectNodes(".//eq:question | .//eq:table | .//eq:cell"))
    largest = std::max(largest, IdValue(node, "questionid"));
  FLast = OneMore(largest);
  return FLast;
}

int NextOptionSetId(const TXMLNode& root) {
  int largest = 0;
  // Walks the raw elements and not QuestionnaireOptionSets, which would leave out the ids of
  // deleted sets.
  for (const TXMLNode& list : ChildElementsNamed(root, "eq:optionsets"))
    for (const TXMLNode& set : ChildElementsNamed(list, "eq:optionset"))
      largest = std::max(largest, IdValue(set, "optionsetid"));
  return OneMore(largest);
}

// Option ids are unique within their own set only; two sets can both have an option 1.
int NextOptionId(const TXMLNode& optionSet) {
  int largest = 0;
  for (const TXMLNode& option : ChildElementsNamed(optionSet, "eq:option"))
    largest = std::max(largest, IdValue(option, "optionid"));
  return OneMore(largest);
}

std::vector<TXMLNode> QuestionnaireOptionSets(const TXMLNode& root) {
  std::vector<TXMLNode> sets;
  for (const TXMLNode& list : ChildElementsNamed(root, "eq:optionsets"))
    for (const TXMLNode& set : ChildElementsNamed(list, "eq:optionset"))
      if (!IsDeletedElement(set)) sets.push_back(set);
  return sets;
}

TXMLNode FindOptionSet(const TXMLNode& root, const std::string& optionSetId) {
  // An empty id means no set; otherwise it could match a set that has no optionsetid.
  if (optionSetId.empty()) return {};
  for (const TXMLNode& set : QuestionnaireOptionSets(root))
    if (set.GetAttribute("optionsetid") == optionSetId) return set;
  return {};
}

std::vector<TXMLNode> OptionSetOptions(const TXMLNode& optionSet) {
  std::vector<TXMLNode> options;
  for (const TXMLNode& option : ChildElementsNamed(optionSet, "eq:option"))
    if (!IsDeletedElement(option)) options.push_back(option);
  return options;
}

void RemoveDeletedAndWeights(const TXMLNode& root) {
  EnsureQuestionnaireSelection(root);
  // A match inside an element already removed still has its own parent, so removing it again there
  // does no harm. The root itself is not among the matches.
  for (const TXMLNode& node : root.SelectNodes(".//*[@deleted = '1'] | .//eq:weights"))
    if (const TXMLNode parent = node.ParentNode()) parent.RemoveChild(node);
}

// ---- Attendee records -----------------------------------------------------------------------------

TQuestionnaireResponseState AttendeeResponseState(const TXMLNode& record) {
  const int state = StrToIntDef(GetAttribute(record, "publishtypeid"), 0);
  // The range test relies on the states being consecutive from 0 to 3; a value such as 7 or -1
  // reads as not started. A new state at the end must also move the upper bound.
  return state >= qrsNotStarted && state <= qrsOpened ? static_cast<TQuestionnaireResponseState>(state)
                                                       : qrsNotStarted;
}

bool IsSurveyRespondent(const TXMLNode& record) {
  return UserHasPermission(record, PermissionSurveyRespondent) ||
         UserHasPermission(record, PermissionSurveyRespondentAlternate);
}

bool IsSurveyEvaluator(const TXMLNode& record) { return UserHasPermission(record, PermissionSurveyEvaluator); }

// Unlike the enabled attribute of survey elements, an absent isenabled counts as not enabled.
bool IsEnabledAttendee(const TXMLNode& record) { return GetAttribute(record, "isenabled") == "1"; }

TXMLNode FindQuestionnaireAttendee(const TXMLNode& attendees, const std::string& eventAttendeeId) {
  if (!attendees || eventAttendeeId.empty()) return {};
  EnsureQuestionnaireSelection(attendees);
  // Only direct children of the given node are searched, so it must be the element that holds the
  // records. The id goes in as an XPath literal, so quotes in it cannot break the expression.
  return attendees.SelectSingleNode("qn:questionnaireattendee[(@eventattendeeid = " +
                                    XPathStringLiteral(eventAttendeeId) + ") and (@isenabled = \"1\")]");
}
