/*
 * Reads and edits contract objects for the properties dialog and keeps no state between calls.
 * Where data may not be loaded yet, the received flag is checked first and the object is requested
 * in place, provided there is a session. A definition ID links the parts: it finds a value in the
 * schema instance, and it also finds the field that shows this value on a page of the type's
 * schema. Rescheduling follows that link from a changed date to the trigger times that refer to
 * the field.
 */
#include "client/contracts/UnitContractPropertiesRules.h"

#include <algorithm>
#include <climits>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractTriggers.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* NsGeneral = "TFrameQVContractPropertiesGeneral";

// A flag without a value counts as not received, so the callers then request the object.
bool RulesReceived(TQVBooleanProperty& received) { return received.HasValue() && received.GetAsBoolean(); }

// The first field of the schema's pages that places the definition.
TQVSchemaField* FieldPlacingDefinition(TQVSchema& schema, const std::string& definitionId) {
  TQVSchemaPageList& pages = schema.GetPages();
  for (int i = 0; i < pages.Count(); ++i)
    if (TQVSchemaField* field = pages.GetItem(i).FindFieldByDefinitionID(definitionId)) return field;
  return nullptr;
}

}  // namespace

TQVContractType* FindContractType(TQVContractTypes& types, const std::string& contractTypeId) {
  // Returning early keeps an empty ID from matching a type whose own ID text is empty.
  if (contractTypeId.empty()) return nullptr;
  TQVContractTypeList& list = types.GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetContractTypeID().GetAsString() == contractTypeId) return &list.GetItem(i);
  return nullptr;
}

std::vector<TQVContractType*> ContractTypeChoices(TQVContractTypes& types, const std::string& contractTypeId) {
  std::vector<TQVContractType*> choices;
  TQVContractTypeList& list = types.GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractType& type = list.GetItem(i);
    if (type.GetIsDeleted().GetAsBoolean() && type.GetContractTypeID().GetAsString() != contractTypeId) continue;
    choices.push_back(&type);
  }
  // A type without a readable sort order goes after the ordered ones instead of failing the list.
  const auto order = [](TQVContractType* type) { return StrToIntDef(type->GetSortOrder().GetText(), INT_MAX); };
  // Sort orders "20", "" and "3" give 3, 20, blank, because the unreadable one becomes INT_MAX.
  // The stable sort keeps several such types in list order.
  std::stable_sort(choices.begin(), choices.end(), [&](TQVContractType* a, TQVContractType* b) { return order(a) < order(b); });
  return choices;
}

// A null type is allowed and counts as not auto-named.
bool IsAutoNameType(TQVContractType* type) { return type && type->GetAutoNameSchemaFieldDefinitionID().HasValue(); }

std::string AutoNameDisplay(TQVContract& contract, TQVContractType& type, TQVSchemaFieldDefinitions* definitions,
                            TQuarnelServer* session) {
  TQVSchemaInstance& values = contract.GetSchemaInstance();
  // A new contract or new values are not requested. Without a session the name comes from whatever
  // is already loaded.
  if (session && !contract.IsNew() && !values.IsNew() && !RulesReceived(values.GetReceived())) RequestDataObject(*session, values);
  const std::string definitionId = type.GetAutoNameSchemaFieldDefinitionID().GetAsString();
  TQVSchemaInstanceValue* value = values.FindValueByDefinitionID(definitionId);
  // A missing value and a value that is not set both end at the "(set automatically)" text below.
  TQVProperty* property = value ? value->GetValueProperty() : nullptr;
  if (property && property->HasValue()) {
    TQVSchemaFieldDefinition* definition = definitions ? definitions->FindByID(definitionId) : nullptr;
    // The definition formats the value for display; without it the property's plain text is shown.
    return definition ? value->GetDisplayText(*definition) : property->GetText();
  }
  return Translate(NsGeneral, SAutoNameText);
}

bool MakeNamingFieldRequired(TQVContractType& typeCopy, TQVSchemaFieldDefinitions& definitions) {
  if (!typeCopy.GetAutoNameSchemaFieldDefinitionID().HasValue()) return false;
  const std::string definitionId = typeCopy.GetAutoNameSchemaFieldDefinitionID().GetAsString();
  TQVSchemaFieldDefinition* definition = definitions.FindByID(definitionId);
  if (!definition || dynamic_cast<TQVSequenceSchemaFieldDefinition*>(definition)) return false;
  TQVSchemaField* field = FieldPlacingDefinition(typeCopy.GetSchema(), definitionId);
  if (!field || !field->IsShown()) return false;
  // This is the one write, placed after all the checks, so a false result leaves the required flag
  // as it was.
  field->GetIsRequired().SetAsBoolean(true);
  return true;
}

