/*
 * Shows the bids of a live event in a sortable list and lets the user add, edit and delete them,
 * with a second dialog for the properties of a single bid. Each window works through a mediator
 * that its Load creates, so Load or Execute must come before any user action. The list rows point
 * at the event's bids without owning them, and carry hidden texts that serve as sort keys. A new
 * bid is edited in place and removed if the dialog is cancelled, while an existing one is edited
 * as a copy. Finish calls the mediator's Save.
 */
#include "client/liveauction/ui/UnitFormLiveEventBids.h"

#include <algorithm>

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "client/liveauction/ui/UnitLiveEventBidControls.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QDate PickerDate(TDateTime value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return QDate(year, month, day);
}

// Milliseconds are carried along although the picker displays whole seconds, because
// DateTimeChange reads them back from the picker.
QTime PickerTime(TDateTime value) {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  DecodeTime(value, hour, minute, second, millisecond);
  return QTime(hour, minute, second, millisecond);
}

TButton* NewActionButton(QWidget* parent, const char* name, TAction* action) {
  auto* button = new TButton(parent, name);
  BindButton(button, action);
  return button;
}

// The result is borrowed: the row's data pointer never frees the bid. A null row gives null.
TQVLiveEventBid* BidOfRow(TListItem* row) { return row ? row->DataAs<TQVLiveEventBid>() : nullptr; }

}  // namespace

// ---- The bid dialog ----------------------------------------------------------------------------

