#pragma once
// Calculated metrics of the subdomain: a definition names a variable, a formula over other
// metrics' variables (written between "%" signs) and an ordered list of if-then rules that set
// variables before the formula is evaluated.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaStatusProperties.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EQVMetricDefinitionError, EQuarnelError)

inline constexpr const char* SErrorInvalidMetricName =
    "_CErrorInvalidName|The name \"%s\" is invalid.  The name must be alphanumeric and must begin with a letter.  "
    "Please try again.";
inline constexpr const char* SErrorNoMetricPrompt =
    "_CErrorNoMetricPrompt|The Prompt field is required.  Please enter a prompt and try again.";
inline constexpr const char* SErrorFormulaRequired = "_CErrorFormulaRequired|A formula is required.  Please try again.";
inline constexpr const char* SErrorMetricDefinitionFieldNameAlreadyExists =
    "_CErrorMetricDefinitionFieldNameAlreadyExists|A metric with this same name already exists.  Please try again.";
inline constexpr const char* SErrorMetricFieldNameAlreadyExists =
    "_CErrorMetricFieldNameAlreadyExists|A metric with this same name already exists.  Please try again.";
inline constexpr const char* SErrorRuleNoMetricDefinitionID =
    "_CErrorRuleNoMetricDefinitionID|No metric definition ID has been defined.  Please try again.";
inline constexpr const char* SErrorRuleNoSortOrder = "_CErrorRuleNoSortOrder|No sort order has been defined.  Please try again.";
inline constexpr const char* SErrorRuleNoConditionFormula =
    "_CErrorRuleNoConditionFormula|No condition has been defined.  Please try again.";
inline constexpr const char* SErrorRuleNoOperator =
    "_CErrorRuleNoOperator|No condition operator has been defined.  Please try again.";
inline constexpr const char* SErrorRuleNoConditionValueFormula =
    "_CErrorRuleNoConditionValueFormula|No condition value has been defined.  Please try again.";
inline constexpr const char* SErrorRuleNoResultVariable =
    "_CErrorRuleNoResultVariable|No effect field value has been defined.  Please try again.";
inline constexpr const char* SErrorRuleNoResultFormula =
    "_CErrorRuleNoResultFormula|No effect value has been defined.  Please try again.";
inline constexpr const char* SErrorRuleInvalidResultVariable =
    "_CErrorRuleInvalidResultVariable|The result variable is invalid.  Please try again.";
inline constexpr const char* SErrorInvalidOperator = "_CErrorInvalidOperator|The value \"%s\" is not a valid rule operator.";
inline constexpr const char* SFormatRuleText = "_CFormatRuleText|If %s %s%s, then set %s = %s";

// Rule operators.
inline constexpr int roEqual = 0;
inline constexpr int roNotEqual = 1;
inline constexpr int roGreater = 2;
inline constexpr int roGreaterOrEqual = 3;
inline constexpr int roLess = 4;
inline constexpr int roLessOrEqual = 5;
inline constexpr int roIsUndefined = 6;

// Formula types.
inline constexpr int mftCustom = 0;
inline constexpr int mftWeightedAverage = 1;

class TQVScorecardMetricDefinitionRuleOperatorProperty : public TQVSchemaStatusProperty {
public:
  using TQVSchemaStatusProperty::TQVSchemaStatusProperty;
  // Empty when the attribute is absent, whatever the default.
  std::string GetDisplayText() const override;
  // Empty clears; otherwise one of the seven display texts exactly, else raises and keeps the value.
  void SetAsText(std::string_view text);

protected:
  std::span<const char* const> Literals() const override;
};

class TQVScorecardMetricFormulaTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

class TQVScorecardMetricDefinitionRule : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardMetricDefinitionRule, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetScorecardMetricDefinitionRuleID(); }
  bool Validate() override;
  // "If <condition> <operator>[ <value>], then set <variable> = <result>", translated.
  std::string GetRuleText();

  TQVIDProperty& GetScorecardMetricDefinitionRuleID() {
    return GetPropertyNoDefault<TQVIDProperty>("scorecardmetricdefinitionruleid");
  }
  TQVForeignIDProperty& GetScorecardMetricDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardmetricdefinitionid");
  }
  TQVIntegerProperty& GetSortOrder() { return GetPropertyNoDefault<TQVIntegerProperty>("sortorder"); }
  TQVStringProperty& GetConditionFormula() { return GetPropertyNoDefault<TQVStringProperty>("conditionformula"); }
  TQVScorecardMetricDefinitionRuleOperatorProperty& GetConditionOperator() {
    return GetProperty<TQVScorecardMetricDefinitionRuleOperatorProperty>("conditionoperator", 0);
  }
  TQVStringProperty& GetConditionValueFormula() {
    return GetPropertyNoDefault<TQVStringProperty>("conditionvalueformula");
  }
  TQVStringProperty& GetResultVariable() { return GetPropertyNoDefault<TQVStringProperty>("resultvariable"); }
  TQVStringProperty& GetResultFormula() { return GetPropertyNoDefault<TQVStringProperty>("resultformula"); }
  TQVBooleanProperty& GetIsTemporary() { return GetProperty<TQVBooleanProperty>("istemporary", false); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVScorecardMetricDefinitionRuleList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardMetricDefinitionRuleList, TQVDataObjectList)
