/*
 * Lets the user edit a bid's bidder, lot, amount and time, or enter a proxy bid, in one form that
 * runs either modally or modeless. The state lives in the model: ReadControls copies the controls
 * into it and ShowBid writes it back out, so a handler that changes the model reads first and
 * shows afterwards. Prepare replaces the model for each run and loads the project before the bid.
 * A modal run ends with a modal result and the caller fetches the bid, while a modeless one passes
 * the bid's XML to OnSubmitBid.
 */
#include "client/projects/ui/UnitFormBidProperties.h"

#include <QCheckBox>
#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/projects/UnitItemBidDialogEntryPoint.h"
#include "client/projects/ui/UnitFormDorvikBids.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Indexed by mode in SetMode: 0 for bid properties, 1 for a proxy bid. The descriptions below
// follow the same order.
const char* const TitleCaptions[] = {"_CTitleCaptions|Bid Properties", "_CTitleCaptions|Submit a Proxy Bid"};
const char* const TitleDescriptions[] = {
    "_CTitleDescriptions|Adjust the properties of the bid, including the bidder, lot, time, and amount. Click Finish "
    "to submit your changes or Cancel to exit.",
    "_CTitleDescriptions|Submit a proxy bid for this project by specifying the bidder, lot, and bid amount. Click "
    "Submit Bid to submit the bid or Cancel to exit."};
// Indexed by modality, not by mode: 0 for a modeless form, 1 for a modal one. The close captions
// use the same index.
const char* const SubmitBidCaptions[] = {"_CSubmitBidCaptions|Submit Bid", "_CSubmitBidCaptions|Finish"};
const char* const CloseCaptions[] = {"_CCloseCaptions|Close", "_CCloseCaptions|Cancel"};

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

