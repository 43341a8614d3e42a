#pragma once
// Contract triggers: actions the service runs at times relative to a contract's date fields. An
// e-mail trigger sends its document, a label trigger sets a label for groups of attendees, a
// field-change trigger writes one custom field. A trigger belongs to one contract or to one
// contract type; a new contract receives copies of its type's triggers.

#include <cstdint>
#include <memory>
#include <string>

#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractUserMarks.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVProperties.h"
#include "client/documents/UnitQVZorvaneProcessor.h"

inline constexpr const char* SUnknownContractTriggerType = "Unknown contract trigger type";
inline constexpr const char* SErrorTriggerCannotBeAssignedToBoth =
    "_CErrorTriggerCannotBeAssignedToBoth|A trigger cannot be assigned to both a contract and a contract type.  Please "
    "specify only one and try again.";
inline constexpr const char* SErrorTriggerMustBeAssignedToOne =
    "_CErrorTriggerMustBeAssignedToOne|A trigger must be assigned to either a contract or a contract type.  Please "
    "specify one of these and try again.";
inline constexpr const char* SErrorNoTriggerTimes =
    "_CErrorNoTriggerTimes|No trigger times have been specified for this trigger.  A trigger must have at least one "
    "trigger time associated with it.";
inline constexpr const char* SErrorNoTriggerAttendees =
    "_CErrorNoAttendees|No attendees are specified as recipients of the e-mail.  Please specify one or more attendees "
    "or groups of attendees and try again.";
inline constexpr const char* SErrorNoLabelSpecified =
    "_CErrorNoLabelSpecified|No label to be given to this contract has been specified. Please specify a label and try "
    "again.";
inline constexpr const char* SErrorNoLabelTriggerAttendees =
    "_CErrorNoLabelTriggerAttendees|No attendee groups are specified for this label change.  Please specify one or "
    "more attendee groups and try again.";
inline constexpr const char* SErrorNoSchemaFieldSpecified =
    "_CErrorNoSchemaFieldSpecified|The field to change has not been specified.  Please specify a field to change and "
    "try again.";
inline constexpr const char* SErrorTriggersMustHaveContractOrType =
    "_CErrorTriggersMustHaveContractOrType|Triggers must have either a contract or contract type specified.  Please "
    "specify one and try again.";

// Trigger kinds.
inline constexpr int cctEmail = 0;
inline constexpr int cctLabel = 1;
inline constexpr int cctFieldChange = 2;

// Attendee groups of a trigger: level i is bit 2^i (owner, all, internal, external attendees).
enum TContractTriggerAttendeeLevel : int { catlOwner = 0, catlAll = 1, catlInternal = 2, catlExternal = 3 };
using TContractTriggerAttendeeLevels = uint8_t;  // bit i: level i

class TQVContractTriggerTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  int GetKind() const { return GetAsInteger(); }
  void SetKind(int kind) { SetAsInteger(kind); }
};

class TQVContractTriggerExtendedAttendeeLevelsProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  TContractTriggerAttendeeLevels GetLevels() const { return static_cast<TContractTriggerAttendeeLevels>(GetAsInteger() & 0x0F); }
  void SetLevels(TContractTriggerAttendeeLevels levels) { SetAsInteger(levels & 0x0F); }
};

class TQVContractTriggerTimeTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  int GetTimeType() const { return GetAsInteger(); }
  void SetTimeType(int type) { SetAsInteger(type); }
};

// ---- Execution times ------------------------------------------------------------------------------

class TQVContractTriggerTime : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractTriggerTime, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractTriggerTimeID(); }
  TQVIDProperty& GetContractTriggerTimeID() { return GetPropertyNoDefault<TQVIDProperty>("contracttriggertimeid"); }
  TQVForeignIDProperty& GetContractTriggerID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contracttriggerid"); }
  // The contract's date field the time is measured from.
  TQVForeignIDProperty& GetSchemaFieldID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemafieldid"); }
  // Signed days from that date: negative before it.
  TQVFloatProperty& GetTimeSpan() { return GetProperty<TQVFloatProperty>("timespan", 0.0); }
  TQVContractTriggerTimeTypeProperty& GetTimeType() { return GetProperty<TQVContractTriggerTimeTypeProperty>("timetype", 2); }
  TQVBooleanProperty& GetIsEnabled() { return GetProperty<TQVBooleanProperty>("isenabled", true); }
  TQVDateTimeProperty& GetExecutedDateTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("executeddatetime"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVContractTriggerTimeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractTriggerTimeList, TQVDataObjectList)
public:
  TQVContractTriggerTime& GetItem(int index) override { return ItemAs<TQVContractTriggerTime>(index); }
};

