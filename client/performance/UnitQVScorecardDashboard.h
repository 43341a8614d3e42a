/*
 * Gives typed access to data objects whose values are looked up by name, so apart from the
 * dashboard's two owned children no class here holds a data member of its own. Collections are
 * built in layers: an item class, a list whose GetItem returns that item type, and a parent whose
 * GetItems returns the list. A caller goes from the parent through GetItems to an item and reads
 * its properties there. Classes with a key return the address of their id property from
 * GetIDProperty, while keyless ones return null. The report and address classes also turn stored
 * text into finished addresses.
 */
#pragma once
// The supplier performance module's root (the dashboard with the user's and all scorecards),
// the summaries and statistics the service puts into it for its pages, the addresses of the
// evaluation pages, the web reports and the question which scorecards use a metric.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/performance/UnitQVScorecard.h"

// A pattern the service sends, filled like Format fills "%s" and "%d" with the arguments in
// order ("%%" gives "%"); anything else after a "%" stays as it is, and a conversion without an
// argument gives nothing. Service data never reaches Format itself.
std::string FormatServicePattern(std::string_view pattern, const std::vector<std::string>& arguments);

// Has the same members as TQVAllScorecards but is a type of its own, so the user's collection
// cannot be passed by mistake where the full one is expected.
class TQVMyScorecards : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVMyScorecards, TQVDataObjectListParent)
public:
  // The default is false, so a collection that carries no such value reads as not received. An
  // empty list and a list that has not arrived can be told apart only through this flag.
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVScorecardList& GetItems() { return GetItemsAs<TQVScorecardList>(); }
};

class TQVAllScorecards : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVAllScorecards, TQVDataObjectListParent)
public:
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  // Returns the same list type as the user's collection, so code written against TQVScorecardList
  // serves both.
  TQVScorecardList& GetItems() { return GetItemsAs<TQVScorecardList>(); }
};

class TQVScorecardDashboard : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardDashboard, TQVDataObject)
public:
  ~TQVScorecardDashboard() override;
  // There is no key to return, so code that handles objects through GetIDProperty must test the
  // pointer before using it.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVMyScorecards& GetMyScorecards();
  TQVAllScorecards& GetAllScorecards();

private:
  // Both children are owned here. References obtained from the two getters end with the dashboard
  // at the latest and must not be stored beyond it.
  std::unique_ptr<TQVMyScorecards> FMyScorecards;
  std::unique_ptr<TQVAllScorecards> FAllScorecards;
};

// ---- Session summaries, statistics and activity (content for the dashboard pages) ----------------------

class TQVBaseScorecardSession : public TQVDataObject {
  QV_DATA_OBJECT(TQVBaseScorecardSession, TQVDataObject)
public:
  // Returns the address of the property that the accessor below looks up, so the key is defined
  // once for the open, closed and future sessions derived from this class.
  TQVIDProperty* GetIDProperty() override { return &GetScorecardSessionID(); }
  TQVIDProperty& GetScorecardSessionID() { return GetPropertyNoDefault<TQVIDProperty>("scorecardsessionid"); }
};

// Adds no members. The kind of session is expressed by the C++ type alone, which lets each list
// below accept and return just its own kind.
class TQVScorecardOpenSession : public TQVBaseScorecardSession {
  QV_DATA_OBJECT(TQVScorecardOpenSession, TQVBaseScorecardSession)
};
class TQVScorecardClosedSession : public TQVBaseScorecardSession {
  QV_DATA_OBJECT(TQVScorecardClosedSession, TQVBaseScorecardSession)
};
class TQVScorecardFutureSession : public TQVBaseScorecardSession {
  QV_DATA_OBJECT(TQVScorecardFutureSession, TQVBaseScorecardSession)
};

class TQVScorecardOpenSessionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardOpenSessionList, TQVDataObjectList)
public:
  // The override narrows the return type, which C++ permits only if the item class is already
  // complete at this point. Each item class must therefore stay declared above its list.
  TQVScorecardOpenSession& GetItem(int index) override { return ItemAs<TQVScorecardOpenSession>(index); }
};
class TQVScorecardClosedSessionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardClosedSessionList, TQVDataObjectList)
public:
  TQVScorecardClosedSession& GetItem(int index) override { return ItemAs<TQVScorecardClosedSession>(index); }
};
class TQVScorecardFutureSessionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardFutureSessionList, TQVDataObjectList)
public:
  TQVScorecardFutureSession& GetItem(int index) override { return ItemAs<TQVScorecardFutureSession>(index); }
};

