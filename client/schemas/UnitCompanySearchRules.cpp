/*
 * Turns a search rule in XML into editable rows and back, and works out what each row may offer
 * from a catalogue of fields and schemas. A row's class, type and field id give its kind; kind and
 * subtype decide the offered operators, the value control and the value list, so a change has to
 * run in that order. TSearchRule::Load keeps the document and fills the rows, the rows are edited
 * on their own, and Build writes a fresh document from them. Operators are handled as positions in
 * SearchOperatorTypes but kept in the row as stored text.
 */
#include "client/schemas/UnitCompanySearchRules.h"

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

// The position in this table is the operator type used in SearchOperatorTypesFor, so entries must
// not be reordered. Several types share one stored text, such as "=" for 0 and 1. Types 4, 5 and
// 18 have no stored text and must stay out of the offered lists, since TSearchRow::OperatorType
// compares that pointer with a string.
const std::array<TSearchOperatorType, 23> SearchOperatorTypes = {{
    {"_CArrayOperatorTypes|is", "="},
    {"_CArrayOperatorTypes|is on", "="},
    {"_CArrayOperatorTypes|isn't", "<>"},
    {"_CArrayOperatorTypes|isn't on", "<>"},
    {"_CArrayOperatorTypes|as", nullptr},
    {"_CArrayOperatorTypes|as not", nullptr},
    {"_CArrayOperatorTypes|is before", "<"},
    {"_CArrayOperatorTypes|is after", ">"},
    {"_CArrayOperatorTypes|is on or before", "<="},
    {"_CArrayOperatorTypes|is on or after", ">="},
    {"_CArrayOperatorTypes|before ___ day(s) from today", "DATE Before"},
    {"_CArrayOperatorTypes|after ___ day(s) from today", "DATE After"},
    {"_CArrayOperatorTypes|contains", "LIKE '%%*%%'"},
    {"_CArrayOperatorTypes|doesn't contain", "NOT LIKE '%%*%%'"},
    {"_CArrayOperatorTypes|begins with", "LIKE '*%%'"},
    {"_CArrayOperatorTypes|doesn't begin with", "NOT LIKE '*%%'"},
    {"_CArrayOperatorTypes|ends with", "LIKE '%%*'"},
    {"_CArrayOperatorTypes|doesn't end with", "NOT LIKE '%%*'"},
    {"_CArrayOperatorTypes|is blank", nullptr},
    {"_CArrayOperatorTypes|is less than", "<"},
    {"_CArrayOperatorTypes|is greater than", ">"},
    {"_CArrayOperatorTypes|is less or equal to", "<="},
    {"_CArrayOperatorTypes|is greater or equal to", ">="},
}};

const std::array<const char*, 8> SearchSubTypeCaptions = {
    nullptr,
    "_CArraySubType|exists",
    "_CArraySubType|expire date",
    "_CArraySubType|submit date",
    "_CArraySubType|update date",
    "_CArraySubType|assign date",
    "_CArraySubType|completion status",
    "_CArraySubType|review status",
};

// StatusList uses the position as the entry's id, so the order is part of the saved rules:
// "assigned" is stored as "0" and "submitted" as "2".
const std::array<const char*, 3> CompletionStatusCaptions = {
    "_CArraySchemaInstanceCompletionStatus|assigned",
    "_CArraySchemaInstanceCompletionStatus|saved",
    "_CArraySchemaInstanceCompletionStatus|submitted",
};

const std::array<const char*, 3> ReviewStatusCaptions = {
    "_CArraySchemaInstanceReviewStatusType|verified",
    "_CArraySchemaInstanceReviewStatusType|unverified",
    "_CArraySchemaInstanceReviewStatusType|rejected",
};

std::string SearchText(const std::string& literal) { return Translate(CompanySearchNamespace, literal); }

namespace {

// Stands in for an id that is not a usable integer. It is non-negative so that Build sorts such a
// field among the ordinary fields and not the built-in ones.
constexpr int NoIntegerId = 9999999;

bool ParseId(const std::string& text, int& value) { return TryStrToInt(Trim(text), value); }

bool IsNonNegativeId(const std::string& text) {
  int id = 0;
  return ParseId(text, id) && id >= 0;
}

// A null parent gives an empty list, which lets lookups be chained through elements that may be
// absent.
std::vector<TXMLNode> Children(const TXMLNode& parent, const std::string& name) {
  std::vector<TXMLNode> nodes;
  if (!parent) return nodes;
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) nodes.push_back(child);
  return nodes;
}

