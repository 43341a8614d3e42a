/*
 * Builds a modal dialog of five tab pages, fills it from FSettings and writes the controls back on
 * OK. Load is the way in: it loads FSettings, shows the values and sets which controls are
 * enabled, with FLoading set so that none of this counts as an edit. After that, the change
 * handlers end in MarkChanged, which records the edit, recomputes the dependent controls and
 * refreshes the OK action. The enabled state of some controls is data as well as appearance:
 * ControlValues and WriteState read it back for FSettings. ActionOKExecute checks, optionally
 * sends the defaults, writes, and closes the dialog last.
 */
#include "client/projects/ui/UnitFormEventAdvancedSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitPickers.h"

namespace {

// The range also limits values set from code: Qt moves a setValue outside it to the nearest bound,
// and ControlValues then reads that bound rather than the loaded number.
QSpinBox* MakeSpin(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* spin = new TSpinEdit(parent);
  spin->setObjectName(name);
  spin->setRange(minimum, maximum);
  return spin;
}

// The limit of 200 characters holds for setText as well as for typing, so a longer loaded text is
// cut when it is shown.
QLineEdit* MakeEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(200);
  return edit;
}

// The parent matters: Qt makes radio buttons with the same parent exclude each other. Each pair
// therefore needs its own group box, or choosing a forum end time would clear the preliminary bid
// choice beside it.
QRadioButton* MakeRadio(QWidget* parent, const char* name, const char* caption) {
  auto* radio = new QRadioButton(caption, parent);
  radio->setObjectName(name);
  return radio;
}

// The label goes under the control's own parent, so the control must have been created with one.
// Making the control its buddy lets the letter after an ampersand in the caption work as the
// shortcut to it.
void AddRow(QGridLayout* grid, int row, const char* caption, QWidget* control, QWidget* after = nullptr) {
  auto* label = new QLabel(caption, control->parentWidget());
  label->setBuddy(control);
  grid->addWidget(label, row, 0);
  grid->addWidget(control, row, 1);
  if (after) grid->addWidget(after, row, 2);
}

// Minutes and seconds side by side.
QWidget* MinutesSeconds(QWidget* parent, QSpinBox*& minutes, QSpinBox*& seconds, const char* minutesName,
                        const char* secondsName) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  // Seconds stop at 59 so that a duration has one way to be shown. With minutes up to 9999, the
  // pair covers 0 to 599999 seconds.
  minutes = MakeSpin(box, minutesName, 0, 9999);
  seconds = MakeSpin(box, secondsName, 0, 59);
  row->addWidget(minutes);
  row->addWidget(new QLabel("min", box));
  row->addWidget(seconds);
  row->addWidget(new QLabel("sec", box));
  row->addStretch(1);
  return box;
}

// Hands the two new pickers back through the reference parameters, so one call inside a layout
// statement also sets the form's members. The box owns both pickers; SetPickers and CombinePickers
// later treat them as one moment.
QWidget* PickerPair(QWidget* parent, TDateTimePicker*& date, TDateTimePicker*& time, const char* dateName,
                    const char* timeName) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  date = new TDateTimePicker(box, dateName, TDateTimeKind::dtkDate);
  time = new TDateTimePicker(box, timeName, TDateTimeKind::dtkTime);
  row->addWidget(date);
  row->addWidget(time);
  row->addStretch(1);
  return box;
}

// Turns the pair into the single number that the settings store: 2 min 30 sec gives 2 * 60 + 30 =
// 150.
int TotalSeconds(const QSpinBox* minutes, const QSpinBox* seconds) { return minutes->value() * 60 + seconds->value(); }

// The reverse of TotalSeconds: 150 gives 150 / 60 = 2 minutes and 150 % 60 = 30 seconds. For a
// total of zero or more, the remainder fits the range of the seconds box.
void ShowSeconds(QSpinBox* minutes, QSpinBox* seconds, int total) {
  minutes->setValue(total / 60);
  seconds->setValue(total % 60);
}

}  // namespace

