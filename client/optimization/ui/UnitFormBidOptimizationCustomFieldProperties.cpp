/*
 * Runs the two pages of a custom field, with FField carrying the XML between them. Next on page 0
 * stores the properties in FField, and ShowPage(1) hands that XML to the grid frame. Leaving page
 * 1 by Back or Finish takes the grid's XML into FField again, so data entered there survives a
 * return to the properties. FModified spans both pages and decides whether Finish may be pressed.
 */
#include "client/optimization/ui/UnitFormBidOptimizationCustomFieldProperties.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/ui/UnitFrameBidOptimizationDataImport.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {
QString QC(const std::string& text) { return QString::fromStdString(text); }
constexpr int CustomFieldHelp = 2522;
}  // namespace

TFormBidOptimizationCustomFieldProperties::TFormBidOptimizationCustomFieldProperties(QWidget* owner)
    : TQuarnelForm(owner) {
  SetName("FormBidOptimizationCustomFieldProperties");
  SetCaption("Custom Field Properties");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(820);
  SetHeight(580);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);
  auto* properties = new QWidget(PageControl);
  properties->setObjectName("TabSheetProperties");
  auto* box = new QVBoxLayout(properties);
  AddOptimizationDialogHeader(properties, box, "Custom Field Properties",
                              "Specify the name of the custom field and any parameters that apply.");
  auto* form = new QFormLayout();
  const auto row = [&](const char* caption, QWidget* control) {
    auto* label = new QLabel(caption, properties);
    // The buddy is what makes the caption's mnemonic work: Alt+N moves the focus to the name box.
    label->setBuddy(control);
    form->addRow(label, control);
  };
  EditName = new QLineEdit(properties);
  EditName->setObjectName("EditName");
  EditName->setMaxLength(255);
  row("Field &Name:", EditName);
  // The two radio buttons share this parent widget, which makes them exclusive: checking one
  // unchecks the other.
  auto* types = new QWidget(properties);
  auto* typeRow = new QHBoxLayout(types);
  typeRow->setContentsMargins(0, 0, 0, 0);
  RadioButtonFieldTypeText = new QRadioButton("Text", types);
  RadioButtonFieldTypeText->setObjectName("RadioButtonFieldTypeText");
  RadioButtonFieldTypeNumeric = new QRadioButton("Numeric", types);
  RadioButtonFieldTypeNumeric->setObjectName("RadioButtonFieldTypeNumeric");
  typeRow->addWidget(RadioButtonFieldTypeText);
  typeRow->addWidget(RadioButtonFieldTypeNumeric);
  typeRow->addStretch();
  row("Field &Type:", types);
  EditDefaultValue = new QLineEdit(properties);
  EditDefaultValue->setObjectName("EditDefaultValue");
  EditDefaultValue->setMaxLength(255);
  row("Default &Value:", EditDefaultValue);
  box->addLayout(form);
  auto* applies = new QGroupBox("Applies To", properties);
  auto* appliesForm = new QFormLayout(applies);
  ComboBoxFirstDimension = new QComboBox(applies);
  ComboBoxFirstDimension->setObjectName("ComboBoxFirstDimension");
  ComboBoxSecondDimension = new QComboBox(applies);
  ComboBoxSecondDimension->setObjectName("ComboBoxSecondDimension");
  // Both boxes get the same captions in the same order, and the position itself is the value: Load
  // sets it, ShownValues reads it and the grid receives it. Reordering the captions would change
  // what an index means.
  for (QComboBox* combo : {ComboBoxFirstDimension, ComboBoxSecondDimension})
    for (const char* caption : CustomFieldDimensionCaptions) combo->addItem(caption);
  for (const auto& [caption, combo] : {std::pair{"&First Dimension:", ComboBoxFirstDimension},
                                       std::pair{"&Second Dimension:", ComboBoxSecondDimension}}) {
    auto* label = new QLabel(caption, applies);
    label->setBuddy(combo);
    appliesForm->addRow(label, combo);
  }
  box->addWidget(applies);
  auto* description = new QGroupBox("Description", properties);
  auto* descriptionBox = new QVBoxLayout(description);
  auto* descriptionLabel = new QLabel("Field &Description:", description);
  descriptionBox->addWidget(descriptionLabel);
  MemoDescription = new QPlainTextEdit(description);
  MemoDescription->setObjectName("MemoDescription");
  descriptionLabel->setBuddy(MemoDescription);
  descriptionBox->addWidget(MemoDescription);
  box->addWidget(description, 1);
  PageControl->addWidget(properties);
  FrameData = new TFrameBidOptimizationDataImportCustomFields(PageControl);
  PageControl->addWidget(FrameData);
  // A change in the grid counts as a change of the field, which enables Finish on page 1 even if
  // no property was touched.
  FrameData->OnGridChange = [this](TFrameBidOptimizationDataImport*) {
    FModified = true;
    ActionNextUpdate();
  };

  // The handlers come in pairs of execute and update for Back and then for Next, with help last.
  // Back is enabled on page 1 alone.
  const TWizardButtonRow buttons = CreateWizardButtonRow(
      this, layout, CustomFieldHelp,
      {[this] { ActionBackExecute(); }, [this] { ActionBack->SetEnabled(PageIndex() == 1); },
       [this] { ActionNextExecute(); }, [this] { ActionNextUpdate(); }, [] { ShowFormHelp(CustomFieldHelp); }});
  ActionList = buttons.ActionList;
  ActionBack = buttons.ActionBack;
  ActionNext = buttons.ActionNext;
  ActionHelp = buttons.ActionHelp;
  ButtonBack = buttons.ButtonBack;
  ButtonNext = buttons.ButtonNext;
  ButtonCancel = buttons.ButtonCancel;
  ButtonHelp = buttons.ButtonHelp;
  const auto changed = [this] {
    // textChanged, toggled and currentIndexChanged also fire when code sets a value, so without
    // this test Load would mark the field as modified.
    if (FLoading) return;
    FModified = true;
    ActionNextUpdate();
  };
  connect(EditName, &QLineEdit::textChanged, this, changed);
  connect(EditDefaultValue, &QLineEdit::textChanged, this, changed);
  // One of the two buttons is enough: they are exclusive, so switching to Numeric also toggles
  // Text.
  connect(RadioButtonFieldTypeText, &QRadioButton::toggled, this, changed);
  connect(ComboBoxFirstDimension, &QComboBox::currentIndexChanged, this, changed);
  connect(ComboBoxSecondDimension, &QComboBox::currentIndexChanged, this, changed);
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, changed);
}