TXMLNode FirstChild(const TXMLNode& parent, const std::string& name) {
  std::vector<TXMLNode> nodes = Children(parent, name);
  return nodes.empty() ? TXMLNode() : nodes.front();
}

// The node among the candidates whose id attribute is the same integer as the id.
TXMLNode FindById(const std::vector<TXMLNode>& nodes, const std::string& id) {
  // Ids are compared as trimmed integers, so "7" finds " 7 ". The first match wins, and an id that
  // is no integer finds nothing.
  int wanted = 0;
  if (!ParseId(id, wanted)) return {};
  for (const TXMLNode& node : nodes) {
    int own = 0;
    if (ParseId(node.GetAttribute("id"), own) && own == wanted) return node;
  }
  return {};
}

// The stable sort keeps catalogue order among captions that compare as equal.
void SortByCaption(std::vector<TSearchListEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const TSearchListEntry& a, const TSearchListEntry& b) {
    return CompareText(a.Caption, b.Caption) < 0;
  });
}

// False comes first so that the positions 0 and 1 equal the results of SearchBooleanIndex, which
// ValueListIndex uses directly.
std::vector<TSearchListEntry> BooleanList() {
  return {{SearchText(SFalseCaption), "0"}, {SearchText(STrueCaption), "1"}};
}

template <size_t N>
std::vector<TSearchListEntry> StatusList(const std::array<const char*, N>& captions) {
  std::vector<TSearchListEntry> list;
  for (size_t i = 0; i < N; ++i) list.push_back({SearchText(captions[i]), IntToStr(static_cast<int>(i))});
  return list;
}

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// ---- Catalogue ----------------------------------------------------------------------------------

TSearchCatalogue::TSearchCatalogue(const std::string& xml) {
  // Blank text leaves the root null; the lookups then return empty lists or null nodes and do not
  // fail.
  if (Trim(xml).empty()) return;
  FRoot = LoadXML(xml);
  EnsureQnSelection(FRoot);
}

std::string TSearchCatalogue::Title() const { return FRoot ? FRoot.GetAttribute("title") : std::string(); }

std::vector<TXMLNode> TSearchCatalogue::Fields() const {
  return Children(FirstChild(FRoot, "qn:searchfields"), "qn:searchfield");
}

std::vector<TXMLNode> TSearchCatalogue::Schemas() const {
  // The single schemas carry the same element name as the container around them.
  return Children(FirstChild(FRoot, "qn:schemas"), "qn:schemas");
}

TXMLNode TSearchCatalogue::FindField(const std::string& id) const { return FindById(Fields(), id); }

TXMLNode TSearchCatalogue::FindSchema(const std::string& id) const { return FindById(Schemas(), id); }

// ---- Classes ------------------------------------------------------------------------------------

