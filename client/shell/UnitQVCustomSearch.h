#pragma once
// Stored searches: a tree of clause groups over one search element, each group combining its
// clauses and child groups with AND or OR, each clause comparing one field with a value through
// an operator. Modules derive their search and clause classes from these and register, under
// their clause element names, the chooser that picks the clause class of a stored element.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(ESearchOperatorError, EQuarnelError)

inline constexpr const char* SOperatorNotAvailable =
    "This operator is not available for this type of field. Please select a different operator.";

// Clause operator codes.
inline constexpr int soEquals = 0;
inline constexpr int soNotEquals = 1;
inline constexpr int soLessThan = 2;
inline constexpr int soLessOrEqual = 3;
inline constexpr int soGreaterThan = 4;
inline constexpr int soGreaterOrEqual = 5;
inline constexpr int soContains = 6;
inline constexpr int soNotContains = 7;
inline constexpr int soStartsWith = 8;
inline constexpr int soNotStartsWith = 9;
inline constexpr int soEndsWith = 10;
inline constexpr int soNotEndsWith = 11;
inline constexpr int soIsBlank = 12;
inline constexpr int soWithinNextDays = 13;
inline constexpr int soWithinPastDays = 14;

// Group operator codes.
inline constexpr int sgoAnd = 0;
inline constexpr int sgoOr = 1;

// A set over the operator codes 0-15, one bit per code.
using TSearchOperatorSet = uint16_t;
constexpr TSearchOperatorSet SearchOperatorBit(int code) {
  return static_cast<TSearchOperatorSet>(1u << code);
}
inline bool IsInOperatorSet(TSearchOperatorSet set, int code) {
  return code >= 0 && code <= 15 && (set & SearchOperatorBit(code)) != 0;
}

// Codes 0-7 and 12.
inline constexpr TSearchOperatorSet DefaultSearchOperators = 0x10FF;

class TQVSearchOperatorProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  // 0 when the attribute is absent.
  int GetOperator() const { return HasValue() ? GetAsInteger() : 0; }
  void SetOperator(int code) { SetAsInteger(code); }
};

class TQVSearchClauseOperatorProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  // 0 (AND) when the attribute is absent.
  int GetOperator() const { return HasValue() ? GetAsInteger() : 0; }
  void SetOperator(int code) { SetAsInteger(code); }
};

class TQVSearchClauseGroup;

// One condition. The base class has no element name of its own: a stored element of a kind no
// module registered is read as this class and keeps only its operator.
class TQVCustomSearchClause : public TQVDataObject {
  QV_DATA_OBJECT(TQVCustomSearchClause, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void CheckElementName() const override;

  // The typed property that holds the value compared with; nullptr in the base.
  virtual TQVProperty* ValueProperty() { return nullptr; }
  virtual int GetOperator();
  // Raises SOperatorNotAvailable for a code above 15 or outside AllowedOperators, leaving the
  // stored code as it was.
  virtual void SetOperator(int code);
  virtual TSearchOperatorSet AllowedOperators() { return DefaultSearchOperators; }
  // The LIKE pattern of the text under the clause's operator.
  virtual std::string ApplyWildcards(const std::string& text);
  // Rewrites the clause's time-zone offset from the moment of the call; clauses without one
  // do nothing.
  virtual void RefreshTimeZoneOffset() {}

  TQVSearchOperatorProperty& GetOperatorProperty() {
    return GetPropertyNoDefault<TQVSearchOperatorProperty>("operator");
  }

  // A new clause element of the class: inside the group's qn:searchclauses (made when missing)
  // when the parent is a clause group, else directly under the parent. The caller adds it to
  // the group's clause list.
  static std::unique_ptr<TQVCustomSearchClause> CreateNewClause(const TQVDataObjectClass& cls,
                                                                TQVDataObject& parent);
};

// Picks the clause class of a stored clause element, e.g. by a selecting attribute.
using TQVSearchClauseChooser = const TQVDataObjectClass& (*)(const TQVDataParser& node);

class TQVSearchClauseFactory {
public:
  // The chooser registered under the node's element name (compared exactly), or
  // TQVCustomSearchClause for an element without one.
  static const TQVDataObjectClass& GetClassForNode(const TQVDataParser& node);
  // At start-up, by each module for its clause element; the first registration of a name wins.
  static void RegisterChooser(std::string_view elementName, TQVSearchClauseChooser chooser);
  static bool HasChooser(std::string_view elementName);
};

class TQVSearchClauseList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSearchClauseList, TQVDataObjectList)

public:
  const TQVDataObjectClass& GetItemClassForNode(const TQVDataParser& itemParser,
                                                const TQVDataObjectClass& itemClass) const override;
  TQVCustomSearchClause& GetItem(int index) override { return ItemAs<TQVCustomSearchClause>(index); }
  TQVCustomSearchClause& GetClause(int index) { return GetItem(index); }
};

class TQVSearchClauseGroupList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSearchClauseGroupList, TQVDataObjectList)

public:
  // Not a covariant GetItem: the group class is declared after its list.
  TQVSearchClauseGroup& GetGroup(int index);
};

class TQVSearchClauseGroup : public TQVDataObject {
  QV_DATA_OBJECT(TQVSearchClauseGroup, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;

  TQVSearchClauseList& Clauses();
  TQVSearchClauseGroupList& ChildGroups();
  TQVSearchClauseOperatorProperty& OperatorProperty() {
    return GetPropertyNoDefault<TQVSearchClauseOperatorProperty>("operator");
  }
  int GetOperator() { return OperatorProperty().GetOperator(); }
  void SetOperator(int code) { OperatorProperty().SetOperator(code); }

  // A new clause of the class, appended inside qn:searchclauses and added to Clauses.
  TQVCustomSearchClause& AddClause(const TQVDataObjectClass& cls);
  // A new child group, appended and added to ChildGroups.
  TQVSearchClauseGroup& AddChildGroup();

private:
  std::unique_ptr<TQVSearchClauseList> FClauses;
  std::unique_ptr<TQVSearchClauseGroupList> FChildGroups;
};

class TQVCustomSearch : public TQVDataObject {
  QV_DATA_OBJECT(TQVCustomSearch, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  // The element's text after RefreshTimeZoneOffsets.
  std::string GetXML() const override;

  // Every clause of every group, depth first, refreshes its time-zone offset.
  virtual void RefreshTimeZoneOffsets();

  // The first qn:searchclausegroup, appended when the element has none.
  TQVSearchClauseGroup& RootGroup();

private:
  std::unique_ptr<TQVSearchClauseGroupList> FRootGroups;
};

// The shell's search classes for the data-object registry (the start-up hub calls it).
void RegisterSearchDataObjects();