// Creates the controls page by page and connects the change handlers last, because the
// findChildren loops only reach controls that already exist. A control added after those loops
// would not enable OK. Values, and the states that depend on mode or event type, wait for Load.
TFormEventAdvancedSettings::TFormEventAdvancedSettings(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormEventAdvancedSettings");
  SetCaption("Advanced Settings");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  PageControl = new TPageControl(this, "PageControl");
  layout->addWidget(PageControl, 1);

  // Project dates.
  TabSheetEventDates = new TTabSheet(PageControl, "TabSheetEventDates", "Project Dates");
  auto* dates = new QVBoxLayout(TabSheetEventDates);
  auto* preliminary = new QGroupBox("Preliminary Bids", TabSheetEventDates);
  auto* preliminaryGrid = new QGridLayout(preliminary);
  RadioButtonNoPreliminaryBids =
      MakeRadio(preliminary, "RadioButtonNoPreliminaryBids", "Do not accept online preliminary bids");
  RadioButtonPreliminaryBids =
      MakeRadio(preliminary, "RadioButtonPreliminaryBids", "Accept online preliminary bids until:");
  // Spans both columns because this choice has no pickers; the other one keeps column 0 and leaves
  // column 1 to its date and time.
  preliminaryGrid->addWidget(RadioButtonNoPreliminaryBids, 0, 0, 1, 2);
  preliminaryGrid->addWidget(RadioButtonPreliminaryBids, 1, 0);
  // PickerPair creates both pickers and assigns the two members here, so they can't be used before
  // this statement.
  preliminaryGrid->addWidget(PickerPair(preliminary, DateTimePickerPreliminaryBidDate, DateTimePickerPreliminaryBidTime,
                                        "DateTimePickerPreliminaryBidDate", "DateTimePickerPreliminaryBidTime"),
                             1, 1);
  dates->addWidget(preliminary);
  auto* forum = new QGroupBox("Forum End Time", TabSheetEventDates);
  auto* forumGrid = new QGridLayout(forum);
  // This caption is provisional: SetUpControls replaces it with a translated text that depends on
  // the event type.
  RadioButtonForumEndTimeStartTime =
      MakeRadio(forum, "RadioButtonForumEndTimeStartTime", "Start Time of Event");
  RadioButtonForumEndTimeSet = MakeRadio(forum, "RadioButtonForumEndTimeSet", "Set Time:");
  forumGrid->addWidget(RadioButtonForumEndTimeStartTime, 0, 0, 1, 2);
  forumGrid->addWidget(RadioButtonForumEndTimeSet, 1, 0);
  forumGrid->addWidget(PickerPair(forum, DateTimePickerForumEndDate, DateTimePickerForumEndTime,
                                  "DateTimePickerForumEndDate", "DateTimePickerForumEndTime"),
                       1, 1);
  dates->addWidget(forum);
  auto* historical = new QGroupBox("Historical Dates", TabSheetEventDates);
  auto* historicalGrid = new QGridLayout(historical);
  AddRow(historicalGrid, 0, "Created:",
         PickerPair(historical, DateTimePickerCreationDate, DateTimePickerCreationTime, "DateTimePickerCreationDate",
                    "DateTimePickerCreationTime"));
  AddRow(historicalGrid, 1, "Published:",
         PickerPair(historical, DateTimePickerPublishDate, DateTimePickerPublishTime, "DateTimePickerPublishDate",
                    "DateTimePickerPublishTime"));
  AddRow(historicalGrid, 2, "Closed:",
         PickerPair(historical, DateTimePickerCloseDate, DateTimePickerCloseTime, "DateTimePickerCloseDate",
                    "DateTimePickerCloseTime"));
  dates->addWidget(historical);
  dates->addStretch(1);

  // Time settings.
  TabSheetTimeSettings = new TTabSheet(PageControl, "TabSheetTimeSettings", "Time Settings");
  auto* time = new QGridLayout(TabSheetTimeSettings);
  auto* extendBy = new QGroupBox("Extend lots on", TabSheetTimeSettings);
  auto* extendRow = new QHBoxLayout(extendBy);
  // The two buttons share extendBy as parent, which makes them one exclusive pair; ControlValues
  // therefore reads only RadioButtonAllBids.
  RadioButtonWinningBids = MakeRadio(extendBy, "RadioButtonWinningBids", "&Winning Bids");
  RadioButtonAllBids = MakeRadio(extendBy, "RadioButtonAllBids", "A&ll Bids");
  extendRow->addWidget(RadioButtonWinningBids);
  extendRow->addWidget(RadioButtonAllBids);
  extendRow->addStretch(1);
  time->addWidget(extendBy, 0, 0, 1, 3);
  AddRow(time, 1, "Auto-extension:",
         MinutesSeconds(TabSheetTimeSettings, EditAutoExtendMinutes, EditAutoExtendSeconds, "EditAutoExtendMinutes",
                        "EditAutoExtendSeconds"));
  AddRow(time, 2, "Spotlight:",
         MinutesSeconds(TabSheetTimeSettings, EditSpotlightMinutes, EditSpotlightSeconds, "EditSpotlightMinutes",
                        "EditSpotlightSeconds"));
  AddRow(time, 3, "Pending:",
         MinutesSeconds(TabSheetTimeSettings, EditPendingMinutes, EditPendingSeconds, "EditPendingMinutes",
                        "EditPendingSeconds"));
  TrackBarRefreshEventSeconds = new TTrackBar(TabSheetTimeSettings, "TrackBarRefreshEventSeconds");
  TrackBarRefreshEventSeconds->SetMin(1);
  TrackBarRefreshEventSeconds->SetMax(30);
  TrackBarRefreshEventSeconds->SetFrequency(3);
  LabelRefreshEventSeconds = new QLabel(TabSheetTimeSettings);
  LabelRefreshEventSeconds->setObjectName("LabelRefreshEventSeconds");
  // Reserves room for the widest English text, so the track bar doesn't change width when the
  // label goes from "9 sec" to "10 sec". It is a minimum, so a longer translation can still widen
  // the label.
  LabelRefreshEventSeconds->setMinimumWidth(LabelRefreshEventSeconds->fontMetrics().horizontalAdvance("30 sec") + 8);
  AddRow(time, 4, "Screen refresh:", TrackBarRefreshEventSeconds, LabelRefreshEventSeconds);
  time->setColumnStretch(1, 1);
  // Rows 0 to 4 are in use; the empty row 5 takes the spare height and keeps them together at the
  // top. A new row has to move this number, as on the other grid pages.
  time->setRowStretch(5, 1);

  // Locale settings.
  TabSheetLocaleSettings = new TTabSheet(PageControl, "TabSheetLocaleSettings", "Locale Settings");
  auto* locale = new QGridLayout(TabSheetLocaleSettings);
  ComboBoxTimeZone = new TComboBox(TabSheetLocaleSettings, "ComboBoxTimeZone");
  // The user can only pick from the list, which lets ControlValues map the shown name back to an
  // ID. The currency box follows the same rule.
  ComboBoxTimeZone->SetStyle(TComboBoxStyle::csDropDownList);
  ComboBoxTimeZone->setMinimumWidth(320);
  AddRow(locale, 0, "&Time Zone:", ComboBoxTimeZone);
  ComboBoxCurrency = new TComboBox(TabSheetLocaleSettings, "ComboBoxCurrency");
  ComboBoxCurrency->SetStyle(TComboBoxStyle::csDropDownList);
  AddRow(locale, 1, "&Currency:", ComboBoxCurrency);
  LabelCurrencyDisabled =
      new QLabel("Currency will not be available until an item is created for this lot.", TabSheetLocaleSettings);
  LabelCurrencyDisabled->setObjectName("LabelCurrencyDisabled");
  LabelCurrencyDisabled->setWordWrap(true);
  // Starts hidden; SetUpControls shows it only for a lot of a Dutch auction that has no item yet.
  LabelCurrencyDisabled->hide();
  locale->addWidget(LabelCurrencyDisabled, 2, 1, 1, 2);
  EditSignificantDigits = MakeSpin(TabSheetLocaleSettings, "EditSignificantDigits", 0, 8);
  AddRow(locale, 3, "&Significant Digits:", EditSignificantDigits);
  EditExchangeRate = new TFloatSpinEdit(TabSheetLocaleSettings, "EditExchangeRate");
  // The lower limit keeps the rate above zero.
  EditExchangeRate->SetMinValue(0.0001);
  EditExchangeRate->SetMaxValue(999999999);
  EditExchangeRate->SetIncrement(0.1);
  EditExchangeRate->SetFloatFormat("#.########");
  AddRow(locale, 4, "&Exchange Rate:", EditExchangeRate, new QLabel(": 1", TabSheetLocaleSettings));
  auto* safety = new QWidget(TabSheetLocaleSettings);
  auto* safetyRow = new QHBoxLayout(safety);
  safetyRow->setContentsMargins(0, 0, 0, 0);
  // A percentage from 0 to 100. The box beside it switches the setting, and UpdateDependentStates
  // lets the number be edited only while that box is checked.
  EditSafetyNetPercent = MakeSpin(safety, "EditSafetyNetPercent", 0, 100);
  CheckBoxSafetyNetPercent = new QCheckBox("&Enabled", safety);
  CheckBoxSafetyNetPercent->setObjectName("CheckBoxSafetyNetPercent");
  safetyRow->addWidget(EditSafetyNetPercent);
  safetyRow->addWidget(new QLabel("%", safety));
  safetyRow->addWidget(CheckBoxSafetyNetPercent);
  safetyRow->addWidget(new QLabel("(applies only during live auctions)", safety));
  safetyRow->addStretch(1);
  AddRow(locale, 5, "Safety &Net:", safety);
  locale->setColumnStretch(1, 1);
  locale->setRowStretch(6, 1);

  // Contract terms.
  TabSheetContractTerms = new TTabSheet(PageControl, "TabSheetContractTerms", "Contract Terms");
  auto* terms = new QGridLayout(TabSheetContractTerms);
  EditContractLength = MakeSpin(TabSheetContractTerms, "EditContractLength", 0, 9999);
  AddRow(terms, 0, "Contract &Length:", EditContractLength, new QLabel("months", TabSheetContractTerms));
  EditDecisionPeriod = MakeSpin(TabSheetContractTerms, "EditDecisionPeriod", 0, 9999);
  AddRow(terms, 1, "&Decision Period:", EditDecisionPeriod, new QLabel("days after the event", TabSheetContractTerms));
  EditShipmentDate = MakeSpin(TabSheetContractTerms, "EditShipmentDate", 0, 9999);
  AddRow(terms, 2, "S&hipment Date:", EditShipmentDate, new QLabel("days after the event", TabSheetContractTerms));
  ComboBoxPaymentTerms = new TComboBox(TabSheetContractTerms, "ComboBoxPaymentTerms");
  // These entries are suggestions: unlike the time zone and currency boxes, this one also takes
  // typed text, and ControlValues stores the text itself instead of an ID.
  ComboBoxPaymentTerms->SetItems({"Net 15", "Net 30", "Net 45", "Net 60", "Net 90"});
  // A Qt combo box has a line edit only while it is editable; lineEdit() returns null otherwise.
  // Turning this box into a drop-down list would make this line crash.
  ComboBoxPaymentTerms->lineEdit()->setMaxLength(200);
  AddRow(terms, 3, "&Payment Terms:", ComboBoxPaymentTerms);
  EditDeliveryDestination = MakeEdit(TabSheetContractTerms, "EditDeliveryDestination");
  AddRow(terms, 4, "Delivery Des&tination:", EditDeliveryDestination);
  terms->setColumnStretch(1, 1);
  terms->setRowStretch(5, 1);

  // Contact information.
  TabSheetContactInformation = new TTabSheet(PageControl, "TabSheetContactInformation", "Contact Information");
  auto* contact = new QGridLayout(TabSheetContactInformation);
  EditTechnicalSupportName = MakeEdit(TabSheetContactInformation, "EditTechnicalSupportName");
  AddRow(contact, 0, "Technical Support &Name:", EditTechnicalSupportName);
  EditTechnicalSupportContact = MakeEdit(TabSheetContactInformation, "EditTechnicalSupportContact");
  AddRow(contact, 1, "Technical Support &Contact:", EditTechnicalSupportContact);
  EditAdministratorName = MakeEdit(TabSheetContactInformation, "EditAdministratorName");
  AddRow(contact, 2, "&Administrator Name:", EditAdministratorName);
  EditAdministratorContact = MakeEdit(TabSheetContactInformation, "EditAdministratorContact");
  AddRow(contact, 3, "Administrator C&ontact:", EditAdministratorContact);
  contact->setColumnStretch(1, 1);
  contact->setRowStretch(4, 1);

  // Buttons.
  auto* buttons = new QHBoxLayout();
  CheckBoxSaveAsDefault = new QCheckBox("&Sa&ve as Default", this);
  CheckBoxSaveAsDefault->setObjectName("CheckBoxSaveAsDefault");
  buttons->addWidget(CheckBoxSaveAsDefault);
  buttons->addStretch(1);
  ActionList = new TActionList(this, "ActionList");
  // The second callback keeps the button in step with FChanged: UpdateActions is called after each
  // change and at the end of Load, and BindButton ties the button to the action.
  ActionOK = ActionList->AddAction("ActionOK", "OK", [this](TAction*) { ActionOKExecute(); },
                                   [this](TAction*) { ActionOKUpdate(); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [this](TAction*) { ActionHelpExecute(); });
  ActionHelp->SetShortCut("F1");
  ButtonOK = new TButton(this, "ButtonOK");
  BindButton(ButtonOK, ActionOK);
  ButtonOK->SetDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  // Cancel sets the modal result without running an action, so FSettings stays as Load left it and
  // Execute returns false.
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  ButtonHelp = new TButton(this, "ButtonHelp");
  BindButton(ButtonHelp, ActionHelp);
  for (TButton* button : {ButtonOK, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);

  // Any change enables OK.
  for (QSpinBox* spin : findChildren<QSpinBox*>())
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this] { MarkChanged(); });
  // textEdited reports typing but not setText. The search is recursive, so it also finds the line
  // edits inside the spin boxes and the payment terms box; a half-typed number there already
  // counts as a change.
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    connect(edit, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
  // Switching a pair toggles both of its buttons, so MarkChanged runs twice for one click; the
  // second run gives the same result.
  for (QRadioButton* radio : findChildren<QRadioButton*>())
    connect(radio, &QRadioButton::toggled, this, [this] { MarkChanged(); });
  // Save as Default is in the list on purpose of its effect: checking it alone enables OK, so
  // unchanged settings can still be stored as defaults.
  for (QCheckBox* box : {CheckBoxSafetyNetPercent, CheckBoxSaveAsDefault})
    connect(box, &QCheckBox::toggled, this, [this] { MarkChanged(); });
  // OnChange holds one handler, so assigning another elsewhere would cut the picker off from
  // MarkChanged.
  for (TDateTimePicker* picker : findChildren<TDateTimePicker*>())
    picker->OnChange = [this](TDateTimePicker*) { MarkChanged(); };
  // Filling the lists in Load can also raise this signal, which is one reason why FLoading has to
  // be set before SetItems.
  for (TComboBox* box : {ComboBoxTimeZone, ComboBoxCurrency, ComboBoxPaymentTerms})
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { MarkChanged(); });
  // Typed payment terms need not match a list entry, so the index may stay the same; this signal
  // catches the text itself.
  connect(ComboBoxPaymentTerms, &QComboBox::editTextChanged, this, [this] { MarkChanged(); });
  EditExchangeRate->OnValueChanged = [this](TFloatSpinEdit*) { MarkChanged(); };
  TrackBarRefreshEventSeconds->OnChange = [this](TTrackBar* bar) {
    // The label follows the bar even during Load, since only MarkChanged looks at FLoading.
    LabelRefreshEventSeconds->setText(QString::fromStdString(Format(TranslatedText(SCaptionRefreshEventSecondsDisplay), {bar->Position()})));
    MarkChanged();
  };
}

