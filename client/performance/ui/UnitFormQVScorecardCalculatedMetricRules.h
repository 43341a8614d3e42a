/*
 * Lets a user edit the rules of a calculated metric through three windows and a grid controller.
 * The windows own what they edit through a unique_ptr, while the metric and field catalogues are
 * raw pointers that stay with the caller and must outlive the window's use of them. A caller
 * passes its objects to Execute, which reports acceptance as a bool, and then takes the result
 * from GetRules or GetRule. Inside the rules window, the actions work by row number through the
 * grid controller, which maps a row to its rule and hands ordering questions to the rule list.
 */
#pragma once
// "Calculated Metric Rules": a calculated metric's ordered rules with add, edit, delete,
// duplicate, move, import and export, on a working copy; "Rule Properties" edits one rule with
// live checks and an insert-field menu; "Import Metric Rules" reads rules from a file.

#include <memory>
#include <string>

#include "client/performance/UnitCalculatedMetricRuleEditing.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolBar;
class TButton;
class TFrameQVImport;
class TQVScorecardMetricDefinition;
class TQVScorecardMetricDefinitionRule;
class TQVScorecardMetricDefinitionRules;
class TQVScorecardMetricDefinitions;
class TQVSchemaFieldDefinitions;

// The grid controller: each row carries its rule.
class TCalculatedMetricRuleGridHelper {
public:
  // The grid is borrowed and FList starts out null, so the helper has nothing to move until it has
  // been given a definition.
  explicit TCalculatedMetricRuleGridHelper(QTableWidget* grid) : FGrid(grid) {}
  void Bind(TQVScorecardMetricDefinition* definition, TQVSchemaFieldDefinitions* fieldDefinitions,
            TQVScorecardMetricDefinitions* metricDefinitions);
  void Fill();
  // The result is a plain pointer into the rules being edited and belongs to them; null means that
  // the row has no rule.
  TQVScorecardMetricDefinitionRule* RuleAt(int row) const;
  void AddRule();
  void EditRule(int row);
  void DuplicateRule(int row);
  void DeleteRule(int row, bool confirm);
  // A row can be deleted exactly when it carries a rule, so an out-of-range row depends on RuleAt
  // answering null.
  bool CanDelete(int row) const { return RuleAt(row) != nullptr; }
  // The test of FList comes first, so before a list exists the answer is false instead of a null
  // dereference. CanMoveDown follows the same pattern.
  bool CanMoveUp(int row) const { return FList && FList->CanMoveUp(row); }
  void MoveUp(int row);
  bool CanMoveDown(int row) const { return FList && FList->CanMoveDown(row); }
  void MoveDown(int row);
  void Renumber();
  void Import();
  void Export();
  bool ExportToFile(const std::string& name);
  int RowCount() const;

private:
  void ShowRows(int selected);
  // Not owned, like the three pointers below it; only the rule list further down is destroyed with
  // the helper.
  QTableWidget* FGrid;
  TQVScorecardMetricDefinition* FDefinition = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
  std::unique_ptr<TCalculatedMetricRuleList> FList;
};

class TFormQVScorecardCalculatedMetricRules : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardCalculatedMetricRules(QWidget* owner = nullptr);
  // Defined out of line because FDefinition is a unique_ptr to a type that is only forward
  // declared here, and deleting it needs the complete type.
  ~TFormQVScorecardCalculatedMetricRules() override;

  bool Execute(TQVScorecardMetricDefinition* definition, TQVSchemaFieldDefinitions* fieldDefinitions,
               TQVScorecardMetricDefinitions* metricDefinitions);
  void Load(TQVScorecardMetricDefinition* definition, TQVSchemaFieldDefinitions* fieldDefinitions,
            TQVScorecardMetricDefinitions* metricDefinitions);
  // The working copy's rules; the caller copies their XML.
  TQVScorecardMetricDefinitionRules& GetRules();
  // Dereferences without a test, so the helper must exist before this is called.
  TCalculatedMetricRuleGridHelper& GridHelper() { return *FGridHelper; }
  void UpdateActions();

  QTableWidget* Grid = nullptr;
  QToolBar* Toolbar = nullptr;
  QAction* ActionAddRule = nullptr;
  QAction* ActionEditRule = nullptr;
  QAction* ActionDeleteRule = nullptr;
  QAction* ActionDuplicate = nullptr;
  QAction* ActionMoveUp = nullptr;
  QAction* ActionMoveDown = nullptr;
  QAction* ActionImport = nullptr;
  QAction* ActionExport = nullptr;
  QAction* ActionHelp = nullptr;
  TButton* ButtonOK = nullptr;
  TButton* ButtonCancel = nullptr;

