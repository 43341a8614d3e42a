/*
 * Edits one forum question, either an existing one or a new one, and returns it as XML. Load
 * parses the forum into FRoot and the question into FQuestion, then fills the controls;
 * GetQuestionXML writes the controls back into FQuestion and serializes it. FLoading and
 * FAnswerModified work together to tell an answer changed by the user from one filled in by Load.
 * Finish is enabled according to the status and, for a new question, the text.
 */
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFormEditForumQuestion.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "client/projects/UnitForumQuestions.h"
#include "client/projects/ui/UnitFrameEventForumQuestionAttachments.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

namespace {

QPlainTextEdit* NewMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return memo;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* text = "") {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  return label;
}

// A UTC ISO text as the locale shows a date and time; empty when absent.
std::string LocalTimeText(const std::string& utc) {
  if (utc.empty()) return {};
  return FormatDateTime("c", UTCToLocalDateTime(ISOToDateTime(utc)));
}

}  // namespace

TFormEditForumQuestion::TFormEditForumQuestion(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormEditForumQuestion");
  SetCaption("Edit Forum Question");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  setMinimumWidth(465);
  resize(560, 640);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewHeaderLabel(this, "Edit Forum Question"));
  auto* info = NewLabel(this, "LabelInstructions",
                        "Answer questions submitted by the attendees of this project, and change the status to "
                        "publish the response.");
  info->setWordWrap(true);
  layout->addWidget(info);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter");
  // Keeps either pane from being dragged down to nothing, which would hide its fields.
  splitter->setChildrenCollapsible(false);
  auto* submitted = new QGroupBox("Submitted Question", splitter);
  submitted->setObjectName("PanelSubmittedQuestion");
  auto* submittedLayout = new QVBoxLayout(submitted);
  auto* times = new QFormLayout();
  LabelSubmittedBy = NewLabel(submitted, "LabelSubmittedBy");
  LabelTimeSubmitted = NewLabel(submitted, "LabelTimeSubmitted");
  LabelTimeAnsweredTitle = NewLabel(submitted, "LabelTimeAnsweredTitle", "Answered:");
  LabelTimeAnswered = NewLabel(submitted, "LabelTimeAnswered");
  times->addRow(NewLabel(submitted, "LabelSubmittedByTitle", "Submitted By:"), LabelSubmittedBy);
  times->addRow(NewLabel(submitted, "LabelTimeSubmittedTitle", "Submitted:"), LabelTimeSubmitted);
  times->addRow(LabelTimeAnsweredTitle, LabelTimeAnswered);
  submittedLayout->addLayout(times);
  auto* labelQuestion = NewLabel(submitted, "LabelQuestion", "&Question:");
  submittedLayout->addWidget(labelQuestion);
  MemoQuestion = NewMemo(submitted, "MemoQuestion");
  labelQuestion->setBuddy(MemoQuestion);
  submittedLayout->addWidget(MemoQuestion, 1);

  auto* response = new QGroupBox("Response", splitter);
  response->setObjectName("PanelResponse");
  auto* responseLayout = new QVBoxLayout(response);
  auto* labelModified = NewLabel(response, "LabelModifiedQuestion", "&Modified Question:");
  responseLayout->addWidget(labelModified);
  MemoModifiedQuestion = NewMemo(response, "MemoModifiedQuestion");
  labelModified->setBuddy(MemoModifiedQuestion);
  responseLayout->addWidget(MemoModifiedQuestion, 1);
  auto* statusRow = new QFormLayout();
  ComboBoxForumStatusType = new TComboBox(response, "ComboBoxForumStatusType");
  ComboBoxForumStatusType->SetStyle(TComboBoxStyle::csDropDownList);
  // The position in this list is the stored forumstatustype: 0 is the placeholder, 1 Unanswered, 2
  // submitter only, 3 all. Load and GetQuestionXML use the index directly, so reordering or
  // inserting items would change the meaning of saved questions.
  for (const char* item : {"(select a status)", "Unanswered", "Publish to Submitter Only", "Publish to All"})
    ComboBoxForumStatusType->AddItem(item);
  auto* labelStatus = NewLabel(response, "LabelStatus", "&Status:");
  labelStatus->setBuddy(ComboBoxForumStatusType);
  statusRow->addRow(labelStatus, ComboBoxForumStatusType);
  responseLayout->addLayout(statusRow);
  auto* labelAnswer = NewLabel(response, "LabelAnswer", "&Answer:");
  responseLayout->addWidget(labelAnswer);
  MemoAnswer = NewMemo(response, "MemoAnswer");
  labelAnswer->setBuddy(MemoAnswer);
  responseLayout->addWidget(MemoAnswer, 2);
  layout->addWidget(splitter, 3);

  auto* labelAttachments = NewLabel(this, "LabelAttachments", "A&ttachments:");
  layout->addWidget(labelAttachments);
  FrameAttachments = new TFrameEventForumQuestionAttachments(this);
  FrameAttachments->setObjectName("FrameAttachments");
  labelAttachments->setBuddy(FrameAttachments->ListView);
  layout->addWidget(FrameAttachments, 1);
  CreateFinishButtonRow(*this, layout, EditForumQuestionHelpContext);
  ButtonBack->setEnabled(false);
  // Only these two memos can affect whether Finish is enabled; the answer text plays no part in
  // it.
  for (QPlainTextEdit* memo : {MemoQuestion, MemoModifiedQuestion})
    QObject::connect(memo, &QPlainTextEdit::textChanged, this, [this] { ActionFinishUpdate(); });
  QObject::connect(MemoAnswer, &QPlainTextEdit::textChanged, this, [this] {
    // setPlainText emits textChanged as well, so without this test merely loading a question would
    // mark its answer as modified.
    if (!FLoading) FAnswerModified = true;
  });
  QObject::connect(ComboBoxForumStatusType, &QComboBox::currentIndexChanged, this, [this] { ActionFinishUpdate(); });
}