// The controls are filled from FField while FLoading silences their handlers. FModified is cleared
// afterwards, and the wizard always starts on page 0, even if the form was last left on the grid.
void TFormBidOptimizationCustomFieldProperties::Load(const std::string& fieldXml, const TXMLNode& eventRoot) {
  FField.Load(fieldXml);
  FEvent = eventRoot;
  const TCustomFieldValues values = FField.Values();
  FLoading = true;
  EditName->setText(QC(values.Name));
  (values.Numeric ? RadioButtonFieldTypeNumeric : RadioButtonFieldTypeText)->setChecked(true);
  EditDefaultValue->setText(QC(values.DefaultValue));
  ComboBoxFirstDimension->setCurrentIndex(values.FirstDimension);
  ComboBoxSecondDimension->setCurrentIndex(values.SecondDimension);
  MemoDescription->setPlainText(QC(values.Description));
  FLoading = false;
  FModified = false;
  ShowPage(0);
}

bool TFormBidOptimizationCustomFieldProperties::Execute(const std::string& fieldXml, const TXMLNode& eventRoot) {
  Load(fieldXml, eventRoot);
  return ShowModal() == mrOk;
}

int TFormBidOptimizationCustomFieldProperties::PageIndex() const { return PageControl->currentIndex(); }

TCustomFieldValues TFormBidOptimizationCustomFieldProperties::ShownValues() const {
  TCustomFieldValues values;
  values.Name = EditName->text().toStdString();
  values.Numeric = RadioButtonFieldTypeNumeric->isChecked();
  values.DefaultValue = EditDefaultValue->text().toStdString();
  values.FirstDimension = ComboBoxFirstDimension->currentIndex();
  values.SecondDimension = ComboBoxSecondDimension->currentIndex();
  values.Description = MemoDescription->toPlainText().toStdString();
  return values;
}

// Store receives the shown values and a callback that puts a warning to the user. OK returns true
// to Store and Cancel returns false. A false result from Store keeps the wizard on page 0, as
// ActionNextExecute then returns before turning the page.
bool TFormBidOptimizationCustomFieldProperties::StoreProperties() {
  return FField.Store(ShownValues(), [](const std::string& warning) {
    return QuarnelPrompt().MessageDlg(warning, TMsgDlgType::mtWarning,
                                      TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
  });
}

void TFormBidOptimizationCustomFieldProperties::ShowPage(int index) {
  PageControl->setCurrentIndex(index);
  // The frame gets the field's XML and its numeric flag before Initialize. This is repeated on
  // every entry to page 1, because the type or the dimensions may have changed on page 0 since the
  // last visit.
  if (index == 1) {
    FrameData->Field().SetFieldXml(FField.GetXml());
    FrameData->Field().IsNumeric = FField.Field().GetAttribute("isnumeric") == "1";
    // The dimensions come straight from the boxes. On the way through Next these are the values
    // StoreProperties has just passed to FField.
    FrameData->Initialize(FEvent, ComboBoxFirstDimension->currentIndex(), ComboBoxSecondDimension->currentIndex());
  }
  ActionBack->SetEnabled(index == 1);
  ActionNextUpdate();
}

void TFormBidOptimizationCustomFieldProperties::ActionNextUpdate() {
  if (!ActionNext) return;
  const bool last = PageIndex() == 1;
  ActionNext->SetCaption(TranslatedText(last ? "_CCaptionFinish|Finish" : "_CCaptionNext|Next >"));
  // Next is always enabled on page 0, while Finish needs a change on either page. A field opened
  // and paged through untouched shows Next enabled and then Finish disabled; one edit of the name
  // on page 0 enables Finish on page 1.
  ActionNext->SetEnabled(!last || FModified);
}

void TFormBidOptimizationCustomFieldProperties::ActionNextExecute() {
  if (PageIndex() == 0) {
    if (!StoreProperties()) return;
    ShowPage(1);
    return;
  }
  // The cell being edited is validated before the XML is taken. If that raises, neither FField nor
  // the modal result has been touched.
  FrameData->ValidateCurrentCell();
  FField.SetFieldXml(FrameData->GetXml());
  SetModalResult(mrOk);
}

// Does the same handover as Finish but without closing. FModified is left as it is, so edits made
// in the grid still count after going back.
void TFormBidOptimizationCustomFieldProperties::ActionBackExecute() {
  if (PageIndex() != 1) return;
  FrameData->ValidateCurrentCell();
  FField.SetFieldXml(FrameData->GetXml());
  ShowPage(0);
}
