/*
 * Lets the user choose one field definition from a candidate list and a value for it, and writes
 * both to a single change-field element. Load parses the element and the candidates, fills the
 * field combo and runs FieldChanged, which swaps in the combo, date or line editor that suits the
 * field's kind. ButtonOKClick reads the visible editor back through ValueText, writes the element
 * and closes, after which GetChangeFieldXml returns it. While FLoading is set the change handlers
 * do nothing, so filling the controls does not count as an edit.
 */
#include "client/suppliers/ui/UnitFormCompanyTriggerChangeFields.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/suppliers/UnitCompanyTriggerEditing.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

std::string ChangeFieldsText(const char* literal) { return Translate(NsChangeFields, literal); }

// Walks the direct children in document order and keeps the field definitions only. The position
// in this vector is also the row in ComboField, so Load and Definition must both take their rows
// from here.
std::vector<TXMLNode> Definitions(const TXMLNode& candidates) {
  std::vector<TXMLNode> found;
  if (!candidates) return found;
  for (TXMLNode child = candidates.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == "qn:schemafielddefinition") found.push_back(child);
  return found;
}

}  // namespace

TFormCompanyTriggerChangeFields::TFormCompanyTriggerChangeFields(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormCompanyTriggerChangeFields");
  SetCaption("Fields to Change Wizard");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(460, 180);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  ComboField = new QComboBox(this);
  ComboField->setObjectName("ComboField");
  form->addRow("&Field:", ComboField);
  StackValue = new QStackedWidget(this);
  ComboValue = new QComboBox(StackValue);
  ComboValue->setObjectName("ComboValue");
  DateValue = new QDateEdit(StackValue);
  DateValue->setObjectName("DateValue");
  DateValue->setCalendarPopup(true);
  EditValue = new QLineEdit(StackValue);
  EditValue->setObjectName("EditValue");
  StackValue->addWidget(ComboValue);
  StackValue->addWidget(DateValue);
  StackValue->addWidget(EditValue);
  form->addRow("Field after &trigger:", StackValue);
  layout->addLayout(form);
  layout->addStretch(1);
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);

  connect(ComboField, &QComboBox::currentIndexChanged, this, [this] {
    if (FLoading) return;
    // The separator item cannot be chosen: the choice moves on.
    if (ComboField->currentText() == SFieldSeparator && ComboField->currentIndex() + 1 < ComboField->count()) {
      // This fires the same signal again, and the nested call does the marking and the
      // FieldChanged, hence the return. With the separator in row 4 of 9, the nested call sees row
      // 5.
      ComboField->setCurrentIndex(ComboField->currentIndex() + 1);
      return;
    }
    FChanged = true;
    FieldChanged();
  });
  const auto changed = [this] {
    if (FLoading) return;
    FChanged = true;
    ButtonOK->setEnabled(true);
  };
  connect(ComboValue, &QComboBox::currentIndexChanged, this, changed);
  connect(DateValue, &QDateEdit::dateChanged, this, changed);
  // textEdited is emitted for typing only, not for setText.
  connect(EditValue, &QLineEdit::textEdited, this, changed);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

bool TFormCompanyTriggerChangeFields::Execute(const std::string& changeFieldXml, const std::string& candidatesXml) {
  Load(changeFieldXml, candidatesXml);
  return ShowModal() == mrOk;
}

