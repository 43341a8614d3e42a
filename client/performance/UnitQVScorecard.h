/*
 * Declares the data objects behind a scorecard, whose values are named properties reached through
 * typed accessors rather than plain fields. A collection is usually built from an item class, a
 * list class that returns the items by their own type, and a parent that carries the scorecard id
 * and hands out the list. The two weight classes tie the rest together: one joins an attendee id
 * to a schema field id, the other joins it to a subject id. Deletion is a flag on an item and not
 * its removal, so code that walks a list has to test that flag itself.
 */
#pragma once
// A scorecard rates supplier companies (its subjects) through users (its attendees) who fill in
// evaluations during sessions. The scorecard holds its attendees, subjects, calculated-metric
// assignments, custom-field schema (its input metrics), sessions, per-attendee weights and the
// reminder and notification templates.

#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVProperties.h"
#include "client/core/UnitQVUsers.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitQVScorecardSessions.h"
#include "client/performance/UnitQVTriggers.h"
#include "client/schemas/UnitQVSchema.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EQVScorecardError, EQuarnelError)

inline constexpr const char* SErrorInvalidScorecardNoMetrics =
    "_CErrorInvalidScorecardNoMetrics|The scorecard cannot be saved because it contains no visible input metrics.  "
    "Please add one or more input metrics and try again.";
// Like the message above, this is a constant name, a bar and the English text.
// TQVScorecardReport::GetDisplayName builds the same shape before it calls Translate, so keep the
// bar and the part in front of it when rewording the text.
inline constexpr const char* SErrorNoCompany = "_CErrorNoCompany|Please specify a company to use as the scorecard subject";
inline constexpr const char* SErrorNoScorecardID = "_CErrorNoScorecardID|Please specify the scorecard ID.";

// The scorecard module's permission module and the schema type of its input metrics.
inline constexpr int ScorecardPermissionModule = 4;
inline constexpr int ScorecardSchemaType = 2;

// ---- Weights ----------------------------------------------------------------------------------------

class TQVScorecardFieldWeight : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardFieldWeight, TQVDataObject)
public:
  // A weight has no id of its own; the attendee id and the field id together identify it. Code
  // that reaches a weight through the base class must therefore be ready for a null pointer here.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  // The id of the input metric in the scorecard's schema that this weight applies to.
  TQVForeignIDProperty& GetSchemaFieldID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemafieldid"); }
  // Refers to the attendee's own id on this scorecard, not to the user id, which is a separate
  // property of the attendee.
  TQVForeignIDProperty& GetScorecardAttendeeID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardattendeeid");
  }
  TQVFloatProperty& GetWeight() { return GetPropertyNoDefault<TQVFloatProperty>("weight"); }
  // Unlike the properties above, this one has a default: a weight without the attribute reads as
  // false and so counts as live.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

// Keyed by attendee id + "|" + schema field id.
class TQVScorecardFieldWeightList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardFieldWeightList, TQVDataObjectList)
public:
  // Overrides the base accessor with a narrower return type, so callers that hold this list type
  // get a weight without a cast of their own.
  TQVScorecardFieldWeight& GetItem(int index) override { return ItemAs<TQVScorecardFieldWeight>(index); }
  // The bar keeps the two ids apart: attendee 1 with field 23 gives "1|23", while attendee 12 with
  // field 3 gives "12|3". Joined without it, both would read "123".
  std::string GetKey(int index) override;
  // The attendee id comes first, as in the key. Both arguments are plain text, so a call with the
  // two swapped still compiles and asks for a different key.
  TQVScorecardFieldWeight* FindWeight(std::string_view attendeeId, std::string_view schemaFieldId);
};

// Carries the scorecard id once for the whole collection, which is why a single field weight has
// no scorecard id property.
class TQVScorecardFieldWeights : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardFieldWeights, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  TQVScorecardFieldWeightList& GetItems() { return GetItemsAs<TQVScorecardFieldWeightList>(); }
  // No attribute set: the caller sets them all.
  TQVScorecardFieldWeight& AddWeight();
};

