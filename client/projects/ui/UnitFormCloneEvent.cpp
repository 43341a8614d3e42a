/*
 * Collects a name, a start time and a choice of parts for a copied project, and passes them to
 * FClone, which builds the resulting XML. LoadSource fills the name and start controls from the
 * source, and from then on the controls themselves hold the user's input until GetCloneXML reads
 * them. The check boxes travel as one TCloneEventParts value: Parts reads them, ApplyDependencies
 * adjusts the value and ShowParts writes it back. Finishing checks the chosen parts against
 * FSubdomainInfo, so that has to be set, by Execute or SetSubdomainInfo, before
 * ActionFinishExecute runs.
 */
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFormCloneEvent.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption, bool checked) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

// Keeps only the calendar day; the time of day in the same value goes through PickerTime to the
// second picker.
QDate PickerDate(TDateTime value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return QDate(year, month, day);
}

// Milliseconds are decoded but dropped, which matches StartTime, where they are encoded as 0.
QTime PickerTime(TDateTime value) {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  DecodeTime(value, hour, minute, second, millisecond);
  return QTime(hour, minute, second);
}

}  // namespace

TFormCloneEvent::TFormCloneEvent(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormCloneEvent");
  SetCaption("Clone Project");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  auto* fields = new QGridLayout();
  layout->addLayout(fields);
  LabelEventName = new QLabel("Project &Name:", this);
  LabelEventName->setObjectName("LabelEventName");
  EditEventName = new QLineEdit(this);
  EditEventName->setObjectName("EditEventName");
  EditEventName->setMinimumWidth(360);
  LabelEventName->setBuddy(EditEventName);
  LabelStartTime = new QLabel("&Start Time:", this);
  LabelStartTime->setObjectName("LabelStartTime");
  DateTimePickerStartDate = new QDateEdit(this);
  DateTimePickerStartDate->setObjectName("DateTimePickerStartDate");
  DateTimePickerStartDate->setCalendarPopup(true);
  DateTimePickerStartTime = new QTimeEdit(this);
  DateTimePickerStartTime->setObjectName("DateTimePickerStartTime");
  DateTimePickerStartTime->setDisplayFormat("h:mm AP");
  LabelStartTime->setBuddy(DateTimePickerStartDate);
  fields->addWidget(LabelEventName, 0, 0);
  fields->addWidget(EditEventName, 0, 1, 1, 2);
  fields->addWidget(LabelStartTime, 1, 0);
  fields->addWidget(DateTimePickerStartDate, 1, 1);
  fields->addWidget(DateTimePickerStartTime, 1, 2);

  GroupBoxComponents = new QGroupBox("Copy these parts of the project", this);
  GroupBoxComponents->setObjectName("GroupBoxComponents");
  auto* boxes = new QGridLayout(GroupBoxComponents);
  // The initial checks come from a default-constructed TCloneEventParts, so a changed default
  // there shows up here without an edit.
  const TCloneEventParts defaults;
  CheckBoxLotsAndItems = NewCheckBox(GroupBoxComponents, "CheckBoxLotsAndItems", "&Lots and Items", defaults.LotsAndItems);
  CheckBoxAttendees = NewCheckBox(GroupBoxComponents, "CheckBoxAttendees", "&Attendees", defaults.Attendees);
  CheckBoxBids = NewCheckBox(GroupBoxComponents, "CheckBoxBids", "&Bids", defaults.Bids);
  CheckBoxEventPackage =
      NewCheckBox(GroupBoxComponents, "CheckBoxEventPackage", "&Documents and Attachments", defaults.EventPackage);
  CheckBoxEventForum = NewCheckBox(GroupBoxComponents, "CheckBoxEventForum", "Project &Forum", defaults.EventForum);
  CheckBoxEventMessages =
      NewCheckBox(GroupBoxComponents, "CheckBoxEventMessages", "Project &Messages", defaults.EventMessages);
  CheckBoxMirevoSurveys = NewCheckBox(GroupBoxComponents, "CheckBoxMirevoSurveys", "&Surveys", defaults.Surveys);
  CheckBoxSurveyResponsesAndEvaluations =
      NewCheckBox(GroupBoxComponents, "CheckBoxSurveyResponsesAndEvaluations", "Survey &Responses and Evaluations",
                  defaults.SurveyResponses);
  // The array order is the screen order, filled down the first column and then the second. With
  // four rows, index 5 (CheckBoxEventMessages) lands in row 5 % 4 = 1, column 5 / 4 = 1.
  QCheckBox* const order[] = {CheckBoxLotsAndItems,  CheckBoxAttendees,     CheckBoxBids,
                                    CheckBoxEventPackage,  CheckBoxEventForum,    CheckBoxEventMessages,
                                    CheckBoxMirevoSurveys, CheckBoxSurveyResponsesAndEvaluations};
  int index = 0;
  for (QCheckBox* box : order) {
    boxes->addWidget(box, index % 4, index / 4);
    // Qt emits clicked for user clicks but not for setChecked, so the writes in ShowParts do not
    // call this handler again.
    connect(box, &QCheckBox::clicked, this, [this] { CheckBoxAttendeesClick(); });
    ++index;
  }
  layout->addWidget(GroupBoxComponents);

  // The constructor does not assign ActionList itself, so this call has to come before the text
  // handler that uses it can run.
  CreateFinishButtonRow(*this, layout, CloneEventHelpContext);
  connect(EditEventName, &QLineEdit::textChanged, this, [this] { ActionList->UpdateActions(); });
  // Setting the defaults emitted no clicked signal, so the dependencies are applied once by hand
  // to give the dependent boxes their first state.
  CheckBoxAttendeesClick();
}