TFormEventAdvancedSettings::~TFormEventAdvancedSettings() = default;

// FChanged stays true until the next Load, even if the user types the old value back. The
// dependent states are updated with setEnabled alone, which raises none of the connected change
// signals, so this can't call itself again.
void TFormEventAdvancedSettings::MarkChanged() {
  if (FLoading) return;
  FChanged = true;
  UpdateDependentStates();
  ActionList->UpdateActions();
}

// The order matters. The combo lists must be filled before ShowValues picks entries by name, and
// SetUpControls comes after ShowValues because it reads and partly overrides the radio buttons.
// FLoading is cleared only after both, and OK is refreshed once FChanged is false again.
void TFormEventAdvancedSettings::Load(int mode, const std::string& projectXml, const std::string& lotXml) {
  FLoading = true;
  // A mode other than asmLot is treated as the project mode.
  FSettings.Load(mode == asmLot ? asmLot : asmProject, projectXml, lotXml, GLocaleDefinitions, LocalNow());
  ComboBoxTimeZone->SetItems(FSettings.TimeZoneNames());
  ComboBoxCurrency->SetItems(FSettings.CurrencyNames());
  ShowValues(FSettings.Loaded());
  SetUpControls();
  FLoading = false;
  FChanged = false;
  ActionList->UpdateActions();
}

