/*
 * Runs a small tool window in which a bidder and an item are picked, the current price is shown
 * and a new one is sent to the server. FTool holds the project and supplies the lists, the prices
 * and the bid call, while the combo boxes hold only the selection. A change in either box
 * refreshes the price and the state of the Place Bid action. The bidder box is read by index and
 * the item box by text.
 */
#include "client/projects/ui/UnitFormDorvikBids.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormDorvikBids::TFormDorvikBids(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormDorvikBids");
  SetCaption("DorvikBids");
  SetBorderStyle(TFormBorderStyle::bsToolWindow);
  SetPosition(TPosition::poOwnerFormCenter);

  auto* layout = new QVBoxLayout(this);
  auto* fields = new QGridLayout();
  layout->addLayout(fields);
  ComboBoxBidder = new TComboBox(this, "ComboBoxBidder");
  ComboBoxBidder->SetStyle(TComboBoxStyle::csDropDownList);
  ComboBoxBidder->setMinimumWidth(240);
  ComboBoxItem = new TComboBox(this, "ComboBoxItem");
  ComboBoxItem->SetStyle(TComboBoxStyle::csDropDownList);
  EditBidAmount = new TFloatSpinEdit(this, "EditBidAmount");
  // Negative prices are accepted. Both limits lie below 2^53 (about 9.007e15), so whole amounts in
  // the range stay exact in a double.
  EditBidAmount->SetMinValue(-1e15);
  EditBidAmount->SetMaxValue(1e15);
  const char* const captions[] = {"&Bidder:", "&Item:", "&Price:"};
  QWidget* const controls[] = {ComboBoxBidder, ComboBoxItem, EditBidAmount};
  for (int row = 0; row < 3; ++row) {
    auto* label = new QLabel(captions[row], this);
    label->setBuddy(controls[row]);
    fields->addWidget(label, row, 0);
    fields->addWidget(controls[row], row, 1);
  }

  ActionList = new TActionList(this, "ActionList");
  ActionPlaceBid = ActionList->AddAction(
      "ActionPlaceBid", "Place Bid", [this](TAction*) { ActionPlaceBidExecute(); },
      [this](TAction*) { ActionPlaceBidUpdate(); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonPlaceBid = new TButton(this, "ButtonPlaceBid");
  BindButton(ButtonPlaceBid, ActionPlaceBid);
  ButtonClose = new TButton(this, "ButtonClose", "Close");
  ButtonClose->OnClick = [this](TButton*) { Close(); };
  buttons->addWidget(ButtonPlaceBid);
  buttons->addWidget(ButtonClose);
  layout->addLayout(buttons);

  ComboBoxBidder->OnChange = [this](TComboBox*) { ComboBoxBidderChange(); };
  // The price depends on the bidder and the item together, so both boxes share one handler.
  ComboBoxItem->OnChange = [this](TComboBox*) { ComboBoxBidderChange(); };
}

void TFormDorvikBids::ShowEvent(const TXMLNode& event) {
  const bool shown = isVisible();
  FTool.SetEvent(event);
  // A shown window keeps its lists; only the project is replaced.
  if (shown) return;
  ComboBoxBidder->SetItems(FTool.BidderNames());
  // Index -1 means nothing is chosen, which keeps Place Bid disabled until both boxes have a
  // selection.
  ComboBoxBidder->SetItemIndex(-1);
  ComboBoxItem->SetItems(FTool.ItemNames());
  ComboBoxItem->SetItemIndex(-1);
  EditBidAmount->SetValue(0);
  ActionList->UpdateActions();
  Show();
}

// Returns an empty id when nothing is chosen. The upper bound matters because a visible window
// keeps its old names while FTool takes a new project: with five names listed and three bidders
// now present, index 4 gives an empty id instead of reading past the end.
std::string TFormDorvikBids::ChosenBidderId() const {
  const int index = ComboBoxBidder->ItemIndex();
  if (index < 0 || index >= static_cast<int>(FTool.Bidders().size())) return {};
  return GetAttribute(FTool.Bidders()[index], "eventattendeeid");
}

// Replaces any amount already typed, so the price has to be entered after the bidder and item are
// chosen.
void TFormDorvikBids::ComboBoxBidderChange() {
  EditBidAmount->SetValue(static_cast<double>(FTool.CurrentPrice(ChosenBidderId(), ComboBoxItem->Text())));
  ActionList->UpdateActions();
}

void TFormDorvikBids::ActionPlaceBidUpdate() {
  ActionPlaceBid->SetEnabled(!ChosenBidderId().empty() && ComboBoxItem->ItemIndex() >= 0);
}

void TFormDorvikBids::ActionPlaceBidExecute() {
  // Has to come before Value, so that an amount still being typed is the one confirmed and sent.
  EditBidAmount->CommitText();
  const Extended amount = EditBidAmount->Value();
  IQuarnelPrompt& prompt = AnsweringQuarnelPrompt();
  if (prompt.MessageDlg(Format(TranslatedText(SPromptSubmitDorvikBid), {FloatToStr(amount)}),
                        TMsgDlgType::mtConfirmation, mbOKCancel, 0, true) != mrOk)
    return;
  // Sends the same local amount that the prompt displayed. The window stays open afterwards,
  // whatever the answer.
  const TDorvikAnswer answer = FTool.PlaceDorvikBid(*GQuarnelServer, ChosenBidderId(), ComboBoxItem->Text(), amount);
  prompt.MessageDlg(answer.Text, answer.Success ? TMsgDlgType::mtInformation : TMsgDlgType::mtError,
                    {TMsgDlgBtn::mbOK}, 0, true);
}