void TFormCloneEvent::LoadSource(const std::string& xml) {
  if (FClone.Load(xml)) ShowMessage(TranslatedText(SPromptNameTruncated));
  EditEventName->setText(QString::fromStdString(FClone.InitialName()));
  const TDateTime start = FClone.InitialStartTime();
  DateTimePickerStartDate->setDate(PickerDate(start));
  DateTimePickerStartTime->setTime(PickerTime(start));
  // A source without a start time still fills the pickers but locks them. StartTime reads a
  // disabled picker like an enabled one, so GetCloneXML passes that value on either way.
  DateTimePickerStartDate->setEnabled(FClone.HasStartTime());
  DateTimePickerStartTime->setEnabled(FClone.HasStartTime());
  // setText emits textChanged only when the text differs, so loading a name equal to the current
  // one needs this explicit refresh.
  ActionList->UpdateActions();
}

bool TFormCloneEvent::Execute(const std::string& xml) {
  LoadSource(xml);
  // Replaces whatever SetSubdomainInfo stored earlier, and has to precede the modal loop in which
  // Finish is pressed.
  FSubdomainInfo = GetSubdomainInfo();
  return ShowModal() == mrOk;
}

// Carries the enabled state of the two dependent boxes along with the checks, so that ShowParts
// can restore both from one value.
TCloneEventParts TFormCloneEvent::Parts() const {
  TCloneEventParts parts;
  parts.LotsAndItems = CheckBoxLotsAndItems->isChecked();
  parts.Attendees = CheckBoxAttendees->isChecked();
  parts.Bids = CheckBoxBids->isChecked();
  parts.EventPackage = CheckBoxEventPackage->isChecked();
  parts.EventForum = CheckBoxEventForum->isChecked();
  parts.EventMessages = CheckBoxEventMessages->isChecked();
  parts.Surveys = CheckBoxMirevoSurveys->isChecked();
  parts.SurveyResponses = CheckBoxSurveyResponsesAndEvaluations->isChecked();
  parts.BidsEnabled = CheckBoxBids->isEnabled();
  parts.SurveyResponsesEnabled = CheckBoxSurveyResponsesAndEvaluations->isEnabled();
  return parts;
}

// Writes back only these two boxes. If ApplyDependencies starts to change another part, that box
// has to be added here or the screen will not follow.
void TFormCloneEvent::ShowParts(const TCloneEventParts& parts) {
  CheckBoxBids->setEnabled(parts.BidsEnabled);
  CheckBoxBids->setChecked(parts.Bids);
  CheckBoxSurveyResponsesAndEvaluations->setEnabled(parts.SurveyResponsesEnabled);
  CheckBoxSurveyResponsesAndEvaluations->setChecked(parts.SurveyResponses);
}

// Serves all eight check boxes, not just the attendees one, and recomputes the dependencies from
// the full set on every click.
void TFormCloneEvent::CheckBoxAttendeesClick() {
  TCloneEventParts parts = Parts();
  parts.ApplyDependencies();
  ShowParts(parts);
}

// A TDateTime counts days with the time as a fraction, so date and time simply add up: 18:00 adds
// 0.75 to the day number.
TDateTime TFormCloneEvent::StartTime() const {
  const QDate date = DateTimePickerStartDate->date();
  const QTime time = DateTimePickerStartTime->time();
  return EncodeDate(date.year(), date.month(), date.day()) + EncodeTime(time.hour(), time.minute(), time.second(), 0);
}

std::string TFormCloneEvent::GetCloneXML() {
  return FClone.GetCloneXML(EditEventName->text().toStdString(), StartTime(), Parts());
}

// An exception from CheckFinish skips SetModalResult, so the dialog stays open with the choices
// intact.
void TFormCloneEvent::ActionFinishExecute() {
  FClone.CheckFinish(Parts(), FSubdomainInfo);
  SetModalResult(mrOk);
}

void TFormCloneEvent::ActionFinishUpdate() { ActionFinish->SetEnabled(!EditEventName->text().isEmpty()); }

void TFormCloneEvent::ActionHelpExecute() { ShowFormHelp(CloneEventHelpContext); }
