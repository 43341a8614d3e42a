#pragma once
// The search rule editor's model: the operator, sub-type and value tables, the search-field
// catalogue the style sheet makes from the field definitions, the three row classes with their
// entries, the criteria rows with their kinds, lists and completeness, the column layout, and
// the rule XML built from the rows and loaded back into them. The frame binds controls to it.

#include <array>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* CompanySearchNamespace = "TFrameCompanySearch";
inline constexpr const char* SDefaultRuleRootName = "qn:suppliersearch";
inline constexpr const char* SSearchSeparator = "----------";
inline constexpr const char* SMissingCase = "Missing case";
inline constexpr const char* SRequiredFields =
    "_CRequiredFields|Must fill in all search fields before continuing.  Please, try again.";
inline constexpr const char* SInvalidValue = "CInvalidValue|%s is not a valid value";
inline constexpr const char* SWaitRetrievingInfo = "_CWaitRetrievingInfo|Retrieving Information from Server ...";
inline constexpr const char* SWaitCaption = "_CWaitCaption|Please Wait";
inline constexpr const char* SCaptionSearchRules = "_CCaptionSearchRules|Search Rules Editor";
inline constexpr const char* SCaptionCustomSearch = "_CCaptionCustomSearch|Custom Search";
inline constexpr const char* SDiscardWarn = "_CDiscardWarn|Discard changes?";
inline constexpr const char* SFalseCaption = "_CFalse|False";
inline constexpr const char* STrueCaption = "_CTrue|True";
inline constexpr const char* SVerifiedFields = "_CVerifiedFields|Verified Fields";
inline constexpr const char* SUnverifiedFields = "_CUnverifiedFields|Unverified Fields";
inline constexpr const char* SRejectedFields = "_CRejectedFields|Rejected Fields";

// The permission that opens documents and profiles and the fields beyond the built-in ones.
inline constexpr int SearchAllFieldsPermission = 1401;
inline constexpr int MaxSearchRows = 9;
inline constexpr int SearchRowHeight = 30;
inline constexpr int SearchRowButtonWidth = 33;
inline constexpr int SearchRowButtonHeight = 22;

// Row classes.
inline constexpr int scField = 1;
inline constexpr int scDocument = 2;
inline constexpr int scProfile = 3;

// Built-in catalogue entries.
inline constexpr int SearchNewRuleFieldId = -4;
inline constexpr int SearchAnyDocumentId = -11;
inline constexpr int SearchAnyProfileId = -12;

// Row kinds.
enum TSearchRowKind {
  srkText = 1, srkCheck = 2, srkDate = 3, srkOption = 4, srkNumber = 5,
  srkOneDocument = 6, srkAnyDocument = 7, srkOneProfile = 8, srkAnyProfile = 9
};

// Operator types: a caption literal and the text the rule stores (nullptr: none).
struct TSearchOperatorType {
  const char* Caption;
  const char* Stored;
};
extern const std::array<TSearchOperatorType, 23> SearchOperatorTypes;
inline constexpr int sotIsOn = 1;
inline constexpr int sotBeforeDays = 10;
inline constexpr int sotAfterDays = 11;
// Sub-type caption literals by number; 0 has none.
extern const std::array<const char*, 8> SearchSubTypeCaptions;
inline constexpr int sstExists = 1;
inline constexpr int sstCompletionStatus = 6;
inline constexpr int sstReviewStatus = 7;
extern const std::array<const char*, 3> CompletionStatusCaptions;
extern const std::array<const char*, 3> ReviewStatusCaptions;

// Translated in the editor's namespace.
std::string SearchText(const std::string& literal);

// One line of a drop-down: what it shows and what it keeps.
struct TSearchListEntry {
  std::string Caption;
  std::string Id;
  bool IsSeparator() const { return Caption == SSearchSeparator; }
};

// The catalogue: qn:searchfields/qn:searchfield (id, name, type, schemafieldtypeid, options)
// and qn:schemas/qn:schemas (id, name). Look-ups compare ids as integers.
class TSearchCatalogue {
public:
  TSearchCatalogue() = default;
  // An empty text gives an empty catalogue; a text that is no XML raises.
  explicit TSearchCatalogue(const std::string& xml);

  bool IsEmpty() const { return !FRoot; }
  const TXMLNode& Root() const { return FRoot; }
  std::string Title() const;
  TXMLNode FindField(const std::string& id) const;
  TXMLNode FindSchema(const std::string& id) const;
  std::vector<TXMLNode> Fields() const;
  std::vector<TXMLNode> Schemas() const;

private:
  TXMLNode FRoot;
};

class TSearchClassItem {
public:
  std::string Name;
  int Number = 0;
  bool HasEntries = false;
  std::vector<TSearchListEntry> Entries;
};

// Fields, Documents and Profiles; the last two only with the permission.
class TSearchClassList {
public:
  void Build(const TSearchCatalogue& catalogue, bool visibilityMode, bool hasPermission);
  // nullptr for a class that was not built.
  const TSearchClassItem* Find(int number) const;
  const std::vector<TSearchClassItem>& Items() const { return FItems; }

private:
  std::vector<TSearchClassItem> FItems;
};

