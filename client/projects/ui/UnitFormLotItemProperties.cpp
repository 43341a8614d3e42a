#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFormLotItemProperties.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/projects/ui/UnitFormEventAdvancedSettings.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

QLabel* NewHeader(QWidget* form, QVBoxLayout* layout, const char* title, const char* description, QLabel*& text) {
  auto* label = new QLabel(QString::fromUtf8(title), form);
  label->setObjectName("LabelTitle");
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  text = new QLabel(QString::fromUtf8(description), form);
  text->setObjectName("LabelDescriptionText");
  text->setWordWrap(true);
  layout->addWidget(label);
  layout->addWidget(text);
  return label;
}

TFloatSpinEdit* NewFloatEdit(QWidget* parent, const char* name) {
  auto* edit = new TFloatSpinEdit(parent, name);
  edit->setObjectName(name);
  edit->SetAllowNulls(true);
  edit->SetMinValue(-1e15);
  edit->SetMaxValue(1e15);
  edit->SetFloatFormat("0.########");
  return edit;
}

QLabel* AddRow(QGridLayout* grid, int row, int column, const char* name, const char* caption, QWidget* control) {
  auto* label = new QLabel(QString::fromUtf8(caption), control->parentWidget());
  label->setObjectName(name);
  label->setBuddy(control);
  grid->addWidget(label, row, column);
  grid->addWidget(control, row, column + 1);
  return label;
}

std::optional<Extended> EditValue(TFloatSpinEdit* edit) {
  edit->CommitText();
  if (edit->IsNull()) return std::nullopt;
  return edit->Value();
}

void ShowEditValue(TFloatSpinEdit* edit, const std::optional<Extended>& value) {
  if (value) edit->SetValue(static_cast<double>(*value));
  else edit->SetNull(true);
}

QDate PickerDate(TDateTime value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return QDate(year, month, day);
}

QTime PickerTime(TDateTime value) {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  DecodeTime(value, hour, minute, second, millisecond);
  return QTime(hour, minute, second);
}

TDateTime PickerValue(const QDateEdit* date, const QTimeEdit* time) {
  const QDate d = date->date();
  const QTime t = time->time();
  return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), 0);
}

QSpinBox* NewSpin(QWidget* parent, const char* name, int maximum) {
  auto* spin = new TSpinEdit(parent);
  spin->setObjectName(name);
  spin->setRange(0, maximum);
  return spin;
}

// Runs a Finish check; a refusal focuses its control and is raised again for the action to show.
template <class TCheck>
void CheckWithFocus(QWidget* form, TCheck check) {
  try {
    check();
  } catch (const EPropertiesFinishError& error) {
    if (auto* control = form->findChild<QWidget*>(Q(error.Focus))) control->setFocus();
    throw;
  }
}

}  // namespace

// ---- TFormItemProperties -------------------------------------------------------------------------

