/*
 * Describes the dashboard's data classes to the data object framework and implements the
 * dashboard's cached children and its address building. Each description ties a C++ class to an
 * XML element name or to the classes and elements it contains, and the definitions run from item
 * to list to parent. The dashboard creates its two scorecard collections on first use and drops
 * them in ClearCache. Evaluation and report addresses both come from text patterns that pass
 * through FormatServicePattern, which makes the order of the arguments part of the contract with
 * those patterns.
 */
#include "client/performance/UnitQVScorecardDashboard.h"

#include "platform/rtl/SysUtils.h"

namespace {

using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;

}  // namespace

// The second argument of WithList names the element of a single item, while WithElementName names
// the one around them.
const Cls TQVMyScorecards::ClassInfo = Cls::Of<TQVMyScorecards>("TQVMyScorecards")
                                           .WithElementName("qn:myscorecards")
                                           .WithList(TQVScorecardList::ClassInfo, "qn:scorecard");
// Same list class and item element as above; just the outer element differs, so a qn:scorecard on
// its own does not tell which collection it belongs to.
const Cls TQVAllScorecards::ClassInfo = Cls::Of<TQVAllScorecards>("TQVAllScorecards")
                                            .WithElementName("qn:allscorecards")
                                            .WithList(TQVScorecardList::ClassInfo, "qn:scorecard");
// Has no list: its two collections are separate child objects, created by the getters further
// down.
const Cls TQVScorecardDashboard::ClassInfo =
    Cls::Of<TQVScorecardDashboard>("TQVScorecardDashboard").WithElementName("qn:scorecarddashboard");

// Gets no element name, unlike the open, closed and future session classes that follow, so it does
// not describe an element by itself.
const Cls TQVBaseScorecardSession::ClassInfo = Cls::Of<TQVBaseScorecardSession>("TQVBaseScorecardSession");
const Cls TQVScorecardOpenSession::ClassInfo =
    Cls::Of<TQVScorecardOpenSession>("TQVScorecardOpenSession").WithElementName("qn:scorecardopensession");
const Cls TQVScorecardClosedSession::ClassInfo =
    Cls::Of<TQVScorecardClosedSession>("TQVScorecardClosedSession").WithElementName("qn:scorecardclosedsession");
const Cls TQVScorecardFutureSession::ClassInfo =
    Cls::Of<TQVScorecardFutureSession>("TQVScorecardFutureSession").WithElementName("qn:scorecardfuturesession");
// A list description names just its item class. The item's element name is given by each parent,
// so one list can serve several parents. Objects at this level are initialized in the order they
// appear in the file, so keep an item above its list and a list above its parent.
const ListCls TQVScorecardOpenSessionList::ClassInfo =
    ListCls::Of<TQVScorecardOpenSessionList>("TQVScorecardOpenSessionList").WithItemClass(TQVScorecardOpenSession::ClassInfo);
const ListCls TQVScorecardClosedSessionList::ClassInfo =
    ListCls::Of<TQVScorecardClosedSessionList>("TQVScorecardClosedSessionList")
        .WithItemClass(TQVScorecardClosedSession::ClassInfo);
const ListCls TQVScorecardFutureSessionList::ClassInfo =
    ListCls::Of<TQVScorecardFutureSessionList>("TQVScorecardFutureSessionList")
        .WithItemClass(TQVScorecardFutureSession::ClassInfo);
const Cls TQVMyScorecardSessionsBase::ClassInfo = Cls::Of<TQVMyScorecardSessionsBase>("TQVMyScorecardSessionsBase");
const Cls TQVMyScorecardOpenSessions::ClassInfo =
    Cls::Of<TQVMyScorecardOpenSessions>("TQVMyScorecardOpenSessions")
        .WithElementName("qn:myscorecardopensessions")
        .WithList(TQVScorecardOpenSessionList::ClassInfo, "qn:scorecardopensession");
const Cls TQVMyScorecardClosedSessions::ClassInfo =
    Cls::Of<TQVMyScorecardClosedSessions>("TQVMyScorecardClosedSessions")
        .WithElementName("qn:myscorecardclosedsessions")
        .WithList(TQVScorecardClosedSessionList::ClassInfo, "qn:scorecardclosedsession");
const Cls TQVMyScorecardFutureSessions::ClassInfo =
    Cls::Of<TQVMyScorecardFutureSessions>("TQVMyScorecardFutureSessions")
        .WithElementName("qn:myscorecardfuturesessions")
        .WithList(TQVScorecardFutureSessionList::ClassInfo, "qn:scorecardfuturesession");