// Has the same shape as the field weight, but rates the importance of a subject instead of an
// input metric.
class TQVScorecardSubjectWeight : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardSubjectWeight, TQVDataObject)
public:
  // Null for the same reason as in the field weight: the pair of attendee and subject stands in
  // for an id.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetScorecardAttendeeID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardattendeeid");
  }
  // Holds the subject's own id. The company id of that subject is a different value and does not
  // belong here.
  TQVForeignIDProperty& GetScorecardSubjectID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardsubjectid"); }
  TQVFloatProperty& GetWeight() { return GetPropertyNoDefault<TQVFloatProperty>("weight"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

// Keyed by attendee id + "|" + subject id.
class TQVScorecardSubjectWeightList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardSubjectWeightList, TQVDataObjectList)
public:
  TQVScorecardSubjectWeight& GetItem(int index) override { return ItemAs<TQVScorecardSubjectWeight>(index); }
  std::string GetKey(int index) override;
  // Takes the attendee first and the subject second, in the order of the key; the compiler cannot
  // tell the two text arguments apart.
  TQVScorecardSubjectWeight* FindWeight(std::string_view attendeeId, std::string_view subjectId);
};

// Parallel to the field weights, with its own list type, so the two kinds of weight cannot be
// mixed in one typed collection.
class TQVScorecardSubjectWeights : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardSubjectWeights, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  TQVScorecardSubjectWeightList& GetItems() { return GetItemsAs<TQVScorecardSubjectWeightList>(); }
  TQVScorecardSubjectWeight& AddWeight();
};

// ---- Attendees, subjects, metrics ------------------------------------------------------------------------

class TQVScorecardSubject;

// Ties one user to one scorecard and keeps name, company name and e-mail as properties of its own
// beside the user id. Because AssignUser leaves the company id alone, code that adds an attendee
// from a user has to set that id separately wherever the attendee's company matters.
class TQVScorecardAttendee : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardAttendee, TQVDataObject)
public:
  ~TQVScorecardAttendee() override;
  // An attendee does have its own id, and the base class reaches it through this pointer. The
  // weights store the same id under the same property name, "scorecardattendeeid".
  TQVIDProperty* GetIDProperty() override { return &GetScorecardAttendeeID(); }
  void ClearCache() override;

  TQVIDProperty& GetScorecardAttendeeID() { return GetPropertyNoDefault<TQVIDProperty>("scorecardattendeeid"); }
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  // Identifies the person, while the attendee id above identifies that person's place on this
  // scorecard. FindByUserID expects this value and the weight lookups expect the other.
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  TQVStringProperty& GetCompanyName() { return GetPropertyNoDefault<TQVStringProperty>("companyname"); }
  TQVStringProperty& GetFirstName() { return GetPropertyNoDefault<TQVStringProperty>("firstname"); }
  TQVStringProperty& GetLastName() { return GetPropertyNoDefault<TQVStringProperty>("lastname"); }
  TQVStringProperty& GetEmail() { return GetPropertyNoDefault<TQVStringProperty>("email"); }
  TQVStringProperty& GetUTName() { return GetPropertyNoDefault<TQVStringProperty>("utname"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

  // User id, names, company name and e-mail; not the company id.
  void AssignUser(TQVUser& user);
  std::string GetFullName();
  std::string GetDisplayName();
  // The attendee's rights on the scorecard (module 4, the attendee's user and scorecard).
  TQVPermissions& GetPermissions();
  // Holds 1806 or 1902 in the roles of the scorecard module.
  bool IsSelfAssessor(TQVPermissionRoles& roles);
  // A self-assessor of the subject's own company.
  bool IsSelfAssessorFor(TQVScorecardSubject& subject, TQVPermissionRoles& roles);

private:
  // Owned by the attendee and destroyed with it, so a reference obtained from GetPermissions must
  // not be kept longer than the attendee.
  std::unique_ptr<TQVPermissions> FPermissions;
};

// Declares no key or finder, unlike the weight lists; the search by user id sits on the parent
// class below.
class TQVScorecardAttendeeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardAttendeeList, TQVDataObjectList)
public:
  TQVScorecardAttendee& GetItem(int index) override { return ItemAs<TQVScorecardAttendee>(index); }
};