// Common base for the user's open, closed and future collections. It declares no GetItems, because
// each of the three returns a different list type.
class TQVMyScorecardSessionsBase : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVMyScorecardSessionsBase, TQVDataObjectListParent)
};

class TQVMyScorecardOpenSessions : public TQVMyScorecardSessionsBase {
  QV_DATA_OBJECT(TQVMyScorecardOpenSessions, TQVMyScorecardSessionsBase)
public:
  TQVScorecardOpenSessionList& GetItems() { return GetItemsAs<TQVScorecardOpenSessionList>(); }
};
class TQVMyScorecardClosedSessions : public TQVMyScorecardSessionsBase {
  QV_DATA_OBJECT(TQVMyScorecardClosedSessions, TQVMyScorecardSessionsBase)
public:
  TQVScorecardClosedSessionList& GetItems() { return GetItemsAs<TQVScorecardClosedSessionList>(); }
};
class TQVMyScorecardFutureSessions : public TQVMyScorecardSessionsBase {
  QV_DATA_OBJECT(TQVMyScorecardFutureSessions, TQVMyScorecardSessionsBase)
public:
  TQVScorecardFutureSessionList& GetItems() { return GetItemsAs<TQVScorecardFutureSessionList>(); }
};
// Derives straight from the list parent, so code that takes a TQVMyScorecardSessionsBase does not
// accept it, although it shares its list type with TQVMyScorecardOpenSessions.
class TQVAllScorecardOpenSessions : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVAllScorecardOpenSessions, TQVDataObjectListParent)
public:
  TQVScorecardOpenSessionList& GetItems() { return GetItemsAs<TQVScorecardOpenSessionList>(); }
};

// Keyless content objects.
class TQVScorecardContent : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardContent, TQVDataObject)
public:
  // The derived content classes inherit this null key, so none of them has to override it again.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};
// A single content object and not a collection, despite the plural name: it has no GetItems,
// unlike the three session collections above.
class TQVMyScorecardSessions : public TQVScorecardContent {
  QV_DATA_OBJECT(TQVMyScorecardSessions, TQVScorecardContent)
};
class TQVScorecardStatistics : public TQVScorecardContent {
  QV_DATA_OBJECT(TQVScorecardStatistics, TQVScorecardContent)
};
class TQVScorecardSessionStatusStatistics : public TQVScorecardContent {
  QV_DATA_OBJECT(TQVScorecardSessionStatusStatistics, TQVScorecardContent)
};
class TQVScorecardRecentActivity : public TQVScorecardContent {
  QV_DATA_OBJECT(TQVScorecardRecentActivity, TQVScorecardContent)
};
class TQVScorecardEvaluationStatusStatistic : public TQVScorecardContent {
  QV_DATA_OBJECT(TQVScorecardEvaluationStatusStatistic, TQVScorecardContent)
};

// The items inherit the null key of TQVScorecardContent, so they are reached by index and not by
// id.
class TQVScorecardRecentActivityList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardRecentActivityList, TQVDataObjectList)
public:
  TQVScorecardRecentActivity& GetItem(int index) override { return ItemAs<TQVScorecardRecentActivity>(index); }
};
class TQVScorecardRecentActivities : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardRecentActivities, TQVDataObjectListParent)
public:
  TQVScorecardRecentActivityList& GetItems() { return GetItemsAs<TQVScorecardRecentActivityList>(); }
};

// Its items are keyless as well, so position is again the way to reach one.
class TQVScorecardEvaluationStatusStatisticList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardEvaluationStatusStatisticList, TQVDataObjectList)
public:
  TQVScorecardEvaluationStatusStatistic& GetItem(int index) override {
    return ItemAs<TQVScorecardEvaluationStatusStatistic>(index);
  }
};
class TQVScorecardEvaluationStatusStatistics : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardEvaluationStatusStatistics, TQVDataObjectListParent)
public:
  TQVScorecardEvaluationStatusStatisticList& GetItems() { return GetItemsAs<TQVScorecardEvaluationStatusStatisticList>(); }
};

