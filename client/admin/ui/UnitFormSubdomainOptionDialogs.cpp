/*
 * Runs four small modal dialogs over one shared frame, each turning an element's XML text into
 * controls and back. Execute keeps the text it is given, lets the derived class fill its controls
 * through LoadFields, and shows the window. Edits report through SetChanged, which decides with
 * UpdateFinish whether Finish can be pressed. Finish calls SaveFields with the original text and
 * stores the outcome for GetXML, so a caller reads GetXML after Execute has returned true. The
 * combo boxes exchange bare indexes with the property structures, which makes the order of their
 * items part of the data.
 */
#include "client/admin/ui/UnitFormSubdomainOptionDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The item order is the stored value: LoadFields and SaveFields pass the index straight through,
// so 0 is Required, 1 Optional and 2 Disabled. Reordering or inserting items would change the
// meaning of saved classes.
QComboBox* SettingCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->addItems({"Required", "Optional", "Disabled"});
  return combo;
}

// The edit refuses input beyond 255 characters, so a longer pasted name is cut at that length
// before SaveFields reads it.
QLineEdit* NameEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName("EditName");
  edit->setMaxLength(255);
  return edit;
}

QPlainTextEdit* DescriptionMemo(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName("MemoDescription");
  return memo;
}

// The memo's lines joined with CR LF, as the stored description expects them.
std::string MemoText(const QPlainTextEdit* memo) {
  // Qt returns the lines separated by a bare LF, so "a\nb" becomes "a\r\nb". SetMemoText does the
  // reverse on loading; the two must stay a pair, or a description would change merely by being
  // opened and saved.
  return memo->toPlainText().replace("\n", "\r\n").toStdString();
}

// Folds each CR LF into the single LF Qt uses for a line break: a stored "a\r\nb" is shown as two
// lines and comes back from MemoText as "a\r\nb".
void SetMemoText(QPlainTextEdit* memo, const std::string& text) {
  memo->setPlainText(Q(text).replace("\r\n", "\n"));
}

}  // namespace

// ---- The shared frame -------------------------------------------------------------------------------