public:
  TQVScorecardMetricDefinitionRule& GetItem(int index) override { return ItemAs<TQVScorecardMetricDefinitionRule>(index); }
};

class TQVScorecardMetricDefinitionRules : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardMetricDefinitionRules, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetScorecardMetricDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardmetricdefinitionid");
  }
  TQVScorecardMetricDefinitionRuleList& GetItems() { return GetItemsAs<TQVScorecardMetricDefinitionRuleList>(); }
  // The definition's id and the next sort order.
  TQVScorecardMetricDefinitionRule& AddRule();
  // Over every rule, deleted and temporary ones included; 0 when none is above 0.
  int GetMaxSortOrder();
  // Every rule by ascending sort order; ties come in no defined order.
  std::vector<TQVScorecardMetricDefinitionRule*> GetSortedRules();
  // Removes the elements of the generated rules (they are not flagged).
  void RemoveTemporaryRules();
};

class TQVScorecardMetricDefinition : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardMetricDefinition, TQVDataObject)
public:
  ~TQVScorecardMetricDefinition() override;
  TQVIDProperty* GetIDProperty() override { return &GetScorecardMetricDefinitionID(); }
  void ClearCache() override;
  bool Validate() override;

  TQVIDProperty& GetScorecardMetricDefinitionID() {
    return GetPropertyNoDefault<TQVIDProperty>("scorecardmetricdefinitionid");
  }
  TQVStringProperty& GetFieldName() { return GetPropertyNoDefault<TQVStringProperty>("fieldname"); }
  TQVHTMLProperty& GetDisplayName() { return GetPropertyNoDefault<TQVHTMLProperty>("displayname"); }
  TQVStringProperty& GetFormula() { return GetPropertyNoDefault<TQVStringProperty>("formula"); }
  TQVScorecardMetricFormulaTypeProperty& GetFormulaTypeID() {
    return GetProperty<TQVScorecardMetricFormulaTypeProperty>("formulatypeid", mftWeightedAverage);
  }
  TQVFloatProperty& GetMinimumValue() { return GetPropertyNoDefault<TQVFloatProperty>("minimumvalue"); }
  TQVFloatProperty& GetMaximumValue() { return GetPropertyNoDefault<TQVFloatProperty>("maximumvalue"); }
  TQVBooleanProperty& GetIsEnabled() { return GetProperty<TQVBooleanProperty>("isenabled", true); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

  TQVScorecardMetricDefinitionRules& GetRules();
  // The formula uses "%name%", ignoring case.
  bool UsesVariable(std::string_view name);
  void RemoveTemporaryRules() { GetRules().RemoveTemporaryRules(); }
  // A weighted average's generated rules: each metric allowed to opt out that has no value
  // counts as 0 and sets its "OptedOut" variable to 1. Custom formulas get none.
  void RebuildOptOutRules();

  static bool IsValidFieldName(std::string_view name);

private:
  std::unique_ptr<TQVScorecardMetricDefinitionRules> FRules;
};

class TQVScorecardMetricDefinitionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardMetricDefinitionList, TQVDataObjectList)
public:
  TQVScorecardMetricDefinition& GetItem(int index) override { return ItemAs<TQVScorecardMetricDefinition>(index); }
};

class TQVScorecardMetricDefinitions : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardMetricDefinitions, TQVDataObjectListParent)
public:
  TQVScorecardMetricDefinitionList& GetItems() { return GetItemsAs<TQVScorecardMetricDefinitionList>(); }
  TQVScorecardMetricDefinition& AddDefinition();
  // The first, deleted ones included, whose name equals ignoring case.
  TQVScorecardMetricDefinition* FindByFieldName(std::string_view name);
  TQVScorecardMetricDefinition* FindByID(std::string_view id);
  bool IsVariableUsed(std::string_view name, bool includeDisabled);
  // Every occurrence of "%old%", ignoring case, becomes "%new%"; the number of definitions changed.
  int RenameVariable(std::string_view oldName, std::string_view newName);
  // Every weighted average using the variable divides it by the new maximum; the number changed.
  int SetVariableMaximumValue(std::string_view name, Extended maximum);
  // Raise on a name another live metric has; nothing for a null definition.
  void ValidateDefinitionName(TQVScorecardMetricDefinition* definition, TQVSchemaFieldDefinitions& inputMetrics);
  void ValidateInputMetricName(TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions& inputMetrics);

  static std::string_view VariableDelimiter() { return "%"; }
  static bool IsVariable(std::string_view text);
  static std::string StripVariable(std::string_view text);
  static std::string WrapVariable(std::string_view name);
};
