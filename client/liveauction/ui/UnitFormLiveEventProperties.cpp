/*
 * Builds the two-page dialog that edits a live event through two mediators, one for the form's
 * first page and one for the times frame. Load must run first: it creates both mediators over the
 * same event and copies their values into the controls, with FFilling raised so that the copying
 * is not taken for user input. After that, control signals write straight back through the
 * mediators. Next and Back validate the page being left before moving on, and FormCloseQuery has
 * the last word for a new event. Two flags record whether a date was really picked, because a date
 * picker always holds some date.
 */
#include "client/liveauction/ui/UnitFormLiveEventProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/liveauction/ui/UnitDutchDialogParts.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QDate PickerDate(TDateTime value) {
  int y = 0, m = 0, d = 0;
  DecodeDate(value, y, m, d);
  return QDate(y, m, d);
}

// Milliseconds are dropped here and ValueOf writes them as 0, so a stored 12:30:15.400 appears as
// 12:30:15 and becomes exactly that once the user edits the date or time.
QTime PickerTime(TDateTime value) {
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(value, h, n, s, ms);
  return QTime(h, n, s);
}

// A TDateTime counts days, with the time of day as the fraction, so the two encoded parts can
// simply be added: 18:00 adds 0.75 to the date.
TDateTime ValueOf(const QDateEdit* date, const QTimeEdit* time) {
  const QDate d = date->date();
  const QTime t = time->time();
  return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), 0);
}

QString ShortDateFormat() { return QLocale().dateFormat(QLocale::ShortFormat); }

// Until a date is chosen the picker holds today and shows the text instead (a picker shows its
// special text while it stands at its minimum); the text is the quoted literal of a format.
void ShowChooseADate(QDateEdit* picker, const std::string& text) {
  // The stored literal 'Choose a date' is 15 characters with its quotes, and mid(1, 13) leaves the
  // 13 between them. The size test keeps a text that is one lone quote from being treated as a
  // quoted pair.
  QString shown = Q(text);
  if (shown.size() >= 2 && shown.startsWith('\'') && shown.endsWith('\'')) shown = shown.mid(1, shown.size() - 2);
  picker->setMinimumDate(QDate::currentDate());
  picker->setDate(QDate::currentDate());
  picker->setSpecialValueText(shown);
}

// A chosen date is shown in the short date format, with no lower bound.
void ShowChosenDate(QDateEdit* picker) {
  picker->setSpecialValueText(QString());
  picker->clearMinimumDate();
  picker->setDisplayFormat(ShortDateFormat());
}

// These are the indexes of the pages in PageControl, so they must match the order in which the
// form's constructor adds them.
constexpr int FirstPage = 0;
constexpr int TimesPage = 1;

}  // namespace

// ---- Times page --------------------------------------------------------------------------------

