#pragma once
// The rules of the contract trigger windows that need no window: which fields a trigger may be
// timed from or may change, how a grid row of an execution time reads and writes its time, the
// recipient list of an e-mail trigger with the states of its rows, the captions and order of the
// listed triggers, and the temporary contract that carries a type's triggers while they are
// edited.

#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractTriggers.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"

inline constexpr const char* NsContractTriggers = "TFrameQVContractPropertiesTriggers";
inline constexpr const char* NsContractTriggerTimes = "TFrameQVContractTriggerTimes";
inline constexpr const char* NsContractTriggerAttendees = "TFrameQVContractTriggerAttendees";

// The texts of the contract trigger windows, apart from the company triggers' texts of the same
// names.
namespace contract_trigger_texts {
inline constexpr const char* SCaptionEmailTrigger = "_CCaptionEmailTrigger|Send an e-mail";
inline constexpr const char* SCaptionLabelTrigger = "_CCaptionLabelTrigger|Set label as \"%s\"";
inline constexpr const char* SCaptionChangeFieldTrigger = "_CCaptionChangeFieldTrigger|Change value of field \"%s\"";
inline constexpr const char* SArrayContractLabel[3] = {"_CArrayContractLabel|(none)", "_CArrayContractLabel|To-Do",
                                                       "_CArrayContractLabel|Important"};
inline constexpr const char* SErrorNoTriggerSelectedToDelete =
    "_CErrorNoTriggerSelectedToDelete|Please select a trigger to delete.";
inline constexpr const char* SPromptDeleteTrigger =
    "_CPromptDeleteTrigger|Are you sure you would like to delete the currently selected trigger?";
inline constexpr const char* SUnsupportedTriggerTypeToEdit = "Unsupported trigger type to edit";
inline constexpr const char* SErrorNoTimeFields =
    "_CErrorNoTimeFields|Triggers must be scheduled to execute based on a contract's date/time field, but this contract "
    "does not have any date/time fields associated with it.  Therefore, triggers cannot be set up for this contract.";
inline constexpr const char* SErrorNoTimeFieldSpecified =
    "_CErrorNoTimeFieldSpecified|Please specify a time field to use for each execution time.";
inline constexpr const char* SErrorNoRowSelectedToRemove =
    "_CErrorNoRowSelectedToRemove|No execution time is selected.  Please select an execution time and try again.";
inline constexpr const char* SPromptRemoveSelectedRow =
    "_CPromptRemoveSelectedRow|Are you sure you would like to remove the selected execution time?";
inline constexpr const char* SCaptionUnknownName = "_CCaptionUnknownName|(unknown)";
inline constexpr const char* SCaptionAddRecipient = "_CCaptionAddRecipient|Add Recipient";
inline constexpr const char* SPromptAddRecipient = "_CPromptAddRecipient|Enter the e-mail address of the new recipient";
inline constexpr const char* SErrorInvalidEmailAddress =
    "_CErrorInvalidEmailAddress|The value \"%s\" is not a valid e-mail address.  Please try again.";
inline constexpr const char* SPromptRemoveRecipient =
    "_CPromptRemoveRecipient|Are you sure you would like to remove the selected recipient?";
inline constexpr const char* SErrorCannotRemoveContractAttendee =
    "_CErrorCannotRemoveContractAttendee|Contract attendees cannot be removed, only unchecked.";
inline constexpr const char* SUnknownTriggerClass = "Unknown trigger class";
inline constexpr const char* SErrorNoFields =
    "_CErrorNoFields|There are no fields in this contract's type that can be changed by a trigger.  Therefore a field "
    "change trigger cannot be created.";
inline constexpr const char* SErrorNoFieldSelected = "_CErrorNoFieldSelected|Please select a field to change.";
inline constexpr const char* SErrorNoEmailDocument =
    "_CErrorNoEmailDocument|No e-mail document has been specified.  Please click the [...] button next to the E-mail "
    "Document edit box above to edit the e-mail document.";
inline constexpr const char* SUnsupportedSchemaFieldType = "Unsupported schema field type";
}  // namespace contract_trigger_texts

QUARNEL_DECLARE_ERROR(EQVContractTriggerError, EQuarnelError)

// The type of the id among the types; the type, then its schema, asked for when not received
// (and a session is there). None when no type has the id.
TQVContractType* FindContractTypeForTriggers(TQVContractTypes* types, const std::string& contractTypeId);

// A field of the type's schema a trigger may use, with the name it is listed by.
struct TContractTriggerFieldChoice {
  std::string FieldName;
  TQVSchemaField* Field = nullptr;
  TQVSchemaFieldDefinition* Definition = nullptr;
};
// The date/time fields (type 7) of non-deleted fields on non-deleted pages, in schema order.
std::vector<TContractTriggerFieldChoice> ContractTriggerTimeFields(TQVContractType* type, TQVSchemaFieldDefinitions* definitions);
// The fields a field-change trigger may write: field types 0 to 7 and 9.
std::vector<TContractTriggerFieldChoice> ContractTriggerChangeFields(TQVContractType* type, TQVSchemaFieldDefinitions* definitions);

// One grid row of an execution time as the user sees it.
struct TContractTriggerTimeRow {
  int FieldIndex = 0;  // into the choices; -1 when none is chosen
  double Span = 0;     // not negative
  bool Months = false;
  bool After = false;
  bool Enabled = true;
};
// Units: index 0 "day(s)" is time type 2, index 1 "month(s)" is 4.
inline constexpr int ContractTriggerTimeTypes[2] = {2, 4};
TContractTriggerTimeRow ShowContractTriggerTime(TQVContractTriggerTime& time, const std::vector<TContractTriggerFieldChoice>& choices);
// Raises SErrorNoTimeFieldSpecified (translated) when the row has no field.
void StoreContractTriggerTime(const TContractTriggerTimeRow& row, const std::vector<TContractTriggerFieldChoice>& choices,
                              TQVContractTriggerTime& time);