void TSearchClassList::Build(const TSearchCatalogue& catalogue, bool visibilityMode, bool hasPermission) {
  FItems.clear();
  std::vector<TSearchListEntry> builtIn;
  std::vector<TSearchListEntry> fields;
  std::vector<TSearchListEntry> documents;
  // The two "any" entries exist whether or not the catalogue names them; without a matching field
  // their caption stays empty.
  TSearchListEntry anyDocument{"", IntToStr(SearchAnyDocumentId)};
  TSearchListEntry anyProfile{"", IntToStr(SearchAnyProfileId)};
  for (const TXMLNode& node : catalogue.Fields()) {
    if (visibilityMode && node.GetAttribute("schemafieldtypeid").empty()) continue;
    const std::string type = node.GetAttribute("type");
    const std::string name = node.GetAttribute("name");
    if (type == "profile") {
      anyProfile.Caption = name;
      continue;
    }
    const std::string idText = node.GetAttribute("id");
    int id = 0;
    // An id of -1 is treated like text that is no integer: a document with it is dropped, another
    // field gets NoIntegerId.
    const bool integer = ParseId(idText, id) && id != -1;
    if (type == "document" && integer && id == SearchAnyDocumentId) {
      anyDocument.Caption = name;
      continue;
    }
    if (type == "nosearch") continue;
    if (!integer) {
      if (type == "document") continue;
      id = NoIntegerId;
    }
    const TSearchListEntry entry{name, IntToStr(id)};
    // A document with a negative id matches neither branch and is left out; the "any document"
    // entry was taken earlier.
    if (id >= 0) {
      (type == "document" ? documents : fields).push_back(entry);
    } else if (type != "document") {
      builtIn.push_back(entry);
    }
  }
  SortByCaption(fields);
  SortByCaption(documents);

  TSearchClassItem fieldClass{"Fields", scField, false, builtIn};
  if (hasPermission && !visibilityMode) fieldClass.Entries.push_back({SSearchSeparator, ""});
  if (hasPermission) fieldClass.Entries.insert(fieldClass.Entries.end(), fields.begin(), fields.end());
  fieldClass.HasEntries = !fieldClass.Entries.empty();
  FItems.push_back(fieldClass);
  // Without permission the list ends here with the built-in fields alone; Find then returns null
  // for documents and profiles.
  if (!hasPermission) return;

  TSearchClassItem documentClass{"Documents", scDocument, true, {anyDocument, {SSearchSeparator, ""}}};
  documentClass.Entries.insert(documentClass.Entries.end(), documents.begin(), documents.end());
  FItems.push_back(documentClass);

  std::vector<TSearchListEntry> schemas;
  for (const TXMLNode& node : catalogue.Schemas()) schemas.push_back({node.GetAttribute("name"), node.GetAttribute("id")});
  SortByCaption(schemas);
  TSearchClassItem profileClass{"Profiles", scProfile, true, {anyProfile, {SSearchSeparator, ""}}};
  profileClass.Entries.insert(profileClass.Entries.end(), schemas.begin(), schemas.end());
  FItems.push_back(profileClass);
}

const TSearchClassItem* TSearchClassList::Find(int number) const {
  for (const TSearchClassItem& item : FItems)
    if (item.Number == number) return &item;
  return nullptr;
}

// ---- Row tables ---------------------------------------------------------------------------------

int SearchRowKindOf(int rowClass, const std::string& type, const std::string& fieldId) {
  // The class is decided before the type, so the type text has no influence on document and
  // profile rows. There a non-negative id means one particular document or schema, and anything
  // else means any of them.
  if (rowClass == scDocument) return IsNonNegativeId(fieldId) ? srkOneDocument : srkAnyDocument;
  if (rowClass == scProfile) return IsNonNegativeId(fieldId) ? srkOneProfile : srkAnyProfile;
  if (type == "check") return srkCheck;
  if (type == "date") return srkDate;
  if (type == "option" || type == "checklist") return srkOption;
  if (type == "decimal") return srkNumber;
  return srkText;
}

// The numbers are positions in SearchOperatorTypes. A date row gets 1 and 3, "is on" and "isn't
// on", where a text row gets 0 and 2, "is" and "isn't", although both pairs store "=" and "<>".
std::vector<int> SearchOperatorTypesFor(int rowClass, int kind, int subType) {
  if (rowClass == scDocument) return subType == sstExists ? std::vector<int>{0} : std::vector<int>{0, 6, 7, 8, 9, 10, 11};
  if (rowClass == scProfile) return {0, 2};
  switch (kind) {
    case srkCheck: return {0};
    case srkDate: return {1, 3, 6, 7, 8, 9, 10, 11};
    case srkOption: return {0, 2};
    case srkNumber: return {0, 2, 19, 20, 21, 22};
    default: return {0, 2, 12, 13, 14, 15, 16, 17};
  }
}

// The first entry is also the default, because ChooseSubType falls back to it.
std::vector<int> SearchSubTypesFor(int rowClass, const std::string& fieldId) {
  if (rowClass == scDocument) {
    if (IsNonNegativeId(fieldId)) return {sstExists, 2};
    return {2};
  }
  if (rowClass == scProfile) return {sstCompletionStatus, sstReviewStatus};
  return {};
}

// ---- Rows ---------------------------------------------------------------------------------------

int TSearchRow::OperatorType() const {
  // Only the offered types are searched, since the stored text alone is ambiguous: "<" is type 6,
  // "is before", in a date row and type 19, "is less than", in a number row. An empty or unoffered
  // operator gives -1.
  if (Operator.empty()) return -1;
  for (int type : OperatorTypes())
    if (SearchOperatorTypes[static_cast<size_t>(type)].Stored == Operator) return type;
  return -1;
}

