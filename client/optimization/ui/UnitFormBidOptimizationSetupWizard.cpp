/*
 * Builds the three-page dialog that edits the items, item groups and freight sheets of a bid
 * optimization setup. FWizard holds the data, and the tree widgets only mirror it: a command reads
 * the selected row numbers, changes FWizard, often through an editor dialog, and then refills the
 * list. Row numbers are the sole link between a list and FWizard, so a list must be refilled after
 * each change to its rows. Load must run before the user lock is taken, because it gives the lock
 * its application ID. Finish checks the lock again, passes the update XML to OnSave and closes the
 * dialog with mrOk.
 */
#include "client/optimization/ui/UnitFormBidOptimizationSetupWizard.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/optimization/ui/UnitFormBidOptimizationFreightSheetProperties.h"
#include "client/optimization/ui/UnitFormBidOptimizationImportItems.h"
#include "client/optimization/ui/UnitFormBidOptimizationItemGroupItemDataImport.h"
#include "client/optimization/ui/UnitFormBidOptimizationItemGroupProperties.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/projects/ui/UnitFormLotItemProperties.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QString QW(const std::string& text) { return QString::fromStdString(text); }

// Both captions go through TranslatedText before they reach ActionNext; UpdateButtons switches
// between them as the page changes.
constexpr const char* SCaptionNextWizard = "_CCaptionNext|Next >";
constexpr const char* SCaptionFinishWizard = "_CCaptionFinish|Finish";
constexpr const char* SItemsDescription =
    "List the types of items that are to be analyzed, along with their prices, weight, and other properties.";
constexpr const char* SFreightDescription =
    "Freight sheets contain the list of freight rates to ship to the list of locations, based on weight or volume.  "
    "These sheets may be submitted by the bidders via Excel.";
// These three arrays are indexed by page number, so their order must match the order in which the
// constructor adds the pages. Items and item groups share one description.
const char* const PageTitles[3] = {"What are You Sourcing?", "How are You Sourcing?", "Freight Sheets"};
const char* const PageDescriptions[3] = {SItemsDescription, SItemsDescription, SFreightDescription};
constexpr int PageHelp[3] = {2360, 2360, 2361};

// Sorting stays off because a row's position in the view is used directly as its row number in
// FWizard. Extended selection lets the delete command take several rows at once. With
// ActionsContextMenu, Qt builds the right-click menu from the actions added to the widget, so
// attaching a command to the list is enough to put it there.
QTreeWidget* NewList(QWidget* parent, const char* name, const QStringList& columns) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setHeaderLabels(columns);
  list->setSortingEnabled(false);
  list->setContextMenuPolicy(Qt::ActionsContextMenu);
  return list;
}

}  // namespace

