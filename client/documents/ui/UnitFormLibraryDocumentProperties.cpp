/*
 * Edits the name and description of one library document held as an XML element. Open parses the
 * XML into FElement, fills the two fields and words the captions after the document's type; the
 * fields' change handlers set modified flags that UpdateFinish weighs to enable the finish button.
 * Execute runs Open and then the modal loop. GetDocumentXML writes the fields back into FElement
 * and returns its XML, so a caller reads it after Execute has returned true.
 */
#include "client/documents/ui/UnitFormLibraryDocumentProperties.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"

namespace {

constexpr int HelpContextDocumentProperties = 2087;

}  // namespace

TFormLibraryDocumentProperties::TFormLibraryDocumentProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLibraryDocumentProperties");
  SetCaption("Attachment Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(520, 380);
  auto* layout = new QVBoxLayout(this);
  LabelTitle = NewHeaderLabel(this, "Attachment Properties");
  LabelTitle->setObjectName("LabelTitle");
  layout->addWidget(LabelTitle);
  LabelDescriptionHeader = new QLabel(this);
  LabelDescriptionHeader->setObjectName("LabelDescriptionHeader");
  LabelDescriptionHeader->setWordWrap(true);
  layout->addWidget(LabelDescriptionHeader);
  LabelDocumentName = NewHeaderLabel(this, "Name the Attachment");
  LabelDocumentName->setObjectName("LabelDocumentName");
  layout->addWidget(LabelDocumentName);
  auto* nameRow = new QGridLayout();
  auto* labelName = new QLabel("&Name:", this);
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  labelName->setBuddy(EditName);
  nameRow->addWidget(labelName, 0, 0);
  nameRow->addWidget(EditName, 0, 1);
  layout->addLayout(nameRow);
  LabelInformation = NewHeaderLabel(this, "Attachment Information");
  LabelInformation->setObjectName("LabelInformation");
  layout->addWidget(LabelInformation);
  auto* labelDescription = new QLabel("&Description:", this);
  MemoDescription = new QPlainTextEdit(this);
  MemoDescription->setObjectName("MemoDescription");
  labelDescription->setBuddy(MemoDescription);
  layout->addWidget(labelDescription);
  layout->addWidget(MemoDescription, 1);
  // textChanged also fires when the program sets the text, so Open raises FLoading around its own
  // fills; otherwise merely opening the dialog would count as an edit.
  QObject::connect(EditName, &QLineEdit::textChanged, this, [this] {
    if (FLoading) return;
    FNameModified = true;
    UpdateFinish();
  });
  QObject::connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] {
    if (FLoading) return;
    FDescriptionModified = true;
    UpdateFinish();
  });

  const TFinishButtonRow row = AddBackFinishButtonRow(this, layout, true, false);
  ButtonBack = row.ButtonBack;
  ButtonFinish = row.ButtonFinish;
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;
  ButtonHelp->OnClick = [](TButton*) { ShowFormHelp(HelpContextDocumentProperties); };
  // An empty element is in place until Open, so GetDocumentXML has a node to write to even if
  // nothing was loaded.
  FElement = LoadXML("<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" />");
}

void TFormLibraryDocumentProperties::Open(const std::string& documentXml, bool editable) {
  FElement = LoadXML(documentXml);
  FEditable = editable;
  EditName->setEnabled(editable);
  MemoDescription->setEnabled(editable);
  FLoading = true;
  EditName->setText(QString::fromStdString(FElement.GetAttribute("name")));
  // The stored description goes through DescriptionToText here and back through TextToDescription
  // in GetDocumentXML; the two calls must stay a pair.
  MemoDescription->setPlainText(QString::fromStdString(
      TQVLibraryDocumentRevisionRoutines::DescriptionToText(FElement.GetAttribute("description"))));
  FLoading = false;
  // Cleared after the fill so that both flags describe the user's edits alone. Typing a change and
  // then undoing it leaves the flag set, since nothing compares the text with the loaded value.
  FNameModified = false;
  FDescriptionModified = false;
  // Only type id "0" is worded as an attachment; another value gives the template wording. With
  // "0" and untranslated texts the title becomes "Attachment Properties" and the header ends in
  // "of the attachment."
  const std::string word =
      Tr(FElement.GetAttribute("librarydocumenttypeid") == "0" ? "_CFormTextAttachment|Attachment"
                                                               : "_CFormTextTemplate|Template");
  const std::string title = Format(Tr("_CFormTitle|%s Properties"), {word});
  SetCaption(title);
  LabelTitle->setText(QString::fromStdString(title));
  LabelDescriptionHeader->setText(QString::fromStdString(
      Format(Tr("_CTitleDescription|Specify additional properties of the %s."), {AnsiLowerCase(word)})));
  LabelDocumentName->setText(QString::fromStdString(Format(Tr("_CTitleDocumentName|Name the %s"), {word})));
  LabelInformation->setText(QString::fromStdString(Format(Tr("_CTitleInformation|%s Information"), {word})));
  UpdateFinish();
}

bool TFormLibraryDocumentProperties::Execute(const std::string& documentXml, bool editable) {
  Open(documentXml, editable);
  return ShowModal() == mrOk;
}

// Finish needs three things at once: a name that is not empty, a document opened as editable, and
// at least one edit. Clearing the name disables it even though that is itself an edit.
void TFormLibraryDocumentProperties::UpdateFinish() {
  ButtonFinish->setEnabled(!EditName->text().isEmpty() && FEditable && (FNameModified || FDescriptionModified));
}

std::string TFormLibraryDocumentProperties::GetDocumentXML() {
  FElement.SetAttribute("name", EditName->text().toStdString());
  SetAttribute(FElement, "description",
               TQVLibraryDocumentRevisionRoutines::TextToDescription(MemoDescription->toPlainText().toStdString()));
  return FElement.Xml();
}