// Starts with a modal bid-properties model so that SetMode and the handlers have one to read
// before Prepare swaps in the real one. The handlers capture the form and look FModel up when they
// run, so the swap leaves none of them with a stale model.
TFormBidProperties::TFormBidProperties(QWidget* owner)
    : TQuarnelForm(owner), FModel(std::make_unique<TBidProperties>(bpmBidProperties, true)) {
  SetName("FormBidProperties");
  SetCaption("Bid Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  LabelTitle = NewLabel(this, "LabelTitle", "Bid Properties");
  QFont bold = LabelTitle->font();
  bold.setBold(true);
  LabelTitle->setFont(bold);
  LabelDescriptionTitle = NewLabel(this, "LabelDescriptionTitle", "");
  LabelDescriptionTitle->setWordWrap(true);
  LabelDescriptionTitle->setMinimumWidth(420);
  layout->addWidget(LabelTitle);
  layout->addWidget(LabelDescriptionTitle);

  auto* fields = new QGridLayout();
  layout->addLayout(fields);
  ComboBoxBidder = new TComboBox(this, "ComboBoxBidder");
  ComboBoxBidder->SetStyle(TComboBoxStyle::csDropDownList);
  ComboBoxBidder->setToolTip("The company name of the bidder");
  ComboBoxLot = new TComboBox(this, "ComboBoxLot");
  ComboBoxLot->SetStyle(TComboBoxStyle::csDropDownList);
  EditBidAmount = new TFloatSpinEdit(this, "EditBidAmount");
  EditBidAmount->setToolTip("The amount of the bid");
  EditBidAmount->SetMinValue(-1e15);
  EditBidAmount->SetMaxValue(1e15);
  LabelCurrency = NewLabel(this, "LabelCurrency", "(in the currency of the lot)");
  // The buddy makes the caption's "&" letter move the focus to the control, so the control has to
  // exist before its label.
  const auto buddyLabel = [](QWidget* parent, const char* name, const char* caption, QWidget* buddy) {
    QLabel* label = NewLabel(parent, name, caption);
    label->setBuddy(buddy);
    return label;
  };
  fields->addWidget(buddyLabel(this, "LabelBidder", "&Bidder:", ComboBoxBidder), 0, 0);
  fields->addWidget(ComboBoxBidder, 0, 1, 1, 2);
  fields->addWidget(buddyLabel(this, "LabelLot", "&Lot:", ComboBoxLot), 1, 0);
  fields->addWidget(ComboBoxLot, 1, 1, 1, 2);
  fields->addWidget(buddyLabel(this, "LabelBidAmount", "&Amount:", EditBidAmount), 2, 0);
  fields->addWidget(EditBidAmount, 2, 1);
  fields->addWidget(LabelCurrency, 2, 2);

  ActionList = new TActionList(this, "ActionList");
  ActionSubmitBid = ActionList->AddAction(
      "ActionSubmitBid", "&Submit Bid", [this](TAction*) { ActionSubmitBidExecute(); },
      [this](TAction*) { ActionSubmitBidUpdate(); });
  ActionClose = ActionList->AddAction("ActionClose", "Close", [this](TAction*) { ActionCloseExecute(); });
  // Added without a handler; it gets one below only if an item-bid dialog is available.
  ActionItemBids = ActionList->AddAction("ActionItemBids", "&ItemBids. . . ");
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [this](TAction*) { ActionHelpExecute(); });
  ActionHelp->SetShortCut("F1");

  ButtonItemBids = new TButton(this, "ButtonItemBids");
  BindButton(ButtonItemBids, ActionItemBids);
  // The item-bid dialog comes with the live-auction module.
  if (ItemBidDialogFactory()) {
    ActionItemBids->OnExecute = [this](TAction*) { ActionItemBidsExecute(); };
  } else {
    // Decided once, at construction: a factory registered later does not enable the action on a
    // form that already exists.
    ActionItemBids->SetEnabled(false);
    ActionItemBids->SetHint(TranslatedText(SItemBidsNotAvailable));
    ButtonItemBids->setToolTip(QString::fromStdString(TranslatedText(SItemBidsNotAvailable)));
  }
  fields->addWidget(ButtonItemBids, 3, 1);

  // This panel and PanelBidValues are alternatives: SetMode shows the time for bid properties and
  // the values for a proxy bid.
  PanelBidTime = new TPanel(this, "PanelBidTime");
  auto* timeRow = new QHBoxLayout(PanelBidTime);
  timeRow->setContentsMargins(0, 0, 0, 0);
  DateTimePickerDate = new TDateTimePicker(PanelBidTime, "DateTimePickerDate", TDateTimeKind::dtkDate);
  DateTimePickerTime = new TDateTimePicker(PanelBidTime, "DateTimePickerTime", TDateTimeKind::dtkTime);
  CheckBoxPreliminaryBid = new QCheckBox("&Preliminary Bid", PanelBidTime);
  CheckBoxPreliminaryBid->setObjectName("CheckBoxPreliminaryBid");
  timeRow->addWidget(buddyLabel(PanelBidTime, "LabelBidTime", "Bid &Time:", DateTimePickerDate));
  timeRow->addWidget(DateTimePickerDate);
  timeRow->addWidget(DateTimePickerTime);
  timeRow->addWidget(CheckBoxPreliminaryBid);
  timeRow->addStretch();
  layout->addWidget(PanelBidTime);

  PanelBidValues = new TPanel(this, "PanelBidValues");
  auto* values = new QGridLayout(PanelBidValues);
  values->setContentsMargins(0, 0, 0, 0);
  LabelStartLowBidTitle = NewLabel(PanelBidValues, "LabelStartLowBidTitle", "Start / Winning Bid:");
  LabelStartLowBid = NewLabel(PanelBidValues, "LabelStartLowBid", "---");
  LabelMinBidDecrementTitle = NewLabel(PanelBidValues, "LabelMinBidDecrementTitle", "Min. Bid Decrement:");
  LabelMinBidDecrement = NewLabel(PanelBidValues, "LabelMinBidDecrement", "---");
  ButtonDorvikBids = new TButton(PanelBidValues, "ButtonDorvikBids", "DorvikBids...");
  ButtonDorvikBids->OnClick = [this](TButton*) { ButtonDorvikBidsClick(); };
  values->addWidget(LabelStartLowBidTitle, 0, 0);
  values->addWidget(LabelStartLowBid, 0, 1);
  values->addWidget(LabelMinBidDecrementTitle, 1, 0);
  values->addWidget(LabelMinBidDecrement, 1, 1);
  values->addWidget(ButtonDorvikBids, 0, 2);
  values->setColumnStretch(1, 1);
  layout->addWidget(PanelBidValues);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonSubmitBid = new TButton(this, "ButtonSubmitBid");
  ButtonSubmitBid->SetDefault(true);
  ButtonClose = new TButton(this, "ButtonClose");
  ButtonClose->SetCancel(true);
  ButtonHelp = new TButton(this, "ButtonHelp");
  BindButton(ButtonSubmitBid, ActionSubmitBid);
  BindButton(ButtonClose, ActionClose);
  BindButton(ButtonHelp, ActionHelp);
  buttons->addWidget(ButtonSubmitBid);
  buttons->addWidget(ButtonClose);
  buttons->addWidget(ButtonHelp);
  layout->addLayout(buttons);

  ComboBoxBidder->OnChange = [this](TComboBox*) { ComboBoxBidderChange(); };
  ComboBoxLot->OnChange = [this](TComboBox*) { ComboBoxLotChange(); };
  // Qt emits clicked only for user action, not for setChecked, so ShowBid can set the box without
  // triggering the handler.
  connect(CheckBoxPreliminaryBid, &QCheckBox::clicked, this, [this] { CheckBoxPreliminaryBidClick(); });
  EditBidAmount->OnValueChanged = [this](TFloatSpinEdit*) { FModel->SetAmount(EditBidAmount->Value()); };
  // Each picker holds a full date and time but contributes only its own half: the day comes from
  // the first and the time of day from the second.
  const auto pickerChanged = [this](TDateTimePicker*) {
    FModel->SetPickerDateTime(DateOf(DateTimePickerDate->DateTime()) + TimeOf(DateTimePickerTime->DateTime()));
  };
  DateTimePickerDate->OnChange = pickerChanged;
  DateTimePickerTime->OnChange = pickerChanged;
  // Comes last because it sets captions and visibility on labels, actions and panels created
  // above.
  SetMode(bpmBidProperties);
}

