/*
 * Lists a project's custom fields and lets the user add, edit and delete them in FFields. Load
 * fills the model and the list, and each change goes to FFields first, after which FillList
 * rebuilds the rows from it. List rows and FFields.Rows() share one numbering, which editing and
 * deleting rely on. Finish depends on FFields.Modified, so it closes the dialog only when there is
 * a change to hand over.
 */
#include "client/optimization/ui/UnitFormBidOptimizationCustomFields.h"

#include <QTreeWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/ui/UnitFormBidOptimizationCustomFieldProperties.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormBidOptimizationCustomFields::TFormBidOptimizationCustomFields(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationCustomFields");
  SetCaption("Custom Fields");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(640);
  SetHeight(460);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Custom Fields", "");
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(bar);
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setHeaderLabels({"Name", "Description"});
  ListView->setColumnWidth(0, 200);
  ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(ListView, 1);
  // Must come before the add calls below, which put their actions into ActionList.
  CreateFinishButtonRow(*this, layout, BidOptimizationCustomFieldsHelpContext);
  ActionBack->SetEnabled(false);
  const auto add = [this, bar](const char* name, const char* caption, const char* hint, const char* shortCut,
                               std::function<void()> run) {
    TAction* action = ActionList->AddAction(name, caption, [this, run](TAction*) {
      // Errors are shown through HandleException and the window stays usable. UpdateActions
      // follows in both cases, so the buttons match the list even after a failed action.
      try {
        run();
      } catch (...) {
        HandleException(this, std::current_exception());
      }
      UpdateActions();
    });
    action->SetHint(hint);
    action->SetShortCut(shortCut);
    bar->addAction(action);
    ListView->addAction(action);
    return action;
  };
  ActionNew = add("ActionNew", "&New Custom Field...", "Create a new custom field", "Ctrl+N", [this] { EditField(true); });
  ActionEdit = add("ActionEdit", "&Edit Properties...", "Edit the selected custom field", "Alt+Return",
                   [this] { EditField(false); });
  ActionDelete = add("ActionDelete", "&Delete", "Delete the selected custom field(s)", "Ctrl+Del",
                     [this] { ActionDeleteExecute(); });
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // Execute is called on the action and not on EditField, so a double-click obeys the enabled
  // state and shares the error handling.
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (ActionEdit->Enabled()) ActionEdit->Execute();
  });
}

void TFormBidOptimizationCustomFields::Load(const std::string& customFieldsXml, const TXMLNode& eventRoot) {
  FFields.Load(customFieldsXml);
  FEvent = eventRoot;
  FillList();
  ActionFinishUpdate();
}

bool TFormBidOptimizationCustomFields::Execute(const std::string& customFieldsXml, const TXMLNode& eventRoot) {
  Load(customFieldsXml, eventRoot);
  return ShowModal() == mrOk;
}

// Rows are added in model order and the list is not sorted, so row 2 of the list is entry 2 of
// FFields.Rows(). Turning on sorting would make edits and deletes hit the wrong field. Clearing
// the list also drops the selection, hence the UpdateActions call at the end.
void TFormBidOptimizationCustomFields::FillList() {
  ListView->clear();
  for (const TXMLNode& field : FFields.Rows())
    new QTreeWidgetItem(ListView, {QString::fromStdString(field.GetAttribute("name")),
                                   QString::fromStdString(TBidOptimizationCustomFields::ShownDescription(field))});
  UpdateActions();
}

std::vector<int> TFormBidOptimizationCustomFields::SelectedRows() const {
  std::vector<int> rows;
  // Walking the rows from the top gives ascending indexes whatever the order of the clicks:
  // selecting row 2 and then row 0 returns 0, 2.
  for (int row = 0; row < ListView->topLevelItemCount(); ++row)
    if (ListView->topLevelItem(row)->isSelected()) rows.push_back(row);
  return rows;
}

void TFormBidOptimizationCustomFields::UpdateActions() {
  const std::vector<int> rows = SelectedRows();
  ActionEdit->SetEnabled(rows.size() == 1);
  ActionDelete->SetEnabled(!rows.empty());
  ActionFinishUpdate();
}

void TFormBidOptimizationCustomFields::EditField(bool isNew) {
  const std::vector<int> rows = SelectedRows();
  // An edit needs exactly one row, which is what allows rows.front() below. A new field ignores
  // the selection and starts from empty XML.
  if (!isNew && rows.size() != 1) return;
  auto dialog = CreateForm<TFormBidOptimizationCustomFieldProperties>(this);
  const std::string xml = isNew ? std::string() : FFields.Rows()[static_cast<size_t>(rows.front())].Xml();
  // Cancel returns before FFields is touched, so the list and the selection stay as they were.
  if (!dialog->Execute(xml, FEvent)) return;
  if (isNew) FFields.Append(dialog->GetXml());
  else FFields.Replace(rows.front(), dialog->GetXml());
  FillList();
}

void TFormBidOptimizationCustomFields::ActionDeleteExecute() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteCustomFields), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // The indexes were taken before the prompt and still fit, because the list is rebuilt only after
  // the delete.
  FFields.Delete(rows);
  FillList();
}

void TFormBidOptimizationCustomFields::ActionFinishExecute() {
  // Tests the flag again instead of relying on the button being disabled, so a direct call without
  // changes leaves the dialog open.
  if (FFields.Modified) SetModalResult(mrOk);
}

void TFormBidOptimizationCustomFields::ActionFinishUpdate() {
  if (ActionFinish) ActionFinish->SetEnabled(FFields.Modified);
}

void TFormBidOptimizationCustomFields::ActionHelpExecute() { ShowFormHelp(BidOptimizationCustomFieldsHelpContext); }
