/*
 * Shows an event's bids in a list and runs the commands on them. FBids holds the event and its
 * rules, while each list row carries the XML node of its bid, which is how a row leads back to the
 * data. Load fills both; after that the toolbar, the menu and a double click lead to the Execute
 * methods, which let FBids check the command, ask the user where needed, change the data and then
 * refresh the rows and actions. SortKey and SortAscending outlive a refill, so the user's order is
 * kept until the next Load.
 */
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFormEventBids.h"

#include <QFont>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/ui/UnitFormAttendeeBids.h"
#include "client/projects/ui/UnitFormBidProperties.h"
#include "client/projects/ui/UnitFormExcelBidImport.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// A pale green. The first and last bytes are equal, so it is the same colour whether red or blue
// comes first.
constexpr TColor UnpublishedColor = 0xEEFFEE;
// The list's columns: Company, Time and Bid Amount follow the caption (Lot).
constexpr int CompanyColumn = 1;
constexpr int TimeColumn = 2;
// Also the last valid index for ListViewColumnClick, whose key table needs one entry for each
// column.
constexpr int AmountColumn = 3;

// ActionPublishBidsExecute compares a caption with this function's result, so captions that are
// compared must be made with it too.
std::string EventBidsText(const char* literal) { return Translate(EventBidsTextNamespace, literal); }

// Only OK counts as consent; another way of closing the box is a no.
bool Confirmed(const char* literal, TMsgDlgType type = TMsgDlgType::mtConfirmation) {
  return MessageDlg(EventBidsText(literal), type, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
}

QLabel* NewLabel(QWidget* parent, const char* name, const std::string& caption) {
  auto* label = new QLabel(QString::fromStdString(caption), parent);
  label->setObjectName(name);
  return label;
}

// Paints each row's background as the form says.
class TBidRowDelegate : public QStyledItemDelegate {
public:
  // The form is borrowed, not owned. The list view is the delegate's parent and lives inside the
  // form, so the pointer holds as long as the delegate is used.
  TBidRowDelegate(TFormEventBids* form, QObject* parent) : QStyledItemDelegate(parent), FForm(form) {}

protected:
  // The base class fills the option from the model first; setting the brush before that call could
  // lose it. The colour is looked up on each call, so a repaint shows a changed bid without extra
  // work.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->backgroundBrush = ColorToQColor(FForm->RowColor(index.row()));
  }

private:
  TFormEventBids* FForm;
};

}  // namespace

