/*
 * Edits one clause rule on a private copy: the conditions in a search grid, and what the rule does
 * with the clause's variations. Load copies the rule, fills the grid from its stored criteria and
 * lists the variations. Clicks on the radio buttons, the check box and the list go into FRule at
 * once, and SetControls and RedrawVariations show the state read back from FRule. The grid and the
 * combo box are read only in ButtonOKClick. FVariations gives both the list and the combo box
 * their row order, and FUpdating silences the handlers while code sets the controls.
 */
#include "client/contractdocs/ui/UnitFormQVContractClauseRuleProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/contractdocs/UnitContractClauseRulesEditing.h"
#include "client/contractdocs/ui/UnitContractClauseWindowParts.h"
#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/ui/UnitContractConditionsBox.h"
#include "client/contracts/ui/UnitContractManagementSearchGridHelper.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormQVContractClauseRuleProperties::TFormQVContractClauseRuleProperties(QWidget* owner)
    : TQuarnelForm(owner), FRule(TQVContractClauseRule::Create()) {
  SetName("FormQVContractClauseRuleProperties");
  SetCaption("Clause Rule");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  AddClauseWindowHeader(this, layout, "Clause Rule",
                        "Create a rule using a contract's field data to indicate which variation(s) of the clause should "
                        "be used.  If multiple variations are available, the user will be prompted to select a variation "
                        "at the time the document is created.");
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(10, 8, 10, 8);

  const TContractConditionsBox conditions = AddContractConditionsBox(this, body, ClauseRulePropertiesHelpContext);
  ToolBar = conditions.ToolBar;
  FrameSearchGrid = conditions.FrameSearchGrid;
  ActionList = conditions.ActionList;
  ActionHelp = conditions.ActionHelp;
  bodyLayout->addWidget(conditions.Box, 1);

  auto* then = new QGroupBox("Then...", body);
  then->setObjectName("GroupBoxThen");
  auto* thenLayout = new QGridLayout(then);
  RadioForce = new QRadioButton("&Force this variation to be used:", then);
  RadioForce->setObjectName("RadioForce");
  ComboVariation = new QComboBox(then);
  ComboVariation->setObjectName("ComboVariation");
  ComboVariation->setMinimumWidth(220);
  CheckExclude = new QCheckBox("&Make this variation unavailable when these conditions are not met.", then);
  CheckExclude->setObjectName("CheckExclude");
  RadioAvailable = new QRadioButton("The following variations are &available:", then);
  RadioAvailable->setObjectName("RadioAvailable");
  RadioNotAvailable = new QRadioButton("The following variations are &not available:", then);
  RadioNotAvailable->setObjectName("RadioNotAvailable");
  ListVariations = new QListWidget(then);
  ListVariations->setObjectName("ListVariations");
  ListVariations->setMinimumHeight(90);
  thenLayout->addWidget(RadioForce, 0, 0);
  thenLayout->addWidget(ComboVariation, 0, 1);
  thenLayout->addWidget(CheckExclude, 1, 0, 1, 2);
  thenLayout->addWidget(RadioAvailable, 2, 0);
  thenLayout->addWidget(RadioNotAvailable, 3, 0);
  // The list spans rows 2 to 4 while the radio buttons take rows 2 and 3, so row 4 can take the
  // height the list needs beyond them.
  thenLayout->addWidget(ListVariations, 2, 1, 3, 1);
  thenLayout->setColumnStretch(1, 1);
  bodyLayout->addWidget(then);
  layout->addWidget(body, 1);

  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel)->setContentsMargins(10, 0, 10, 10);

  // Qt emits clicked for a user's click but not for setChecked, so SetControls does not set off
  // this handler. All three share one handler, which gets the button that was clicked.
  for (QRadioButton* radio : {RadioForce, RadioAvailable, RadioNotAvailable})
    connect(radio, &QRadioButton::clicked, this, [this, radio] { RadioClicked(radio); });
  // Exclude is written here only for a forced variation, as SetControls disables the box for the
  // other kinds.
  connect(CheckExclude, &QCheckBox::clicked, this, [this](bool checked) {
    if (!FUpdating) FRule->GetExclude().SetAsBoolean(checked);
  });
  // Unlike clicked, itemChanged also fires when code changes a check state or flags. Without the
  // FUpdating test, filling or redrawing the list would toggle variations in the rule.
  connect(ListVariations, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!FUpdating) ToggleVariation(ListVariations->row(item));
  });
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (ButtonOKClick()) SetModalResult(mrOk);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(900, 620);
}