int SearchRowKindOf(int rowClass, const std::string& type, const std::string& fieldId);
std::vector<int> SearchOperatorTypesFor(int rowClass, int kind, int subType);
std::vector<int> SearchSubTypesFor(int rowClass, const std::string& fieldId);

enum class TSearchValueControl { svcEdit, svcNumberEdit, svcDate, svcList, svcSpin };

// One criteria row.
class TSearchRow {
public:
  int Class = scField;
  int Kind = srkText;
  std::string FieldId;
  std::string Type;
  int SubType = 0;
  // The stored text of the chosen operator; empty for none.
  std::string Operator;
  std::string Value;
  std::string SelectedOptionId;
  bool RepaintPending = false;

  std::vector<int> SubTypes() const { return SearchSubTypesFor(Class, FieldId); }
  std::vector<int> OperatorTypes() const { return SearchOperatorTypesFor(Class, Kind, SubType); }
  // The offered operator type whose stored text is Operator; -1 when none.
  int OperatorType() const;
  // The chosen field: its id, the catalogue node's type ("profile" for a schema) and the kind;
  // then a sub-type and operator type that are still offered.
  void ChooseField(const std::string& fieldId, const TSearchCatalogue& catalogue);
  // Keeps the sub-type when offered, else the first offered (0 when none).
  void ChooseSubType(int subType);
  // Keeps the operator type when offered, else the one with the same caption, else none.
  void ChooseOperatorType(int operatorType);

  TSearchValueControl ValueControl() const;
  // The lines of a value list (svcList): booleans, statuses or the field's options.
  std::vector<TSearchListEntry> ValueList(const TSearchCatalogue& catalogue) const;
  // The line of ValueList that the stored value or option id selects; -1 when none.
  int ValueListIndex(const std::vector<TSearchListEntry>& list) const;
  // Stores the chosen line of ValueList as this row keeps it.
  void SetValueFromList(const std::vector<TSearchListEntry>& list, int index);
  bool IsComplete() const;
};

// The ordered rows (at most nine) and the current one.
class TSearchRows {
public:
  int Count() const { return static_cast<int>(FRows.size()); }
  TSearchRow& operator[](int index) { return FRows.at(static_cast<size_t>(index)); }
  const TSearchRow& operator[](int index) const { return FRows.at(static_cast<size_t>(index)); }
  int Current() const { return FCurrent; }
  void SetCurrent(int index);
  bool CanAdd() const { return Count() < MaxSearchRows; }
  // A new field row after the current one, made current; -1 when there are nine already.
  int InsertAfterCurrent();
  int Append(TSearchRow row);
  // Removes the row (not the only one); the row now at its index, or the last, becomes current.
  bool Delete(int index);
  void Clear();

private:
  std::vector<TSearchRow> FRows;
  int FCurrent = -1;
};

// The four value columns and the two buttons of a row of a grid of that width.
struct TSearchColumn {
  int Left = 0;
  int Width = 0;
};
struct TSearchColumns {
  std::array<TSearchColumn, 6> Columns;  // field, sub-type, operator, value, add, delete
  // The operator box when the sub-type box is hidden: from the sub-type column to the
  // operator column's end.
  TSearchColumn WideOperator() const;
};
TSearchColumns ComputeSearchColumns(int gridWidth);

// Number rows: the trimmed text when it is a number in the user's format, else empty; and the
// rule's form of it, with "." as separator.
std::string SearchNumberValue(const std::string& text);
std::string SearchNumberForRule(const std::string& value);
// A date value as the rule keeps it: local midnight of the day, as UTC ISO text.
std::string SearchDateValue(int year, int month, int day);
// 1 for "1", "true" (any case) or the True caption, 0 for "0", "false" or the False caption.
int SearchBooleanIndex(const std::string& value);

// The rule: its attributes, match and include flags and rows, loaded from rule XML or a bare
// root name, and built back into a rule document.
class TSearchRule {
public:
  // The attributes of the caller's rule text: rule, type, name and group; "Missing case" for a
  // rule type other than "0" or "1" (empty is "1").
  void TakeAttributes(const std::string& ruleText);
  // Rule XML or, for a text beginning with "qn", a root element name; the rows are rebuilt
  // from its clauses. False when the first clause has no fieldid (the caller starts anew).
  bool Load(const std::string& text, const TSearchCatalogue& catalogue);
  // A new one-row rule under the root name.
  void LoadNew(const TSearchCatalogue& catalogue);
  // The document made from the rows; it becomes the rule document.
  TXMLNode Build();
  bool AllRowsComplete() const;

  const TXMLNode& Document() const { return FDocument; }
  std::string Xml() const { return FDocument ? FDocument.Xml() : std::string(); }

  std::string RootName = SDefaultRuleRootName;
  std::string RuleId;
  std::string RuleTypeId = "1";
  std::string Name;
  std::string RuleGroupId;
  std::string SchemaTypeId = "1";
  bool MatchAny = false;
  bool IncludeVerified = true;
  bool IncludeUnverified = false;
  bool IncludeRejected = false;
  TSearchRows Rows;

private:
  void LoadRows(const TSearchCatalogue& catalogue);
  TXMLNode FDocument;
};

// Sets the attribute, or removes it for an empty value.
void SetRuleAttribute(const TXMLNode& element, const std::string& name, const std::string& value);
