/*
 * Binds the trigger classes to their XML element names and implements the tree below a trigger
 * template: its alert action, time templates and triggers. Children are made on first access and
 * dropped by ClearCache, so a reference from a getter must not be kept across that call.
 * Validation walks down the same tree and throws a translated error at the first value it finds
 * missing. The class of the alert action depends on the template's object name, which therefore
 * has to be set before the action is first asked for. A registration function then makes the
 * classes known to the data object registry.
 */
#include "client/performance/UnitQVTriggers.h"

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/performance/UnitScorecardListSupport.h"

namespace {

using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;

// The table is handed out whole, so an entry is known by its position: minutes is 0 and years is
// 5. Inserting or reordering entries shifts those positions.
constexpr const char* TimeTypeLiterals[] = {"_CArrayTimeType|minutes", "_CArrayTimeType|hours",
                                            "_CArrayTimeType|days",    "_CArrayTimeType|weeks",
                                            "_CArrayTimeType|months",  "_CArrayTimeType|years"};

// Shared by the plain and the scorecard action. This lets the XML of one be read by the other's
// class, but it also means the element name alone can't tell them apart.
constexpr const char* AlertActionElement = "qn:triggeralertaction";

// Lives as long as the program, so it stays valid after RegisterTriggerDataObjects has handed it
// to the registry.
const TQVTriggerAlertActionFactory GTriggerAlertActionFactory;

}  // namespace

// The span views an array with static storage, so it remains valid after the call.
std::span<const char* const> TQVTriggerTimeTypeProperty::Literals() const { return TimeTypeLiterals; }

// Definitions in one file are initialized from top to bottom. Keep an item class above its list
// and the list above its collection, so that each reference names an object that is already built.
const Cls TQVTriggerAction::ClassInfo = Cls::Of<TQVTriggerAction>("TQVTriggerAction").WithElementName("qn:triggeraction");
const Cls TQVTriggerAlertActionPermissionConst::ClassInfo =
    Cls::Of<TQVTriggerAlertActionPermissionConst>("TQVTriggerAlertActionPermissionConst")
        .WithElementName("qn:triggeralertactionpermissionconst");
const ListCls TQVTriggerAlertActionPermissionConstList::ClassInfo =
    ListCls::Of<TQVTriggerAlertActionPermissionConstList>("TQVTriggerAlertActionPermissionConstList")
        .WithItemClass(TQVTriggerAlertActionPermissionConst::ClassInfo);
// The name given to WithList repeats the element name of the item class, here and in the
// collections below. Change both strings together.
const Cls TQVTriggerAlertActionPermissionConsts::ClassInfo =
    Cls::Of<TQVTriggerAlertActionPermissionConsts>("TQVTriggerAlertActionPermissionConsts")
        .WithElementName("qn:triggeralertactionpermissionconsts")
        .WithList(TQVTriggerAlertActionPermissionConstList::ClassInfo, "qn:triggeralertactionpermissionconst");
const Cls TQVTriggerAlertAction::ClassInfo =
    Cls::Of<TQVTriggerAlertAction>("TQVTriggerAlertAction").WithElementName(AlertActionElement);
const Cls TQVScorecardTriggerAlertAction::ClassInfo =
    Cls::Of<TQVScorecardTriggerAlertAction>("TQVScorecardTriggerAlertAction").WithElementName(AlertActionElement);
const Cls TQVScorecardTriggerAlertActionEvaluationStatus::ClassInfo =
    Cls::Of<TQVScorecardTriggerAlertActionEvaluationStatus>("TQVScorecardTriggerAlertActionEvaluationStatus")
        .WithElementName("qn:scorecardtriggeralertactionevaluationstatus");
const ListCls TQVScorecardTriggerAlertActionEvaluationStatusList::ClassInfo =
    ListCls::Of<TQVScorecardTriggerAlertActionEvaluationStatusList>("TQVScorecardTriggerAlertActionEvaluationStatusList")
        .WithItemClass(TQVScorecardTriggerAlertActionEvaluationStatus::ClassInfo);
