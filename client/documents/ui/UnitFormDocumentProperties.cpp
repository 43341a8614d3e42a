/*
 * Runs a modal form over a document's template, name, title and description, and supplies the
 * template picking and fetching it depends on. Values live in two places, the FProperties model
 * and the input boxes: ShowValues copies model to boxes and ReadValues copies back. Loading fills
 * the model and then the boxes; everything that uses the model afterwards reads the boxes first,
 * so typed text is not lost. Picking goes through a replaceable function shared by the whole
 * process, with the library window as the fallback. A caller loads through Execute and, when it
 * returns true, takes the result from GetDocumentXML.
 */
#include "client/documents/ui/UnitFormDocumentProperties.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// Held as a function-local static, so it is constructed on first use and can be set even from
// another file's static initialiser.
TDocumentTemplatePicker& Picker() {
  static TDocumentTemplatePicker picker;
  return picker;
}

// The parent owns the label. An ampersand in the text marks the shortcut letter, which works only
// once the caller gives the label a buddy.
QLabel* NewLabel(QWidget* parent, const char* name, const char* text, bool bold) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

}  // namespace

void SetDocumentTemplatePicker(TDocumentTemplatePicker picker) { Picker() = std::move(picker); }

std::string PickDocumentTemplate(bool saveMode) {
  // An installed picker replaces the window completely: the library form is not even created, and
  // the picker's result is returned unchanged.
  if (Picker()) return Picker()(saveMode);
  auto library = CreateForm<TFormLibraryDocuments>();
  if (!library->Execute(2, saveMode)) return {};
  return library->GetSelectedDocumentXML();
}

// Passed to FProperties in the constructor, so the model gets its templates through this function
// rather than holding a server reference itself.
TXMLNode RequestDocumentTemplate(const std::string& request) {
  std::string reply;
  GQuarnelServer->SendRequest(request, false, reply);
  return GQuarnelServer->ParseReply(reply);
}

TFormDocumentProperties::TFormDocumentProperties(QWidget* owner)
    : TQuarnelForm(owner), FProperties(RequestDocumentTemplate) {
  SetName("FormDocumentProperties");
  SetCaption(SCaptionDocumentProperties);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new TPanel(this, "PanelHeader");
  // Without the fill, the panel would not paint the white set in its palette below.
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(16, 10, 16, 10);
  LabelHeader = NewLabel(header, "LabelHeader", "Document Properties", true);
  LabelHeaderText = NewLabel(header, "LabelHeaderText",
                            "Select the template to use and specify the name of the document and a brief description.",
                            false);
  LabelHeaderText->setWordWrap(true);
  headerLayout->addWidget(LabelHeader);
  headerLayout->addWidget(LabelHeaderText);
  layout->addWidget(header);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);

  auto* body = new TPanel(this, "PanelBody");
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->setVerticalSpacing(6);
  // The row counter advances on the last widget of each line, so label and box share a row.
  // Traced: heading 0, template 1, spacer 2, heading 3, name 4, title 5, description 6.
  int row = 0;
  LabelSelectTemplate = NewLabel(body, "LabelSelectTemplate", "Select a Document Template", true);
  grid->addWidget(LabelSelectTemplate, row++, 0, 1, 3);
  auto* templateLabel = NewLabel(body, "LabelTemplateName", "&Template:", false);
  EditTemplateName = new QLineEdit(body);
  EditTemplateName->setObjectName("EditTemplateName");
  // Read-only to the user, but setText still works, so the text comes only from the model through
  // ShowValues.
  EditTemplateName->setReadOnly(true);
  templateLabel->setBuddy(EditTemplateName);
  ButtonTemplateName = new TButton(body, "ButtonTemplateName", "...");
  ButtonTemplateName->setFixedWidth(32);
  grid->addWidget(templateLabel, row, 0);
  grid->addWidget(EditTemplateName, row, 1);
  grid->addWidget(ButtonTemplateName, row++, 2);
  grid->setRowMinimumHeight(row++, 8);
  LabelDocumentInformation = NewLabel(body, "LabelDocumentInformation", "Document Information", true);
  grid->addWidget(LabelDocumentInformation, row++, 0, 1, 3);
  auto* nameLabel = NewLabel(body, "LabelName", "&Name:", false);
  EditName = new QLineEdit(body);
  EditName->setObjectName("EditName");
  EditName->setToolTip("The name of the document");
  nameLabel->setBuddy(EditName);
  grid->addWidget(nameLabel, row, 0);
  grid->addWidget(EditName, row++, 1, 1, 2);
  auto* titleLabel = NewLabel(body, "LabelTitle", "&Title:", false);
  EditTitle = new QLineEdit(body);
  EditTitle->setObjectName("EditTitle");
  EditTitle->setToolTip("The title of the document, which appears on the cover page");
  titleLabel->setBuddy(EditTitle);
  grid->addWidget(titleLabel, row, 0);
  grid->addWidget(EditTitle, row++, 1, 1, 2);
  auto* descriptionLabel = NewLabel(body, "LabelDescription", "&Description:", false);
  MemoDescription = new QPlainTextEdit(body);
  MemoDescription->setObjectName("MemoDescription");
  MemoDescription->setMinimumHeight(90);
  descriptionLabel->setBuddy(MemoDescription);
  grid->addWidget(descriptionLabel, row, 0, Qt::AlignTop);
  grid->addWidget(MemoDescription, row++, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  layout->addWidget(body, 1);

  auto* line2 = new QFrame(this);
  line2->setFrameShape(QFrame::HLine);
  layout->addWidget(line2);
  auto* buttons = new TPanel(this, "PanelButtons");
  auto* buttonLayout = new QHBoxLayout(buttons);
  buttonLayout->setContentsMargins(12, 8, 12, 8);
  ButtonBack = new TButton(buttons, "ButtonBack", "< Back");
  ButtonBack->setEnabled(false);
  // Finish gets no modal result of its own, unlike Cancel: ActionFinishExecute must check the name
  // before it lets the dialog close.
  ButtonFinish = new TButton(buttons, "ButtonFinish", "Finish");
  ButtonFinish->SetDefault(true);
  ButtonCancel = new TButton(buttons, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  ButtonHelp = new TButton(buttons, "ButtonHelp", "Help");
  buttonLayout->addStretch(1);
  for (TButton* button : {ButtonBack, ButtonFinish, ButtonCancel, ButtonHelp}) buttonLayout->addWidget(button);
  layout->addWidget(buttons);

  ActionList = new TActionList(this, "ActionList");
  ActionFinish = ActionList->AddAction("ActionFinish", "Finish");
  ActionHelp = ActionList->AddAction("ActionHelp", "Help");
  ActionFinish->OnUpdate = [this](TAction*) { ActionFinishUpdate(); };
  ActionFinish->OnExecute = [this](TAction*) { ActionFinishExecute(); };
  ActionHelp->OnExecute = [](TAction*) { ShowFormHelp(HelpContextDocumentProperties); };
  ButtonFinish->OnClick = [this](TButton*) { SafeCall(this, [this] { ActionFinish->Execute(); }); };
  ButtonHelp->OnClick = [this](TButton*) { SafeCall(this, [this] { ActionHelp->Execute(); }); };
  ButtonTemplateName->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonTemplateNameClick(); }); };
  // Connected last because the handler uses ActionFinish and ButtonFinish, which must exist by
  // then. The signal also fires when setText changes a box from code.
  connect(EditName, &QLineEdit::textChanged, this, [this] { ActionFinishUpdate(); });
  connect(EditTemplateName, &QLineEdit::textChanged, this, [this] { ActionFinishUpdate(); });
  resize(480, 440);
}

