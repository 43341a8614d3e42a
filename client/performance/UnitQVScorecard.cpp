/*
 * Describes the scorecard data objects to the object framework and implements how they find,
 * create and check one another. A scorecard creates its attendees, subjects, metrics, sessions,
 * weights, triggers and schema on first request and then returns the same objects until ClearCache
 * drops them. The child lists receive the scorecard's id as they are created, while the schema id
 * can travel in either direction. Lookups either walk a list or use a key made of ids, and failed
 * checks raise translated errors rather than returning false. The class descriptions at the top
 * reach the registry through RegisterScorecardDataObjects.
 */
#include "client/performance/UnitQVScorecard.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/performance/UnitQVScorecardDashboard.h"
#include "client/performance/UnitQVScorecardResults.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/UnitScorecardListSupport.h"
#include "platform/rtl/SysUtils.h"

namespace {

using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;

}  // namespace

// The descriptions stand in the order item, list, container. Statics of one source file are
// initialised in order of definition, so each is ready before the next one refers to it.
const Cls TQVScorecardFieldWeight::ClassInfo =
    Cls::Of<TQVScorecardFieldWeight>("TQVScorecardFieldWeight").WithElementName("qn:scorecardfieldweight");
const ListCls TQVScorecardFieldWeightList::ClassInfo =
    ListCls::Of<TQVScorecardFieldWeightList>("TQVScorecardFieldWeightList").WithItemClass(TQVScorecardFieldWeight::ClassInfo);
// The element name passed with the list is the one the item class declares for itself, and the two
// must stay the same.
const Cls TQVScorecardFieldWeights::ClassInfo =
    Cls::Of<TQVScorecardFieldWeights>("TQVScorecardFieldWeights")
        .WithElementName("qn:scorecardfieldweights")
        .WithList(TQVScorecardFieldWeightList::ClassInfo, "qn:scorecardfieldweight");
const Cls TQVScorecardSubjectWeight::ClassInfo =
    Cls::Of<TQVScorecardSubjectWeight>("TQVScorecardSubjectWeight").WithElementName("qn:scorecardsubjectweight");
const ListCls TQVScorecardSubjectWeightList::ClassInfo =
    ListCls::Of<TQVScorecardSubjectWeightList>("TQVScorecardSubjectWeightList")
        .WithItemClass(TQVScorecardSubjectWeight::ClassInfo);
const Cls TQVScorecardSubjectWeights::ClassInfo =
    Cls::Of<TQVScorecardSubjectWeights>("TQVScorecardSubjectWeights")
        .WithElementName("qn:scorecardsubjectweights")
        .WithList(TQVScorecardSubjectWeightList::ClassInfo, "qn:scorecardsubjectweight");
const Cls TQVScorecardAttendee::ClassInfo =
    Cls::Of<TQVScorecardAttendee>("TQVScorecardAttendee").WithElementName("qn:scorecardattendee");
const ListCls TQVScorecardAttendeeList::ClassInfo =
    ListCls::Of<TQVScorecardAttendeeList>("TQVScorecardAttendeeList").WithItemClass(TQVScorecardAttendee::ClassInfo);
const Cls TQVScorecardAttendees::ClassInfo = Cls::Of<TQVScorecardAttendees>("TQVScorecardAttendees")
                                                 .WithElementName("qn:scorecardattendees")
                                                 .WithList(TQVScorecardAttendeeList::ClassInfo, "qn:scorecardattendee");
const Cls TQVScorecardSubject::ClassInfo =
    Cls::Of<TQVScorecardSubject>("TQVScorecardSubject").WithElementName("qn:scorecardsubject");
const ListCls TQVScorecardSubjectList::ClassInfo =
    ListCls::Of<TQVScorecardSubjectList>("TQVScorecardSubjectList").WithItemClass(TQVScorecardSubject::ClassInfo);