TFormItemProperties::TFormItemProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormItemProperties");
  SetCaption("Item Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  LabelTitle = NewHeader(this, layout, "Item Properties",
                         "Specify all the settings for this item, including its name, description, pricing, units, "
                         "and quantity.  Advanced settings are also available. The original price, weight, and volume "
                         "fields are hidden from bidders.",
                         LabelDescriptionText);
  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  EditItemName = new QLineEdit(this);
  EditItemName->setObjectName("EditItemName");
  EditPartNumber = new QLineEdit(this);
  EditPartNumber->setObjectName("EditPartNumber");
  MemoDescription = new QPlainTextEdit(this);
  MemoDescription->setObjectName("MemoDescription");
  MemoDescription->setFixedHeight(64);
  AddRow(grid, 0, 0, "LabelItemName", "Item &Name:", EditItemName);
  grid->addWidget(EditItemName, 0, 1, 1, 3);
  AddRow(grid, 1, 0, "LabelPartNumber", "&ID Number:", EditPartNumber);
  grid->addWidget(EditPartNumber, 1, 1, 1, 3);
  AddRow(grid, 2, 0, "LabelDescription", "&Description:", MemoDescription);
  grid->addWidget(MemoDescription, 2, 1, 1, 3);
  EditWeight = NewFloatEdit(this, "EditWeight");
  EditVolume = NewFloatEdit(this, "EditVolume");
  EditOriginalPrice = NewFloatEdit(this, "EditOriginalPrice");
  EditStartPrice = NewFloatEdit(this, "EditStartPrice");
  EditCeilingPrice = NewFloatEdit(this, "EditCeilingPrice");
  EditQualificationPrice = NewFloatEdit(this, "EditQualificationPrice");
  EditPricedPer = NewFloatEdit(this, "EditPricedPer");
  EditPricedPerUnits = new QLineEdit(this);
  EditPricedPerUnits->setObjectName("EditPricedPerUnits");
  EditEstimatedUnits = NewFloatEdit(this, "EditEstimatedUnits");
  AddRow(grid, 3, 0, "LabelWeight", "&Weight:", EditWeight);
  AddRow(grid, 3, 2, "LabelVolume", "&Volume (Cube):", EditVolume);
  AddRow(grid, 4, 0, "LabelOriginalPrice", "&Original Price:", EditOriginalPrice);
  AddRow(grid, 4, 2, "LabelStartPrice", "&Start Price:", EditStartPrice);
  LabelCeilingPrice = AddRow(grid, 5, 0, "LabelCeilingPrice", "&Ceiling Price:", EditCeilingPrice);
  AddRow(grid, 5, 2, "LabelQualificationPrice", "&Qualification Price:", EditQualificationPrice);
  AddRow(grid, 6, 0, "LabelPricedPer", "Priced Pe&r:", EditPricedPer);
  AddRow(grid, 6, 2, "LabelPricedPerUnits", "&Units:", EditPricedPerUnits);
  AddRow(grid, 7, 0, "LabelEstimatedUnits", "&Est. Units:", EditEstimatedUnits);
  CreateFinishButtonRow(*this, layout, ItemPropertiesHelpContext);
  SetCaption("Item Properties");

  for (QLineEdit* edit : {EditItemName, EditPartNumber, EditPricedPerUnits})
    connect(edit, &QLineEdit::textChanged, this, [this] { Changes(); });
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] { Changes(); });
  for (TFloatSpinEdit* edit : {EditWeight, EditVolume, EditOriginalPrice, EditStartPrice, EditCeilingPrice,
                               EditQualificationPrice, EditPricedPer, EditEstimatedUnits})
    connect(edit, &QLineEdit::textChanged, this, [this] { Changes(); });
  ShowValues();
}

void TFormItemProperties::Changes() {
  if (FLoading) return;
  FChanged = true;
  ActionList->UpdateActions();
}

void TFormItemProperties::ShowValues() {
  FLoading = true;
  LabelCeilingPrice->setText(Q(FModel.CeilingCaption()));
  EditCeilingPrice->setToolTip(Q(FModel.CeilingHint()));
  if (FModel.HasItem()) {
    const TItemValues v = FModel.Values();
    EditItemName->setText(Q(v.Name));
    EditPartNumber->setText(Q(v.PartNumber));
    MemoDescription->setPlainText(Q(v.Description));
    ShowEditValue(EditWeight, v.Weight);
    ShowEditValue(EditVolume, v.Volume);
    ShowEditValue(EditOriginalPrice, v.OriginalPrice);
    ShowEditValue(EditStartPrice, v.StartPrice);
    ShowEditValue(EditCeilingPrice, v.CeilingPrice);
    ShowEditValue(EditQualificationPrice, v.QualificationPrice);
    ShowEditValue(EditPricedPer, v.PricedPer);
    EditPricedPerUnits->setText(Q(v.PricedPerUnits));
    ShowEditValue(EditEstimatedUnits, v.Quantity);
  }
  FLoading = false;
  ActionList->UpdateActions();
}

void TFormItemProperties::SetItemXML(const std::string& xml) {
  FModel.SetItemXML(xml);
  ShowValues();
}

void TFormItemProperties::SetEventXML(const std::string& xml) {
  FModel.SetEventXML(xml);
  LabelCeilingPrice->setText(Q(FModel.CeilingCaption()));
  EditCeilingPrice->setToolTip(Q(FModel.CeilingHint()));
}

