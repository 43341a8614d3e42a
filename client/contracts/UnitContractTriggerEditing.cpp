/*
 * Holds the rules by which trigger data becomes rows, captions and values for editing, and goes
 * back again. Field choices are gathered from a type's schema and then passed, in the same order,
 * to both the showing and the storing of an execution time, because a row keeps only an index into
 * them. Recipient rows work directly on the trigger's attendee records, where a deleted flag means
 * not included. A type's triggers are edited as a copy inside a temporary contract and converted
 * back afterwards. Choices and rows hold plain pointers, so the schema, definitions, trigger and
 * contract must outlive them.
 */
#include "client/contracts/UnitContractTriggerEditing.h"

#include <algorithm>
#include <cmath>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

using namespace contract_trigger_texts;

namespace {

bool IsTrueFlag(TQVBooleanProperty& property) { return property.HasValue() && property.GetAsBoolean(); }

// Folds only A to Z; other bytes pass unchanged, so accented letters still differ by case when
// names are sorted.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A new object has nothing stored to ask for. Without a session the request is skipped silently,
// and the caller goes on with whatever is loaded.
void RequestWhenShallow(TQVDataObject& object, TQVBooleanProperty& received) {
  if (IsTrueFlag(received) || object.IsNew() || !GQuarnelServer) return;
  RequestDataObject(*GQuarnelServer, object);
}

// The filter is a plain function pointer, so the lambdas passed in cannot capture anything. A null
// type or null definitions gives an empty list, not an error.
std::vector<TContractTriggerFieldChoice> SchemaFieldChoices(TQVContractType* type, TQVSchemaFieldDefinitions* definitions,
                                                            bool (*wanted)(int fieldType)) {
  std::vector<TContractTriggerFieldChoice> choices;
  if (!type || !definitions) return choices;
  TQVSchemaPageList& pages = type->GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    // A deleted page hides its fields even when the fields themselves are not flagged.
    if (page.GetIsDeleted().GetAsBoolean()) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    for (int f = 0; f < fields.Count(); ++f) {
      TQVSchemaField& field = fields.GetItem(f);
      if (field.GetIsDeleted().GetAsBoolean()) continue;
      TQVSchemaFieldDefinition* definition = definitions->FindByID(field.GetSchemaFieldDefinitionID().GetAsString());
      // A field whose definition is not found has neither a name to list nor a type to test, so it
      // is left out.
      if (!definition || !wanted(definition->GetSchemaFieldTypeID().GetAsInteger())) continue;
      choices.push_back({definition->GetFieldName().GetAsString(), &field, definition});
    }
  }
  return choices;
}

}  // namespace

TQVContractType* FindContractTypeForTriggers(TQVContractTypes* types, const std::string& contractTypeId) {
  if (!types || contractTypeId.empty()) return nullptr;
  TQVContractTypeList& list = types->GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractType& type = list.GetItem(i);
    if (type.GetContractTypeID().GetAsString() != contractTypeId) continue;
    // The type is asked for before its schema is looked at, because the schema id tested below may
    // arrive only with the full type.
    RequestWhenShallow(type, type.GetReceived());
    TQVContractSchema& schema = type.GetSchema();
    if (schema.GetSchemaID().HasValue()) RequestWhenShallow(schema, schema.GetReceived());
    return &type;
  }
  return nullptr;
}

std::vector<TContractTriggerFieldChoice> ContractTriggerTimeFields(TQVContractType* type, TQVSchemaFieldDefinitions* definitions) {
  return SchemaFieldChoices(type, definitions, [](int fieldType) { return fieldType == sftDateTime; });
}

std::vector<TContractTriggerFieldChoice> ContractTriggerChangeFields(TQVContractType* type, TQVSchemaFieldDefinitions* definitions) {
  // Type 8 is left out on purpose of the range. SaveFieldChangeValue has its own test of the
  // accepted types, and both value switches list them again, so a new type has to be added in all
  // of these places.
  return SchemaFieldChoices(type, definitions, [](int fieldType) { return (fieldType >= 0 && fieldType <= 7) || fieldType == 9; });
}