void TSearchRow::ChooseField(const std::string& fieldId, const TSearchCatalogue& catalogue) {
  // The old operator has to be resolved before the field, type and kind change, because its
  // meaning depends on the list they offer. Going from text to number keeps "is" (0); going from
  // text to date clears it, as 0 is not offered there.
  const int previousOperator = OperatorType();
  FieldId = fieldId;
  // A schema id is not looked up among the search fields, so the type is set directly. For other
  // rows a field that the catalogue lacks leaves the previous type standing.
  if (Class == scProfile && IsNonNegativeId(fieldId)) {
    Type = "profile";
  } else if (const TXMLNode node = catalogue.FindField(fieldId)) {
    Type = node.GetAttribute("type");
  }
  Kind = SearchRowKindOf(Class, Type, FieldId);
  // The subtype comes before the operator because the operators of a document row depend on it.
  ChooseSubType(SubType);
  ChooseOperatorType(previousOperator);
}

// Keeps the wanted subtype if it is offered, otherwise takes the first one; rows without subtypes
// get 0.
void TSearchRow::ChooseSubType(int subType) {
  const std::vector<int> offered = SubTypes();
  if (offered.empty()) {
    SubType = 0;
  } else if (!Contains(offered, subType)) {
    SubType = offered.front();
  } else {
    SubType = subType;
  }
}

void TSearchRow::ChooseOperatorType(int operatorType) {
  const std::vector<int> offered = OperatorTypes();
  int chosen = -1;
  if (Contains(offered, operatorType)) {
    chosen = operatorType;
  } else if (operatorType >= 0 && operatorType < static_cast<int>(SearchOperatorTypes.size())) {
    const std::string caption = SearchOperatorTypes[static_cast<size_t>(operatorType)].Caption;
    for (int type : offered)
      if (caption == SearchOperatorTypes[static_cast<size_t>(type)].Caption) chosen = type;
  }
  // With no type chosen the operator becomes empty, which makes OperatorType return -1 and the row
  // incomplete.
  const char* stored = chosen >= 0 ? SearchOperatorTypes[static_cast<size_t>(chosen)].Stored : nullptr;
  Operator = stored ? stored : "";
}

TSearchValueControl TSearchRow::ValueControl() const {
  // A document row is a date row for any subtype but "exists", whatever its kind says.
  const bool dateRow = Kind == srkDate || (Class == scDocument && SubType != sstExists);
  if (Class == scProfile || (Class == scDocument && SubType == sstExists)) return TSearchValueControl::svcList;
  if (dateRow) {
    const int op = OperatorType();
    // The two "day(s) from today" operators need a number of days, so they get the spin box
    // instead of a date.
    return op == sotBeforeDays || op == sotAfterDays ? TSearchValueControl::svcSpin : TSearchValueControl::svcDate;
  }
  switch (Kind) {
    case srkCheck:
    case srkOption: return TSearchValueControl::svcList;
    case srkNumber: return TSearchValueControl::svcNumberEdit;
    default: return TSearchValueControl::svcEdit;
  }
}

std::vector<TSearchListEntry> TSearchRow::ValueList(const TSearchCatalogue& catalogue) const {
  if (Class == scProfile) {
    return SubType == sstReviewStatus ? StatusList(ReviewStatusCaptions) : StatusList(CompletionStatusCaptions);
  }
  if (Class == scDocument || Kind == srkCheck) return BooleanList();
  std::vector<TSearchListEntry> options;
  if (Kind == srkOption) {
    for (const TXMLNode& option : Children(catalogue.FindField(FieldId), "qn:searchfieldoption"))
      options.push_back({option.GetAttribute("value"), option.GetAttribute("id")});
  }
  return options;
}

int TSearchRow::ValueListIndex(const std::vector<TSearchListEntry>& list) const {
  if (Kind == srkCheck || (Class == scDocument && SubType == sstExists)) {
    // The boolean value is recognised in several spellings and gives the list position itself; the
    // size check covers a list shorter than two entries.
    const int index = SearchBooleanIndex(Value);
    return index < static_cast<int>(list.size()) ? index : -1;
  }
  // An option field keeps its choice in SelectedOptionId, and the remaining list rows keep theirs
  // in Value.
  const std::string& wanted = Kind == srkOption && Class == scField ? SelectedOptionId : Value;
  int number = 0;
  const bool integer = ParseId(wanted, number);
  for (size_t i = 0; i < list.size(); ++i) {
    int own = 0;
    // Equal text matches first of all, so ids that are no integers work too; the integer
    // comparison lets "3" match " 3".
    if (list[i].Id == wanted || (integer && ParseId(list[i].Id, own) && own == number)) return static_cast<int>(i);
  }
  return -1;
}

