/*
 * Turns scorecard results into what a user can browse, filter and export: a flat list of report
 * nodes with their addresses, pages that post the results to the report site, a filter over a
 * private copy, and Excel workbooks, either one per subject in a zip archive or a single
 * comparison. The filter shows the scorecard held inside its copy as rows and records ticks by
 * adding to or removing from the copy's own lists. The exports turn the results into XML, run a
 * style sheet over it and let the Excel writer save the outcome. They take no server, so
 * PrepareScorecardExport has to load evaluations and attendees beforehand.
 */
#include "client/performance/UnitScorecardReports.h"

#include <zip.h>

#include <algorithm>
#include <cctype>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitPostHTMLForm.h"
#include "client/performance/UnitScorecardEvaluationEditing.h"
#include "client/shell/ExcelXMLReader.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Lookup keys for Translate: the first serves the navigation refusal, the second the message about
// an insufficient filter, the third the format of export file names. A changed spelling would look
// for the texts in another place.
constexpr const char* ReportsNamespace = "TFormQVScorecardReports";
constexpr const char* FilterNamespace = "TFrameQVScorecardReportFilter";
constexpr const char* ExportNamespace = "TFormQVScorecardExport";

// One plain-text line of a display name, cut to 252 characters and "..." beyond 255.
std::string FilterCaption(const std::string& html) {
  std::string text = HtmlToPlainText(html);
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  // Characters are counted by their UTF-8 lead bytes, and cut keeps the byte offset of the 253rd
  // one, so a character is never split. A text of 255 characters stays whole; one of 256 becomes
  // its first 252 plus three dots, which is 255 again.
  size_t count = 0, cut = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == 252) cut = i;
      ++count;
    }
  return count > 255 ? text.substr(0, cut) + "..." : text;
}

// Flattens line breaks as FilterCaption does, but leaves the final form of the caption to
// MetricCaptionText instead of applying the 255 character limit.
std::string TreeCaption(const std::string& html) {
  std::string text = HtmlToPlainText(html);
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return MetricCaptionText(text);
}

// Appends the calculated metrics of the results and then their input fields, all at the given
// level. An empty subjectId gives addresses that are not bound to a subject.
void AddMetricNodes(std::vector<TScorecardReportNode>& nodes, TQVScorecardReport& report, TQVScorecardResults& results,
                    const std::string& subjectId, int level) {
  TQVScorecardMetricList& metrics = results.GetMetrics().GetItems();
  for (int i = 0; i < metrics.Count(); ++i) {
    TQVScorecardMetric& metric = metrics.GetItem(i);
    // The address carries the id of the definition, not of its use in this scorecard. A calculated
    // metric goes into the third argument of BuildURL and an input field into the second, with the
    // other left empty.
    const std::string id = metric.GetScorecardMetricDefinitionID().GetAsString();
    // Without a definition list, or with an id it does not know, the node is still added and its
    // caption is made from an empty text.
    TQVScorecardMetricDefinition* definition =
        results.MetricDefinitions() ? results.MetricDefinitions()->FindByID(id) : nullptr;
    nodes.push_back({TScorecardReportNodeKind::rnkCalculatedMetric,
                     TreeCaption(definition ? definition->GetDisplayName().GetAsString() : std::string()),
                     report.BuildURL(subjectId, "", id), level, 2});
  }
  TQVSchemaFieldList& fields = results.GetFields().GetList();
  for (int i = 0; i < fields.Count(); ++i) {
    TQVSchemaField& field = fields.GetItem(i);
    const std::string id = field.GetSchemaFieldDefinitionID().GetAsString();
    TQVSchemaFieldDefinition* definition = results.FieldDefinitions() ? results.FieldDefinitions()->FindByID(id) : nullptr;
    nodes.push_back({TScorecardReportNodeKind::rnkInputMetric,
                     TreeCaption(definition ? definition->GetDisplayName().GetAsString() : std::string()),
                     report.BuildURL(subjectId, id, ""), level, 3});
  }
}

