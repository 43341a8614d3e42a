/*
 * Models trigger definitions as data objects whose accessors fetch typed properties by element
 * name, while nested objects are held in members of their own. TQVTriggerTemplate is the common
 * part of two kinds: the scheduled template adds day offsets and dated triggers, the change
 * template adds a field, a new value and its triggers. Records point at each other by foreign ID:
 * a trigger names its template, and an execution time names both its trigger and the time template
 * behind it. The class of a template's alert action follows from the name of the watched object.
 */
#pragma once
// E-mail triggers of scorecards: templates that say what to watch (a date of an object, or a
// change of one of its attributes) and what to send (the alert action with its sender, its
// recipients by permission and the stored e-mail), the triggers per watched object and their
// execution times. The service runs them; the client edits the definitions.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVProperties.h"
#include "client/documents/UnitQVZorvaneProcessor.h"
#include "client/schemas/UnitQVSchemaStatusProperties.h"
#include "platform/rtl/Exceptions.h"

// Takes EQuarnelError as its base, so a handler for that type catches trigger errors as well.
QUARNEL_DECLARE_ERROR(EQVTriggerError, EQuarnelError)

inline constexpr const char* SErrorNoPermission = "_CErrorNoPermission|Please specify a permission.";
// These texts hold a key, a bar and the default English wording. Reword only what follows the bar,
// since the part before it identifies the message.
inline constexpr const char* SErrorNoAlerterUserID =
    "_CErrorNoAlerterUserID|Please specify the email account this alert will come from.";
inline constexpr const char* SErrorNoCreatorUserID = "_CErrorNoCreatorUserID|Please specify the creator of this alert.";
inline constexpr const char* SErrorNoAlertRecipients =
    "_CErrorNoAlertRecipients|Please specify at least one recipient for this alert.";
inline constexpr const char* SErrorNoTriggerTemplateIDOfTrigger =
    "_CErrorNoTriggerTemplateID|Please specify the trigger template ID.";
inline constexpr const char* SErrorNoTriggerObjectID = "_CErrorNoTriggerObjectID|Please specify the trigger object ID.";
inline constexpr const char* SErrorNoDateValue = "_CErrorNoDateValue|Please specify a date value.";
inline constexpr const char* SErrorNoScheduledTriggerTimes =
    "_CErrorNoScheduledTriggerTimes|Please specify at least one scheduled trigger time.";
inline constexpr const char* SErrorNoTriggerID = "_CErrorNoTriggerID|Please specify an associated trigger.";
inline constexpr const char* SErrorNoScheduledTriggerTimeTemplateID =
    "_CErrorNoScheduledTriggerTimeTemplateID|Please specify an associated trigger time template.";
inline constexpr const char* SErrorNoTriggerObjectName =
    "_CErrorNoTriggerObjectName|Please specify the trigger object name.";
inline constexpr const char* SErrorNoDateField = "_CErrorNoDateField|Please specify a date field.";
inline constexpr const char* SErrorNoTimeTemplate = "_CErrorNoTimeTemplate|Please specify a scheduled trigger time.";
// Has the same key as SErrorNoTriggerTemplateIDOfTrigger but a slightly different default wording;
// the suffixes keep the two constants apart.
inline constexpr const char* SErrorNoTriggerTemplateIDOfTime =
    "_CErrorNoTriggerTemplateID|Please specify a trigger template ID.";
inline constexpr const char* SErrorNoTimeInDays = "_CErrorNoTimeInDays|Please specify a time.";
inline constexpr const char* SErrorNoTimeType = "_CErrorNoTimeType|Please specify a time type.";

// The prefix and the lower case are part of the name. The action factory matches exactly, so a
// template that watches "qn:ScorecardSession" would get the plain alert action.
inline constexpr const char* ScorecardSessionElement = "qn:scorecardsession";

// The unit an offset is shown and edited in (the time-span units ttMinutes .. ttYears); shown by
// the default text of its literal.
class TQVTriggerTimeTypeProperty : public TQVSchemaStatusProperty {
public:
  using TQVSchemaStatusProperty::TQVSchemaStatusProperty;

protected:
  // Returns a view and not a copy, so the array behind it must outlive the call, as one with
  // static storage does.
  std::span<const char* const> Literals() const override;
};