// True means that ActionOKExecute got to its end, so FSettings already holds the edits when the
// caller reads the XML.
bool TFormEventAdvancedSettings::Execute(int mode, const std::string& projectXml, const std::string& lotXml) {
  Load(mode, projectXml, lotXml);
  return ShowModal() == mrOk;
}

// Only one button of each radio pair is checked here; Qt clears its partner. Changes raise signals
// as usual, so this relies on the caller having set FLoading.
void TFormEventAdvancedSettings::ShowValues(const TAdvancedSettingValues& values) {
  (values.AllBids ? RadioButtonAllBids : RadioButtonWinningBids)->setChecked(true);
  ShowSeconds(EditAutoExtendMinutes, EditAutoExtendSeconds, values.AutoExtendSeconds);
  ShowSeconds(EditSpotlightMinutes, EditSpotlightSeconds, values.SpotlightSeconds);
  ShowSeconds(EditPendingMinutes, EditPendingSeconds, values.PendingSeconds);
  TrackBarRefreshEventSeconds->SetPosition(values.RefreshEventSeconds);
  // Set here as well, because the bar's handler need not run when the position stays the same. The
  // text uses the bar's own position, so label and bar agree.
  LabelRefreshEventSeconds->setText(QString::fromStdString(
      Format(TranslatedText(SCaptionRefreshEventSecondsDisplay), {TrackBarRefreshEventSeconds->Position()})));
  EditContractLength->setValue(values.ContractLength);
  EditSignificantDigits->setValue(values.SignificantDigits);
  EditExchangeRate->SetValue(values.ExchangeRate);
  EditTechnicalSupportName->setText(QString::fromStdString(values.TSName));
  EditTechnicalSupportContact->setText(QString::fromStdString(values.TSContact));
  EditAdministratorName->setText(QString::fromStdString(values.AdminName));
  EditAdministratorContact->setText(QString::fromStdString(values.AdminContact));
  EditDecisionPeriod->setValue(values.DecisionPeriod);
  EditShipmentDate->setValue(values.ShipmentDate);
  ComboBoxPaymentTerms->SetText(values.PaymentTerms);
  EditDeliveryDestination->setText(QString::fromStdString(values.Destination));
  // The settings keep IDs while the boxes list names; FSettings translates here, and ControlValues
  // goes the other way.
  ComboBoxTimeZone->SetText(FSettings.TimeZoneNameOfID(values.TimeZoneID));
  ComboBoxCurrency->SetText(FSettings.CurrencyNameOfID(values.CurrencyID));
  EditSafetyNetPercent->setValue(values.SafetyNetPercent);
  CheckBoxSafetyNetPercent->setChecked(values.SafetyNetOn);
  (values.AcceptPreliminaryBids ? RadioButtonPreliminaryBids : RadioButtonNoPreliminaryBids)->setChecked(true);
  // The pickers are filled even when their option is off, so a date is already there if the user
  // switches the option on.
  SetPickers(DateTimePickerPreliminaryBidDate, DateTimePickerPreliminaryBidTime, values.PreliminaryBidDue);
  (values.ForumEndSet ? RadioButtonForumEndTimeSet : RadioButtonForumEndTimeStartTime)->setChecked(true);
  SetPickers(DateTimePickerForumEndDate, DateTimePickerForumEndTime, values.ForumEnd);
  SetPickers(DateTimePickerCreationDate, DateTimePickerCreationTime, values.Creation);
  SetPickers(DateTimePickerPublishDate, DateTimePickerPublishTime, values.Publish);
  SetPickers(DateTimePickerCloseDate, DateTimePickerCloseTime, values.Close);
}