void TFormCompanyTriggerChangeFields::Load(const std::string& changeFieldXml, const std::string& candidatesXml) {
  FLoading = true;
  FNew = changeFieldXml.empty();
  FElement = FNew ? LoadXML("<qn:companytriggerchangefield xmlns:qn=\"quarnel-node-2.2\" />") : LoadXML(changeFieldXml);
  FCandidates = LoadXML(candidatesXml);
  ComboField->clear();
  int selected = 0;
  const std::vector<TXMLNode> definitions = Definitions(FCandidates);
  for (size_t i = 0; i < definitions.size(); ++i) {
    ComboField->addItem(Q(definitions[i].GetAttribute("fieldname")));
    if (!FNew && definitions[i].GetAttribute("schemafielddefinitionid") == FElement.GetAttribute("schemafielddefinitionid"))
      selected = static_cast<int>(i);
  }
  // Without candidates nothing is selected: Definition is then null, the plain line editor shows
  // and ButtonOKClick returns without closing.
  ComboField->setCurrentIndex(definitions.empty() ? -1 : selected);
  // Must run before the value is set below, because it empties or resets the editor it shows.
  FieldChanged();
  // An existing element's value.
  if (!FNew) {
    const std::string code = TypeCode();
    const std::string value = ChangeFieldValue(FElement, Definition());
    if (code == "date") {
      TDateTime date = 0;
      // A value that is empty or converts to zero leaves today's date, which FieldChanged has just
      // put in.
      if (!value.empty() && ISOToDateTime(value) != 0) date = ISOUTCToLocalDateTime(value);
      if (date != 0) {
        const QDateTime shown = QDateTime::fromString(Q(DateTimeToISO(date)), Qt::ISODate);
        DateValue->setDate(shown.date());
      }
    } else if (code == "check" || code == "option") {
      // findText gives -1 for a value that is not in the list, and max turns that into row 0.
      ComboValue->setCurrentIndex(std::max(0, ComboValue->findText(Q(value))));
    } else {
      EditValue->setText(Q(value));
    }
  }
  FChanged = false;
  // An existing element has to be changed before OK is enabled; a new one can be accepted as it
  // first appears.
  ButtonOK->setEnabled(FNew);
  FLoading = false;
}

TXMLNode TFormCompanyTriggerChangeFields::Definition() const {
  const std::vector<TXMLNode> definitions = Definitions(FCandidates);
  const int index = ComboField->currentIndex();
  return index >= 0 && index < static_cast<int>(definitions.size()) ? definitions[static_cast<size_t>(index)] : TXMLNode();
}

std::string TFormCompanyTriggerChangeFields::TypeCode() const {
  const TXMLNode definition = Definition();
  if (!definition) return {};
  return ChangeFieldKind(StrToIntDef(definition.GetAttribute("schemafieldtypeid"), -1));
}

void TFormCompanyTriggerChangeFields::FieldChanged() {
  // The old flag is kept because this runs both inside Load, where it is already set, and from the
  // combo's signal, where it is not. Clearing it outright would reopen the handlers in the middle
  // of Load.
  const bool loading = FLoading;
  FLoading = true;
  const std::string code = TypeCode();
  ComboValue->clear();
  if (code == "check") {
    ComboValue->addItems({Q(ChangeFieldsText(SCaptionTrue)), Q(ChangeFieldsText(SCaptionFalse))});
    StackValue->setCurrentWidget(ComboValue);
  } else if (code == "option") {
    for (TXMLNode option = Definition().FirstChild(); option; option = option.NextSibling())
      if (option.NodeType() == NODE_ELEMENT && option.NodeName() == "qn:schemafielddefinitionoption")
        ComboValue->addItem(Q(option.GetAttribute("optionvalue")));
    if (ComboValue->count() > 0) ComboValue->setCurrentIndex(0);
    StackValue->setCurrentWidget(ComboValue);
  } else if (code == "date") {
    DateValue->setDate(QDate::currentDate());
    StackValue->setCurrentWidget(DateValue);
  } else {
    EditValue->clear();
    StackValue->setCurrentWidget(EditValue);
  }
  FLoading = loading;
  if (!FLoading) ButtonOK->setEnabled(true);
}

std::string TFormCompanyTriggerChangeFields::ValueText() const {
  const std::string code = TypeCode();
  if (code == "check" || code == "option") return ComboValue->currentText().toStdString();
  if (code == "date") {
    const QDate date = DateValue->date();
    // The picked day is taken as local midnight and converted. At UTC+2, 10 March becomes 22:00 on
    // 9 March, and the conversion to local time in Load brings it back to 10 March.
    return LocalDateTimeToISOUTC(EncodeDate(date.year(), date.month(), date.day()));
  }
  return EditValue->text().toStdString();
}

void TFormCompanyTriggerChangeFields::ButtonOKClick() {
  const TXMLNode definition = Definition();
  if (!definition) return;
  // Goes before SetModalResult, so that a raise skips the closing.
  WriteChangeField(FElement, definition, ValueText());
  SetModalResult(mrOk);
}