TFrameDutchLiveEventProperties::TFrameDutchLiveEventProperties(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameDutchLiveEventProperties");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AddDutchHeader(this, layout, "Event Properties",
                 "Set the data and time that the event starts, as well as the amount of idle time desired between "
                 "lots, and whether automatic proxy bidding will be allowed.");

  ActionList = new TActionList(this, "ActionList");
  auto* timeBox = new QGroupBox("Time Settings", this);
  timeBox->setObjectName("GroupBoxTimeSettings");
  auto* grid = new QGridLayout(timeBox);
  DateTimePickerStartTimeDate = new QDateEdit(timeBox);
  DateTimePickerStartTimeDate->setObjectName("DateTimePickerStartTimeDate");
  DateTimePickerStartTimeDate->setCalendarPopup(true);
  DateTimePickerStartTimeTime = new QTimeEdit(timeBox);
  DateTimePickerStartTimeTime->setObjectName("DateTimePickerStartTimeTime");
  auto* start = new QHBoxLayout();
  start->addWidget(DateTimePickerStartTimeDate);
  start->addWidget(DateTimePickerStartTimeTime);
  start->addStretch();
  auto* startLabel = new QLabel("&Start Time:", timeBox);
  startLabel->setBuddy(DateTimePickerStartTimeDate);
  grid->addWidget(startLabel, 0, 0);
  grid->addLayout(start, 0, 1);
  EditLotBufferMinutes = NewDutchNumberEdit(timeBox, "EditLotBufferMinutes", "0", 0, 59, true);
  EditLotBufferSeconds = NewDutchNumberEdit(timeBox, "EditLotBufferSeconds", "0", 0, 59, true);
  auto* buffer = new QHBoxLayout();
  buffer->addWidget(EditLotBufferMinutes);
  buffer->addWidget(new QLabel("minutes", timeBox));
  buffer->addWidget(EditLotBufferSeconds);
  buffer->addWidget(new QLabel("seconds", timeBox));
  buffer->addStretch();
  auto* bufferLabel = new QLabel("Lot &Buffer:", timeBox);
  bufferLabel->setBuddy(EditLotBufferMinutes);
  grid->addWidget(bufferLabel, 1, 0);
  grid->addLayout(buffer, 1, 1);
  ComboBoxStartAtLot = new QComboBox(timeBox);
  ComboBoxStartAtLot->setObjectName("ComboBoxStartAtLot");
  ComboBoxStartAtLot->setMaxVisibleItems(12);
  ComboBoxStartAtLot->setMinimumContentsLength(24);
  AddDutchRow(grid, 2, 0, "LabelStartAtLot", "Start &at Lot:", ComboBoxStartAtLot);
  ComboBoxInterval = new QComboBox(timeBox);
  ComboBoxInterval->setObjectName("ComboBoxInterval");
  ComboBoxInterval->setMaxVisibleItems(12);
  ComboBoxInterval->setMinimumContentsLength(6);
  AddDutchRow(grid, 3, 0, "LabelInterval", "&Interval:", ComboBoxInterval);
  ActionLocked = ActionList->AddAction("ActionLocked", "&Locked", [this](TAction*) { ApplyLock(); });
  ActionLocked->SetHint("Lock the time settings (Ctrl + L)");
  ActionLocked->SetShortCut("Ctrl+L");
  CheckBoxLocked = new QCheckBox("&Locked", timeBox);
  CheckBoxLocked->setObjectName("CheckBoxLocked");
  CheckBoxLocked->setToolTip("Lock the time settings (Ctrl + L)");
  grid->addWidget(CheckBoxLocked, 4, 1);
  grid->setColumnStretch(1, 1);
  layout->addWidget(timeBox);

  auto* autoBox = new QGroupBox("Automatic Bids", this);
  autoBox->setObjectName("GroupBoxAutomaticBids");
  auto* autoGrid = new QGridLayout(autoBox);
  RadioButtonDoNotAccept = new QRadioButton("Do not accept automatic proxy bids", autoBox);
  RadioButtonDoNotAccept->setObjectName("RadioButtonDoNotAccept");
  RadioButtonAccept = new QRadioButton("Accept automatic proxy bids until close of event", autoBox);
  RadioButtonAccept->setObjectName("RadioButtonAccept");
  ActionDoNotAccept = ActionList->AddAction("ActionDoNotAccept", "Do not accept automatic proxy bids",
                                            [this](TAction*) { ChooseAutomaticBids(false); });
  ActionAccept = ActionList->AddAction("ActionAccept", "Accept automatic proxy bids until close of event",
                                       [this](TAction*) { ChooseAutomaticBids(true); });
  autoGrid->addWidget(RadioButtonDoNotAccept, 0, 0, 1, 2);
  autoGrid->addWidget(RadioButtonAccept, 1, 0, 1, 2);
  DateTimePickerAutomaticBidsStartTimeDate = new QDateEdit(autoBox);
  DateTimePickerAutomaticBidsStartTimeDate->setObjectName("DateTimePickerAutomaticBidsStartTimeDate");
  DateTimePickerAutomaticBidsStartTimeDate->setCalendarPopup(true);
  DateTimePickerAutomaticBidsStartTimeTime = new QTimeEdit(autoBox);
  DateTimePickerAutomaticBidsStartTimeTime->setObjectName("DateTimePickerAutomaticBidsStartTimeTime");
  auto* autoStart = new QHBoxLayout();
  autoStart->addWidget(DateTimePickerAutomaticBidsStartTimeDate);
  autoStart->addWidget(DateTimePickerAutomaticBidsStartTimeTime);
  autoStart->addStretch();
  auto* autoLabel = new QLabel("Start &Time:", autoBox);
  autoLabel->setBuddy(DateTimePickerAutomaticBidsStartTimeDate);
  autoGrid->addWidget(autoLabel, 2, 0);
  autoGrid->addLayout(autoStart, 2, 1);
  autoGrid->setColumnStretch(1, 1);
  layout->addWidget(autoBox);
  layout->addStretch();

  // Qt emits dateChanged and timeChanged for values set by code as well as by the user. This
  // wrapper drops the signals raised while the controls are being filled or before Setup has made
  // a mediator, and runs the rest through SafeCall. The inner lambda copies the handler pointer,
  // so it stays valid after the constructor returns.
  const auto guarded = [this](void (TFrameDutchLiveEventProperties::*handler)()) {
    return [this, handler] {
      if (FFilling || !FMediator) return;
      SafeCall(this, [this, handler] { (this->*handler)(); });
    };
  };
  connect(DateTimePickerStartTimeDate, &QDateEdit::dateChanged, this,
          guarded(&TFrameDutchLiveEventProperties::StartTimeDateChange));
  connect(DateTimePickerStartTimeTime, &QTimeEdit::timeChanged, this,
          guarded(&TFrameDutchLiveEventProperties::StartTimeTimeChange));
  connect(DateTimePickerAutomaticBidsStartTimeDate, &QDateEdit::dateChanged, this,
          guarded(&TFrameDutchLiveEventProperties::AutomaticBidsDateChange));
  connect(DateTimePickerAutomaticBidsStartTimeTime, &QTimeEdit::timeChanged, this,
          guarded(&TFrameDutchLiveEventProperties::AutomaticBidsTimeChange));
  // The buffer edits need the same two checks as the pickers, since Fill also sets their values.
  // Minutes and seconds are stored separately, each from its own edit.
  EditLotBufferMinutes->OnValueChanged = [this](TFloatSpinEdit*) {
    if (!FFilling && FMediator) FMediator->SetLotBufferMinutes(DutchEditValue(EditLotBufferMinutes));
  };
  EditLotBufferSeconds->OnValueChanged = [this](TFloatSpinEdit*) {
    if (!FFilling && FMediator) FMediator->SetLotBufferSeconds(DutchEditValue(EditLotBufferSeconds));
  };
  connect(ComboBoxStartAtLot, &QComboBox::activated, this, [this](int index) {
    // Without lots the list holds a single blank entry, which must not be stored as lot 1.
    if (FFilling || !FMediator || FMediator->GetLotCount() == 0) return;
    // The mediator counts lots from 1 and the combo box from 0, so the third entry, index 2, is
    // stored as 3. The intervals are refilled because their number depends on the chosen lot.
    FMediator->SetStartLotIndex(index + 1);
    FillIntervals();
  });
  connect(ComboBoxInterval, &QComboBox::activated, this, [this](int index) {
    if (FFilling || !FMediator || FMediator->GetLotCount() == 0) return;
    FMediator->SetStartInterval(index + 1);
  });
  // The clicked signal comes from the user and not from setChecked, so ChooseAutomaticBids can set
  // both radio buttons without starting these handlers again.
  connect(RadioButtonAccept, &QRadioButton::clicked, this, [this] { ActionAccept->Execute(); });
  connect(RadioButtonDoNotAccept, &QRadioButton::clicked, this, [this] { ActionDoNotAccept->Execute(); });
  // Unlike clicked, toggled also fires when code changes the box, so the shortcut, a mouse click
  // and Fill all reach ApplyLock by this one connection.
  connect(CheckBoxLocked, &QCheckBox::toggled, this, [this] { ApplyLock(); });
  // The action flips the check box and leaves the rest to its toggled signal, which keeps the box
  // and the action's own checked state in step.
  ActionLocked->OnExecute = [this](TAction*) { CheckBoxLocked->setChecked(!CheckBoxLocked->isChecked()); };
}

