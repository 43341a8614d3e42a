/*
 * Edits when a trigger fires relative to a date field: the field, an amount with its unit, before
 * or after, and whether the schedule runs. Load takes the given element or a new one, reads it
 * into a TTriggerTimeSchedule and spreads that over the controls; ButtonOKClick collects the
 * controls into a fresh schedule and writes it to the same element. The date fields on offer come
 * from the caller's definitions or, when none are passed, from the shared cache or the service. An
 * element already marked as executed opens with OK disabled.
 */
#include "client/suppliers/ui/UnitFormCompanyTriggerScheduleTriggerTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/suppliers/UnitCompanyTriggerEditing.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

std::string ScheduleText(const char* literal) { return Translate(NsScheduleTime, literal); }

}  // namespace

TFormCompanyTriggerScheduleTriggerTime::TFormCompanyTriggerScheduleTriggerTime(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormCompanyTriggerScheduleTriggerTime");
  SetCaption("Schedule the Trigger Time");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(460, 240);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  ComboDateField = new QComboBox(this);
  ComboDateField->setObjectName("ComboDateField");
  form->addRow("Date &Field:", ComboDateField);
  auto* spanRow = new QHBoxLayout();
  SpinSpan = new TSpinEdit(this);
  SpinSpan->setObjectName("SpinSpan");
  // The span has no sign, since ComboDirection carries the direction. A spin box also clamps
  // setValue, so a loaded amount above MaxScheduleSpan shows as the maximum.
  SpinSpan->setRange(0, MaxScheduleSpan);
  ComboUnits = new QComboBox(this);
  ComboUnits->setObjectName("ComboUnits");
  // Load and ButtonOKClick use the combo row directly as the unit, so the rows must follow the
  // enum without gaps and ttMinutes must be 0.
  for (int unit = ttMinutes; unit <= ttYears; ++unit) ComboUnits->addItem(Q(TimeTypeText(unit, NsScheduleTime)));
  ComboDirection = new QComboBox(this);
  ComboDirection->setObjectName("ComboDirection");
  // Row 1 has to stay the "after" entry, as Load and ButtonOKClick refer to it by number.
  ComboDirection->addItems({Q(ScheduleText(SArrayBefore)), Q(ScheduleText(SArrayAfter))});
  spanRow->addWidget(SpinSpan);
  spanRow->addWidget(ComboUnits);
  spanRow->addWidget(ComboDirection);
  form->addRow("Time:", spanRow);
  layout->addLayout(form);
  CheckBoxRun = new QCheckBox("&Run Trigger on this Schedule?", this);
  CheckBoxRun->setObjectName("CheckBoxRun");
  CheckBoxExecuted = new QCheckBox("&Executed", this);
  CheckBoxExecuted->setObjectName("CheckBoxExecuted");
  layout->addWidget(CheckBoxRun);
  layout->addWidget(CheckBoxExecuted);
  layout->addStretch(1);
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  // An executed schedule can only be unticked; it is never saved from here.
  connect(CheckBoxExecuted, &QCheckBox::toggled, this, [this](bool checked) {
    if (!checked) CheckBoxExecuted->setEnabled(false);
  });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

namespace {

// The field definitions of the current schema type: the shared cache's, else the service's
// (then cached for the next dialog).
std::string CurrentTypeDefinitionsXml() {
  // An empty key, as when there is no GSchemaAid, switches off both the cache lookup and the
  // storing below.
  const std::string key = GSchemaAid ? GSchemaAid->GetFieldDefinitionsKey() : std::string();
  TXMLDocument cached;
  if (!key.empty() && GNamedXMLCache && GNamedXMLCache->Get(key, cached) && cached)
    return cached.DocumentElement().Xml();
  const std::string type = GSchemaAid ? GSchemaAid->GetSchemaTypeText() : std::string("1");
  // Serves twice: as the request, and as the result when there is no server or no answer, which is
  // then a list without definitions.
  std::string xml = "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"" + type + "\"/>";
  if (GQuarnelServer) {
    const TXMLNode request = LoadXML(xml);
    // A subdomain id that is not a number is sent as 0.
    request.SetAttribute("subdomainid", std::to_string(StrToIntDef(GQuarnelServer->SubdomainId(), 0)));
    if (const TXMLNode answer = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(request.Xml()))) xml = answer.Xml();
    TXMLDocument stored;
    if (!key.empty() && GNamedXMLCache) GNamedXMLCache->AssignXml(key, xml, stored, NamedXMLCacheDefaultLifetime);
  }
  return xml;
}

}  // namespace

bool TFormCompanyTriggerScheduleTriggerTime::Execute(const std::string& triggerTimeXml, const std::string& definitionsXml) {
  Load(triggerTimeXml, definitionsXml);
  return ShowModal() == mrOk;
}

void TFormCompanyTriggerScheduleTriggerTime::Load(const std::string& triggerTimeXml, const std::string& definitionsXml) {
  FElement = triggerTimeXml.empty() ? NewTriggerTimeElement() : LoadXML(triggerTimeXml);
  std::unique_ptr<TQVSchemaFieldDefinitions> definitions;
  if (!definitionsXml.empty()) {
    definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(definitionsXml, true);
  } else {
    definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(CurrentTypeDefinitionsXml(), true);
  }
  const TTriggerTimeSchedule schedule = ReadTriggerTimeSchedule(FElement);
  ComboDateField->clear();
  TQVSchemaFieldDefinitionList& list = definitions->GetDefinitions();
  for (int i = 0; i < list.Count(); ++i) {
    TQVSchemaFieldDefinition& definition = list.GetItem(i);
    // Deleted definitions and those of other types are left out, so combo rows do not match list
    // positions. The definition id is therefore stored as item data and used to find the row.
    if (definition.GetIsDeleted().GetAsBoolean() || definition.GetSchemaFieldTypeID().GetAsInteger() != sftDateTime) continue;
    ComboDateField->addItem(Q(definition.GetFieldName().GetText()), Q(definition.GetSchemaFieldDefinitionID().GetText()));
  }
  // findData gives -1 when the schedule's field is not on offer, for example because its
  // definition is deleted. The combo then shows no selection, and ButtonOKClick reads an empty
  // FieldID from it.
  ComboDateField->setCurrentIndex(ComboDateField->findData(Q(schedule.FieldID)));
  SpinSpan->setValue(schedule.Amount);
  ComboUnits->setCurrentIndex(schedule.Unit);
  ComboDirection->setCurrentIndex(schedule.After ? 1 : 0);
  CheckBoxRun->setChecked(schedule.Enabled);
  CheckBoxExecuted->setChecked(schedule.Executed);
  CheckBoxExecuted->setEnabled(schedule.Executed);
  ButtonOK->setEnabled(!schedule.Executed);
}

void TFormCompanyTriggerScheduleTriggerTime::ButtonOKClick() {
  // The method is public, so the disabled button alone would not keep an executed schedule from
  // being written.
  if (!ButtonOK->isEnabled()) return;
  TTriggerTimeSchedule schedule;
  // For 3 days before a field, Amount is 3, Unit is the row of the days entry and After is false.
  schedule.FieldID = ComboDateField->currentData().toString().toStdString();
  schedule.Amount = SpinSpan->value();
  schedule.Unit = ComboUnits->currentIndex();
  schedule.After = ComboDirection->currentIndex() == 1;
  schedule.Enabled = CheckBoxRun->isChecked();
  WriteTriggerTimeSchedule(FElement, schedule);
  SetModalResult(mrOk);
}