TFormEventBids::TFormEventBids(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormEventBids");
  SetCaption(SEventBidsCaption);
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(720, 460);

  auto* layout = new QVBoxLayout(this);
  LabelTitle = NewLabel(this, "LabelTitle", SEventBidsTitle);
  QFont bold = LabelTitle->font();
  bold.setBold(true);
  LabelTitle->setFont(bold);
  LabelDescriptionTitle = NewLabel(this, "LabelDescriptionTitle", "");
  LabelDescriptionTitle->setWordWrap(true);
  layout->addWidget(LabelTitle);
  layout->addWidget(LabelDescriptionTitle);

  // The wizard row first: it makes the form's action list.
  auto* buttons = new QVBoxLayout();
  CreateFinishButtonRow(*this, buttons, EventBidsHelpContext);
  ButtonBack->setEnabled(false);
  // Wraps a member function as an action and runs it through SafeCall. It adds to ActionList, so
  // it can't be used before the wizard row exists.
  const auto add = [this](const char* name, const char* caption, const char* hint, void (TFormEventBids::*run)()) {
    TAction* action = ActionList->AddAction(name, caption, [this, run](TAction*) { SafeCall(this, [this, run] { (this->*run)(); }); });
    if (*hint) action->SetHint(hint);
    return action;
  };
  ActionCreateNewBid = add("ActionCreateNewBid", "&New Bid...", "Enter a new bid for the project",
                           &TFormEventBids::ActionCreateNewBidExecute);
  ActionBidProperties = add("ActionBidProperties", "&Edit Bid...", "Edit the selected bid",
                            &TFormEventBids::ActionBidPropertiesExecute);
  ActionDeleteBid = add("ActionDeleteBid", "&Delete", "Delete the bid from the bid history",
                        &TFormEventBids::ActionDeleteBidExecute);
  ActionPreliminaryBids = add("ActionPreliminaryBids", "&Preliminary Bids...",
                              "Quickly enter the preliminary bids of each attendee",
                              &TFormEventBids::ActionPreliminaryBidsExecute);
  ActionUploadExcelBid = add("ActionUploadExcelBid", "Submit &Excel File...", "Upload a bidder's bids from an Excel file",
                             &TFormEventBids::ActionUploadExcelBidExecute);
  ActionPublishBids = add("ActionPublishBids", "Publis&h Bids",
                          "Publishes each bidder's current bids for all bidders to see",
                          &TFormEventBids::ActionPublishBidsExecute);
  ActionUnsealBids = add("ActionUnsealBids", "&Unseal Bids", "", &TFormEventBids::ActionUnsealBidsExecute);
  ActionResealBids = add("ActionResealBids", "&Reseal Bids", "", &TFormEventBids::ActionResealBidsExecute);

  ToolBar = new TToolBar(this, "ToolBar");
  PopupMenu = new TPopupMenu(this, "PopupMenu");
  for (TAction* action : {ActionCreateNewBid, ActionBidProperties, ActionDeleteBid, ActionPreliminaryBids,
                          ActionUploadExcelBid, ActionPublishBids, ActionUnsealBids, ActionResealBids}) {
    // substr(6) drops the word "Action" from the name: "ActionDeleteBid" gives
    // "ToolButtonDeleteBid" and "MenuItemDeleteBid". Names in this list must therefore start with
    // those six letters.
    auto* item = new TMenuItem(ToolBar, "ToolButton" + action->Name().substr(6));
    // Button and menu item share one action, so UpdateActions sets the state of both at once.
    item->SetAction(action);
    ToolBar->AddItem(item);
    PopupMenu->Add(new TMenuItem(PopupMenu, "MenuItem" + action->Name().substr(6)))->SetAction(action);
  }
  layout->addWidget(ToolBar);

  ListView = new TListView(this, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  // The time column holds a whole short date and long time ("12/16/2026 11:13:46 AM").
  ListView->AddColumn("Lot", 175);
  ListView->AddColumn("Company", 165);
  ListView->AddColumn("Time", 180);
  ListView->AddColumn("Bid Amount", 150);
  ListView->SetMultiSelect(true);
  ListView->SetReadOnly(true);
  ListView->SetPopupMenu(PopupMenu);
  ListView->setItemDelegate(new TBidRowDelegate(this, ListView));
  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateActions(); };
  // A double click doesn't pass through an action, so it needs its own SafeCall.
  ListView->OnDblClick = [this](TListView*) {
    if (ListView->SelectedCount() == 1) SafeCall(this, [this] { ActionBidPropertiesExecute(); });
  };
  ListView->OnColumnClick = [this](TListView*, int column) { ListViewColumnClick(column); };
  layout->addWidget(ListView, 1);
  // Made early for the action list but added last, which puts the row at the bottom.
  layout->addLayout(buttons);
}

TFormEventBids::~TFormEventBids() = default;

bool TFormEventBids::Execute(const std::string& eventXml) {
  Load(eventXml);
  return ShowModal() == mrOk;
}

