/*
 * Edits one attachment element in a modal dialog. Open parses the element, or a blank one, and
 * fills the controls; after Finish the caller takes the result from GetAttachmentXML, which writes
 * the controls back into the same element. The browse and library buttons replace the file and
 * store at once what no control shows, its size and library revision id. FFileChanged links the
 * steps: either button can set it, Finish decides by it what to ask and check, and the result
 * reports it.
 */
#include "client/documents/ui/UnitFormAttachmentProperties.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* NewAttachmentXml = "<qn:attachment xmlns:qn=\"quarnel-node-2.2\" />";
constexpr int HelpContextSurvey = 5300;
constexpr int HelpContextProject = 4602;
constexpr int HeightSurvey = 510;
constexpr int HeightProject = 438;
constexpr int LibraryModeAttachments = 1;

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

TXMLNode ChooseLibraryAttachmentDocument() {
  auto form = CreateForm<TFormLibraryDocuments>();
  if (!form->Execute(LibraryModeAttachments, false)) return {};
  const std::string xml = form->GetSelectedDocumentXML();
  // An empty selection gives the same null node as a cancelled window, so callers have one case to
  // test.
  return xml.empty() ? TXMLNode() : LoadXML(xml);
}

// Compares qualified names, so the qn prefix itself has to match. The mark is read as a number:
// "1" and "1.0" both count and a missing one is 0. The first match wins.
TXMLNode CurrentRevisionOfDocument(const TXMLNode& document) {
  if (!document) return {};
  for (TXMLNode list = document.FirstChild(); list; list = list.NextSibling()) {
    if (list.NodeType() != NODE_ELEMENT || list.NodeName() != "qn:librarydocumentrevisions") continue;
    for (TXMLNode revision = list.FirstChild(); revision; revision = revision.NextSibling())
      if (revision.NodeType() == NODE_ELEMENT && revision.NodeName() == "qn:librarydocumentrevision" &&
          StrToFloatDef(revision.GetAttribute("iscurrent"), 0) == 1)
        return revision;
  }
  return {};
}

TFormAttachmentProperties::TFormAttachmentProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormAttachmentProperties");
  SetCaption("Attachment Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(560, HeightProject);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  LabelFileName = new QLabel("File:", this);
  LabelFileName->setObjectName("LabelFileName");
  EditFileName = new QLineEdit(this);
  EditFileName->setObjectName("EditFileName");
  EditFileName->setToolTip("The name of this file");
  LabelFileName->setBuddy(EditFileName);
  ButtonBrowse = new TButton(this, "ButtonBrowse", "...");
  ButtonBrowse->setFixedWidth(28);
  // The handlers can throw, for a missing file or a document without a current revision, so the
  // clicks go through SafeCall.
  ButtonBrowse->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonBrowseClick(); }); };
  ButtonLibrary = new TButton(this, "ButtonLibrary", "Library...");
  ButtonLibrary->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonLibraryClick(); }); };
  auto* fileRow = new QHBoxLayout();
  fileRow->addWidget(EditFileName, 1);
  fileRow->addWidget(ButtonBrowse);
  fileRow->addWidget(ButtonLibrary);
  grid->addWidget(LabelFileName, 0, 0);
  grid->addLayout(fileRow, 0, 1);
  LabelName = new QLabel("Name:", this);
  LabelName->setObjectName("LabelName");
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  EditName->setToolTip("The name of the attachment");
  EditName->setMaxLength(100);
  LabelName->setBuddy(EditName);
  grid->addWidget(LabelName, 1, 0);
  grid->addWidget(EditName, 1, 1);
  LabelDescription = new QLabel("Description:", this);
  LabelDescription->setObjectName("LabelDescription");
  MemoDescription = new QPlainTextEdit(this);
  MemoDescription->setObjectName("MemoDescription");
  LabelDescription->setBuddy(MemoDescription);
  grid->addWidget(LabelDescription, 2, 0, Qt::AlignTop);
  grid->addWidget(MemoDescription, 2, 1);
  layout->addLayout(grid, 1);

  PanelStatus = new QWidget(this);
  PanelStatus->setObjectName("PanelStatus");
  auto* status = new QVBoxLayout(PanelStatus);
  status->setContentsMargins(0, 0, 0, 0);
  RadioButtonPublished = new QRadioButton("Published", PanelStatus);
  RadioButtonPublished->setObjectName("RadioButtonPublished");
  RadioButtonUnpublished = new QRadioButton("Unpublished", PanelStatus);
  RadioButtonUnpublished->setObjectName("RadioButtonUnpublished");
  // Exclusion works within a group, so the status choice stays independent of the access choice
  // below.
  auto* statusGroup = new QButtonGroup(PanelStatus);
  statusGroup->addButton(RadioButtonPublished);
  statusGroup->addButton(RadioButtonUnpublished);
  status->addWidget(RadioButtonPublished);
  status->addWidget(RadioButtonUnpublished);
  layout->addWidget(PanelStatus);

  PanelAccess = new QWidget(this);
  PanelAccess->setObjectName("PanelAccess");
  auto* access = new QVBoxLayout(PanelAccess);
  access->setContentsMargins(0, 0, 0, 0);
  RadioButtonPrivate = new QRadioButton("Private -- This attachment will only appear within this Survey", PanelAccess);
  RadioButtonPrivate->setObjectName("RadioButtonPrivate");
  RadioButtonPublic =
      new QRadioButton("Public -- This attachment will be viewable in the project's Attachments section", PanelAccess);
  RadioButtonPublic->setObjectName("RadioButtonPublic");
  auto* accessGroup = new QButtonGroup(PanelAccess);
  accessGroup->addButton(RadioButtonPrivate);
  accessGroup->addButton(RadioButtonPublic);
  access->addWidget(RadioButtonPrivate);
  access->addWidget(RadioButtonPublic);
  layout->addWidget(PanelAccess);
  QObject::connect(RadioButtonPrivate, &QRadioButton::clicked, this, [this] { EnableRadioButtons(); });
  QObject::connect(RadioButtonPublic, &QRadioButton::clicked, this, [this] { EnableRadioButtons(); });

  // The last argument leaves Finish without a modal result; ButtonFinishClick sets it once its
  // checks have passed.
  const TFinishButtonRow row = AddFinishButtonRow(this, layout, true, true);
  ButtonFinish = row.ButtonFinish;
  ButtonFinish->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonFinishClick(); }); };
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;
  ButtonHelp->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonHelpClick(); }); };

  // textChanged also fires on setText, so a browsed or library file updates the button just as
  // typing does.
  QObject::connect(EditFileName, &QLineEdit::textChanged, this, [this] { UpdateFinish(); });
  QObject::connect(EditName, &QLineEdit::textChanged, this, [this] { UpdateFinish(); });
  // A blank element from the start gives the methods something to read and write before Open is
  // called.
  FElement = LoadXML(NewAttachmentXml);
  UpdateFinish();
}

