#pragma once
// The search grid's own model: search contexts holding typed search fields, and a tree of
// clause groups and clauses. It is independent of the stored searches; the converters of the
// modules translate between the two. Operators here are grid numbers: 0 means none chosen, n
// (1-15) is the stored clause operator n - 1.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

class TQVDataObject;

QUARNEL_DECLARE_ERROR(ESearchGridError, EQuarnelError)

inline constexpr const char* SErrorGroupHasNoChildren =
    "This search clause group has no children.  At least one child clause or group is required for each group.  "
    "Please try again.";
inline constexpr const char* SErrorNoSearchContext =
    "No search context is specified for this clause.  Please specify the search context and try again.";
inline constexpr const char* SErrorNoSearchField =
    "No search field is specified for this clause.  Please specify the search field and try again.";
inline constexpr const char* SErrorNoOperator =
    "No operator is specified for this clause.  Please specify the operator and try again.";
inline constexpr const char* SErrorInvalidClauseValue =
    "The value \"%s\" is invalid for the field \"%s\". Please correct the value and try again.";
inline constexpr const char* SErrorInvalidOperatorForField =
    "The specified operator is invalid for this type of field.  Please try again.";
inline constexpr const char* SErrorInvalidValueForField = "The value \"%s\" is invalid for the field \"%s\".";

// Grid operator numbers.
inline constexpr int goNone = 0;
inline constexpr int goEquals = 1;
inline constexpr int goIsBlank = 13;
inline constexpr int goWithinNextDays = 14;
inline constexpr int goWithinPastDays = 15;

// Group operators of the grid.
inline constexpr int ggoMatchAny = 0;
inline constexpr int ggoMatchAll = 1;

extern const std::array<const char*, 16> OperatorCaptions;
extern const std::array<const char*, 2> GroupOperatorCaptions;

// A set over the grid operator numbers 0-15.
using TGridOperatorSet = uint16_t;

// ---- Fields -----------------------------------------------------------------------------------------

class TSearchField {
public:
  TSearchField(std::string name, TQVDataObject* dataObject) : FName(std::move(name)), FDataObject(dataObject) {}
  virtual ~TSearchField() = default;
  TSearchField(const TSearchField&) = delete;
  TSearchField& operator=(const TSearchField&) = delete;

  // A new field of the same class.
  virtual std::unique_ptr<TSearchField> Create(const std::string& name, TQVDataObject* dataObject) const = 0;
  virtual void Assign(const TSearchField& source);
  virtual const std::string& GetName() const { return FName; }
  virtual void SetName(const std::string& name) { FName = name; }
  // The custom-field definition or the template clause the field stands for; not owned.
  virtual TQVDataObject* GetDataObject() const { return FDataObject; }
  virtual void SetDataObject(TQVDataObject* dataObject) { FDataObject = dataObject; }
  virtual TGridOperatorSet AllowedOperators() const = 0;
  bool IsOperatorAllowed(int op) const { return op >= 0 && op <= 15 && (AllowedOperators() & (1u << op)) != 0; }
  virtual bool IsValidValue(const std::string&) const { return true; }
  virtual std::string DisplayValue(const std::string& text, int) const { return text; }

private:
  std::string FName;
  TQVDataObject* FDataObject;
};

// The field classes declare their virtual constructor with this.
#define SEARCH_FIELD_CLASS(ThisClass, ParentClass)                                                          \
public:                                                                                                     \
  using ParentClass::ParentClass;                                                                           \
  std::unique_ptr<TSearchField> Create(const std::string& name, TQVDataObject* dataObject) const override { \
    return std::make_unique<ThisClass>(name, dataObject);                                                   \
  }

class TSearchFieldText : public TSearchField {
  SEARCH_FIELD_CLASS(TSearchFieldText, TSearchField)
  TGridOperatorSet AllowedOperators() const override { return 0x3F86; }
};

// Numbers are read with the locale's decimal separator, as the spin editor writes them.
class TSearchFieldNumber : public TSearchField {
  SEARCH_FIELD_CLASS(TSearchFieldNumber, TSearchField)
  TGridOperatorSet AllowedOperators() const override { return 0x207E; }
  bool IsValidValue(const std::string& text) const override;
};