// The stored span is a signed number of days, also when the unit is months: -60 with time type 4
// shows as 2 months, not after. StoreContractTriggerTime reverses this.
TContractTriggerTimeRow ShowContractTriggerTime(TQVContractTriggerTime& time, const std::vector<TContractTriggerFieldChoice>& choices) {
  TContractTriggerTimeRow row;
  // The first choice is the fallback when the stored field id matches none of them, so storing
  // such a row writes that first field.
  row.FieldIndex = choices.empty() ? -1 : 0;
  const std::string fieldId = time.GetSchemaFieldID().GetAsString();
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i].Field->GetSchemaFieldID().GetAsString() == fieldId) {
      row.FieldIndex = static_cast<int>(i);
      break;
    }
  const double span = time.GetTimeSpan().GetAsFloat();
  // Time types other than 4 are shown as days.
  row.Months = time.GetTimeType().GetTimeType() == 4;
  const double shown = std::fabs(span) / (row.Months ? 30.0 : 1.0);
  // Rounding to seven decimals keeps the noise of the division by 30 out of the grid: 10 days in
  // months shows as 0.3333333.
  row.Span = std::round(shown * 1e7) / 1e7;
  // A span of zero has no direction and shows as not after.
  row.After = span > 0;
  row.Enabled = time.GetIsEnabled().GetAsBoolean();
  return row;
}

void StoreContractTriggerTime(const TContractTriggerTimeRow& row, const std::vector<TContractTriggerFieldChoice>& choices,
                              TQVContractTriggerTime& time) {
  // Back to signed days: 2 months before becomes 60 and then -60.
  double span = row.Span * (row.Months ? 30.0 : 1.0);
  if (!row.After) span = -span;
  // Negating a zero span gives negative zero, which compares equal to 0; plain 0.0 is written in
  // its place.
  time.GetTimeSpan().SetAsFloat(span == 0 ? 0.0 : span);
  time.GetTimeType().SetTimeType(ContractTriggerTimeTypes[row.Months ? 1 : 0]);
  // Catches the -1 that ShowContractTriggerTime gives for empty choices, and has to come before
  // the index is cast to an unsigned type.
  if (row.FieldIndex < 0 || row.FieldIndex >= static_cast<int>(choices.size()))
    throw EQVContractTriggerError(Translate(NsContractTriggerTimes, SErrorNoTimeFieldSpecified));
  time.GetSchemaFieldID().SetAsString(choices[static_cast<size_t>(row.FieldIndex)].Field->GetSchemaFieldID().GetAsString());
  time.GetIsEnabled().SetAsBoolean(row.Enabled);
}

std::vector<TQVContractTriggerTime*> ShownContractTriggerTimes(TQVContractTrigger& trigger) {
  std::vector<TQVContractTriggerTime*> shown;
  TQVContractTriggerTimeList& list = trigger.GetTimes().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) shown.push_back(&list.GetItem(i));
  return shown;
}

// A stored time has to stay in the list, since its flag is what records the deletion. After a new
// time has been taken out, the caller should no longer use the reference.
void RemoveContractTriggerTime(TQVContractTrigger& trigger, TQVContractTriggerTime& time) {
  if (time.IsNew())
    trigger.GetTimes().GetList().Remove(time);
  else
    time.GetIsDeleted().SetAsBoolean(true);
}

// ---- Recipients -----------------------------------------------------------------------------------

void TListItemHelperContractTriggerAttendee::ToggleState() {
  // The state is read before the record is touched, so a click on a group row makes no record. For
  // an attendee without one, the record is made flagged deleted and then flipped, so the first
  // click includes the attendee.
  const int state = State();
  if (state != ctasExcluded && state != ctasIncluded) return;
  TQVContractTriggerAttendee& record = Record();
  record.GetIsDeleted().SetAsBoolean(!record.GetIsDeleted().GetAsBoolean());
}

// Membership through a group wins over the individual record. The levels are a bit set in which
// level n is bit n, so level 2 is tested with mask 4.
int TListItemHelperContractAttendee::State() {
  const TContractTriggerAttendeeLevels levels = FTrigger->GetExtendedLevels();
  const auto has = [levels](int level) { return (levels & (1 << level)) != 0; };
  bool group = has(catlAll) || (FAttendee->GetIsOwner().GetAsBoolean() && has(catlOwner));
  if (!group) {
    TQVContractPartyList& parties = FContract->GetParties().GetList();
    const std::string partyId = FAttendee->GetContractPartyID().GetAsString();
    for (int i = 0; i < parties.Count() && !group; ++i) {
      TQVContractParty& party = parties.GetItem(i);
      // A party without a user type counts as neither internal nor external.
      if (party.GetContractPartyID().GetAsString() != partyId || !party.GetPermissionUserTypeID().HasValue()) continue;
      const int kind = party.GetPermissionUserTypeID().GetAsInteger();
      group = (kind == 0 && has(catlInternal)) || (kind == 1 && has(catlExternal));
    }
  }
  if (group) return ctasGroup;
  // Outside a group the answer comes from Record, so merely asking for the state can add a record
  // to the trigger.
  return Record().GetIsDeleted().GetAsBoolean() ? ctasExcluded : ctasIncluded;
}

