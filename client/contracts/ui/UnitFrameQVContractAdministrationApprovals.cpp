/*
 * Shows approval rules as a two-column list and lets the user add, edit, delete and reorder them
 * in the rule list passed to Initialize. A row carries no pointer to its rule: a row's index is
 * its position in ShownApprovalRules, so the list has to be refilled after a change before a
 * selection is read again. The editing methods therefore follow one path: read the selection,
 * change the rules, set the modified flag, call FillList, and in most cases select a row again.
 * The rule dialog and the sending of field definitions run through replaceable function members,
 * and new definitions are sent before the dialog opens.
 */
#include "client/contracts/ui/UnitFrameQVContractAdministrationApprovals.h"

#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/contracts/UnitContractApprovalRulesEditing.h"
#include "client/contracts/ui/UnitFormQVContractApprovalRuleProperties.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Default for EditRule. resultXml is written only when the dialog is accepted, so on cancel the
// caller's string stays as it was.
bool EditInDialog(TQVContractApprovalRule& rule, TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* definitions,
                  std::string& resultXml) {
  TFormQVContractApprovalRuleProperties form;
  if (!form.Execute(&rule, contractTypes, definitions)) return false;
  resultXml = form.GetRule().GetXML();
  return true;
}

// Default for SaveFieldDefinitions. Without a session it raises, which stops RunDialog before the
// dialog opens; in NewRule that also takes the freshly added rule out again.
void SaveThroughSession(TQVSchemaFieldDefinitions& definitions) {
  if (!GQuarnelServer) throw EQuarnelError("No server session");
  UpdateDataObject(*GQuarnelServer, definitions);
}

}  // namespace

void TListItemHelperContractApprovalRule::Show(QTreeWidgetItem& item, TQVContractApprovalRule& rule,
                                               TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* definitions) {
  item.setText(0, QString::fromStdString(rule.GetCriteriaDescription(contractTypes, definitions)));
  item.setText(1, QString::fromStdString(ApproverText(rule)));
}

// Adds the rows in exactly the order ShownApprovalRules returns them. SelectedRules maps rows back
// by index against the same function, so skipping or reordering a row here would make commands act
// on the wrong rule.
void TListViewHelperContractApprovalRules::Fill(QTreeWidget& list, TQVContractApprovalRules& rules,
                                                TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* definitions) {
  list.clear();
  for (TQVContractApprovalRule* rule : ShownApprovalRules(rules)) {
    auto* item = new QTreeWidgetItem(&list);
    TListItemHelperContractApprovalRule::Show(*item, *rule, contractTypes, definitions);
  }
}