class TQVContractTriggerTimes : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractTriggerTimes, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetContractTriggerID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contracttriggerid"); }
  TQVContractTriggerTimeList& GetList() { return GetItemsAs<TQVContractTriggerTimeList>(); }
  TQVContractTriggerTime& AddTime();
};

// ---- Individual recipients ------------------------------------------------------------------------

class TQVContractTriggerAttendee : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractTriggerAttendee, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractTriggerAttendeeID(); }
  TQVIDProperty& GetContractTriggerAttendeeID() { return GetPropertyNoDefault<TQVIDProperty>("contracttriggerattendeeid"); }
  TQVForeignIDProperty& GetContractTriggerID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contracttriggerid"); }
  // A contract attendee, or else a free address.
  TQVForeignIDProperty& GetContractPartyAttendeeID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("contractpartyattendeeid");
  }
  TQVStringProperty& GetEmailAddress() { return GetProperty<TQVStringProperty>("emailaddress", ""); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVContractTriggerAttendeeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractTriggerAttendeeList, TQVDataObjectList)
public:
  TQVContractTriggerAttendee& GetItem(int index) override { return ItemAs<TQVContractTriggerAttendee>(index); }
};

class TQVContractTriggerAttendees : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractTriggerAttendees, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetContractTriggerID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contracttriggerid"); }
  TQVContractTriggerAttendeeList& GetList() { return GetItemsAs<TQVContractTriggerAttendeeList>(); }
  TQVContractTriggerAttendee& AddAttendee();
};

// ---- Check-list values of a field-change trigger --------------------------------------------------

class TQVContractTriggerFieldChangeCheckListOption : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractTriggerFieldChangeCheckListOption, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetSchemaFieldDefinitionOptionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionoptionid");
  }
  TQVIntegerProperty& GetBitValue() { return GetProperty<TQVIntegerProperty>("bitvalue", 0); }
  bool IsChecked() { return GetBitValue().GetAsInteger() != 0; }
  void SetChecked(bool checked) { GetBitValue().SetAsInteger(checked ? 1 : 0); }
};

class TQVContractTriggerFieldChangeCheckListOptionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractTriggerFieldChangeCheckListOptionList, TQVDataObjectList)
public:
  TQVContractTriggerFieldChangeCheckListOption& GetItem(int index) override {
    return ItemAs<TQVContractTriggerFieldChangeCheckListOption>(index);
  }
};

class TQVContractTriggerFieldChangeCheckListOptions : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractTriggerFieldChangeCheckListOptions, TQVDataObjectListParent)
public:
  TQVContractTriggerFieldChangeCheckListOptionList& GetList() {
    return GetItemsAs<TQVContractTriggerFieldChangeCheckListOptionList>();
  }
  TQVContractTriggerFieldChangeCheckListOption& AddOption();
};

// ---- Triggers -------------------------------------------------------------------------------------