TFormBidProperties::~TFormBidProperties() = default;

// Any mode other than bpmProxyBid is treated as bid properties. The button captions depend on the
// current model's modality, so a new model must be in place before this is called. A modeless
// proxy bid, for example, gets "Submit Bid" and "Close" with the values panel, while modal bid
// properties get "Finish" and "Cancel" with the time panel.
void TFormBidProperties::SetMode(int mode) {
  const int m = mode == bpmProxyBid ? 1 : 0;
  const int modal = FModel->IsModal() ? 1 : 0;
  const std::string title = TranslatedText(TitleCaptions[m]);
  SetCaption(title);
  LabelTitle->setText(QString::fromStdString(title));
  LabelDescriptionTitle->setText(QString::fromStdString(TranslatedText(TitleDescriptions[m])));
  ActionSubmitBid->SetCaption(TranslatedText(SubmitBidCaptions[modal]));
  ActionClose->SetCaption(TranslatedText(CloseCaptions[modal]));
  PanelBidTime->setVisible(m == 0);
  PanelBidValues->setVisible(m == 1);
  ActionHelp->SetHelpContext(m == 0 ? BidPropertiesHelpContext : ProxyBidHelpContext);
}

// The order matters: SetMode reads the new model, the lists come from the project that UpdateEvent
// hands over, and the bid is loaded once that project is known. ShowBid then fills the lists
// again, so that the selected entries are those of the loaded bid.
void TFormBidProperties::Prepare(const std::string& eventXml, const std::string& bidXml, int mode, bool isModal) {
  FModel = std::make_unique<TBidProperties>(mode, isModal);
  SetMode(mode);
  UpdateEvent(LoadXML(eventXml));
  FillBidders();
  FillLots();
  FModel->LoadBid(bidXml);
  ShowBid();
}