void TFormItemProperties::SetExchangeRate(Extended rate) {
  const bool blank = !FModel.HasItem();
  FModel.SetExchangeRate(rate);
  if (blank) ShowValues();
}

void TFormItemProperties::SetQuantityEditable(bool editable) {
  EditPricedPer->setEnabled(editable);
  EditEstimatedUnits->setEnabled(editable);
}

bool TFormItemProperties::Execute() {
  if (!FModel.HasItem()) {
    FModel.EnsureItem();
    ShowValues();
  }
  FChanged = false;
  ActionList->UpdateActions();
  return ShowModal() == mrOk;
}

TItemValues TFormItemProperties::ShownValues() const {
  TItemValues v;
  v.Name = EditItemName->text().toStdString();
  v.PartNumber = EditPartNumber->text().toStdString();
  v.Description = MemoDescription->toPlainText().toStdString();
  v.Weight = EditValue(EditWeight);
  v.Volume = EditValue(EditVolume);
  v.OriginalPrice = EditValue(EditOriginalPrice);
  v.StartPrice = EditValue(EditStartPrice);
  v.CeilingPrice = EditValue(EditCeilingPrice);
  v.QualificationPrice = EditValue(EditQualificationPrice);
  v.PricedPer = EditValue(EditPricedPer);
  v.PricedPerUnits = EditPricedPerUnits->text().toStdString();
  v.Quantity = EditValue(EditEstimatedUnits);
  return v;
}

std::string TFormItemProperties::GetItemXML() { return FModel.GetItemXML(ShownValues(), FChanged); }

void TFormItemProperties::ActionFinishExecute() {
  CheckWithFocus(this, [this] { FModel.CheckFinish(ShownValues()); });
  SetModalResult(mrOk);
}

void TFormItemProperties::ActionFinishUpdate() {
  ActionFinish->SetEnabled(!EditItemName->text().isEmpty() && FChanged);
}

void TFormItemProperties::ActionHelpExecute() { ShowFormHelp(ItemPropertiesHelpContext); }

// ---- TFormLotProperties --------------------------------------------------------------------------