// FBids.Load comes first because the sealed state and the rights are looked up by the event ID it
// provides. The sort order is reset before FillList, which reads it.
void TFormEventBids::Load(const std::string& eventXml) {
  FBids.Load(eventXml);
  // Drops the cells fetched for the previous event; GetExcelBidCells asks again when they are
  // needed.
  FExcelBidCells = TXMLNode();
  FBids.SetSealedBidState(LoadSealedBidState(GlobalSession(), FBids.EventId()));
  FBids.Rights = ReadEventBidsRights(StrToIntDef(FBids.EventId(), 0), GAdministratorView);
  SortKey = bskLot;
  SortAscending = true;
  FillList();
  const bool sealedBids = FBids.IsSealedBidProject();
  LabelDescriptionTitle->setText(QString::fromStdString(EventBidsText(sealedBids ? SDescriptionSealedBid : SDescriptionPreliminaryBid)));
  ActionPreliminaryBids->SetCaption(EventBidsText(sealedBids ? SCaptionSealedBids : SCaptionPreliminaryBids));
  UpdateActions();
}

// Called while painting, so a row outside the list gets the plain window colour instead of an
// invalid item. Only an "ispublished" of exactly "0" is tinted.
TColor TFormEventBids::RowColor(int row) const {
  if (row < 0 || row >= ListView->ItemCount()) return clWindow;
  return GetAttribute(GetListItemXml(ListView->Items(row)), "ispublished") == "0" ? UnpublishedColor : clWindow;
}

// The caption and the first three subitems fill the four columns; the three keys after them have
// no column and stay out of sight. Clearing first lets the same method refresh an existing row.
void TFormEventBids::ShowRow(TListItem* item, const TBidRow& row) {
  SetListItemXml(item, row.Bid);
  item->SetCaption(row.Caption);
  item->ClearSubItems();
  for (const std::string* text : {&row.Company, &row.Time, &row.Amount, &row.LotKey, &row.TimeKey, &row.AmountKey})
    item->AddSubItem(*text);
}

void TFormEventBids::FillList() {
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (const TBidRow& row : FBids.Rows()) ShowRow(ListView->AddItem(), row);
  ListView->EndUpdate();
  // With the default order the rows stay as FBids gives them; another order is applied again, so a
  // refill doesn't undo the user's sorting.
  if (SortKey != bskLot || !SortAscending) SortList();
  UpdateActions();
}

// Sorts the rows again with the current key; the selection stays with its bids.
void TFormEventBids::SortList() {
  // The list items are destroyed by ClearItems, so rows, selection and focus are remembered by bid
  // node and found again with SameNode.
  std::vector<TBidRow> rows;
  std::vector<TXMLNode> selected;
  TXMLNode focused;
  for (int i = 0; i < ListView->ItemCount(); ++i) {
    TListItem* item = ListView->Items(i);
    rows.push_back(FBids.FormatRow(GetListItemXml(item)));
    if (item->Selected()) selected.push_back(rows.back().Bid);
  }
  if (ListView->ItemIndex() >= 0) focused = rows[ListView->ItemIndex()].Bid;
  TEventBids::SortRows(rows, SortKey, SortAscending);
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (const TBidRow& row : rows) ShowRow(ListView->AddItem(), row);
  ListView->EndUpdate();
  // The focus is restored in a pass of its own before the selection, since moving it may change
  // what is selected; the second pass then sets each row explicitly.
  for (int i = 0; i < ListView->ItemCount(); ++i) {
    const TXMLNode bid = GetListItemXml(ListView->Items(i));
    if (focused && SameNode(bid, focused)) ListView->SetItemIndex(i);
  }
  for (int i = 0; i < ListView->ItemCount(); ++i) {
    const TXMLNode bid = GetListItemXml(ListView->Items(i));
    ListView->Items(i)->SetSelected(
        std::any_of(selected.begin(), selected.end(), [&](const TXMLNode& node) { return SameNode(node, bid); }));
  }
}

// Clicking the current column turns the order round, and another column starts ascending: with
// Time ascending, a click on Time gives descending, and one on Company then gives Company
// ascending.
void TFormEventBids::ListViewColumnClick(int column) {
  static const unsigned char keys[] = {bskLot, bskCompany, bskTime, bskAmount};
  if (column < 0 || column > AmountColumn) return;
  const unsigned char key = keys[column];
  SortAscending = key == SortKey ? !SortAscending : true;
  SortKey = key;
  SortList();
}