// Matches a metric use by its definition id, since uses carry no key of their own for FindByKey.
// The first match wins and null means not found. The pointer leads into the list, so it is of no
// use once that item is removed.
TQVDataObject* FindMetricOfDefinition(TQVScorecardMetricList& list, const std::string& definitionId) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetScorecardMetricDefinitionID().GetAsString() == definitionId) return &list.GetItem(i);
  return nullptr;
}

std::string Lower(const std::string& text) { return LowerCase(text); }

}  // namespace

// ---- Report tree ---------------------------------------------------------------------------------------------

std::vector<TScorecardReportNode> BuildScorecardReportTree(TQVScorecardReports& reports, TQVScorecardResults& results) {
  // The tree is a flat list in display order, where a node's parent is the nearest earlier node
  // with a smaller level. A report for both subject and metric, with 2 subjects and 3 metrics or
  // fields, gives 1 + 2 * (1 + 3) = 9 nodes on levels 0 to 2.
  std::vector<TScorecardReportNode> nodes;
  TQVScorecardReportList& list = reports.GetItems();
  for (int r = 0; r < list.Count(); ++r) {
    TQVScorecardReport& report = list.GetItem(r);
    nodes.push_back({TScorecardReportNodeKind::rnkReport, report.GetDisplayName(), report.BuildURL("", "", ""), 0, 0});
    const bool perSubject = report.GetIsForSpecificSubject().GetAsBoolean();
    const bool perMetric = report.GetIsForSpecificMetric().GetAsBoolean();
    // Metrics sit at level 2 below each subject when the report wants both, and at level 1
    // directly below the report when it wants metrics alone. A report that wants neither stays a
    // single node.
    if (perSubject) {
      TQVScorecardSubjectList& subjects = results.GetSubjects().GetItems();
      for (int s = 0; s < subjects.Count(); ++s) {
        TQVScorecardSubject& subject = subjects.GetItem(s);
        const std::string id = subject.GetScorecardSubjectID().GetAsString();
        nodes.push_back({TScorecardReportNodeKind::rnkSubject, subject.GetName().GetAsString(),
                         report.BuildURL(id, "", ""), 1, 1});
        if (perMetric) AddMetricNodes(nodes, report, results, id, 2);
      }
    } else if (perMetric) {
      AddMetricNodes(nodes, report, results, "", 1);
    }
  }
  return nodes;
}

// Narrows the results in place to the sessions that end no later than the given one. The end time
// is read once before the removals; a session ending at exactly that time stays, so the given
// session itself survives if it is in the list.
void KeepSessionsEndingBy(TQVScorecardResults& results, TQVScorecardSession& session) {
  const TDateTime end = session.GetAssessmentEndTime().GetAsDate();
  TQVScorecardSessionList& sessions = results.GetSessions().GetItems();
  // Runs backwards because a removal shifts the items behind it; going forwards would skip the one
  // after each removed session.
  for (int i = sessions.Count() - 1; i >= 0; --i)
    if (sessions.GetItem(i).GetAssessmentEndTime().GetAsDate() > end) sessions.Remove(sessions.GetItem(i));
}

// Sessions flagged as deleted remain in the list, so its count alone would not answer this. An
// empty list gives false.
bool HasLiveSession(TQVScorecard& scorecard) {
  TQVScorecardSessionList& sessions = scorecard.GetSessions().GetItems();
  for (int i = 0; i < sessions.Count(); ++i)
    if (!sessions.GetItem(i).GetIsDeleted().GetAsBoolean()) return true;
  return false;
}

// ---- The report site ---------------------------------------------------------------------------------------

std::string ScorecardResultsPostPage(TQVScorecardResults& results, const std::string& url) {
  // The results travel in their reduced XML form as one form field, and the returned page is what
  // submits them to url.
  std::string reduced;
  results.GetReducedXML(reduced);
  TPostHTMLForm form(url);
  form.SetField("scorecardresults", reduced);
  return form.GetHTML();
}

