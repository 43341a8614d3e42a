/*
 * Runs the windows for the rules of a calculated metric: a list window, a dialog for a single
 * rule, and a dialog that imports rules. Each window works on its own copy: Load passes the
 * caller's object through XML into a fresh one, the user changes that copy, and the caller takes
 * the result through GetRules or GetRule only after Execute returned true. In the list window, the
 * actions go through Run to the grid helper, which changes the rule list and then redraws the rows
 * from it. Binding the helper to a definition must come before any editing.
 */
#include "client/performance/ui/UnitFormQVScorecardCalculatedMetricRules.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitCalculatedMetricFormulaEvaluator.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "client/shell/ui/UnitFrameQVImport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int RulesHelpContext = 4705;
// The position in this array is the stored operator value, since the rule dialog saves the combo
// box index as an integer and selects by it on loading. ">" is saved as 2, so reordering the texts
// would change the meaning of stored rules. "is undefined" must stay at the index roIsUndefined.
constexpr const char* OperatorTexts[] = {"=", "!=", ">", ">=", "<", "<=", "is undefined"};

// Copies by way of XML, so the result is a separate object and edits to it reach the source only
// when a caller writes them back.
std::unique_ptr<TQVScorecardMetricDefinition> DefinitionCopy(TQVScorecardMetricDefinition& definition) {
  std::unique_ptr<TQVScorecardMetricDefinition> copy = TQVScorecardMetricDefinition::Create();
  copy->SetXML(definition.GetXML());
  return copy;
}

// Changes just the background colour of the palette: pale green for valid text, pale red
// otherwise.
void Colour(QLineEdit* edit, bool valid) {
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, valid ? QColor(204, 255, 204) : QColor(255, 204, 204));
  edit->setPalette(palette);
}

}  // namespace

// ---- The grid controller -----------------------------------------------------------------------------

void TCalculatedMetricRuleGridHelper::Bind(TQVScorecardMetricDefinition* definition,
                                           TQVSchemaFieldDefinitions* fieldDefinitions,
                                           TQVScorecardMetricDefinitions* metricDefinitions) {
  // The helper keeps bare pointers and builds its list on the definition, so the definition must
  // outlive the binding. A null definition unbinds: the list is dropped, the row count becomes 0
  // and the grid is emptied.
  FDefinition = definition;
  FFieldDefinitions = fieldDefinitions;
  FMetricDefinitions = metricDefinitions;
  FList = definition ? std::make_unique<TCalculatedMetricRuleList>(*definition) : nullptr;
  Fill();
}

// Zero while nothing is bound, which keeps the loop in ShowRows from touching a null list.
int TCalculatedMetricRuleGridHelper::RowCount() const { return FList ? FList->Count() : 0; }

// The row is passed on unchecked, including the -1 that stands for no selection. EditRule,
// DuplicateRule and DeleteRule stop when the result is null.
TQVScorecardMetricDefinitionRule* TCalculatedMetricRuleGridHelper::RuleAt(int row) const {
  return FList ? FList->RuleAt(row) : nullptr;
}

void TCalculatedMetricRuleGridHelper::ShowRows(int selected) {
  // Replacing rows would otherwise fire the selection signal for half-built rows. The window
  // therefore hears nothing of the new selection and must call UpdateActions itself afterwards, as
  // Run and Load do.
  const QSignalBlocker blocker(FGrid);
  FGrid->setRowCount(RowCount());
  for (int i = 0; i < RowCount(); ++i) {
    TQVScorecardMetricDefinitionRule* rule = FList->RuleAt(i);
    auto* icon = new QTableWidgetItem();
    auto* text = new QTableWidgetItem(QString::fromStdString(rule->GetRuleText()));
    auto* order = new QTableWidgetItem(QString::number(rule->GetSortOrder().GetAsInteger()));
    // The flags leave out editing, so a rule can't be typed over in the grid and changes only
    // through its dialog. The table takes ownership of the items.
    for (QTableWidgetItem* item : {icon, text, order}) item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    FGrid->setItem(i, 0, icon);
    FGrid->setItem(i, 1, text);
    FGrid->setItem(i, 2, order);
  }
  // A row outside the range, such as -1, is ignored and selects nothing.
  if (selected >= 0 && selected < RowCount()) FGrid->selectRow(selected);
}