TFrameDutchLiveEventProperties::~TFrameDutchLiveEventProperties() = default;

// Can be called again for another event. The flags are cleared before Fill because its branch for
// a missing start time does not reset FStartTimeChosen, and a leftover true would let a change of
// time alone store the placeholder date.
void TFrameDutchLiveEventProperties::Setup(TQVLiveEvent& liveEvent) {
  FMediator = std::make_unique<TMediatorQVDutchLiveEventProperties>(liveEvent);
  FStartTimeChosen = false;
  FAutomaticBidsStartChosen = false;
  Fill();
}

void TFrameDutchLiveEventProperties::Fill() {
  // Without this flag, the placeholder date set below would reach StartTimeDateChange and be
  // stored as if the user had chosen today.
  FFilling = true;
  if (FMediator->HasStartTime()) {
    // The lower bound must go before the date is set. If an earlier fill left the minimum at
    // today, a start time in the past would be raised to today.
    ShowChosenDate(DateTimePickerStartTimeDate);
    DateTimePickerStartTimeDate->setDate(PickerDate(FMediator->GetStartTime()));
    DateTimePickerStartTimeTime->setTime(PickerTime(FMediator->GetStartTime()));
    FStartTimeChosen = true;
  } else {
    ShowChooseADate(DateTimePickerStartTimeDate, TranslatedText(SChooseADate));
    // Noon is only a proposal: it reaches the event when a date is picked, unless the user has
    // changed the time by then.
    DateTimePickerStartTimeTime->setTime(QTime(12, 0));
  }
  EditLotBufferMinutes->SetValue(FMediator->GetLotBufferMinutes());
  EditLotBufferSeconds->SetValue(FMediator->GetLotBufferSeconds());
  ComboBoxStartAtLot->clear();
  const std::vector<std::string> names = FMediator->GetLotNames();
  if (names.empty()) {
    ComboBoxStartAtLot->addItem(Q(TranslatedText(SIndexAndIntervalBlank)));
    ComboBoxStartAtLot->setCurrentIndex(0);
  } else {
    for (const std::string& name : names) ComboBoxStartAtLot->addItem(Q(name));
    // Turns the stored number, counted from 1, into a combo index. With 5 lots, a stored 3 selects
    // index 2, while 0 gives -1 and 6 gives 5, both out of range, so nothing is selected.
    const int position = FMediator->GetStartLotIndex() - 1;
    ComboBoxStartAtLot->setCurrentIndex(position >= 0 && position < static_cast<int>(names.size()) ? position : -1);
  }
  // Must follow the selection of the start lot, because the number of intervals is estimated from
  // the combo box's current index.
  FillIntervals();
  // Whether proxy bids are accepted is derived from the presence of a start time for them. The
  // radio buttons are set before FillAutomaticBids, which reads them to enable or disable its
  // pickers.
  const bool accepting = FMediator->HasAutomaticBidsStart();
  RadioButtonAccept->setChecked(accepting);
  RadioButtonDoNotAccept->setChecked(!accepting);
  ActionAccept->SetChecked(accepting);
  ActionDoNotAccept->SetChecked(!accepting);
  FillAutomaticBids();
  CheckBoxLocked->setChecked(FMediator->IsLocked());
  FFilling = false;
  // Called explicitly because toggled fires only when the check state changes. If the box already
  // had the right state, the controls would otherwise keep the enabling that suited the previous
  // event's lots.
  ApplyLock();
}

