/*
 * Shows a project's lots in an editable list and passes selection, clipboard steps and edits to a
 * mediator. Load creates the mediator, and each row points at a lot the project data owns. Steps
 * that can change the set of lots rebuild the rows, while the others refresh rows or only the
 * actions. SetActionStates derives what is enabled from the mediator, which therefore has to hear
 * of each selection change.
 */
#include "client/projects/ui/UnitFormQVDataObjectTest.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/qt/QtClipboard.h"
#include "client/projects/UnitMediatorQVDataObjectTest.h"
#include "client/projects/UnitQVLot.h"
#include "client/projects/UnitQVProject.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"

// Without a clipboard the system one is used. The form keeps only a pointer, so a clipboard passed
// in must outlive it.
TFormQVDataObjectTest::TFormQVDataObjectTest(QWidget* owner, IQVClipboard* clipboard)
    : TQuarnelForm(owner), FClipboard(clipboard ? clipboard : &QtSystemClipboard()) {
  SetName("FormQVDataObjectTest");
  SetCaption("Data Classes Test");
  SetPosition(TPosition::poScreenCenter);
  resize(480, 360);

  auto* layout = new QVBoxLayout(this);
  ActionList = new TActionList(this);
  ActionCanOpen = ActionList->AddAction("ActionCanOpen", "Can Open", [this](TAction*) {
    // Flips the check mark first, as the new mark is the value given to the selected lots. The
    // rows are refreshed in place because FillRows would clear the selection; SetActionStates then
    // sets the mark again from the lots themselves.
    ActionCanOpen->SetChecked(!ActionCanOpen->Checked());
    FMediator->SetSelectionCanOpen(ActionCanOpen->Checked());
    for (int i = 0; i < ListView->ItemCount(); ++i)
      if (ListView->Items(i)->Selected()) RefreshRow(ListView->Items(i));
    SetActionStates();
  });
  ActionRefreshFromServer = ActionList->AddAction("ActionRefreshFromServer", "Refresh From Server", [this](TAction*) {
    FMediator->RefreshFromServer(GlobalSession());
    // The rows hold bare pointers to lots, so they are rebuilt after a step that may replace those
    // lots. Paste does the same.
    FillRows();
  });
  // The rows stay in place after a cut: RowIsCut asks the mediator which of them are marked.
  // Updating the actions lets Paste and Clear Clipboard follow the new clipboard contents.
  ActionCut = ActionList->AddAction("ActionCut", "Cut", [this](TAction*) {
    FMediator->Cut();
    SetActionStates();
  });
  ActionCut->SetShortCut("Ctrl+X");
  ActionCopy = ActionList->AddAction("ActionCopy", "Copy", [this](TAction*) {
    FMediator->Copy();
    SetActionStates();
  });
  ActionCopy->SetShortCut("Ctrl+C");
  // The enabling check tests the mediator first, because actions can be updated before Load has
  // created one.
  ActionPaste = ActionList->AddAction(
      "ActionPaste", "Paste",
      [this](TAction*) {
        FMediator->Paste();
        FillRows();
      },
      [this](TAction*) { ActionPaste->SetEnabled(FMediator && FMediator->HasClipboardData()); });
  ActionPaste->SetShortCut("Ctrl+V");
  ActionClearClipboard = ActionList->AddAction(
      "ActionClearClipboard", "Clear Clipboard",
      [this](TAction*) {
        FMediator->ClearClipboard();
        SetActionStates();
      },
      [this](TAction*) { ActionClearClipboard->SetEnabled(FMediator && FMediator->HasClipboardData()); });

  ToolBar = new TToolBar(this, "ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* action : {ActionCanOpen, ActionRefreshFromServer, ActionCut, ActionCopy, ActionPaste,
                          ActionClearClipboard})
    ToolBar->addAction(action);
  layout->addWidget(ToolBar);

  ListView = new TListView(this, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->AddColumn("Lot ID", 100);
  ListView->AddColumn("Name", 200);
  ListView->AddColumn("Can Oopen", 100);
  ListView->SetMultiSelect(true);
  // Lets the caption, which is the lot ID, be edited in place; OnEdited below takes up the new
  // text.
  ListView->SetReadOnly(false);
  layout->addWidget(ListView, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonOK = new TButton(this, "ButtonOK", "OK");
  ButtonOK->SetModalResult(mrOk);
  ButtonOK->SetDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);

  ListView->OnSelectItem = [this](TListView*, TListItem* item, bool selected) { RowSelected(item, selected); };
  ListView->OnEdited = [this](TListView*, TListItem* item, std::string& text) {
    if (auto* lot = item ? item->DataAs<TQVLot>() : nullptr) {
      // The lot takes the typed text first and its own form of the number is written back, so the
      // row shows what the lot holds and not what was typed. A row without a lot keeps the typed
      // text.
      FMediator->SetLotNumber(*lot, text);
      text = lot->GetLotID().GetText();
    }
  };
}

