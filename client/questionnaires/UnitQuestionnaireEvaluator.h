#pragma once
// The survey evaluator without widgets: one evaluator scores and comments the respondents'
// answers question by question. The survey, the project attendees and every attendee record
// (with its response or evaluation) come from the service; the evaluator's eq:evaluation is
// edited here, saved for later and submitted. The views are installation style sheets named in
// the style-sheet definitions; they get the survey with the checked respondents' answers and the
// evaluator's scores merged in for one rendering, and compute every score themselves.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/browser/IWebBrowser.h"

class TQuarnelServer;

inline constexpr const char* EvaluatorNamespace = "TFormQuestionnaireEvaluator";

// What the evaluator and response management load: the survey wrapper, the project attendees
// (qn:attendees) and the attendee document with each record's response or evaluation as child.
struct TSurveyResponseData {
  TXMLNode Survey;
  TXMLNode ProjectAttendees;
  TXMLNode Records;
  std::string RecordsHead;  // the attendee document's start tag, as the service sent it
};
// The survey (fetched when the text has no eq:questionnaire), its project's attendees and the
// records with includexml; a record's responsexml attribute becomes its child document.
// step tells which of the three requests comes next (0 survey, 1 attendees, 2 records).
TSurveyResponseData LoadSurveyResponseData(TQuarnelServer& server, const std::string& surveyXml,
                                           const std::function<void(int step)>& step = {});
// Each record's responsexml attribute parsed into its child document (eq:response or
// eq:evaluation; anything else raises) and removed.
void UnpackRecordDocuments(const TXMLNode& records);
// The record's response (eq:response) or evaluation (eq:evaluation) document.
TXMLNode RecordDocument(const TXMLNode& record, const char* name);
// The qn:attendee of a project attendee; nothing when none.
TXMLNode ProjectAttendee(const TXMLNode& attendees, const std::string& eventAttendeeId);
// The list texts of a record: its state and its dates in local time (empty when absent).
std::string RecordStatusText(const TXMLNode& record, const char* textNamespace);
std::string RecordDateText(const TXMLNode& record, const char* attribute);

// One view of the definitions' qnxsl:responsemanagement/qnxsl:evaluation.
struct TEvaluatorView {
  std::string Name;
  std::string StyleSheet;  // the full path
  bool IncludeAll = false;
  bool ViewOnly = false;
};
std::vector<TEvaluatorView> EvaluatorViews(const TXMLNode& definitions);

struct TEvaluatorNode {
  TXMLNode Element;  // eq:sections for the root
  int Parent = -1;
  std::string Caption;
  int Image = 0;  // 0 survey, 1 section (3 private), 2 question (4 private), 5 table (6 private)
  // Navigation folds the private kinds onto the plain ones.
  int Kind() const { return Image == 3 ? 1 : Image == 4 ? 2 : Image == 6 ? 5 : Image; }
};

// Check states of a respondent row.
enum TRowCheckState { rcsUnchecked = 1, rcsChecked = 2, rcsUnavailable = 3 };

// Checks or unchecks a row of attendees: the attendee carries selected="true" while checked, and
// checked keeps the checked records in the order they were checked. Unavailable rows stay as they are.
template <class TRow>
void SetRowCheckState(TRow& row, int state, std::vector<TXMLNode>& checked) {
  if (row.CheckState == state || row.CheckState == rcsUnavailable) return;
  row.CheckState = state;
  if (state == rcsChecked) {
    row.Attendee.SetAttribute("selected", "true");
    checked.push_back(row.Record);
  } else {
    row.Attendee.RemoveAttribute("selected");
    checked.erase(std::remove(checked.begin(), checked.end(), row.Record), checked.end());
  }
}

// Flips the check of rows[row]; false where there is no such row or it cannot be checked.
template <class TRow>
bool ToggleRowCheckState(std::vector<TRow>& rows, int row, std::vector<TXMLNode>& checked) {
  if (row < 0 || row >= static_cast<int>(rows.size()) || rows[row].CheckState == rcsUnavailable) return false;
  SetRowCheckState(rows[row], rows[row].CheckState == rcsChecked ? rcsUnchecked : rcsChecked, checked);
  return true;
}

struct TRespondentRow {
  TXMLNode Attendee;  // the project's qn:attendee
  TXMLNode Record;    // the respondent's qn:questionnaireattendee
  std::string Name, Company, Status, Revised, Submitted;
  std::string Keys[5];  // sort keys 5 to 9
  int CheckState = rcsUnavailable;
};

struct TEvaluatorNotice {
  bool Warning = false;  // else information
  std::string Text;
};

// The field a page shows focused after a tree change: the first visible field of its first form,
// its id or else its name; empty when the first form is "ActionForm" or there is none.
std::string FirstPageFieldToFocus(const TBrowserSnapshot& page);