// Times not flagged deleted, in collection order.
std::vector<TQVContractTriggerTime*> ShownContractTriggerTimes(TQVContractTrigger& trigger);
// A new time is taken out, a stored one flagged deleted.
void RemoveContractTriggerTime(TQVContractTrigger& trigger, TQVContractTriggerTime& time);

// ---- Recipients ---------------------------------------------------------------------------------

// Row states: 0 not included, 1 included on its own, 3 included through a group.
inline constexpr int ctasExcluded = 0;
inline constexpr int ctasIncluded = 1;
inline constexpr int ctasGroup = 3;

// One row of the Individual Attendees list: a contract attendee or an added address.
class TListItemHelperContractTriggerAttendee {
public:
  TListItemHelperContractTriggerAttendee(TQVContractTrigger& trigger, TQVContract& contract)
      : FTrigger(&trigger), FContract(&contract) {}
  virtual ~TListItemHelperContractTriggerAttendee() = default;
  virtual int State() = 0;
  virtual TQVContractTriggerAttendee& Record() = 0;
  virtual std::string Name() = 0;
  virtual std::string EmailAddress() = 0;
  virtual int Image() const = 0;
  // States 0 and 1 flip the record's deleted flag; 3 ignores the click.
  virtual void ToggleState();
  virtual bool IsContractAttendee() const = 0;

protected:
  TQVContractTrigger* FTrigger;
  TQVContract* FContract;
};

class TListItemHelperContractAttendee : public TListItemHelperContractTriggerAttendee {
public:
  TListItemHelperContractAttendee(TQVContractTrigger& trigger, TQVContract& contract, TQVContractPartyAttendee& attendee)
      : TListItemHelperContractTriggerAttendee(trigger, contract), FAttendee(&attendee) {}
  int State() override;
  // The trigger's record of the attendee, made (flagged deleted) when it has none.
  TQVContractTriggerAttendee& Record() override;
  std::string Name() override { return FAttendee->GetDisplayName(); }
  std::string EmailAddress() override { return FAttendee->GetEmail().GetAsString(); }
  int Image() const override { return 0; }
  bool IsContractAttendee() const override { return true; }
  TQVContractPartyAttendee& Attendee() const { return *FAttendee; }

private:
  TQVContractPartyAttendee* FAttendee;
};

namespace contract_trigger_attendees {
// An added address (the company triggers have a class of this name in their own unit).
class TListItemHelperTriggerAttendee : public TListItemHelperContractTriggerAttendee {
public:
  TListItemHelperTriggerAttendee(TQVContractTrigger& trigger, TQVContract& contract, TQVContractTriggerAttendee& record)
      : TListItemHelperContractTriggerAttendee(trigger, contract), FRecord(&record) {}
  int State() override { return FRecord->GetIsDeleted().GetAsBoolean() ? ctasExcluded : ctasIncluded; }
  TQVContractTriggerAttendee& Record() override { return *FRecord; }
  std::string Name() override;
  std::string EmailAddress() override { return FRecord->GetEmailAddress().GetAsString(); }
  int Image() const override { return 1; }
  bool IsContractAttendee() const override { return false; }

private:
  TQVContractTriggerAttendee* FRecord;
};
}  // namespace contract_trigger_attendees

// The rows of the Individual Attendees page: contract attendees first, then added addresses,
// each by name then address without regard to case.
std::vector<std::unique_ptr<TListItemHelperContractTriggerAttendee>> ContractTriggerAttendeeItems(TQVContractTrigger& trigger,
                                                                                                  TQVContract& contract);
// Leaving the page: a row not shown as included on its own keeps no individual record.
void SaveContractTriggerAttendeeItems(std::vector<std::unique_ptr<TListItemHelperContractTriggerAttendee>>& items);
// An added recipient; the address list must pass IsValidEmailAddressList (checked by the caller).
TQVContractTriggerAttendee& AddContractTriggerRecipient(TQVContractTrigger& trigger, const std::string& addresses);

// ---- The trigger list ---------------------------------------------------------------------------

// Not deleted; by kind, then the id as text without regard to case.
std::vector<TQVContractTrigger*> ListedContractTriggers(TQVContractTriggers& triggers);
std::string ContractLabelName(int label);
std::string ContractTriggerCaption(TQVContractTrigger& trigger, TQVContractType* type, TQVSchemaFieldDefinitions* definitions);
// A new trigger is taken out of the list, a stored one flagged deleted.
void RemoveContractTrigger(TQVContractTriggers& triggers, TQVContractTrigger& trigger);

// The temporary contract of the type's Triggers window: the type's triggers moved to a new
// contract (contractid set, contracttypeid removed, on the list and on every trigger).
std::unique_ptr<TQVContract> ContractForTypeTriggers(TQVContractType& type);
// The contract's triggers handed back to the type (contracttypeid set, contractid removed).
std::unique_ptr<TQVContractTriggers> TypeTriggersFromContract(TQVContract& contract, TQVContractType* type);

// ---- Field-change values ------------------------------------------------------------------------

// The trigger's stored value of the definition's field type into the instance value (absent
// when the trigger has none). Other field types raise SUnsupportedSchemaFieldType.
void LoadFieldChangeValue(TQVContractTrigger& trigger, TQVSchemaFieldDefinition& definition, TQVSchemaInstanceValue& value);
// Every value attribute of the trigger removed, then the one of the field type written.
void SaveFieldChangeValue(TQVContractTrigger& trigger, TQVSchemaFieldDefinition& definition, TQVSchemaInstanceValue& value);