private:
  // Commands take the row as an argument, so one wrapper can serve the different row actions.
  void Run(const std::function<void(int row)>& command);
  std::unique_ptr<TQVScorecardMetricDefinition> FDefinition;
  std::unique_ptr<TCalculatedMetricRuleGridHelper> FGridHelper;
};

class TFormQVScorecardCalculatedMetricRuleProperties : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardCalculatedMetricRuleProperties(QWidget* owner = nullptr);
  ~TFormQVScorecardCalculatedMetricRuleProperties() override;

  bool Execute(TQVScorecardMetricDefinitionRule* rule, TQVScorecardMetricDefinition* definition,
               TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions);
  void Load(TQVScorecardMetricDefinitionRule* rule, TQVScorecardMetricDefinition* definition,
            TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions);
  // Valid only once FRule has been filled, because the pointer is dereferenced unchecked. The
  // reference dies with the form, so copy what is needed before then.
  TQVScorecardMetricDefinitionRule& GetRule() { return *FRule; }
  bool StoreAndValidate();
  // "%" + name + "%" into the edit that has (or last had) the focus.
  void InsertField(const std::string& name);

  QLineEdit* EditConditionFormula = nullptr;
  QComboBox* EditConditionOperator = nullptr;
  QLineEdit* EditConditionValueFormula = nullptr;
  QLineEdit* EditResultVariable = nullptr;
  QLineEdit* EditResultFormula = nullptr;
  QAction* ActionInsertField = nullptr;
  QMenu* ButtonInsertField = nullptr;
  QMenu* ButtonInputMetrics = nullptr;
  QMenu* ButtonCalculatedMetrics = nullptr;
  TButton* ButtonOK = nullptr;
  TButton* ButtonCancel = nullptr;

private:
  void CheckEdits();
  void OperatorChange();
  void BuildMenus();
  std::unique_ptr<TQVScorecardMetricDefinitionRule> FRule;
  TQVScorecardMetricDefinition* FDefinition = nullptr;
  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  // Points at one of the edits above and is null at first, so InsertField has no remembered target
  // until an edit has been recorded.
  QLineEdit* FLastEdit = nullptr;
};

class TFormQVScorecardCalculatedMetricRulesImport : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardCalculatedMetricRulesImport(QWidget* owner = nullptr);
  ~TFormQVScorecardCalculatedMetricRulesImport() override;

  bool Execute(TQVScorecardMetricDefinition* definition);
  void Load(TQVScorecardMetricDefinition* definition);
  // The definition's rules followed by the imported ones.
  TQVScorecardMetricDefinitionRules& GetRules();
  // Requires FWorkingCopy to be set. A reference taken earlier dangles if the copy is replaced.
  TQVScorecardMetricDefinition& WorkingCopy() { return *FWorkingCopy; }

  TFrameQVImport* FrameImport = nullptr;

private:
  void StartAfresh();
  // Borrowed from the caller, in contrast to FWorkingCopy, which this form owns and can replace
  // without touching the original.
  TQVScorecardMetricDefinition* FOriginal = nullptr;
  std::unique_ptr<TQVScorecardMetricDefinition> FWorkingCopy;
};