// Applies the rules that stay fixed while the dialog is open: mode, event type and what the
// project already has. Rules that follow a radio button or check box belong in
// UpdateDependentStates, which runs last here because it reads the buttons this method may have
// changed.
void TFormEventAdvancedSettings::SetUpControls() {
  const bool project = FSettings.Mode() == asmProject;
  const int type = FSettings.EventType();
  const bool dutch = type == etDutchAuction;
  const bool sealed = type == etSealedReverse || type == etSealedForward;
  PageControl->SetActivePageIndex(0);
  // The exchange rate belongs to a lot and is off for Dutch auctions. WriteState passes this
  // enabled state on, so changing the rule also changes what Write is told.
  EditExchangeRate->setEnabled(!project && !dutch);
  ComboBoxTimeZone->setEnabled(project);
  // A lot has neither time settings nor project dates, so these two pages are shown for a project
  // only.
  TabSheetTimeSettings->SetTabVisible(project);
  TabSheetEventDates->SetTabVisible(project);

  const bool published = FSettings.ProjectAttribute("havebidspublished") == "1";
  // Preliminary bids can be switched while none are published, for event types that are neither
  // sealed nor without a live event. An unpublished reverse auction passes; a sealed reverse one
  // doesn't.
  bool preliminary = !published && !sealed && type != etNoLiveEvent;
  // A lot can only narrow the project's choice: if the project doesn't accept preliminary bids,
  // both buttons are off for its lots.
  if (!project) preliminary = preliminary && FSettings.ProjectAttribute("acceptpreliminarybids") == "1";
  RadioButtonNoPreliminaryBids->setEnabled(preliminary);
  RadioButtonPreliminaryBids->setEnabled(preliminary);

  // The extension, spotlight and pending times need both a project and an event type for which
  // HasLiveTimeSettings is true.
  const bool live = project && HasLiveTimeSettings(type);
  for (QWidget* control : std::initializer_list<QWidget*>{RadioButtonWinningBids, RadioButtonAllBids, EditAutoExtendMinutes,
                                                           EditAutoExtendSeconds, EditSpotlightMinutes, EditSpotlightSeconds,
                                                           EditPendingMinutes, EditPendingSeconds})
    control->setEnabled(live);

  RadioButtonForumEndTimeStartTime->setEnabled(project && type != etNoLiveEvent);
  RadioButtonForumEndTimeSet->setEnabled(project);
  // For a reverse or forward auction the automatic choice reads as the start of the event; for
  // other types it reads as the end.
  RadioButtonForumEndTimeStartTime->setText(QString::fromStdString(TranslatedText(
      type == etReverseAuction || type == etForwardAuction ? SCaptionEventStartTime : SCaptionEventEndTime)));
  // Without a live event the automatic choice is disabled, so the set time is forced, whatever
  // ShowValues chose. This must come before UpdateDependentStates, which then enables the forum
  // pickers. FLoading is still set, so it doesn't count as an edit.
  if (type == etNoLiveEvent && project) RadioButtonForumEndTimeSet->setChecked(true);

  CheckBoxSafetyNetPercent->setEnabled(!dutch);
  if (dutch && !project) {
    TabSheetContactInformation->SetTabVisible(false);
    TabSheetContractTerms->SetTabVisible(false);
    // A Dutch lot gets its currency choice only once it has an item; until then the box is
    // disabled and the label says why.
    const bool hasItem = FSettings.LotAttribute("haslotitem") == "1";
    ComboBoxCurrency->setEnabled(hasItem);
    LabelCurrencyDisabled->setVisible(!hasItem);
  }
  // Publish and close dates are only edited once the project has them.
  DateTimePickerPublishDate->setEnabled(FSettings.Loaded().HasPublish);
  // ControlValues reads HasPublish and HasClose back from the enabled state of the two date
  // pickers. Disabling those for another reason would also change the values that are written.
  DateTimePickerPublishTime->setEnabled(FSettings.Loaded().HasPublish);
  DateTimePickerCloseDate->setEnabled(FSettings.Loaded().HasClose);
  DateTimePickerCloseTime->setEnabled(FSettings.Loaded().HasClose);
  UpdateDependentStates();
}

