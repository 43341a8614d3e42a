#pragma once
// The rules of a calculated metric as their windows edit them: the checks of the rule dialog,
// the ordered rule list (add, duplicate, delete, move, renumber), the import of rule rows and
// the export of the rules to a workbook.

#include <string>
#include <vector>

class TFrameQVImportFieldList;
class TFrameQVImportRecord;
class TQVScorecardMetricDefinition;
class TQVScorecardMetricDefinitionRule;

inline constexpr const char* SErrorInvalidRuleVariableName = "_CErrorInvalidFieldName|The variable \"%s\" is not a valid field name.";
inline constexpr const char* SErrorConditionFormulaInvalid =
    "_CErrorConditionFormulaInvalid|The condition is invalid.  Please enter a valid field name or formula and try again.";
inline constexpr const char* SErrorConditionValueFormulaInvalid =
    "_CErrorConditionValueFormulaInvalid|The condition value is invalid.  Please enter a valid field name or formula and "
    "try again.";
inline constexpr const char* SErrorResultVariableInvalid =
    "_CErrorResultVariableInvalid|The effect field name is invalid.  Please enter a valid field name or formula and try "
    "again.";
inline constexpr const char* SErrorResultFormulaInvalid =
    "_CErrorResultFormulaInvalid|The effect value is invalid.  Please enter a valid field name or formula and try again.";
inline constexpr const char* SPromptDeleteMetricRule = "_CPromptDelete|Are you sure you would like to delete the selected rule?";
inline constexpr const char* SExportRulesFilter =
    "_CExportFilter|Excel 2007 Files (*.xlsx)|*.xlsx|Excel 2000 Files (*.xls)|*.xls";
inline constexpr const char* SRulePropertiesNamespace = "TFormQVScorecardCalculatedMetricRuleProperties";
inline constexpr const char* SRulesImportNamespace = "TFormQVScorecardCalculatedMetricRulesImport";

// The formula check of the rule dialog: empty when the text is a formula whose variables are
// valid names, else the message.
std::string CheckRuleFormula(const std::string& text);
// "%" + a valid name + "%".
bool IsDelimitedVariableName(const std::string& text);

// The rule dialog's OK checks in order, on a rule that already took the edits; raises the first.
void ValidateEditedRule(TQVScorecardMetricDefinitionRule& rule);

// The live rules of a definition in list order, as the grid shows them.
class TCalculatedMetricRuleList {
public:
  explicit TCalculatedMetricRuleList(TQVScorecardMetricDefinition& definition) : FDefinition(definition) {}

  // Every rule not deleted, by sort order, renumbered.
  void Fill();
  int Count() const { return static_cast<int>(FRows.size()); }
  TQVScorecardMetricDefinitionRule* RuleAt(int row) const;
  // Row i gets sort order i + 1.
  void Renumber();
  // A new rule in the definition's list (not yet a row).
  TQVScorecardMetricDefinitionRule& NewRule();
  // Takes a rule NewRule made away again.
  void DiscardRule(TQVScorecardMetricDefinitionRule& rule);
  // Puts the rule's row after the row (at the end for -1) and renumbers; the new row.
  int InsertRow(TQVScorecardMetricDefinitionRule& rule, int after);
  // A copy of the rule's XML without its id, right below it; the new row.
  int Duplicate(int row, const std::string& editedXml);
  // A rule the service knows is flagged deleted, a new one leaves the list; no renumbering.
  void Delete(int row);
  bool CanMoveUp(int row) const { return row > 0 && row < Count(); }
  bool CanMoveDown(int row) const { return row >= 0 && row < Count() - 1; }
  // Swaps with the neighbour and renumbers both; the moved row's new place.
  int MoveUp(int row);
  int MoveDown(int row);

private:
  void Number(int row);
  TQVScorecardMetricDefinition& FDefinition;
  std::vector<TQVScorecardMetricDefinitionRule*> FRows;
};

// The import: the fields offered for mapping, and one row taken into the working copy (false:
// refused; a failed check raises its message).
void AddRuleImportFields(TFrameQVImportFieldList& fields);
bool ImportRuleRecord(TQVScorecardMetricDefinition& workingCopy, const TFrameQVImportRecord& record);

// The rules written to a workbook through the rules style sheet (an existing file is replaced).
void ExportRulesToFile(TQVScorecardMetricDefinition& definition, const std::string& fileName);