void TCalculatedMetricRuleGridHelper::Fill() {
  // The list is refilled before drawing. Import depends on this, because it replaces the rules in
  // the definition without going through the list.
  if (FList) FList->Fill();
  ShowRows(-1);
}

void TCalculatedMetricRuleGridHelper::Renumber() {
  if (!FList) return;
  FList->Renumber();
  ShowRows(FGrid->currentRow());
}

void TCalculatedMetricRuleGridHelper::AddRule() {
  if (!FList) return;
  // The new rule exists before the dialog opens, so every way out other than OK has to discard it
  // again, an exception included.
  TQVScorecardMetricDefinitionRule& rule = FList->NewRule();
  auto dialog = CreateForm<TFormQVScorecardCalculatedMetricRuleProperties>();
  bool ok = false;
  try {
    ok = dialog->Execute(&rule, FDefinition, FMetricDefinitions, FFieldDefinitions);
  } catch (...) {
    FList->DiscardRule(rule);
    // Passed on after the clean-up so that Run can report it.
    throw;
  }
  if (!ok) {
    FList->DiscardRule(rule);
    return;
  }
  // The dialog edited its own copy, so the result is carried back into the list's rule as XML.
  rule.SetXML(dialog->GetRule().GetXML());
  // A table can keep a current row when nothing is selected, so the selection is tested first.
  // InsertRow gets -1 when there is none, and the row it returns is the one selected after the
  // redraw.
  const int selected = FGrid->selectedItems().isEmpty() ? -1 : FGrid->currentRow();
  ShowRows(FList->InsertRow(rule, selected));
}

void TCalculatedMetricRuleGridHelper::EditRule(int row) {
  TQVScorecardMetricDefinitionRule* rule = RuleAt(row);
  if (!rule) return;
  auto dialog = CreateForm<TFormQVScorecardCalculatedMetricRuleProperties>();
  // The list's rule stays untouched until OK, so cancelling needs no clean-up, unlike in AddRule.
  if (!dialog->Execute(rule, FDefinition, FMetricDefinitions, FFieldDefinitions)) return;
  rule->SetXML(dialog->GetRule().GetXML());
  ShowRows(row);
}

void TCalculatedMetricRuleGridHelper::DuplicateRule(int row) {
  TQVScorecardMetricDefinitionRule* rule = RuleAt(row);
  if (!rule) return;
  auto dialog = CreateForm<TFormQVScorecardCalculatedMetricRuleProperties>();
  // The dialog opens on the source rule but edits a copy. The edited text goes to a new rule and
  // the source keeps its values; nothing is created before OK.
  if (!dialog->Execute(rule, FDefinition, FMetricDefinitions, FFieldDefinitions)) return;
  ShowRows(FList->Duplicate(row, dialog->GetRule().GetXML()));
}