TFormLotProperties::TFormLotProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLotProperties");
  SetCaption("Lot Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  LabelTitle = NewHeader(this, layout, "Lot Properties",
                         "Specify all the settings for this lot, including the name of the lot and the minimum bid "
                         "requirements.  Advanced settings are also available.",
                         LabelDescriptionText);
  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  EditLotName = new QLineEdit(this);
  EditLotName->setObjectName("EditLotName");
  EditLotName->setMinimumWidth(320);
  AddRow(grid, 0, 0, "LabelLotName", "Lot &Name:", EditLotName);
  grid->addWidget(EditLotName, 0, 1, 1, 3);
  CheckBoxDoNotOpen = new QCheckBox("Do not &open", this);
  CheckBoxDoNotOpen->setObjectName("CheckBoxDoNotOpen");
  CheckBoxAllowFirstPlaceTies = new QCheckBox("Allow &ties for first place", this);
  CheckBoxAllowFirstPlaceTies->setObjectName("CheckBoxAllowFirstPlaceTies");
  CheckBoxPerUnitPricing =
      new QCheckBox("&Per Unit Pricing -- Lot price is based on individual units, not on total units", this);
  CheckBoxPerUnitPricing->setObjectName("CheckBoxPerUnitPricing");
  grid->addWidget(CheckBoxDoNotOpen, 1, 1, 1, 3);
  grid->addWidget(CheckBoxAllowFirstPlaceTies, 2, 1, 1, 3);
  grid->addWidget(CheckBoxPerUnitPricing, 3, 1, 1, 3);

  auto* steps = new QGroupBox(this);
  steps->setObjectName("GroupBoxDecrements");
  auto* stepGrid = new QGridLayout(steps);
  LabelMinimumBidDecrements = new QLabel("Minimum Bid Decrements", steps);
  LabelMinimumBidDecrements->setObjectName("LabelMinimumBidDecrements");
  stepGrid->addWidget(LabelMinimumBidDecrements, 0, 0, 1, 4);
  EditMinimumBidDecrement = NewFloatEdit(steps, "EditMinimumBidDecrement");
  EditMinimumBidDecrement->SetAllowNulls(false);
  EditMinimumBidDecrement->SetMinValue(0);
  EditMinimumBidderDecrement = NewFloatEdit(steps, "EditMinimumBidderDecrement");
  EditMinimumBidderDecrement->SetAllowNulls(false);
  EditMinimumBidderDecrement->SetMinValue(0);
  auto radios = [steps, stepGrid](int row, const char* percentName, const char* nominalName, QRadioButton*& percent,
                                  QRadioButton*& nominal) {
    auto* holder = new QWidget(steps);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    percent = new QRadioButton("Percent", holder);
    percent->setObjectName(percentName);
    nominal = new QRadioButton("Nominal (Monetary)", holder);
    nominal->setObjectName(nominalName);
    line->addWidget(percent);
    line->addWidget(nominal);
    stepGrid->addWidget(holder, row, 2);
  };
  LabelMinimumBidDecrement = AddRow(stepGrid, 1, 0, "LabelMinimumBidDecrement", "Minimum &Winning Bid Decrement:",
                                    EditMinimumBidDecrement);
  radios(1, "RadioButtonMinimumBidDecrementPercent", "RadioButtonMinimumBidDecrementNominal",
         RadioButtonMinimumBidDecrementPercent, RadioButtonMinimumBidDecrementNominal);
  LabelMinimumBidderDecrement = AddRow(stepGrid, 2, 0, "LabelMinimumBidderDecrement", "Minimum &Bidder Decrement:",
                                       EditMinimumBidderDecrement);
  radios(2, "RadioButtonMinimumBidderDecrementPercent", "RadioButtonMinimumBidderDecrementNominal",
         RadioButtonMinimumBidderDecrementPercent, RadioButtonMinimumBidderDecrementNominal);
  layout->addWidget(steps);

  PanelPakkorLots = new QWidget(this);
  PanelPakkorLots->setObjectName("PanelPakkorLots");
  auto* packages = new QVBoxLayout(PanelPakkorLots);
  packages->setContentsMargins(0, 0, 0, 0);
  auto* lotsLabel = new QLabel("Lots:", PanelPakkorLots);
  ListViewLots = new QListWidget(PanelPakkorLots);
  ListViewLots->setObjectName("ListViewLots");
  ListViewLots->setToolTip("Check the lots to be packaged in this Pakkor lot");
  lotsLabel->setBuddy(ListViewLots);
  packages->addWidget(lotsLabel);
  packages->addWidget(ListViewLots);
  layout->addWidget(PanelPakkorLots);

  ButtonAdvanced = new QPushButton("&Advanced. . .", this);
  ButtonAdvanced->setObjectName("ButtonAdvanced");
  connect(ButtonAdvanced, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonAdvancedClick(); }); });
  layout->addWidget(ButtonAdvanced, 0, Qt::AlignLeft);
  CreateFinishButtonRow(*this, layout, 0);
  SetCaption("Lot Properties");

  connect(EditLotName, &QLineEdit::textChanged, this, [this] { Changes(); });
  for (QCheckBox* box : {CheckBoxDoNotOpen, CheckBoxAllowFirstPlaceTies, CheckBoxPerUnitPricing})
    connect(box, &QCheckBox::toggled, this, [this] { Changes(); });
  for (QRadioButton* radio : {RadioButtonMinimumBidDecrementPercent, RadioButtonMinimumBidDecrementNominal,
                              RadioButtonMinimumBidderDecrementPercent, RadioButtonMinimumBidderDecrementNominal})
    connect(radio, &QRadioButton::toggled, this, [this] { Changes(); });
  for (TFloatSpinEdit* edit : {EditMinimumBidDecrement, EditMinimumBidderDecrement})
    connect(edit, &QLineEdit::textChanged, this, [this] { Changes(); });
  // itemChanged fires for check-state changes only once the texts are in place.
  connect(ListViewLots, &QListWidget::itemChanged, this, [this] { Changes(); });
}

