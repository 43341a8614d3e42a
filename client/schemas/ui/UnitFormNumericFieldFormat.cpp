/*
 * Edits one numeric display format, keeping the input boxes and the FFormat model in step.
 * LoadFormat pours a parsed format into the boxes; from then on an edit runs through Changed,
 * which reads the boxes back, redraws the preview and refreshes the OK action. FLoading guards
 * this loop: while it is set, signals caused by filling the boxes from code are ignored. Execute
 * loads before it shows the form, and GetXml reads the boxes once more before it writes the
 * result.
 */
#include "client/schemas/ui/UnitFormNumericFieldFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/schemas/ui/UnitSchemaDialogParts.h"
#include "client/shell/ui/UnitQuarnelContractManagementUtilities.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption, bool required = false) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  if (required) label->setStyleSheet("color: red;");
  return label;
}

// The model keeps CRLF line ends while the memo works with plain LF, so "a\r\nb" is shown as
// "a\nb". ReadBoxes does the reverse.
QString Lines(const std::string& text) {
  return QString::fromStdString(text).replace("\r\n", "\n");
}

}  // namespace

TFormNumericFieldFormat::TFormNumericFieldFormat(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormNumericFieldFormat");
  SetCaption("Numeric Field Format");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(CreateDialogHeader(this, "Numeric Field Format Generator",
                                       "Use to set the perferred Numeric format for the current currency field.  "
                                       "Fields in red with an asterisk are required."));

  ActionList = new TActionList(this, "ActionList");
  // OK only closes the form. Whether it can be pressed is asked of the model, so FFormat has to
  // match the boxes before UpdateActions runs.
  ActionOK = ActionList->AddAction("ActionOK", "OK", [this](TAction*) { SetModalResult(mrOk); },
                                   [this](TAction* a) { a->SetEnabled(FFormat.OkEnabled()); });
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", [this](TAction*) { SetModalResult(mrCancel); });
  ActionHelp = ActionList->AddAction("ActionHelp", "&Help", [](TAction*) { ShowFormHelp(NumericFieldFormatHelpContext); });
  ActionXML = ActionList->AddAction("ActionXML", "XML", [this](TAction*) { ShowXmlAsTextFile("FXML", GetXml(), true); });

  auto* fields = new QGridLayout();
  fields->setContentsMargins(12, 8, 12, 4);
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  EditName->setMaxLength(255);
  EditName->setMinimumWidth(300);
  LabelName = NewLabel(this, "LabelName", "Numeric Field &Name*:", true);
  LabelName->setBuddy(EditName);
  MemoDescription = new QPlainTextEdit(this);
  MemoDescription->setObjectName("MemoDescription");
  MemoDescription->setFixedHeight(60);
  LabelDescription = NewLabel(this, "LabelDescription", "&Description:");
  LabelDescription->setBuddy(MemoDescription);
  ComboBoxExamples = new QComboBox(this);
  ComboBoxExamples->setObjectName("ComboBoxExamples");
  // Row 0 is a caption, not a format, so the examples start at row 1. ComboBoxExamplesChange and
  // LoadFormat both count on this.
  ComboBoxExamples->addItem(QString::fromStdString(TranslatedText(SClickForExamplesCaption)));
  for (const char* entry : NumericFormatExamples) ComboBoxExamples->addItem(QString::fromUtf8(entry));
  LabelExamples = NewLabel(this, "LabelExamples", "Example Formats");
  EditFilter = new QLineEdit(this);
  EditFilter->setObjectName("EditFilter");
  EditFilter->setMaxLength(255);
  LabelFilter = NewLabel(this, "LabelFilter", "Actual &Format*:", true);
  LabelFilter->setBuddy(EditFilter);
  CheckBoxEnabled = new QCheckBox("Enable Format", this);
  CheckBoxEnabled->setObjectName("CheckBoxEnabled");
  fields->addWidget(LabelName, 0, 0);
  fields->addWidget(EditName, 0, 1);
  fields->addWidget(LabelDescription, 1, 0, Qt::AlignTop);
  fields->addWidget(MemoDescription, 1, 1);
  fields->addWidget(LabelExamples, 2, 0);
  fields->addWidget(ComboBoxExamples, 2, 1);
  fields->addWidget(LabelFilter, 3, 0);
  fields->addWidget(EditFilter, 3, 1);
  fields->addWidget(CheckBoxEnabled, 4, 1);
  layout->addLayout(fields);

  auto* preview = new QGroupBox(this);
  preview->setObjectName("GroupBoxPreview");
  auto* previewLayout = new QGridLayout(preview);
  LabelBefore = NewLabel(preview, "LabelBefore", "Before Applying Formatting:");
  LabelBeforeValue = NewLabel(preview, "LabelBeforeValue", "");
  LabelAfter = NewLabel(preview, "LabelAfter", "After Applying Formatting:");
  LabelAfterValue = NewLabel(preview, "LabelAfterValue", "");
  for (QLabel* value : {LabelBeforeValue, LabelAfterValue}) {
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
  }
  previewLayout->addWidget(LabelBefore, 0, 0);
  previewLayout->addWidget(LabelBeforeValue, 0, 1);
  previewLayout->addWidget(LabelAfter, 1, 0);
  previewLayout->addWidget(LabelAfterValue, 1, 1);
  previewLayout->setColumnStretch(1, 1);
  auto* previewRow = new QHBoxLayout();
  previewRow->setContentsMargins(12, 0, 12, 4);
  previewRow->addWidget(preview);
  layout->addLayout(previewRow);

  const TDialogButtons buttons = CreateDialogButtons(this, layout, ActionOK, ActionCancel, ActionHelp, ActionXML);
  ButtonOK = buttons.OK;
  ButtonCancel = buttons.Cancel;
  ButtonHelp = buttons.Help;
  ButtonXML = buttons.XML;

  // textChanged also fires when code sets the text, which is why Changed checks FLoading. The
  // check box's clicked and the combo box's activated come only from the user.
  for (QLineEdit* edit : {EditName, EditFilter}) connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
  connect(CheckBoxEnabled, &QCheckBox::clicked, this, [this] { Changed(); });
  connect(ComboBoxExamples, qOverload<int>(&QComboBox::activated), this, [this](int index) { ComboBoxExamplesChange(index); });
}