class TQuestionnaireEvaluatorModel {
public:
  struct TOptions {
    bool ShowAllPages = false;
    bool Administrator = false;
    bool SurveysEnabled = true;
    bool ChildSubdomain = false;  // the main window's selection lies within a child subdomain
  };
  // Raises when the evaluator has no enabled record in the survey, or when the survey's
  // significantdigits or the record's publishtypeid is not a whole number.
  TQuestionnaireEvaluatorModel(TSurveyResponseData data, const std::string& evaluatorId, TOptions options,
                               std::vector<TEvaluatorView> views);

  const TXMLNode& Survey() const { return FData.Survey; }
  const TXMLNode& Questionnaire() const { return FQuestionnaire; }
  const TXMLNode& Record() const { return FRecord; }
  TXMLNode Evaluation() const;
  const std::string& RecordText() const { return FRecordText; }
  const std::vector<TEvaluatorNotice>& Notices() const { return FNotices; }
  const TOptions& Options() const { return FOptions; }
  int PublishState() const { return FPublishState; }
  int SignificantDigits() const { return FDigits; }
  bool HideNames() const { return FHideNames; }
  bool ResponsesDue() const { return FResponsesDue; }
  bool ResponsesLocked() const { return FResponsesLocked; }
  bool CanSeeResponses() const { return FCanSeeResponses; }
  bool EvaluationClosed() const { return FClosed; }
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  bool Saved() const { return FSaved; }

  // ---- Views ----
  const std::vector<TEvaluatorView>& Views() const { return FViews; }
  // Views that are not view-only are hidden when there is nothing to evaluate (unless all pages
  // are shown).
  bool ViewVisible(int view) const;
  bool ViewOnly(int view) const;
  // The first visible view; -1 when none.
  int FirstVisibleView() const;

  // ---- Tree ----
  const std::vector<TEvaluatorNode>& Nodes() const { return FNodes; }
  void BuildTree();
  int PreviousQuestion(int node) const;
  int NextQuestion(int node) const;
  bool HideAutoScores() const { return FHideAutoScores; }
  // Flips the flag, rebuilds the tree and returns the node of the element of the same name and
  // number as the one selected (-1 when none).
  int ToggleHideAutoScores(int selected);

  // ---- Respondents ----
  const std::vector<TRespondentRow>& Rows() const { return FRows; }
  void FillRows();
  // A click on column 0 to 4: the current column reverses the order, another sorts ascending.
  void SortByColumn(int column);
  int SortKey() const { return FSortKey; }
  bool SortDescending() const { return FSortDescending; }
  // Unchecked becomes checked and back; unavailable rows stay. Whether the row changed.
  bool ToggleRow(int row);
  void CheckAll(bool checked);
  const std::vector<TXMLNode>& Checked() const { return FChecked; }

  // ---- Pages ----
  // The HTML of the view for the node; the survey holds nothing merged afterwards.
  std::string Render(int view, int node) const;
  static std::string PageBaseFolder();
  // Reads the scores and comments of the page's first form into the evaluation. Empty when
  // everything was stored, else the message of the first rejected value (the values before it
  // stay stored) with the field's name in failedField.
  std::string CollectPageInput(int view, int node, const TBrowserSnapshot& page, std::string* failedField = nullptr);
  // The message of a typed score of the question, empty when it is valid.
  std::string ScoreRefusal(const std::string& questionId, const std::string& value) const;

  // ---- Saving ----
  bool CanSave(int view) const;
  bool CanPublish(int view) const;
  void Save(TQuarnelServer& server);
  // False with the first unscored pair of item and respondent.
  bool FindFirstIncompleteScore(std::string& questionId, std::string& eventAttendeeId) const;
  std::string IncompleteMessage(const std::string& questionId, const std::string& eventAttendeeId) const;
  void Submit(TQuarnelServer& server);

  // ---- Export of answers and attachments ----
  // The qn:createarchivefile request of the checked respondents' answers with their attachments
  // (the workbook description made by the installation's sheet).
  std::string ArchiveRequest(int protocol) const;

private:
  void ExcludeUnweightedSections();
  void AddItemNodes(int parent, const TXMLNode& section, const TXMLNode& item, bool sectionPrivate);
  TXMLNode RecordOf(const std::string& eventAttendeeId) const;
  TXMLNode ItemOfQuestionId(const std::string& questionId) const;
  void SortRows();
  void SetRowState(TRespondentRow& row, int state);

  TSurveyResponseData FData;
  std::string FEvaluatorId;
  TOptions FOptions;
  std::vector<TEvaluatorView> FViews;
  std::vector<bool> FViewHidden;
  TXMLNode FQuestionnaire;
  TXMLNode FRecord;
  std::vector<TXMLNode> FRespondents;
  std::vector<TEvaluatorNode> FNodes;
  std::vector<TRespondentRow> FRows;
  std::vector<TXMLNode> FChecked;
  std::vector<TEvaluatorNotice> FNotices;
  std::string FRecordText;
  int FDigits = 0;
  int FPublishState = 0;
  int FSortKey = 7;
  bool FSortDescending = true;
  bool FResponsesDue = true;
  bool FResponsesLocked = false;
  bool FCanSeeResponses = true;
  bool FClosed = false;
  bool FHideNames = true;
  bool FHideAutoScores = false;
  bool FModified = false;
  bool FSaved = false;
};