bool TFormAttachmentProperties::Execute(const std::string& attachmentXml, bool surveyMode) {
  Open(attachmentXml, surveyMode);
  return ShowModal() == mrOk;
}

// Resets the state of an earlier use. FSurveyMode has to be set before ApplyMode and Load, which
// both read it.
void TFormAttachmentProperties::Open(const std::string& attachmentXml, bool surveyMode) {
  FFileChanged = false;
  FSurveyMode = surveyMode;
  FExisting = !attachmentXml.empty();
  FElement = LoadXML(FExisting ? attachmentXml : std::string(NewAttachmentXml));
  ApplyMode();
  Load();
}

void TFormAttachmentProperties::ApplyMode() {
  // The access choice belongs to surveys only.
  PanelAccess->setVisible(FSurveyMode);
  RadioButtonPrivate->setEnabled(FSurveyMode);
  RadioButtonPublic->setEnabled(FSurveyMode);
  // Surveys get 72 more units of height (510 against 438) for the access panel.
  SetScaledHeight(FSurveyMode ? HeightSurvey : HeightProject);
}

void TFormAttachmentProperties::Load() {
  EditFileName->setText(QString::fromStdString(FElement.GetAttribute("filename")));
  EditFileName->setModified(false);
  EditName->setText(QString::fromStdString(FElement.GetAttribute("name")));
  MemoDescription->setPlainText(QString::fromStdString(
      TQVLibraryDocumentRevisionRoutines::DescriptionToText(FElement.GetAttribute("description"))));
  // Anything but "0" counts as private, so a new survey attachment starts private. Outside surveys
  // the result is public whatever the element says.
  const bool isPrivate = FSurveyMode && FElement.GetAttribute("isprivate") != "0";
  RadioButtonPrivate->setChecked(isPrivate);
  RadioButtonPublic->setChecked(!isPrivate);
  // The same reading: an element without the attribute starts as published.
  const bool published = FElement.GetAttribute("ispublished") != "0";
  RadioButtonPublished->setChecked(published);
  RadioButtonUnpublished->setChecked(!published);
  // setChecked does not emit clicked, the signal that runs this for a user's choice, so it is
  // called here.
  EnableRadioButtons();
  UpdateFinish();
}

bool TFormAttachmentProperties::FileNameModified() const { return EditFileName->isModified(); }

// Writes into FElement itself, so attributes without a control, such as the revision id and the
// size, stay in the result. It can be called again after further changes.
std::string TFormAttachmentProperties::GetAttachmentXML() {
  FElement.SetAttribute("filename", Text(EditFileName));
  FElement.SetAttribute("name", Text(EditName));
  FElement.SetAttribute("description",
                        TQVLibraryDocumentRevisionRoutines::TextToDescription(MemoDescription->toPlainText().toStdString()));
  FElement.SetAttribute("isprivate", RadioButtonPrivate->isChecked() ? "1" : "0");
  FElement.SetAttribute("ispublished", RadioButtonPublished->isChecked() ? "1" : "0");
  FElement.SetAttribute("updatedfile", FFileChanged ? "true" : "false");
  return FElement.Xml();
}