// An index outside the list clears the choice. An option field also empties Value, because its
// choice is held by id alone.
void TSearchRow::SetValueFromList(const std::vector<TSearchListEntry>& list, int index) {
  const bool chosen = index >= 0 && index < static_cast<int>(list.size());
  if (Class == scField && Kind == srkOption) {
    SelectedOptionId = chosen ? list[static_cast<size_t>(index)].Id : std::string();
    Value.clear();
  } else if (Class == scField && Kind == srkCheck) {
    // A check-box field keeps the caption itself.
    Value = chosen ? list[static_cast<size_t>(index)].Caption : std::string();
  } else {
    Value = chosen ? list[static_cast<size_t>(index)].Id : std::string();
  }
}

bool TSearchRow::IsComplete() const {
  // Either a value or an option id will do, but the operator must be one that the row currently
  // offers, not just any stored text.
  return !FieldId.empty() && OperatorType() >= 0 && (!Value.empty() || !SelectedOptionId.empty());
}

// An index out of range is ignored, so on an empty list the current row stays -1.
void TSearchRows::SetCurrent(int index) {
  if (index >= 0 && index < Count()) FCurrent = index;
}

int TSearchRows::InsertAfterCurrent() {
  if (!CanAdd()) return -1;
  // With no current row the new one goes to the end, otherwise directly below the current one. It
  // becomes current in both cases.
  const int index = FCurrent < 0 ? Count() : FCurrent + 1;
  FRows.insert(FRows.begin() + index, TSearchRow());
  FCurrent = index;
  return index;
}

// Loading uses this path: there is no CanAdd check, and only the first row appended to an empty
// list becomes current.
int TSearchRows::Append(TSearchRow row) {
  FRows.push_back(std::move(row));
  if (FCurrent < 0) FCurrent = 0;
  return Count() - 1;
}

bool TSearchRows::Delete(int index) {
  // The last remaining row cannot be deleted. After a deletion the row that moved up becomes
  // current, or the new last one: deleting index 2 of three rows makes index 1 current.
  if (Count() <= 1 || index < 0 || index >= Count()) return false;
  FRows.erase(FRows.begin() + index);
  FCurrent = std::min(index, Count() - 1);
  return true;
}

void TSearchRows::Clear() {
  FRows.clear();
  FCurrent = -1;
}

// ---- Layout -------------------------------------------------------------------------------------

TSearchColumn TSearchColumns::WideOperator() const {
  // Spans columns 1 and 2 with the gap between them. With lefts 31 and 55 and widths 21 and 23 the
  // result starts at 31 and is 47 wide.
  return {Columns[1].Left, Columns[2].Left + Columns[2].Width - Columns[1].Left};
}

TSearchColumns ComputeSearchColumns(int gridWidth) {
  constexpr std::array<int, 4> weights = {75, 55, 60, 70};
  constexpr int gap = 3;
  TSearchColumns result;
  // Clamped at zero so that a very narrow grid gives empty columns and no negative widths.
  int left = std::max(0, gridWidth - 2 * SearchRowButtonWidth - 39);
  int weightLeft = 75 + 55 + 60 + 70;
  int x = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    // Each width is a share of what is still left, so rounding never loses a pixel. For 100 pixels
    // the widths are 28, 21, 23 and 28, at 0, 31, 55 and 81, and the last column takes the whole
    // remainder.
    const int width = left * weights[i] / weightLeft;
    result.Columns[i] = {x, width};
    left -= width;
    weightLeft -= weights[i];
    x += width + gap;
  }
  result.Columns[4] = {x, SearchRowButtonWidth};
  result.Columns[5] = {x + SearchRowButtonWidth + gap, SearchRowButtonWidth};
  return result;
}

// ---- Values -------------------------------------------------------------------------------------

std::string SearchNumberValue(const std::string& text) {
  const std::string trimmed = Trim(text);
  double value = 0;
  // Keeps the trimmed text as typed, not a reformatted number; the form for the rule is made later
  // by SearchNumberForRule. Text that is no number becomes empty.
  return TryStrToFloat(trimmed, value) ? trimmed : std::string();
}

