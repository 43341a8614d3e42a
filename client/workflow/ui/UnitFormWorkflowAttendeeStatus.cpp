/*
 * Keeps a dialog's controls in step with FEditor, which holds the status, time and notes being
 * edited. Load fills the editor first and then the controls from it; after that each user change
 * goes through a handler into the editor, and Finish is enabled again from the editor's answer.
 * FLoading mutes those handlers while code, not the user, is changing the controls. The result is
 * read from the editor, so a control without a handler would not affect it.
 */
#include "client/workflow/ui/UnitFormWorkflowAttendeeStatus.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/workflow/ui/UnitWorkflowDialogControls.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQtText.h"

namespace {

constexpr int HelpContextAttendeeStatus = 7145;

}  // namespace

TFormWorkflowAttendeeStatus::TFormWorkflowAttendeeStatus(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormWorkflowAttendeeStatus");
  SetCaption("Attendee Status");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(520, 420);
  auto* layout = new QVBoxLayout(this);
  AddTitleAndDescription(this, layout, LabelTitle, LabelDescription);
  LabelTitle->setText(Q("Attendee Status"));
  LabelDescription->setText(Q("Set the attendee's status in this activity, the time the status was reached and any notes."));

  auto* grid = new QGridLayout();
  grid->addWidget(new QLabel(Q("Activity:"), this), 0, 0);
  LabelActivityName = new QLabel(this);
  LabelActivityName->setObjectName("LabelActivityName");
  grid->addWidget(LabelActivityName, 0, 1, 1, 2);
  grid->addWidget(new QLabel(Q("Attendee:"), this), 1, 0);
  LabelAttendeeName = new QLabel(this);
  LabelAttendeeName->setObjectName("LabelAttendeeName");
  // A label left on Qt's automatic format would render a name that looks like markup as rich text.
  LabelAttendeeName->setTextFormat(Qt::PlainText);
  grid->addWidget(LabelAttendeeName, 1, 1, 1, 2);
  auto* statusLabel = new QLabel(Q("&Status:"), this);
  ComboBoxStatus = new QComboBox(this);
  ComboBoxStatus->setObjectName("ComboBoxStatus");
  statusLabel->setBuddy(ComboBoxStatus);
  grid->addWidget(statusLabel, 2, 0);
  grid->addWidget(ComboBoxStatus, 2, 1, 1, 2);
  auto* timeLabel = new QLabel(Q("Status &Time:"), this);
  DatePickerStatus = new TDateTimePicker(this, "DatePickerStatus", TDateTimeKind::dtkDate);
  TimePickerStatus = new TDateTimePicker(this, "TimePickerStatus", TDateTimeKind::dtkTime);
  timeLabel->setBuddy(DatePickerStatus);
  grid->addWidget(timeLabel, 3, 0);
  grid->addWidget(DatePickerStatus, 3, 1);
  grid->addWidget(TimePickerStatus, 3, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);
  auto* notesLabel = new QLabel(Q("&Notes:"), this);
  MemoNotes = new QPlainTextEdit(this);
  MemoNotes->setObjectName("MemoNotes");
  notesLabel->setBuddy(MemoNotes);
  layout->addWidget(notesLabel);
  layout->addWidget(MemoNotes, 1);

  AddFinishButtons(this, layout, HelpContextAttendeeStatus, ButtonHelp, ButtonBack, ButtonFinish, ButtonCancel);

  connect(ComboBoxStatus, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FLoading) return;
    // The editor gets the present time along with the choice, so the pickers are filled again from
    // it afterwards.
    FEditor.SelectStatus(index, Now());
    ShowTime();
    UpdateControls();
  });
  // Both pickers share this handler because the editor keeps one date-time: a change to either
  // part reads both and replaces the whole value.
  const auto timeChanged = [this](TDateTimePicker*) {
    if (FLoading) return;
    FEditor.SetStatusTime(CombinePickers(DatePickerStatus, TimePickerStatus));
    UpdateControls();
  };
  DatePickerStatus->OnChange = timeChanged;
  TimePickerStatus->OnChange = timeChanged;
  connect(MemoNotes, &QPlainTextEdit::textChanged, this, [this] {
    if (FLoading) return;
    FEditor.SetNotes(MemoTextWithCrLf(MemoNotes->toPlainText()));
    UpdateControls();
  });
}

// Restores the flag's earlier value rather than clearing it, so a call made while loading is still
// under way does not unmute the handlers too early.
void TFormWorkflowAttendeeStatus::ShowTime() {
  const bool loading = FLoading;
  FLoading = true;
  SetPickers(DatePickerStatus, TimePickerStatus, FEditor.StatusTime());
  FLoading = loading;
}

void TFormWorkflowAttendeeStatus::UpdateControls() { ButtonFinish->setEnabled(FEditor.CanFinish()); }

void TFormWorkflowAttendeeStatus::Load(const std::string& attendeeStatusXml, const TXMLNode& projectNode,
                                       const TXMLNode& activity) {
  // Runs before FLoading is set, so an exception here leaves the flag false and the controls as
  // they were.
  FEditor.Load(attendeeStatusXml, projectNode, activity, TranslatedText(SNoStatus), Now());
  FLoading = true;
  LabelActivityName->setText(Q(FEditor.ActivityName()));
  LabelAttendeeName->setText(Q(FEditor.AttendeeName()));
  // Clearing emits index -1 and the first item added to the empty box makes index 0 current;
  // unmuted, both would reach SelectStatus and overwrite the loaded status.
  ComboBoxStatus->clear();
  for (const std::string& name : FEditor.Choices().Names) ComboBoxStatus->addItem(Q(name));
  // Positions in the box are positions in Choices().Names, which is why the items must be added in
  // that order, unsorted and unfiltered.
  ComboBoxStatus->setCurrentIndex(FEditor.StatusIndex());
  MemoNotes->setPlainText(MemoTextWithoutCr(FEditor.Notes()));
  FLoading = false;
  ShowTime();
  // The handlers were muted during the fill, so the Finish button has to be set here.
  UpdateControls();
}

bool TFormWorkflowAttendeeStatus::Execute(const std::string& attendeeStatusXml, const TXMLNode& projectNode,
                                          const TXMLNode& activity) {
  Load(attendeeStatusXml, projectNode, activity);
  return ShowModal() == mrOk;
}

std::string TFormWorkflowAttendeeStatus::GetAttendeeStatusXML() const { return FEditor.StatusXml(); }