TFormSubdomainElementDialog::TFormSubdomainElementDialog(QWidget* owner, const char* name, const char* caption,
                                                         const char* title, const char* description, int helpContext)
    : TQuarnelForm(owner), FHelpContext(helpContext) {
  // Only the frame is built here. The derived class creates its controls after this constructor
  // has run, which is why LoadFields is left to Execute and not called from here.
  SetName(name);
  SetCaption(caption);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  auto* header = new QWidget(this);
  // A child widget does not paint its own background by default, so without this the white set in
  // the palette below would not show.
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  LabelTitle = new QLabel(QString::fromUtf8(title), header);
  QFont bold = LabelTitle->font();
  bold.setBold(true);
  LabelTitle->setFont(bold);
  LabelDescription = new QLabel(QString::fromUtf8(description), header);
  LabelDescription->setWordWrap(true);
  headerLayout->addWidget(LabelTitle);
  headerLayout->addWidget(LabelDescription);
  layout->addWidget(header);
  // Left empty for the derived constructors, which add their controls to it. It already sits
  // between header and buttons and takes the spare height through its stretch of 1.
  Body = new QVBoxLayout();
  layout->addLayout(Body, 1);
  auto* buttons = new QHBoxLayout();
  ButtonHelp = new TButton(this);
  ButtonHelp->setText("&Help");
  ButtonFinish = new TButton(this);
  ButtonFinish->setObjectName("ButtonFinish");
  ButtonFinish->setText("Finish");
  // Enter in a single-line field presses Finish, so it takes the same route as a click.
  ButtonFinish->setDefault(true);
  ButtonCancel = new TButton(this);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonCancel->setText("Cancel");
  buttons->addWidget(ButtonHelp);
  buttons->addStretch();
  buttons->addWidget(ButtonFinish);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  // A help context of 0 means the dialog has no topic of its own, and the button is hidden. A
  // derived class may show it again, as the project status dialog does.
  ButtonHelp->setVisible(helpContext != 0);
  connect(ButtonHelp, &QPushButton::clicked, this, [this] { ShowFormHelp(FHelpContext); });
  connect(ButtonFinish, &QPushButton::clicked, this, [this] { ButtonFinishClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Connected to the edit signals of the controls. Those signals also fire when LoadFields sets
// values, and FLoading keeps such calls from counting as edits. The flag is not taken back when
// the user restores the old text; it is cleared by the next Execute.
void TFormSubdomainElementDialog::SetChanged() {
  if (FLoading) return;
  FChanged = true;
  UpdateFinish();
}

// A dialog that opts out through UsesChangedFlag has Finish enabled throughout. For the others the
// name counts as well as the flag, so this has to run again on each edit and not just on the first
// one.
void TFormSubdomainElementDialog::UpdateFinish() {
  ButtonFinish->setEnabled(!UsesChangedFlag() || PropertiesFinishEnabled(FChanged, NameText()));
}

// The order matters: the flag is cleared after LoadFields, and UpdateFinish comes last because it
// reads the name from a control that has just been filled. The text is kept in FXml, since
// SaveFields needs the original element as well as the new values.
bool TFormSubdomainElementDialog::Execute(const std::string& xml) {
  FXml = xml;
  FLoading = true;
  LoadFields(xml);
  FLoading = false;
  FChanged = false;
  UpdateFinish();
  return ShowModal() == mrOk;
}

void TFormSubdomainElementDialog::ButtonFinishClick() {
  // The method is public and can be called without the button, so the enabled state is tested here
  // too.
  if (!ButtonFinish->isEnabled()) return;
  try {
    // FResult is assigned only when SaveFields returns. If it raises, the message is shown, the
    // earlier result stays and the dialog remains open with the user's input.
    FResult = SaveFields(FXml);
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  SetModalResult(mrOk);
}

// ---- Class ----------------------------------------------------------------------------------------------

TFormSubdomainClassProperties::TFormSubdomainClassProperties(QWidget* owner)
    : TFormSubdomainElementDialog(owner, "FormSubdomainClassProperties", "Subdomain Class Properties", "Subdomain Class",
                                  "Create and edit classes to categorize your project administrators, bidders, and "
                                  "projects.  Name the class and specify how it applies to users and projects.",
                                  2600) {
  auto* form = new QFormLayout();
  EditName = NameEdit(this);
  MemoDescription = DescriptionMemo(this);
  form->addRow("&Name:", EditName);
  form->addRow("&Description:", MemoDescription);
  Body->addLayout(form);
  auto* group = new QGroupBox("Applies To", this);
  auto* applies = new QFormLayout(group);
  ComboBoxAdminSetting = SettingCombo(group, "ComboBoxAdminSetting");
  ComboBoxBidderSetting = SettingCombo(group, "ComboBoxBidderSetting");
  ComboBoxEventSetting = SettingCombo(group, "ComboBoxEventSetting");
  applies->addRow("&Administrators:", ComboBoxAdminSetting);
  applies->addRow("&Bidders:", ComboBoxBidderSetting);
  applies->addRow("&Projects:", ComboBoxEventSetting);
  Body->addWidget(group);
  // Connected once all controls exist, because SetChanged leads to NameText, which reads EditName.
  connect(EditName, &QLineEdit::textChanged, this, [this] { SetChanged(); });
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] { SetChanged(); });
  for (QComboBox* combo : {ComboBoxAdminSetting, ComboBoxBidderSetting, ComboBoxEventSetting})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { SetChanged(); });
}

// A new class takes the same path with an empty text, so its starting values come from
// LoadClassProperties and not from the dialog. The settings select combo items by position, 0 to
// 2.
void TFormSubdomainClassProperties::LoadFields(const std::string& xml) {
  const TClassProperties properties = LoadClassProperties(xml);
  EditName->setText(Q(properties.Name));
  SetMemoText(MemoDescription, properties.Description);
  ComboBoxAdminSetting->setCurrentIndex(properties.AdminSetting);
  ComboBoxBidderSetting->setCurrentIndex(properties.BidderSetting);
  ComboBoxEventSetting->setCurrentIndex(properties.EventSetting);
}

// The values travel in a fresh structure, while the original text goes along as the element they
// are applied to. The combo indexes are stored as they are; see SettingCombo for their order.
std::string TFormSubdomainClassProperties::SaveFields(const std::string& xml) {
  TClassProperties properties;
  properties.Name = EditName->text().toStdString();
  properties.Description = MemoText(MemoDescription);
  properties.AdminSetting = ComboBoxAdminSetting->currentIndex();
  properties.BidderSetting = ComboBoxBidderSetting->currentIndex();
  properties.EventSetting = ComboBoxEventSetting->currentIndex();
  return ClassPropertiesXml(xml, properties);
}

// Asked by UpdateFinish on each edit. Without this override the base class would answer "x", and
// an empty name would look like a filled one.
std::string TFormSubdomainClassProperties::NameText() const { return EditName->text().toStdString(); }

// ---- Category -------------------------------------------------------------------------------------------

TFormSubdomainCategoryProperties::TFormSubdomainCategoryProperties(QWidget* owner)
    : TFormSubdomainElementDialog(owner, "FormSubdomainCategoryProperties", "Subdomain Category Properties",
                                  "Subdomain Category",
                                  "Create and edit a subdomain category as a member of the class.  Categories your "
                                  "sponsors, bidders, and projects as members of these categories.",
                                  0) {
  auto* form = new QFormLayout();
  EditName = NameEdit(this);
  MemoDescription = DescriptionMemo(this);
  form->addRow("&Name:", EditName);
  form->addRow("&Description:", MemoDescription);
  Body->addLayout(form);
  connect(EditName, &QLineEdit::textChanged, this, [this] { SetChanged(); });
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] { SetChanged(); });
}