const Cls TQVScorecardSubjects::ClassInfo = Cls::Of<TQVScorecardSubjects>("TQVScorecardSubjects")
                                                .WithElementName("qn:scorecardsubjects")
                                                .WithList(TQVScorecardSubjectList::ClassInfo, "qn:scorecardsubject");
const Cls TQVScorecardMetric::ClassInfo =
    Cls::Of<TQVScorecardMetric>("TQVScorecardMetric").WithElementName("qn:scorecardmetric");
const ListCls TQVScorecardMetricList::ClassInfo =
    ListCls::Of<TQVScorecardMetricList>("TQVScorecardMetricList").WithItemClass(TQVScorecardMetric::ClassInfo);
const Cls TQVScorecardMetrics::ClassInfo = Cls::Of<TQVScorecardMetrics>("TQVScorecardMetrics")
                                               .WithElementName("qn:scorecardmetrics")
                                               .WithList(TQVScorecardMetricList::ClassInfo, "qn:scorecardmetric");
// The two trigger containers hold general trigger templates, not an item type of the scorecard's
// own.
const Cls TQVScorecardScheduledTriggers::ClassInfo =
    Cls::Of<TQVScorecardScheduledTriggers>("TQVScorecardScheduledTriggers")
        .WithElementName("qn:scorecardscheduledtriggers")
        .WithList(TQVScheduledTriggerTemplateList::ClassInfo, "qn:scheduledtriggertemplate");
const Cls TQVScorecardChangeTriggers::ClassInfo =
    Cls::Of<TQVScorecardChangeTriggers>("TQVScorecardChangeTriggers")
        .WithElementName("qn:scorecardchangetriggers")
        .WithList(TQVChangeTriggerTemplateList::ClassInfo, "qn:changetriggertemplate");
// The schema is described without an element name, and it is not among the classes registered at
// the end.
const Cls TQVScorecardSchema::ClassInfo = Cls::Of<TQVScorecardSchema>("TQVScorecardSchema");
const Cls TQVScorecard::ClassInfo = Cls::Of<TQVScorecard>("TQVScorecard").WithElementName("qn:scorecard");
const ListCls TQVScorecardList::ClassInfo =
    ListCls::Of<TQVScorecardList>("TQVScorecardList").WithItemClass(TQVScorecard::ClassInfo);

// ---- Weights ----------------------------------------------------------------------------------------

std::string TQVScorecardFieldWeightList::GetKey(int index) {
  // A weight is identified by attendee and field together, as neither id alone is unique among the
  // weights: attendee 12 and field 7 give the key "12|7".
  TQVScorecardFieldWeight& item = GetItem(index);
  return item.GetScorecardAttendeeID().GetAsString() + "|" + item.GetSchemaFieldID().GetAsString();
}

TQVScorecardFieldWeight* TQVScorecardFieldWeightList::FindWeight(std::string_view attendeeId,
                                                                 std::string_view schemaFieldId) {
  // The order of the ids and the separator must match GetKey exactly; with the ids swapped, "7|12"
  // would miss the weight stored as "12|7".
  return FindByKeyAs<TQVScorecardFieldWeight>(std::string(attendeeId) + "|" + std::string(schemaFieldId));
}

TQVScorecardFieldWeight& TQVScorecardFieldWeights::AddWeight() { return AppendListItem<TQVScorecardFieldWeight>(*this); }

std::string TQVScorecardSubjectWeightList::GetKey(int index) {
  TQVScorecardSubjectWeight& item = GetItem(index);
  // Same scheme as for field weights, with the subject's id in second place.
  return item.GetScorecardAttendeeID().GetAsString() + "|" + item.GetScorecardSubjectID().GetAsString();
}

TQVScorecardSubjectWeight* TQVScorecardSubjectWeightList::FindWeight(std::string_view attendeeId,
                                                                     std::string_view subjectId) {
  // Builds the text GetKey produces for the wanted pair; a change to one needs the same change to
  // the other.
  return FindByKeyAs<TQVScorecardSubjectWeight>(std::string(attendeeId) + "|" + std::string(subjectId));
}