bool TFormBidProperties::Execute(const std::string& eventXml, const std::string& bidXml, int mode) {
  // The same form may have been shown by ShowProxyBid before, which leaves it staying on top.
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  Prepare(eventXml, bidXml, mode, true);
  return ShowModal() == mrOk;
}

// Returns at once; the bid reaches the caller through OnSubmitBid, not through a result.
void TFormBidProperties::ShowProxyBid(const std::string& eventXml, const std::string& bidXml, int mode) {
  Prepare(eventXml, bidXml, mode, false);
  // Set before Show, because Qt hides a window whose flags change.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  Show();
}

void TFormBidProperties::UpdateEvent(const TXMLNode& event) {
  FModel->UpdateEvent(event);
  ButtonDorvikBids->setVisible(TBidProperties::IsDorvikProject(event));
  // An open DorvikBids window follows the new project. A hidden one is left alone, since
  // ButtonDorvikBidsClick hands it the current project anyway.
  if (DorvikBidsForm && DorvikBidsForm->isVisible()) DorvikBidsForm->ShowEvent(FModel->Event());
  UpdateBidValues();
}

std::string TFormBidProperties::GetEventXML() const { return FModel->Event() ? FModel->Event().Xml() : std::string(); }

// Must run before a change to the model that ends in ShowBid, which overwrites the controls and
// would lose what the user has typed.
void TFormBidProperties::ReadControls() {
  // Text still being typed is turned into the box's value first, so Value below includes it.
  EditBidAmount->CommitText();
  // An ItemBid lot's amount is the total of its item prices, never the box's rounded copy of it.
  if (!FModel->ItemBidsButtonVisible()) FModel->SetAmount(EditBidAmount->Value());
  FModel->SetPickerDateTime(DateOf(DateTimePickerDate->DateTime()) + TimeOf(DateTimePickerTime->DateTime()));
}

// Not a plain getter: it first moves the controls' contents into the model.
std::string TFormBidProperties::GetBidXML() {
  ReadControls();
  return FModel->GetBidXML();
}

// FBidders and the combo box are filled in step, so an item's index is also its index in FBidders;
// ComboBoxBidderChange relies on that. Bidders without permission are only greyed and can still be
// picked. With no match for the model's bidder, -1 leaves nothing selected.
void TFormBidProperties::FillBidders() {
  FBidders = FModel->Bidders();
  ComboBoxBidder->clear();
  int chosen = -1;
  for (size_t i = 0; i < FBidders.size(); ++i) {
    ComboBoxBidder->AddItem(FBidders[i].Text);
    if (!FBidders[i].Permitted) ComboBoxBidder->setItemData(static_cast<int>(i), QColor(Qt::gray), Qt::ForegroundRole);
    if (FBidders[i].Node && SameNode(FBidders[i].Node, FModel->Bidder())) chosen = static_cast<int>(i);
  }
  ComboBoxBidder->SetItemIndex(chosen);
}

// Keeps FLots parallel to the combo box, as FillBidders does for the bidders, and
// ComboBoxLotChange depends on it.
void TFormBidProperties::FillLots() {
  FLots = FModel->Lots();
  ComboBoxLot->clear();
  int chosen = -1;
  for (size_t i = 0; i < FLots.size(); ++i) {
    ComboBoxLot->AddItem(FLots[i].Text);
    if (FLots[i].Node && SameNode(FLots[i].Node, FModel->Lot())) chosen = static_cast<int>(i);
  }
  ComboBoxLot->SetItemIndex(chosen);
}