TFormDocumentProperties::~TFormDocumentProperties() = default;

bool TFormDocumentProperties::Execute(const std::string& documentXml) {
  LoadDocumentXML(documentXml);
  return ShowModal() == mrOk;
}

void TFormDocumentProperties::LoadDocumentXML(const std::string& documentXml) {
  FProperties.LoadDocumentXML(documentXml);
  ShowValues();
}

// Reads the boxes whether or not Finish was pressed, so after a cancel it would still return the
// edits; the result of Execute tells the two apart. The name is not checked here.
std::string TFormDocumentProperties::GetDocumentXML() {
  ReadValues();
  return FProperties.GetDocumentXML();
}

void TFormDocumentProperties::ShowValues() {
  EditTemplateName->setText(QString::fromStdString(FProperties.TemplateName));
  EditName->setText(QString::fromStdString(FProperties.Name));
  EditTitle->setText(QString::fromStdString(FProperties.Title));
  MemoDescription->setPlainText(QString::fromStdString(FProperties.Description));
  // Called explicitly because setText sends no signal when the text stays the same: loading empty
  // values into a new dialog would otherwise leave Finish in its initial state.
  ActionFinishUpdate();
}

void TFormDocumentProperties::ReadValues() {
  FProperties.TemplateName = EditTemplateName->text().toStdString();
  FProperties.Name = EditName->text().toStdString();
  FProperties.Title = EditTitle->text().toStdString();
  FProperties.Description = MemoDescription->toPlainText().toStdString();
}

void TFormDocumentProperties::ButtonTemplateNameClick() {
  const std::string chosen = PickDocumentTemplate(false);
  // A cancelled pick leaves both the model and the boxes untouched.
  if (chosen.empty()) return;
  // Must come before ChooseTemplate and ShowValues. If the user has typed a name since loading,
  // the model still holds the old one, and ShowValues would write that over the typed text.
  ReadValues();
  FProperties.ChooseTemplate(LoadXML(chosen));
  ShowValues();
}

// Title and description may stay empty. The button is set along with the action because it is tied
// to it only through its click handler.
void TFormDocumentProperties::ActionFinishUpdate() {
  const bool enabled = !EditTemplateName->text().isEmpty() && !EditName->text().isEmpty();
  ActionFinish->SetEnabled(enabled);
  ButtonFinish->setEnabled(enabled);
}

void TFormDocumentProperties::ActionFinishExecute() {
  // Brings the model up to date, so the check below sees the name as typed.
  ReadValues();
  if (TDocumentProperties::HasInvalidNameChar(FProperties.Name)) {
    // Focus moves before the throw, since nothing after it runs. The modal result stays unset, so
    // the dialog remains open for the name to be corrected.
    EditName->setFocus();
    throw EQuarnelError(TDocumentProperties::InvalidCharsMessage());
  }
  SetModalResult(mrOk);
}