void TFormLotProperties::ButtonAdvancedClick() {
  TFormEventAdvancedSettings dialog(this);
  if (!dialog.Execute(asmLot, FModel.EventElementXML(), FModel.LotElementXML())) return;
  FModel.SetLotElementXML(dialog.GetLotXML());
  FChanged = true;
  ActionList->UpdateActions();
}

void TFormLotProperties::Changes() {
  if (FLoading) return;
  FChanged = true;
  ActionList->UpdateActions();
}

void TFormLotProperties::Load(const std::string& lotXml, const std::string& eventXml, int lotType) {
  FLoading = true;
  FModel.Load(lotXml, eventXml, lotType);
  PanelPakkorLots->setVisible(FModel.IsPackage());
  SetCaption(FModel.Caption());
  LabelTitle->setText(Q(FModel.Caption()));
  LabelMinimumBidDecrements->setText(Q(FModel.DecrementsLabel()));
  LabelMinimumBidDecrement->setText(Q(FModel.BidDecrementLabel()));
  LabelMinimumBidderDecrement->setText(Q(FModel.BidderDecrementLabel()));
  const TLotValues& v = FModel.Values();
  EditLotName->setText(Q(v.Name));
  (v.BidDecrementPercent ? RadioButtonMinimumBidDecrementPercent : RadioButtonMinimumBidDecrementNominal)
      ->setChecked(true);
  (v.BidderDecrementPercent ? RadioButtonMinimumBidderDecrementPercent : RadioButtonMinimumBidderDecrementNominal)
      ->setChecked(true);
  EditMinimumBidDecrement->SetValue(static_cast<double>(v.BidDecrement));
  EditMinimumBidderDecrement->SetValue(static_cast<double>(v.BidderDecrement));
  CheckBoxPerUnitPricing->setChecked(v.PerUnitPricing);
  CheckBoxPerUnitPricing->setEnabled(FModel.PerUnitEnabled());
  CheckBoxDoNotOpen->setChecked(v.DoNotOpen);
  CheckBoxAllowFirstPlaceTies->setChecked(v.AllowFirstPlaceTies);
  ListViewLots->clear();
  for (size_t i = 0; i < FModel.Candidates().size(); ++i) {
    auto* item = new QListWidgetItem(Q(FModel.Candidates()[i].Caption), ListViewLots);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(v.MemberChecks[i] ? Qt::Checked : Qt::Unchecked);
  }
  FChanged = false;
  FLoading = false;
  ActionList->UpdateActions();
}

bool TFormLotProperties::Execute(const std::string& lotXml, const std::string& eventXml, int lotType) {
  Load(lotXml, eventXml, lotType);
  return ShowModal() == mrOk;
}

TLotValues TFormLotProperties::ShownValues() const {
  TLotValues v;
  v.Name = EditLotName->text().toStdString();
  v.DoNotOpen = CheckBoxDoNotOpen->isChecked();
  v.AllowFirstPlaceTies = CheckBoxAllowFirstPlaceTies->isChecked();
  v.BidDecrementPercent = RadioButtonMinimumBidDecrementPercent->isChecked();
  v.BidderDecrementPercent = RadioButtonMinimumBidderDecrementPercent->isChecked();
  EditMinimumBidDecrement->CommitText();
  EditMinimumBidderDecrement->CommitText();
  v.BidDecrement = EditMinimumBidDecrement->Value();
  v.BidderDecrement = EditMinimumBidderDecrement->Value();
  v.PerUnitPricing = CheckBoxPerUnitPricing->isChecked();
  for (int i = 0; i < ListViewLots->count(); ++i) v.MemberChecks.push_back(ListViewLots->item(i)->checkState() == Qt::Checked);
  return v;
}

std::string TFormLotProperties::GetLotXML() { return FModel.GetLotXML(ShownValues(), FChanged); }

void TFormLotProperties::ActionFinishExecute() {
  CheckWithFocus(this, [this] { FModel.CheckFinish(ShownValues()); });
  SetModalResult(mrOk);
}

