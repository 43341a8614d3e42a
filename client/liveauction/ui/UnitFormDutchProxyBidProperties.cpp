/*
 * Lets the user pick a bidder, a lot and an amount, and sends them to the server as a proxy bid
 * through a mediator that holds the submission. Setup must run first: it makes the mediator for
 * one live event and fills the bidder box. Choosing a bidder then refills the lot box, and
 * choosing a lot puts that bidder's best amount into the amount box. Both boxes are read by row
 * index, so their rows must stay in step with FBidderEntries and with the mediator's lots.
 */
#include "client/liveauction/ui/UnitFormDutchProxyBidProperties.h"

#include <algorithm>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/liveauction/ui/UnitLiveEventBidControls.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormDutchProxyBidProperties::TFormDutchProxyBidProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormDutchProxyBidProperties");
  SetCaption("Submit a Proxy Bid");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  resize(480, 330);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewHeaderLabel(this, "Submit a Proxy Bid"));
  auto* info = NewBidLabel(this, "LabelInstructions",
                        "Submit a proxy bid for this project by specifying the bidder, lot, and bid amount. Click Save "
                        "Bid to save the bid or Cancel to exit. The saved bid will be submitted if it falls within a "
                        "future interval when that interval opens. ");
  info->setWordWrap(true);
  layout->addWidget(info);

  auto* bidder = new QGroupBox("Bidder and Lot", this);
  bidder->setObjectName("GroupBoxBidderAndLot");
  auto* grid = new QGridLayout(bidder);
  ComboBoxBidder = new TComboBox(bidder, "ComboBoxBidder");
  ComboBoxBidder->SetStyle(TComboBoxStyle::csDropDownList);
  ComboBoxBidder->setToolTip("The company name of the bidder");
  ComboBoxLotName = new TComboBox(bidder, "ComboBoxLotName");
  ComboBoxLotName->SetStyle(TComboBoxStyle::csDropDownList);
  grid->addWidget(NewBidLabel(bidder, "LabelBidder", "&Bidder:", ComboBoxBidder), 0, 0);
  grid->addWidget(ComboBoxBidder, 0, 1);
  grid->addWidget(NewBidLabel(bidder, "LabelLot", "&Lot", ComboBoxLotName), 1, 0);
  grid->addWidget(ComboBoxLotName, 1, 1);
  grid->setColumnStretch(1, 1);
  layout->addWidget(bidder);

  EditBidAmount = AddBidAmountBox(this, layout, "Bid Amount", "GroupBoxBidAmount");
  layout->addStretch();

  ActionList = new TActionList(this, "ActionList");
  // The actions can be updated before the first Setup, so a missing mediator counts as not ready
  // to save.
  ActionSaveBid = ActionList->AddAction(
      "ActionSaveBid", "&Save Bid", [this](TAction*) { ActionSaveBidExecute(); },
      [this](TAction* a) { a->SetEnabled(FMediator && FMediator->CanSave()); });
  ActionClose = ActionList->AddAction("ActionClose", "Close", [this](TAction*) { close(); });
  ActionClose->SetShortCut("Esc");
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [](TAction*) { ShowFormHelp(0); });
  ActionHelp->SetShortCut("F1");
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonSaveBid = new TButton(this, "ButtonSaveBid");
  BindButton(ButtonSaveBid, ActionSaveBid);
  ButtonSaveBid->setDefault(true);
  ButtonClose = new TButton(this, "ButtonClose");
  BindButton(ButtonClose, ActionClose);
  ButtonHelp = new TButton(this, "ButtonHelp");
  BindButton(ButtonHelp, ActionHelp);
  for (TButton* button : {ButtonSaveBid, ButtonClose, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);

  // Unlike the amount handler below, these two use the mediator without testing it, so the boxes
  // must not be used before Setup.
  ComboBoxBidder->OnChange = [this](TComboBox*) { ComboBoxBidderChange(); };
  ComboBoxLotName->OnChange = [this](TComboBox*) { ComboBoxLotNameChange(); };
  // Only the user's changes reach the submission; SetValue does not notify.
  EditBidAmount->OnValueChanged = [this](TFloatSpinEdit*) {
    if (FMediator) FMediator->SetBidAmount(EditBidAmount->Value());
  };
}