// The model's state shown in the controls.
void TFormBidProperties::ShowBid() {
  // While this is set, CheckBoxPreliminaryBidClick returns at once, so filling the controls is not
  // taken for user input.
  FShowing = true;
  FillBidders();
  FillLots();
  // The amount in the program's amount format, to the chosen lot's digits.
  const std::string mask = BuildAmountFormatMask(FModel->Lot() ? GetNodeSignificantDigits(FModel->Lot()) : 2, true);
  // With no lot chosen, the mask falls back to two digits.
  EditBidAmount->SetFloatFormat(mask);
  EditBidAmount->SetFloatFormatStatic(mask);
  EditBidAmount->SetValue(static_cast<double>(FModel->Amount()));
  LabelCurrency->setText(QString::fromStdString(FModel->CurrencyCaption()));
  // Both pickers receive the whole value, and each gives back only its own part when read.
  DateTimePickerDate->SetDateTime(FModel->PickerDateTime());
  DateTimePickerTime->SetDateTime(FModel->PickerDateTime());
  DateTimePickerDate->setEnabled(FModel->PickersEnabled());
  DateTimePickerTime->setEnabled(FModel->PickersEnabled());
  CheckBoxPreliminaryBid->setChecked(FModel->Preliminary());
  CheckBoxPreliminaryBid->setEnabled(FModel->PreliminaryEnabled());
  UpdateItemBidsButton();
  FShowing = false;
  // Refreshes the enabled state of the submit action right away, as it depends on the model just
  // shown.
  ActionList->UpdateActions();
}

void TFormBidProperties::UpdateBidValues() {
  // isVisibleTo asks whether the panel would be visible once the form is. Prepare gets here before
  // the form is shown, when isVisible would still be false. Without both a bidder and a lot there
  // are no values to work out.
  if (!PanelBidValues->isVisibleTo(this) || !FModel->Bidder() || !FModel->Lot()) return;
  const TBidProperties::TBidValues values = FModel->BidValues();
  LabelStartLowBid->setText(QString::fromStdString(values.StartLowBid));
  LabelMinBidDecrement->setText(QString::fromStdString(values.MinBidDecrement));
}

// The button and the amount box exclude each other: where the amount is the total of item prices,
// it cannot be typed.
void TFormBidProperties::UpdateItemBidsButton() {
  ButtonItemBids->setVisible(FModel->ItemBidsButtonVisible());
  EditBidAmount->setEnabled(!FModel->ItemBidsButtonVisible());
}

void TFormBidProperties::ComboBoxBidderChange() {
  const int index = ComboBoxBidder->ItemIndex();
  // The node is copied out here because ShowBid refills FBidders. An index of -1 or one past the
  // end gives an empty node, meaning no bidder.
  const TXMLNode bidder = index >= 0 && index < static_cast<int>(FBidders.size()) ? FBidders[index].Node : TXMLNode();
  ReadControls();
  FModel->ChooseBidder(bidder);
  ShowBid();
  // ShowBid does not touch the start and decrement labels, so they are updated separately for the
  // new bidder.
  UpdateBidValues();
}

void TFormBidProperties::ComboBoxLotChange() {
  const int index = ComboBoxLot->ItemIndex();
  const TXMLNode lot = index >= 0 && index < static_cast<int>(FLots.size()) ? FLots[index].Node : TXMLNode();
  // Read while the model still has the previous lot, so that the amount on screen is kept or
  // skipped by that lot's rule, not by the new one's.
  ReadControls();
  FModel->ChooseLot(lot);
  ShowBid();
  UpdateBidValues();
}

void TFormBidProperties::CheckBoxPreliminaryBidClick() {
  if (FShowing) return;
  ReadControls();
  FModel->SetPreliminary(CheckBoxPreliminaryBid->isChecked());
  ShowBid();
}

void TFormBidProperties::ActionSubmitBidUpdate() {
  // The model is told whether anyone listens for a submitted bid, since a modeless form has no
  // other way to deliver one.
  ActionSubmitBid->SetEnabled(FModel->SubmitEnabled(static_cast<bool>(OnSubmitBid)));
}