std::string SearchNumberForRule(const std::string& value) {
  double number = 0;
  if (TryStrToFloat(value, number)) return FloatToStrDot(number);
  // A value loaded from a rule keeps the rule's own form.
  Extended dotted = 0;
  return TryStrToFloatDot(value, dotted) ? FloatToStrDot(dotted) : std::string();
}

// The chosen day means local midnight, so the stored UTC value can fall on the day before: two
// hours east of UTC, the 10th is stored as 22:00 on the 9th.
std::string SearchDateValue(int year, int month, int day) {
  return DateTimeToISO(LocalToUTCDateTime(EncodeDate(year, month, day)));
}

int SearchBooleanIndex(const std::string& value) {
  // The translated caption is accepted beside "1" and "true" because SetValueFromList stores the
  // caption for a check-box field.
  if (value == "1" || SameText(value, "true") || value == SearchText(STrueCaption)) return 1;
  if (value == "0" || SameText(value, "false") || value == SearchText(SFalseCaption)) return 0;
  return -1;
}

// ---- The rule -----------------------------------------------------------------------------------

void SetRuleAttribute(const TXMLNode& element, const std::string& name, const std::string& value) {
  SetAttribute(element, name, value);
}

void TSearchRule::TakeAttributes(const std::string& ruleText) {
  std::string ruleType;
  // Text that starts with "qn" is the name of a root element and not XML. For it, or for empty
  // text, only the rule id is cleared; the name and group keep their values.
  if (!ruleText.empty() && ruleText.compare(0, 2, "qn") != 0) {
    const TXMLNode root = LoadXML(ruleText);
    RuleId = root.GetAttribute("ruleid");
    ruleType = root.GetAttribute("ruletypeid");
    Name = root.GetAttribute("name");
    RuleGroupId = root.GetAttribute("rulegroupid");
  } else {
    RuleId.clear();
  }
  if (ruleType.empty()) ruleType = "1";
  // An absent type counts as "1", and others than "0" and "1" are refused. RuleTypeId is assigned
  // only after this check, although the id, name and group of the rule have been taken by then.
  if (ruleType != "0" && ruleType != "1") throw EQuarnelError(SMissingCase);
  RuleTypeId = ruleType;
}

namespace {

// qn:search with one new field row, appended to the root.
void AppendNewSearch(const TXMLNode& root) {
  const TXMLNode search = AppendElement(root, "qn:search");
  SetAttribute(search, "searchtype", "all");
  const TXMLNode clause = AppendElement(AppendElement(search, "qn:searchclauses"), "qn:searchclause");
  SetAttribute(clause, "class", "1");
  // The field id makes Load report success for a new search; with no operator or value set, the
  // row starts out incomplete.
  SetAttribute(clause, "fieldid", IntToStr(SearchNewRuleFieldId));
  SetAttribute(clause, "type", "shorttext");
}

TXMLNode NewRoot(const std::string& rootName) {
  const TXMLNode root = LoadXML("<" + rootName + " xmlns:qn=\"quarnel-node-2.2\" />");
  EnsureQnSelection(root);
  return root;
}

}  // namespace

// Accepts either a rule's XML or a bare root name starting with "qn", from which a new rule is
// made with the type and group now in the members. Returns false only when the first clause has no
// fieldid attribute; a search without clauses gives true.
bool TSearchRule::Load(const std::string& text, const TSearchCatalogue& catalogue) {
  if (text.compare(0, 2, "qn") != 0) {
    FDocument = LoadXML(text);
    EnsureQnSelection(FDocument);
    // A bare qn:search is kept as it is and leaves RootName alone, so Build later wraps it in the
    // root name set before.
    if (FDocument.NodeName() != "qn:search") {
      RootName = FDocument.NodeName();
      SetAttribute(FDocument, "schematypeid", SchemaTypeId);
      if (!FirstChild(FDocument, "qn:search")) AppendNewSearch(FDocument);
    }
  } else {
    RootName = text;
    FDocument = NewRoot(text);
    SetAttribute(FDocument, "ruletypeid", RuleTypeId);
    SetAttribute(FDocument, "schematypeid", SchemaTypeId);
    SetAttribute(FDocument, "rulegroupid", RuleGroupId);
    AppendNewSearch(FDocument);
  }
  LoadRows(catalogue);
  const TXMLNode search = FDocument.NodeName() == "qn:search" ? FDocument : FirstChild(FDocument, "qn:search");
  const TXMLNode first = FirstChild(FirstChild(search, "qn:searchclauses"), "qn:searchclause");
  return !first || first.HasAttribute("fieldid");
}