// The lock starts with NoLockApplicationID because no event is known yet; Load sets the real ID.
// The pages are added in the order items, item groups, freight sheets, which gives them the
// indexes 0, 1 and 2 used throughout this class.
TFormBidOptimizationSetupWizard::TFormBidOptimizationSetupWizard(QWidget* owner)
    : TQuarnelForm(owner), FUserLock(std::make_unique<TQuarnelUserLock>(ultOptimizationSetup, NoLockApplicationID)) {
  SetName("FormBidOptimizationSetupWizard");
  SetCaption("Bid Optimization Setup Wizard");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(860);
  SetHeight(600);
  auto* layout = new QVBoxLayout(this);
  const TOptimizationDialogHeader header = AddOptimizationDialogHeader(this, layout, PageTitles[0], SItemsDescription);
  LabelHeader = header.Title;
  LabelDescription = header.Description;
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);
  // The help callback clamps the page index because an empty QStackedWidget reports -1, which
  // would read outside PageHelp. The two update callbacks both lead to UpdateButtons, which sets
  // the state of Back and Next together.
  const TWizardButtonRow buttons = CreateWizardButtonRow(
      this, layout, PageHelp[0],
      {[this] { ActionBackExecute(); }, [this] { UpdateButtons(); }, [this] { ActionNextExecute(); },
       [this] { UpdateButtons(); }, [this] { ShowContextHelp(PageHelp[std::clamp(PageIndex(), 0, 2)]); }});
  ActionList = buttons.ActionList;
  ActionBack = buttons.ActionBack;
  ActionNext = buttons.ActionNext;
  ActionHelp = buttons.ActionHelp;
  ButtonBack = buttons.ButtonBack;
  ButtonNext = buttons.ButtonNext;
  ButtonCancel = buttons.ButtonCancel;
  ButtonHelp = buttons.ButtonHelp;

  // Creates a command and attaches it to a toolbar, to a list's context menu, to both or, when
  // both pointers are null, to neither. The callback is copied into the action because it has to
  // outlive the constructor.
  const auto add = [this](QToolBar* bar, QTreeWidget* list, const char* name, const char* caption, const char* hint,
                          std::function<void()> run) {
    TAction* action = ActionList->AddAction(name, caption, [this, run](TAction*) {
      // An exception from a command is reported here, so the two updates below run after a failure
      // as well. Commands can therefore change rows and leave the refresh of the action and button
      // states to this wrapper.
      try {
        run();
      } catch (...) {
        HandleException(this, std::current_exception());
      }
      UpdateActions();
      UpdateButtons();
    });
    if (hint && *hint) action->SetHint(hint);
    if (bar) bar->addAction(action);
    if (list) list->addAction(action);
    return action;
  };
  // Adds the next page with a toolbar at its top and returns the layout, so the caller can place
  // the list below. The new toolbar is handed back through the bar reference, which means bar
  // changes meaning after each call.
  const auto page = [this](const char* name, QToolBar*& bar) {
    auto* sheet = new QWidget(PageControl);
    sheet->setObjectName(name);
    auto* box = new QVBoxLayout(sheet);
    bar = new QToolBar(sheet);
    bar->setObjectName(QString(name) + "ToolBar");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    box->addWidget(bar);
    PageControl->addWidget(sheet);
    return box;
  };

  QToolBar* bar = nullptr;
  QVBoxLayout* box = page("TabSheetItems", bar);
  ListViewItems =
      NewList(PageControl->widget(0), "ListViewItems", {"Item ID", "Item", "ID Number", "Priced Per", "Original Price", "Weight"});
  ListViewItems->setColumnWidth(1, 260);
  ActionNewItem = add(bar, ListViewItems, "ActionNewItem", "&New Item...", "Create a new item", [this] { NewElement(slItems); });
  ActionEditItemProperties = add(bar, ListViewItems, "ActionEditItemProperties", "&Edit Item Properties...",
                                 "Edit the currently selected item's properties", [this] { EditElement(slItems); });
  ActionEditItemProperties->SetShortCut("Ctrl+Return");
  ActionDeleteItem = add(bar, ListViewItems, "ActionDeleteItem", "&Delete Item", "Delete the currently selected item",
                         [this] { DeleteElements(slItems); });
  ActionDeleteItem->SetShortCut("Del");
  ActionMoveItemUp = add(bar, ListViewItems, "ActionMoveItemUp", "Move &Up", "Move the selected item up",
                         [this] { MoveElement(slItems, true); });
  ActionMoveItemDown = add(bar, ListViewItems, "ActionMoveItemDown", "Move Do&wn", "Move the selected item down",
                           [this] { MoveElement(slItems, false); });
  ActionImportItems = add(bar, ListViewItems, "ActionImportItems", "&Import...", "Import items from an Excel or CSV file",
                          [this] { ActionImportItemsExecute(); });
  box->addWidget(ListViewItems, 1);

  box = page("TabSheetItemGroups", bar);
  ListViewItemGroups = NewList(PageControl->widget(1), "ListViewItemGroups", {"ID", "Name"});
  ListViewItemGroups->setColumnWidth(1, 400);
  ActionNewItemGroup = add(bar, ListViewItemGroups, "ActionNewItemGroup", "&New Item Group...", "",
                           [this] { NewElement(slItemGroups); });
  ActionEditItemGroupProperties = add(bar, ListViewItemGroups, "ActionEditItemGroupProperties", "&Edit Item Group...",
                                      "", [this] { EditElement(slItemGroups); });
  ActionDeleteItemGroup = add(bar, ListViewItemGroups, "ActionDeleteItemGroup", "&Delete Item Group",
                              "Delete the selected item group(s)", [this] { DeleteElements(slItemGroups); });
  ActionMoveItemGroupUp = add(bar, ListViewItemGroups, "ActionMoveItemGroupUp", "Move &Up",
                              "Move the selected item group up", [this] { MoveElement(slItemGroups, true); });
  ActionMoveItemGroupDown = add(bar, ListViewItemGroups, "ActionMoveItemGroupDown", "Move Do&wn",
                                "Move the selected item group down", [this] { MoveElement(slItemGroups, false); });
  // This action has no work of its own: it only carries the menu with the two import commands. All
  // three are created without a toolbar or list; the parent is put on the toolbar by hand once its
  // menu is set.
  ActionImportItemGroupInformation = add(nullptr, nullptr, "ActionImportItemGroupInformation", "&Import...", "", [] {});
  ActionImportItemGroups = add(nullptr, nullptr, "ActionImportItemGroups", "&Import Item Groups...",
                               "Import item groups from an Excel or CSV file", [this] { ActionImportItemGroupsExecute(); });
  ActionImportItemGroupQuantities =
      add(nullptr, nullptr, "ActionImportItemGroupQuantities", "Import &Quantities...",
          "Import quantity information for each item within each item group",
          [this] { ActionImportItemGroupQuantitiesExecute(); });
  auto* importMenu = new QMenu(this);
  importMenu->setObjectName("MenuImportItemGroupInformation");
  importMenu->addAction(ActionImportItemGroups);
  importMenu->addAction(ActionImportItemGroupQuantities);
  ActionImportItemGroupInformation->setMenu(importMenu);
  bar->addAction(ActionImportItemGroupInformation);
  // InstantPopup makes a plain click open the menu; otherwise the click would trigger the empty
  // parent action.
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(ActionImportItemGroupInformation)))
    button->setPopupMode(QToolButton::InstantPopup);
  box->addWidget(ListViewItemGroups, 1);
  auto* arrangement = new QGroupBox("Item Group Arrangement", PageControl->widget(1));
  arrangement->setObjectName("GroupBoxItemGroupArrangement");
  auto* radios = new QVBoxLayout(arrangement);
  RadioButtonModelTypeSimple = new QRadioButton(
      "Simple:  the products are not grouped or grouped simply.  Freight optimization is not necessary", arrangement);
  RadioButtonModelTypeSimple->setObjectName("RadioButtonModelTypeSimple");
  RadioButtonModelTypeSimple->setChecked(true);
  RadioButtonModelTypeFreight = new QRadioButton(
      "Freight:  the products are grouped specifically by destinations.  Freight optimization is necessary.", arrangement);
  RadioButtonModelTypeFreight->setObjectName("RadioButtonModelTypeFreight");
  radios->addWidget(RadioButtonModelTypeSimple);
  radios->addWidget(RadioButtonModelTypeFreight);
  box->addWidget(arrangement);
  // The clicked signal is used because Qt does not emit it for setChecked. Load can thus set the
  // radio button without passing through ModelTypeClick and marking the setup as modified.
  connect(RadioButtonModelTypeSimple, &QRadioButton::clicked, this, [this] { ModelTypeClick(0); });
  connect(RadioButtonModelTypeFreight, &QRadioButton::clicked, this, [this] { ModelTypeClick(1); });

  box = page("TabSheetFreightSheets", bar);
  ListViewFreightSheets = NewList(PageControl->widget(2), "ListViewFreightSheets", {"ID", "Name"});
  ListViewFreightSheets->setColumnWidth(1, 400);
  ActionNewFreightSheet = add(bar, ListViewFreightSheets, "ActionNewFreightSheet", "&New Freight Sheet...", "",
                              [this] { NewElement(slFreightSheets); });
  ActionEditFreightSheetProperties = add(bar, ListViewFreightSheets, "ActionEditFreightSheetProperties",
                                         "&Edit Freight Sheet...", "", [this] { EditElement(slFreightSheets); });
  ActionDeleteFreightSheet = add(bar, ListViewFreightSheets, "ActionDeleteFreightSheet", "&Delete Freight Sheet",
                                 "Delete the currently selected freight sheet(s)", [this] { DeleteElements(slFreightSheets); });
  ActionMoveFreightSheetUp = add(bar, ListViewFreightSheets, "ActionMoveFreightSheetUp", "Move &Up",
                                 "Move the selected freight sheet up", [this] { MoveElement(slFreightSheets, true); });
  ActionMoveFreightSheetDown = add(bar, ListViewFreightSheets, "ActionMoveFreightSheetDown", "Move Do&wn",
                                   "Move the selected freight sheet down", [this] { MoveElement(slFreightSheets, false); });
  box->addWidget(ListViewFreightSheets, 1);

  for (const TSetupList list : {slItems, slItemGroups, slFreightSheets}) {
    QTreeWidget* view = ListOf(list);
    // FillList clears and rebuilds the view, which can emit selection changes while the view and
    // FWizard are out of step. FFilling keeps UpdateActions from running on such a half-built
    // list.
    connect(view, &QTreeWidget::itemSelectionChanged, this, [this] {
      if (!FFilling) UpdateActions();
    });
    // A double click runs the edit command through its action, so it obeys the same enabled state
    // and gets the same exception handling as the toolbar button.
    connect(view, &QTreeWidget::itemDoubleClicked, this, [this, list] {
      if (TAction* edit = ListAction(list, 1); edit->Enabled()) edit->Execute();
    });
  }
}

