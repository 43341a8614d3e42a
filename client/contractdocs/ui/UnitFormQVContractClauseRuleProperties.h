#pragma once
// "Clause Rule": the conditions on a contract's fields (in the contract search grid) and what
// the rule does with the clause's variations when they are met, on a private copy that the
// caller takes back on OK.

#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolBar;
class TAction;
class TActionList;
class TContractManagementSearchGridHelper;
class TFrameSearchGrid;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;

inline constexpr int ClauseRulePropertiesHelpContext = 3034;

class TFormQVContractClauseRuleProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractClauseRuleProperties(QWidget* owner = nullptr);
  ~TFormQVContractClauseRuleProperties() override;

  // The rule (or none) of the clause on a copy; true when closed with OK.
  bool Execute(TQVContractClauseRule* rule, TQVContractClause& clause, TQVContractTypes* contractTypes,
               TQVSchemaFieldDefinitions* fieldDefinitions);
  // Fills the dialog without showing it.
  void Load(TQVContractClauseRule* rule, TQVContractClause& clause, TQVContractTypes* contractTypes,
            TQVSchemaFieldDefinitions* fieldDefinitions);
  TQVContractClauseRule& GetRule() { return *FRule; }
  // The controls as the rule says (the handlers stay quiet meanwhile).
  void SetControls();
  // A click on the check image of the variation list's row.
  void ToggleVariation(int row);
  // The grid and the choice into the copy, stamped, named and validated; false (message shown)
  // keeps the dialog open.
  bool ButtonOKClick();
  // The check image of a row: 0 while the list is disabled, 2 selected, 1 otherwise.
  int VariationImage(int row);

  QToolBar* ToolBar;
  TFrameSearchGrid* FrameSearchGrid;
  QRadioButton* RadioForce;
  QRadioButton* RadioAvailable;
  QRadioButton* RadioNotAvailable;
  QComboBox* ComboVariation;
  QCheckBox* CheckExclude;
  QListWidget* ListVariations;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  TActionList* ActionList;
  TAction* ActionHelp;

private:
  void RedrawVariations();
  void RadioClicked(QRadioButton* button);

  std::unique_ptr<TQVContractClauseRule> FRule;
  TQVContractClause* FClause = nullptr;
  TQVContractTypes* FContractTypes = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  std::unique_ptr<TContractManagementSearchGridHelper> FHelper;
  std::vector<TQVContractClauseVariation*> FVariations;
  bool FUpdating = false;
};