class TSearchFieldID : public TSearchFieldNumber {
  SEARCH_FIELD_CLASS(TSearchFieldID, TSearchFieldNumber)
  TGridOperatorSet AllowedOperators() const override { return 0x2; }
};

// Values are date serials, or day counts for the "within" operators.
class TSearchFieldDate : public TSearchField {
  SEARCH_FIELD_CLASS(TSearchFieldDate, TSearchField)
  TGridOperatorSet AllowedOperators() const override { return 0xE07E; }
  bool IsValidValue(const std::string& text) const override;
  std::string DisplayValue(const std::string& text, int op) const override;
};

class TSearchFieldDocumentEffectiveDate : public TSearchFieldDate {
  SEARCH_FIELD_CLASS(TSearchFieldDocumentEffectiveDate, TSearchFieldDate)
};

class TSearchFieldDocumentExpirationDate : public TSearchFieldDate {
  SEARCH_FIELD_CLASS(TSearchFieldDocumentExpirationDate, TSearchFieldDate)
};

class TSearchFieldDocumentFileName : public TSearchFieldText {
  SEARCH_FIELD_CLASS(TSearchFieldDocumentFileName, TSearchFieldText)
};

class TSearchFieldBit : public TSearchField {
  SEARCH_FIELD_CLASS(TSearchFieldBit, TSearchField)
  TGridOperatorSet AllowedOperators() const override { return 0x2006; }
  bool IsValidValue(const std::string& text) const override { return text == "1" || text == "0"; }
};

class TSearchFieldOptionListBase : public TSearchField {
public:
  using TSearchField::TSearchField;
  void Assign(const TSearchField& source) override;
  // The caption of the option whose value equals the text (case-insensitive), else empty.
  std::string DisplayValue(const std::string& text, int op) const override;

  void AddOption(const std::string& value, const std::string& caption);
  int OptionCount() const { return static_cast<int>(FValues.size()); }
  const std::string& OptionCaption(int index) const { return FCaptions.at(static_cast<size_t>(index)); }
  const std::string& OptionValue(int index) const { return FValues.at(static_cast<size_t>(index)); }
  // The value of the first option of that caption (case-insensitive), or empty.
  std::string OptionValueOfCaption(const std::string& caption) const;
  const std::vector<std::string>& OptionCaptions() const { return FCaptions; }

private:
  std::vector<std::string> FValues;
  std::vector<std::string> FCaptions;
};

class TSearchFieldOptionListSingle : public TSearchFieldOptionListBase {
  SEARCH_FIELD_CLASS(TSearchFieldOptionListSingle, TSearchFieldOptionListBase)
  TGridOperatorSet AllowedOperators() const override { return 0x2006; }
};

class TSearchFieldOptionListSingleNoBlank : public TSearchFieldOptionListBase {
  SEARCH_FIELD_CLASS(TSearchFieldOptionListSingleNoBlank, TSearchFieldOptionListBase)
  TGridOperatorSet AllowedOperators() const override { return 0x6; }
};

class TSearchFieldOptionListMultiple : public TSearchFieldOptionListBase {
  SEARCH_FIELD_CLASS(TSearchFieldOptionListMultiple, TSearchFieldOptionListBase)
  TGridOperatorSet AllowedOperators() const override { return 0x2180; }
};

// Fields keyed by name, owned.
class TSearchFieldList {
public:
  TSearchField& AddField(std::unique_ptr<TSearchField> field);
  // Case-insensitive; nullptr when absent.
  TSearchField* FieldByName(const std::string& name) const;
  TSearchField& FieldAt(int index) const { return *FFields.at(static_cast<size_t>(index)); }
  int IndexOfField(const TSearchField* field) const;
  int Count() const { return static_cast<int>(FFields.size()); }
  void Clear() { FFields.clear(); }
  // New fields of the same classes, through their virtual constructor, then Assign.
  void Assign(const TSearchFieldList& source);

private:
  std::vector<std::unique_ptr<TSearchField>> FFields;
};

