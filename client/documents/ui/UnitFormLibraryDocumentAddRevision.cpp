/*
 * Edits one document revision: its file and its notes. Open loads the revision XML into FElement,
 * fills the controls and decides which of them may be used; Browse writes the chosen file straight
 * into the element, whereas the notes stay in the memo until GetRevisionXML copies them. FChanged
 * records user changes and, together with the file name, controls Finish. Callers run Execute and
 * read GetRevisionXML after it returns true.
 */
#include "client/documents/ui/UnitFormLibraryDocumentAddRevision.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/documents/UnitLibraryDocumentWizardRules.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int HelpContextAddRevision = 4568;


}  // namespace

// Picks the default extension and dialog filter for a report file: set 0 takes Excel files, 1 Fast
// Report files, and any other number both. Each string starts with an identifier and a bar before
// the text itself; ButtonBrowseClick passes both through Tr before use.
TRevisionFileFilter ReportFileFilter(int fileTypeSet) {
  switch (fileTypeSet) {
    case 0:
      return {"_CFileTypeSetExcelDefaultExt|xls",
              "_CFileTypeSetExcelFilter|Excel Files (*.xls, *xlsx)|*.xls;*.xlsx|All Files (*.*)|*.*"};
    case 1:
      return {"_CFileTypeSetFastReportDefaultExt|fr3",
              "_CFileTypeSetFastReportFilter|Fast Report Files (*.fr3)|*.fr3|All Files (*.*)|*.*"};
    default:
      return {"_CFileTypeSetAllFilesDefaultExt|xls;fr3",
              "_CFileTypeSetAllFilesFilter|Report Files (*.xls, *.fr3)|*.xls;*.fr3|Excel Files (*.xls, "
              "*.xlsx)|*.xls;*.xlsx|Fast Report Files (*.fr3)|*.fr3|All Files (*.*)|*.*"};
  }
}

TFormLibraryDocumentAddRevision::TFormLibraryDocumentAddRevision(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLibraryDocumentAddRevision");
  SetCaption("Upload New Revision");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(520, 380);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewHeaderLabel(this, "Revision Selection"));
  auto* description = new QLabel(
      "Select the attachment to be uploaded and detail the changes that have been made since the previous revision.",
      this);
  description->setWordWrap(true);
  layout->addWidget(description);

  layout->addWidget(NewHeaderLabel(this, "Select an Attachment Revision"));
  auto* fileRow = new QGridLayout();
  auto* labelFile = new QLabel("&File:", this);
  EditFileName = new QLineEdit(this);
  EditFileName->setObjectName("EditFileName");
  EditFileName->setReadOnly(true);
  labelFile->setBuddy(EditFileName);
  ButtonBrowse = new TButton(this, "ButtonBrowse", "...");
  ButtonBrowse->setFixedWidth(28);
  ButtonBrowse->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonBrowseClick(); }); };
  fileRow->addWidget(labelFile, 0, 0);
  fileRow->addWidget(EditFileName, 0, 1);
  fileRow->addWidget(ButtonBrowse, 0, 2);
  layout->addLayout(fileRow);

  layout->addWidget(NewHeaderLabel(this, "Revision Information"));
  auto* labelNotes = new QLabel("Revision &Notes:", this);
  MemoNotes = new QPlainTextEdit(this);
  MemoNotes->setObjectName("MemoNotes");
  labelNotes->setBuddy(MemoNotes);
  layout->addWidget(labelNotes);
  layout->addWidget(MemoNotes, 1);
  QObject::connect(MemoNotes, &QPlainTextEdit::textChanged, this, [this] {
    // Open fills the memo by code, which fires this signal too; the flag keeps that from counting
    // as a change by the user.
    if (FLoading) return;
    FChanged = true;
    UpdateFinish();
  });

  const TFinishButtonRow row = AddBackFinishButtonRow(this, layout, true, false);
  ButtonBack = row.ButtonBack;
  ButtonFinish = row.ButtonFinish;
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;
  ButtonHelp->OnClick = [](TButton*) { ShowFormHelp(HelpContextAddRevision); };
  // An empty revision element, so that browsing and GetRevisionXML have something to write to even
  // before Open.
  FElement = LoadXML("<qn:librarydocumentrevision xmlns:qn=\"quarnel-node-2.2\" />");
}