// Works as a small state machine with DownloadComplete. The first call returns the login page and
// marks a navigation as pending; while it is pending, further calls are refused. Once
// DownloadComplete has seen the expected address, calls return the page that posts the results.
// The results passed to the call that signs in are not posted by it, so the report has to be asked
// for again.
std::string TScorecardReportSite::PageFor(TQVScorecardResults& results, const std::string& url,
                                          const std::function<std::string(const std::string&)>& loginPage) {
  if (FNavigating) throw EQuarnelError(Translate(ReportsNamespace, SErrorCannotNavigate));
  if (FSignedIn) return ScorecardResultsPostPage(results, url);
  // The pending state is entered before loginPage runs, so a nested call is refused as well. If
  // loginPage throws, the state is taken back, as otherwise later calls would be refused with no
  // download left to end the wait.
  FNavigating = true;
  FExpectedURL = url;
  try {
    return loginPage(url);
  } catch (...) {
    FNavigating = false;
    throw;
  }
}

// Completed downloads of other addresses, such as steps of the login itself, leave the state
// alone. The comparison is exact, so the location must be spelled just like the url given to
// PageFor.
void TScorecardReportSite::DownloadComplete(const std::string& location) {
  if (FNavigating && location == FExpectedURL) {
    FSignedIn = true;
    FNavigating = false;
  }
}

TBrowserPrintLayout ScorecardReportsPrintLayout() {
  TBrowserPrintLayout layout;
  layout.MarginLeft = layout.MarginTop = layout.MarginRight = layout.MarginBottom = 0.75;
  layout.Landscape = false;
  return layout;
}

TPrintHeader ScorecardReportsPrintHeader() {
  // Starts from the common print header and replaces the footer alone, so changes to
  // BuildPrintHeader show up here too.
  TPrintHeader page = BuildPrintHeader();
  page.Footer = "&b&d";
  return page;
}

// ---- Filter ------------------------------------------------------------------------------------------------