void TFrameDutchLiveEventProperties::FillIntervals() {
  // The caller's state is saved and put back, so that a call from within Fill does not end the
  // guard before Fill has set its remaining controls.
  const bool filling = FFilling;
  FFilling = true;
  ComboBoxInterval->clear();
  if (FMediator->GetLotCount() == 0) {
    ComboBoxInterval->addItem(Q(TranslatedText(SIndexAndIntervalBlank)));
    ComboBoxInterval->setCurrentIndex(0);
  } else {
    // A start lot outside the list offers no interval.
    const int count = FMediator->EstimateIntervalCount(ComboBoxStartAtLot->currentIndex());
    // The entries are the numbers 1 to count, so interval n stands at index n - 1. If the stored
    // interval is 5 and the chosen lot offers 3, position 4 is out of range and the box shows no
    // selection; the stored value is not changed here.
    for (int i = 1; i <= count; ++i) ComboBoxInterval->addItem(Q(TranslatedText(std::to_string(i))));
    const int position = FMediator->GetStartInterval() - 1;
    ComboBoxInterval->setCurrentIndex(position >= 0 && position < count ? position : -1);
  }
  FFilling = filling;
}

void TFrameDutchLiveEventProperties::FillAutomaticBids() {
  const bool filling = FFilling;
  FFilling = true;
  // Covers both a first fill and a switch of the radio buttons. The chosen flag is set in both
  // branches, so after the start has been cleared, a change of time alone no longer stores
  // anything.
  if (FMediator->HasAutomaticBidsStart()) {
    ShowChosenDate(DateTimePickerAutomaticBidsStartTimeDate);
    DateTimePickerAutomaticBidsStartTimeDate->setDate(PickerDate(FMediator->GetAutomaticBidsStart()));
    DateTimePickerAutomaticBidsStartTimeTime->setTime(PickerTime(FMediator->GetAutomaticBidsStart()));
    FAutomaticBidsStartChosen = true;
  } else {
    ShowChooseADate(DateTimePickerAutomaticBidsStartTimeDate, TranslatedText(SChooseADate));
    DateTimePickerAutomaticBidsStartTimeTime->setTime(QTime(12, 0));
    FAutomaticBidsStartChosen = false;
  }
  // Follows the radio button and not the mediator: after Accept is clicked there is no start time
  // yet, and the pickers must be enabled for the user to enter one.
  const bool accepting = RadioButtonAccept->isChecked();
  DateTimePickerAutomaticBidsStartTimeDate->setEnabled(accepting);
  DateTimePickerAutomaticBidsStartTimeTime->setEnabled(accepting);
  FFilling = filling;
}

