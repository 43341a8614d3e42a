/*
 * Edits one text style in a modal window and leaves the caller's object untouched. Load copies the
 * given style into FStyle and fills the controls from it, UpdateControlStates keeps the font and
 * size edits in step with their check boxes, and ButtonOKClick carries the controls back into
 * FStyle and validates it. When that succeeds the window closes with mrOk, and the caller reads
 * the result through Style().
 */
#include "client/contractdocs/ui/UnitFormTextStyleProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "client/contractdocs/ui/UnitScreenFonts.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// An edit that is off shows the button face; one that is on the window's colours.
void PaintSwitched(QWidget* control, bool on) {
  control->setEnabled(on);
  control->setStyleSheet(on ? QString() : QStringLiteral("background-color: palette(button); color: palette(button-text);"));
}

}  // namespace

TFormTextStyleProperties::TFormTextStyleProperties(QWidget* owner) : TForm(owner) {
  SetName("FormTextStyleProperties");
  SetCaption("Text Style");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  auto* nameLabel = new QLabel("&Style Name:", this);
  EditStyleName = new QLineEdit(this);
  EditStyleName->setObjectName("EditStyleName");
  nameLabel->setBuddy(EditStyleName);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(EditStyleName, 0, 1);
  CheckBoxFontName = new QCheckBox("Font &Name:", this);
  CheckBoxFontName->setObjectName("CheckBoxFontName");
  ComboBoxFontName = new QComboBox(this);
  ComboBoxFontName->setObjectName("ComboBoxFontName");
  for (const std::string& font : ScreenFontNames()) ComboBoxFontName->addItem(QString::fromStdString(font));
  grid->addWidget(CheckBoxFontName, 1, 0);
  grid->addWidget(ComboBoxFontName, 1, 1);
  CheckBoxFontSize = new QCheckBox("Font &Size:", this);
  CheckBoxFontSize->setObjectName("CheckBoxFontSize");
  EditFontSize = new TSpinEdit(this);
  EditFontSize->setObjectName("EditFontSize");
  // OK can store a size from 1 to 128; the -1 that marks an absent size lies outside this range
  // and cannot be typed.
  EditFontSize->setRange(1, 128);
  grid->addWidget(CheckBoxFontSize, 2, 0);
  grid->addWidget(EditFontSize, 2, 1);
  layout->addLayout(grid);
  auto* styles = new QHBoxLayout();
  CheckBoxBold = new QCheckBox("&Bold", this);
  CheckBoxBold->setObjectName("CheckBoxBold");
  CheckBoxItalic = new QCheckBox("&Italic", this);
  CheckBoxItalic->setObjectName("CheckBoxItalic");
  CheckBoxUnderline = new QCheckBox("&Underline", this);
  CheckBoxUnderline->setObjectName("CheckBoxUnderline");
  styles->addWidget(CheckBoxBold);
  styles->addWidget(CheckBoxItalic);
  styles->addWidget(CheckBoxUnderline);
  styles->addStretch(1);
  layout->addLayout(styles);
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  // toggled also fires when Load calls setChecked, so the edits follow the boxes whether the user
  // or the code changes them.
  connect(CheckBoxFontName, &QCheckBox::toggled, this, [this] { UpdateControlStates(); });
  connect(CheckBoxFontSize, &QCheckBox::toggled, this, [this] { UpdateControlStates(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (ButtonOKClick()) SetModalResult(mrOk);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(360, 180);
}

void TFormTextStyleProperties::Load(const TTextStyle* style) {
  FStyle = TTextStyle();
  if (style != nullptr) FStyle.Assign(*style);
  EditStyleName->setText(QString::fromStdString(FStyle.Name));
  // MatchFixedString ignores case, so a stored "arial" finds "Arial". An empty name and a font
  // missing from the list both give -1, which clears the combo box and leaves its check box off.
  const int font = FStyle.FontName.empty() ? -1 : ComboBoxFontName->findText(QString::fromStdString(FStyle.FontName), Qt::MatchFixedString);
  ComboBoxFontName->setCurrentIndex(font);
  CheckBoxFontName->setChecked(font >= 0);
  // The 12 is a starting value for a style without a size; OK ignores it unless the size box is
  // checked.
  EditFontSize->setValue(FStyle.HasSize() ? FStyle.Size : 12);
  CheckBoxFontSize->setChecked(FStyle.HasSize());
  CheckBoxBold->setChecked(FStyle.IsBold());
  CheckBoxItalic->setChecked(FStyle.IsItalic());
  CheckBoxUnderline->setChecked(FStyle.IsUnderline());
  // toggled is silent when a box keeps its state, so without this call a first Load of a style
  // with no font would leave the combo box enabled.
  UpdateControlStates();
}

bool TFormTextStyleProperties::Execute(const TTextStyle* style) {
  Load(style);
  return ShowModal() == mrOk;
}

void TFormTextStyleProperties::UpdateControlStates() {
  PaintSwitched(ComboBoxFontName, CheckBoxFontName->isChecked());
  PaintSwitched(EditFontSize, CheckBoxFontSize->isChecked());
}

bool TFormTextStyleProperties::ButtonOKClick() {
  FStyle.Name = EditStyleName->text().toStdString();
  // The index test covers a checked box with no font picked, which is stored as an empty name.
  FStyle.FontName = CheckBoxFontName->isChecked() && ComboBoxFontName->currentIndex() >= 0
                        ? ComboBoxFontName->currentText().toStdString()
                        : std::string();
  FStyle.Size = CheckBoxFontSize->isChecked() ? EditFontSize->value() : -1;
  FStyle.Styles = (CheckBoxBold->isChecked() ? tsBold : 0) | (CheckBoxItalic->isChecked() ? tsItalic : 0) |
                  (CheckBoxUnderline->isChecked() ? tsUnderline : 0);
  // FStyle already holds the new values here, even if Validate throws, so the caller may rely on
  // Style() only after Execute returned true.
  try {
    FStyle.Validate();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}
