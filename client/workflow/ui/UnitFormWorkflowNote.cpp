/*
 * Builds a dialog that ties a note to either an activity or an attendee and keeps the choice and
 * the text in FEditor. Load fills FEditor first and then the widgets from it. An edit by the user
 * goes the other way, into FEditor, and ends in UpdateControls, which shows the editor's state
 * again. FUpdating marks the spans where the code itself changes widgets, so that their change
 * signals are not taken for user input. GetNoteXml builds the result from FEditor, not from the
 * widgets.
 */
#include "client/workflow/ui/UnitFormWorkflowNote.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/workflow/ui/UnitWorkflowDialogControls.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"

namespace {

constexpr int HelpContextWorkflowNote = 7300;

// The box's items from the editor's names; selection set separately.
void Fill(QComboBox* box, const std::vector<std::string>& names) {
  // Qt makes the first item put into an empty box the current one, so filling moves the index.
  // Callers hold FUpdating to keep that from reaching the editor as a choice.
  box->clear();
  for (const std::string& name : names) box->addItem(Q(name));
}

}  // namespace

TFormWorkflowNote::TFormWorkflowNote(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormWorkflowNote");
  SetCaption("Project Note");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(560, 460);
  auto* layout = new QVBoxLayout(this);

  AddTitleAndDescription(this, layout, LabelTitle, LabelDescription);
  LabelTitle->setText(Q("Project Note"));
  LabelDescription->setText(Q("Workflow notes can be associated with activities or attendees.  Select the activity "
                              "or attendee to which this note references and enter the note."));

  auto* target = new QGroupBox(Q("Assign to Activity or Attendee"), this);
  target->setObjectName("GroupBoxAssign");
  auto* grid = new QGridLayout(target);
  RadioButtonActivity = new QRadioButton(Q("Assign this note to an &activity:"), target);
  RadioButtonActivity->setObjectName("RadioButtonActivity");
  ComboBoxActivities = new QComboBox(target);
  ComboBoxActivities->setObjectName("ComboBoxActivities");
  RadioButtonAttendee = new QRadioButton(Q("Assign this note to an a&ttendee:"), target);
  RadioButtonAttendee->setObjectName("RadioButtonAttendee");
  ComboBoxAttendees = new QComboBox(target);
  ComboBoxAttendees->setObjectName("ComboBoxAttendees");
  grid->addWidget(RadioButtonActivity, 0, 0);
  grid->addWidget(ComboBoxActivities, 0, 1);
  grid->addWidget(RadioButtonAttendee, 1, 0);
  grid->addWidget(ComboBoxAttendees, 1, 1);
  grid->setColumnStretch(1, 1);
  layout->addWidget(target);

  auto* notes = new QGroupBox(Q("Notes"), this);
  notes->setObjectName("GroupBoxNotes");
  auto* notesLayout = new QVBoxLayout(notes);
  MemoNotes = new QPlainTextEdit(notes);
  MemoNotes->setObjectName("MemoNotes");
  MemoNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  notesLayout->addWidget(MemoNotes);
  layout->addWidget(notes, 1);

  AddFinishButtons(this, layout, HelpContextWorkflowNote, ButtonHelp, ButtonBack, ButtonFinish, ButtonCancel);

  // clicked comes from the user and not from setChecked, so the two radio handlers need no
  // FUpdating test, unlike the handlers below.
  connect(RadioButtonActivity, &QRadioButton::clicked, this, [this] {
    FEditor.CheckTarget(false);
    UpdateControls();
  });
  connect(RadioButtonAttendee, &QRadioButton::clicked, this, [this] {
    FEditor.CheckTarget(true);
    UpdateControls();
  });
  connect(ComboBoxActivities, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FUpdating) return;
    FEditor.SelectActivity(index);
    UpdateControls();
  });
  connect(ComboBoxAttendees, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FUpdating) return;
    FEditor.SelectAttendee(index);
    UpdateControls();
  });
  connect(MemoNotes, &QPlainTextEdit::textChanged, this, [this] {
    if (FUpdating) return;
    FEditor.SetText(MemoTextWithCrLf(MemoNotes->toPlainText()));
    UpdateControls();
  });
}

void TFormWorkflowNote::Load(const std::string& noteXml, const TXMLNode& project, const TXMLNode& workflow) {
  FEditor.Load(noteXml, project, workflow);
  // Without the flag, filling the lists would report index 0 to SelectActivity, and setPlainText
  // would report a text change, overwriting what FEditor.Load has just read.
  FUpdating = true;
  Fill(ComboBoxActivities, FEditor.ActivityNames());
  Fill(ComboBoxAttendees, FEditor.AttendeeNames());
  MemoNotes->setPlainText(MemoTextWithoutCr(FEditor.Text()));
  FUpdating = false;
  UpdateControls();
}

// Copies the editor's state to the widgets after a change and at the end of Load. The flag is a
// plain bool and is false on return, so a caller cannot keep its own guarded span open across this
// call.
void TFormWorkflowNote::UpdateControls() {
  FUpdating = true;
  // Qt refuses to uncheck the checked button of an exclusive pair, so the call with true moves the
  // mark. Going from attendee to activity, this line has no effect and the next one unchecks the
  // attendee button.
  RadioButtonAttendee->setChecked(FEditor.AttendeeChecked());
  RadioButtonActivity->setChecked(!FEditor.AttendeeChecked());
  RadioButtonActivity->setEnabled(FEditor.RadioButtonsEnabled());
  RadioButtonAttendee->setEnabled(FEditor.RadioButtonsEnabled());
  ComboBoxActivities->setCurrentIndex(FEditor.ActivityIndex());
  ComboBoxAttendees->setCurrentIndex(FEditor.AttendeeIndex());
  ComboBoxActivities->setEnabled(FEditor.ActivityBoxEnabled());
  ComboBoxAttendees->setEnabled(FEditor.AttendeeBoxEnabled());
  ButtonFinish->setEnabled(FEditor.CanFinish());
  FUpdating = false;
}

bool TFormWorkflowNote::Execute(const std::string& noteXml, const TXMLNode& project, const TXMLNode& workflow) {
  Load(noteXml, project, workflow);
  return ShowModal() == mrOk;
}

// User id and time are taken at this call, not when the dialog was finished, so a second call can
// carry a later time.
std::string TFormWorkflowNote::GetNoteXml() const { return FEditor.NoteXml(GlobalSession().UserId(), NowUTC()); }
