#pragma once
// Company triggers: rules the service runs for a company (or, copied into every company that
// receives the profile, for a profile type). An e-mail trigger sends its document to chosen
// users; a field-change trigger reacts to one profile field. Both run at times relative to a
// profile date, or when the profile's completion or review status matches.

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVUsers.h"
#include "client/documents/UnitQVZorvaneProcessor.h"
#include "client/schemas/UnitQVSchemaStatusProperties.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EQVCompanyTriggerError, EQuarnelError)

inline constexpr const char* SErrorNoTriggerType = "_CErrorNoTriggerType|Please specify the trigger type.";
inline constexpr const char* SUnknownCompanyTriggerType = "Unknown company trigger type";

// Trigger types.
inline constexpr int cttEmail = 0;
inline constexpr int cttFieldChange = 1;
// Who receives the e-mail besides the listed recipients.
inline constexpr int catNoCompanyUsers = 0;
inline constexpr int catSubscribers = 1;
inline constexpr int catAllUsers = 2;
// What an execution time is relative to.
inline constexpr int ctttProfileDateField = 0;
inline constexpr int ctttSubmissionDate = 1;
// The user option bit of the company's e-mail subscribers.
inline constexpr int UserOptionEmailSubscriber = 4;

// An enumeration stored as its ordinal.
class TQVOrdinalProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  int GetValue() const { return GetAsInteger(); }
  void SetValue(int value) { SetAsInteger(value); }
};

class TQVCompanyTriggerTypeProperty : public TQVOrdinalProperty {
public:
  using TQVOrdinalProperty::TQVOrdinalProperty;
};
class TQVCompanyTriggerActorTypeProperty : public TQVOrdinalProperty {
public:
  using TQVOrdinalProperty::TQVOrdinalProperty;
};
class TQVCompanyTriggerTimeTypeProperty : public TQVOrdinalProperty {
public:
  using TQVOrdinalProperty::TQVOrdinalProperty;
};
// The unit a time span is shown in (ttMinutes .. ttYears).
class TQVWorkflowTimeTypeProperty : public TQVOrdinalProperty {
public:
  using TQVOrdinalProperty::TQVOrdinalProperty;
};

// ---- Recipients -----------------------------------------------------------------------------------

class TQVCompanyTriggerActor : public TQVDataObject {
  QV_DATA_OBJECT(TQVCompanyTriggerActor, TQVDataObject)

public:
  ~TQVCompanyTriggerActor() override;
  TQVIDProperty* GetIDProperty() override { return &GetCompanyTriggerActorID(); }
  void ClearCache() override;

  TQVIDProperty& GetCompanyTriggerActorID() { return GetPropertyNoDefault<TQVIDProperty>("companytriggeractorid"); }
  TQVForeignIDProperty& GetCompanyTriggerID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companytriggerid"); }
  TQVForeignIDProperty& GetActorUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("actoruserid"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  // Made on first use with the recipient's user id; the service fills names and e-mail.
  TQVUser& GetUser();

private:
  std::unique_ptr<TQVUser> FUser;
};

class TQVCompanyTriggerActorList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVCompanyTriggerActorList, TQVDataObjectList)

public:
  TQVCompanyTriggerActor& GetItem(int index) override { return ItemAs<TQVCompanyTriggerActor>(index); }
};

class TQVCompanyTriggerActors : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVCompanyTriggerActors, TQVDataObjectListParent)

public:
  TQVForeignIDProperty& GetCompanyTriggerID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companytriggerid"); }
  TQVCompanyTriggerActorList& GetList() { return GetItemsAs<TQVCompanyTriggerActorList>(); }
  TQVCompanyTriggerActor& AddActor();
  // The recipient of the user (deleted ones included), or nullptr.
  TQVCompanyTriggerActor* FindByUser(const std::string& userId);
};

// ---- Execution times ------------------------------------------------------------------------------