void TScorecardReportFilter::Load(TQVScorecardResults& results) {
  // The filter works on a copy made through XML, so ticking rows leaves the caller's results
  // untouched. The definitions and permission roles are handed over separately as pointers, and
  // their lists have to outlive the copy.
  auto copy = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardResults>(results.GetXML(), true);
  copy->SetFieldDefinitions(results.FieldDefinitions());
  copy->SetMetricDefinitions(results.MetricDefinitions());
  copy->SetPermissionRoles(results.PermissionRoles());
  FCopy = std::move(copy);
  // The rows hold plain pointers into the scorecard of the copy just replaced, so they must go
  // before anything reads them again.
  for (auto& rows : FRows) rows.clear();
  // Rows come from the complete scorecard inside the copy, while ticks are looked up in the copy's
  // own session, subject, metric and field lists. That is why an unticked row can still be shown
  // and ticked again.
  TQVScorecard& scorecard = FCopy->GetScorecard();

  TQVScorecardSessionList& sessions = scorecard.GetSessions().GetItems();
  for (int i = 0; i < sessions.Count(); ++i) {
    TQVScorecardSession& session = sessions.GetItem(i);
    if (session.GetIsDeleted().GetAsBoolean()) continue;
    FRows[0].push_back({&session, false,
                        {session.GetName().GetAsString(), session.GetAssessmentStartTime().GetDisplayText(),
                         session.GetAssessmentEndTime().GetDisplayText()},
                        1});
  }
  TQVScorecardSubjectList& subjects = scorecard.GetSubjects().GetItems();
  for (int i = 0; i < subjects.Count(); ++i) {
    TQVScorecardSubject& subject = subjects.GetItem(i);
    FRows[1].push_back({&subject, false,
                        {subject.GetName().GetAsString(), subject.GetIsDeleted().GetDisplayText()}, 0});
    // Deleted subjects are listed, unlike deleted sessions, metrics and fields, but they start
    // unticked. The index of the last row is valid here because sorting happens after all rows are
    // in.
    if (subject.GetIsDeleted().GetAsBoolean() && IsChecked(TScorecardFilterTab::sftSubjects, int(FRows[1].size()) - 1))
      Toggle(TScorecardFilterTab::sftSubjects, int(FRows[1].size()) - 1);
  }
  TQVScorecardMetricList& metrics = scorecard.GetMetrics().GetItems();
  for (int i = 0; i < metrics.Count(); ++i) {
    TQVScorecardMetric& metric = metrics.GetItem(i);
    if (metric.GetIsDeleted().GetAsBoolean()) continue;
    TQVScorecardMetricDefinition* definition =
        FCopy->MetricDefinitions() ? FCopy->MetricDefinitions()->FindByID(metric.GetScorecardMetricDefinitionID().GetAsString())
                                   : nullptr;
    FRows[2].push_back(
        {&metric, true, {FilterCaption(definition ? definition->GetDisplayName().GetAsString() : std::string())}, 2});
  }
  TQVSchemaPageList& pages = scorecard.GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    if (page.GetIsDeleted().GetAsBoolean()) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    for (int f = 0; f < fields.Count(); ++f) {
      TQVSchemaField& field = fields.GetItem(f);
      if (field.GetIsDeleted().GetAsBoolean()) continue;
      TQVSchemaFieldDefinition* definition =
          FCopy->FieldDefinitions() ? FCopy->FieldDefinitions()->FindByID(field.GetSchemaFieldDefinitionID().GetAsString())
                                    : nullptr;
      // An input field needs a definition to have a caption, and statement fields are not offered
      // as metrics, so both kinds get no row.
      if (!definition || dynamic_cast<TQVStatementSchemaFieldDefinition*>(definition)) continue;
      FRows[2].push_back({&field, false, {FilterCaption(definition->GetDisplayName().GetAsString())}, 3});
    }
  }
  Sort(TScorecardFilterTab::sftSessions, 2, true);
  Sort(TScorecardFilterTab::sftSubjects, 0, true);
  Sort(TScorecardFilterTab::sftMetrics, 0, true);
  // Unticking deleted subjects above went through Toggle, which sets the flag. It is cleared last
  // so that it reports just the changes made after loading.
  FModified = false;
}

// A row is ticked when its object has a counterpart in the copy's filtered list, so no separate
// tick is stored. The row number refers to the current sort order, and one outside the rows,
// negative included, makes at() throw.
bool TScorecardReportFilter::IsChecked(TScorecardFilterTab tab, int row) {
  TScorecardFilterRow& item = Rows(tab).at(static_cast<size_t>(row));
  switch (tab) {
    case TScorecardFilterTab::sftSessions:
      return FCopy->GetSessions().GetItems().FindByKey(
                 static_cast<TQVScorecardSession*>(item.Object)->GetScorecardSessionID().GetAsString()) != nullptr;
    case TScorecardFilterTab::sftSubjects:
      return FCopy->GetSubjects().GetItems().FindByKey(
                 static_cast<TQVScorecardSubject*>(item.Object)->GetScorecardSubjectID().GetAsString()) != nullptr;
    case TScorecardFilterTab::sftMetrics:
      // Calculated metrics and input fields share this tab but live in two lists, and are matched
      // differently: the former by definition id, the latter by schema field id.
      if (item.Calculated)
        return FindMetricOfDefinition(
                   FCopy->GetMetrics().GetItems(),
                   static_cast<TQVScorecardMetric*>(item.Object)->GetScorecardMetricDefinitionID().GetAsString()) != nullptr;
      return FCopy->GetFields().GetList().FindByKey(
                 static_cast<TQVSchemaField*>(item.Object)->GetSchemaFieldID().GetAsString()) != nullptr;
  }
  return false;
}