TFormLiveEventBidProperties::TFormLiveEventBidProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLiveEventBidProperties");
  SetCaption("Bid Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(460, 340);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewHeaderLabel(this, "Bid Properties"));
  auto* info = NewBidLabel(this, "LabelInstructions", "Specify the properties of the bid: the bidder, time, and amount.");
  info->setWordWrap(true);
  layout->addWidget(info);

  auto* bidder = new QGroupBox("Bidder and Lot", this);
  bidder->setObjectName("GroupBoxBidderAndLot");
  auto* grid = new QGridLayout(bidder);
  ComboBoxBidder = new TComboBox(bidder, "ComboBoxBidder");
  ComboBoxBidder->SetStyle(TComboBoxStyle::csDropDownList);
  ComboBoxBidder->setToolTip("The company name of the bidder");
  ComboBoxLot = new TComboBox(bidder, "ComboBoxLot");
  ComboBoxLot->SetStyle(TComboBoxStyle::csDropDownList);
  DateTimePickerDate = new QDateEdit(bidder);
  DateTimePickerDate->setObjectName("DateTimePickerDate");
  DateTimePickerDate->setToolTip("The date of the bid");
  DateTimePickerDate->setCalendarPopup(true);
  DateTimePickerTime = new QTimeEdit(bidder);
  DateTimePickerTime->setObjectName("DateTimePickerTime");
  DateTimePickerTime->setToolTip("The time of the bid");
  DateTimePickerTime->setDisplayFormat("hh:mm:ss");
  grid->addWidget(NewBidLabel(bidder, "LabelBidder", "&Bidder:", ComboBoxBidder), 0, 0);
  grid->addWidget(ComboBoxBidder, 0, 1, 1, 2);
  grid->addWidget(NewBidLabel(bidder, "LabelLot", "&Lot:", ComboBoxLot), 1, 0);
  grid->addWidget(ComboBoxLot, 1, 1, 1, 2);
  grid->addWidget(NewBidLabel(bidder, "LabelBidTime", "Bid &Time:", DateTimePickerDate), 2, 0);
  grid->addWidget(DateTimePickerDate, 2, 1);
  grid->addWidget(DateTimePickerTime, 2, 2);
  grid->setColumnStretch(1, 1);
  layout->addWidget(bidder);

  EditBidAmount = AddBidAmountBox(this, layout, "Bid Values", "GroupBoxBidValues");
  layout->addStretch();

  ActionList = new TActionList(this, "ActionList");
  // Submitting just closes the dialog with mrOk. The values have already been passed to the
  // mediator by the change handlers below, one control at a time.
  ActionSubmitBid = ActionList->AddAction(
      "ActionSubmitBid", "&Submit Bid", [this](TAction*) { SetModalResult(mrOk); },
      [this](TAction*) { ActionSubmitBidUpdate(); });
  ActionClose = ActionList->AddAction("ActionClose", "Close", [this](TAction*) { SetModalResult(mrCancel); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help",
                                     [](TAction*) { ShowFormHelp(LiveEventBidPropertiesHelpContext); });
  ActionHelp->SetShortCut("F1");
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonBack = new TButton(this, "ButtonBack");
  ButtonBack->setText("< Back");
  ButtonBack->setEnabled(false);
  ButtonSubmitBid = NewActionButton(this, "ButtonSubmitBid", ActionSubmitBid);
  ButtonSubmitBid->setDefault(true);
  ButtonClose = NewActionButton(this, "ButtonClose", ActionClose);
  ButtonHelp = NewActionButton(this, "ButtonHelp", ActionHelp);
  for (TButton* button : {ButtonBack, ButtonSubmitBid, ButtonClose, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);

  ComboBoxBidder->OnChange = [this](TComboBox*) { ComboBoxBidderChange(); };
  ComboBoxLot->OnChange = [this](TComboBox*) { ComboBoxLotChange(); };
  QObject::connect(DateTimePickerDate, &QDateEdit::dateChanged, this, [this] { DateTimeChange(); });
  QObject::connect(DateTimePickerTime, &QTimeEdit::timeChanged, this, [this] { DateTimeChange(); });
  // There is no mediator before Load, nor while Load is filling the boxes, so a change of value at
  // such a moment is ignored.
  EditBidAmount->OnValueChanged = [this](TFloatSpinEdit*) {
    if (FMediator) FMediator->SetAmount(EditBidAmount->Value());
  };
}

bool TFormLiveEventBidProperties::Execute(TQVLiveEvent& liveEvent, TQVLiveEventBid& bid) {
  Load(liveEvent, bid);
  return ShowModal() == mrOk;
}

void TFormLiveEventBidProperties::Load(TQVLiveEvent& liveEvent, TQVLiveEventBid& bid) {
  // Dropping the old mediator first keeps the date, time and amount handlers from writing into the
  // previous bid while the new one is loaded.
  FMediator.reset();
  auto mediator = std::make_unique<TMediatorQVLiveEventBidProperties>(liveEvent, bid);
  FBidders = mediator->FillBidders();
  FNonBidders = mediator->FillNonBidders();
  ComboBoxBidder->clear();
  for (size_t i = 0; i < FBidders.size(); ++i) {
    // Items are added in the order of FBidders, so a combo box index is also an index into
    // FBidders. The change handlers and ActionSubmitBidUpdate depend on that.
    ComboBoxBidder->AddItem(FBidders[i].Caption);
    // A bidder without the permission to bid is greyed but may be chosen.
    if (std::find(FNonBidders.begin(), FNonBidders.end(), FBidders[i].Attendee) != FNonBidders.end())
      ComboBoxBidder->setItemData(static_cast<int>(i), QColor(Qt::gray), Qt::ForegroundRole);
  }
  FMediator = std::move(mediator);
  ShowBid();
}

// Replaces the lot choices with those the mediator gives for this bidder, null meaning that no
// bidder is chosen. FLots and the box are refilled together to keep their indexes equal, and no
// lot is left selected, so a caller that wants one must select it afterwards.
void TFormLiveEventBidProperties::FillLots(TQVLiveEventAttendee* attendee) {
  FLots = FMediator->FillLots(attendee);
  ComboBoxLot->clear();
  for (const TLiveEventChoice& lot : FLots) ComboBoxLot->AddItem(lot.Caption);
  ComboBoxLot->SetItemIndex(-1);
}

// Copies the mediator's bid into the controls. The bidder comes before the lot because FillLots
// rebuilds the lot box and clears its selection. A bidder who is not in FBidders leaves index -1,
// and the lots are then filled for no bidder.
void TFormLiveEventBidProperties::ShowBid() {
  TMediatorQVLiveEventBidProperties& m = *FMediator;
  TQVLiveEventAttendee* attendee = m.GetAttendee();
  int bidderIndex = -1;
  for (size_t i = 0; i < FBidders.size(); ++i)
    if (attendee && FBidders[i].Attendee == attendee) bidderIndex = static_cast<int>(i);
  ComboBoxBidder->SetItemIndex(bidderIndex);
  FillLots(bidderIndex >= 0 ? attendee : nullptr);
  TQVLiveEventLot* lot = m.GetLot();
  for (size_t i = 0; i < FLots.size(); ++i)
    if (lot && FLots[i].Lot == lot) ComboBoxLot->SetItemIndex(static_cast<int>(i));
  // The pickers show the bid's time without writing it back.
  TMediatorQVLiveEventBidProperties* held = FMediator.release();
  // Setting a picker emits its change signal at once, and DateTimeChange returns early while
  // FMediator is empty. Otherwise, for a bid at 14:30 and a time picker still at 00:00, setting
  // the date would store the bid's date with 00:00, and the next line would read that wrong time
  // back.
  DateTimePickerDate->setDate(PickerDate(held->GetBidDateTime()));
  DateTimePickerTime->setTime(PickerTime(held->GetBidDateTime()));
  // Takes ownership back. The reference m stayed valid throughout, since release() does not
  // destroy the object.
  FMediator.reset(held);
  EditBidAmount->SetValue(m.GetAmount());
  ActionSubmitBidUpdate();
}

// Choosing another bidder rebuilds the lot list and clears the lot selection, so Submit stays
// disabled until a lot is picked again.
void TFormLiveEventBidProperties::ComboBoxBidderChange() {
  const int index = ComboBoxBidder->ItemIndex();
  TQVLiveEventAttendee* attendee = index >= 0 ? FBidders[static_cast<size_t>(index)].Attendee : nullptr;
  FillLots(attendee);
  FMediator->SetAttendee(attendee);
  ActionSubmitBidUpdate();
}

void TFormLiveEventBidProperties::ComboBoxLotChange() {
  const int index = ComboBoxLot->ItemIndex();
  FMediator->SetLot(index >= 0 ? FLots[static_cast<size_t>(index)].Lot : nullptr);
  ActionSubmitBidUpdate();
}

// Either picker rewrites the whole value from both. The date supplies the whole days and the time
// the fraction of a day, so 18:00 adds 0.75.
void TFormLiveEventBidProperties::DateTimeChange() {
  if (!FMediator) return;
  const QDate d = DateTimePickerDate->date();
  const QTime t = DateTimePickerTime->time();
  FMediator->SetBidDateTime(EncodeDate(d.year(), d.month(), d.day()) +
                            EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

// Submit needs a bidder and a lot that both stand for real objects; an entry with a null pointer
// does not count. The index tests come first so that -1 never reaches the vectors.
void TFormLiveEventBidProperties::ActionSubmitBidUpdate() {
  const int bidder = ComboBoxBidder->ItemIndex();
  const int lot = ComboBoxLot->ItemIndex();
  ActionSubmitBid->SetEnabled(bidder >= 0 && FBidders[static_cast<size_t>(bidder)].Attendee && lot >= 0 &&
                              FLots[static_cast<size_t>(lot)].Lot);
}

// ---- The bids window ---------------------------------------------------------------------------

TFormLiveEventBids::TFormLiveEventBids(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLiveEventBids");
  SetCaption("Bid Management");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  setMinimumWidth(400);
  resize(636, 420);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewHeaderLabel(this, "Bids"));
  auto* info = NewBidLabel(this, "LabelInstructions",
                        "With this wizard, you can instantly view, edit, and add new bids for the current project.");
  info->setWordWrap(true);
  layout->addWidget(info);

  ActionList = new TActionList(this, "ActionList");
  ActionCreateNewBid = ActionList->AddAction("ActionCreateNewBid", "&New Bid. . .",
                                             [this](TAction*) { ActionCreateNewBidExecute(); });
  ActionCreateNewBid->SetHint("Enter a new bid for the project");
  ActionCreateNewBid->SetShortCut("Ctrl+Ins");
  // The update handlers of this action and the next read ListView, which is created further down,
  // so the actions must not be refreshed before it exists. Editing needs exactly one selected row,
  // deleting at least one.
  ActionBidProperties = ActionList->AddAction(
      "ActionBidProperties", "&Edit Bid Properties. . .", [this](TAction*) { ActionBidPropertiesExecute(); },
      [this](TAction* a) { a->SetEnabled(ListView->SelectedCount() == 1); });
  ActionBidProperties->SetHint("Edit the selected bid");
  ActionBidProperties->SetShortCut("Alt+Return");
  ActionDeleteBid = ActionList->AddAction(
      "ActionDeleteBid", "&Delete", [this](TAction*) { ActionDeleteBidExecute(); },
      [this](TAction* a) { a->SetEnabled(ListView->SelectedCount() > 0); });
  ActionDeleteBid->SetHint("Delete the bid from the bid history");
  ActionDeleteBid->SetShortCut("Ctrl+Del");
  auto* toolbar = new QHBoxLayout();
  ButtonCreateNewBid = NewActionButton(this, "ButtonCreateNewBid", ActionCreateNewBid);
  ButtonBidProperties = NewActionButton(this, "ButtonBidProperties", ActionBidProperties);
  ButtonDeleteBid = NewActionButton(this, "ButtonDeleteBid", ActionDeleteBid);
  for (TButton* button : {ButtonCreateNewBid, ButtonBidProperties, ButtonDeleteBid}) toolbar->addWidget(button);
  toolbar->addStretch();
  layout->addLayout(toolbar);

  ListView = new TListView(this, "ListView");
  // The four columns show the row's caption and its first three subitems. UpdateRow adds three
  // more subitems that have no column and are used for sorting.
  ListView->AddColumn("Lot", 165);
  ListView->AddColumn("Company", 150);
  // Wide enough for the long time format of a bid.
  ListView->AddColumn("Time", 165);
  ListView->AddColumn("Bid Amount", 130);
  ListView->SetMultiSelect(true);
  ListView->SetReadOnly(true);
  layout->addWidget(ListView, 1);

  ActionFinish = ActionList->AddAction("ActionFinish", "Finish", [this](TAction*) { ActionFinishExecute(); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [this](TAction*) { ActionHelpExecute(); });
  ActionHelp->SetShortCut("F1");
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonBack = new TButton(this, "ButtonBack");
  ButtonBack->setText("< Back");
  ButtonBack->setEnabled(false);
  ButtonFinish = NewActionButton(this, "ButtonFinish", ActionFinish);
  ButtonFinish->setDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel");
  ButtonCancel->setText("Cancel");
  // Cancel is wired directly rather than through an action, and closes the window without calling
  // Save.
  QObject::connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  ButtonHelp = NewActionButton(this, "ButtonHelp", ActionHelp);
  for (TButton* button : {ButtonBack, ButtonFinish, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);

  ListView->OnDblClick = [this](TListView*) { ActionBidProperties->Execute(); };
  // Edit and Delete depend on the number of selected rows, so each change of selection refreshes
  // them.
  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { ActionList->UpdateActions(); };
  ListView->OnColumnClick = [this](TListView*, int column) { SortByColumn(column); };
  // The editing step is held in a function member, so it can be replaced without touching the
  // callers. It returns true when the bid was submitted; this default runs the modal bid dialog.
  EditBid = [this](TQVLiveEvent& liveEvent, TQVLiveEventBid& bid) {
    auto dialog = CreateForm<TFormLiveEventBidProperties>(this);
    return dialog->Execute(liveEvent, bid);
  };
}

bool TFormLiveEventBids::Execute(TQuarnelServer& server, TQVLiveEvent& liveEvent) {
  Load(server, liveEvent);
  return ShowModal() == mrOk;
}

// Keeps a pointer to the event, which must therefore outlive the use of this window. The list
// starts in ascending order of lot index, key 4.
void TFormLiveEventBids::Load(TQuarnelServer& server, TQVLiveEvent& liveEvent) {
  FLiveEvent = &liveEvent;
  FMediator = std::make_unique<TMediatorQVLiveEventBids>(server, liveEvent);
  FSortKey = 4;
  FDescending = false;
  FillList();
}

void TFormLiveEventBids::FillList() {
  ListView->BeginUpdate();
  ListView->ClearItems();
  TQVLiveEventBidList& bids = FMediator->GetBids();
  for (int i = 0; i < bids.Count(); ++i) {
    TListItem* row = ListView->AddItem();
    // The deleter does nothing because the row only borrows the bid. The data must be set before
    // UpdateRow, which finds the bid through the row.
    row->SetData(std::shared_ptr<void>(&bids.GetItem(i), [](void*) {}));
    UpdateRow(row);
  }
  ListView->EndUpdate();
  // Time first, then lot: equal lots keep the time order.
  FSortKey = 5;
  Sort();
  // The second pass relies on the stable sort. Rows of lot 2 at 10:00, lot 1 at 10:05 and lot 1 at
  // 10:01 are first put in time order, then become lot 1 at 10:01, lot 1 at 10:05, lot 2 at 10:00.
  FSortKey = 4;
  Sort();
  ActionList->UpdateActions();
}

// The order of the subitems is a contract with Sort, where key n reads subitem n - 1: key 4 is
// LotIndex, 5 SortTime and 6 RoundedAmount. Changing the order here means changing the keys in
// SortByColumn, the numeric test in Sort and the keys set by FillList.
void TFormLiveEventBids::UpdateRow(TListItem* row) {
  const TMediatorQVLiveEventBids::TRow text = FMediator->RowOf(*BidOfRow(row));
  row->SetCaption(text.Lot);
  row->ClearSubItems();
  for (const std::string& item : {text.Company, text.Time, text.Amount, text.LotIndex, text.SortTime, text.RoundedAmount})
    row->AddSubItem(item);
}

void TFormLiveEventBids::SortByColumn(int column) {
  // Maps a visible column to its sort key. A click on Time, column 2, gives key 5 and so compares
  // SortTime instead of the displayed text; Company, column 1, sorts by its own text.
  static constexpr int keys[] = {4, 1, 5, 6};
  if (column < 0 || column > 3) return;
  const int key = keys[column];
  // A repeated click on the same column reverses the order, and another column starts ascending.
  // As Load leaves key 4 ascending, a first click on Lot sorts descending.
  FDescending = key == FSortKey ? !FDescending : false;
  FSortKey = key;
  Sort();
}

// Takes a snapshot of the rows, sorts it and rebuilds the list from it. The old row objects are
// gone afterwards, so a TListItem pointer obtained before the call must not be used after it.
void TFormLiveEventBids::Sort() {
  struct TEntry {
    TQVLiveEventBid* Bid;
    std::vector<std::string> SubItems;
    bool Selected;
  };
  std::vector<TEntry> entries;
  for (int i = 0; i < ListView->ItemCount(); ++i) {
    TListItem* row = ListView->Items(i);
    entries.push_back({BidOfRow(row), row->SubItems(), row->Selected()});
  }
  const int index = FSortKey - 1;
  // Lot index and rounded amount are compared as numbers, since as text "10" would come before
  // "9".
  const bool numeric = FSortKey == 4 || FSortKey == 6;
  std::stable_sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
    int result = 0;
    if (numeric) {
      // Text that is not a number counts as 0.
      const double x = StrToFloatDef(a.SubItems[static_cast<size_t>(index)], 0);
      const double y = StrToFloatDef(b.SubItems[static_cast<size_t>(index)], 0);
      if (x != y) result = x > y ? 1 : -1;
    } else {
      result = CompareText(a.SubItems[static_cast<size_t>(index)], b.SubItems[static_cast<size_t>(index)]);
    }
    // Equal rows give false in both directions, as stable_sort requires. They therefore keep their
    // earlier order in a descending sort too, which negating the ascending result would break.
    return FDescending ? result > 0 : result < 0;
  });
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (const TEntry& entry : entries) {
    TListItem* row = ListView->AddItem();
    row->SetData(std::shared_ptr<void>(entry.Bid, [](void*) {}));
    UpdateRow(row);
    // The selection lived in the discarded rows, so it is restored from the snapshot.
    row->SetSelected(entry.Selected);
  }
  ListView->EndUpdate();
}

// CreateBid makes the bid before the dialog opens, so the dialog edits the real object and a
// cancelled one has to be taken out again.
void TFormLiveEventBids::ActionCreateNewBidExecute() {
  TQVLiveEventBid& bid = FMediator->CreateBid();
  if (!EditBid(*FLiveEvent, bid)) {
    // Never saved: the bid leaves the object again.
    FMediator->DeleteBid(bid);
    return;
  }
  // Leaves the new bid as the sole selection. Sort carries that selection over to the rebuilt row,
  // and row itself is not used after that call.
  for (int i = 0; i < ListView->ItemCount(); ++i) ListView->Items(i)->SetSelected(false);
  TListItem* row = ListView->AddItem();
  row->SetData(std::shared_ptr<void>(&bid, [](void*) {}));
  UpdateRow(row);
  row->SetSelected(true);
  Sort();
  ActionList->UpdateActions();
}

void TFormLiveEventBids::ActionBidPropertiesExecute() {
  // A double click also leads here, so the count is checked again instead of relying on the
  // enabled state alone.
  if (ListView->SelectedCount() != 1) return;
  TListItem* row = ListView->Selected();
  TQVLiveEventBid& bid = *BidOfRow(row);
  // The dialog edits a copy; only a submitted copy replaces the bid.
  std::unique_ptr<TQVLiveEventBid> copy = FMediator->CopyBid(bid);
  if (!EditBid(*FLiveEvent, *copy)) return;
  FMediator->ApplyBid(*copy, bid);
  // The row is refreshed where it stands. The list is not sorted again here, so an edited bid
  // keeps its place until the next sort.
  UpdateRow(row);
}

void TFormLiveEventBids::ActionDeleteBidExecute() {
  if (ListView->SelectedCount() == 0) return;
  if (MessageDlg(TranslatedText(SPromptDeleteLiveEventBid), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // Runs from the end because deleting a row shifts the ones after it. With rows 1 and 2 selected,
  // a forward loop would delete row 1, move the old row 2 into its place and step past it.
  for (int i = ListView->ItemCount() - 1; i >= 0; --i) {
    TListItem* row = ListView->Items(i);
    // A selected bid that the mediator does not allow to be deleted is passed over without a
    // message and stays in the list.
    if (!row->Selected() || !FMediator->CanDeleteBid(*BidOfRow(row))) continue;
    // The bid is fetched before its row disappears, and the row goes before the bid, so that no
    // row is left pointing at a deleted bid.
    TQVLiveEventBid* bid = BidOfRow(row);
    ListView->DeleteItem(i);
    FMediator->DeleteBid(*bid);
  }
  ActionList->UpdateActions();
}

void TFormLiveEventBids::ActionFinishExecute() {
  // A refusal is shown by the action and the window stays with every change.
  FMediator->Save();
  // Reached only if Save returned normally; an exception leaves the modal result unset.
  SetModalResult(mrOk);
}

void TFormLiveEventBids::ActionHelpExecute() { ShowFormHelp(LiveEventBidsHelpContext); }