// Base for what a template does when it fires. It knows the template it belongs to but has no key;
// a derived action supplies one.
class TQVTriggerAction : public TQVDataObject {
  QV_DATA_OBJECT(TQVTriggerAction, TQVDataObject)
public:
  // Code that holds a plain TQVTriggerAction must test the result before use, because only derived
  // actions such as TQVTriggerAlertAction return a property here.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetTriggerTemplateID() { return GetPropertyNoDefault<TQVForeignIDProperty>("triggertemplateid"); }
};

// One recipient rule of an alert: the permission, stored as an integer, whose holders get the
// e-mail. It has no ID of its own and is tied to its action by the foreign ID.
class TQVTriggerAlertActionPermissionConst : public TQVDataObject {
  QV_DATA_OBJECT(TQVTriggerAlertActionPermissionConst, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  bool Validate() override;
  TQVIntegerProperty& GetPermissionConst() { return GetPropertyNoDefault<TQVIntegerProperty>("permissionconst"); }
  TQVForeignIDProperty& GetTriggerAlertActionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("triggeralertactionid");
  }
  // The default of false makes an entry without this element count as live, so only an explicit
  // flag switches it off.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVTriggerAlertActionPermissionConstList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVTriggerAlertActionPermissionConstList, TQVDataObjectList)
public:
  // Narrows the return type of the base method, so loops get typed items without a cast, while a
  // call through the base class still reaches this override.
  TQVTriggerAlertActionPermissionConst& GetItem(int index) override {
    return ItemAs<TQVTriggerAlertActionPermissionConst>(index);
  }
};

// Holds the recipient rules of one alert action. The foreign ID on the parent says whose rules
// these are, even when the list is empty.
class TQVTriggerAlertActionPermissionConsts : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVTriggerAlertActionPermissionConsts, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetTriggerAlertActionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("triggeralertactionid");
  }
  TQVTriggerAlertActionPermissionConstList& GetList() { return GetItemsAs<TQVTriggerAlertActionPermissionConstList>(); }
  // The caller gets a reference to fill in, not ownership. An entry without a permission is no
  // usable rule.
  TQVTriggerAlertActionPermissionConst& AddPermissionConst();
};

// The action that sends an e-mail. Its own ID is what the permission and evaluation status entries
// refer to, and the sender, the creator and the recipients are kept as separate data.
class TQVTriggerAlertAction : public TQVTriggerAction {
  QV_DATA_OBJECT(TQVTriggerAlertAction, TQVTriggerAction)
public:
  ~TQVTriggerAlertAction() override;
  TQVIDProperty* GetIDProperty() override { return &GetTriggerAlertActionID(); }
  // The e-mail document and the recipient rules sit in members of this class, outside the base's
  // properties, so clearing them needs this override. Don't keep references from GetEmailDocument
  // or GetPermissionConsts across the call.
  void ClearCache() override;
  bool Validate() override;

  TQVIDProperty& GetTriggerAlertActionID() { return GetPropertyNoDefault<TQVIDProperty>("triggeralertactionid"); }
  TQVBooleanProperty& GetAlertExecutingUser() { return GetProperty<TQVBooleanProperty>("alertexecutinguser", false); }
  // The account the alert comes from, as SErrorNoAlerterUserID puts it; the creator is a different
  // user, held in GetCreatorUserID.
  TQVForeignIDProperty& GetAlerterUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("alerteruserid"); }
  TQVBooleanProperty& GetAlertCreatorUser() { return GetProperty<TQVBooleanProperty>("alertcreatoruser", false); }
  TQVForeignIDProperty& GetCreatorUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("creatoruserid"); }

  TQVEmailDocument& GetEmailDocument();
  TQVTriggerAlertActionPermissionConsts& GetPermissionConsts();