void TFormEventBids::UpdateActions() {
  const TEventBidsActionStates states = FBids.ActionStates(Now(), ListView->SelectedCount(),
                                                           GetAttribute(GetSubdomainInfo(), "sealedprojects") == "1");
  ActionCreateNewBid->SetEnabled(true);
  ActionPreliminaryBids->SetEnabled(true);
  ActionBidProperties->SetEnabled(states.BidPropertiesEnabled);
  ActionDeleteBid->SetEnabled(states.DeleteEnabled);
  // The caption also serves as state: ActionPublishBidsExecute reads it to know which way to go.
  ActionPublishBids->SetCaption(EventBidsText(states.Publishing ? SCaptionPublishBids : SCaptionUnpublishBids));
  ActionPublishBids->SetImageIndex(states.Publishing ? 4 : 5);
  ActionPublishBids->SetEnabled(states.PublishEnabled);
  ActionUploadExcelBid->SetVisible(states.UploadExcelVisible);
  ActionUploadExcelBid->SetEnabled(states.UploadExcelVisible);
  ActionUnsealBids->SetVisible(states.UnsealVisible);
  ActionUnsealBids->SetEnabled(states.UnsealVisible);
  ActionResealBids->SetVisible(states.ResealVisible);
  ActionResealBids->SetEnabled(states.ResealVisible);
}

// A null item means a new bid. Cancelling returns false and leaves data and list alone. The row
// must carry the node that StoreEditedBid returns, as later edits and deletions start from it. A
// new row goes to the end, unsorted, which ActionCreateNewBidExecute relies on.
bool TFormEventBids::EditBid(TListItem* item) {
  const TXMLNode old = item ? GetListItemXml(item) : TXMLNode();
  auto dialog = CreateForm<TFormBidProperties>();
  if (!dialog->Execute(FBids.EventNode().Xml(), old ? old.Xml() : std::string(), bpmBidProperties)) return false;
  const TXMLNode stored = FBids.StoreEditedBid(old, dialog->GetBidXML());
  if (!item) item = ListView->AddItem();
  ShowRow(item, FBids.FormatRow(stored));
  return true;
}

void TFormEventBids::ActionCreateNewBidExecute() {
  FBids.CheckCreateBid();
  // The old count is the index of the row to come: with five rows, 0 to 4, the new bid is at 5.
  const int before = ListView->ItemCount();
  if (!EditBid(nullptr)) return;
  // Remembers the node, because SortList rebuilds the items and may move the bid away from this
  // index.
  const TXMLNode added = GetListItemXml(ListView->Items(before));
  for (int i = 0; i < ListView->ItemCount(); ++i) ListView->Items(i)->SetSelected(false);
  ListView->SetItemIndex(before);
  ListView->Items(before)->SetSelected(true);
  SortList();
  for (int i = 0; i < ListView->ItemCount(); ++i)
    if (SameNode(GetListItemXml(ListView->Items(i)), added)) ListView->scrollTo(ListView->model()->index(i, 0));
  UpdateActions();
}

void TFormEventBids::ActionBidPropertiesExecute() {
  FBids.CheckEditBid();
  if (ListView->SelectedCount() != 1) return;
  // The list isn't sorted again, so the edited row stays where the user is looking.
  if (EditBid(ListView->Selected())) UpdateActions();
}

void TFormEventBids::ActionDeleteBidExecute() {
  FBids.CheckDeleteBids();
  const std::vector<int> selected = ListView->SelectedIndexes();
  if (selected.empty() || !Confirmed(SPromptDeleteBid)) return;
  // Indexes shift as rows go: once row 2 is deleted, the old row 3 is at 2. So the items are
  // collected first, and each one's index is looked up when its turn comes.
  std::vector<TListItem*> items;
  for (int index : selected) items.push_back(ListView->Items(index));
  try {
    for (TListItem* item : items) {
      // The bid goes before its row, so if the deletion throws, the row of that bid is still
      // there.
      FBids.DeleteBid(GetListItemXml(item));
      ListView->DeleteItem(ListView->IndexOfItem(item));
    }
  } catch (...) {
    // Some rows may already be gone and the selection changed, so the actions are refreshed before
    // the error is passed on.
    UpdateActions();
    throw;
  }
  UpdateActions();
}