TFrameQVContractAdministrationApprovals::TFrameQVContractAdministrationApprovals(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractAdministrationApprovals");
  // Both hooks get their defaults here, so a caller that wants another dialog or another way of
  // saving assigns them after construction.
  EditRule = EditInDialog;
  SaveFieldDefinitions = SaveThroughSession;
  ActionList = new TActionList(this, "ActionList");
  ActionNew = ActionList->AddAction("ActionNew", "&New", [this](TAction*) { SafeCall(this, [this] { NewRule(); }); });
  ActionNew->SetShortCut("Ins");
  ActionEdit = ActionList->AddAction("ActionEdit", "&Edit", [this](TAction*) { SafeCall(this, [this] { EditSelectedRule(); }); });
  ActionEdit->SetShortCut("Alt+Return");
  ActionDelete =
      ActionList->AddAction("ActionDelete", "&Delete ", [this](TAction*) { SafeCall(this, [this] { DeleteSelectedRules(); }); });
  ActionDelete->SetShortCut("Del");
  ActionMoveUp =
      ActionList->AddAction("ActionMoveUp", "Move &Up", [this](TAction*) { SafeCall(this, [this] { MoveSelectedRule(-1); }); });
  ActionMoveUp->SetShortCut("Ctrl+Up");
  ActionMoveDown =
      ActionList->AddAction("ActionMoveDown", "Move &Down", [this](TAction*) { SafeCall(this, [this] { MoveSelectedRule(1); }); });
  ActionMoveDown->SetShortCut("Ctrl+Down");
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [](TAction*) { ShowHelpTopic(ContractApprovalsHelpContext); });
  ActionHelp->SetShortCut("F1");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName("PanelHeader");
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  auto* title = new QLabel("Contract Approval Workflow", header);
  title->setObjectName("LabelTitle");
  QFont font = title->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.3);
  title->setFont(font);
  headerLayout->addWidget(title);
  layout->addWidget(header);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* action : {ActionNew, ActionEdit, ActionDelete}) ToolBar->addAction(action);
  ToolBar->addSeparator();
  for (TAction* action : {ActionMoveUp, ActionMoveDown}) ToolBar->addAction(action);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionHelp);
  layout->addWidget(ToolBar);
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Sorting stays off, and the header is not clickable, because the row order is the rule order
  // and the row index is how a rule is found.
  ListView->setSortingEnabled(false);
  ListView->setHeaderLabels({"When a contract meets the following criteria:", "It must be approved by:"});
  ListView->header()->setSectionsClickable(false);
  ListView->header()->setStretchLastSection(false);
  ListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  ListView->header()->setSectionResizeMode(1, QHeaderView::Interactive);
  ListView->header()->resizeSection(1, 320);
  layout->addWidget(ListView, 1);
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // A double-click goes through the action's enabled state, so it does nothing while several rows
  // are selected.
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (ActionEdit->Enabled()) ActionEdit->Execute();
  });
  // No rules are attached yet, so this disables New, Edit, Delete and both move commands until
  // Initialize runs.
  UpdateActions();
}

TFrameQVContractAdministrationApprovals::~TFrameQVContractAdministrationApprovals() = default;

// The three pointers must be set before FillList, which builds the row texts from them. The rules,
// types and definitions have to outlive their use by this frame.
void TFrameQVContractAdministrationApprovals::Initialize(TQVContractApprovalRules& rules, TQVContractTypes* contractTypes,
                                                         TQVSchemaFieldDefinitions* definitions) {
  FRules = &rules;
  FContractTypes = contractTypes;
  FDefinitions = definitions;
  FillList();
  FModified = false;
}

// Clearing the list drops the selection along with the items, so callers that want a row selected
// call SelectRow afterwards.
void TFrameQVContractAdministrationApprovals::FillList() {
  if (FRules) TListViewHelperContractApprovalRules::Fill(*ListView, *FRules, FContractTypes, FDefinitions);
  UpdateActions();
}

// Pairs row i with entry i of the shown rules: with rows 0 and 2 selected it returns shown[0] and
// shown[2], in list order. The loop stops at the shorter of the two, so a list that is out of step
// with the rules cannot cause an index past the end. Before Initialize the result is empty.
std::vector<TQVContractApprovalRule*> TFrameQVContractAdministrationApprovals::SelectedRules() const {
  std::vector<TQVContractApprovalRule*> selected;
  if (!FRules) return selected;
  const std::vector<TQVContractApprovalRule*> shown = ShownApprovalRules(*FRules);
  for (int row = 0; row < ListView->topLevelItemCount() && row < static_cast<int>(shown.size()); ++row)
    if (ListView->topLevelItem(row)->isSelected()) selected.push_back(shown[static_cast<size_t>(row)]);
  return selected;
}

// An index outside the list, such as -1, leaves nothing selected, and the actions are updated for
// that state.
void TFrameQVContractAdministrationApprovals::SelectRow(int row) {
  ListView->clearSelection();
  if (row >= 0 && row < ListView->topLevelItemCount()) {
    ListView->setCurrentItem(ListView->topLevelItem(row));
    ListView->topLevelItem(row)->setSelected(true);
  }
  UpdateActions();
}