const Cls TQVScorecardTriggerAlertActionEvaluationStatuses::ClassInfo =
    Cls::Of<TQVScorecardTriggerAlertActionEvaluationStatuses>("TQVScorecardTriggerAlertActionEvaluationStatuses")
        .WithElementName("qn:scorecardtriggeralertactionevaluationstatuses")
        .WithList(TQVScorecardTriggerAlertActionEvaluationStatusList::ClassInfo,
                  "qn:scorecardtriggeralertactionevaluationstatus");
const Cls TQVTrigger::ClassInfo = Cls::Of<TQVTrigger>("TQVTrigger").WithElementName("qn:trigger");
const Cls TQVScheduledTriggerTime::ClassInfo =
    Cls::Of<TQVScheduledTriggerTime>("TQVScheduledTriggerTime").WithElementName("qn:scheduledtriggertime");
const ListCls TQVScheduledTriggerTimeList::ClassInfo =
    ListCls::Of<TQVScheduledTriggerTimeList>("TQVScheduledTriggerTimeList").WithItemClass(TQVScheduledTriggerTime::ClassInfo);
const Cls TQVScheduledTriggerTimes::ClassInfo = Cls::Of<TQVScheduledTriggerTimes>("TQVScheduledTriggerTimes")
                                                    .WithElementName("qn:scheduledtriggertimes")
                                                    .WithList(TQVScheduledTriggerTimeList::ClassInfo, "qn:scheduledtriggertime");
const Cls TQVScheduledTrigger::ClassInfo =
    Cls::Of<TQVScheduledTrigger>("TQVScheduledTrigger").WithElementName("qn:scheduledtrigger");
const ListCls TQVScheduledTriggerList::ClassInfo =
    ListCls::Of<TQVScheduledTriggerList>("TQVScheduledTriggerList").WithItemClass(TQVScheduledTrigger::ClassInfo);
const Cls TQVScheduledTriggers::ClassInfo = Cls::Of<TQVScheduledTriggers>("TQVScheduledTriggers")
                                                .WithElementName("qn:scheduledtriggers")
                                                .WithList(TQVScheduledTriggerList::ClassInfo, "qn:scheduledtrigger");
const Cls TQVTriggerTemplate::ClassInfo =
    Cls::Of<TQVTriggerTemplate>("TQVTriggerTemplate").WithElementName("qn:triggertemplate");
const Cls TQVScheduledTriggerTimeTemplate::ClassInfo =
    Cls::Of<TQVScheduledTriggerTimeTemplate>("TQVScheduledTriggerTimeTemplate")
        .WithElementName("qn:scheduledtriggertimetemplate");
const ListCls TQVScheduledTriggerTimeTemplateList::ClassInfo =
    ListCls::Of<TQVScheduledTriggerTimeTemplateList>("TQVScheduledTriggerTimeTemplateList")
        .WithItemClass(TQVScheduledTriggerTimeTemplate::ClassInfo);
const Cls TQVScheduledTriggerTimeTemplates::ClassInfo =
    Cls::Of<TQVScheduledTriggerTimeTemplates>("TQVScheduledTriggerTimeTemplates")
        .WithElementName("qn:scheduledtriggertimetemplates")
        .WithList(TQVScheduledTriggerTimeTemplateList::ClassInfo, "qn:scheduledtriggertimetemplate");
const Cls TQVScheduledTriggerTemplate::ClassInfo =
    Cls::Of<TQVScheduledTriggerTemplate>("TQVScheduledTriggerTemplate").WithElementName("qn:scheduledtriggertemplate");
const ListCls TQVScheduledTriggerTemplateList::ClassInfo =
    ListCls::Of<TQVScheduledTriggerTemplateList>("TQVScheduledTriggerTemplateList")
        .WithItemClass(TQVScheduledTriggerTemplate::ClassInfo);