TFormBidOptimizationSetupWizard::~TFormBidOptimizationSetupWizard() = default;

QTreeWidget* TFormBidOptimizationSetupWizard::ListOf(TSetupList list) const {
  return list == slItems ? ListViewItems : list == slItemGroups ? ListViewItemGroups : ListViewFreightSheets;
}

// The command numbers are 0 new, 1 edit, 2 delete, 3 move up and 4 move down. TSetupList values
// serve as the first index, so the rows of the table must keep that order. The fields are read on
// each call, which requires the constructor to have created them all.
TAction* TFormBidOptimizationSetupWizard::ListAction(TSetupList list, int command) const {
  TAction* const actions[3][5] = {
      {ActionNewItem, ActionEditItemProperties, ActionDeleteItem, ActionMoveItemUp, ActionMoveItemDown},
      {ActionNewItemGroup, ActionEditItemGroupProperties, ActionDeleteItemGroup, ActionMoveItemGroupUp,
       ActionMoveItemGroupDown},
      {ActionNewFreightSheet, ActionEditFreightSheetProperties, ActionDeleteFreightSheet, ActionMoveFreightSheetUp,
       ActionMoveFreightSheetDown}};
  return actions[list][command];
}

// Redraws a whole list from FWizard. The old selection is lost and UpdateActions is not called, so
// callers either use SelectRow next or rely on a later UpdateActions.
void TFormBidOptimizationSetupWizard::FillList(TSetupList list) {
  FFilling = true;
  QTreeWidget* view = ListOf(list);
  view->clear();
  for (int row = 0; row < FWizard.RowCount(list); ++row) {
    QStringList texts;
    for (const std::string& text : FWizard.RowTexts(list, row)) texts << QW(text);
    new QTreeWidgetItem(view, texts);
  }
  FFilling = false;
}