// Flips one tick by removing the counterpart from the filtered list or adding a new one filled
// from the row's XML. The row's own object belongs to the full scorecard and is not moved, so its
// pointer stays good in both directions.
void TScorecardReportFilter::Toggle(TScorecardFilterTab tab, int row) {
  TScorecardFilterRow& item = Rows(tab).at(static_cast<size_t>(row));
  const bool present = IsChecked(tab, row);
  // IsChecked above has made sure that the lookups below find an item whenever present is true,
  // which is why their results are dereferenced without a test.
  const std::string xml = item.Object->GetXML();
  switch (tab) {
    case TScorecardFilterTab::sftSessions: {
      TQVScorecardSessionList& list = FCopy->GetSessions().GetItems();
      if (present)
        list.Remove(*list.FindByKey(static_cast<TQVScorecardSession*>(item.Object)->GetScorecardSessionID().GetAsString()));
      else
        FCopy->GetSessions().AddSession().SetXML(xml);
      break;
    }
    case TScorecardFilterTab::sftSubjects: {
      TQVScorecardSubjectList& list = FCopy->GetSubjects().GetItems();
      if (present)
        list.Remove(*list.FindByKey(static_cast<TQVScorecardSubject*>(item.Object)->GetScorecardSubjectID().GetAsString()));
      else
        FCopy->GetSubjects().AddSubject().SetXML(xml);
      break;
    }
    case TScorecardFilterTab::sftMetrics:
      if (item.Calculated) {
        TQVScorecardMetricList& list = FCopy->GetMetrics().GetItems();
        if (present)
          list.Remove(*FindMetricOfDefinition(
              list, static_cast<TQVScorecardMetric*>(item.Object)->GetScorecardMetricDefinitionID().GetAsString()));
        else
          FCopy->GetMetrics().AddMetric().SetXML(xml);
      } else {
        TQVSchemaFieldList& list = FCopy->GetFields().GetList();
        if (present)
          list.Remove(*list.FindByKey(static_cast<TQVSchemaField*>(item.Object)->GetSchemaFieldID().GetAsString()));
        else
          FCopy->GetFields().AddField().SetXML(xml);
      }
      break;
  }
  // A changed list leaves the computed results of the copy stale.
  FCopy->GetSessions().GetItems().ClearKeyIndex();
  // A new item gets its id from SetXML, after it has joined the list, so a key index built earlier
  // could miss it and IsChecked would show the wrong tick. The metric list needs no such step
  // because FindMetricOfDefinition walks through it.
  FCopy->GetSubjects().GetItems().ClearKeyIndex();
  FCopy->GetFields().GetList().ClearKeyIndex();
  FModified = true;
}

// Rows already in the wanted state are skipped, so a call that changes nothing leaves the modified
// flag as it was.
void TScorecardReportFilter::SetAll(TScorecardFilterTab tab, bool checked) {
  for (int i = 0; i < static_cast<int>(Rows(tab).size()); ++i)
    if (IsChecked(tab, i) != checked) Toggle(tab, i);
}

void TScorecardReportFilter::Validate() {
  // Input fields and calculated metrics count together: one session, one subject and a single
  // calculated metric with no fields is enough, while a filter lacking sessions or subjects is
  // refused whatever else it holds.
  if (FCopy->GetSessions().GetItems().Count() == 0 || FCopy->GetSubjects().GetItems().Count() == 0 ||
      FCopy->GetFields().GetList().Count() + FCopy->GetMetrics().GetItems().Count() == 0)
    throw EQuarnelError(Translate(FilterNamespace, SErrorInsufficientFilter));
}