private:
  // Both pointers can be empty, yet their getters return references, so each getter must have an
  // object in place before it returns. The action is the sole owner, and the nested objects end
  // with it.
  std::unique_ptr<TQVEmailDocument> FEmailDocument;
  std::unique_ptr<TQVTriggerAlertActionPermissionConsts> FPermissionConsts;
};

inline constexpr const char* SErrorNoTriggerAlertActionID =
    "_CErrorNoTriggerAlertActionID|Please specify a trigger alert action ID.";
inline constexpr const char* SErrorNoPermissionConst = "_CErrorNoPermissionConst|Please specify a permission.";
inline constexpr const char* SErrorNoEvaluationStatus = "_CErrorNoEvaluationStatus|Please specify an evaluation status.";

// An evaluator's work in the session a reminder watches: 0 not started, 1 not submitted,
// 2 submitted.
class TScorecardTriggerAlertActionEvaluationStatusType : public TQVIntegerProperty {
public:
  using TQVIntegerProperty::TQVIntegerProperty;
};

// One group of recipients: the holders of an evaluate permission whose work is in that state.
class TQVScorecardTriggerAlertActionEvaluationStatus : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardTriggerAlertActionEvaluationStatus, TQVDataObject)
public:
  // An entry has no key, so it is found by its permission and status together; see FindStatus on
  // the parent.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  bool Validate() override;
  TQVForeignIDProperty& GetTriggerAlertActionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("triggeralertactionid");
  }
  // Only the pair of permission and status names a group. The same permission with status 0 and
  // again with status 1 makes two entries, one for evaluators who have not started and one for
  // those who have not submitted.
  TQVIntegerProperty& GetPermissionConst() { return GetPropertyNoDefault<TQVIntegerProperty>("permissionconst"); }
  TScorecardTriggerAlertActionEvaluationStatusType& GetEvaluationStatusTypeID() {
    return GetPropertyNoDefault<TScorecardTriggerAlertActionEvaluationStatusType>("evaluationstatustypeid");
  }
  // Entries are switched off rather than removed.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVScorecardTriggerAlertActionEvaluationStatusList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardTriggerAlertActionEvaluationStatusList, TQVDataObjectList)
public:
  TQVScorecardTriggerAlertActionEvaluationStatus& GetItem(int index) override {
    return ItemAs<TQVScorecardTriggerAlertActionEvaluationStatus>(index);
  }
};

// Holds the evaluation groups of one session alert action and finds them by status and permission.
class TQVScorecardTriggerAlertActionEvaluationStatuses : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardTriggerAlertActionEvaluationStatuses, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetTriggerAlertActionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("triggeralertactionid");
  }
  // Reads false until it is set, which tells a list that has not been loaded from one that was
  // loaded and is empty.
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVScorecardTriggerAlertActionEvaluationStatusList& GetItems() {
    return GetItemsAs<TQVScorecardTriggerAlertActionEvaluationStatusList>();
  }
  // The new entry needs both its permission and its status before FindStatus can match it.
  TQVScorecardTriggerAlertActionEvaluationStatus& AddStatus();
  // The first entry in list order that is switched on and names both; nullptr when none does.
  TQVScorecardTriggerAlertActionEvaluationStatus* FindStatus(int status, int permissionConst);
};

// The alert action of reminders that watch scorecard sessions; same element, key and checks,
// and recipients narrowed by the state of their evaluation work.
class TQVScorecardTriggerAlertAction : public TQVTriggerAlertAction {
  QV_DATA_OBJECT(TQVScorecardTriggerAlertAction, TQVTriggerAlertAction)
public:
  ~TQVScorecardTriggerAlertAction() override;
  // The base version knows only the e-mail document and the permissions. The evaluation statuses
  // are a third nested object, and the base's two still have to be cleared along with it.
  void ClearCache() override;
  TQVScorecardTriggerAlertActionEvaluationStatuses& GetEvaluationStatuses();

private:
  std::unique_ptr<TQVScorecardTriggerAlertActionEvaluationStatuses> FEvaluationStatuses;
};