// Rows come back in ascending order whatever order the user clicked them in: with rows 3 and 1
// selected the result is {1, 3}. An empty selection gives an empty vector, so check the size
// before calling front().
std::vector<int> TFormBidOptimizationSetupWizard::SelectedRows(TSetupList list) const {
  std::vector<int> rows;
  QTreeWidget* view = ListOf(list);
  for (int row = 0; row < view->topLevelItemCount(); ++row)
    if (view->topLevelItem(row)->isSelected()) rows.push_back(row);
  return rows;
}

// Makes the given row the only selected one. For a row outside the list topLevelItem returns null,
// and the list is left with nothing selected. UpdateActions is called explicitly so that the
// commands match the final selection in either case.
void TFormBidOptimizationSetupWizard::SelectRow(TSetupList list, int row) {
  QTreeWidget* view = ListOf(list);
  view->clearSelection();
  if (QTreeWidgetItem* item = view->topLevelItem(row)) {
    view->setCurrentItem(item);
    item->setSelected(true);
  }
  UpdateActions();
}

// Fills the dialog without showing it. The event has to be loaded first, since the lock ID, model
// type and rows are all read from it, and the pages must be set before FirstPage is asked for.
void TFormBidOptimizationSetupWizard::Load(const std::string& eventXml, const std::set<int>& pages) {
  FWizard.Load(eventXml);
  FWizard.SetPages(pages);
  FUserLock->SetApplicationID(FWizard.LockApplicationId());
  (FWizard.ModelType() == 1 ? RadioButtonModelTypeFreight : RadioButtonModelTypeSimple)->setChecked(true);
  ApplyModelType();
  for (const TSetupList list : {slItems, slItemGroups, slFreightSheets}) FillList(list);
  ShowPage(FWizard.FirstPage());
  // The flag is cleared after the setup steps so that only later edits count as changes.
  // UpdateButtons must follow, because on the last page Finish depends on this flag.
  FWizard.Modified = false;
  UpdateActions();
  UpdateButtons();
}