void TCalculatedMetricRuleGridHelper::DeleteRule(int row, bool confirm) {
  if (!RuleAt(row)) return;
  // The prompt appears only when confirm is true; callers that pass false delete at once.
  if (confirm && MessageDlg(Translate("TFormQVScorecardCalculatedMetricRules", SPromptDeleteMetricRule),
                            TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
    return;
  FList->Delete(row);
  // Selects the rule that moved into the gap, or the new last one. Deleting row 2 of 3 leaves 2
  // rows and selects min(2, 1) = 1; deleting the only row gives min(0, -1) = -1, so nothing is
  // selected.
  ShowRows(std::min(row, RowCount() - 1));
}

void TCalculatedMetricRuleGridHelper::MoveUp(int row) {
  // The selection follows the moved rule to the row the list returns, so the command can be
  // repeated on the same rule.
  if (CanMoveUp(row)) ShowRows(FList->MoveUp(row));
}

void TCalculatedMetricRuleGridHelper::MoveDown(int row) {
  if (CanMoveDown(row)) ShowRows(FList->MoveDown(row));
}

void TCalculatedMetricRuleGridHelper::Import() {
  if (!FDefinition) return;
  auto dialog = CreateForm<TFormQVScorecardCalculatedMetricRulesImport>();
  if (!dialog->Execute(FDefinition)) return;
  // The import dialog starts from the rules of this definition, so its result replaces the whole
  // set. In the list window the bound definition is itself a copy, so cancelling that window still
  // drops the import.
  FDefinition->GetRules().SetXML(dialog->GetRules().GetXML());
  Fill();
}

void TCalculatedMetricRuleGridHelper::Export() {
  TFileDialogRequest request;
  request.Save = true;
  request.DefaultExt = "xlsx";
  request.Filter = Translate("TFormQVScorecardCalculatedMetricRules", SExportRulesFilter);
  request.OverwritePrompt = true;
  // An empty file name counts as a cancelled prompt.
  if (!QuarnelPrompt().PromptForFileName(request) || request.FileName.empty()) return;
  ExportToFile(request.FileName);
}

bool TCalculatedMetricRuleGridHelper::ExportToFile(const std::string& name) {
  // The result tells whether there was a definition to export. A failure to open the written file
  // afterwards doesn't change it.
  if (!FDefinition) return false;
  ExportRulesToFile(*FDefinition, name);
  std::string error;
  OpenWithDefaultProgram(name, error);
  return true;
}

// ---- The rule list window ----------------------------------------------------------------------------

TFormQVScorecardCalculatedMetricRules::TFormQVScorecardCalculatedMetricRules(QWidget* owner) : TQuarnelForm(owner) {
  auto* layout = SetUpScorecardDialog(
      this, "FormQVScorecardCalculatedMetricRules", "Calculated Metric Rules", "Metric Rules",
      "Metric rules allow you to adjust the values of the variables used in the metric's formula based on certain "
      "criteria.  Each rule is evaluated prior to the formula being executed, and they are evaluated in the order "
      "in which they appear in the list.");
  Grid = new QTableWidget(this);
  Grid->setObjectName("Grid");
  Grid->setColumnCount(3);
  Grid->setHorizontalHeaderLabels({"", "Rule", ""});
  Grid->setColumnWidth(0, 24);
  // Column 2 carries the sort order that ShowRows fills in, kept out of the user's sight.
  Grid->setColumnHidden(2, true);
  Grid->horizontalHeader()->setStretchLastSection(false);
  Grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  Grid->verticalHeader()->setVisible(false);
  // Whole rows, one at a time: Run and UpdateActions both work with a single row number.
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Must exist before the actions below, whose lambdas hold a reference to this object. Load
  // rebinds it and does not replace it, which keeps those references valid.
  FGridHelper = std::make_unique<TCalculatedMetricRuleGridHelper>(Grid);

  // Every action made here goes through Run, which supplies the selected row, reports errors and
  // refreshes the enabled states. Commands that need no row ignore the argument.
  const auto action = [this](const char* name, const char* caption, std::function<void(int)> run) {
    auto* item = new QAction(QString::fromUtf8(caption), this);
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, [this, run = std::move(run)] { Run(run); });
    addAction(item);
    return item;
  };
  TCalculatedMetricRuleGridHelper& grid = *FGridHelper;
  ActionAddRule = action("ActionAddRule", "&Add...", [&grid](int) { grid.AddRule(); });
  ActionEditRule = action("ActionEditRule", "&Edit...", [&grid](int row) { grid.EditRule(row); });
  ActionDeleteRule = action("ActionDeleteRule", "&Delete", [&grid](int row) { grid.DeleteRule(row, true); });
  ActionDuplicate = action("ActionDuplicate", "D&uplicate...", [&grid](int row) { grid.DuplicateRule(row); });
  ActionMoveUp = action("ActionMoveUp", "Move &Up", [&grid](int row) { grid.MoveUp(row); });
  ActionMoveDown = action("ActionMoveDown", "Move &Down", [&grid](int row) { grid.MoveDown(row); });
  ActionImport = action("ActionImport", "&Import...", [&grid](int) { grid.Import(); });
  ActionExport = action("ActionExport", "E&xport...", [&grid](int) { grid.Export(); });
  ActionHelp = action("ActionHelp", "&Help", [](int) { ShowHelpTopic(RulesHelpContext); });
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* item : {ActionAddRule, ActionEditRule, ActionDeleteRule, ActionDuplicate}) Toolbar->addAction(item);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionMoveUp);
  Toolbar->addAction(ActionMoveDown);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionImport);
  Toolbar->addAction(ActionExport);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionHelp);
  // The context menu shows the grid's own actions. They are the same objects as on the toolbar, so
  // enabling or disabling one affects both places.
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* item : {ActionAddRule, ActionEditRule, ActionDeleteRule, ActionDuplicate, ActionMoveUp, ActionMoveDown,
                        ActionImport, ActionExport})
    Grid->addAction(item);
  auto* body = new QVBoxLayout();
  body->setContentsMargins(8, 0, 8, 0);
  body->addWidget(Toolbar);
  body->addWidget(Grid, 1);
  layout->addLayout(body, 1);
  // The rule list's buttons sit in the middle.
  AddModalOkCancelRow(this, layout, ButtonOK, ButtonCancel)->addStretch(1);
  connect(Grid, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { Run([this](int r) { FGridHelper->EditRule(r); }); });
  SetWidth(640);
  SetHeight(440);
  // Nothing is loaded yet, so Add, Import and Export start disabled and wait for Load.
  UpdateActions();
}

