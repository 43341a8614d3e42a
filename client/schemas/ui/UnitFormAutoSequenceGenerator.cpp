/*
 * Edits one auto-sequence in a modal dialog and also starts or steps a sequence without showing
 * it. FGenerator holds the sequence, the boxes show it and FSequenceText caches its text.
 * ShowGenerator carries data from the generator to the boxes, and ReadBoxes carries it back after
 * an edit and before a step or export. FLoading mutes the text handlers while code fills the
 * boxes, and FTyping limits the count handler to changes that follow a key press. A sequence has
 * to be loaded or started before it is stepped, since each step begins by reading the boxes.
 */
#include "client/schemas/ui/UnitFormAutoSequenceGenerator.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/schemas/ui/UnitSchemaDialogParts.h"
#include "client/shell/ui/UnitQuarnelContractManagementUtilities.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  return edit;
}

// The required flag only colours the label red. The asterisk that the header text mentions is part
// of the caption passed in, so a new required field needs both.
QLabel* NewLabel(QWidget* parent, const char* name, const char* caption, QWidget* buddy, bool required = false) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  label->setBuddy(buddy);
  if (required) label->setStyleSheet("color: red;");
  return label;
}

}  // namespace

// The actions are created before the buttons because the buttons are built from them. The signals
// are connected last, once all the boxes that the handlers read exist.
TFormAutoSequenceGenerator::TFormAutoSequenceGenerator(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormAutoSequenceGenerator");
  SetCaption("Auto-Sequence Generator");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(CreateDialogHeader(this, "Auto-Sequence",
                                       "Use this window to define a unique alpha-numeric syntax for the sequence "
                                       "field.  Fields in red with an asterisk are required."));

  ActionList = new TActionList(this, "ActionList");
  // OK follows FGenerator.Changed, so a loaded sequence cannot be confirmed until something is
  // edited. Code that alters Changed has to be followed by UpdateActions for the button to follow.
  ActionOK = ActionList->AddAction("ActionOK", "OK", [this](TAction*) { SetModalResult(mrOk); },
                                   [this](TAction* a) { a->SetEnabled(FGenerator.Changed); });
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", [this](TAction*) { SetModalResult(mrCancel); });
  ActionHelp = ActionList->AddAction("ActionHelp", "&Help",
                                     [](TAction*) { ShowFormHelp(AutoSequenceGeneratorHelpContext); });
  ActionXML = ActionList->AddAction("ActionXML", "XML", [this](TAction*) {
    ShowXmlAsTextFile("FAutoSequenceXML", GetXml(), true);
  });
  ActionIncrement = ActionList->AddAction("ActionIncrement", "+", [this](TAction*) { Step(true); });
  ActionIncrement->SetHint("Increment the count by one");
  ActionDecrement = ActionList->AddAction("ActionDecrement", "-", [this](TAction*) { Step(false); });
  ActionDecrement->SetHint("Decrement the count by one");

  auto* fields = new QGridLayout();
  fields->setContentsMargins(12, 8, 12, 8);
  EditPrefix = NewEdit(this, "EditPrefix", 255);
  EditCount = NewEdit(this, "EditCount", 255);
  EditSuffix = NewEdit(this, "EditSuffix", 255);
  EditSeparator = NewEdit(this, "EditSeparator", 10);
  EditPrefix->setMinimumWidth(240);
  LabelPrefix = NewLabel(this, "LabelPrefix", "Prefix:", EditPrefix);
  LabelCount = NewLabel(this, "LabelCount", "Count*:", EditCount, true);
  LabelSuffix = NewLabel(this, "LabelSuffix", "Suffix:", EditSuffix);
  LabelSeparator = NewLabel(this, "LabelSeparator", "Separator:", EditSeparator);
  ButtonIncrement = CreateActionButton(this, "ButtonIncrement", ActionIncrement);
  ButtonDecrement = CreateActionButton(this, "ButtonDecrement", ActionDecrement);
  ButtonIncrement->setToolTip("Increment the count by one");
  ButtonDecrement->setToolTip("Decrement the count by one");
  ButtonIncrement->setFixedWidth(28);
  ButtonDecrement->setFixedWidth(28);
  // The count box and its two step buttons share one grid cell through a nested row, which keeps
  // the count aligned with the other boxes.
  auto* count = new QHBoxLayout();
  count->addWidget(EditCount, 1);
  count->addWidget(ButtonIncrement);
  count->addWidget(ButtonDecrement);
  CheckBoxEnable = new QCheckBox("&Enable", this);
  CheckBoxEnable->setObjectName("CheckBoxEnable");
  fields->addWidget(LabelPrefix, 0, 0);
  fields->addWidget(EditPrefix, 0, 1);
  fields->addWidget(LabelCount, 1, 0);
  fields->addLayout(count, 1, 1);
  fields->addWidget(LabelSuffix, 2, 0);
  fields->addWidget(EditSuffix, 2, 1);
  fields->addWidget(LabelSeparator, 3, 0);
  fields->addWidget(EditSeparator, 3, 1);
  fields->addWidget(CheckBoxEnable, 4, 1);
  layout->addLayout(fields);

  const TDialogButtons buttons = CreateDialogButtons(this, layout, ActionOK, ActionCancel, ActionHelp, ActionXML);
  ButtonOK = buttons.OK;
  ButtonCancel = buttons.Cancel;
  ButtonHelp = buttons.Help;
  ButtonXML = buttons.XML;

  // The count is left out of this loop because its typed text goes through the generator first, in
  // CountChanged.
  for (QLineEdit* edit : {EditPrefix, EditSuffix, EditSeparator})
    connect(edit, &QLineEdit::textChanged, this, [this] { BoxChanged(); });
  connect(EditCount, &QLineEdit::textChanged, this, [this] { CountChanged(); });
  // The clicked signal is sent for user clicks but not for setChecked, so ShowGenerator can set
  // the box without marking the sequence changed. Changed is set before ReadBoxes, which refreshes
  // the actions and so the OK button.
  connect(CheckBoxEnable, &QCheckBox::clicked, this, [this] {
    FGenerator.Changed = true;
    ReadBoxes();
  });
  EditCount->installEventFilter(this);
}