// Reuses the list of scheduled trigger templates under an outer element of its own.
const Cls TQVExecutableScheduledTriggerTemplates::ClassInfo =
    Cls::Of<TQVExecutableScheduledTriggerTemplates>("TQVExecutableScheduledTriggerTemplates")
        .WithElementName("qn:executablescheduledtriggertemplates")
        .WithList(TQVScheduledTriggerTemplateList::ClassInfo, "qn:scheduledtriggertemplate");
const Cls TQVChangeTrigger::ClassInfo = Cls::Of<TQVChangeTrigger>("TQVChangeTrigger").WithElementName("qn:changetrigger");
const ListCls TQVChangeTriggerList::ClassInfo =
    ListCls::Of<TQVChangeTriggerList>("TQVChangeTriggerList").WithItemClass(TQVChangeTrigger::ClassInfo);
const Cls TQVChangeTriggers::ClassInfo = Cls::Of<TQVChangeTriggers>("TQVChangeTriggers")
                                             .WithElementName("qn:changetriggers")
                                             .WithList(TQVChangeTriggerList::ClassInfo, "qn:changetrigger");
const Cls TQVChangeTriggerTemplate::ClassInfo =
    Cls::Of<TQVChangeTriggerTemplate>("TQVChangeTriggerTemplate").WithElementName("qn:changetriggertemplate");
const ListCls TQVChangeTriggerTemplateList::ClassInfo =
    ListCls::Of<TQVChangeTriggerTemplateList>("TQVChangeTriggerTemplateList")
        .WithItemClass(TQVChangeTriggerTemplate::ClassInfo);
// Shares its list class with TQVChangeTriggers, so both hold the same kind of item and differ in
// the outer element.
const Cls TQVSearchChangeTriggersForObject::ClassInfo =
    Cls::Of<TQVSearchChangeTriggersForObject>("TQVSearchChangeTriggersForObject")
        .WithElementName("qn:searchchangetriggersforobject")
        .WithList(TQVChangeTriggerList::ClassInfo, "qn:changetrigger");

// ---- Alert actions ----------------------------------------------------------------------------------

bool TQVTriggerAlertActionPermissionConst::Validate() {
  // Tests presence alone; whether the number is a known permission is not checked here.
  if (!GetPermissionConst().HasValue()) throw EQVTriggerError(Translate(SErrorNoPermission));
  return true;
}

// The string names the key property that ties a new entry to its alert action. The permission
// itself is left for the caller to set, and Validate insists on it.
TQVTriggerAlertActionPermissionConst& TQVTriggerAlertActionPermissionConsts::AddPermissionConst() {
  return AppendListItemWithKey<TQVTriggerAlertActionPermissionConst>(*this, "triggeralertactionid");
}

TQVTriggerAlertAction::~TQVTriggerAlertAction() = default;

// Children go after the inherited part has been cleared. The next getter call builds new ones, so
// references from GetEmailDocument and GetPermissionConsts are dead from here on.
void TQVTriggerAlertAction::ClearCache() {
  inherited::ClearCache();
  FEmailDocument.reset();
  FPermissionConsts.reset();
}

// Created as a child of this action. No key is copied, unlike in the collection getter below.
TQVEmailDocument& TQVTriggerAlertAction::GetEmailDocument() {
  if (!FEmailDocument) FEmailDocument = TQVEmailDocument::CreateChild(*this);
  return *FEmailDocument;
}

TQVTriggerAlertActionPermissionConsts& TQVTriggerAlertAction::GetPermissionConsts() {
  if (!FPermissionConsts) {
    FPermissionConsts = TQVTriggerAlertActionPermissionConsts::CreateChild(*this);
    // Runs once, when the collection is made; later calls return it without looking at the id
    // again. Give the action its id before first asking for its permissions.
    TakeOwnerKey(FPermissionConsts->GetTriggerAlertActionID(), GetTriggerAlertActionID().GetAsString());
  }
  return *FPermissionConsts;
}