// The helper goes first, while the grid and the definition its list was built on still exist.
TFormQVScorecardCalculatedMetricRules::~TFormQVScorecardCalculatedMetricRules() { FGridHelper.reset(); }

// The common path for commands. EAbort ends a command silently, other standard exceptions are
// shown as a message, and the window stays open in both cases.
void TFormQVScorecardCalculatedMetricRules::Run(const std::function<void(int row)>& command) {
  try {
    command(Grid->selectedItems().isEmpty() ? -1 : Grid->currentRow());
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  // Needed after each command, because ShowRows blocks the grid's signals while it changes the
  // selection.
  UpdateActions();
}

void TFormQVScorecardCalculatedMetricRules::Load(TQVScorecardMetricDefinition* definition,
                                                 TQVSchemaFieldDefinitions* fieldDefinitions,
                                                 TQVScorecardMetricDefinitions* metricDefinitions) {
  // Unbinding comes first because the next assignment destroys the previous copy, which the helper
  // would still point to on a second Load.
  FGridHelper->Bind(nullptr, nullptr, nullptr);
  // Without a definition the window edits a new, empty one.
  FDefinition = definition ? DefinitionCopy(*definition) : TQVScorecardMetricDefinition::Create();
  // The generated opt-out rules are never shown or saved.
  FDefinition->RemoveTemporaryRules();
  FGridHelper->Bind(FDefinition.get(), fieldDefinitions, metricDefinitions);
  UpdateActions();
}

bool TFormQVScorecardCalculatedMetricRules::Execute(TQVScorecardMetricDefinition* definition,
                                                    TQVSchemaFieldDefinitions* fieldDefinitions,
                                                    TQVScorecardMetricDefinitions* metricDefinitions) {
  Load(definition, fieldDefinitions, metricDefinitions);
  return ShowModal() == mrOk;
}

// Usable only after Load. The reference belongs to this window's copy and ends with the next Load
// or with the window, so the caller must take the rules over before then.
TQVScorecardMetricDefinitionRules& TFormQVScorecardCalculatedMetricRules::GetRules() { return FDefinition->GetRules(); }

void TFormQVScorecardCalculatedMetricRules::UpdateActions() {
  // The same selection test as in Run, so an action is enabled for exactly the row it would act
  // on.
  const int row = Grid->selectedItems().isEmpty() ? -1 : Grid->currentRow();
  const bool selected = FGridHelper->CanDelete(row);
  ActionEditRule->setEnabled(selected);
  ActionDeleteRule->setEnabled(selected);
  ActionDuplicate->setEnabled(selected);
  ActionMoveUp->setEnabled(FGridHelper->CanMoveUp(row));
  ActionMoveDown->setEnabled(FGridHelper->CanMoveDown(row));
  ActionAddRule->setEnabled(FDefinition != nullptr);
  ActionImport->setEnabled(FDefinition != nullptr);
  ActionExport->setEnabled(FDefinition != nullptr);
}

// ---- One rule ----------------------------------------------------------------------------------------

TFormQVScorecardCalculatedMetricRuleProperties::TFormQVScorecardCalculatedMetricRuleProperties(QWidget* owner)
    : TQuarnelForm(owner) {
  auto* layout = SetUpScorecardDialog(
      this, "FormQVScorecardCalculatedMetricRuleProperties", "Rule Properties", "Rule Properties",
      "Specify the conditions of the rule and then what the effect will be.");
  ButtonInsertField = new QMenu("&Insert Field", this);
  ButtonInsertField->setObjectName("ButtonInsertField");
  ActionInsertField = ButtonInsertField->menuAction();
  ActionInsertField->setObjectName("ActionInsertField");
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("Toolbar");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar->addAction(ActionInsertField);
  // Opens the menu on a plain click; by default a tool button with a menu action shows the menu
  // only after the button is held down.
  if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(ActionInsertField)))
    button->setPopupMode(QToolButton::InstantPopup);
  auto* grid = new QGridLayout();
  grid->setContentsMargins(8, 0, 8, 0);
  grid->addWidget(toolbar, 0, 0, 1, 3);
  grid->addWidget(new QLabel("If the following condition is true:", this), 1, 0, 1, 3);
  const auto edit = [this](const char* name) {
    auto* line = new QLineEdit(this);
    line->setObjectName(name);
    // Colours follow every change of text, including those made by Load and InsertField.
    connect(line, &QLineEdit::textChanged, this, [this] { CheckEdits(); });
    return line;
  };
  EditConditionFormula = edit("EditConditionFormula");
  EditConditionOperator = new QComboBox(this);
  EditConditionOperator->setObjectName("EditConditionOperator");
  for (const char* text : OperatorTexts) EditConditionOperator->addItem(text);
  EditConditionValueFormula = edit("EditConditionValueFormula");
  grid->addWidget(EditConditionFormula, 2, 0);
  grid->addWidget(EditConditionOperator, 2, 1);
  grid->addWidget(EditConditionValueFormula, 2, 2);
  for (int column = 0; column < 3; column += 2)
    grid->addWidget(new QLabel("(specify a field or formula)", this), 3, column);
  grid->addWidget(new QLabel("Then set the following field equal to the following value:", this), 4, 0, 1, 3);
  EditResultVariable = edit("EditResultVariable");
  EditResultFormula = edit("EditResultFormula");
  auto* fieldLabel = new QLabel("&Field Name:", this);
  fieldLabel->setBuddy(EditResultVariable);
  auto* valueLabel = new QLabel("&Value:", this);
  valueLabel->setBuddy(EditResultFormula);
  grid->addWidget(fieldLabel, 5, 0);
  grid->addWidget(valueLabel, 5, 2);
  grid->addWidget(EditResultVariable, 6, 0);
  grid->addWidget(new QLabel("=", this), 6, 1, Qt::AlignCenter);
  grid->addWidget(EditResultFormula, 6, 2);
  grid->addWidget(new QLabel("(specify a field or formula)", this), 7, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);
  layout->addStretch(1);
  AddModalOkCancelRow(this, layout, ButtonOK, ButtonCancel, [this] { return StoreAndValidate(); })
      ->setContentsMargins(8, 0, 8, 0);
  // Connected after the items are added: adding the first one changes the current index, and
  // OperatorChange uses edits that did not exist at that point.
  connect(EditConditionOperator, &QComboBox::currentIndexChanged, this, [this] { OperatorChange(); });
  // The menu takes the focus: the insertion goes to the edit that had it last.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (QLineEdit* edit : {EditConditionFormula, EditConditionValueFormula, EditResultVariable, EditResultFormula})
      if (now == edit) FLastEdit = edit;
  });
  SetWidth(620);
  SetHeight(340);
}