TQVScorecardSubjectWeight& TQVScorecardSubjectWeights::AddWeight() {
  return AppendListItem<TQVScorecardSubjectWeight>(*this);
}

// ---- Attendees --------------------------------------------------------------------------------------

TQVScorecardAttendee::~TQVScorecardAttendee() = default;

void TQVScorecardAttendee::ClearCache() {
  inherited::ClearCache();
  // The permissions were set up for the user and scorecard ids of that time. Dropping them makes
  // the next GetPermissions start again from the current ones.
  FPermissions.reset();
}

void TQVScorecardAttendee::AssignUser(TQVUser& user) {
  // The values are copied as text, so later changes to the user do not reach the attendee until it
  // is assigned again.
  GetUserID().SetAsString(user.GetUserID().GetAsString());
  GetFirstName().SetAsString(user.GetFirstName().GetAsString());
  GetLastName().SetAsString(user.GetLastName().GetAsString());
  GetCompanyName().SetAsString(user.GetCompanyName().GetAsString());
  GetEmail().SetAsString(user.GetEmail().GetAsString());
  // The user type's name as the service gives it with stored attendees: the weights' columns show it.
  if (user.GetPermissionUserTypeID().HasValue())
    GetUTName().SetAsString(user.GetPermissionUserTypeID().GetAsInteger() == putBidder ? "Bidder" : "Sponsor");
}

std::string TQVScorecardAttendee::GetFullName() {
  return Format("%s %s", {GetFirstName().GetAsString(), GetLastName().GetAsString()});
}

std::string TQVScorecardAttendee::GetDisplayName() {
  // Puts the company first, as in "Company (First Last)". The blanks and brackets are fixed, so
  // they remain even when a part is empty.
  return Format("%s (%s %s)",
                {GetCompanyName().GetAsString(), GetFirstName().GetAsString(), GetLastName().GetAsString()});
}

TQVPermissions& TQVScorecardAttendee::GetPermissions() {
  if (!FPermissions) {
    // Created on first use and tied to this attendee's user on this scorecard. The ids are copied
    // once, so changing the user afterwards has no effect on the permissions until ClearCache is
    // called.
    FPermissions = TQVPermissions::CreateChild(*this);
    FPermissions->GetPermissionModuleID().SetAsInteger(ScorecardPermissionModule);
    FPermissions->GetUserID().SetAsString(GetUserID().GetAsString());
    FPermissions->GetObjectID().SetAsString(GetScorecardID().GetAsString());
  }
  return *FPermissions;
}

bool TQVScorecardAttendee::IsSelfAssessor(TQVPermissionRoles& roles) {
  // Self-assessment is covered by two separate permissions, and having access through either one
  // is enough. Both are tested against the roles the caller passes in.
  TQVPermissions& permissions = GetPermissions();
  return permissions.HasPermission(PermissionScorecardSelfAssessInternal, roles, pmAccess) ||
         permissions.HasPermission(PermissionScorecardSelfAssessBidder, roles, pmAccess);
}

bool TQVScorecardAttendee::IsSelfAssessorFor(TQVScorecardSubject& subject, TQVPermissionRoles& roles) {
  // The permission alone is not enough: the attendee must also belong to the company being
  // assessed, which is decided by comparing the two company ids as text.
  return IsSelfAssessor(roles) && GetCompanyID().GetAsString() == subject.GetCompanyID().GetAsString();
}

TQVScorecardAttendee& TQVScorecardAttendees::AddAttendee() {
  return AppendListItemWithKey<TQVScorecardAttendee>(*this, "scorecardid");
}

TQVScorecardAttendee* TQVScorecardAttendees::FindByUserID(std::string_view userId) {
  // Walks the list and returns the first attendee with this user id, or null when there is none.
  // The pointer refers to the item in the list, so it must not be kept past a ClearCache of the
  // scorecard.
  TQVScorecardAttendeeList& items = GetItems();
  for (int i = 0; i < items.Count(); ++i)
    if (items.GetItem(i).GetUserID().GetAsString() == userId) return &items.GetItem(i);
  return nullptr;
}