void TFormLotProperties::ActionFinishUpdate() { ActionFinish->SetEnabled(!EditLotName->text().isEmpty() && FChanged); }

void TFormLotProperties::ActionHelpExecute() { ShowContextHelp(FModel.HelpTopic()); }

// ---- TFormLotGroupProperties ---------------------------------------------------------------------

TFormLotGroupProperties::TFormLotGroupProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLotGroupProperties");
  SetCaption("Lot Group Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  LabelTitle = NewHeader(this, layout, "Lot Group Properties",
                         "Lot groups contain the time settings for a group of lots.  Set the start and end times, the "
                         "auto-extension, and other settings. The Lot Group name only displays in the Lots and Items "
                         "Setup window for internal use. It does not display to bidders or in the Live Event.",
                         LabelDescriptionText);
  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  auto pickers = [this](const char* dateName, const char* timeName, QDateEdit*& date, QTimeEdit*& time) {
    date = new QDateEdit(this);
    date->setObjectName(dateName);
    date->setCalendarPopup(true);
    time = new QTimeEdit(this);
    time->setObjectName(timeName);
    time->setDisplayFormat("h:mm:ss AP");
  };
  pickers("DateTimePickerStartDate", "DateTimePickerStartTime", DateTimePickerStartDate, DateTimePickerStartTime);
  pickers("DateTimePickerEndDate", "DateTimePickerEndTime", DateTimePickerEndDate, DateTimePickerEndTime);
  AddRow(grid, 0, 0, "LabelStartTime", "&Start Time:", DateTimePickerStartDate);
  grid->addWidget(DateTimePickerStartTime, 0, 2);
  AddRow(grid, 1, 0, "LabelEndTime", "&End Time:", DateTimePickerEndDate);
  grid->addWidget(DateTimePickerEndTime, 1, 2);
  CheckBoxLocked = new QCheckBox("&Undetermined Date", this);
  CheckBoxLocked->setObjectName("CheckBoxLocked");
  grid->addWidget(CheckBoxLocked, 2, 1, 1, 2);
  auto lengths = [](QWidget* parent, QGridLayout* into, int row, const char* label, const char* minutesName,
                    const char* secondsName, const char* hint, QSpinBox*& minutes, QSpinBox*& seconds) {
    minutes = NewSpin(parent, minutesName, 9999);
    seconds = NewSpin(parent, secondsName, 59);
    minutes->setToolTip(hint);
    seconds->setToolTip(hint);
    minutes->setSuffix(" min");
    seconds->setSuffix(" sec");
    AddRow(into, row, 0, "LabelLength", label, minutes);
    into->addWidget(seconds, row, 2);
  };
  lengths(this, grid, 3, "&Auto-Extend Length:", "EditAutoExtendMinutes", "EditAutoExtendSeconds",
          "If a new low bid is placed within the final seconds, the lot will automatically extend back to this value",
          EditAutoExtendMinutes, EditAutoExtendSeconds);
  RadioButtonWinningBids = new QRadioButton("&Winning Bids", this);
  RadioButtonWinningBids->setObjectName("RadioButtonWinningBids");
  RadioButtonWinningBids->setToolTip(
      "Automatically extend the time only when new winning bids are placed during the extension period");
  RadioButtonAllBids = new QRadioButton("A&ll Bids", this);
  RadioButtonAllBids->setObjectName("RadioButtonAllBids");
  RadioButtonAllBids->setToolTip("Automatically extend the time when any bid is placed during the extension period");
  grid->addWidget(RadioButtonWinningBids, 4, 1);
  grid->addWidget(RadioButtonAllBids, 4, 2);

  PanelMore = new QWidget(this);
  PanelMore->setObjectName("PanelMore");
  auto* more = new QGridLayout(PanelMore);
  more->setContentsMargins(0, 0, 0, 0);
  lengths(PanelMore, more, 0, "&Spotlight Length:", "EditSpotlightMinutes", "EditSpotlightSeconds",
          "The minimum amount of time any lot will be the project's focus (for cascading lots only)",
          EditSpotlightMinutes, EditSpotlightSeconds);
  lengths(PanelMore, more, 1, "&Pending Length:", "EditPendingMinutes", "EditPendingSeconds",
          "The default amount of time a lot will have a \"Pending\" status after bidding has ended", EditPendingMinutes,
          EditPendingSeconds);
  EditLotGroupName = new QLineEdit(PanelMore);
  EditLotGroupName->setObjectName("EditLotGroupName");
  AddRow(more, 2, 0, "LabelLotGroupName", "Lot Group &Name:", EditLotGroupName);
  more->addWidget(EditLotGroupName, 2, 1, 1, 2);
  layout->addWidget(PanelMore);
  PanelMore->setVisible(false);
  ButtonMore = new QPushButton(this);
  ButtonMore->setObjectName("ButtonMore");
  ButtonMore->setText(Q(TranslatedText("_CCaptionMore|&More Options >>")));
  layout->addWidget(ButtonMore, 0, Qt::AlignLeft);
  layout->addStretch();
  CreateFinishButtonRow(*this, layout, LotGroupPropertiesHelpContext);
  SetCaption("Lot Group Properties");

  connect(ButtonMore, &QPushButton::clicked, this, [this] { ActionMoreExecute(); });
  connect(DateTimePickerStartDate, &QDateEdit::dateChanged, this, [this] { StartMoved(); });
  connect(DateTimePickerStartTime, &QTimeEdit::timeChanged, this, [this] { StartMoved(); });
  connect(DateTimePickerEndDate, &QDateEdit::dateChanged, this, [this] { Changes(); });
  connect(DateTimePickerEndTime, &QTimeEdit::timeChanged, this, [this] { Changes(); });
  connect(CheckBoxLocked, &QCheckBox::clicked, this, [this] { CheckBoxLockedClick(); });
  for (QSpinBox* spin : {EditAutoExtendMinutes, EditAutoExtendSeconds, EditSpotlightMinutes, EditSpotlightSeconds,
                         EditPendingMinutes, EditPendingSeconds})
    connect(spin, &QSpinBox::valueChanged, this, [this] { Changes(); });
  for (QRadioButton* radio : {RadioButtonWinningBids, RadioButtonAllBids})
    connect(radio, &QRadioButton::toggled, this, [this] { Changes(); });
  connect(EditLotGroupName, &QLineEdit::textChanged, this, [this] { Changes(); });
  SetScaledHeight(390);
}