// Starts over for another live event: nothing of the last bidder, lot or amount is kept.
void TFormDutchProxyBidProperties::Setup(std::unique_ptr<TQVLiveEvent> liveEvent) {
  // The entries point at attendees reached through the old mediator, so the list is emptied
  // together with it.
  FMediator.reset();
  FBidderEntries.clear();
  if (!liveEvent) liveEvent = TQVLiveEvent::Create();
  FMediator = std::make_unique<TMediatorQVDutchProxyBidProperties>(std::move(liveEvent));
  // Keeps the addresses of the mediator's own attendees, not copies. They are usable only as long
  // as this mediator lives.
  for (int i = 0; i < FMediator->BidderCount(); ++i) FBidderEntries.push_back(&FMediator->Bidder(i));
  // Sorts the pointers and leaves the mediator's order alone. Being stable, it keeps attendees of
  // the same company in the order the mediator gave them.
  std::stable_sort(FBidderEntries.begin(), FBidderEntries.end(), [](TQVLiveEventAttendee* a, TQVLiveEventAttendee* b) {
    return a->GetCompanyName().GetAsString() < b->GetCompanyName().GetAsString();
  });
  ComboBoxBidder->clear();
  for (TQVLiveEventAttendee* attendee : FBidderEntries) ComboBoxBidder->AddItem(attendee->GetCompanyName().GetAsString());
  // The placeholder row gets a null entry, so rows and entries still match. Picking it gives index
  // 0 but no attendee.
  if (FBidderEntries.empty()) {
    ComboBoxBidder->AddItem(::Translate(DutchProxyBidTextNamespace, SLiveEventNoBidders));
    FBidderEntries.push_back(nullptr);
  }
  // No row may be selected when FillLots runs, so that it finds no bidder and shows the request to
  // select one.
  ComboBoxBidder->SetItemIndex(-1);
  FillLots();
  EditBidAmount->SetValue(0);
  ActionList->UpdateActions();
  Show();
  raise();
  activateWindow();
}

// Turns the selected row into its attendee. The result is null when nothing is selected, when the
// index lies outside the entries, and for the placeholder row.
TQVLiveEventAttendee* TFormDutchProxyBidProperties::GetSelectedBidder() const {
  const int index = ComboBoxBidder->ItemIndex();
  if (index < 0 || index >= static_cast<int>(FBidderEntries.size())) return nullptr;
  return FBidderEntries[static_cast<size_t>(index)];
}

// Shows the lots, or one line saying why there are none: no bidder chosen yet, or no lots in the
// event. Only in the last case does a row index mean a lot.
void TFormDutchProxyBidProperties::FillLots() {
  ComboBoxLotName->clear();
  if (!GetSelectedBidder()) {
    ComboBoxLotName->AddItem(::Translate(DutchProxyBidTextNamespace, SLiveEventSelectAttendee));
  } else if (FMediator->LotCount() == 0) {
    ComboBoxLotName->AddItem(::Translate(DutchProxyBidTextNamespace, SLiveEventNoLots));
  } else {
    for (int i = 0; i < FMediator->LotCount(); ++i) ComboBoxLotName->AddItem(FMediator->LotName(i));
  }
  ComboBoxLotName->SetItemIndex(-1);
}

// A new bidder makes the earlier lot choice void. ClearLot runs for the placeholder as well,
// because the submission must not keep a lot chosen for someone else.
void TFormDutchProxyBidProperties::ComboBoxBidderChange() {
  if (TQVLiveEventAttendee* attendee = GetSelectedBidder()) {
    FMediator->SelectBidder(*attendee);
    FillLots();
  }
  FMediator->ClearLot();
  ActionList->UpdateActions();
}

// The index alone does not prove that a lot was picked: the line for an event without lots also
// has index 0. The bidder and the lot count are tested too, and such a row clears the lot.
void TFormDutchProxyBidProperties::ComboBoxLotNameChange() {
  const int index = ComboBoxLotName->ItemIndex();
  if (GetSelectedBidder() && FMediator->LotCount() > 0 && index >= 0) {
    FMediator->SelectLot(index);
    EditBidAmount->SetValue(FMediator->GetBestBidAmount(GetSelectedBidder(), index));
  } else {
    FMediator->ClearLot();
  }
  ActionList->UpdateActions();
}

// Repeats the action's conditions, since the method is public and can be called without going
// through the button.
void TFormDutchProxyBidProperties::ActionSaveBidExecute() {
  if (!FMediator || !FMediator->CanSave() || !GQuarnelServer) return;
  // Text still being typed is committed first, so that SaveBid works with the amount the user
  // sees.
  EditBidAmount->CommitText();
  // The window stays on top of others, so it is hidden to keep it from covering the message box.
  hide();
  std::string message;
  bool accepted = false;
  try {
    FMediator->SaveBid(*GQuarnelServer, message, accepted);
  } catch (...) {
    // The window comes back with the submission as it was; the error is shown by the caller.
    Show();
    throw;
  }
  // A refused bid is not an exception: SaveBid returns with its message and accepted still false.
  // The message is then shown as an error, and the window comes back for another try.
  QuarnelPrompt().MessageDlg(message, accepted ? TMsgDlgType::mtConfirmation : TMsgDlgType::mtError,
                             TMsgDlgButtons{TMsgDlgBtn::mbOK});
  Show();
  ActionList->UpdateActions();
}