std::string GeneralTabProblem(bool autoNameType, const std::string& name, bool typeChosen) {
  if (!autoNameType && name.empty()) return Translate(NsGeneral, SErrorNoContractName);
  if (!typeChosen) return Translate(NsGeneral, SErrorNoContractTypeChosen);
  return {};
}

// The source supplies the old dates and the copy the new ones; new trigger times go only into the
// copy. A time qualifies when its trigger is enabled and not deleted, and the time itself has run,
// is not deleted and refers to the changed field.
int RescheduleExecutedTriggers(TQVContract& source, TQVContract& copy, TQVContractTypes* types,
                               TQVSchemaFieldDefinitions* definitions, TQuarnelServer* session,
                               const std::function<bool()>& ask) {
  (void)definitions;
  if (source.IsNew()) return 0;
  TQVSchemaInstance& sourceValues = source.GetSchemaInstance();
  if (session && !sourceValues.IsNew() && !RulesReceived(sourceValues.GetReceived())) RequestDataObject(*session, sourceValues);
  TQVSchemaInstanceValueList& values = sourceValues.GetValues();
  int added = 0;
  bool answered = false;
  for (int i = 0; i < values.Count(); ++i) {
    auto* before = dynamic_cast<TQVSchemaInstanceValueDate*>(&values.GetItem(i));
    if (!before) continue;
    const std::string definitionId = before->GetSchemaFieldDefinitionID().GetAsString();
    auto* after = dynamic_cast<TQVSchemaInstanceValueDate*>(copy.GetSchemaInstance().FindValueByDefinitionID(definitionId));
    // A date that was filled in or cleared has no value on one side and does not count as a change
    // here.
    if (!after || !before->GetDateValue().HasValue() || !after->GetDateValue().HasValue()) continue;
    if (before->GetDateValue().GetAsUTCDateTime() == after->GetDateValue().GetAsUTCDateTime()) continue;
    TQVContractType* type = types ? FindContractType(*types, copy.GetContractTypeID().GetAsString()) : nullptr;
    if (!type) continue;
    if (session && !type->IsNew() && !RulesReceived(type->GetReceived())) RequestDataObject(*session, *type);
    TQVSchema& schema = type->GetSchema();
    if (session && !schema.IsNew() && !RulesReceived(schema.GetReceived())) RequestDataObject(*session, schema);
    TQVSchemaField* field = FieldPlacingDefinition(schema, definitionId);
    if (!field) continue;
    // Trigger times refer to the schema field and not to its definition, so the definition ID is
    // turned into the field's own ID before comparing.
    const std::string key = field->GetSchemaFieldID().GetAsString();
    TQVContractTriggerList& triggers = copy.GetTriggers().GetList();
    for (int t = 0; t < triggers.Count(); ++t) {
      TQVContractTrigger& trigger = triggers.GetItem(t);
      if (!trigger.GetIsEnabled().GetAsBoolean() || trigger.GetIsDeleted().GetAsBoolean()) continue;
      if (session && !trigger.IsNew() && !RulesReceived(trigger.GetReceived())) RequestDataObject(*session, trigger);
      TQVContractTriggerTimeList& times = trigger.GetTimes().GetList();
      // The count is fixed before times are added to the same trigger. With three times of which
      // two qualify, the loop visits three and leaves five, without looking at the two new ones.
      const int count = times.Count();
      for (int k = 0; k < count; ++k) {
        TQVContractTriggerTime& time = times.GetItem(k);
        if (time.GetSchemaFieldID().GetAsString() != key || time.GetIsDeleted().GetAsBoolean() ||
            !time.GetExecutedDateTime().HasValue())
          continue;
        // The flag lives outside all the loops, so the question comes once per call. On No, added
        // is still 0, since nothing is added before the answer.
        if (!answered) {
          answered = true;
          if (!ask()) return added;
        }
        // Both values are read before AddTime, so the old time is not needed once the list has
        // grown.
        const double timeSpan = time.GetTimeSpan().GetAsFloat();
        const int timeType = time.GetTimeType().GetAsInteger();
        TQVContractTriggerTime& again = trigger.GetTimes().AddTime();
        again.GetContractTriggerID().SetAsString(trigger.GetContractTriggerID().GetAsString());
        again.GetTimeSpan().SetAsFloat(timeSpan);
        again.GetTimeType().SetAsInteger(timeType);
        again.GetSchemaFieldID().SetAsString(key);
        ++added;
      }
    }
  }
  return added;
}