// Checks run in a fixed order and the first fault ends them, so a user with several omissions sees
// them one at a time.
bool TQVTriggerAlertAction::Validate() {
  GetEmailDocument().Validate();
  if (!GetAlerterUserID().HasValue()) throw EQVTriggerError(Translate(SErrorNoAlerterUserID));
  const bool toCreator = GetAlertCreatorUser().GetAsBoolean();
  // The creator's id matters only when the creator is to be alerted; otherwise it may stay empty.
  if (toCreator && !GetCreatorUserID().HasValue()) throw EQVTriggerError(Translate(SErrorNoCreatorUserID));
  int recipients = 0;
  TQVTriggerAlertActionPermissionConstList& list = GetPermissionConsts().GetList();
  // Entries marked as deleted stay in the list and must not count. With three entries of which two
  // are deleted, recipients is 1 and the action passes; with all three deleted it is 0.
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) ++recipients;
  // There are three sources of recipients: permissions, the creator and the executing user. One is
  // enough, so this throws only when all three are absent.
  if (recipients == 0 && !toCreator && !GetAlertExecutingUser().GetAsBoolean())
    throw EQVTriggerError(Translate(SErrorNoAlertRecipients));
  return true;
}

// The last two values are the pair that FindStatus matches on, so an entry lacking either could
// not be found there.
bool TQVScorecardTriggerAlertActionEvaluationStatus::Validate() {
  if (!GetTriggerAlertActionID().HasValue()) throw EQVTriggerError(Translate(SErrorNoTriggerAlertActionID));
  if (!GetPermissionConst().HasValue()) throw EQVTriggerError(Translate(SErrorNoPermissionConst));
  if (!GetEvaluationStatusTypeID().HasValue()) throw EQVTriggerError(Translate(SErrorNoEvaluationStatus));
  return true;
}

// Appends without consulting FindStatus. A caller that wants one entry per status and permission
// has to look first.
TQVScorecardTriggerAlertActionEvaluationStatus& TQVScorecardTriggerAlertActionEvaluationStatuses::AddStatus() {
  return AppendListItemWithKey<TQVScorecardTriggerAlertActionEvaluationStatus>(*this, "triggeralertactionid");
}

// Returns the first live entry with both values, or null. The entry stays owned by the list.
TQVScorecardTriggerAlertActionEvaluationStatus* TQVScorecardTriggerAlertActionEvaluationStatuses::FindStatus(
    int status, int permissionConst) {
  TQVScorecardTriggerAlertActionEvaluationStatusList& items = GetItems();
  for (int i = 0; i < items.Count(); ++i) {
    TQVScorecardTriggerAlertActionEvaluationStatus& item = items.GetItem(i);
    // A deleted pair counts as absent, so the caller can add it again.
    if (item.GetIsDeleted().GetAsBoolean()) continue;
    // HasValue comes before each number is read, so an entry with an unset status doesn't match
    // even a search for 0.
    if (item.GetEvaluationStatusTypeID().HasValue() && item.GetEvaluationStatusTypeID().GetAsInteger() == status &&
        item.GetPermissionConst().HasValue() && item.GetPermissionConst().GetAsInteger() == permissionConst)
      return &item;
  }
  return nullptr;
}

TQVScorecardTriggerAlertAction::~TQVScorecardTriggerAlertAction() = default;

// The inherited call drops the e-mail document and permissions; this class adds its own
// collection.
void TQVScorecardTriggerAlertAction::ClearCache() {
  inherited::ClearCache();
  FEvaluationStatuses.reset();
}