// Runs at the end of SetUpControls and after each edit, and works only from the current buttons
// and FSettings, so it can be repeated freely.
void TFormEventAdvancedSettings::UpdateDependentStates() {
  const bool project = FSettings.Mode() == asmProject;
  const int type = FSettings.EventType();
  // The due date can be edited only in a project that accepts preliminary bids, has none published
  // and isn't sealed. For a lot the pickers stay off even when the accepting button is checked.
  // WriteState reports the result to FSettings.
  const bool duePickers = RadioButtonPreliminaryBids->isChecked() && project &&
                          FSettings.ProjectAttribute("havebidspublished") == "0" && type != etSealedReverse &&
                          type != etSealedForward;
  DateTimePickerPreliminaryBidDate->setEnabled(duePickers);
  DateTimePickerPreliminaryBidTime->setEnabled(duePickers);
  const bool forumPickers = RadioButtonForumEndTimeSet->isChecked() && project;
  DateTimePickerForumEndDate->setEnabled(forumPickers);
  DateTimePickerForumEndTime->setEnabled(forumPickers);
  // Repeats the Dutch auction test because the check box can be disabled and still be checked from
  // the loaded values.
  EditSafetyNetPercent->setEnabled(CheckBoxSafetyNetPercent->isChecked() && type != etDutchAuction);
}