TQVContractTriggerAttendee& TListItemHelperContractAttendee::Record() {
  const std::string attendeeId = FAttendee->GetContractPartyAttendeeID().GetAsString();
  TQVContractTriggerAttendeeList& list = FTrigger->GetAttendees().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetContractPartyAttendeeID().GetAsString() == attendeeId) return list.GetItem(i);
  TQVContractTriggerAttendee& made = FTrigger->GetAttendees().AddAttendee();
  made.GetContractPartyAttendeeID().SetAsString(attendeeId);
  // Starts as deleted so that showing a row does not make its attendee a recipient.
  made.GetIsDeleted().SetAsBoolean(true);
  return made;
}

std::string contract_trigger_attendees::TListItemHelperTriggerAttendee::Name() {
  return Translate(NsContractTriggerAttendees, SCaptionUnknownName);
}

std::vector<std::unique_ptr<TListItemHelperContractTriggerAttendee>> ContractTriggerAttendeeItems(TQVContractTrigger& trigger,
                                                                                                  TQVContract& contract) {
  std::vector<std::unique_ptr<TListItemHelperContractTriggerAttendee>> items;
  TQVContractPartyList& parties = contract.GetParties().GetList();
  for (int p = 0; p < parties.Count(); ++p) {
    TQVContractParty& party = parties.GetItem(p);
    if (party.GetIsDeleted().GetAsBoolean()) continue;
    TQVContractPartyAttendeeList& attendees = party.GetAttendees();
    for (int a = 0; a < attendees.Count(); ++a)
      if (!attendees.GetItem(a).GetIsDeleted().GetAsBoolean())
        items.push_back(std::make_unique<TListItemHelperContractAttendee>(trigger, contract, attendees.GetItem(a)));
  }
  TQVContractTriggerAttendeeList& records = trigger.GetAttendees().GetList();
  for (int i = 0; i < records.Count(); ++i) {
    TQVContractTriggerAttendee& record = records.GetItem(i);
    // Records with an attendee id are represented by the attendee rows above; listing them here
    // too would show the same recipient twice.
    if (record.GetContractPartyAttendeeID().HasValue() || record.GetIsDeleted().GetAsBoolean()) continue;
    items.push_back(std::make_unique<contract_trigger_attendees::TListItemHelperTriggerAttendee>(trigger, contract, record));
  }
  // Added addresses share one translated placeholder name, so among them the address decides the
  // order. Rows equal in everything keep their collection order.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    if (a->IsContractAttendee() != b->IsContractAttendee()) return a->IsContractAttendee();
    const std::string an = LowerAscii(a->Name()), bn = LowerAscii(b->Name());
    if (an != bn) return an < bn;
    return LowerAscii(a->EmailAddress()) < LowerAscii(b->EmailAddress());
  });
  return items;
}

void SaveContractTriggerAttendeeItems(std::vector<std::unique_ptr<TListItemHelperContractTriggerAttendee>>& items) {
  for (auto& item : items) {
    // The state must be read before the flag is written, since it depends on that flag. An
    // attendee included individually and then also through a group has state 3 here, so the
    // individual record is flagged deleted, and dropping the group later leaves the attendee
    // excluded.
    const int state = item->State();
    item->Record().GetIsDeleted().SetAsBoolean(state != ctasIncluded);
  }
}

// The record gets no attendee id, which is what makes ContractTriggerAttendeeItems list it as an
// added address.
TQVContractTriggerAttendee& AddContractTriggerRecipient(TQVContractTrigger& trigger, const std::string& addresses) {
  TQVContractTriggerAttendee& record = trigger.GetAttendees().AddAttendee();
  record.GetEmailAddress().SetAsString(addresses);
  return record;
}

// ---- The trigger list -----------------------------------------------------------------------------

std::vector<TQVContractTrigger*> ListedContractTriggers(TQVContractTriggers& triggers) {
  std::vector<TQVContractTrigger*> listed;
  TQVContractTriggerList& list = triggers.GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) listed.push_back(&list.GetItem(i));
  std::stable_sort(listed.begin(), listed.end(), [](TQVContractTrigger* a, TQVContractTrigger* b) {
    if (a->TriggerKind() != b->TriggerKind()) return a->TriggerKind() < b->TriggerKind();
    // Ids are compared as text, not as numbers: "10" comes before "9".
    return LowerAscii(a->GetContractTriggerID().GetAsString()) < LowerAscii(b->GetContractTriggerID().GetAsString());
  });
  return listed;
}