TFormQVScorecardCalculatedMetricRuleProperties::~TFormQVScorecardCalculatedMetricRuleProperties() = default;

void TFormQVScorecardCalculatedMetricRuleProperties::Load(TQVScorecardMetricDefinitionRule* rule,
                                                          TQVScorecardMetricDefinition* definition,
                                                          TQVScorecardMetricDefinitions* metricDefinitions,
                                                          TQVSchemaFieldDefinitions* fieldDefinitions) {
  // These pointers are borrowed and serve the field menus; the rule itself is edited in FRule, a
  // fresh object that stays empty when no rule is given.
  FDefinition = definition;
  FMetricDefinitions = metricDefinitions;
  FFieldDefinitions = fieldDefinitions;
  FRule = TQVScorecardMetricDefinitionRule::Create();
  if (rule) FRule->SetXML(rule->GetXML());
  // Holds back OperatorChange while the edits are only partly filled. It is called once below,
  // when all values are in.
  const QSignalBlocker blocker(EditConditionOperator);
  EditConditionFormula->setText(QString::fromStdString(FRule->GetConditionFormula().GetAsString()));
  // A rule without an operator shows no choice. Using index 0 instead would turn it into "=" on
  // saving.
  EditConditionOperator->setCurrentIndex(FRule->GetConditionOperator().HasValue() ? FRule->GetConditionOperator().GetAsInteger()
                                                                                  : -1);
  EditConditionValueFormula->setText(QString::fromStdString(FRule->GetConditionValueFormula().GetAsString()));
  EditResultVariable->setText(QString::fromStdString(FRule->GetResultVariable().GetAsString()));
  EditResultFormula->setText(QString::fromStdString(FRule->GetResultFormula().GetAsString()));
  OperatorChange();
  // Still needed after OperatorChange: setting an edit to the text it already has sends no signal,
  // so the empty edits of a new rule would get no colour when the operator is "is undefined".
  CheckEdits();
  BuildMenus();
}