// Loads first, as the lock needs the application ID taken from the event. If the lock is obtained
// the setup can be edited; with lcReadOnly the dialog still opens, but Finish stays disabled. Any
// other answer returns false without showing the dialog.
bool TFormBidOptimizationSetupWizard::Execute(const std::string& eventXml, const std::set<int>& pages) {
  Load(eventXml, pages);
  const int choice = FUserLock->Lock();
  if (choice == lcLocked) FWizard.ReadOnly = false;
  else if (choice == lcReadOnly) FWizard.ReadOnly = true;
  else return false;
  UpdateButtons();
  return ShowModal() == mrOk;
}

std::string TFormBidOptimizationSetupWizard::GetUpdateXml() { return FWizard.GetUpdateXml(); }

int TFormBidOptimizationSetupWizard::PageIndex() const { return PageControl->currentIndex(); }

// The page must be from 0 to 2, because it indexes the title and description arrays as well as the
// page control. The buttons are updated last since their state depends on the current page.
void TFormBidOptimizationSetupWizard::ShowPage(int page) {
  PageControl->setCurrentIndex(page);
  LabelHeader->setText(QW(TranslatedText(PageTitles[page])));
  LabelDescription->setText(QW(TranslatedText(PageDescriptions[page])));
  UpdateButtons();
}

// Model type 1 is the freight model, in which item groups are presented as destinations. Only the
// captions of the new, edit and delete commands change; the commands and the data behind them are
// the same for both types.
void TFormBidOptimizationSetupWizard::ApplyModelType() {
  const bool freight = FWizard.ModelType() == 1;
  ActionNewItemGroup->SetCaption(
      TranslatedText(freight ? "_CCaptionNewDestination|&New Destination..." : "_CCaptionNewItemGroup|&New Item Group..."));
  ActionEditItemGroupProperties->SetCaption(TranslatedText(
      freight ? "_CCaptionEditDestination|&Edit Destination..." : "_CCaptionEditItemGroup|&Edit Item Group..."));
  ActionDeleteItemGroup->SetCaption(TranslatedText(
      freight ? "_CCaptionDeleteDestination|&Delete Destination" : "_CCaptionDeleteItemGroup|&Delete Item Group"));
}

// A click on the radio button that is already chosen returns early, so it does not mark the setup
// as modified.
void TFormBidOptimizationSetupWizard::ModelTypeClick(int type) {
  if (FWizard.ModelType() == type) return;
  FWizard.SetModelType(type);
  FWizard.Modified = true;
  ApplyModelType();
  UpdateButtons();
}