std::string ContractLabelName(int label) {
  // Guards the index into the three label texts; another number gives an empty name, and the
  // caption then shows empty quotes.
  if (label < 0 || label > 2) return {};
  return Translate(NsContractTriggers, SArrayContractLabel[label]);
}

std::string ContractTriggerCaption(TQVContractTrigger& trigger, TQVContractType* type, TQVSchemaFieldDefinitions* definitions) {
  switch (trigger.TriggerKind()) {
    case cctEmail:
      return Translate(NsContractTriggers, SCaptionEmailTrigger);
    case cctLabel: {
      // An absent tag counts as label 0, so the caption reads as setting the label "(none)".
      const int label = trigger.GetContractUserTagID().HasValue() ? trigger.GetContractUserTagID().GetAsInteger() : 0;
      return StringReplace(Translate(NsContractTriggers, SCaptionLabelTrigger), "%s", ContractLabelName(label), rfReplaceAll);
    }
    // Kinds other than e-mail and label are captioned as field changes. If the type, the field or
    // its definition is not found, the name stays empty and the caption is still built.
    default: {
      std::string name;
      if (type && definitions)
        if (TQVSchemaField* field = type->GetSchema().FindFieldByID(trigger.GetSchemaFieldID().GetAsString()))
          if (TQVSchemaFieldDefinition* definition = definitions->FindByID(field->GetSchemaFieldDefinitionID().GetAsString()))
            name = definition->GetFieldName().GetAsString();
      return StringReplace(Translate(NsContractTriggers, SCaptionChangeFieldTrigger), "%s", name, rfReplaceAll);
    }
  }
}

void RemoveContractTrigger(TQVContractTriggers& triggers, TQVContractTrigger& trigger) {
  if (trigger.IsNew())
    triggers.GetList().Remove(trigger);
  else
    trigger.GetIsDeleted().SetAsBoolean(true);
}

// The triggers are copied as XML, so edits do not reach the type until the caller takes back the
// result of TypeTriggersFromContract.
std::unique_ptr<TQVContract> ContractForTypeTriggers(TQVContractType& type) {
  std::unique_ptr<TQVContract> contract = TQVContract::Create();
  contract->GetContractTypeID().SetAsString(type.GetContractTypeID().GetAsString());
  const std::string contractId = contract->GetContractID().GetAsString();
  TQVContractTriggers& triggers = contract->GetTriggers();
  // The ids are set after this call because the copied XML brings the type's own ids with it.
  triggers.SetXML(type.GetTriggers().GetXML());
  triggers.GetContractID().SetAsString(contractId);
  triggers.GetContractTypeID().Clear();
  TQVContractTriggerList& list = triggers.GetList();
  for (int i = 0; i < list.Count(); ++i) {
    list.GetItem(i).GetContractID().SetAsString(contractId);
    list.GetItem(i).GetContractTypeID().Clear();
  }
  return contract;
}

std::unique_ptr<TQVContractTriggers> TypeTriggersFromContract(TQVContract& contract, TQVContractType* type) {
  std::unique_ptr<TQVContractTriggers> result = TQVContractTriggers::Create();
  result->SetXML(contract.GetTriggers().GetXML());
  // Without a type the result is a plain copy that keeps its contract ids.
  if (type) {
    const std::string typeId = type->GetContractTypeID().GetAsString();
    result->GetContractTypeID().SetAsString(typeId);
    result->GetContractID().Clear();
    TQVContractTriggerList& list = result->GetList();
    for (int i = 0; i < list.Count(); ++i) {
      list.GetItem(i).GetContractTypeID().SetAsString(typeId);
      list.GetItem(i).GetContractID().Clear();
    }
  }
  return result;
}

// ---- Field-change values --------------------------------------------------------------------------