void TSearchRule::LoadNew(const TSearchCatalogue& catalogue) {
  // The new rule belongs to no group. Passing RootName on creates a new document as long as that
  // name starts with "qn".
  RuleGroupId.clear();
  Load(RootName, catalogue);
}

void TSearchRule::LoadRows(const TSearchCatalogue& catalogue) {
  (void)catalogue;
  // The search may be the document's root or a child of it. If there is none, the node is null and
  // the rows simply end up empty.
  const TXMLNode search = FDocument.NodeName() == "qn:search" ? FDocument : FirstChild(FDocument, "qn:search");
  MatchAny = search && search.GetAttribute("searchtype") == "any";
  Rows.Clear();
  for (const TXMLNode& clause : Children(FirstChild(search, "qn:searchclauses"), "qn:searchclause")) {
    TSearchRow row;
    int rowClass = scField;
    // A missing or unreadable class falls back to a field row.
    row.Class = ParseId(clause.GetAttribute("class"), rowClass) ? rowClass : scField;
    row.Type = clause.GetAttribute("type");
    row.SubType = StrToIntDef(clause.GetAttribute("subtype"), 0);
    row.FieldId = clause.GetAttribute("fieldid");
    row.Operator = clause.GetAttribute("operator");
    row.Value = clause.GetAttribute("value");
    row.SelectedOptionId = clause.GetAttribute("selectedoptionid");
    // The kind is not stored in the rule, so it is derived once class, type and field id have been
    // read.
    row.Kind = SearchRowKindOf(row.Class, row.Type, row.FieldId);
    Rows.Append(std::move(row));
  }
  Rows.SetCurrent(0);
}

// True for a rule without rows, as there is nothing incomplete in it.
bool TSearchRule::AllRowsComplete() const {
  for (int i = 0; i < Rows.Count(); ++i)
    if (!Rows[i].IsComplete()) return false;
  return true;
}

TXMLNode TSearchRule::Build() {
  // Starts from an empty root, so attributes and elements of the loaded document that have no
  // member here are not carried over.
  const TXMLNode root = NewRoot(RootName.empty() ? std::string(SDefaultRuleRootName) : RootName);
  SetAttribute(root, "ruleid", RuleId);
  SetAttribute(root, "ruletypeid", RuleTypeId);
  SetAttribute(root, "name", Name);
  SetAttribute(root, "schematypeid", SchemaTypeId);
  SetAttribute(root, "rulegroupid", RuleGroupId);
  const TXMLNode search = AppendElement(root, "qn:search");
  SetAttribute(search, "searchtype", MatchAny ? "any" : "all");
  SetAttribute(search, "includeverified", IncludeVerified ? "1" : "0");
  SetAttribute(search, "includeunverified", IncludeUnverified ? "1" : "0");
  SetAttribute(search, "includerejected", IncludeRejected ? "1" : "0");
  SetAttribute(search, "received", "true");
  const TXMLNode clauses = AppendElement(search, "qn:searchclauses");
  for (int i = 0; i < Rows.Count(); ++i) {
    const TSearchRow& row = Rows[i];
    const TXMLNode clause = AppendElement(clauses, "qn:searchclause");
    SetAttribute(clause, "class", IntToStr(row.Class));
    SetAttribute(clause, "fieldid", row.FieldId);
    SetAttribute(clause, "type", row.Type);
    SetAttribute(clause, "operator", row.Operator);
    SetAttribute(clause, "subtype", IntToStr(row.SubType));
    // A clause gets either the option id or the value, never both, and the option id takes
    // precedence.
    if (!row.SelectedOptionId.empty()) {
      SetAttribute(clause, "selectedoptionid", row.SelectedOptionId);
    } else {
      // Only number fields are converted to the dotted form; an unreadable number is written as an
      // empty value.
      const bool number = row.Class == scField && row.Kind == srkNumber;
      SetAttribute(clause, "value", number ? SearchNumberForRule(row.Value) : row.Value);
    }
  }
  // The built rule replaces the loaded document, so the rule goes on from what was just built.
  FDocument = root;
  return root;
}