// ---- Subjects and metrics -----------------------------------------------------------------------------

bool TQVScorecardSubject::Validate() {
  // A missing company is reported by exception; callers do not get false from this check.
  if (!GetCompanyID().HasValue()) throw EQVScorecardError(Translate(SErrorNoCompany));
  return true;
}

TQVScorecardSubject& TQVScorecardSubjects::AddSubject() {
  return AppendListItemWithKey<TQVScorecardSubject>(*this, "scorecardid");
}

TQVScorecardSubject* TQVScorecardSubjects::FindByCompanyID(std::string_view companyId, bool includeDeleted) {
  TQVScorecardSubjectList& items = GetItems();
  for (int i = 0; i < items.Count(); ++i) {
    TQVScorecardSubject& subject = items.GetItem(i);
    // The walk goes on past a deleted match, because the same company can appear again further
    // down. With a deleted entry followed by a live one, the live one is returned by default, and
    // the deleted one when includeDeleted is set.
    if (subject.GetCompanyID().GetAsString() != companyId) continue;
    if (includeDeleted || !subject.GetIsDeleted().GetAsBoolean()) return &subject;
  }
  return nullptr;
}

TQVScorecardSubject* TQVScorecardSubjects::FindByID(std::string_view subjectId) {
  // Goes through the list's key instead of walking the items, and does not look at the deleted
  // flag, unlike FindByCompanyID.
  return GetItems().FindByKeyAs<TQVScorecardSubject>(subjectId);
}

TQVScorecardMetric& TQVScorecardMetrics::AddMetric() {
  return AppendListItemWithKey<TQVScorecardMetric>(*this, "scorecardid");
}

bool TQVScorecardMetrics::UsesVariable(std::string_view name, TQVScorecardMetricDefinitions& definitions) {
  TQVScorecardMetricList& items = GetItems();
  for (int i = 0; i < items.Count(); ++i) {
    TQVScorecardMetric& metric = items.GetItem(i);
    // A deleted metric no longer counts as using the variable, even though it is still in the
    // list.
    if (metric.GetIsDeleted().GetAsBoolean()) continue;
    TQVScorecardMetricDefinition* definition =
        definitions.FindByID(metric.GetScorecardMetricDefinitionID().GetAsString());
    // A metric whose definition is not among those passed in is skipped, so the answer is only as
    // complete as the definitions the caller supplies. The first use found ends the search.
    if (definition != nullptr && definition->UsesVariable(name)) return true;
  }
  return false;
}

// ---- Trigger lists ---------------------------------------------------------------------------------------

bool TQVScorecardScheduledTriggers::Validate() {
  // The id normally comes from the owning scorecard when GetScheduledTriggers creates the list; a
  // list without one belongs to no scorecard and is refused.
  if (!GetScorecardID().HasValue()) throw EQVScorecardError(Translate(SErrorNoScorecardID));
  return true;
}

TQVScheduledTriggerTemplate& TQVScorecardScheduledTriggers::AddTrigger() {
  return AppendListItem<TQVScheduledTriggerTemplate>(*this);
}

bool TQVScorecardChangeTriggers::Validate() {
  // Same condition as for scheduled triggers: the list must know its scorecard.
  if (!GetScorecardID().HasValue()) throw EQVScorecardError(Translate(SErrorNoScorecardID));
  return true;
}

TQVChangeTriggerTemplate& TQVScorecardChangeTriggers::AddTrigger() {
  return AppendListItem<TQVChangeTriggerTemplate>(*this);
}

// ---- The scorecard ------------------------------------------------------------------------------------------

TQVScorecard::~TQVScorecard() = default;