// Shares its list and item element with TQVMyScorecardOpenSessions, so a change to the open
// session class affects both collections.
const Cls TQVAllScorecardOpenSessions::ClassInfo =
    Cls::Of<TQVAllScorecardOpenSessions>("TQVAllScorecardOpenSessions")
        .WithElementName("qn:allscorecardopensessions")
        .WithList(TQVScorecardOpenSessionList::ClassInfo, "qn:scorecardopensession");

const Cls TQVScorecardContent::ClassInfo = Cls::Of<TQVScorecardContent>("TQVScorecardContent");
// Has an element name but no list of its own, unlike the open, closed and future collections
// above.
const Cls TQVMyScorecardSessions::ClassInfo =
    Cls::Of<TQVMyScorecardSessions>("TQVMyScorecardSessions").WithElementName("qn:myscorecardsessions");
const Cls TQVScorecardStatistics::ClassInfo =
    Cls::Of<TQVScorecardStatistics>("TQVScorecardStatistics").WithElementName("qn:scorecardstatistics");
// A single object in spite of its plural name, whereas TQVScorecardEvaluationStatusStatistics
// below is a real collection with a list.
const Cls TQVScorecardSessionStatusStatistics::ClassInfo =
    Cls::Of<TQVScorecardSessionStatusStatistics>("TQVScorecardSessionStatusStatistics")
        .WithElementName("qn:scorecardsessionstatusstatistics");
const Cls TQVScorecardRecentActivity::ClassInfo =
    Cls::Of<TQVScorecardRecentActivity>("TQVScorecardRecentActivity").WithElementName("qn:scorecardrecentactivity");
const Cls TQVScorecardEvaluationStatusStatistic::ClassInfo =
    Cls::Of<TQVScorecardEvaluationStatusStatistic>("TQVScorecardEvaluationStatusStatistic")
        .WithElementName("qn:scorecardevaluationstatusstatistic");
const ListCls TQVScorecardRecentActivityList::ClassInfo =
    ListCls::Of<TQVScorecardRecentActivityList>("TQVScorecardRecentActivityList")
        .WithItemClass(TQVScorecardRecentActivity::ClassInfo);
const Cls TQVScorecardRecentActivities::ClassInfo =
    Cls::Of<TQVScorecardRecentActivities>("TQVScorecardRecentActivities")
        .WithElementName("qn:scorecardrecentactivities")
        .WithList(TQVScorecardRecentActivityList::ClassInfo, "qn:scorecardrecentactivity");
const ListCls TQVScorecardEvaluationStatusStatisticList::ClassInfo =
    ListCls::Of<TQVScorecardEvaluationStatusStatisticList>("TQVScorecardEvaluationStatusStatisticList")
        .WithItemClass(TQVScorecardEvaluationStatusStatistic::ClassInfo);
// The outer element and the item element differ by the final "s" alone, so take care when copying
// or editing either name.
const Cls TQVScorecardEvaluationStatusStatistics::ClassInfo =
    Cls::Of<TQVScorecardEvaluationStatusStatistics>("TQVScorecardEvaluationStatusStatistics")
        .WithElementName("qn:scorecardevaluationstatusstatistics")
        .WithList(TQVScorecardEvaluationStatusStatisticList::ClassInfo, "qn:scorecardevaluationstatusstatistic");

// Holds address patterns as named text values, which FormatPattern reads by name.
const Cls TQVScorecardURLs::ClassInfo = Cls::Of<TQVScorecardURLs>("TQVScorecardURLs").WithElementName("qn:scorecardurls");
const Cls TQVScorecardReport::ClassInfo =
    Cls::Of<TQVScorecardReport>("TQVScorecardReport").WithElementName("qn:scorecardreport");
const ListCls TQVScorecardReportList::ClassInfo =
    ListCls::Of<TQVScorecardReportList>("TQVScorecardReportList").WithItemClass(TQVScorecardReport::ClassInfo);
const Cls TQVScorecardReports::ClassInfo = Cls::Of<TQVScorecardReports>("TQVScorecardReports")
                                               .WithElementName("qn:scorecardreports")
                                               .WithList(TQVScorecardReportList::ClassInfo, "qn:scorecardreport");
// The third parent in this file to use the scorecard list, again with qn:scorecard as the item
// element.
const Cls TQVScorecardMetricScorecards::ClassInfo = Cls::Of<TQVScorecardMetricScorecards>("TQVScorecardMetricScorecards")
                                                        .WithElementName("qn:scorecardmetricscorecards")
                                                        .WithList(TQVScorecardList::ClassInfo, "qn:scorecard");