// ---- Evaluation page addresses ----------------------------------------------------------------------------

class TQVScorecardURLs : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardURLs, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVStringProperty& GetCobrand() { return GetPropertyNoDefault<TQVStringProperty>("cobrand"); }
  // The three plain addresses are returned as text by value, so a caller may keep the result after
  // this object is gone.
  std::string GetLoginURL() { return Text("loginurl"); }
  std::string GetLogoutURL() { return Text("logouturl"); }
  std::string GetPreviewURL() { return Text("previewurl"); }
  // The pattern filled with the session id, the attendee id and the two numbers, in that order.
  std::string FormatEditEvaluationURL(std::string_view sessionId, std::string_view attendeeId, int first, int second);
  // Takes its arguments in the same order as the edit form. The two ids share one type and so do
  // the two numbers, so a swapped pair compiles without a warning and ends up in the wrong place
  // of the address.
  std::string FormatViewEvaluationURL(std::string_view sessionId, std::string_view attendeeId, int first, int second);

private:
  // The argument is the stored property name, such as "loginurl", so it must match the service's
  // spelling. A wrong name is not caught by the compiler.
  std::string Text(std::string_view name) { return GetPropertyNoDefault<TQVStringProperty>(name).GetAsString(); }
  std::string FormatPattern(std::string_view name, std::string_view sessionId, std::string_view attendeeId, int first,
                            int second);
};

// ---- Web reports ---------------------------------------------------------------------------------------------

class TQVScorecardReport : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardReport, TQVDataObject)
public:
  // Reports have a key, unlike the address object above, and can therefore be identified by id
  // within their list.
  TQVIDProperty* GetIDProperty() override { return &GetScorecardReportID(); }
  TQVIDProperty& GetScorecardReportID() { return GetPropertyNoDefault<TQVIDProperty>("scorecardreportid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVStringProperty& GetNameConst() { return GetPropertyNoDefault<TQVStringProperty>("nameconst"); }
  TQVStringProperty& GetBaseURL() { return GetPropertyNoDefault<TQVStringProperty>("baseurl"); }
  TQVStringProperty& GetURL() { return GetPropertyNoDefault<TQVStringProperty>("url"); }
  // Both flags default to false, so a report that carries neither reads as tied to no particular
  // subject or metric.
  TQVBooleanProperty& GetIsForSpecificSubject() { return GetProperty<TQVBooleanProperty>("isforspecificsubject", false); }
  TQVBooleanProperty& GetIsForSpecificMetric() { return GetProperty<TQVBooleanProperty>("isforspecificmetric", false); }

  // The translation of nameconst + "|" + name.
  std::string GetDisplayName();
  // The three ids are all string views. Keep the order subject, input metric, calculated metric,
  // since the compiler cannot notice a swap.
  std::string BuildURL(std::string_view subjectId, std::string_view inputMetricId, std::string_view calculatedMetricId);
};

class TQVScorecardReportList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardReportList, TQVDataObjectList)
public:
  TQVScorecardReport& GetItem(int index) override { return ItemAs<TQVScorecardReport>(index); }
};

class TQVScorecardReports : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardReports, TQVDataObjectListParent)
public:
  // Held once on the collection and not on the single reports.
  TQVStringProperty& GetCobrand() { return GetPropertyNoDefault<TQVStringProperty>("cobrand"); }
  TQVScorecardReportList& GetItems() { return GetItemsAs<TQVScorecardReportList>(); }
};

// Which scorecards use an input or statement metric (schemafielddefinitionid) or a calculated
// one (scorecardmetricid): the answer lists them.
class TQVScorecardMetricScorecards : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardMetricScorecards, TQVDataObjectListParent)
public:
  // Question and answer share this object: one of the two ids below says which kind of metric is
  // meant, and GetItems holds the scorecards found. Neither id has a default, so HasValue can show
  // which one was set.
  TQVStringProperty& GetSchemaFieldDefinitionID() {
    return GetPropertyNoDefault<TQVStringProperty>("schemafielddefinitionid");
  }
  TQVStringProperty& GetScorecardMetricID() { return GetPropertyNoDefault<TQVStringProperty>("scorecardmetricid"); }
  TQVScorecardList& GetItems() { return GetItemsAs<TQVScorecardList>(); }
};