// A modal run sends nothing itself: it closes with mrOk and the caller then takes the bid from
// GetBidXML. A modeless run hands the bid over and stays open.
void TFormBidProperties::ActionSubmitBidExecute() {
  if (FModel->IsModal()) {
    // The question is asked only when the model calls for it, and any answer but OK keeps the
    // dialog open with its contents.
    if (FModel->NeedsPublishWarning() &&
        MessageDlg(TranslatedText(SPromptAlreadyPublished), TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
      return;
    SetModalResult(mrOk);
    return;
  }
  if (OnSubmitBid) OnSubmitBid(this, GetBidXML());
}

// The lot's item bids in the item-bid dialog: the bid goes in with its item bids only when it is
// of the chosen lot; Finish takes the dialog's bid back.
void TFormBidProperties::ActionItemBidsExecute() {
  const TItemBidDialogFactory& factory = ItemBidDialogFactory();
  if (!factory || !FModel->Lot()) return;
  const std::string lotId = GetAttribute(FModel->Lot(), "internallotid");
  // Lot and amount are taken before GetBidXML below, which writes the controls into the model and
  // may change its bid.
  const bool sameLot = GetAttribute(FModel->Bid(), "internallotid") == lotId;
  const std::string oldAmount = GetAttribute(FModel->Bid(), "bidamount");
  // The dialog works on this copy, so cancelling it loads nothing back into the model.
  const TXMLNode copy = LoadXML(GetBidXML());
  EnsureQnSelection(copy);
  // If lot 12 is chosen while the bid belongs to lot 7, the item bids of lot 7 are dropped from
  // the copy; for a bid already on lot 12 they stay.
  if (!sameLot)
    for (const TXMLNode& itemBid : copy.SelectNodes("qn:itembid")) copy.RemoveChild(itemBid);
  SetAttribute(copy, "bidamount", oldAmount);
  const bool modeless = !FModel->IsModal();
  const std::unique_ptr<IItemBidDialog> dialog = factory();
  // A lot id that is not a number is passed as 0. Submitting from inside the dialog is offered
  // only in a modeless run, and only if the model allows it.
  if (!dialog->Execute(FModel->Event(), StrToIntDef(lotId, 0), modeless, modeless && FModel->CanSubmit(), copy.Xml()))
    return;
  if (modeless) {
    // A modeless run gets a bid request back. Its amount is set after the load, and a missing or
    // unreadable one counts as 0.
    const std::string request = dialog->GetBidRequest();
    FModel->LoadBid(request);
    FModel->SetAmount(XmlStrToFloatDef(GetAttribute(LoadXML(request), "bidamount"), 0));
  } else {
    FModel->LoadBid(dialog->GetCompletedBid());
  }
  FModel->SetCanSubmit(true);
  ShowBid();
}

// In a modal run mrCancel makes Execute return false; a modeless window has no result to set and
// simply closes.
void TFormBidProperties::ActionCloseExecute() {
  if (FModel->IsModal())
    SetModalResult(mrCancel);
  else
    Close();
}

// SetMode picks the help context, so F1 opens the topic that belongs to the current mode.
void TFormBidProperties::ActionHelpExecute() { ShowFormHelp(ActionHelp->HelpContext()); }

void TFormBidProperties::ButtonDorvikBidsClick() {
  // Created on first use with this form as its owner, then reused for later clicks.
  if (!DorvikBidsForm) DorvikBidsForm = new TFormDorvikBids(this);
  DorvikBidsForm->ShowEvent(FModel->Event());
}

// The title, description and button captions depend on mode and modality, so SetMode applies them
// again in the new language after the base class has done its part. ShowBid then rewrites the
// texts that come from the model.
void TFormBidProperties::Translate() {
  TQuarnelForm::Translate();
  if (!FModel) return;
  SetMode(FModel->Mode());
  ShowBid();
}