// Reorders the rows of one tab, so row numbers taken before the call may mean other rows
// afterwards. Sessions accept column 0 for name, 1 for start and 2 for end; the other two tabs
// ignore the column and sort by their first text.
void TScorecardReportFilter::Sort(TScorecardFilterTab tab, int column, bool ascending) {
  std::vector<TScorecardFilterRow>& rows = Rows(tab);
  std::function<int(TScorecardFilterRow&, TScorecardFilterRow&)> compare;
  switch (tab) {
    case TScorecardFilterTab::sftSessions:
      if (column < 0 || column > 2) throw EQuarnelError("invalid sort column");
      compare = [column](TScorecardFilterRow& a, TScorecardFilterRow& b) {
        auto& x = *static_cast<TQVScorecardSession*>(a.Object);
        auto& y = *static_cast<TQVScorecardSession*>(b.Object);
        if (column == 0) return Lower(x.GetName().GetAsString()).compare(Lower(y.GetName().GetAsString()));
        // Times are compared as dates and not by the displayed texts, whose alphabetical order
        // need not follow the calendar.
        const TDateTime dx = column == 1 ? x.GetAssessmentStartTime().GetAsDate() : x.GetAssessmentEndTime().GetAsDate();
        const TDateTime dy = column == 1 ? y.GetAssessmentStartTime().GetAsDate() : y.GetAssessmentEndTime().GetAsDate();
        return dx < dy ? -1 : dx > dy ? 1 : 0;
      };
      break;
    case TScorecardFilterTab::sftSubjects:
      compare = [](TScorecardFilterRow& a, TScorecardFilterRow& b) {
        return Lower(a.Columns[0]).compare(Lower(b.Columns[0]));
      };
      break;
    case TScorecardFilterTab::sftMetrics:
      compare = [](TScorecardFilterRow& a, TScorecardFilterRow& b) {
        // Calculated metrics come before input fields, and names decide within each group.
        // Descending order turns both around, so input fields then come first.
        if (a.Calculated != b.Calculated) return a.Calculated ? -1 : 1;
        return Lower(a.Columns[0]).compare(Lower(b.Columns[0]));
      };
      break;
  }
  // Descending order tests for a greater result instead of reversing the sorted rows, so rows that
  // compare equal keep their previous order either way. The casts are there because the comparison
  // functions take rows that are not const; they only read them.
  std::stable_sort(rows.begin(), rows.end(), [&](const TScorecardFilterRow& a, const TScorecardFilterRow& b) {
    const int order = compare(const_cast<TScorecardFilterRow&>(a), const_cast<TScorecardFilterRow&>(b));
    return ascending ? order < 0 : order > 0;
  });
}

// ---- Workbook export ---------------------------------------------------------------------------------------

void PrepareScorecardExport(TQuarnelServer* server, TQVScorecardResults& results, TQVPermissionRoles* roles) {
  // Roles already set on the results are kept; the given ones merely fill a gap.
  if (!results.PermissionRoles()) results.SetPermissionRoles(roles);
  TQVScorecardSessionList& sessions = results.GetSessions().GetItems();
  for (int i = 0; i < sessions.Count(); ++i) {
    TQVScorecardSession& session = sessions.GetItem(i);
    if (session.GetIsDeleted().GetAsBoolean()) continue;
    TQVScorecardEvaluations& evaluations = session.GetEvaluations();
    if (evaluations.GetIncludeAllEvaluationData().GetAsBoolean()) continue;
    // The flag is set before the request because the request is made from this same object. A
    // session that already has it is passed over, attendees included. Without a server the flag is
    // still set, but nothing is loaded.
    evaluations.GetIncludeAllEvaluationData().SetAsBoolean(true);
    if (!server) continue;
    RequestDataObject(*server, evaluations);
    RequestDataObject(*server, session.GetSessionAttendees());
  }
}

// Builds a plain ASCII name: letters, digits, spaces and hyphens stay, anything else becomes a
// space, path separators and dots included. The part "Müller & Co." turns into "M ller   Co ". The
// extension is added last, since its dot would otherwise be replaced.
std::string ScorecardSubjectFileName(const std::string& subjectName) {
  std::string name = Format(Translate(ExportNamespace, SFileNameFormat), {subjectName});
  std::string safe;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      // One space for one character, however many bytes it takes.
      if ((c & 0xC0) != 0x80) safe += ' ';
      continue;
    }
    safe += (std::isalnum(c) || c == ' ' || c == '-') ? static_cast<char>(c) : ' ';
  }
  // The text is pure ASCII by now, so cutting at 150 bytes cannot split a character. With the
  // extension the name has at most 155.
  if (safe.size() > 150) safe.resize(150);
  return safe + ".xlsx";
}