// Edit and move need exactly one selected row, delete at least one. The size test comes before
// rows.front(), which would be undefined on an empty vector. In a list of four rows, selecting row
// 3 enables Move Up (3 > 0) but not Move Down (3 < 3 is false); selecting row 0 does the opposite.
void TFormBidOptimizationSetupWizard::UpdateActions() {
  for (const TSetupList list : {slItems, slItemGroups, slFreightSheets}) {
    const std::vector<int> rows = SelectedRows(list);
    const int count = FWizard.RowCount(list);
    ListAction(list, 1)->SetEnabled(rows.size() == 1);
    ListAction(list, 2)->SetEnabled(!rows.empty());
    ListAction(list, 3)->SetEnabled(rows.size() == 1 && rows.front() > 0);
    ListAction(list, 4)->SetEnabled(rows.size() == 1 && rows.front() < count - 1);
  }
  // Quantities are imported into existing groups, so the command is off while there are none.
  ActionImportItemGroupQuantities->SetEnabled(FWizard.RowCount(slItemGroups) > 0);
}

// Sets Back and Next from the current page and the content of FWizard. A negative result from
// PreviousPage or NextPage means there is no page in that direction.
void TFormBidOptimizationSetupWizard::UpdateButtons() {
  // ActionNext is assigned only after CreateWizardButtonRow returns, although that call already
  // receives callbacks leading here.
  if (!ActionNext) return;
  const int page = PageIndex();
  ActionBack->SetEnabled(FWizard.PreviousPage(page) >= 0);
  const bool last = FWizard.NextPage(page) < 0;
  ActionNext->SetCaption(TranslatedText(last ? SCaptionFinishWizard : SCaptionNextWizard));
  // The items page needs at least one item and the item groups page at least one group; freight
  // sheets may be left empty. As Finish, the button also needs a setup that is changed and not
  // read-only. With three items and no edits on a last items page, the first test passes but
  // Finish stays disabled.
  bool enabled = page == 0 ? FWizard.RowCount(slItems) > 0 : page == 1 ? FWizard.RowCount(slItemGroups) > 0 : true;
  if (last) enabled = enabled && !FWizard.ReadOnly && FWizard.Modified;
  ActionNext->SetEnabled(enabled);
}

// Moves to the next page or, when there is none, saves and closes.
void TFormBidOptimizationSetupWizard::ActionNextExecute() {
  const int page = PageIndex();
  // Groups are validated whenever this page is left forwards, even if it is the last one; going
  // back skips it. The list is then redrawn to show the rows as ValidateItemGroups left them.
  if (page == slItemGroups) {
    FWizard.ValidateItemGroups();
    FillList(slItemGroups);
  }
  const int next = FWizard.NextPage(page);
  if (next >= 0) {
    ShowPage(next);
    return;
  }
  // The lock is tested again just before saving, since it was taken when the dialog opened. If the
  // check fails, nothing is saved and the dialog stays open with the edits in place.
  if (!FUserLock->CheckLock()) return;
  // OnSave is optional and runs before the modal result is set. If it throws, mrOk is never set,
  // so Execute does not report success for a failed save.
  if (OnSave) OnSave(GetUpdateXml());
  SetModalResult(mrOk);
}

void TFormBidOptimizationSetupWizard::ActionBackExecute() {
  const int previous = FWizard.PreviousPage(PageIndex());
  if (previous >= 0) ShowPage(previous);
}

// Opens the editor that belongs to the list and appends its result. Cancelling returns before
// FWizard's rows are touched. Items and groups start from XML prepared by FWizard, while a freight
// sheet starts from an empty string.
void TFormBidOptimizationSetupWizard::NewElement(TSetupList list) {
  std::string result;
  if (list == slItems) {
    auto dialog = CreateForm<TFormItemProperties>(this);
    dialog->SetItemXML(FWizard.NewElementXml(list));
    if (!dialog->Execute()) return;
    result = dialog->GetItemXML();
  } else if (list == slItemGroups) {
    auto dialog = CreateForm<TFormBidOptimizationItemGroupProperties>(this);
    if (!dialog->Execute(FWizard.NewElementXml(list), FWizard.Root())) return;
    result = dialog->GetItemGroupXml();
  } else {
    auto dialog = CreateForm<TFormBidOptimizationFreightSheetProperties>(this);
    if (!dialog->Execute({}, FWizard.Root())) return;
    result = dialog->GetFreightSheetXml();
  }
  const int row = FWizard.AppendRow(list, result);
  FillList(list);
  // A new item or group becomes the selected row, ready for edit or move. After a new freight
  // sheet the refilled list has no selection.
  if (list != slFreightSheets) SelectRow(list, row);
}