// Since FindByUserID also returns deleted attendees, a caller that needs a live one has to check
// GetIsDeleted on the result.
class TQVScorecardAttendees : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardAttendees, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  TQVScorecardAttendeeList& GetItems() { return GetItemsAs<TQVScorecardAttendeeList>(); }
  TQVScorecardAttendee& AddAttendee();
  // The first in list order, deleted ones included.
  TQVScorecardAttendee* FindByUserID(std::string_view userId);
};

// Stands for one rated company on one scorecard. It has both an id of its own and a company id,
// and the two finders on the parent class each take a different one of them.
class TQVScorecardSubject : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardSubject, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetScorecardSubjectID(); }
  bool Validate() override;
  TQVIDProperty& GetScorecardSubjectID() { return GetPropertyNoDefault<TQVIDProperty>("scorecardsubjectid"); }
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  // Does not identify a subject by itself, because a live subject and a deleted one may share the
  // same company.
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVScorecardSubjectList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardSubjectList, TQVDataObjectList)
public:
  TQVScorecardSubject& GetItem(int index) override { return ItemAs<TQVScorecardSubject>(index); }
};

class TQVScorecardSubjects : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardSubjects, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  TQVScorecardSubjectList& GetItems() { return GetItemsAs<TQVScorecardSubjectList>(); }
  TQVScorecardSubject& AddSubject();
  // The first live subject of the company, or the first deleted one when includeDeleted is set.
  TQVScorecardSubject* FindByCompanyID(std::string_view companyId, bool includeDeleted);
  // Expects the subject's own id, the value that the subject weights store. A company id passed by
  // mistake compiles just as well, since both finders take plain text.
  TQVScorecardSubject* FindByID(std::string_view subjectId);
};

// The use of one calculated metric by the scorecard.
class TQVScorecardMetric : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardMetric, TQVDataObject)
public:
  // No id of its own: the scorecard id and the definition id together say which use of a metric
  // this is.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  // Holds just the id of the definition. The definition itself is looked up in a collection that
  // the caller supplies, as UsesVariable shows with its second argument.
  TQVForeignIDProperty& GetScorecardMetricDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardmetricdefinitionid");
  }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVScorecardMetricList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardMetricList, TQVDataObjectList)
public:
  TQVScorecardMetric& GetItem(int index) override { return ItemAs<TQVScorecardMetric>(index); }
};

// Knows the assigned metrics but not their definitions, so questions about a metric's content need
// the definitions passed in.
class TQVScorecardMetrics : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardMetrics, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  TQVScorecardMetricList& GetItems() { return GetItemsAs<TQVScorecardMetricList>(); }
  TQVScorecardMetric& AddMetric();
  // A live metric whose definition, found in the collection, uses the variable.
  bool UsesVariable(std::string_view name, TQVScorecardMetricDefinitions& definitions);
};

// Reuses the item and list types of the trigger unit and adds what belongs to the scorecard: its
// id, typed access to the templates and a validation of its own.
class TQVScorecardScheduledTriggers : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardScheduledTriggers, TQVDataObjectListParent)
public:
  bool Validate() override;
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  TQVScheduledTriggerTemplateList& GetItems() { return GetItemsAs<TQVScheduledTriggerTemplateList>(); }
  TQVScheduledTriggerTemplate& AddTrigger();
};

// The counterpart of the scheduled triggers for change templates, with the same members but a
// separate list type.
class TQVScorecardChangeTriggers : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardChangeTriggers, TQVDataObjectListParent)
public:
  bool Validate() override;
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  TQVChangeTriggerTemplateList& GetItems() { return GetItemsAs<TQVChangeTriggerTemplateList>(); }
  TQVChangeTriggerTemplate& AddTrigger();
};

// The input metrics of a scorecard: a schema of type 2.
class TQVScorecardSchema : public TQVSchema {
  // Adds no accessors to the general schema; the separate type gives it a class of its own, which
  // the scorecard names in GetSchema and in its slot.
  QV_DATA_OBJECT(TQVScorecardSchema, TQVSchema)
};

// ---- The scorecard ------------------------------------------------------------------------------------------