// Ties one watched object to one template. The template carries the definition, so many triggers
// can share it, each with a different object ID. Scheduled and change triggers both build on this
// class.
class TQVTrigger : public TQVDataObject {
  QV_DATA_OBJECT(TQVTrigger, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetTriggerID(); }
  bool Validate() override;
  TQVIDProperty& GetTriggerID() { return GetPropertyNoDefault<TQVIDProperty>("triggerid"); }
  TQVForeignIDProperty& GetTriggerTemplateID() { return GetPropertyNoDefault<TQVForeignIDProperty>("triggertemplateid"); }
  TQVForeignIDProperty& GetTriggerObjectID() { return GetPropertyNoDefault<TQVForeignIDProperty>("triggerobjectid"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

// One execution of a scheduled trigger. It has no property for the moment itself: the date is on
// the trigger and the offset in the time template, so both foreign IDs are needed to work it out.
// With a date of 10 March and an offset of -3 days the moment is 7 March.
class TQVScheduledTriggerTime : public TQVDataObject {
  QV_DATA_OBJECT(TQVScheduledTriggerTime, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetScheduledTriggerTimeID(); }
  bool Validate() override;
  TQVIDProperty& GetScheduledTriggerTimeID() { return GetPropertyNoDefault<TQVIDProperty>("scheduledtriggertimeid"); }
  TQVForeignIDProperty& GetScheduledTriggerTimeTemplateID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("scheduledtriggertimetemplateid");
  }
  TQVForeignIDProperty& GetTriggerID() { return GetPropertyNoDefault<TQVForeignIDProperty>("triggerid"); }
  // Kept for each time and not for the trigger as a whole: with offsets of -7 and -1 days, the
  // first can be done while the second is still due.
  TQVBooleanProperty& GetHasExecuted() { return GetProperty<TQVBooleanProperty>("hasexecuted", false); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVScheduledTriggerTimeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScheduledTriggerTimeList, TQVDataObjectList)
public:
  TQVScheduledTriggerTime& GetItem(int index) override { return ItemAs<TQVScheduledTriggerTime>(index); }
};

// Holds the execution times of one trigger, which the foreign ID names.
class TQVScheduledTriggerTimes : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScheduledTriggerTimes, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetTriggerID() { return GetPropertyNoDefault<TQVForeignIDProperty>("triggerid"); }
  TQVScheduledTriggerTimeList& GetList() { return GetItemsAs<TQVScheduledTriggerTimeList>(); }
  // The new time needs its time template ID set as well, or there is no offset to go with the
  // trigger's date.
  TQVScheduledTriggerTime& AddTime();
};

// A trigger that works from a date. It keeps the watched object's date value next to the execution
// times that are reckoned from it.
class TQVScheduledTrigger : public TQVTrigger {
  QV_DATA_OBJECT(TQVScheduledTrigger, TQVTrigger)
public:
  ~TQVScheduledTrigger() override;
  void ClearCache() override;
  // TQVTrigger has neither a date nor times, so checks on those belong here, next to the base's
  // checks.
  bool Validate() override;
  // The point the offsets count from. If it moves, the moment of every time on this trigger moves
  // too, because the times store only IDs and flags.
  TQVDateTimeProperty& GetDateValue() { return GetPropertyNoDefault<TQVDateTimeProperty>("datevalue"); }
  TQVScheduledTriggerTimes& GetTimes();

private:
  std::unique_ptr<TQVScheduledTriggerTimes> FTimes;
};

class TQVScheduledTriggerList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScheduledTriggerList, TQVDataObjectList)
public:
  TQVScheduledTrigger& GetItem(int index) override { return ItemAs<TQVScheduledTrigger>(index); }
};

// Holds the triggers of one scheduled template, one for each object being watched.
class TQVScheduledTriggers : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScheduledTriggers, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetTriggerTemplateID() { return GetPropertyNoDefault<TQVForeignIDProperty>("triggertemplateid"); }
  TQVScheduledTriggerList& GetList() { return GetItemsAs<TQVScheduledTriggerList>(); }
};

