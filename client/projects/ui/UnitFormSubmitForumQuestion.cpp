/*
 * Lets the user write one question with attachments and turns the result into XML. Load fills the
 * memo and the attachment frame from a single question node, the modal loop runs, and
 * GetQuestionXML writes both back into that node before serialising it. The form and the frame
 * work on that same question, so a caller runs Execute, then UploadAttachments, then
 * GetQuestionXML, and the XML is taken from the attachments as the upload left them.
 */
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFormSubmitForumQuestion.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "client/projects/UnitForumQuestions.h"
#include "client/projects/ui/UnitFrameEventForumQuestionAttachments.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

TFormSubmitForumQuestion::TFormSubmitForumQuestion(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormSubmitForumQuestion");
  SetCaption("Submit Forum Question");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(520, 480);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewHeaderLabel(this, "Submit Forum Question"));
  auto* info = new QLabel(
      "Enter a question about this project that you would like to have answered.  The message will immediately be "
      "posted for the administrator to answer.",
      this);
  info->setObjectName("LabelInstructions");
  info->setWordWrap(true);
  layout->addWidget(info);
  auto* group = new QLabel("Enter Question", this);
  group->setObjectName("LabelEnterQuestion");
  layout->addWidget(group);
  auto* labelQuestion = new QLabel("&Question:", this);
  labelQuestion->setObjectName("LabelQuestion");
  layout->addWidget(labelQuestion);
  MemoQuestion = new QPlainTextEdit(this);
  MemoQuestion->setObjectName("MemoQuestion");
  MemoQuestion->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  labelQuestion->setBuddy(MemoQuestion);
  layout->addWidget(MemoQuestion, 2);
  auto* labelAttachments = new QLabel("&Attachments:", this);
  labelAttachments->setObjectName("LabelAttachments");
  layout->addWidget(labelAttachments);
  FrameAttachments = new TFrameEventForumQuestionAttachments(this);
  FrameAttachments->setObjectName("FrameAttachments");
  // The shortcut letter has to lead to the list inside the frame, which is the control the user
  // works with, not to the frame around it.
  labelAttachments->setBuddy(FrameAttachments->ListView);
  layout->addWidget(FrameAttachments, 1);
  CreateFinishButtonRow(*this, layout, SubmitForumQuestionHelpContext);
  ButtonBack->setEnabled(false);
  QObject::connect(MemoQuestion, &QPlainTextEdit::textChanged, this, [this] { ActionFinishUpdate(); });
}

bool TFormSubmitForumQuestion::Execute(const TXMLNode& root, const TXMLNode& question) {
  Load(root, question);
  return ShowModal() == mrOk;
}

void TFormSubmitForumQuestion::Load(const TXMLNode& root, const TXMLNode& question) {
  FRoot = root;
  // A null node, which is what Execute passes when its second argument is left out, starts a new
  // question from root.
  FQuestion = question ? question : NewForumQuestion(root, false, false);
  // The attribute and the memo hold the text in different forms. GetQuestionXML applies the
  // opposite conversion, so the two calls must stay a pair.
  MemoQuestion->setPlainText(QString::fromStdString(ForumTextToMemo(FQuestion.GetAttribute("originalquestion"))));
  FrameAttachments->LoadFromQuestion(FQuestion);
  ActionFinishUpdate();
}

std::string TFormSubmitForumQuestion::GetQuestionXML() {
  // FQuestion itself is changed here, so Question() gives the edited text only after this method
  // has run.
  SetAttribute(FQuestion, "originalquestion", MemoToForumText(MemoQuestion->toPlainText().toStdString()));
  FrameAttachments->SaveToQuestion();
  return FQuestion.Xml();
}

void TFormSubmitForumQuestion::UploadAttachments() {
  // With no attachments object there is nothing to upload, and the question node stays as it is.
  if (TQVForumQuestionAttachments* attachments = FrameAttachments->GetAttachments()) {
    TFrameEventForumQuestionAttachments::UploadFiles(*attachments);
    FrameAttachments->SaveToQuestion();
  }
}

void TFormSubmitForumQuestion::ActionFinishExecute() { SetModalResult(mrOk); }

void TFormSubmitForumQuestion::ActionFinishUpdate() {
  if (ActionFinish) ActionFinish->SetEnabled(!MemoQuestion->toPlainText().isEmpty());
}

void TFormSubmitForumQuestion::ActionHelpExecute() { ShowFormHelp(SubmitForumQuestionHelpContext); }