// Changes only which controls can be used and writes nothing to the event. The pickers for
// automatic bids are left alone, as they depend on the radio buttons instead.
void TFrameDutchLiveEventProperties::ApplyLock() {
  const bool unlocked = !CheckBoxLocked->isChecked();
  ActionLocked->SetChecked(!unlocked);
  for (QWidget* control : std::initializer_list<QWidget*>{DateTimePickerStartTimeDate, DateTimePickerStartTimeTime,
                                                          EditLotBufferMinutes, EditLotBufferSeconds})
    control->setEnabled(unlocked);
  // The mediator is tested because the lock can be toggled before Setup. Both lists stay disabled
  // without lots even when unlocked, since they then hold just the blank entry.
  const bool lists = FMediator && FMediator->GetLotCount() > 0 && unlocked;
  ComboBoxStartAtLot->setEnabled(lists);
  ComboBoxInterval->setEnabled(lists);
}

// Declining erases the stored start time at once, so accepting again begins with the placeholder
// and noon. Accepting stores nothing by itself; the event gets a start time when a date is picked,
// and until then Validate is told that none was chosen.
void TFrameDutchLiveEventProperties::ChooseAutomaticBids(bool accept) {
  ActionAccept->SetChecked(accept);
  ActionDoNotAccept->SetChecked(!accept);
  RadioButtonAccept->setChecked(accept);
  // Qt refuses to uncheck the checked button of an exclusive pair. When switching to "do not
  // accept", it is this call, checking the other button, that clears RadioButtonAccept.
  RadioButtonDoNotAccept->setChecked(!accept);
  if (!accept && FMediator) FMediator->ClearAutomaticBidsStart();
  if (FMediator) FillAutomaticBids();
}

// Runs for a picked date and, once a date is chosen, for a changed time. Date and time are stored
// together, so a time set to 15:00 before any date was picked is not lost: picking 3 March then
// stores 3 March 15:00.
void TFrameDutchLiveEventProperties::StartTimeDateChange() {
  ShowChosenDate(DateTimePickerStartTimeDate);
  FMediator->SetStartTime(ValueOf(DateTimePickerStartTimeDate, DateTimePickerStartTimeTime));
  FStartTimeChosen = true;
}

void TFrameDutchLiveEventProperties::StartTimeTimeChange() {
  // A time alone does not choose the date.
  if (FStartTimeChosen) StartTimeDateChange();
}

// The counterpart of StartTimeDateChange for proxy bids. Storing the value also makes
// HasAutomaticBidsStart the basis on which a later fill shows this date.
void TFrameDutchLiveEventProperties::AutomaticBidsDateChange() {
  ShowChosenDate(DateTimePickerAutomaticBidsStartTimeDate);
  FMediator->SetAutomaticBidsStart(ValueOf(DateTimePickerAutomaticBidsStartTimeDate,
                                           DateTimePickerAutomaticBidsStartTimeTime));
  FAutomaticBidsStartChosen = true;
}