// The part shared by scheduled and change templates: which kind of object is watched, and the
// alert to send. It doesn't say when to fire; the derived classes add that.
class TQVTriggerTemplate : public TQVDataObject {
  QV_DATA_OBJECT(TQVTriggerTemplate, TQVDataObject)
public:
  ~TQVTriggerTemplate() override;
  TQVIDProperty* GetIDProperty() override { return &GetTriggerTemplateID(); }
  void ClearCache() override;
  bool Validate() override;
  TQVIDProperty& GetTriggerTemplateID() { return GetPropertyNoDefault<TQVIDProperty>("triggertemplateid"); }
  // An element name, such as ScorecardSessionElement. It also decides the class of the alert
  // action, so moving a template from sessions to another kind of object means an action of
  // another class.
  TQVStringProperty& GetTriggerObjectName() { return GetPropertyNoDefault<TQVStringProperty>("triggerobjectname"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  // Of the class the factory picks for the watched object's element name.
  TQVTriggerAlertAction& GetAlertAction();

private:
  // May point to a TQVScorecardTriggerAlertAction; a dynamic_cast is needed to reach its
  // evaluation statuses. Deleting through the base type still runs the derived destructor, because
  // the destructor is virtual.
  std::unique_ptr<TQVTriggerAlertAction> FAlertAction;
};

// One offset from the watched date, defined once on the template and referred to by the execution
// times of its triggers.
class TQVScheduledTriggerTimeTemplate : public TQVDataObject {
  QV_DATA_OBJECT(TQVScheduledTriggerTimeTemplate, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetScheduledTriggerTimeTemplateID(); }
  bool Validate() override;
  TQVIDProperty& GetScheduledTriggerTimeTemplateID() {
    return GetPropertyNoDefault<TQVIDProperty>("scheduledtriggertimetemplateid");
  }
  // Signed days from the date; negative is before it.
  TQVTimeSpanProperty& GetTimeInDays() { return GetPropertyNoDefault<TQVTimeSpanProperty>("timeindays"); }
  // Changes only how the offset is shown and edited; the stored value stays in days. An offset of
  // -0.5 with minutes as its unit stands for 720 minutes before the date.
  TQVTriggerTimeTypeProperty& GetTimeType() { return GetPropertyNoDefault<TQVTriggerTimeTypeProperty>("timetype"); }
  TQVForeignIDProperty& GetTriggerTemplateID() { return GetPropertyNoDefault<TQVForeignIDProperty>("triggertemplateid"); }
};

class TQVScheduledTriggerTimeTemplateList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScheduledTriggerTimeTemplateList, TQVDataObjectList)
public:
  TQVScheduledTriggerTimeTemplate& GetItem(int index) override { return ItemAs<TQVScheduledTriggerTimeTemplate>(index); }
};

// Holds the offsets of one scheduled template, which the foreign ID names.
class TQVScheduledTriggerTimeTemplates : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScheduledTriggerTimeTemplates, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetTriggerTemplateID() { return GetPropertyNoDefault<TQVForeignIDProperty>("triggertemplateid"); }
  TQVScheduledTriggerTimeTemplateList& GetList() { return GetItemsAs<TQVScheduledTriggerTimeTemplateList>(); }
  TQVScheduledTriggerTimeTemplate& AddTimeTemplate();
};

// A template that fires around a date. The offsets and the triggers are independent lists, joined
// by the execution times: 2 offsets and 5 triggers give up to 10 of them.
class TQVScheduledTriggerTemplate : public TQVTriggerTemplate {
  QV_DATA_OBJECT(TQVScheduledTriggerTemplate, TQVTriggerTemplate)
public:
  ~TQVScheduledTriggerTemplate() override;
  // The offsets and the triggers are cached here on top of the base's alert action, so all three
  // have to be covered.
  void ClearCache() override;
  bool Validate() override;
  // Names the date of the watched object; the value of that date is kept on each trigger, in
  // GetDateValue.
  TQVStringProperty& GetDateField() { return GetPropertyNoDefault<TQVStringProperty>("datefield"); }
  TQVScheduledTriggerTimeTemplates& GetTimeTemplates();
  TQVScheduledTriggers& GetTriggers();

private:
  std::unique_ptr<TQVScheduledTriggerTimeTemplates> FTimeTemplates;
  std::unique_ptr<TQVScheduledTriggers> FTriggers;
};