void TQVScorecard::ClearCache() {
  inherited::ClearCache();
  // References obtained from the getters are invalid after this, because the children are
  // destroyed here. The next getter call creates a fresh, separate object.
  FAttendees.reset();
  FSubjects.reset();
  FMetrics.reset();
  FSessions.reset();
  FFieldWeights.reset();
  FSubjectWeights.reset();
  FScheduledTriggers.reset();
  FChangeTriggers.reset();
  FSchema.reset();
}

// The one place where the list children are created, shared by the getters below. The slot stays
// empty until the first request, so a list nobody asks for costs nothing. As a template it has to
// be defined ahead of the getters that use it.
template <class T>
T& TQVScorecard::ListChild(std::unique_ptr<T>& slot) {
  if (!slot) {
    slot = T::CreateChild(*this);
    // Done once, at creation, with the id the scorecard has at that moment.
    TakeOwnerKey(slot->GetScorecardID(), GetScorecardID().GetAsString());
  }
  return *slot;
}

TQVScorecardAttendees& TQVScorecard::GetAttendees() { return ListChild(FAttendees); }
TQVScorecardSubjects& TQVScorecard::GetSubjects() { return ListChild(FSubjects); }
TQVScorecardMetrics& TQVScorecard::GetMetrics() { return ListChild(FMetrics); }
TQVScorecardSessions& TQVScorecard::GetSessions() { return ListChild(FSessions); }
TQVScorecardFieldWeights& TQVScorecard::GetFieldWeights() { return ListChild(FFieldWeights); }
TQVScorecardSubjectWeights& TQVScorecard::GetSubjectWeights() { return ListChild(FSubjectWeights); }
TQVScorecardScheduledTriggers& TQVScorecard::GetScheduledTriggers() { return ListChild(FScheduledTriggers); }
TQVScorecardChangeTriggers& TQVScorecard::GetChangeTriggers() { return ListChild(FChangeTriggers); }

TQVScorecardSchema& TQVScorecard::GetSchema() {
  if (!FSchema) {
    FSchema = TQVScorecardSchema::CreateChild(*this);
    FSchema->GetSchemaTypeID().SetAsInteger(ScorecardSchemaType);
    // The direction of the copy depends on who knows the id. A new scorecard takes over the id of
    // the schema just created for it, whereas a stored one passes its own schema id down, so that
    // the child stands for the schema already linked to it.
    if (IsNew())
      GetSchemaID().SetAsString(FSchema->GetSchemaID().GetAsString());
    else
      FSchema->GetSchemaID().SetAsString(GetSchemaID().GetAsString());
  }
  return *FSchema;
}

bool TQVScorecard::HasAttendeeUser(std::string_view userId) {
  // Going through GetAttendees creates the attendee list if it was not there yet, so even this
  // question can add a child to the scorecard.
  TQVScorecardAttendeeList& items = GetAttendees().GetItems();
  for (int i = 0; i < items.Count(); ++i)
    if (items.GetItem(i).GetUserID().GetAsString() == userId) return true;
  return false;
}

std::string TQVScorecard::GetHeaderXML(TQVScorecardSession* session) {
  // The header is built as a node and not by joining strings, which leaves the escaping of names
  // such as "A & B" to the XML code.
  const TXMLNode header = LoadXML("<Scorecard/>");
  header.SetAttribute("scorecardname", GetName().GetAsString());
  // Without a session the header carries the scorecard's name alone.
  if (session != nullptr) {
    header.SetAttribute("sessionname", session->GetName().GetAsString());
    // The periods are written as display text, meant for reading and not for parsing back into
    // times.
    header.SetAttribute("performanceperiodstart", session->GetAssessmentStartTime().GetDisplayText());
    header.SetAttribute("performanceperiodend", session->GetAssessmentEndTime().GetDisplayText());
    header.SetAttribute("evaluationperiodstart", session->GetEvaluationStartTime().GetDisplayText());
    header.SetAttribute("evaluationperiodend", session->GetEvaluationEndTime().GetDisplayText());
  }
  return header.Xml();
}