TQVScorecardTriggerAlertActionEvaluationStatuses& TQVScorecardTriggerAlertAction::GetEvaluationStatuses() {
  if (!FEvaluationStatuses) {
    FEvaluationStatuses = TQVScorecardTriggerAlertActionEvaluationStatuses::CreateChild(*this);
    FEvaluationStatuses->GetTriggerAlertActionID().SetAsString(GetTriggerAlertActionID().GetAsString());
  }
  return *FEvaluationStatuses;
}

// ---- Triggers and their times -----------------------------------------------------------------------

bool TQVTrigger::Validate() {
  if (!GetTriggerTemplateID().HasValue()) throw EQVTriggerError(Translate(SErrorNoTriggerTemplateIDOfTrigger));
  // UpdateSessionTrigger recognizes a session's trigger by this id, so a trigger without it could
  // not be found again.
  if (!GetTriggerObjectID().HasValue()) throw EQVTriggerError(Translate(SErrorNoTriggerObjectID));
  return true;
}

// Both ends of the link are required: the trigger that owns the time and the template it came
// from. UpdateTriggerTimes pairs entries by the latter.
bool TQVScheduledTriggerTime::Validate() {
  if (!GetTriggerID().HasValue()) throw EQVTriggerError(Translate(SErrorNoTriggerID));
  if (!GetScheduledTriggerTimeTemplateID().HasValue())
    throw EQVTriggerError(Translate(SErrorNoScheduledTriggerTimeTemplateID));
  return true;
}

// Ties the new time to its trigger but not to a time template. UpdateTriggerTimes sets that id
// straight afterwards.
TQVScheduledTriggerTime& TQVScheduledTriggerTimes::AddTime() {
  return AppendListItemWithKey<TQVScheduledTriggerTime>(*this, "triggerid");
}

TQVScheduledTrigger::~TQVScheduledTrigger() = default;

// Discards the times along with any changes made to them, and ends the life of references taken
// from GetTimes.
void TQVScheduledTrigger::ClearCache() {
  inherited::ClearCache();
  FTimes.reset();
}

TQVScheduledTriggerTimes& TQVScheduledTrigger::GetTimes() {
  if (!FTimes) {
    FTimes = TQVScheduledTriggerTimes::CreateChild(*this);
    // As with the other collections, the owner's id is taken when the collection is created and
    // not on later calls.
    TakeOwnerKey(FTimes->GetTriggerID(), GetTriggerID().GetAsString());
  }
  return *FTimes;
}

// The inherited checks come first, so a missing template or object id is reported before a missing
// date or time.
bool TQVScheduledTrigger::Validate() {
  inherited::Validate();
  if (!GetDateValue().HasValue()) throw EQVTriggerError(Translate(SErrorNoDateValue));
  // Times marked as deleted are counted too. A trigger whose single reminder has passed still
  // validates, while one that never received a time does not.
  if (GetTimes().GetList().Count() == 0) throw EQVTriggerError(Translate(SErrorNoScheduledTriggerTimes));
  return true;
}

// ---- Templates -----------------------------------------------------------------------------------------

TQVTriggerTemplate::~TQVTriggerTemplate() = default;

// Besides freeing the action, this lets the next GetAlertAction choose the class afresh from the
// current object name.
void TQVTriggerTemplate::ClearCache() {
  inherited::ClearCache();
  FAlertAction.reset();
}

TQVTriggerAlertAction& TQVTriggerTemplate::GetAlertAction() {
  if (!FAlertAction) {
    // The class is chosen when the action is created. If the object name changes later, the action
    // already made keeps its class until ClearCache.
    const TQVDataObjectClass& cls =
        TQVTriggerAlertActionFactory::ClassForObjectName(GetTriggerObjectName().GetAsString());
    // CreateChild works from a class description and so yields the general type; As turns it into
    // an alert action.
    FAlertAction = TQVDataObject::As<TQVTriggerAlertAction>(cls.CreateChild(*this));
    TakeOwnerKey(FAlertAction->GetTriggerTemplateID(), GetTriggerTemplateID().GetAsString());
  }
  return *FAlertAction;
}