// Gives the style sheet the number shown for each input field, built from the visible positions of
// page and field: the third field of the second page gets "2.3". Both ids are written, so a number
// can be found by field or by definition.
std::string ScorecardMetricNumbersXML(TQVScorecard& scorecard) {
  TQVScorecardSchema& schema = scorecard.GetSchema();
  const TXMLNode root = LoadXML("<qn:inputmetricfieldnumbers xmlns:qn=\"quarnel-node-2.2\"/>");
  TQVSchemaPageList& pages = schema.GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    const int section = page.GetVisiblePosition(schema);
    TQVSchemaFieldList& fields = page.GetFields();
    for (int f = 0; f < fields.Count(); ++f) {
      TQVSchemaField& field = fields.GetItem(f);
      TXMLNode number = root.OwnerDocument().CreateElement("qn:inputmetricfieldnumber", "quarnel-node-2.2");
      root.AppendChild(number);
      number.SetAttribute("schemafieldid", field.GetSchemaFieldID().GetAsString());
      number.SetAttribute("schemafielddefinitionid", field.GetSchemaFieldDefinitionID().GetAsString());
      number.SetAttribute("number", IntToStr(section) + "." + IntToStr(field.GetVisiblePosition(page)));
    }
  }
  return root.Xml();
}

namespace {

TXMLNode ParameterDocument(const std::string& xml) { return LoadXML(xml); }

// A missing list becomes an empty root element of the given name in the same namespace, so the
// style sheet parameter is a well-formed document in either case.
std::string XmlOrEmpty(TQVDataObject* object, const char* element) {
  return object ? object->GetXML() : std::string("<qn:") + element + " xmlns:qn=\"quarnel-node-2.2\"/>";
}

// The common path of the workbook exports: the style sheet turns the input XML into an XML
// description of the workbook, which the Excel writer then reads and saves. The parameters
// callback runs on the processor before the transformation and within this call, so it may refer
// to the caller's local variables.
void WriteWorkbook(const std::string& styleSheet, const std::string& input,
                   const std::function<void(TXSLProcessor&)>& parameters, const std::string& fileName) {
  TXSLTemplate xslTemplate = GetStylesheet(GXslRootFolder + "scorecard/" + styleSheet);
  // The cache is optional; without it the processor comes straight from the template and
  // transforms the document itself.
  TXSLProcessor processor = GMSXMLCache ? GMSXMLCache->CreateProcessor(xslTemplate) : xslTemplate.CreateProcessor();
  parameters(processor);
  const TXMLNode document = LoadXML(input);
  if (!GQVDataObjectXMLNamespaces.empty()) document.OwnerDocument().SetSelectionNamespaces(GQVDataObjectXMLNamespaces);
  const std::string description =
      GMSXMLCache ? GMSXMLCache->Transform(document, processor) : processor.Transform(document);
  TExcelXMLReader writer;
  writer.SetPaletteColor(45, 0xFFCCCC);
  writer.SetUTF8Input(true);
  writer.LoadFromString(description);
  // The writer replaces the target only with a complete workbook: a failure keeps the old file.
  writer.SaveToFile(fileName);
}

// GScorecard is the full scorecard inside the results, and GFilteredScorecard the results with
// their own, possibly reduced lists. The parameter names must match those the style sheets
// declare.
void AddCommonParameters(TXSLProcessor& processor, TQVScorecardResults& results) {
  processor.AddParameter("GScorecard", ParameterDocument(results.GetScorecard().GetXML()));
  processor.AddParameter("GFilteredScorecard", ParameterDocument(results.GetXML()));
  processor.AddParameter("GCalculatedMetricDefinitions",
                         ParameterDocument(XmlOrEmpty(results.MetricDefinitions(), "scorecardmetricdefinitions")));
  processor.AddParameter("GInputMetricDefinitions",
                         ParameterDocument(XmlOrEmpty(results.FieldDefinitions(), "schemafielddefinitions")));
  processor.AddParameter("GSchema", ParameterDocument(results.GetScorecard().GetSchema().GetXML()));
}

}  // namespace