// Defined here because the header only forward-declares TContractManagementSearchGridHelper, and
// the unique_ptr needs the complete type to delete it.
TFormQVContractClauseRuleProperties::~TFormQVContractClauseRuleProperties() = default;

// Has to run before ButtonOKClick, which needs FHelper and the pointers stored here. The contract
// types and field definitions are kept as plain pointers and are not owned, so they must outlive
// the dialog's use.
void TFormQVContractClauseRuleProperties::Load(TQVContractClauseRule* rule, TQVContractClause& clause,
                                               TQVContractTypes* contractTypes,
                                               TQVSchemaFieldDefinitions* fieldDefinitions) {
  FClause = &clause;
  FContractTypes = contractTypes;
  FFieldDefinitions = fieldDefinitions;
  FRule = CopyRuleForEditing(rule, clause);
  FHelper = std::make_unique<TContractManagementSearchGridHelper>(*FrameSearchGrid);
  // Conditions are decided on the client, which knows no workflow fields.
  FHelper->ExcludeWorkflowFields = true;
  FHelper->Initialize(fieldDefinitions, contractTypes);
  {
    std::unique_ptr<TQVContractSearch> search = ContractSearchFromCriteria(FRule->GetSearchData().GetAsString());
    FHelper->LoadSearch(*search);
  }
  // Filling the grid is not an edit by the user, so the mark is cleared after LoadSearch.
  FrameSearchGrid->SetModified(false);

  FUpdating = true;
  FVariations = ListedVariations(clause);
  ListVariations->clear();
  ComboVariation->clear();
  for (TQVContractClauseVariation* variation : FVariations) {
    const QString name = QString::fromStdString(variation->GetName().GetAsString());
    auto* item = new QListWidgetItem(name, ListVariations);
    // Qt::ItemIsSelectable is left out: a row can be checked but not selected.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    ComboVariation->addItem(name);
  }
  TQVContractClauseVariation* forced = nullptr;
  // A rule that allows several variations forces none, so forced stays null and the combo box
  // shows no choice.
  if (!FRule->GetAllowMultiple().GetAsBoolean()) forced = ForcedVariation(*FRule, FVariations);
  // -1 means no choice in a QComboBox. With three variations and the last one forced, the loop
  // ends with index 2.
  int index = -1;
  for (size_t i = 0; i < FVariations.size(); ++i)
    if (FVariations[i] == forced) index = static_cast<int>(i);
  ComboVariation->setCurrentIndex(index);
  FUpdating = false;
  SetControls();
}

bool TFormQVContractClauseRuleProperties::Execute(TQVContractClauseRule* rule, TQVContractClause& clause,
                                                  TQVContractTypes* contractTypes,
                                                  TQVSchemaFieldDefinitions* fieldDefinitions) {
  Load(rule, clause, contractTypes, fieldDefinitions);
  return ShowModal() == mrOk;
}

// Derives every control from the kind of FRule. ForceExclusive, for example, checks RadioForce and
// CheckExclude, enables the combo box and disables the list. Call it after a change to the rule's
// kind.
void TFormQVContractClauseRuleProperties::SetControls() {
  FUpdating = true;
  const TClauseRuleKind kind = RuleKindOf(*FRule);
  const bool force = kind == TClauseRuleKind::Force || kind == TClauseRuleKind::ForceExclusive;
  // The radio buttons share a parent, so Qt keeps one of them checked. Unchecking the current one
  // has no effect by itself; it goes off when one of the next lines checks another.
  RadioForce->setChecked(force);
  RadioAvailable->setChecked(kind == TClauseRuleKind::Available);
  RadioNotAvailable->setChecked(kind == TClauseRuleKind::NotAvailable);
  CheckExclude->setEnabled(force);
  CheckExclude->setChecked(kind == TClauseRuleKind::ForceExclusive);
  ComboVariation->setEnabled(force);
  ListVariations->setEnabled(!force);
  FUpdating = false;
  // Comes after the list is enabled or disabled, because VariationImage reads that state.
  // RedrawVariations sets and clears FUpdating itself.
  RedrawVariations();
}