// Discards the previous element and resets the change state, so the same form can be opened again
// for another revision.
void TFormLibraryDocumentAddRevision::Open(const std::string& revisionXml, int fileTypeSet, bool reportMode) {
  FFileTypeSet = fileTypeSet;
  FReportMode = reportMode;
  FElement = LoadXML(revisionXml);
  FLoading = true;
  const std::string fileName = FElement.GetAttribute("filename");
  EditFileName->setText(QString::fromStdString(LibraryFileNamePart(fileName)));
  // A revision that arrives with a file keeps it: the box and Browse are usable only when the name
  // was empty. This is decided once, here, so after picking a file the user can still browse for a
  // different one.
  EditFileName->setEnabled(fileName.empty());
  ButtonBrowse->setEnabled(fileName.empty());
  MemoNotes->setPlainText(QString::fromStdString(
      TQVLibraryDocumentRevisionRoutines::DescriptionToText(FElement.GetAttribute("notes"))));
  // Notes can be edited from revision 2 on. A missing or non-numeric number becomes 0 and disables
  // them, as does "1"; "3" enables them.
  MemoNotes->setEnabled(StrToIntDef(FElement.GetAttribute("revision"), 0) > 1);
  FLoading = false;
  // Cleared after the controls are filled and before UpdateFinish, so Finish starts disabled even
  // when a file name is already there.
  FChanged = false;
  UpdateFinish();
}

bool TFormLibraryDocumentAddRevision::Execute(const std::string& revisionXml, int fileTypeSet, bool reportMode) {
  Open(revisionXml, fileTypeSet, reportMode);
  return ShowModal() == mrOk;
}

void TFormLibraryDocumentAddRevision::ButtonBrowseClick() {
  TFileDialogRequest request;
  request.Title = "Select File";
  request.FileMustExist = true;
  request.Filter = SAllFilesFilter;
  // Outside report mode all files are offered and no default extension is set.
  if (FReportMode) {
    const TRevisionFileFilter filter = ReportFileFilter(FFileTypeSet);
    request.DefaultExt = Tr(filter.DefaultExt);
    request.Filter = Tr(filter.Filter);
  }
  // Cancelling, or an empty name, returns before anything is written, so an earlier choice stays
  // in place.
  if (!QuarnelPrompt().PromptForFileName(request) || request.FileName.empty()) return;
  // Only a file the user picked here may be uploaded and opened.
  TQVLibraryDocumentRevisionRoutines::RecordChosenFile(request.FileName);
  // The element receives the file name as the dialog returned it, while the box shows only the
  // part that LibraryFileNamePart extracts.
  FElement.SetAttribute("filename", request.FileName);
  EditFileName->setText(QString::fromStdString(LibraryFileNamePart(request.FileName)));
  // Set only when a file is picked here, so a revision with edited notes alone does not gain this
  // mark.
  FElement.SetAttribute("updatedfile", "true");
  FChanged = true;
  UpdateFinish();
}

// Both conditions are needed. Notes typed without a file do not enable Finish, and neither does a
// preloaded file without a change; a preloaded file with edited notes does.
void TFormLibraryDocumentAddRevision::UpdateFinish() {
  ButtonFinish->setEnabled(!EditFileName->text().isEmpty() && FChanged);
}

// Not const, because it writes into FElement before returning its XML. The revision is marked as
// modified at each call, whatever FChanged says, and the notes are converted from the memo's
// current text, the reverse of what Open does.
std::string TFormLibraryDocumentAddRevision::GetRevisionXML() {
  FElement.SetAttribute("modified", "true");
  SetAttribute(FElement, "notes",
               TQVLibraryDocumentRevisionRoutines::TextToDescription(MemoNotes->toPlainText().toStdString()));
  return FElement.Xml();
}