void TFormAttachmentProperties::ButtonBrowseClick() {
  TFileDialogRequest request;
  request.Title = "Select Attachment";
  request.Filter = "All Files (*.*)|*.*";
  request.FileMustExist = true;
  if (!QuarnelPrompt().PromptForFileName(request) || request.FileName.empty()) return;
  const std::string path = request.FileName;
  TQVLibraryDocumentRevisionRoutines::RecordChosenFile(path);
  EditFileName->setText(QString::fromStdString(path));
  // setText clears the modified flag, so it is set by hand for FileNameModified to report the
  // browsed path.
  EditFileName->setModified(true);
  // A name the user has already given is kept.
  if (Text(EditName).empty()) EditName->setText(QString::fromStdString(TQVLibraryDocument::NameFromFileName(path)));
  FFileChanged = true;
  // Finish takes this attribute as the sign of a library file and then does not look for it on
  // disk, so a local file must not keep it.
  FElement.RemoveAttribute("librarydocumentrevisionid");
  // The size goes with the file, for the callers that list it.
  long long size = 0;
  // When the size cannot be read, the previous file's size is dropped rather than left beside the
  // new name.
  if (TQVLibraryDocumentRevision::ReadLocalFileSize(path, size))
    FElement.SetAttribute("filesize", IntToStr(size));
  else
    FElement.RemoveAttribute("filesize");
}

void TFormAttachmentProperties::ButtonLibraryClick() {
  const TXMLNode document = ChooseLibraryAttachmentDocument();
  if (!document) return;
  const TXMLNode revision = CurrentRevisionOfDocument(document);
  // Thrown before anything is changed, so the file chosen earlier stays in place.
  if (!revision) throw EQVDocumentsError(TQVLibraryDocumentRevisionRoutines::Tr(SErrorDocumentHasNoCurrentRevision));
  const std::string revisionId = revision.GetAttribute("librarydocumentrevisionid");
  // Compared before the next line overwrites the old id. Choosing the revision the element already
  // has does not count as a change, so Finish does not warn about it.
  if (revisionId != FElement.GetAttribute("librarydocumentrevisionid")) FFileChanged = true;
  FElement.SetAttribute("librarydocumentrevisionid", revisionId);
  FElement.SetAttribute("filesize", revision.GetAttribute("filesize"));
  EditFileName->setText(QString::fromStdString(revision.GetAttribute("filename")));
  if (Text(EditName).empty()) EditName->setText(QString::fromStdString(document.GetAttribute("name")));
  // As with the name, text the user has already entered wins over the library's.
  if (MemoDescription->toPlainText().isEmpty())
    MemoDescription->setPlainText(QString::fromStdString(
        TQVLibraryDocumentRevisionRoutines::DescriptionToText(document.GetAttribute("description"))));
}

void TFormAttachmentProperties::ButtonFinishClick() {
  // The method is public and can be reached without the button, so it checks the state itself.
  if (!ButtonFinish->isEnabled()) return;
  // Asked just for an attachment that already existed and now has another file; a new one
  // overwrites nothing.
  if (FExisting && FFileChanged &&
      MessageDlg(Tr(SWarningFileChanged), TMsgDlgType::mtWarning,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // Applies to a newly browsed local file. An unchanged attachment or a library file may carry a
  // name that is no path on this machine. The focus moves first, because the throw ends the
  // method.
  if (FFileChanged && !FElement.HasAttribute("librarydocumentrevisionid") && !FileExists(Text(EditFileName))) {
    EditFileName->setFocus();
    throw EQVDocumentsError(Tr(SErrorAttachmentFileDoesNotExist));
  }
  SetModalResult(mrOk);
}

void TFormAttachmentProperties::ButtonHelpClick() { ShowFormHelp(FSurveyMode ? HelpContextSurvey : HelpContextProject); }

// Private takes away the published choice, but the disabled buttons keep their state and
// GetAttachmentXML still writes it.
void TFormAttachmentProperties::EnableRadioButtons() {
  const bool isPrivate = RadioButtonPrivate->isChecked();
  RadioButtonPublished->setEnabled(!isPrivate);
  RadioButtonUnpublished->setEnabled(!isPrivate);
}

// Asks just for text in both fields; whether the file exists is checked in ButtonFinishClick.
// Blanks are not trimmed, so they count as text.
void TFormAttachmentProperties::UpdateFinish() {
  ButtonFinish->setEnabled(!Text(EditFileName).empty() && !Text(EditName).empty());
}
