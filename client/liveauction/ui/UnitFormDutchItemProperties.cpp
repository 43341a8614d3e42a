/*
 * Edits the properties of one item in a modal dialog. Load makes a mediator over the live event
 * and bid value, and Fill shows its values with the change handlers muted. After that each edit of
 * a connected field goes straight to the mediator and refreshes the actions, which decides whether
 * OK is enabled. OK runs the mediator's check and closes the dialog only when it passes. The
 * mediator is absent until Load, so handlers and updates test for it.
 */
#include "client/liveauction/ui/UnitFormDutchItemProperties.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/liveauction/ui/UnitDutchDialogParts.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Hands back the box, as parent for the fields, and through the reference its new grid. The
// constructor reuses one grid variable, so the rows of a section must be added before the next
// Section call.
QGroupBox* Section(QWidget* form, QVBoxLayout* layout, const char* name, const char* title, QGridLayout*& grid) {
  auto* box = new QGroupBox(QString::fromUtf8(title), form);
  box->setObjectName(name);
  grid = new QGridLayout(box);
  layout->addWidget(box);
  return box;
}

// A missing value is shown as an empty field, which keeps it apart from a real 0.
void ShowNumber(TFloatSpinEdit* edit, const std::optional<double>& value) {
  if (value)
    edit->SetValue(*value);
  else
    edit->SetNull(true);
}

}  // namespace