bool TFormQVScorecardCalculatedMetricRuleProperties::Execute(TQVScorecardMetricDefinitionRule* rule,
                                                             TQVScorecardMetricDefinition* definition,
                                                             TQVScorecardMetricDefinitions* metricDefinitions,
                                                             TQVSchemaFieldDefinitions* fieldDefinitions) {
  Load(rule, definition, metricDefinitions, fieldDefinitions);
  return ShowModal() == mrOk;
}

void TFormQVScorecardCalculatedMetricRuleProperties::CheckEdits() {
  // CheckRuleFormula returns an error text, and empty means valid. A disabled edit is skipped to
  // keep the plain look OperatorChange gave it.
  for (QLineEdit* edit : {EditConditionFormula, EditConditionValueFormula, EditResultFormula})
    if (edit->isEnabled()) Colour(edit, CheckRuleFormula(edit->text().toStdString()).empty());
  // The target of a rule must be one delimited variable name, so it gets a different test from the
  // formulas. The colours are only a hint; StoreAndValidate decides on OK.
  Colour(EditResultVariable, IsDelimitedVariableName(EditResultVariable->text().toStdString()));
}

void TFormQVScorecardCalculatedMetricRuleProperties::OperatorChange() {
  const bool undefined = EditConditionOperator->currentIndex() == roIsUndefined;
  if (undefined) {
    // The order matters. Clearing sends a text change that colours the edit while it is still
    // enabled, so the palette is reset last. The text typed before is not restored when another
    // operator is chosen.
    EditConditionValueFormula->clear();
    EditConditionValueFormula->setEnabled(false);
    EditConditionValueFormula->setPalette(QPalette());
  } else {
    // Enabled before the check, because CheckEdits passes over disabled edits.
    EditConditionValueFormula->setEnabled(true);
    CheckEdits();
  }
}