int TFormQVContractClauseRuleProperties::VariationImage(int row) {
  if (row < 0 || row >= static_cast<int>(FVariations.size())) return 0;
  if (!ListVariations->isEnabled()) return 0;
  // Asks the rule by variation ID and not the row's check box, so the result holds even while the
  // box shows something else.
  return RuleSelectsVariation(*FRule, FVariations[row]->GetContractClauseVariationID().GetAsString()) ? 2 : 1;
}

// Brings each row in line with the rule, whatever the click did to its check box. FUpdating
// matters here: setCheckState emits itemChanged, which would call ToggleVariation and come back to
// this method.
void TFormQVContractClauseRuleProperties::RedrawVariations() {
  FUpdating = true;
  for (int row = 0; row < ListVariations->count(); ++row) {
    const int image = VariationImage(row);
    QListWidgetItem* item = ListVariations->item(row);
    item->setCheckState(image == 2 ? Qt::Checked : Qt::Unchecked);
    // Without Qt::ItemIsEnabled the row is drawn greyed and cannot be checked.
    item->setFlags(image == 0 ? Qt::ItemIsUserCheckable : (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
  }
  FUpdating = false;
}

// Exclude has two uses. With AllowMultiple true it tells "not available" from "available", so it
// is set from the button. With a forced variation it belongs to CheckExclude, so a click on
// RadioForce leaves it alone.
void TFormQVContractClauseRuleProperties::RadioClicked(QRadioButton* button) {
  if (FUpdating) return;
  if (button == RadioForce) {
    FRule->GetAllowMultiple().SetAsBoolean(false);
  } else {
    FRule->GetAllowMultiple().SetAsBoolean(true);
    FRule->GetExclude().SetAsBoolean(button == RadioNotAvailable);
  }
  SetControls();
}

// Changes the rule first and then redraws from it. A row outside FVariations and a disabled list
// are ignored, so a forced rule cannot be changed through the list.
void TFormQVContractClauseRuleProperties::ToggleVariation(int row) {
  if (row < 0 || row >= static_cast<int>(FVariations.size()) || !ListVariations->isEnabled()) return;
  ToggleRuleVariation(*FRule, FVariations[row]->GetContractClauseVariationID().GetAsString());
  RedrawVariations();
}

bool TFormQVContractClauseRuleProperties::ButtonOKClick() {
  try {
    std::unique_ptr<TQVContractSearch> search = TQVContractSearch::Create();
    // The grid's one empty row is no condition: the rule holds for every contract.
    const TSearchClauseGroup& root = FrameSearchGrid->Mediator().Search().RootGroup();
    // True for an empty group, or for a single row with no field chosen and no subgroups. Once
    // that row has a field the result is false and the grid is saved. ClauseCount is tested before
    // Clause(0), so the clause is read only when it exists.
    const bool untouched =
        root.IsEmpty() || (root.GroupCount() == 0 && root.ClauseCount() == 1 && root.Clause(0).Field() == nullptr);
    if (untouched)
      search->RootGroup().SetOperator(sgoAnd);
    else
      FHelper->SaveSearchTo(*search);
    // The same field Load parses with ContractSearchFromCriteria, so the conditions reappear when
    // the rule is opened again.
    FRule->GetSearchData().SetAsString(search->GetCriteriaXML());
    // Only a forced choice is still to be stored; changes in the list went into FRule as they were
    // clicked.
    if (!FRule->GetAllowMultiple().GetAsBoolean()) {
      // The index is -1 while nothing is chosen, and chosen is then null.
      const int index = ComboVariation->currentIndex();
      TQVContractClauseVariation* chosen =
          index >= 0 && index < static_cast<int>(FVariations.size()) ? FVariations[index] : nullptr;
      ApplyForcedVariation(*FRule, FVariations, chosen);
    }
    StampRevision(*FRule, SignedInUser());
    // The rule's name is the description of its conditions, or empty when there are none. Stamp
    // and name are set before Validate, so it checks the rule as the caller will get it.
    FRule->GetName().SetAsString(untouched ? std::string() : search->Describe(FFieldDefinitions, FContractTypes));
    FRule->Validate();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}