class TQVScorecard : public TQVDataObject {
  // Keeps its simple values as properties and its nine child objects in slots of their own. The
  // children are reached through getters that return references, so callers never receive
  // ownership of them.
  QV_DATA_OBJECT(TQVScorecard, TQVDataObject)
public:
  ~TQVScorecard() override;
  TQVIDProperty* GetIDProperty() override { return &GetScorecardID(); }
  void ClearCache() override;
  // Needs a visible input metric on a visible page, unless the stored schema was never loaded.
  bool Validate() override;

  TQVIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVIDProperty>("scorecardid"); }
  TQVStringProperty& GetScorecardNumber() { return GetPropertyNoDefault<TQVStringProperty>("scorecardnumber"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVStringProperty& GetDescription() { return GetPropertyNoDefault<TQVStringProperty>("description"); }
  // Holds the id of the schema, whereas GetSchema returns the schema object from its own slot.
  // Treat them as two separate pieces of state.
  TQVForeignIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemaid"); }
  // Reads as 1.0 when the attribute is absent, as does the subject default below, which is neutral
  // when used as a factor. The weight on a single field or subject has no such default.
  TQVFloatProperty& GetDefaultFieldWeight() { return GetProperty<TQVFloatProperty>("defaultfieldweight", 1.0); }
  TQVFloatProperty& GetDefaultSubjectWeight() { return GetProperty<TQVFloatProperty>("defaultsubjectweight", 1.0); }
  // An integer in spite of its yes-or-no wording, and without a default, unlike the two flags that
  // follow.
  TQVIntegerProperty& GetAlwaysUseOptOut() { return GetPropertyNoDefault<TQVIntegerProperty>("alwaysuseoptout"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

  // This getter and those after it return references to objects the scorecard owns, so do not keep
  // one beyond the life of the scorecard or of the child in its slot.
  TQVScorecardAttendees& GetAttendees();
  TQVScorecardSubjects& GetSubjects();
  TQVScorecardMetrics& GetMetrics();
  TQVScorecardSessions& GetSessions();
  TQVScorecardFieldWeights& GetFieldWeights();
  TQVScorecardSubjectWeights& GetSubjectWeights();
  TQVScorecardScheduledTriggers& GetScheduledTriggers();
  TQVScorecardChangeTriggers& GetChangeTriggers();
  TQVScorecardSchema& GetSchema();

  // Exact comparison; deleted attendees count.
  bool HasAttendeeUser(std::string_view userId);
  // <Scorecard scorecardname="..."/>, with the session's name and periods when one is given.
  std::string GetHeaderXML(TQVScorecardSession* session = nullptr);

private:
  // The type is deduced from the slot passed in, so the returned reference fits that slot. The
  // slot comes by reference, which allows the helper to fill it.
  template <class T>
  T& ListChild(std::unique_ptr<T>& slot);

  // The slots start out null. Go through the getters to use a child, and look at a slot directly
  // just to learn whether the child exists.
  std::unique_ptr<TQVScorecardAttendees> FAttendees;
  std::unique_ptr<TQVScorecardSubjects> FSubjects;
  std::unique_ptr<TQVScorecardMetrics> FMetrics;
  std::unique_ptr<TQVScorecardSessions> FSessions;
  std::unique_ptr<TQVScorecardFieldWeights> FFieldWeights;
  std::unique_ptr<TQVScorecardSubjectWeights> FSubjectWeights;
  std::unique_ptr<TQVScorecardScheduledTriggers> FScheduledTriggers;
  std::unique_ptr<TQVScorecardChangeTriggers> FChangeTriggers;
  // Members are destroyed in reverse order of declaration, so the schema goes first and the
  // attendees last. Keep that in mind before moving a slot.
  std::unique_ptr<TQVScorecardSchema> FSchema;
};

// The dashboard code uses this list for three different parents, so a change to the item type
// reaches all of them.
class TQVScorecardList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardList, TQVDataObjectList)
public:
  TQVScorecard& GetItem(int index) override { return ItemAs<TQVScorecard>(index); }
};

// The scorecard module's classes and the trigger family, in the registry's order.
void RegisterScorecardDataObjects();