void TFormQVScorecardCalculatedMetricRuleProperties::BuildMenus() {
  ButtonInsertField->clear();
  std::vector<std::string> used;
  if (FDefinition) {
    // A failure while collecting names must not keep the dialog from opening; the menu is then
    // built from whatever was gathered up to that point.
    try {
      TCalculatedMetricFormulaEvaluator::CollectDefinitionVariableNames(*FDefinition, used, true, true);
    } catch (const std::exception&) {
    }
  }
  // Sorting without regard to case puts equal names side by side, which the next step needs
  // because unique drops only neighbours. Revenue, Cost, revenue become Cost and a single Revenue
  // entry in one spelling or the other.
  std::sort(used.begin(), used.end(), [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  used.erase(std::unique(used.begin(), used.end(), [](const std::string& a, const std::string& b) { return SameText(a, b); }),
             used.end());
  const auto add = [this](QMenu* menu, const std::string& name) {
    QAction* item = menu->addAction(QString::fromStdString(name));
    // The name is captured by value, since the lists it comes from are gone by the time the user
    // picks an item.
    connect(item, &QAction::triggered, this, [this, name] { InsertField(name); });
  };
  for (const std::string& name : used) add(ButtonInsertField, name);
  ButtonInsertField->addSeparator();
  ButtonInputMetrics = ButtonInsertField->addMenu("&Input Metrics");
  ButtonInputMetrics->setObjectName("ButtonInputMetrics");
  ButtonCalculatedMetrics = ButtonInsertField->addMenu("&Calculated Metrics");
  ButtonCalculatedMetrics->setObjectName("ButtonCalculatedMetrics");
  std::vector<std::string> inputs;
  std::vector<std::string> calculated;
  if (FFieldDefinitions) {
    TQVSchemaFieldDefinitionList& list = FFieldDefinitions->GetDefinitions();
    // Fields marked as deleted are not offered; the metrics below are treated the same way.
    for (int i = 0; i < list.Count(); ++i)
      if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) inputs.push_back(list.GetItem(i).GetFieldName().GetAsString());
  }
  if (FMetricDefinitions) {
    TQVScorecardMetricDefinitionList& list = FMetricDefinitions->GetItems();
    for (int i = 0; i < list.Count(); ++i)
      if (!list.GetItem(i).GetIsDeleted().GetAsBoolean())
        calculated.push_back(list.GetItem(i).GetFieldName().GetAsString());
  }
  for (std::vector<std::string>* names : {&inputs, &calculated})
    std::sort(names->begin(), names->end(), [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  for (const std::string& name : inputs) add(ButtonInputMetrics, name);
  for (const std::string& name : calculated) add(ButtonCalculatedMetrics, name);
  // Disabled only when all three sources are empty, as the menu would then hold nothing to insert.
  ActionInsertField->setEnabled(!used.empty() || !inputs.empty() || !calculated.empty());
}

void TFormQVScorecardCalculatedMetricRuleProperties::InsertField(const std::string& name) {
  QLineEdit* edit = nullptr;
  for (QLineEdit* candidate : {EditConditionFormula, EditConditionValueFormula, EditResultVariable, EditResultFormula})
    if (candidate->hasFocus()) edit = candidate;
  // Opening the menu may have taken the focus away, so the edit that had it last is used.
  if (!edit) edit = FLastEdit;
  // Nothing is inserted if no edit has had the focus yet, or if the last one was the value edit
  // and "is undefined" has since disabled it.
  if (!edit || !edit->isEnabled()) return;
  // The name goes in at the cursor, replacing selected text, and is wrapped as a variable first so
  // that formulas can refer to it.
  edit->insert(QString::fromStdString(TQVScorecardMetricDefinitions::WrapVariable(name)));
}

bool TFormQVScorecardCalculatedMetricRuleProperties::StoreAndValidate() {
  // Empty text clears the property instead of storing an empty string, so a blank edit is saved as
  // no value.
  const auto text = [](QLineEdit* edit, TQVStringProperty& property) {
    const std::string value = edit->text().toStdString();
    if (value.empty())
      property.Clear();
    else
      property.SetAsString(value);
  };
  text(EditConditionFormula, FRule->GetConditionFormula());
  if (EditConditionOperator->currentIndex() < 0)
    FRule->GetConditionOperator().Clear();
  else
    FRule->GetConditionOperator().SetAsInteger(EditConditionOperator->currentIndex());
  text(EditConditionValueFormula, FRule->GetConditionValueFormula());
  text(EditResultVariable, FRule->GetResultVariable());
  text(EditResultFormula, FRule->GetResultFormula());
  // The check reads FRule, so all controls are stored before it runs. After a failure FRule holds
  // the rejected values, but the next attempt overwrites all five. Only EQuarnelError is turned
  // into a message here; other exceptions pass to the caller.
  try {
    ValidateEditedRule(*FRule);
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}

// ---- Import ------------------------------------------------------------------------------------------

TFormQVScorecardCalculatedMetricRulesImport::TFormQVScorecardCalculatedMetricRulesImport(QWidget* owner)
    : TQuarnelForm(owner) {
  SetName("FormQVScorecardCalculatedMetricRulesImport");
  SetCaption("Import Metric Rules");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameImport = CreateFrame<TFrameQVImport>(this);
  layout->addWidget(FrameImport);
  FrameImport->OnGetFields = [](TFrameQVImport*, TFrameQVImportFieldList& fields) { AddRuleImportFields(fields); };
  // Each import run begins with a new copy of the original rules, so a repeated run doesn't build
  // on records from an earlier one.
  FrameImport->SetOnBeginImport([this](TFrameQVImportListView*) { StartAfresh(); });
  // Each record is applied to the working copy, and the outcome tells the frame whether it was
  // accepted. The copy must exist by then, which StartAfresh ensures.
  FrameImport->SetOnImportRecord([this](TFrameQVImportListView*, TFrameQVImportRecord& record, bool& accept) {
    accept = ImportRuleRecord(*FWorkingCopy, record);
  });
  // Closing the frame ends the dialog: result 1 becomes OK and everything else becomes Cancel.
  FrameImport->OnClose = [this](TFrameQVImport* frame) { SetModalResult(frame->Result() == 1 ? mrOk : mrCancel); };
  SetWidth(720);
  SetHeight(520);
}

TFormQVScorecardCalculatedMetricRulesImport::~TFormQVScorecardCalculatedMetricRulesImport() = default;

void TFormQVScorecardCalculatedMetricRulesImport::StartAfresh() {
  FWorkingCopy = FOriginal ? DefinitionCopy(*FOriginal) : TQVScorecardMetricDefinition::Create();
}

void TFormQVScorecardCalculatedMetricRulesImport::Load(TQVScorecardMetricDefinition* definition) {
  // Only borrowed, yet read again at the start of each import run, so the definition must stay
  // alive while the dialog is in use.
  FOriginal = definition;
  StartAfresh();
  FrameImport->Reset();
}

bool TFormQVScorecardCalculatedMetricRulesImport::Execute(TQVScorecardMetricDefinition* definition) {
  Load(definition);
  // Both the modal result and the frame's own result must report success before the caller may
  // take the rules.
  return ShowModal() == mrOk && FrameImport->Result() == 1;
}

TQVScorecardMetricDefinitionRules& TFormQVScorecardCalculatedMetricRulesImport::GetRules() {
  // StartAfresh replaces the working copy, so a reference obtained before an import run doesn't
  // survive it; fetch the rules after Execute.
  return FWorkingCopy->GetRules();
}