// The editor works on a copy of the row's XML, so cancelling leaves the row as it was. The group
// and freight sheet editors also receive the root of the setup, unlike the item editor. The row
// keeps its position and is selected again after the refill.
void TFormBidOptimizationSetupWizard::EditElement(TSetupList list) {
  const std::vector<int> rows = SelectedRows(list);
  if (rows.size() != 1) return;
  const int row = rows.front();
  const std::string xml = FWizard.Rows(list)[static_cast<size_t>(row)].Xml();
  std::string result;
  if (list == slItems) {
    auto dialog = CreateForm<TFormItemProperties>(this);
    dialog->SetItemXML(xml);
    if (!dialog->Execute()) return;
    result = dialog->GetItemXML();
  } else if (list == slItemGroups) {
    auto dialog = CreateForm<TFormBidOptimizationItemGroupProperties>(this);
    if (!dialog->Execute(xml, FWizard.Root())) return;
    result = dialog->GetItemGroupXml();
  } else {
    auto dialog = CreateForm<TFormBidOptimizationFreightSheetProperties>(this);
    if (!dialog->Execute(xml, FWizard.Root())) return;
    result = dialog->GetFreightSheetXml();
  }
  FWizard.ReplaceRow(list, row, result);
  FillList(list);
  SelectRow(list, row);
}

// One prompt covers all selected rows, and mrCancel leaves them in place. The row numbers are
// passed in a single call because they describe the list before deletion: removing row 1 on its
// own would turn row 3 into row 2. Afterwards nothing is selected.
void TFormBidOptimizationSetupWizard::DeleteElements(TSetupList list) {
  const std::vector<int> rows = SelectedRows(list);
  if (rows.empty()) return;
  const char* prompt = list == slItems ? SPromptDeleteItem : list == slItemGroups ? SPromptDeleteItemGroup
                                                                                  : SPromptDeleteFreightSheet;
  if (QuarnelPrompt().MessageDlg(TranslatedText(prompt), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrCancel)
    return;
  FWizard.DeleteRows(list, rows);
  FillList(list);
}

// MoveRow returns the row to select after the move. Reselecting it lets the user press the command
// repeatedly to carry the same element further.
void TFormBidOptimizationSetupWizard::MoveElement(TSetupList list, bool up) {
  const std::vector<int> rows = SelectedRows(list);
  if (rows.size() != 1) return;
  const int row = FWizard.MoveRow(list, rows.front(), up);
  FillList(list);
  SelectRow(list, row);
}

// A cancelled dialog or an empty result leaves the setup unchanged. The merge is followed by a
// refill of both the item and the item group lists, so neither shows rows from before the import.
void TFormBidOptimizationSetupWizard::ActionImportItemsExecute() {
  auto dialog = CreateForm<TFormBidOptimizationImportItems>(this);
  if (!dialog->Execute() || dialog->GetXml().empty()) return;
  FWizard.MergeImportedItems(dialog->GetXml());
  FillList(slItems);
  FillList(slItemGroups);
}

void TFormBidOptimizationSetupWizard::ActionImportItemGroupsExecute() {
  auto dialog = CreateForm<TFormBidOptimizationImportItemGroups>(this);
  if (!dialog->Execute() || dialog->GetXml().empty()) return;
  FWizard.MergeImportedItemGroups(dialog->GetXml());
  FillList(slItemGroups);
}

// The row count is checked here as well as in UpdateActions, so a direct call without groups does
// nothing. Renumbering has to come before the dialog receives the root, so that it works with the
// renumbered groups; that numbering remains even if the user cancels. Quantities are merged only
// after the dialog is accepted.
void TFormBidOptimizationSetupWizard::ActionImportItemGroupQuantitiesExecute() {
  if (FWizard.RowCount(slItemGroups) == 0) return;
  FWizard.Renumber(slItemGroups);
  auto dialog = CreateForm<TFormBidOptimizationDataImportQuantities>(this);
  if (!dialog->Execute(FWizard.Root(), 1, 2)) return;
  FWizard.MergeImportedQuantities(dialog->GetXml());
  FillList(slItemGroups);
}