void TFormSubdomainCategoryProperties::LoadFields(const std::string& xml) {
  const TCategoryProperties properties = LoadCategoryProperties(xml);
  EditName->setText(Q(properties.Name));
  SetMemoText(MemoDescription, properties.Description);
}

std::string TFormSubdomainCategoryProperties::SaveFields(const std::string& xml) {
  // The braces fill the structure by position, so name and description must stay in the order in
  // which TCategoryProperties declares them.
  return CategoryPropertiesXml(xml, {EditName->text().toStdString(), MemoText(MemoDescription)});
}

std::string TFormSubdomainCategoryProperties::NameText() const { return EditName->text().toStdString(); }

// ---- Status ---------------------------------------------------------------------------------------------

TFormEventStatusProperties::TFormEventStatusProperties(QWidget* owner)
    : TFormSubdomainElementDialog(owner, "FormEventStatusProperties", "Project Status Properties", "Project Statuses",
                                  "Edit the specified status by giving it a name, determining if this status is "
                                  "available when the project has been published, and determining if this status "
                                  "denotes a closed project.",
                                  0) {
  auto* form = new QFormLayout();
  EditName = NameEdit(this);
  form->addRow("&Name:", EditName);
  Body->addLayout(form);
  CheckBoxIsPublished = new QCheckBox("Published:  The project has been made public to the bidders", this);
  CheckBoxIsClosed = new QCheckBox("Closed: There is no additional work being done on the project", this);
  Body->addWidget(CheckBoxIsPublished);
  Body->addWidget(CheckBoxIsClosed);
  // The context of 0 passed to the frame has hidden this button, so it is shown again here. The
  // frame's own click handler must then be removed, or one click would ask for topic 0 as well as
  // open the help contents.
  ButtonHelp->setVisible(true);
  disconnect(ButtonHelp, nullptr, this, nullptr);
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpContents(); });
  connect(EditName, &QLineEdit::textChanged, this, [this] { SetChanged(); });
  connect(CheckBoxIsPublished, &QCheckBox::toggled, this, [this] { SetChanged(); });
  connect(CheckBoxIsClosed, &QCheckBox::toggled, this, [this] { SetChanged(); });
}

void TFormEventStatusProperties::LoadFields(const std::string& xml) {
  const TStatusProperties properties = LoadStatusProperties(xml);
  EditName->setText(Q(properties.Name));
  CheckBoxIsPublished->setChecked(properties.Published);
  CheckBoxIsClosed->setChecked(properties.Closed);
}

std::string TFormEventStatusProperties::SaveFields(const std::string& xml) {
  // Filled by position: name, published, closed. The last two are both flags, so swapping them
  // would still compile and would store each under the other's meaning.
  return StatusPropertiesXml(
      xml, {EditName->text().toStdString(), CheckBoxIsPublished->isChecked(), CheckBoxIsClosed->isChecked()});
}

std::string TFormEventStatusProperties::NameText() const { return EditName->text().toStdString(); }

// ---- Advanced password settings ------------------------------------------------------------------------