class TQVCompanyTriggerTime : public TQVDataObject {
  QV_DATA_OBJECT(TQVCompanyTriggerTime, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetCompanyTriggerTimeID(); }

  TQVIDProperty& GetCompanyTriggerTimeID() { return GetPropertyNoDefault<TQVIDProperty>("companytriggertimeid"); }
  TQVForeignIDProperty& GetCompanyTriggerID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companytriggerid"); }
  TQVCompanyTriggerTimeTypeProperty& GetCompanyTriggerTimeType() {
    return GetProperty<TQVCompanyTriggerTimeTypeProperty>("companytriggertimetype", ctttProfileDateField);
  }
  TQVForeignIDProperty& GetSchemaFieldDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionid");
  }
  // Days from the reference date: negative before it.
  TQVTimeSpanProperty& GetTimeSpan() { return GetProperty<TQVTimeSpanProperty>("timespan", 0.0); }
  TQVWorkflowTimeTypeProperty& GetTimeType() { return GetProperty<TQVWorkflowTimeTypeProperty>("timetype", ttDays); }
  TQVBooleanProperty& GetIsEnabled() { return GetProperty<TQVBooleanProperty>("isenabled", true); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVCompanyTriggerTimeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVCompanyTriggerTimeList, TQVDataObjectList)

public:
  TQVCompanyTriggerTime& GetItem(int index) override { return ItemAs<TQVCompanyTriggerTime>(index); }
};

class TQVCompanyTriggerTimes : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVCompanyTriggerTimes, TQVDataObjectListParent)

public:
  bool Validate() override { return true; }
  TQVForeignIDProperty& GetCompanyTriggerID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companytriggerid"); }
  TQVCompanyTriggerTimeList& GetList() { return GetItemsAs<TQVCompanyTriggerTimeList>(); }
  TQVCompanyTriggerTime& AddTime();
  // Whether a time is not flagged deleted.
  bool HasLiveTime();
};

// ---- Triggers -------------------------------------------------------------------------------------

// Every trigger object is an e-mail or a field-change trigger (see TQVCompanyTriggerFactory).
class TQVCompanyTrigger : public TQVDataObject {
  QV_DATA_OBJECT(TQVCompanyTrigger, TQVDataObject)

public:
  ~TQVCompanyTrigger() override;
  TQVIDProperty* GetIDProperty() override { return &GetCompanyTriggerID(); }
  void ClearCache() override;
  // The type is required.
  bool Validate() override;
  // The type code of the object's class; the base has none (EAbstractError).
  virtual int TriggerTypeCode() const;

  TQVIDProperty& GetCompanyTriggerID() { return GetPropertyNoDefault<TQVIDProperty>("companytriggerid"); }
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  TQVForeignIDProperty& GetCompanyProfileTriggerID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("companyprofiletriggerid");
  }
  TQVForeignIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemaid"); }
  TQVCompanyTriggerTypeProperty& GetCompanyTriggerTypeID() {
    return GetPropertyNoDefault<TQVCompanyTriggerTypeProperty>("companytriggertypeid");
  }
  TQVSchemaInstanceCompletionStatusProperty& GetCompletionStatusID() {
    return GetPropertyNoDefault<TQVSchemaInstanceCompletionStatusProperty>("completionstatusid");
  }
  TQVSchemaInstanceReviewStatusProperty& GetReviewStatusID() {
    return GetPropertyNoDefault<TQVSchemaInstanceReviewStatusProperty>("reviewstatusid");
  }
  TQVForeignIDProperty& GetEmailDocumentID() { return GetPropertyNoDefault<TQVForeignIDProperty>("emaildocumentid"); }
  TQVCompanyTriggerActorTypeProperty& GetCompanyActorTypeID() {
    return GetPropertyNoDefault<TQVCompanyTriggerActorTypeProperty>("companyactortypeid");
  }
  TQVBooleanProperty& GetIsEnabled() { return GetProperty<TQVBooleanProperty>("isenabled", true); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  // A trigger copied from a profile type cannot be changed on the company.
  bool IsProfileLevel() { return !GetCompanyProfileTriggerID().GetText().empty(); }

  TQVCompanyTriggerTimes& GetTimes();
  TQVCompanyTriggerActors& GetActors();
  // Linked by id without flagging the document as changed.
  TQVEmailDocument& GetEmailDocument();

private:
  std::unique_ptr<TQVCompanyTriggerTimes> FTimes;
  std::unique_ptr<TQVCompanyTriggerActors> FActors;
  std::unique_ptr<TQVEmailDocument> FEmailDocument;
};