class TSearchContext {
public:
  explicit TSearchContext(std::string name) : FName(std::move(name)) {}
  const std::string& Name() const { return FName; }
  TSearchFieldList& Fields() { return FFields; }
  const TSearchFieldList& Fields() const { return FFields; }
  void Assign(const TSearchContext& source);

private:
  std::string FName;
  TSearchFieldList FFields;
};

class TSearchContextList {
public:
  TSearchContext& AddContext(const std::string& name);
  TSearchContext* ContextByName(const std::string& name) const;
  TSearchContext& ContextAt(int index) const { return *FContexts.at(static_cast<size_t>(index)); }
  int Count() const { return static_cast<int>(FContexts.size()); }
  void Clear() { FContexts.clear(); }
  void Assign(const TSearchContextList& source);

private:
  std::vector<std::unique_ptr<TSearchContext>> FContexts;
};

// ---- Clauses and groups --------------------------------------------------------------------------

class TSearchClause {
public:
  TSearchContext* Context() const { return FContext; }
  TSearchField* Field() const { return FField; }
  int Operator() const { return FOperator; }
  const std::string& Value() const { return FValue; }

  std::string ContextName() const { return FContext ? FContext->Name() : std::string(); }
  std::string FieldName() const { return FField ? FField->GetName() : std::string(); }
  std::string OperatorCaption() const;
  std::string DisplayValue() const;

  void SetContext(TSearchContext* context) { FContext = context; }
  void SetField(TSearchField* field) { FField = field; }
  // Refuses an operator the clause's field does not allow (0 always passes).
  void SetOperator(int op);
  // Refuses a non-empty value the clause's field rejects.
  void SetValue(const std::string& text);
  // Raises the first problem of the clause.
  void Validate() const;
  void Assign(const TSearchClause& source);

private:
  TSearchContext* FContext = nullptr;
  TSearchField* FField = nullptr;
  uint8_t FOperator = goNone;
  std::string FValue;
};

class TSearchClauseGroup {
public:
  explicit TSearchClauseGroup(int op) : FOperator(op), FDefaultOperator(op) {}

  int Operator() const { return FOperator; }
  int DefaultOperator() const { return FDefaultOperator; }
  void SetOperator(int op) { FOperator = op; }
  std::string OperatorCaption() const;

  int ClauseCount() const { return static_cast<int>(FClauses.size()); }
  TSearchClause& Clause(int index) const { return *FClauses.at(static_cast<size_t>(index)); }
  int GroupCount() const { return static_cast<int>(FGroups.size()); }
  TSearchClauseGroup& Group(int index) const { return *FGroups.at(static_cast<size_t>(index)); }
  bool IsEmpty() const { return FClauses.empty() && FGroups.empty(); }

  TSearchClause& AddClause();
  // A child group with this group's default operator.
  TSearchClauseGroup& AddGroup();
  // Remove and free; false when the item is not a direct child.
  bool RemoveClause(const TSearchClause* clause);
  bool RemoveGroup(const TSearchClauseGroup* group);
  void Clear();
  // Raises the first problem: an empty group, then child groups, then clauses.
  void Validate() const;
  void Assign(const TSearchClauseGroup& source);

  // Every clause of the tree, this group's first, then its child groups' depth first.
  template <class F>
  void ForEachClause(F&& f) const {
    for (const auto& clause : FClauses) f(*clause);
    for (const auto& group : FGroups) group->ForEachClause(f);
  }

private:
  int FOperator;
  int FDefaultOperator;
  std::vector<std::unique_ptr<TSearchClause>> FClauses;
  std::vector<std::unique_ptr<TSearchClauseGroup>> FGroups;
};

class TSearch {
public:
  explicit TSearch(int rootOperator) : FRootGroup(std::make_unique<TSearchClauseGroup>(rootOperator)) {}
  TSearch(const TSearch&) = delete;
  TSearch& operator=(const TSearch&) = delete;

  TSearchClauseGroup& RootGroup() const { return *FRootGroup; }
  TSearchContextList& Contexts() { return FContexts; }
  const TSearchContextList& Contexts() const { return FContexts; }
  // A deep copy whose clauses point into this search's own contexts (by context and field name).
  void Assign(const TSearch& source);

private:
  std::unique_ptr<TSearchClauseGroup> FRootGroup;
  TSearchContextList FContexts;
};