bool TQVTriggerTemplate::Validate() {
  // Must precede the call below: GetAlertAction picks a class by this name and would settle for
  // the plain action if it were missing.
  if (!GetTriggerObjectName().HasValue()) throw EQVTriggerError(Translate(SErrorNoTriggerObjectName));
  // The getter makes an action if there is none, so no null test is needed and a fresh one is
  // judged like any other.
  GetAlertAction().Validate();
  return true;
}

bool TQVScheduledTriggerTimeTemplate::Validate() {
  if (!GetTriggerTemplateID().HasValue()) throw EQVTriggerError(Translate(SErrorNoTriggerTemplateIDOfTime));
  if (!GetTimeInDays().HasValue()) throw EQVTriggerError(Translate(SErrorNoTimeInDays));
  // Required alongside the days, although UpdateTriggerTimes computes the due moment from the days
  // alone.
  if (!GetTimeType().HasValue()) throw EQVTriggerError(Translate(SErrorNoTimeType));
  return true;
}

// The new entry is keyed to its template; days and type are still to be set before it can pass
// Validate.
TQVScheduledTriggerTimeTemplate& TQVScheduledTriggerTimeTemplates::AddTimeTemplate() {
  return AppendListItemWithKey<TQVScheduledTriggerTimeTemplate>(*this, "triggertemplateid");
}

TQVScheduledTriggerTemplate::~TQVScheduledTriggerTemplate() = default;

// Three children go in all: the alert action through the inherited call, then the time templates
// and the triggers.
void TQVScheduledTriggerTemplate::ClearCache() {
  inherited::ClearCache();
  FTimeTemplates.reset();
  FTriggers.reset();
}

// UpdateTriggerTimes walks this collection to learn which reminders a session should have.
TQVScheduledTriggerTimeTemplates& TQVScheduledTriggerTemplate::GetTimeTemplates() {
  if (!FTimeTemplates) {
    FTimeTemplates = TQVScheduledTriggerTimeTemplates::CreateChild(*this);
    TakeOwnerKey(FTimeTemplates->GetTriggerTemplateID(), GetTriggerTemplateID().GetAsString());
  }
  return *FTimeTemplates;
}

// UpdateSessionTrigger searches this collection for a session's trigger and copies the match, so
// its changes don't reach the entries here.
TQVScheduledTriggers& TQVScheduledTriggerTemplate::GetTriggers() {
  if (!FTriggers) {
    FTriggers = TQVScheduledTriggers::CreateChild(*this);
    TakeOwnerKey(FTriggers->GetTriggerTemplateID(), GetTriggerTemplateID().GetAsString());
  }
  return *FTriggers;
}

bool TQVScheduledTriggerTemplate::Validate() {
  inherited::Validate();
  if (!GetDateField().HasValue()) throw EQVTriggerError(Translate(SErrorNoDateField));
  GetAlertAction().Validate();
  TQVScheduledTriggerTimeTemplateList& times = GetTimeTemplates().GetList();
  // An empty collection would mean a template that can never produce a reminder.
  if (times.Count() == 0) throw EQVTriggerError(Translate(SErrorNoTimeTemplate));
  // No entry is passed over, not even one marked as deleted, and the first incomplete one stops
  // the check.
  for (int i = 0; i < times.Count(); ++i) times.GetItem(i).Validate();
  return true;
}

TQVChangeTriggerTemplate::~TQVChangeTriggerTemplate() = default;

// Frees the triggers as well as the inherited alert action; the next GetTriggers starts with a new
// collection.
void TQVChangeTriggerTemplate::ClearCache() {
  inherited::ClearCache();
  FTriggers.reset();
}