bool TFormEditForumQuestion::Execute(const std::string& forumXml, const std::string& questionXml) {
  Load(forumXml, questionXml);
  return ShowModal() == mrOk;
}

void TFormEditForumQuestion::Load(const std::string& forumXml, const std::string& questionXml) {
  // The forum has to be parsed first, because a new question is created from FRoot and the
  // submitter text is looked up with it.
  FRoot = LoadXML(forumXml);
  EnsureQnSelection(FRoot);
  FLoading = true;
  // An empty question text is the sign for a new question. It also decides whether the original
  // question can be edited and which rule Finish follows.
  FIsNew = questionXml.empty();
  FQuestion = FIsNew ? NewForumQuestion(FRoot, true, true) : LoadXML(questionXml);
  EnsureQnSelection(FQuestion);
  // The wording of an existing question is locked; changes to it go into the modified question
  // instead.
  MemoQuestion->setReadOnly(!FIsNew);
  MemoQuestion->setPlainText(QString::fromStdString(ForumTextToMemo(FQuestion.GetAttribute("originalquestion"))));
  MemoModifiedQuestion->setPlainText(
      QString::fromStdString(ForumTextToMemo(FQuestion.GetAttribute("modifiedquestion"))));
  MemoAnswer->setPlainText(QString::fromStdString(ForumTextToMemo(FQuestion.GetAttribute("answer"))));
  FLoading = false;
  // Clears a mark left by an earlier question when the same form is loaded again.
  FAnswerModified = false;
  LabelTimeSubmitted->setText(QString::fromStdString(LocalTimeText(FQuestion.GetAttribute("datesubmitted"))));
  // A revision takes precedence over the first answer: when daterevised exists, both the caption
  // and the time come from it, and dateanswered is not shown.
  const bool revised = FQuestion.HasAttribute("daterevised");
  LabelTimeAnsweredTitle->setText(
      QString::fromStdString(TranslatedText(revised ? SCaptionRevised : SCaptionAnswered)));
  LabelTimeAnswered->setText(
      QString::fromStdString(LocalTimeText(FQuestion.GetAttribute(revised ? "daterevised" : "dateanswered"))));
  LabelSubmittedBy->setText(QString::fromStdString(SubmittedByText(FRoot, FQuestion)));
  // A status outside the box's items shows as not chosen.
  const int status = ForumStatusType(FQuestion, 0);
  // A stored status of 2 selects "Publish to Submitter Only", while 7 falls back to index 0, which
  // leaves Finish disabled until a status is picked.
  ComboBoxForumStatusType->SetItemIndex(status >= 1 && status <= 3 ? status : 0);
  FrameAttachments->LoadFromQuestion(FQuestion);
  // The signals raised while the controls were being filled saw a half-loaded form, so the state
  // of Finish is settled once more at the end.
  ActionFinishUpdate();
}

// Changes FQuestion itself rather than a copy, so the edits stay in the form after the call. The
// status is written as the plain box index, which is 0 if this is called while no status is
// chosen.
std::string TFormEditForumQuestion::GetQuestionXML() {
  // The mark is added only for a user edit and is not removed otherwise, so one already present in
  // the loaded question survives.
  if (FAnswerModified) FQuestion.SetAttribute("answermodified", "true");
  const auto write = [this](const char* name, QPlainTextEdit* memo) {
    SetAttribute(FQuestion, name, MemoToForumText(memo->toPlainText().toStdString()));
  };
  write("originalquestion", MemoQuestion);
  write("modifiedquestion", MemoModifiedQuestion);
  write("answer", MemoAnswer);
  FQuestion.SetAttribute("forumstatustype", IntToStr(ComboBoxForumStatusType->ItemIndex()));
  SetAttribute(FQuestion, "answeredbyattendeeid", CurrentAttendeeID(FRoot, true));
  // Has to run before the XML is taken, so that the returned text includes the attachments.
  FrameAttachments->SaveToQuestion();
  return FQuestion.Xml();
}

// Does nothing when the frame has no attachment list. Saving again after the upload records what
// the upload changed in the list. GetQuestionXML returns a separate string, so a text taken before
// this call does not show those changes.
void TFormEditForumQuestion::UploadAttachments() {
  if (TQVForumQuestionAttachments* attachments = FrameAttachments->GetAttachments()) {
    TFrameEventForumQuestionAttachments::UploadFiles(*attachments);
    FrameAttachments->SaveToQuestion();
  }
}

void TFormEditForumQuestion::ActionFinishExecute() { SetModalResult(mrOk); }

// An existing question needs only a status above 0. A new one also needs text in at least one
// question memo: status 1 with both memos empty keeps Finish disabled, and typing in either one
// enables it.
void TFormEditForumQuestion::ActionFinishUpdate() {
  if (!ActionFinish) return;
  const bool status = ComboBoxForumStatusType->ItemIndex() > 0;
  const bool text = !MemoQuestion->toPlainText().isEmpty() || !MemoModifiedQuestion->toPlainText().isEmpty();
  ActionFinish->SetEnabled(FIsNew ? status && text : status);
}

void TFormEditForumQuestion::ActionHelpExecute() { ShowFormHelp(EditForumQuestionHelpContext); }