void TFormLotGroupProperties::Changes() {
  if (FLoading) return;
  FChanged = true;
  ActionList->UpdateActions();
}

void TFormLotGroupProperties::ShowTimes(const TLotGroupValues& values) {
  const bool loading = FLoading;
  FLoading = true;
  DateTimePickerStartDate->setDate(PickerDate(values.Start));
  DateTimePickerStartTime->setTime(PickerTime(values.Start));
  DateTimePickerEndDate->setDate(PickerDate(values.End));
  DateTimePickerEndTime->setTime(PickerTime(values.End));
  FLoading = loading;
}

void TFormLotGroupProperties::StartMoved() {
  if (FLoading) return;
  SetEnd(FModel.EndForStart(PickerValue(DateTimePickerStartDate, DateTimePickerStartTime)));
  Changes();
}

void TFormLotGroupProperties::SetStart(TDateTime start) {
  DateTimePickerStartDate->setDate(PickerDate(start));
  DateTimePickerStartTime->setTime(PickerTime(start));
}

void TFormLotGroupProperties::SetEnd(TDateTime end) {
  const bool loading = FLoading;
  FLoading = true;
  DateTimePickerEndDate->setDate(PickerDate(end));
  DateTimePickerEndTime->setTime(PickerTime(end));
  FLoading = loading;
  Changes();
}