void TFormEventBids::ActionPreliminaryBidsExecute() {
  FBids.CheckPreliminaryBids();
  auto dialog = CreateForm<TFormAttendeeBids>();
  if (!dialog->Execute(FBids.EventNode().Xml())) return;
  // The dialog worked on a copy made from the XML text, so its whole event replaces the old one
  // and the rows are rebuilt from the new nodes.
  FBids.ReplaceEvent(dialog->GetEventXML());
  FillList();
}

TXMLNode TFormEventBids::GetExcelBidCells() {
  // Asks the server on first use and keeps the result until the next Load; an empty result isn't
  // kept, so the next call asks again.
  if (!FExcelBidCells) FExcelBidCells = RequestExcelBidCells(GlobalSession(), FBids.EventId());
  return FExcelBidCells;
}

void TFormEventBids::ActionUploadExcelBidExecute() {
  FBids.CheckUploadExcelBid();
  const TXMLNode cells = GetExcelBidCells();
  auto dialog = CreateForm<TFormExcelBidImport>();
  if (!dialog->Execute(FBids.EventNode(), cells)) return;
  std::string bids;
  std::string upload;
  dialog->BuildSubmitBids(bids);
  dialog->BuildUploadRequest(upload);
  // Both texts come from the same accepted dialog, and the time is passed in UTC. The list is
  // refilled only if at least one bid was added; otherwise the user is told that there were none.
  if (FBids.AddExcelBids(upload, bids, DateTimeToISO(NowUTC())) > 0)
    FillList();
  else
    MessageDlg(EventBidsText(SMessageImportNoBids), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

void TFormEventBids::ActionPublishBidsExecute() {
  // Takes the direction from the caption the user saw, so the command does what the button said.
  const bool publishing = ActionPublishBids->Caption() == EventBidsText(SCaptionPublishBids);
  FBids.CheckPublish(publishing);
  if (!Confirmed(publishing ? SPromptBeforePublishBids : SPromptBeforeUnpublishBids)) return;
  // The second question comes only when publishing while preliminary bids are still due later;
  // refusing it stops before anything is sent.
  if (publishing && FBids.PreliminaryBidsDueLater(Now()) && !Confirmed(SDueDateWarning, TMsgDlgType::mtWarning)) return;
  PublishEventBids(GlobalSession(), FBids, publishing);
  // Recolours the rows and, through UpdateActions, updates the publish button's caption before the
  // message appears.
  FillList();
  MessageDlg(EventBidsText(publishing ? SPromptAfterPublish : SPromptAfterUnpublish), TMsgDlgType::mtInformation,
             TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// Sends the new state first; the refill then updates both the rows and which of Unseal and Reseal
// is shown.
void TFormEventBids::SetSealed(bool sealed) {
  SendSealedState(GlobalSession(), FBids, sealed);
  FillList();
}

void TFormEventBids::ActionUnsealBidsExecute() {
  // The check comes before the question, so an exception from it spares the user a pointless
  // prompt.
  FBids.CheckUnseal();
  if (Confirmed(SPromptUnseal)) SetSealed(false);
}

void TFormEventBids::ActionResealBidsExecute() {
  FBids.CheckReseal();
  if (Confirmed(SPromptReseal)) SetSealed(true);
}

void TFormEventBids::ActionFinishExecute() {
  // Uploads before closing: an exception here skips the modal result, and the dialog stays open.
  UploadStoredExcelFiles(GlobalSession(), FBids);
  SetModalResult(mrOk);
}

// Finish has no condition; it can be used even when nothing was changed.
void TFormEventBids::ActionFinishUpdate() { ActionFinish->SetEnabled(true); }

void TFormEventBids::ActionHelpExecute() { ShowFormHelp(EventBidsHelpContext); }