// Starts from the loaded values, so a field without a control keeps what it had. Disabled controls
// are read too; WriteState carries the flags that go with the rate, the percentage and the due
// date.
TAdvancedSettingValues TFormEventAdvancedSettings::ControlValues() const {
  TAdvancedSettingValues values = FSettings.Loaded();
  values.AllBids = RadioButtonAllBids->isChecked();
  values.AutoExtendSeconds = TotalSeconds(EditAutoExtendMinutes, EditAutoExtendSeconds);
  values.SpotlightSeconds = TotalSeconds(EditSpotlightMinutes, EditSpotlightSeconds);
  values.PendingSeconds = TotalSeconds(EditPendingMinutes, EditPendingSeconds);
  values.RefreshEventSeconds = TrackBarRefreshEventSeconds->Position();
  values.ContractLength = EditContractLength->value();
  values.SignificantDigits = EditSignificantDigits->value();
  values.ExchangeRate = EditExchangeRate->Value();
  values.TSName = EditTechnicalSupportName->text().toStdString();
  values.TSContact = EditTechnicalSupportContact->text().toStdString();
  values.AdminName = EditAdministratorName->text().toStdString();
  values.AdminContact = EditAdministratorContact->text().toStdString();
  values.DecisionPeriod = EditDecisionPeriod->value();
  values.ShipmentDate = EditShipmentDate->value();
  values.PaymentTerms = ComboBoxPaymentTerms->Text();
  values.Destination = EditDeliveryDestination->text().toStdString();
  // An index below zero means that no entry is chosen; the ID is then empty and no lookup by name
  // is made.
  values.TimeZoneID = ComboBoxTimeZone->ItemIndex() >= 0 ? FSettings.TimeZoneIDOfName(ComboBoxTimeZone->Text()) : "";
  values.CurrencyID = ComboBoxCurrency->ItemIndex() >= 0 ? FSettings.CurrencyIDOfName(ComboBoxCurrency->Text()) : "";
  values.SafetyNetPercent = EditSafetyNetPercent->value();
  values.SafetyNetOn = CheckBoxSafetyNetPercent->isChecked();
  values.AcceptPreliminaryBids = RadioButtonPreliminaryBids->isChecked();
  values.PreliminaryBidDue = CombinePickers(DateTimePickerPreliminaryBidDate, DateTimePickerPreliminaryBidTime);
  values.ForumEndSet = RadioButtonForumEndTimeSet->isChecked();
  values.ForumEnd = CombinePickers(DateTimePickerForumEndDate, DateTimePickerForumEndTime);
  values.Creation = CombinePickers(DateTimePickerCreationDate, DateTimePickerCreationTime);
  values.Publish = CombinePickers(DateTimePickerPublishDate, DateTimePickerPublishTime);
  values.Close = CombinePickers(DateTimePickerCloseDate, DateTimePickerCloseTime);
  values.HasPublish = DateTimePickerPublishDate->isEnabled();
  values.HasClose = DateTimePickerCloseDate->isEnabled();
  return values;
}