// Every trigger object is of one of the three kinds (see TQVContractTriggerFactory).
class TQVContractTrigger : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractTrigger, TQVDataObject)
public:
  ~TQVContractTrigger() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractTriggerID(); }
  void ClearCache() override;
  // The kind number of the object's class; the base has none (EAbstractError).
  virtual int TriggerKind() const;
  // The trigger's own text, as the editors copy it: the class's kind and the check-list values
  // are written into the element first.
  std::string GetXML() const override;
  bool Validate() override;

  TQVIDProperty& GetContractTriggerID() { return GetPropertyNoDefault<TQVIDProperty>("contracttriggerid"); }
  TQVContractTriggerTypeProperty& GetContractTriggerTypeID() {
    return GetPropertyNoDefault<TQVContractTriggerTypeProperty>("contracttriggertypeid");
  }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVForeignIDProperty& GetContractTypeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contracttypeid"); }
  TQVBooleanProperty& GetIsEnabled() { return GetProperty<TQVBooleanProperty>("isenabled", true); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  // The full trigger (times, recipients, e-mail) has been loaded.
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVContractTriggerExtendedAttendeeLevelsProperty& GetExtendedAttendeeLevel() {
    return GetProperty<TQVContractTriggerExtendedAttendeeLevelsProperty>("extendedattendeelevel", 0);
  }
  TQVForeignIDProperty& GetEmailDocumentID() { return GetPropertyNoDefault<TQVForeignIDProperty>("emaildocumentid"); }
  TQVContractUserTagProperty& GetContractUserTagID() {
    return GetPropertyNoDefault<TQVContractUserTagProperty>("contractusertagid");
  }
  TQVForeignIDProperty& GetSchemaFieldID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemafieldid"); }
  TQVStringProperty& GetShortTextValue() { return GetPropertyNoDefault<TQVStringProperty>("shorttextvalue"); }
  TQVStringProperty& GetLongTextValue() { return GetPropertyNoDefault<TQVStringProperty>("longtextvalue"); }
  TQVIntegerProperty& GetIntegerValue() { return GetPropertyNoDefault<TQVIntegerProperty>("integervalue"); }
  TQVFloatProperty& GetDecimalValue() { return GetPropertyNoDefault<TQVFloatProperty>("decimalvalue"); }
  TQVDateTimeProperty& GetDateValue() { return GetPropertyNoDefault<TQVDateTimeProperty>("datevalue"); }
  TQVBooleanProperty& GetBitValue() { return GetPropertyNoDefault<TQVBooleanProperty>("bitvalue"); }
  TQVForeignIDProperty& GetSchemaFieldDefinitionOptionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionoptionid");
  }
  // The XML text of a qn:checklistroot.
  TQVStringProperty& GetBitOptionValuesXML() { return GetPropertyNoDefault<TQVStringProperty>("bitoptionvaluesxml"); }

  TContractTriggerAttendeeLevels GetExtendedLevels() { return GetExtendedAttendeeLevel().GetLevels(); }
  void SetExtendedLevels(TContractTriggerAttendeeLevels levels) { GetExtendedAttendeeLevel().SetLevels(levels); }

  TQVContractTriggerTimes& GetTimes();
  TQVContractTriggerAttendees& GetAttendees();
  // Linked by id without flagging the document as changed.
  TQVEmailDocument& GetEmailDocument();
  // A stand-alone copy of bitoptionvaluesxml, written back when the trigger's text is taken.
  TQVContractTriggerFieldChangeCheckListOptions& GetCheckListOptions();

private:
  std::unique_ptr<TQVContractTriggerTimes> FTimes;
  std::unique_ptr<TQVContractTriggerAttendees> FAttendees;
  std::unique_ptr<TQVEmailDocument> FEmailDocument;
  std::unique_ptr<TQVContractTriggerFieldChangeCheckListOptions> FCheckListOptions;
};

class TQVContractEmailTrigger : public TQVContractTrigger {
  QV_DATA_OBJECT(TQVContractEmailTrigger, TQVContractTrigger)
public:
  int TriggerKind() const override { return cctEmail; }
  bool Validate() override;
};

class TQVContractLabelTrigger : public TQVContractTrigger {
  QV_DATA_OBJECT(TQVContractLabelTrigger, TQVContractTrigger)
public:
  int TriggerKind() const override { return cctLabel; }
  bool Validate() override;
};

class TQVContractFieldChangeTrigger : public TQVContractTrigger {
  QV_DATA_OBJECT(TQVContractFieldChangeTrigger, TQVContractTrigger)
public:
  int TriggerKind() const override { return cctFieldChange; }
  bool Validate() override;
};

// Picks the trigger class from contracttriggertypeid (absent reads as 0).
class TQVContractTriggerFactory : public TQVDataObjectClassFactory {
public:
  const TQVDataObjectClass& SelectClass(const TQVDataParser& parser) const override { return ClassForNode(parser); }
  static const TQVDataObjectClass& ClassForNode(const TQVDataParser& parser);
  // Other kinds raise SUnknownContractTriggerType.
  static const TQVDataObjectClass& ClassForKind(int kind);
};

extern const TQVContractTriggerFactory GQVContractTriggerFactory;

class TQVContractTriggerList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractTriggerList, TQVDataObjectList)
public:
  const TQVDataObjectClass& GetItemClassForNode(const TQVDataParser& itemParser,
                                                const TQVDataObjectClass& itemClass) const override;
  TQVContractTrigger& GetItem(int index) override { return ItemAs<TQVContractTrigger>(index); }
};

// The triggers of one contract or of one contract type.
class TQVContractTriggers : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractTriggers, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVForeignIDProperty& GetContractTypeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contracttypeid"); }
  TQVContractTriggerList& GetList() { return GetItemsAs<TQVContractTriggerList>(); }
  // A new trigger of the class with its kind and the list's contractid; a type's caller sets
  // contracttypeid.
  TQVContractTrigger& AddTrigger(const TQVDataObjectClass& triggerClass);
  bool Validate() override;
};

// Appends to the contract's triggers a copy of each trigger of the type that is not deleted:
// its values, its times (deleted ones too), the free addresses of its recipients and, for an
// e-mail trigger, the e-mail's texts.
void CopyContractTypeTriggers(TQVContractTriggers& typeTriggers, TQVContractTriggers& contractTriggers);