void TFrameDutchLiveEventProperties::AutomaticBidsTimeChange() {
  // As with the event's start, the placeholder date must not be stored merely because the time was
  // changed.
  if (FAutomaticBidsStartChosen) AutomaticBidsDateChange();
}

bool TFrameDutchLiveEventProperties::Validate(std::string& message) {
  // The mediator is given the state of the screen because the event alone cannot tell "accept, but
  // no date picked yet" from "do not accept": neither has stored a start time. Setup must have run
  // first.
  return FMediator->Validate(message, RadioButtonAccept->isChecked(), FAutomaticBidsStartChosen);
}

// ---- The dialog --------------------------------------------------------------------------------

TFormLiveEventProperties::TFormLiveEventProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLiveEventProperties");
  SetCaption(TranslatedText(SFormCaptionEventProperties));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);

  auto* first = new QWidget(PageControl);
  first->setObjectName("TabSheetGeneral");
  auto* firstLayout = new QVBoxLayout(first);
  firstLayout->setContentsMargins(0, 0, 0, 0);
  AddDutchHeader(first, firstLayout, "Event Properties",
                 "Specify the name, type and direction of this event.  The best bid in a reverse event is the lowest, "
                 "while the best bid in a forward event is the highest.");
  auto* grid = new QGridLayout();
  EditEventName = new QLineEdit(first);
  EditEventName->setObjectName("EditEventName");
  EditEventName->setMaxLength(200);
  // The name and type are shown for information and stay disabled together with their labels; the
  // direction is the one value on this page that can be changed.
  EditEventName->setEnabled(false);
  AddDutchRow(grid, 0, 0, "LabelEventName", "Event &Name:", EditEventName)->setEnabled(false);
  ComboBoxEventType = new QComboBox(first);
  ComboBoxEventType->setObjectName("ComboBoxEventType");
  // The order of the entries matters here and in the direction list: the mediator's type and
  // direction numbers are used directly as combo indexes.
  ComboBoxEventType->addItems({"Sealed Auction", "English Auction", "Dutch Auction"});
  ComboBoxEventType->setEnabled(false);
  AddDutchRow(grid, 1, 0, "LabelEventType", "Event &Type:", ComboBoxEventType)->setEnabled(false);
  ComboBoxDirection = new QComboBox(first);
  ComboBoxDirection->setObjectName("ComboBoxDirection");
  ComboBoxDirection->addItems({"Reverse - Desired Outcome Low Bid", "Forward - Desired Outcome High Bid"});
  AddDutchRow(grid, 2, 0, "LabelDirection", "&Direction:", ComboBoxDirection);
  grid->setColumnStretch(1, 1);
  firstLayout->addLayout(grid);
  firstLayout->addStretch();
  PageControl->addWidget(first);
  FrameDutchLiveEventProperties = new TFrameDutchLiveEventProperties(PageControl);
  PageControl->addWidget(FrameDutchLiveEventProperties);

  // The callbacks are passed in the order Back, its update, Next, its update, Help. Next has
  // nothing to update because ShowPage sets its caption. The Back update uses ActionBack, which is
  // assigned from the returned row below, so the actions must not be updated before that.
  const TWizardButtonRow row = CreateWizardButtonRow(
      this, layout, LiveEventPropertiesHelpContext,
      {[this] { SafeCall(this, [this] { ActionBackExecute(); }); },
       [this] { ActionBack->SetEnabled(ActivePage() != FirstPage); },
       [this] { SafeCall(this, [this] { ActionNextExecute(); }); }, [] {},
       [this] {
         ShowFormHelp(ActivePage() == TimesPage ? LiveEventTimesHelpContext : LiveEventPropertiesHelpContext);
       }});
  ActionList = row.ActionList;
  ActionBack = row.ActionBack;
  ActionNext = row.ActionNext;
  ActionHelp = row.ActionHelp;
  ActionHelp->SetShortCut("F1");
  ButtonBack = row.ButtonBack;
  ButtonNext = row.ButtonNext;
  ButtonNext->SetDefault(true);
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;

  connect(ComboBoxDirection, &QComboBox::activated, this, [this](int index) {
    // The index is stored as it is, without the shift by one that the lot and interval lists need:
    // 0 is reverse and 1 is forward.
    if (!FFilling && FMediator) FMediator->SetDirection(index);
  });
  setMinimumSize(560, 460);
}

