/*
 * Lets a status and a comment be entered for one activity, with FEditor holding the values and the
 * controls only showing them. Load passes its input to the editor and copies the result into the
 * controls while FLoading mutes the handlers. From then on each change is written to the editor at
 * once and decides again whether Finish is enabled, so the XML can be taken from the editor alone.
 */
#include "client/workflow/ui/UnitFormWorkflowAttendeeStatusResponse.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/workflow/ui/UnitWorkflowDialogControls.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"

namespace {

constexpr int HelpContextActivityStatus = 7146;

}  // namespace

TFormWorkflowAttendeeStatusResponse::TFormWorkflowAttendeeStatusResponse(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormWorkflowAttendeeStatusResponse");
  SetCaption("Activity Status");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(520, 380);
  auto* layout = new QVBoxLayout(this);
  AddTitleAndDescription(this, layout, LabelTitle, LabelDescription);
  LabelTitle->setText(Q("Activity Status"));
  LabelDescription->setText(Q("Notify the project administrator of your response to this activity by selecting an "
                              "activity status and entering a comment if desired."));
  auto* grid = new QGridLayout();
  grid->addWidget(new QLabel(Q("Activity:"), this), 0, 0);
  LabelActivityName = new QLabel(this);
  LabelActivityName->setObjectName("LabelActivityName");
  grid->addWidget(LabelActivityName, 0, 1);
  auto* statusLabel = new QLabel(Q("&Status:"), this);
  ComboBoxStatus = new QComboBox(this);
  ComboBoxStatus->setObjectName("ComboBoxStatus");
  statusLabel->setBuddy(ComboBoxStatus);
  grid->addWidget(statusLabel, 1, 0);
  grid->addWidget(ComboBoxStatus, 1, 1);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  auto* commentLabel = new QLabel(Q("&Comment:"), this);
  MemoComment = new QPlainTextEdit(this);
  MemoComment->setObjectName("MemoComment");
  commentLabel->setBuddy(MemoComment);
  layout->addWidget(commentLabel);
  layout->addWidget(MemoComment, 1);

  AddFinishButtons(this, layout, HelpContextActivityStatus, ButtonHelp, ButtonBack, ButtonFinish, ButtonCancel);

  // Qt emits this signal for changes made by code as well as by the user, hence the FLoading test.
  connect(ComboBoxStatus, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FLoading) return;
    FEditor.SelectStatus(index);
    ButtonFinish->setEnabled(FEditor.CanFinish());
  });
  connect(MemoComment, &QPlainTextEdit::textChanged, this, [this] {
    if (FLoading) return;
    // Qt separates the lines of plain text with a bare line feed; the text is converted on its way
    // to the editor, and Load converts it the other way.
    FEditor.SetComment(MemoTextWithCrLf(MemoComment->toPlainText()));
    ButtonFinish->setEnabled(FEditor.CanFinish());
  });
}

void TFormWorkflowAttendeeStatusResponse::Load(const TXMLNode& projectNode, const TXMLNode& workflow,
                                               const std::string& attendeeStatusXml) {
  // Must come first, since the names, index and comment below are all read from the editor.
  FEditor.Load(projectNode, workflow, attendeeStatusXml, TranslatedText(SNoStatus), TranslatedText(SErrorNoActivity));
  FLoading = true;
  LabelActivityName->setText(Q(FEditor.ActivityName()));
  // With FLoading set, the refill's passing indexes stay out of the editor: for three choices the
  // box goes to -1 on clearing, to 0 at the first item, and only then to StatusIndex().
  ComboBoxStatus->clear();
  for (const std::string& name : FEditor.Choices().Names) ComboBoxStatus->addItem(Q(name));
  ComboBoxStatus->setCurrentIndex(FEditor.StatusIndex());
  MemoComment->setPlainText(MemoTextWithoutCr(FEditor.Comment()));
  FLoading = false;
  // No handler ran during the fill, so the button would otherwise keep its state from before the
  // load.
  ButtonFinish->setEnabled(FEditor.CanFinish());
}

bool TFormWorkflowAttendeeStatusResponse::Execute(const TXMLNode& projectNode, const TXMLNode& workflow,
                                                  const std::string& attendeeStatusXml) {
  Load(projectNode, workflow, attendeeStatusXml);
  return ShowModal() == mrOk;
}

// Returns whatever the editor holds, without testing CanFinish or how the dialog was closed;
// callers should go by Execute's result first.
std::string TFormWorkflowAttendeeStatusResponse::GetAttendeeStatusXML() const { return FEditor.StatusXml(); }