// Fills %s and %d from the arguments in order, treating both alike because the arguments are
// already text. Just the pattern is scanned, so a percent sign inside an argument is copied and
// not interpreted. For example, "a=%s&b=%d&c=%s" with 7 and 9 gives "a=7&b=9&c=", and arguments
// left over are ignored.
std::string FormatServicePattern(std::string_view pattern, const std::vector<std::string>& arguments) {
  std::string result;
  // Counts the placeholders met so far, so it may run past the number of arguments.
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // The length test also covers a percent sign at the very end, which is copied as it stands,
    // and it keeps the read of the next character within the pattern.
    if (c != '%' || i + 1 >= pattern.size()) {
      result += c;
      continue;
    }
    const char conversion = pattern[i + 1];
    if (conversion == '%') {
      result += '%';
      // Steps over the second percent sign so that it cannot start a placeholder: "%%s" becomes
      // the text "%s" and uses no argument.
      ++i;
    } else if (conversion == 's' || conversion == 'd') {
      // A placeholder without an argument becomes empty text, and the size test keeps the index
      // within the arguments.
      if (next < arguments.size()) result += arguments[next];
      ++next;
      ++i;
    } else {
      // Copies just the percent sign and lets the next round copy the character after it, so an
      // escape such as "%20" comes through unchanged.
      result += c;
    }
  }
  return result;
}

// ---- The dashboard ------------------------------------------------------------------------------------------

TQVScorecardDashboard::~TQVScorecardDashboard() = default;

// Lets the base class clear its own state, then destroys both collections. References obtained
// earlier from the getters are invalid afterwards, and the next call to a getter creates a new
// collection.
void TQVScorecardDashboard::ClearCache() {
  inherited::ClearCache();
  FMyScorecards.reset();
  FAllScorecards.reset();
}

TQVMyScorecards& TQVScorecardDashboard::GetMyScorecards() {
  // Created on first use with the dashboard as its parent; later calls return the same object
  // until ClearCache.
  if (!FMyScorecards) FMyScorecards = TQVMyScorecards::CreateChild(*this);
  return *FMyScorecards;
}

TQVAllScorecards& TQVScorecardDashboard::GetAllScorecards() {
  // Uses a slot of its own, so asking for one collection does not create the other.
  if (!FAllScorecards) FAllScorecards = TQVAllScorecards::CreateChild(*this);
  return *FAllScorecards;
}

// ---- Addresses and reports ------------------------------------------------------------------------------------

std::string TQVScorecardURLs::FormatPattern(std::string_view name, std::string_view sessionId,
                                            std::string_view attendeeId, int first, int second) {
  // The arguments are always session, attendee, first number, second number. A pattern may stop
  // early but cannot skip or reorder them: "%s/%s/%d/%d" with S1, A2, 3 and 4 gives "S1/A2/3/4",
  // while a pattern with a single placeholder gets the session id. The numbers become text first
  // because the formatter accepts nothing else.
  return FormatServicePattern(Text(name),
                              {std::string(sessionId), std::string(attendeeId), IntToStr(first), IntToStr(second)});
}

std::string TQVScorecardURLs::FormatEditEvaluationURL(std::string_view sessionId, std::string_view attendeeId,
                                                      int first, int second) {
  // Differs from the view address just in the name of the stored pattern, so both patterns have to
  // expect the same argument order.
  return FormatPattern("editevaluationurl", sessionId, attendeeId, first, second);
}

std::string TQVScorecardURLs::FormatViewEvaluationURL(std::string_view sessionId, std::string_view attendeeId,
                                                      int first, int second) {
  return FormatPattern("viewevaluationurl", sessionId, attendeeId, first, second);
}

std::string TQVScorecardReport::GetDisplayName() {
  // Joins the constant name and the plain name with a bar, the same shape as the scorecard's error
  // messages, so K and Costs become "K|Costs" before translation.
  return Translate(GetNameConst().GetAsString() + "|" + GetName().GetAsString());
}

std::string TQVScorecardReport::BuildURL(std::string_view subjectId, std::string_view inputMetricId,
                                         std::string_view calculatedMetricId) {
  // Joined without a separator, so any slash between the two parts has to be in one of them.
  // Placeholders in the base part count too, and they are filled first.
  const std::string pattern = GetBaseURL().GetAsString() + GetURL().GetAsString();
  const bool forSubject = GetIsForSpecificSubject().GetAsBoolean();
  const bool forMetric = GetIsForSpecificMetric().GetAsBoolean();
  // Must come before the single-flag tests, since either of them would also match here and leave
  // out ids.
  if (forSubject && forMetric)
    return FormatServicePattern(
        pattern, {std::string(subjectId), std::string(inputMetricId), std::string(calculatedMetricId)});
  if (forSubject) return FormatServicePattern(pattern, {std::string(subjectId)});
  // Both metric ids are passed, the input metric first, so a pattern with one placeholder receives
  // the input metric's id.
  if (forMetric) return FormatServicePattern(pattern, {std::string(inputMetricId), std::string(calculatedMetricId)});
  // Returned without formatting, so a doubled percent sign stays doubled here, while the branches
  // above reduce it to one.
  return pattern;
}