void LoadFieldChangeValue(TQVContractTrigger& trigger, TQVSchemaFieldDefinition& definition, TQVSchemaInstanceValue& value) {
  // Values travel as attribute text, without conversion to a number or date and back, so their
  // spelling is kept. An absent source clears the target, so that no earlier value remains in it.
  const auto copy = [](TQVProperty& from, TQVProperty* to) {
    if (!to) return;
    if (from.HasValue())
      to->Parser().SetAttribute(to->GetName(), from.GetText());
    else
      to->Clear();
  };
  switch (definition.GetSchemaFieldTypeID().GetAsInteger()) {
    case sftShortText: copy(trigger.GetShortTextValue(), value.GetValueProperty()); break;
    case sftLongText: copy(trigger.GetLongTextValue(), value.GetValueProperty()); break;
    case sftCheckBox: copy(trigger.GetBitValue(), value.GetValueProperty()); break;
    case sftRadioGroup:
    // Both kinds of single choice store the id of the chosen option, not its caption.
    case sftDropdownBox: copy(trigger.GetSchemaFieldDefinitionOptionID(), value.GetValueProperty()); break;
    case sftInteger: copy(trigger.GetIntegerValue(), value.GetValueProperty()); break;
    case sftNumeric: copy(trigger.GetDecimalValue(), value.GetValueProperty()); break;
    case sftDateTime: copy(trigger.GetDateValue(), value.GetValueProperty()); break;
    // Checked options are added to those the value already holds, unlike the other cases, which
    // overwrite; pass a value without options. Unchecked options are not carried over.
    case sftCheckList: {
      auto* checkList = dynamic_cast<TQVSchemaInstanceValueCheckList*>(&value);
      if (!checkList) break;
      TQVContractTriggerFieldChangeCheckListOptionList& options = trigger.GetCheckListOptions().GetList();
      for (int i = 0; i < options.Count(); ++i)
        if (options.GetItem(i).IsChecked())
          checkList->AddOptionValue().GetSchemaFieldDefinitionOptionID().SetAsString(
              options.GetItem(i).GetSchemaFieldDefinitionOptionID().GetAsString());
      break;
    }
    default:
      throw EQVContractTriggerError(SUnsupportedSchemaFieldType);
  }
}

void SaveFieldChangeValue(TQVContractTrigger& trigger, TQVSchemaFieldDefinition& definition, TQVSchemaInstanceValue& value) {
  const int fieldType = definition.GetSchemaFieldTypeID().GetAsInteger();
  // Tested before anything is cleared, so an unsupported type leaves the trigger's stored value
  // intact.
  if (!((fieldType >= 0 && fieldType <= 7) || fieldType == sftCheckList)) throw EQVContractTriggerError(SUnsupportedSchemaFieldType);
  // Clearing them all keeps a trigger to one value: without it, a trigger changed from an integer
  // field to a short text field would carry both.
  for (TQVProperty* property : std::initializer_list<TQVProperty*>{
           &trigger.GetShortTextValue(), &trigger.GetLongTextValue(), &trigger.GetBitValue(),
           &trigger.GetSchemaFieldDefinitionOptionID(), &trigger.GetIntegerValue(), &trigger.GetDecimalValue(),
           &trigger.GetDateValue(), &trigger.GetBitOptionValuesXML()})
    property->Clear();
  TQVContractTriggerFieldChangeCheckListOptionList& options = trigger.GetCheckListOptions().GetList();
  while (options.Count() > 0) options.Remove(options.GetItem(options.Count() - 1));
  // An absent value needs no clearing here, as the target was emptied above; the trigger then
  // simply has no value.
  const auto write = [](TQVProperty* from, TQVProperty& to) {
    if (from && from->HasValue()) to.Parser().SetAttribute(to.GetName(), from->GetText());
  };
  switch (fieldType) {
    case sftShortText: write(value.GetValueProperty(), trigger.GetShortTextValue()); break;
    case sftLongText: write(value.GetValueProperty(), trigger.GetLongTextValue()); break;
    case sftCheckBox: write(value.GetValueProperty(), trigger.GetBitValue()); break;
    case sftRadioGroup:
    case sftDropdownBox: write(value.GetValueProperty(), trigger.GetSchemaFieldDefinitionOptionID()); break;
    case sftInteger: write(value.GetValueProperty(), trigger.GetIntegerValue()); break;
    case sftNumeric: write(value.GetValueProperty(), trigger.GetDecimalValue()); break;
    case sftDateTime: write(value.GetValueProperty(), trigger.GetDateValue()); break;
    case sftCheckList:
      if (auto* checkList = dynamic_cast<TQVSchemaInstanceValueCheckList*>(&value)) {
        TQVSchemaInstanceOptionValueList& chosen = checkList->GetOptionValues();
        for (int i = 0; i < chosen.Count(); ++i) {
          // Deselected options may still be in the list, flagged deleted: of three values with one
          // flagged, two options are written.
          if (chosen.GetItem(i).GetIsDeleted().GetAsBoolean()) continue;
          TQVContractTriggerFieldChangeCheckListOption& option = trigger.GetCheckListOptions().AddOption();
          option.GetSchemaFieldDefinitionOptionID().SetAsString(chosen.GetItem(i).GetSchemaFieldDefinitionOptionID().GetAsString());
          // LoadFieldChangeValue reads back only checked options, so one left unmarked would be
          // lost on the next load.
          option.SetChecked(true);
        }
      }
      break;
  }
}