TFormQVDataObjectTest::~TFormQVDataObjectTest() {
  // The base class deletes the list only after this form's members are gone. The flag and the
  // cleared handler both keep a late deselection from reaching the mediator.
  FDestroying = true;
  ListView->OnSelectItem = {};
}

bool TFormQVDataObjectTest::Execute(TQVProject& project) {
  Load(project);
  return ShowModal() == mrOk;
}

// A new mediator for each project means no selection carries over from the one before. FillRows
// needs it, so it is created first.
void TFormQVDataObjectTest::Load(TQVProject& project) {
  FMediator = std::make_unique<TMediatorQVDataObjectTest>(project, *FClipboard);
  FillRows();
}

void TFormQVDataObjectTest::FillRows() {
  // The rows about to go carry the selection, so the mediator's copy is emptied with them.
  // Otherwise Cut and Copy would stay enabled for lots no longer selected in the list.
  FMediator->ClearSelection();
  ListView->BeginUpdate();
  ListView->ClearItems();
  TQVLotList& lots = FMediator->Lots();
  for (int i = 0; i < lots.Count(); ++i) {
    TListItem* item = ListView->AddItem();
    // The row points at the lot the list owns.
    item->SetData(std::shared_ptr<void>(&lots.GetItem(i), [](void*) {}));
    RefreshRow(item);
  }
  ListView->EndUpdate();
  SetActionStates();
}

// The row must already carry its lot, which is used without a null check. The caption is the Lot
// ID column, so sub-items 0 and 1 fill the second and third columns.
void TFormQVDataObjectTest::RefreshRow(TListItem* item) {
  auto* lot = item->DataAs<TQVLot>();
  item->SetCaption(lot->GetLotID().GetText());
  item->SetSubItem(0, lot->GetName().GetAsString());
  item->SetSubItem(1, lot->GetCanOpen().GetDisplayText());
}

void TFormQVDataObjectTest::RowSelected(TListItem* item, bool selected) {
  // Selection events can arrive before Load, when there is no mediator, and during destruction.
  if (FDestroying || !FMediator || !item) return;
  if (auto* lot = item->DataAs<TQVLot>()) selected ? FMediator->SelectLot(*lot) : FMediator->UnselectLot(*lot);
  SetActionStates();
}

void TFormQVDataObjectTest::SetActionStates() {
  const bool selection = FMediator && FMediator->HasSelection();
  ActionCanOpen->SetEnabled(selection);
  // The mediator is asked only when something is selected, so an empty selection shows the action
  // unchecked.
  ActionCanOpen->SetChecked(selection && FMediator->AllSelectedCanOpen());
  ActionCut->SetEnabled(selection);
  ActionCopy->SetEnabled(selection);
  // Paste and Clear Clipboard are not set above: they depend on the clipboard, and this call runs
  // their own enabling checks.
  ActionList->UpdateActions();
}

// Answers false for a row without a lot and before Load, so it can be asked at any time for an
// existing row.
bool TFormQVDataObjectTest::RowIsCut(int index) const {
  TListItem* item = ListView->Items(index);
  auto* lot = item ? item->DataAs<TQVLot>() : nullptr;
  return lot && FMediator && FMediator->IsMarkedCut(*lot);
}