TFormAdvancedPasswordSettings::TFormAdvancedPasswordSettings(QWidget* owner)
    : TFormSubdomainElementDialog(owner, "FormAdvancedPasswordSettings", "Advanced Password Settings",
                                  "Advanced Password Settings",
                                  "This window allows you to change the advanced password settings for this domain.",
                                  2057) {
  // No control is connected to SetChanged here: this dialog opts out of the changed flag, so
  // Finish is available at once and Changed stays false even after edits.
  auto* form = new QFormLayout();
  SpinEditPasswordMinimumLength = new TSpinEdit(this);
  // The range also applies to loaded values: a stored minimum length of 3 would be shown as 5, and
  // written back as 5 on Finish. The history below is held to at least 1 in the same way.
  SpinEditPasswordMinimumLength->setRange(5, 9999);
  SpinEditPasswordHistory = new TSpinEdit(this);
  SpinEditPasswordHistory->setRange(1, 9999);
  CheckBoxSOX = new QCheckBox("Enable SOX Complexity", this);
  auto* soxLabel = new QLabel(
      "Select whether or not to enforce the Sarbanes Oxley password complexity which requires that a password has 3 "
      "of the following 4 character types present: uppercase, lowercase, numeric, special character.",
      this);
  soxLabel->setWordWrap(true);
  // Both generation boxes stay empty until LoadFields adds their translated items.
  ComboBoxUsernameGenerationType = new QComboBox(this);
  ComboBoxPasswordGenerationType = new QComboBox(this);
  form->addRow("Minimum Password Length", SpinEditPasswordMinimumLength);
  form->addRow("Password History", SpinEditPasswordHistory);
  form->addRow(CheckBoxSOX);
  form->addRow(soxLabel);
  form->addRow("User name generation", ComboBoxUsernameGenerationType);
  form->addRow("Password generation", ComboBoxPasswordGenerationType);
  Body->addLayout(form);
}

// The items are cleared first so that a second Execute does not list them twice, and added before
// the stored indexes are set, since an index set on an empty box selects nothing. Their order is
// the stored value: 1 is the e-mail address for user names, and 2 is random alphanumeric for
// passwords.
void TFormAdvancedPasswordSettings::LoadFields(const std::string& xml) {
  const auto text = [](const char* literal) { return Q(::Translate("TFormAdvancedPasswordSettings", literal)); };
  ComboBoxUsernameGenerationType->clear();
  ComboBoxUsernameGenerationType->addItem(text("_CUsernameGenerationTypes|First character of first name plus last name"));
  ComboBoxUsernameGenerationType->addItem(text("_CUsernameGenerationTypes|E-mail Address"));
  ComboBoxPasswordGenerationType->clear();
  ComboBoxPasswordGenerationType->addItem(text("_CPasswordGenerationTypes|Word-Number Combination"));
  ComboBoxPasswordGenerationType->addItem(text("_CPasswordGenerationTypes|Two Words and Number Combination"));
  ComboBoxPasswordGenerationType->addItem(text("_CPasswordGenerationTypes|Random Alphanumeric"));
  const TAdvancedPasswordSettings settings = LoadAdvancedPasswordSettings(xml);
  SpinEditPasswordMinimumLength->setValue(settings.MinimumLength);
  SpinEditPasswordHistory->setValue(settings.History);
  CheckBoxSOX->setChecked(settings.Sox);
  ComboBoxUsernameGenerationType->setCurrentIndex(settings.UserNameGenerationType);
  ComboBoxPasswordGenerationType->setCurrentIndex(settings.PasswordGenerationType);
}

// The caller passes the whole options document as xml, and the text returned here is handed on to
// ApplyAdvancedPasswordSettings. Both generation types are saved as item positions, so they depend
// on the order used in LoadFields.
std::string TFormAdvancedPasswordSettings::SaveFields(const std::string& xml) {
  TAdvancedPasswordSettings settings;
  settings.MinimumLength = SpinEditPasswordMinimumLength->value();
  settings.History = SpinEditPasswordHistory->value();
  settings.Sox = CheckBoxSOX->isChecked();
  settings.UserNameGenerationType = ComboBoxUsernameGenerationType->currentIndex();
  settings.PasswordGenerationType = ComboBoxPasswordGenerationType->currentIndex();
  return AdvancedPasswordSettingsXml(xml, settings);
}