class TQVCompanyEmailTrigger : public TQVCompanyTrigger {
  QV_DATA_OBJECT(TQVCompanyEmailTrigger, TQVCompanyTrigger)

public:
  int TriggerTypeCode() const override { return cttEmail; }
};

class TQVCompanyFieldChangeTrigger : public TQVCompanyTrigger {
  QV_DATA_OBJECT(TQVCompanyFieldChangeTrigger, TQVCompanyTrigger)

public:
  int TriggerTypeCode() const override { return cttFieldChange; }
  TQVForeignIDProperty& GetSchemaFieldDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionid");
  }
};

// Picks the trigger class from companytriggertypeid (absent reads as 0).
class TQVCompanyTriggerFactory : public TQVDataObjectClassFactory {
public:
  const TQVDataObjectClass& SelectClass(const TQVDataParser& parser) const override { return ClassForNode(parser); }
  static const TQVDataObjectClass& ClassForNode(const TQVDataParser& parser);
  // Other codes raise SUnknownCompanyTriggerType.
  static const TQVDataObjectClass& ClassForType(int type);
};

extern const TQVCompanyTriggerFactory GQVCompanyTriggerFactory;

class TQVCompanyTriggerList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVCompanyTriggerList, TQVDataObjectList)

public:
  const TQVDataObjectClass& GetItemClassForNode(const TQVDataParser& itemParser,
                                                const TQVDataObjectClass& itemClass) const override;
  TQVCompanyTrigger& GetItem(int index) override { return ItemAs<TQVCompanyTrigger>(index); }
};

// What both trigger sets share.
class TQVCompanyTriggerSet : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVCompanyTriggerSet, TQVDataObjectListParent)

public:
  TQVCompanyTriggerList& GetList() { return GetItemsAs<TQVCompanyTriggerList>(); }
  // A new trigger element appended through the class's new-child constructor; the caller sets
  // its type.
  TQVCompanyTrigger& AddTrigger(const TQVDataObjectClass& triggerClass);
  // A new trigger of the source's class taking the source's XML.
  virtual TQVCompanyTrigger& CopyTrigger(const TQVCompanyTrigger& source);
  // Removal: a trigger made on the client leaves the list, a stored one is flagged deleted.
  void RemoveTrigger(TQVCompanyTrigger& trigger);
};

// The triggers of one company.
class TQVCompanyTriggers : public TQVCompanyTriggerSet {
  QV_DATA_OBJECT(TQVCompanyTriggers, TQVCompanyTriggerSet)

public:
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  // From a profile type: no schema or origin, this company's id, not flagged changed.
  TQVCompanyTrigger& CopyTrigger(const TQVCompanyTrigger& source) override;
};

// The triggers of one profile type, copied into each company that receives the profile.
class TQVCompanyProfileTriggers : public TQVCompanyTriggerSet {
  QV_DATA_OBJECT(TQVCompanyProfileTriggers, TQVCompanyTriggerSet)

public:
  TQVForeignIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemaid"); }
  // From a company: no company or origin, this profile type's id.
  TQVCompanyTrigger& CopyTrigger(const TQVCompanyTrigger& source) override;
};

// The trigger classes for the registry (RegisterCompanyDataObjects calls it in its order).
void RegisterCompanyTriggerDataObjects();