void WriteScorecardSubjectWorkbook(TQVScorecardResults& results, TQVScorecardSubject& subject,
                                   const TScorecardExportOptions& options, const std::string& fileName) {
  std::string input;
  results.GetSubjectResultsXML(subject, input);
  WriteWorkbook(
      "ExportToExcel.xsl", input,
      [&](TXSLProcessor& processor) {
        AddCommonParameters(processor, results);
        // A comment option that is off passes no parameter at all, which leaves the style sheet
        // with its own default.
        if (options.IncludeEvaluatorComments) processor.AddParameter("GIncludeEvaluatorComments", "true");
        if (options.IncludeSelfEvaluationComments) processor.AddParameter("GIncludeSelfEvaluationComments", "true");
      },
      fileName);
}

void WriteScorecardSubjectArchive(TQVScorecardResults& results, const std::vector<TQVScorecardSubject*>& subjects,
                                  const TScorecardExportOptions& options, const std::string& fileName) {
  std::vector<std::string> written;
  // Deletes the temporary workbooks after success and failure alike. It must not run before
  // zip_close, because libzip reads the source files at the close and not when they are added.
  const auto cleanUp = [&written] {
    for (const std::string& path : written) DeleteFile(path);
  };
  try {
    for (TQVScorecardSubject* subject : subjects) {
      // Two subjects of the same name get two files, not one written over the other.
      const std::string path = ReserveUniqueTempFile(ScorecardSubjectFileName(subject->GetName().GetAsString()));
      // The path is noted before the workbook is written, so a file left by a failed write is
      // deleted too.
      written.push_back(path);
      WriteScorecardSubjectWorkbook(results, *subject, options, path);
    }
    int error = 0;
    // libzip writes beside the target and renames at the close: a failure keeps an old archive.
    zip_t* archive = zip_open(fileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw EQuarnelError(Format("Cannot create the archive \"%s\".", {fileName}));
    for (const std::string& path : written) {
      // The range from 0 with length -1 stands for the whole file.
      zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
      if (!source || zip_file_add(archive, ExtractFileName(path).c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // zip_file_add takes over the source when it succeeds; after a failure it still belongs to
        // this code and has to be freed here.
        if (source) zip_source_free(source);
        // The error text belongs to the archive, so it is copied before zip_discard frees both.
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw EQuarnelError(message);
      }
    }
    // A failed close leaves the archive open, so it has to be discarded here; after a successful
    // one the handle must not be touched again.
    if (zip_close(archive) != 0) {
      const std::string message = zip_strerror(archive);
      zip_discard(archive);
      throw EQuarnelError(message);
    }
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
}

// Writes all subjects into one comparison workbook. The results XML serves both as the document
// being transformed and as the parameter GScorecardResults, and the field numbers are worked out
// beforehand from the full scorecard, not from the filtered lists.
void ExportScorecardResultsToExcel(TQVScorecardResults& results, const std::string& fileName) {
  std::string input;
  results.GetResultsXML(input);
  const std::string numbers = ScorecardMetricNumbersXML(results.GetScorecard());
  WriteWorkbook(
      "ComparisonExcel.xsl", input,
      [&](TXSLProcessor& processor) {
        AddCommonParameters(processor, results);
        processor.AddParameter("GScorecardResults", ParameterDocument(input));
        processor.AddParameter("GMetricNumbers", ParameterDocument(numbers));
      },
      fileName);
}