// Builds the whole form before a record is known. The handlers are connected last, after the
// fields and actions they use exist.
TFormDutchItemProperties::TFormDutchItemProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormDutchItemProperties");
  SetCaption("Item Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  AddDutchHeader(this, layout, "Item Properties",
                 "Specify all the settings for this item, including its name, description, pricing, units, and "
                 "quantity.  Advanced settings are also available. The original price, weight, and volume fields are "
                 "hidden from bidders.");
  QGridLayout* grid = nullptr;
  QGroupBox* information = Section(this, layout, "GroupBoxItemInformation", "Item Information", grid);
  EditItemName = new QLineEdit(information);
  EditItemName->setObjectName("EditItemName");
  // Qt cuts longer text to this length, also when it is set from code.
  EditItemName->setMaxLength(200);
  EditItemName->setToolTip("The name of the item");
  EditPartNumber = new QLineEdit(information);
  EditPartNumber->setObjectName("EditPartNumber");
  EditPartNumber->setMaxLength(200);
  EditPartNumber->setToolTip("The part number of the item, if applicable");
  MemoDescription = new QPlainTextEdit(information);
  MemoDescription->setObjectName("MemoDescription");
  MemoDescription->setToolTip("A detailed description of the item");
  MemoDescription->setMinimumHeight(70);
  AddDutchRow(grid, 0, 0, "LabelItemName", "Item &Name:", EditItemName);
  AddDutchRow(grid, 1, 0, "LabelPartNumber", "&ID Number:", EditPartNumber);
  AddDutchRow(grid, 2, 0, "LabelDescription", "&Description:", MemoDescription);

  QGroupBox* prices = Section(this, layout, "GroupBoxPrices", "Prices", grid);
  // The format shows at least two and at most eight decimals, so 1.5 reads 1.50. The last argument
  // lets the field be empty; the two unit counts below pass false, and their format drops unused
  // decimals, so 1.5 stays 1.5.
  EditOriginalPrice = NewDutchNumberEdit(prices, "EditOriginalPrice", "#0.00######", -1e15, 1e15, true);
  EditOriginalPrice->setToolTip("The price the sponsor is currently paying for this item");
  EditStartPrice = NewDutchNumberEdit(prices, "EditStartPrice", "#0.00######", -1e15, 1e15, true);
  EditStartPrice->setToolTip("The price at which bidding will begin");
  EditCeilingPrice = NewDutchNumberEdit(prices, "EditCeilingPrice", "#0.00######", -1e15, 1e15, true);
  EditCeilingPrice->setToolTip("The maximum amount a bidder may bid on the item");
  EditQualificationPrice = NewDutchNumberEdit(prices, "EditQualificationPrice", "#0.00######", -1e15, 1e15, true);
  EditQualificationPrice->setToolTip("The price at which the sponsor will consider changing vendors");
  AddDutchRow(grid, 0, 0, "LabelOriginalPrice", "&Original Price:", EditOriginalPrice);
  AddDutchRow(grid, 0, 2, "LabelStartPrice", "&Start Price:", EditStartPrice)->setEnabled(false);
  AddDutchRow(grid, 1, 0, "LabelCeilingPrice", "&Ceiling Price:", EditCeilingPrice)->setEnabled(false);
  AddDutchRow(grid, 1, 2, "LabelQualificationPrice", "&Qualification Price:", EditQualificationPrice)
      ->setEnabled(false);
  // These three prices are shown disabled and empty; Fill gives them no value and they have no
  // change handler.
  for (TFloatSpinEdit* edit : {EditStartPrice, EditCeilingPrice, EditQualificationPrice}) {
    edit->setEnabled(false);
    edit->SetNull(true);
  }

  QGroupBox* units = Section(this, layout, "GroupBoxUnits", "Units", grid);
  EditPricedPer = NewDutchNumberEdit(units, "EditPricedPer", "#0.######", -1e15, 1e15, false);
  EditPricedPer->setToolTip("The number of individual items in one bidding unit (e.g. 1 box, 1000 screws)");
  EditUnitSuffix = new QLineEdit(units);
  EditUnitSuffix->setObjectName("EditUnitSuffix");
  EditUnitSuffix->setMaxLength(50);
  EditUnitSuffix->setToolTip("The units used in determining the price (i.e. boxes, screws, lots)");
  EditEstimatedUnits = NewDutchNumberEdit(units, "EditEstimatedUnits", "#0.######", -1e15, 1e15, false);
  EditEstimatedUnits->setToolTip(
      "The estimated number of individual items to be purchased through this contract (e.g. 36000 boxes, 500000 "
      "screws)");
  AddDutchRow(grid, 0, 0, "LabelPricedPer", "Priced Pe&r:", EditPricedPer);
  AddDutchRow(grid, 0, 2, "LabelUnitSuffix", "&Units:", EditUnitSuffix);
  AddDutchRow(grid, 1, 0, "LabelEstimatedUnits", "&Est. Units:", EditEstimatedUnits);

  QGroupBox* freight = Section(this, layout, "GroupBoxFreightInformation", "Freight Information", grid);
  EditWeight = NewDutchNumberEdit(freight, "EditWeight", "#0.00######", -1e15, 1e15, true);
  EditVolume = NewDutchNumberEdit(freight, "EditVolume", "#0.00######", -1e15, 1e15, true);
  AddDutchRow(grid, 0, 0, "LabelWeight", "&Weight:", EditWeight);
  AddDutchRow(grid, 0, 2, "LabelVolume", "&Volume (Cube):", EditVolume);

  ActionList = new TActionList(this, "ActionList");
  // The first handler runs when OK is pressed, the second when the action list updates and sets
  // the enabled state.
  ActionFinish = ActionList->AddAction(
      "ActionFinish", "OK", [this](TAction*) { ActionFinishExecute(); }, [this](TAction*) { ActionFinishUpdate(); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help",
                                     [](TAction*) { ShowFormHelp(DutchItemPropertiesHelpContext); });
  ActionHelp->SetShortCut("F1");
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonOK = new TButton(this, "ButtonOK", "OK");
  BindButton(ButtonOK, ActionFinish);
  ButtonOK->SetDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  // The modal result closes the dialog directly, without the check in ActionFinishExecute, and
  // makes Execute return false.
  ButtonCancel->SetModalResult(mrCancel);
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  BindButton(ButtonHelp, ActionHelp);
  for (TButton* button : {ButtonOK, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);

  // Wraps a store step in the guard the handlers share. While Fill sets the fields, or before
  // Load, nothing is stored; otherwise the step runs and the actions are updated, so OK follows
  // each edit. The step is captured by copy because the returned handler outlives this
  // constructor.
  const auto changed = [this](auto&& store) {
    return [this, store] {
      if (FFilling || !FMediator) return;
      store();
      ActionList->UpdateActions();
    };
  };
  connect(EditItemName, &QLineEdit::textChanged, this,
          changed([this] { FMediator->SetItemName(EditItemName->text().toStdString()); }));
  connect(EditPartNumber, &QLineEdit::textChanged, this,
          changed([this] { FMediator->SetPartNumber(EditPartNumber->text().toStdString()); }));
  connect(MemoDescription, &QPlainTextEdit::textChanged, this,
          changed([this] { FMediator->SetDescription(MemoDescription->toPlainText().toStdString()); }));
  // Attaches a guarded store to a number field. The wrapper from changed is built and called on
  // the spot each time the value changes, so the same mute rule applies as for the text fields.
  const auto number = [this, changed](TFloatSpinEdit* edit, std::function<void(double)> store, bool keepWhenEmpty) {
    edit->OnValueChanged = [this, edit, store, keepWhenEmpty, changed](TFloatSpinEdit*) {
      changed([edit, store, keepWhenEmpty] {
        // An emptied field leaves the stored value as it was.
        if (keepWhenEmpty && edit->IsNull()) return;
        store(edit->Value());
      })();
    };
  };
  number(EditPricedPer, [this](double v) { FMediator->SetPricedPer(v); }, false);
  number(EditEstimatedUnits, [this](double v) { FMediator->SetEstimatedUnits(v); }, false);
  // The rate is read from the form at the time of the change, so the price is stored with the same
  // rate that Fill used to show it.
  number(EditOriginalPrice, [this](double v) { FMediator->SetOriginalPrice(v, FExchangeRate); }, true);
  number(EditWeight, [this](double v) { FMediator->SetWeight(v); }, true);
  number(EditVolume, [this](double v) { FMediator->SetVolume(v); }, true);
  setMinimumWidth(560);
}

TFormDutchItemProperties::~TFormDutchItemProperties() = default;

void TFormDutchItemProperties::Load(TQVLiveEvent& liveEvent, TQVLiveEventBidValue& bidValue,
                                    const std::string& exchangeRateText) {
  // Each load makes a new mediator in place of the earlier one. The exchange rate must be set
  // before Fill, which reads the original price through it.
  FMediator = std::make_unique<TMediatorQVDutchItemProperties>(liveEvent, bidValue);
  FExchangeRate = ExchangeRateOf(exchangeRateText);
  Fill();
}

// Blocks until the dialog closes; true only when ActionFinishExecute accepted the values.
bool TFormDutchItemProperties::Execute(TQVLiveEvent& liveEvent, TQVLiveEventBidValue& bidValue,
                                       const std::string& exchangeRateText) {
  Load(liveEvent, bidValue, exchangeRateText);
  return ShowModal() == mrOk;
}

void TFormDutchItemProperties::Fill() {
  // Setting the fields raises their change signals. The flag keeps those from storing values back
  // one by one while the rest of the form still shows the previous record.
  FFilling = true;
  EditItemName->setText(Q(FMediator->GetItemName()));
  EditPartNumber->setText(Q(FMediator->GetPartNumber()));
  MemoDescription->setPlainText(Q(FMediator->GetDescription()));
  EditPricedPer->SetValue(FMediator->GetPricedPer());
  EditEstimatedUnits->SetValue(FMediator->GetEstimatedUnits());
  EditOriginalPrice->SetValue(FMediator->GetOriginalPrice(FExchangeRate));
  ShowNumber(EditWeight, FMediator->GetWeight());
  ShowNumber(EditVolume, FMediator->GetVolume());
  EditUnitSuffix->setText(Q(FMediator->GetUnitSuffix()));
  FFilling = false;
  // The shown values are what the record holds from now on.
  FMediator->SetOriginalPrice(EditOriginalPrice->Value(), FExchangeRate);
  FMediator->SetPricedPer(EditPricedPer->Value());
  FMediator->SetEstimatedUnits(EditEstimatedUnits->Value());
  // The handlers were muted during the fill, so the state of OK is worked out here.
  ActionList->UpdateActions();
}

void TFormDutchItemProperties::ActionFinishExecute() {
  // The unit suffix reaches the mediator here, ahead of the check, and not while it is typed.
  FMediator->SetUnitSuffix(EditUnitSuffix->text().toStdString());
  std::string message;
  // On failure the modal result stays unset, so the dialog remains open with the entries for
  // correction.
  if (!FMediator->Validate(message)) {
    QuarnelPrompt().MessageDlg(message, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  SetModalResult(mrOk);
}

void TFormDutchItemProperties::ActionFinishUpdate() {
  // OK is disabled before Load, when there is no mediator, and while the mediator reports no
  // modification.
  ActionFinish->SetEnabled(FMediator && FMediator->IsModified());
}