bool TQVScorecard::Validate() {
  TQVScorecardSchema& schema = GetSchema();
  // A stored schema that has not been received cannot be judged: its pages would look empty and a
  // good scorecard would be refused. It passes here, while a new schema is always examined.
  if (!schema.IsNew() && !schema.GetReceived().GetAsBoolean()) return true;
  TQVSchemaPageList& pages = schema.GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    // Fields on a hidden page do not count, even if they are shown themselves. Three shown fields
    // on a hidden page still fail the check, while a single shown field on a shown page is enough.
    if (!page.IsShown()) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    for (int f = 0; f < fields.Count(); ++f)
      if (fields.GetItem(f).IsShown()) return true;
  }
  // Reached only when no shown page has a shown field.
  throw EQVScorecardError(Translate(SErrorInvalidScorecardNoMetrics));
}

// ---- Registration --------------------------------------------------------------------------------------------

void RegisterScorecardDataObjects() {
  // The trigger classes have their own registration, which is run from here so that one call
  // covers both groups.
  RegisterTriggerDataObjects();
  // Holds addresses, so that the loop passes on the static descriptions themselves and not copies
  // made by the list. The entries are item and container classes; the list classes are left out,
  // being named by their containers. A new data object class has to be added here to be registered
  // by this call.
  for (const Cls* cls : {
           &TQVScorecardAttendee::ClassInfo,
           &TQVScorecardAttendees::ClassInfo,
           &TQVScorecardSubject::ClassInfo,
           &TQVScorecardEvaluation::ClassInfo,
           &TQVScorecardSessionAttendee::ClassInfo,
           &TQVScorecardSession::ClassInfo,
           &TQVScorecardMetricDefinition::ClassInfo,
           &TQVScorecardMetric::ClassInfo,
           &TQVScorecardFieldWeight::ClassInfo,
           &TQVScorecardSubjectWeight::ClassInfo,
           &TQVScorecard::ClassInfo,
           &TQVScorecardClosedSession::ClassInfo,
           &TQVScorecardFutureSession::ClassInfo,
           &TQVScorecardOpenSession::ClassInfo,
           &TQVScorecardDashboard::ClassInfo,
           &TQVScorecardURLs::ClassInfo,
           &TQVScorecardReport::ClassInfo,
           &TQVAllScorecards::ClassInfo,
           &TQVMyScorecards::ClassInfo,
           &TQVScorecardSubjects::ClassInfo,
           &TQVScorecardSessionAttendees::ClassInfo,
           &TQVScorecardEvaluations::ClassInfo,
           &TQVScorecardMetricDefinitions::ClassInfo,
           &TQVScorecardSessions::ClassInfo,
           &TQVScorecardMetrics::ClassInfo,
           &TQVScorecardFieldWeights::ClassInfo,
           &TQVScorecardSubjectWeights::ClassInfo,
           &TQVMyScorecardClosedSessions::ClassInfo,
           &TQVMyScorecardFutureSessions::ClassInfo,
           &TQVMyScorecardOpenSessions::ClassInfo,
           &TQVMyScorecardSessions::ClassInfo,
           &TQVAllScorecardOpenSessions::ClassInfo,
           &TQVScorecardReports::ClassInfo,
           &TQVScorecardMetricScorecards::ClassInfo,
           &TQVScorecardScheduledTriggers::ClassInfo,
           &TQVScorecardChangeTriggers::ClassInfo,
           &TQVScorecardMetricDefinitionRule::ClassInfo,
           &TQVScorecardMetricDefinitionRules::ClassInfo,
           &TQVScorecardStatistics::ClassInfo,
           &TQVScorecardSessionStatusStatistics::ClassInfo,
           &TQVScorecardRecentActivity::ClassInfo,
           &TQVScorecardRecentActivities::ClassInfo,
           &TQVScorecardEvaluationStatusStatistic::ClassInfo,
           &TQVScorecardEvaluationStatusStatistics::ClassInfo,
           &TQVScorecardResults::ClassInfo,
       })
    RegisterDataObjectClass(*cls);
}