TQVChangeTriggers& TQVChangeTriggerTemplate::GetTriggers() {
  if (!FTriggers) {
    FTriggers = TQVChangeTriggers::CreateChild(*this);
    // The collection gets the template's id at creation, so set that id beforehand.
    TakeOwnerKey(FTriggers->GetTriggerTemplateID(), GetTriggerTemplateID().GetAsString());
  }
  return *FTriggers;
}

bool TQVChangeTriggerTemplate::Validate() {
  inherited::Validate();
  TQVChangeTriggerList& triggers = GetTriggers().GetList();
  // Each trigger must be complete, but having none is accepted, unlike the time templates of a
  // scheduled template.
  for (int i = 0; i < triggers.Count(); ++i) triggers.GetItem(i).Validate();
  return true;
}

// ---- The alert-action factory --------------------------------------------------------------------------

const TQVDataObjectClass& TQVTriggerAlertActionFactory::ClassForObjectName(std::string_view objectName) {
  // The comparison is exact and case-sensitive. Any other name falls back to the plain action
  // instead of raising an error.
  if (objectName == ScorecardSessionElement) return TQVScorecardTriggerAlertAction::ClassInfo;
  return TQVTriggerAlertAction::ClassInfo;
}

// Copies by way of XML. The result is made with Create, not CreateChild, so it stands apart from
// the template and the caller owns it.
std::unique_ptr<TQVTriggerAlertAction> TQVTriggerAlertActionFactory::CreateActionCopy(
    TQVTriggerTemplate& triggerTemplate) {
  // Uses the same rule as GetAlertAction, so a scorecard session template gives a scorecard action
  // that has room for evaluation statuses.
  const TQVDataObjectClass& cls = ClassForObjectName(triggerTemplate.GetTriggerObjectName().GetAsString());
  auto copy = TQVDataObject::As<TQVTriggerAlertAction>(cls.Create());
  // GetAlertAction creates the source action if the template has none yet, so copying can add a
  // child to the template.
  copy->SetXML(triggerTemplate.GetAlertAction().GetXML());
  return copy;
}

// An element read on its own does not tell which template it serves: the plain action.
const TQVDataObjectClass& TQVTriggerAlertActionFactory::SelectClass(const TQVDataParser&) const {
  return TQVTriggerAlertAction::ClassInfo;
}

// Call it after static initialization is complete, since it reads the ClassInfo objects defined
// above. Run from another file's initializer, it could meet them before they are built.
void RegisterTriggerDataObjects() {
  // The list holds pointers so that the class descriptions themselves are registered and not
  // copies of them.
  for (const Cls* cls : {&TQVTrigger::ClassInfo, &TQVScheduledTrigger::ClassInfo, &TQVScheduledTriggers::ClassInfo,
                         &TQVScheduledTriggerTime::ClassInfo, &TQVScheduledTriggerTimes::ClassInfo,
                         &TQVTriggerAlertAction::ClassInfo, &TQVTriggerAlertActionPermissionConst::ClassInfo,
                         &TQVTriggerAlertActionPermissionConsts::ClassInfo, &TQVTriggerTemplate::ClassInfo,
                         &TQVScheduledTriggerTemplate::ClassInfo, &TQVScheduledTriggerTimeTemplate::ClassInfo,
                         &TQVScheduledTriggerTimeTemplates::ClassInfo,
                         &TQVExecutableScheduledTriggerTemplates::ClassInfo, &TQVChangeTrigger::ClassInfo,
                         &TQVChangeTriggers::ClassInfo, &TQVSearchChangeTriggersForObject::ClassInfo,
                         &TQVScorecardTriggerAlertActionEvaluationStatus::ClassInfo,
                         &TQVScorecardTriggerAlertActionEvaluationStatuses::ClassInfo})
    RegisterDataObjectClass(*cls);
  // The name is taken already, so the registry keeps the plain action for it.
  RegisterDataObjectClassSelector(TQVTriggerAlertAction::ClassInfo, GTriggerAlertActionFactory);
}