// Notes that a key went to the count box, so that CountChanged accepts the next text change. Tab
// is excluded because it moves the focus. The event is passed on, so the box still handles the key
// itself.
bool TFormAutoSequenceGenerator::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditCount && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() != Qt::Key_Tab)
    FTyping = true;
  return TQuarnelForm::eventFilter(watched, event);
}

// Each setText sends textChanged at once. Without FLoading, setting the prefix would run
// BoxChanged, which marks the sequence changed and reads the old count, suffix and separator back
// over the ones just loaded.
void TFormAutoSequenceGenerator::ShowGenerator() {
  FLoading = true;
  EditPrefix->setText(QString::fromStdString(FGenerator.Prefix));
  EditCount->setText(QString::fromStdString(FGenerator.Count));
  EditSuffix->setText(QString::fromStdString(FGenerator.Suffix));
  EditSeparator->setText(QString::fromStdString(FGenerator.Separator));
  CheckBoxEnable->setChecked(FGenerator.Enabled);
  FLoading = false;
  FSequenceText = FGenerator.SequenceText();
  ActionList->UpdateActions();
}

// Copies all the boxes, not just the edited one, so they must hold the current sequence when this
// runs. It does not set Changed itself; that is left to the callers.
void TFormAutoSequenceGenerator::ReadBoxes() {
  FGenerator.Prefix = EditPrefix->text().toStdString();
  FGenerator.Count = EditCount->text().toStdString();
  FGenerator.Suffix = EditSuffix->text().toStdString();
  FGenerator.Separator = EditSeparator->text().toStdString();
  FGenerator.Enabled = CheckBoxEnable->isChecked();
  ActionList->UpdateActions();
}

// Changed is set before ReadBoxes because ReadBoxes updates the actions, and OK would otherwise be
// judged by the old flag.
void TFormAutoSequenceGenerator::BoxChanged() {
  if (FLoading) return;
  FGenerator.Changed = true;
  ReadBoxes();
  FSequenceText = FGenerator.SequenceText();
}

// One key press allows one change: FTyping is cleared as soon as it is used. The generator decides
// which count to keep from the typed text, and that result is what the box and the sequence text
// end up with.
void TFormAutoSequenceGenerator::CountChanged() {
  if (FLoading || !FTyping) return;
  FTyping = false;
  FGenerator.SetTypedCount(EditCount->text().toStdString());
  const QString filtered = QString::fromStdString(FGenerator.Count);
  if (EditCount->text() != filtered) {
    // Writing the generator's count back would send textChanged again, so the handler is muted
    // around it. The box is rewritten only when the text differs, which leaves the cursor alone
    // otherwise.
    FLoading = true;
    EditCount->setText(filtered);
    FLoading = false;
  }
  ReadBoxes();
  FSequenceText = FGenerator.SequenceText();
}

void TFormAutoSequenceGenerator::LoadSequence(const std::string& xml, int autoSequenceTypeId) {
  FGenerator.Load(xml, autoSequenceTypeId);
  ShowGenerator();
}

// A load error leaves before the form is shown. Cancel returns false but does not restore
// FGenerator, so edits made in the boxes are still in it afterwards.
bool TFormAutoSequenceGenerator::Execute(const std::string& xml, int autoSequenceTypeId) {
  LoadSequence(xml, autoSequenceTypeId);
  return ShowModal() == mrOk;
}

// Reads the boxes so that the export matches what is shown, and puts Changed back to its earlier
// value so that asking for the XML does not count as an edit or enable OK.
std::string TFormAutoSequenceGenerator::GetXml() {
  const bool changed = FGenerator.Changed;
  ReadBoxes();
  FGenerator.Changed = changed;
  return FGenerator.GetXml();
}

// The boxes are filled even though the form may stay hidden. A following step starts with
// ReadBoxes and would otherwise overwrite the new sequence with the boxes' old content.
std::string TFormAutoSequenceGenerator::NewSequence(int autoSequenceTypeId) {
  const std::string text = FGenerator.NewSequence(autoSequenceTypeId);
  ShowGenerator();
  return text;
}

// Steps the count from what the boxes hold now. On failure the count box and FSequenceText stay as
// they were and false is returned; on success only the count box is rewritten, muted so that it
// does not pass for typing.
bool TFormAutoSequenceGenerator::Step(bool up) {
  ReadBoxes();
  if (!FGenerator.Step(up)) {
    MessageDlg(TranslatedText(SOutOfRangeError), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    // The form may be stepped without being shown, and focus is moved only when it is visible.
    if (isVisible()) EditCount->setFocus();
    return false;
  }
  FLoading = true;
  EditCount->setText(QString::fromStdString(FGenerator.Count));
  FLoading = false;
  FSequenceText = FGenerator.SequenceText();
  ActionList->UpdateActions();
  return true;
}

// The result of Step is dropped, so after an out-of-range error the caller gets the previous
// sequence text, not an empty one. DecrementSequence does the same.
std::string TFormAutoSequenceGenerator::IncrementSequence() {
  Step(true);
  return FSequenceText;
}

std::string TFormAutoSequenceGenerator::DecrementSequence() {
  Step(false);
  return FSequenceText;
}