// Here row ends as the last selected row, which matters only when exactly one is selected. With
// three rows and row 0 selected, Move Up is off (0 > 0 fails) and Move Down is on (0 < 2); with
// row 2 selected it is the reverse.
void TFrameQVContractAdministrationApprovals::UpdateActions() {
  const std::vector<TQVContractApprovalRule*> selected = SelectedRules();
  int row = -1;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    if (ListView->topLevelItem(i)->isSelected()) row = i;
  const bool one = selected.size() == 1;
  ActionNew->SetEnabled(FRules != nullptr);
  ActionEdit->SetEnabled(one);
  ActionDelete->SetEnabled(!selected.empty());
  ActionMoveUp->SetEnabled(one && row > 0);
  ActionMoveDown->SetEnabled(one && row >= 0 && row < ListView->topLevelItemCount() - 1);
}

// The search stops at the first new definition, since one is enough to send the whole set. The
// callback runs after the save has returned, so a save that raises does not announce anything.
void TFrameQVContractAdministrationApprovals::SaveNewFieldDefinitions() {
  if (!FDefinitions) return;
  bool anyNew = false;
  TQVSchemaFieldDefinitionList& list = FDefinitions->GetDefinitions();
  for (int i = 0; i < list.Count() && !anyNew; ++i) anyNew = list.GetItem(i).IsNew();
  if (!anyNew) return;
  SaveFieldDefinitions(*FDefinitions);
  if (OnFieldDefinitionsSaved) OnFieldDefinitionsSaved(this);
}

// The definitions are saved before the dialog opens, so they remain saved even if the user then
// cancels. The XML is applied to the rule only after acceptance, and a false result tells the
// callers to leave the modified flag alone.
bool TFrameQVContractAdministrationApprovals::RunDialog(TQVContractApprovalRule& rule) {
  SaveNewFieldDefinitions();
  std::string xml;
  if (!EditRule(rule, FContractTypes, FDefinitions, xml)) return false;
  rule.SetXML(xml);
  return true;
}

// The rule joins the list before the dialog runs, so both ways of not finishing, cancel and
// exception, must remove it again. Otherwise an unfinished rule would stay in the working list.
void TFrameQVContractAdministrationApprovals::NewRule() {
  if (!FRules) return;
  TQVContractApprovalRule& rule = FRules->AddRule();
  bool accepted = false;
  try {
    accepted = RunDialog(rule);
  } catch (...) {
    FRules->GetList().Remove(rule);
    throw;
  }
  if (!accepted) {
    FRules->GetList().Remove(rule);
    return;
  }
  RenumberApprovalRules(*FRules);
  FModified = true;
  FillList();
  SelectRow(ListView->topLevelItemCount() - 1);
}

void TFrameQVContractAdministrationApprovals::EditSelectedRule() {
  const std::vector<TQVContractApprovalRule*> selected = SelectedRules();
  if (selected.size() != 1) return;
  if (!RunDialog(*selected.front())) return;
  FModified = true;
  // The index has to be read before FillList, which destroys the items.
  const int row = ListView->indexOfTopLevelItem(ListView->currentItem());
  FillList();
  SelectRow(row);
}

// Any answer other than Yes leaves the rules untouched. After the refill no row is selected, so
// Edit, Delete and the move commands are disabled until the user picks a row.
void TFrameQVContractAdministrationApprovals::DeleteSelectedRules() {
  const std::vector<TQVContractApprovalRule*> selected = SelectedRules();
  if (selected.empty()) return;
  if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteRules), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;
  DeleteApprovalRules(*FRules, selected);
  FModified = true;
  FillList();
}

// A direction of -1 moves up and 1 moves down. The row is noted before the refill so the selection
// can follow the rule: moving row 2 by -1 selects row 1 afterwards. When MoveApprovalRule reports
// false, nothing is marked modified or refilled.
void TFrameQVContractAdministrationApprovals::MoveSelectedRule(int direction) {
  const std::vector<TQVContractApprovalRule*> selected = SelectedRules();
  if (selected.size() != 1) return;
  int row = -1;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    if (ListView->topLevelItem(i)->isSelected()) row = i;
  if (!MoveApprovalRule(*FRules, *selected.front(), direction)) return;
  FModified = true;
  FillList();
  SelectRow(row + direction);
}