// The braces fill the struct by position, so these three must stay in the order in which its
// fields are declared. Callers should take the state together with ControlValues, before a control
// is enabled or disabled again.
TAdvancedSettingsWriteState TFormEventAdvancedSettings::WriteState() const {
  return {EditExchangeRate->isEnabled(), EditSafetyNetPercent->isEnabled(), DateTimePickerPreliminaryBidDate->isEnabled()};
}

void TFormEventAdvancedSettings::ActionOKExecute() {
  // Values and state are taken once, so the check, the defaults and the final write all work from
  // the same input.
  const TAdvancedSettingValues values = ControlValues();
  const TAdvancedSettingsWriteState state = WriteState();
  // Runs before anything is sent or written. The page and the focus move to the due date before
  // the throw, so the user sees the field the message is about, and the dialog stays open.
  if (FSettings.PreliminaryDueTooLate(values, state)) {
    PageControl->SetActivePage(TabSheetEventDates);
    DateTimePickerPreliminaryBidDate->setFocus();
    throw EQuarnelError(TranslatedText(SErrorPreliminaryBidTooLate));
  }
  // The defaults go first: a refused update leaves the dialog open with every edit.
  if (CheckBoxSaveAsDefault->isChecked()) {
    std::string reply;
    GlobalSession().SendUpdate(FSettings.DefaultsXML(values, state), reply);
    // An exception from here skips both lines below, so FSettings keeps its loaded values and a
    // second OK starts from the same point.
    GlobalSession().ParseReply(reply);
  }
  // Must come before the modal result, since the caller reads GetEventXML or GetLotXML as soon as
  // Execute returns true.
  FSettings.Write(values, state);
  SetModalResult(mrOk);
}

// OK stays off until something has changed, so an untouched dialog can only be cancelled.
void TFormEventAdvancedSettings::ActionOKUpdate() { ActionOK->SetEnabled(FChanged); }

void TFormEventAdvancedSettings::ActionHelpExecute() {
  ShowFormHelp(EventAdvancedSettingsHelpContext);
}