TFormLiveEventProperties::~TFormLiveEventProperties() = default;

int TFormLiveEventProperties::ActivePage() const { return PageControl->currentIndex(); }

void TFormLiveEventProperties::Load(int mode, TQVLiveEvent& liveEvent) {
  FMode = mode;
  FMediator = std::make_unique<TMediatorQVLiveEventProperties>(liveEvent);
  // The defaults are applied before anything is read, so both this page and the frame set up below
  // show the event as it stands afterwards.
  FMediator->ApplyDefaults();
  FFilling = true;
  EditEventName->setText(Q(FMediator->GetName()));
  ComboBoxEventType->setCurrentIndex(FMediator->GetType());
  ComboBoxDirection->setCurrentIndex(FMediator->GetDirection());
  FFilling = false;
  FrameDutchLiveEventProperties->Setup(liveEvent);
  // Comes last because ShowPage reads FMode for the button caption and updates the actions for the
  // page now showing.
  ShowPage(mode == 1 ? TimesPage : FirstPage);
}

bool TFormLiveEventProperties::Execute(int mode, TQVLiveEvent& liveEvent) {
  Load(mode, liveEvent);
  return ShowModal() == mrOk;
}

void TFormLiveEventProperties::ShowPage(int page) {
  PageControl->setCurrentIndex(page);
  SetCaption(TranslatedText(page == TimesPage ? SFormCaptionEventPropertiesTimes : SFormCaptionEventProperties));
  // Must agree with the test in ActionNextExecute, or the caption would promise something else
  // than the button does. In mode 0 the first page says Next and the times page Finish; in mode 1
  // both say Finish, even after Back has led to the first page.
  const bool finish = page == TimesPage || FMode == 1;
  ActionNext->SetCaption(TranslatedText(finish ? SNextButtonCaptionFinish : SNextButtonCaptionNext));
  // Makes the Back action be evaluated again for the new page, as it is disabled on the first one.
  ActionList->UpdateActions();
}

void TFormLiveEventProperties::ShowError(const std::string& message) {
  QuarnelPrompt().MessageDlg(message, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// Each page is checked by its own mediator, the times page through its frame, which adds the state
// of its controls.
bool TFormLiveEventProperties::ValidatePage(int page) {
  std::string message;
  const bool valid =
      page == TimesPage ? FrameDutchLiveEventProperties->Validate(message) : FMediator->Validate(message);
  if (!valid) ShowError(message);
  return valid;
}

void TFormLiveEventProperties::ActionNextExecute() {
  const int page = ActivePage();
  // Checks only the page in view. In mode 0 the first page was already checked on the way to the
  // times page; in mode 1 the first page may never have been opened, which FormCloseQuery makes up
  // for when the event is new.
  if (!ValidatePage(page)) return;
  if (page == TimesPage || FMode == 1)
    SetModalResult(mrOk);
  else
    ShowPage(page + 1);
}

void TFormLiveEventProperties::ActionBackExecute() {
  const int page = ActivePage();
  // Going back also requires a valid page, so the user cannot leave wrong times behind and then
  // finish from the first page in mode 1.
  if (page == FirstPage || !ValidatePage(page)) return;
  ShowPage(page - 1);
}

// An existing event may be left at any time, and so may a form that was never loaded. For a new
// event, Cancel or closing the window is refused with a message, because it would be left without
// its initial setup.
void TFormLiveEventProperties::FormCloseQuery(bool& canClose) {
  if (!FMediator || !FMediator->IsNew()) return;
  if (ModalResult() != mrOk) {
    ShowError(FMediator->Text(SErrorInitialSetup));
    canClose = false;
    return;
  }
  std::string message;
  // Both pages are checked again, whichever one is showing. The second check is skipped if the
  // first fails, so the message shown belongs to the first problem found.
  if (!FMediator->Validate(message) || !FrameDutchLiveEventProperties->Validate(message)) {
    ShowError(message);
    canClose = false;
  }
}
