#pragma once
// The survey management window without widgets: the surveys of one project that the user may
// see, with their publish states and dates, the user's rights on them, the sorting of the list,
// the deletion of surveys and the taking of a survey the editor saved. Changed tells the main
// window to reload the project.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TQuarnelServer;

inline constexpr const char* SPromptDeleteSurvey = "_CPrompt|Are you sure you want to delete the survey \"%s\"?";
inline constexpr const char* SWarningDeleteSurvey =
    "_CWarning|WARNING: By deleting this survey, all responses and evaluations for this survey will be deleted.  "
    "YOU CANNOT UNDO THIS ACTION!  Are you sure you want to delete the selected survey?";
inline constexpr const char* SPublishTypeListNames[3] = {"_KPublishTypeNames|Not Published",
                                                         "_KPublishTypeNames|Published to Evaluators",
                                                         "_KPublishTypeNames|Published to All"};

// One row of the list: the survey element, the texts shown and the raw values it sorts by.
struct TSurveyListRow {
  TXMLNode Survey;
  std::string Name;
  std::string Status;
  std::string Revised;
  std::string Published;
  std::string SortPublishType;
  std::string SortRevised;
  std::string SortPublished;
};

// Which commands the selection allows.
struct TSurveyManagementStates {
  bool Create = false;
  bool Edit = false;
  bool Delete = false;
  bool Responses = false;
  bool Evaluate = false;
};

class TQuestionnaireManagementModel {
public:
  explicit TQuestionnaireManagementModel(TQuarnelServer& server);

  // Both documents parsed, the rights read and the list filled; a malformed document raises.
  void Load(const std::string& questionnairesXml, const std::string& projectXml);
  void LoadRights();
  void FillList();
  bool CanSeeSurvey(const TXMLNode& survey) const;
  // The user's own record in the survey; null when the user has none.
  TXMLNode OwnRecord(const TXMLNode& survey) const;
  bool OwnRecordHolds(const TXMLNode& survey, int permission) const;
  // The row's texts from its survey element.
  void RefreshRow(TSurveyListRow& row) const;
  TSurveyManagementStates States(const std::vector<int>& selected) const;

  // A click on the column's header: the same column reverses, another sorts ascending.
  void ColumnClick(int column);
  void Sort();

  // The survey the editor saved (its head with the attendees' records) replaces the row's
  // element, or joins the list as a new row when row is -1; the row's index afterwards.
  int TakeSavedSurvey(int row, const std::string& surveyWithAttendeesXml);
  // Asks twice when ask is set, then has the service delete the survey; false when the user
  // cancelled. The service's error is raised and the row stays.
  bool DeleteSurvey(int row, bool ask);
  // Every selected row in list order, asking for each; stops at the first not confirmed.
  void DeleteSurveys(std::vector<int> selected);

  const TXMLNode& Surveys() const { return FSurveys; }
  const TXMLNode& Event() const { return FEvent; }
  const std::string& ProjectAttendeeId() const { return FAttendeeId; }

  std::vector<TSurveyListRow> Rows;
  bool RightCreate = false;
  bool RightEditAny = false;
  bool RightDeleteAny = false;
  bool RightResponsesAny = false;
  int SortColumn = 0;
  bool Descending = false;
  bool Changed = false;

private:
  TQuarnelServer& FServer;
  TXMLNode FSurveys;
  TXMLNode FEvent;
  std::string FAttendeeId;
};