void TFormLotGroupProperties::Load(const std::string& groupXml, const std::string& eventXml) {
  FLoading = true;
  FModel.Load(groupXml, eventXml);
  const TLotGroupValues& v = FModel.Values();
  ShowTimes(v);
  EditLotGroupName->setText(Q(v.Name));
  CheckBoxLocked->setText(Q(FModel.LockedCaption()));
  CheckBoxLocked->setVisible(FModel.LockedVisible());
  CheckBoxLocked->setChecked(v.Locked);
  for (QWidget* picker : std::initializer_list<QWidget*>{DateTimePickerStartDate, DateTimePickerStartTime,
                                                         DateTimePickerEndDate, DateTimePickerEndTime})
    picker->setEnabled(!v.Locked);
  EditAutoExtendMinutes->setValue(v.AutoExtendSeconds / 60);
  EditAutoExtendSeconds->setValue(v.AutoExtendSeconds % 60);
  EditSpotlightMinutes->setValue(v.SpotlightSeconds / 60);
  EditSpotlightSeconds->setValue(v.SpotlightSeconds % 60);
  EditPendingMinutes->setValue(v.PendingSeconds / 60);
  EditPendingSeconds->setValue(v.PendingSeconds % 60);
  (v.AutoExtendType == 2 ? RadioButtonAllBids : RadioButtonWinningBids)->setChecked(true);
  const bool extend = FModel.AutoExtendEnabled();
  for (QWidget* control : std::initializer_list<QWidget*>{EditAutoExtendMinutes, EditAutoExtendSeconds,
                                                          RadioButtonWinningBids, RadioButtonAllBids})
    control->setEnabled(extend);
  FChanged = FModel.ChangedAtStart();
  FLoading = false;
  ActionList->UpdateActions();
}

bool TFormLotGroupProperties::Execute(const std::string& groupXml, const std::string& eventXml) {
  Load(groupXml, eventXml);
  return ShowModal() == mrOk;
}

TLotGroupValues TFormLotGroupProperties::ShownValues() const {
  TLotGroupValues v;
  v.Name = EditLotGroupName->text().toStdString();
  v.Start = PickerValue(DateTimePickerStartDate, DateTimePickerStartTime);
  v.End = PickerValue(DateTimePickerEndDate, DateTimePickerEndTime);
  v.Locked = CheckBoxLocked->isVisibleTo(this) && CheckBoxLocked->isChecked();
  v.AutoExtendSeconds = EditAutoExtendMinutes->value() * 60 + EditAutoExtendSeconds->value();
  v.SpotlightSeconds = EditSpotlightMinutes->value() * 60 + EditSpotlightSeconds->value();
  v.PendingSeconds = EditPendingMinutes->value() * 60 + EditPendingSeconds->value();
  v.AutoExtendType = RadioButtonAllBids->isChecked() ? 2 : 1;
  return v;
}

void TFormLotGroupProperties::CheckBoxLockedClick() {
  const bool locked = CheckBoxLocked->isChecked();
  for (QWidget* picker : std::initializer_list<QWidget*>{DateTimePickerStartDate, DateTimePickerStartTime,
                                                         DateTimePickerEndDate, DateTimePickerEndTime})
    picker->setEnabled(!locked);
  if (locked) {
    TLotGroupValues values = ShownValues();
    FModel.InitialiseTimes(values);
    ShowTimes(values);
  }
  Changes();
}

void TFormLotGroupProperties::ActionMoreExecute() {
  const bool show = !PanelMore->isVisible();
  PanelMore->setVisible(show);
  SetScaledHeight(show ? 550 : 390);
  ButtonMore->setText(Q(TranslatedText(show ? "_CCaptionLess|<< &Less Options" : "_CCaptionMore|&More Options >>")));
}

std::string TFormLotGroupProperties::GetLotGroupXML() { return FModel.GetLotGroupXML(ShownValues(), FChanged); }

void TFormLotGroupProperties::ActionFinishExecute() {
  const TLotGroupValues values = ShownValues();
  if (FModel.NeedsReopenQuestion(values)) {
    if (MessageDlg(FModel.ReopenQuestion(), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) !=
        mrOk)
      return;
    FModel.SetReopened();
  }
  CheckWithFocus(this, [this, &values] { FModel.CheckFinish(values); });
  SetModalResult(mrOk);
}

void TFormLotGroupProperties::ActionFinishUpdate() { ActionFinish->SetEnabled(FChanged); }

void TFormLotGroupProperties::ActionHelpExecute() { ShowFormHelp(LotGroupPropertiesHelpContext); }