class TQVScheduledTriggerTemplateList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScheduledTriggerTemplateList, TQVDataObjectList)
public:
  TQVScheduledTriggerTemplate& GetItem(int index) override { return ItemAs<TQVScheduledTriggerTemplate>(index); }
};

// A list of scheduled templates without a foreign ID, since it is not bound to one parent record.
// Each item brings its own offsets and triggers.
class TQVExecutableScheduledTriggerTemplates : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVExecutableScheduledTriggerTemplates, TQVDataObjectListParent)
public:
  TQVScheduledTriggerTemplateList& GetList() { return GetItemsAs<TQVScheduledTriggerTemplateList>(); }
};

// Adds nothing to TQVTrigger: the field and value to watch are on the template, and a change has
// no execution times to keep track of.
class TQVChangeTrigger : public TQVTrigger {
  QV_DATA_OBJECT(TQVChangeTrigger, TQVTrigger)
};

class TQVChangeTriggerList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVChangeTriggerList, TQVDataObjectList)
public:
  TQVChangeTrigger& GetItem(int index) override { return ItemAs<TQVChangeTrigger>(index); }
};

// Holds the triggers of one change template, which the foreign ID names.
class TQVChangeTriggers : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVChangeTriggers, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetTriggerTemplateID() { return GetPropertyNoDefault<TQVForeignIDProperty>("triggertemplateid"); }
  TQVChangeTriggerList& GetList() { return GetItemsAs<TQVChangeTriggerList>(); }
};

// A template that fires on a change of one attribute. It needs no offsets, so its triggers are the
// only nested object it adds to the alert action.
class TQVChangeTriggerTemplate : public TQVTriggerTemplate {
  QV_DATA_OBJECT(TQVChangeTriggerTemplate, TQVTriggerTemplate)
public:
  ~TQVChangeTriggerTemplate() override;
  void ClearCache() override;
  bool Validate() override;
  TQVStringProperty& GetChangedField() { return GetPropertyNoDefault<TQVStringProperty>("changedfield"); }
  // Kept as text whatever the type of the changed field, so a comparison has to use the text form
  // of the attribute.
  TQVStringProperty& GetNewValue() { return GetPropertyNoDefault<TQVStringProperty>("newvalue"); }
  TQVChangeTriggers& GetTriggers();

private:
  std::unique_ptr<TQVChangeTriggers> FTriggers;
};

class TQVChangeTriggerTemplateList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVChangeTriggerTemplateList, TQVDataObjectList)
public:
  TQVChangeTriggerTemplate& GetItem(int index) override { return ItemAs<TQVChangeTriggerTemplate>(index); }
};

// Holds change triggers without naming a single template, so its items may come from several. The
// template ID in each trigger leads to the field and the value it watches.
class TQVSearchChangeTriggersForObject : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVSearchChangeTriggersForObject, TQVDataObjectListParent)
public:
  TQVChangeTriggerList& GetList() { return GetItemsAs<TQVChangeTriggerList>(); }
};

// Both alert action classes use the same element, so the element name can't tell them apart. This
// factory makes the choice, and creation from a template and from parsed XML should lead to the
// same class.
class TQVTriggerAlertActionFactory : public TQVDataObjectClassFactory {
public:
  // The scorecard action for sessions (exact, case-sensitive), the plain one for anything else.
  static const TQVDataObjectClass& ClassForObjectName(std::string_view objectName);
  // A stand-alone action of that class holding the XML of the template's own action.
  static std::unique_ptr<TQVTriggerAlertAction> CreateActionCopy(TQVTriggerTemplate& triggerTemplate);
  // Only the parser is passed in, so the class has to be chosen from the XML being read, without a
  // template object to ask.
  const TQVDataObjectClass& SelectClass(const TQVDataParser& parser) const override;
};

void RegisterTriggerDataObjects();