void TFormNumericFieldFormat::LoadFormat(const std::string& xml) {
  // Loading comes before the boxes are touched, so a parse error leaves them, and FLoading, as
  // they were.
  FFormat.Load(xml);
  // Without the flag the first setText would run Changed, and ReadBoxes would overwrite the
  // freshly loaded values with what the other boxes still held.
  FLoading = true;
  EditName->setText(QString::fromStdString(FFormat.Name));
  MemoDescription->setPlainText(Lines(FFormat.Description));
  EditFilter->setText(QString::fromStdString(FFormat.Filter));
  CheckBoxEnabled->setChecked(FFormat.Enabled);
  ComboBoxExamples->setCurrentIndex(0);
  FLoading = false;
  ShowPreview();
  FFormat.Changed = false;
  ActionList->UpdateActions();
}

bool TFormNumericFieldFormat::Execute(const std::string& xml) {
  LoadFormat(xml);
  return ShowModal() == mrOk;
}

void TFormNumericFieldFormat::ReadBoxes() {
  FFormat.Name = EditName->text().toStdString();
  FFormat.Description = MemoDescription->toPlainText().replace("\n", "\r\n").toStdString();
  FFormat.Filter = EditFilter->text().toStdString();
  FFormat.Enabled = CheckBoxEnabled->isChecked();
}

void TFormNumericFieldFormat::Changed() {
  if (FLoading) return;
  // The boxes are read first, so that the preview and the OK state are worked out from the newest
  // input.
  ReadBoxes();
  FFormat.Changed = true;
  ShowPreview();
  ActionList->UpdateActions();
}

void TFormNumericFieldFormat::ShowPreview() {
  LabelBeforeValue->setText(QString::fromStdString(FFormat.BeforeText()));
  LabelAfterValue->setText(QString::fromStdString(FFormat.AfterText()));
}

void TFormNumericFieldFormat::ComboBoxExamplesChange(int index) {
  // Row 0 is the caption and -1 means no row; neither carries a format.
  if (index <= 0) return;
  ComboBoxExamples->setCurrentIndex(index);
  FFormat.ChooseExample(ComboBoxExamples->itemText(index).toStdString());
  // The chosen pattern must be in the box before Changed runs, or ReadBoxes would put the old text
  // back into the model. The signal is held off and Changed called by hand, so it runs exactly
  // once, even when the box already held the same pattern.
  FLoading = true;
  EditFilter->setText(QString::fromStdString(FFormat.Filter));
  FLoading = false;
  Changed();
}

std::string TFormNumericFieldFormat::GetXml() {
  // Picks up box changes that sent no signal, such as a check box set from code.
  ReadBoxes();
  return FFormat.GetXml();
}
