/*
 * Edits one global field in a modal dialog. The field itself lives in a TEmailGlobalFieldEditor,
 * and the widgets only mirror it: Load creates that object and fills the text boxes, each change
 * handler pushes the new value into it, and UpdateControls then reads level, required and enabled
 * states back. FLoading separates changes made by code from those made by the user. The caller
 * runs Execute and, when it returns true, collects the outcome with GetFieldXML.
 */
#include "client/documents/ui/UnitFormEmailGlobalFieldEditor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/documents/ui/UnitFormEmailGlobalFields.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"


TFormEmailGlobalFieldEditor::TFormEmailGlobalFieldEditor(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormEmailGlobalFieldEditor");
  SetCaption("Global Field Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  auto* access = new QGroupBox("Access", this);
  auto* accessLayout = new QVBoxLayout(access);
  RadioButtonSubdomain = new QRadioButton(QString::fromStdString(SCaptionSubdomainLevel), access);
  RadioButtonSubdomain->setObjectName("RadioButtonSubdomain");
  CheckBoxRequired = new QCheckBox("This field is &required", access);
  CheckBoxRequired->setObjectName("CheckBoxRequired");
  RadioButtonPrivate = new QRadioButton(QString::fromStdString(SCaptionPrivateLevel), access);
  RadioButtonPrivate->setObjectName("RadioButtonPrivate");
  accessLayout->addWidget(RadioButtonSubdomain);
  auto* indent = new QHBoxLayout();
  indent->addSpacing(20);
  indent->addWidget(CheckBoxRequired);
  accessLayout->addLayout(indent);
  accessLayout->addWidget(RadioButtonPrivate);
  layout->addWidget(access);
  LabelName = new QLabel("Field &name:", this);
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  // QLineEdit applies this limit to setText as well as to typing, so a longer loaded name is shown
  // cut to 50 characters; the name in FEditor is not touched by that, since Load sets the text
  // under FLoading.
  EditName->setMaxLength(50);
  LabelName->setBuddy(EditName);
  LabelValue = new QLabel("Field &value:", this);
  MemoValue = new QPlainTextEdit(this);
  MemoValue->setObjectName("MemoValue");
  MemoValue->setMinimumSize(360, 120);
  LabelValue->setBuddy(MemoValue);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelName, EditName, LabelValue, MemoValue}) layout->addWidget(w);
  layout->addLayout(GlobalFieldDialogButtons(this, ButtonFinish, ButtonCancel, ButtonHelp, [this] { ButtonFinishClick(); }));

  // toggled fires for the button going off as well as for the one going on. Dropping the off
  // signal makes one click set the level once: 0 here, 2 for the private button.
  connect(RadioButtonSubdomain, &QRadioButton::toggled, this, [this](bool on) {
    if (FLoading || !on) return;
    FEditor->SetLevel(0);
    UpdateControls();
  });
  connect(RadioButtonPrivate, &QRadioButton::toggled, this, [this](bool on) {
    if (FLoading || !on) return;
    FEditor->SetLevel(2);
    UpdateControls();
  });
  connect(CheckBoxRequired, &QCheckBox::toggled, this, [this](bool on) {
    if (FLoading) return;
    FEditor->SetRequired(on);
    UpdateControls();
  });
  connect(EditName, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (FLoading) return;
    FEditor->SetName(text.toStdString());
    UpdateControls();
  });
  connect(MemoValue, &QPlainTextEdit::textChanged, this, [this] {
    if (FLoading) return;
    // The memo separates lines with "\n" while the field value is kept with "\r\n", so "a\nb" is
    // stored as "a\r\nb". Load applies the reverse replacement before showing the value.
    FEditor->SetValue(StringReplace(MemoValue->toPlainText().toStdString(), "\n", "\r\n", rfReplaceAll));
    UpdateControls();
  });
}

TFormEmailGlobalFieldEditor::~TFormEmailGlobalFieldEditor() = default;

// Replaces any earlier editor object, so its unsaved state is dropped. The permission is read
// once, here, and stays fixed for this object.
void TFormEmailGlobalFieldEditor::Load(const std::string& fieldXml, const TXMLNode& listNode) {
  FEditor = std::make_unique<TEmailGlobalFieldEditor>(fieldXml, listNode,
                                                      HasSubdomainPermission(PermissionSubdomainGlobalFields));
  // Setting the texts fires textChanged; without the flag the handlers would write the loaded name
  // and value back into FEditor as if the user had typed them.
  FLoading = true;
  EditName->setText(QString::fromStdString(FEditor->Name()));
  MemoValue->setPlainText(QString::fromStdString(StringReplace(FEditor->Value(), "\r\n", "\n", rfReplaceAll)));
  FLoading = false;
  UpdateControls();
}

bool TFormEmailGlobalFieldEditor::Execute(const std::string& fieldXml, const TXMLNode& listNode) {
  Load(fieldXml, listNode);
  return ShowModal() == mrOk;
}

// Needs a previous Load or Execute, because FEditor is null until then.
std::string TFormEmailGlobalFieldEditor::GetFieldXML() const { return FEditor->GetFieldXML(); }

// Raises the same flag, since setChecked fires toggled and would otherwise call the setters and
// this method again. It ends by clearing FLoading rather than restoring it, so a caller must
// finish its own guarded section first, as Load does.
void TFormEmailGlobalFieldEditor::UpdateControls() {
  FLoading = true;
  RadioButtonSubdomain->setChecked(FEditor->Level() == 0);
  RadioButtonPrivate->setChecked(FEditor->Level() == 2);
  RadioButtonSubdomain->setEnabled(FEditor->AccessEnabled());
  RadioButtonPrivate->setEnabled(FEditor->AccessEnabled());
  CheckBoxRequired->setChecked(FEditor->Required());
  CheckBoxRequired->setEnabled(FEditor->RequiredEnabled());
  ButtonFinish->setEnabled(FEditor->Modified());
  FLoading = false;
}

// On a validation error the focus goes to the name and the exception passes on to the caller; the
// modal result stays unset, so the dialog does not end as accepted.
void TFormEmailGlobalFieldEditor::ButtonFinishClick() {
  try {
    FEditor->Validate();
  } catch (const EEmailGlobalFieldError&) {
    EditName->setFocus();
    throw;
  }
  SetModalResult(mrOk);
}

// An accepted dialog closes with no further question. Otherwise the editor object decides, and its
// validation error is shown here and keeps the window open instead of leaving this method.
void TFormEmailGlobalFieldEditor::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk || !FEditor) return;
  bool ok = false;
  try {
    canClose = FEditor->CloseQuery(ok);
  } catch (const EEmailGlobalFieldError& error) {
    EditName->setFocus();
    canClose = false;
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  // The query can end in acceptance; the result then becomes mrOk, so Execute returns true just as
  // after Finish.
  if (ok) SetModalResult(mrOk);
}
