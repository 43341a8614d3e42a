#pragma once
// Workflow templates: a project's workflow stripped of everything that belongs to one project
// (attendees and their statuses, notes, calendar, project keys, pending executions), stored on
// the service and laid over another project; and the list model of the template dialog.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class TWorkflowService;

inline constexpr const char* SErrorReadOnlyTemplate =
    "_CErrorReadOnly|This template is read-only and cannot be overwritten.  Please save the template under a new "
    "name.";

// Asks the service for a full e-mail document (one whose received is "false"); nothing when
// there is no answer.
using TEmailDocumentRequest = std::function<TXMLNode(const TXMLNode& emailDocument)>;

// The stored form of the workflow: a new document, the workflow untouched.
TXMLNode BuildTemplateXml(const TXMLNode& workflow, const TEmailDocumentRequest& requestEmail);
// Raises SErrorReadOnlyTemplate for a read-only template; otherwise sends the template element
// with the packed stored workflow.
void SaveAsTemplate(const TWorkflowService& service, const TXMLNode& templateElement, const TXMLNode& workflow);

// The document T laid over the project: the template's activities and triggers marked as
// changed, the project's old ones as deleted, fixed activities paired by type. templateAnswer is
// the template element with its stored qn:workflow child (TWorkflowService::LoadTemplate).
// Moves the template's times by whole days so that its earliest start falls on today (nowUtc).
TXMLNode ApplyTemplate(const TXMLNode& templateAnswer, const TXMLNode& workflow, const std::string& internalEventId,
                       TDateTime nowUtc);

// ---- The template dialog's list --------------------------------------------------------------------

struct TWorkflowTemplateRow {
  TXMLNode Element;
  std::string Name;
  std::string User;      // "first last (company)" or empty
  std::string Date;      // local time, format "c"; empty when absent
  TDateTime SortDate = 0;
  bool ReadOnly = false;
};

enum class TWorkflowTemplateColumn { Name = 0, User = 1, Date = 3 };

class TWorkflowTemplateList {
public:
  void Load(const TXMLNode& templates);
  // A click on a column header: a second click on the current column reverses the direction.
  void SortBy(TWorkflowTemplateColumn column);
  void Sort();
  const std::vector<TWorkflowTemplateRow>& Rows() const { return FRows; }
  TWorkflowTemplateColumn Column() const { return FColumn; }
  bool Ascending() const { return FAscending; }
  void Reset() { FColumn = TWorkflowTemplateColumn::Name; FAscending = true; }
  // The row whose name equals the text ignoring case; -1 when none.
  int FindName(const std::string& name) const;
  // The first row whose name begins with the text ignoring case, searching from start and
  // wrapping; -1 when none.
  int FindPrefix(const std::string& text, int start) const;
  void Remove(int row);

private:
  std::vector<TWorkflowTemplateRow> FRows;
  TWorkflowTemplateColumn FColumn = TWorkflowTemplateColumn::Name;
  bool FAscending = true;
};

// The XML the dialog hands back in the save mode: the listed template of that name, else a new
// qn:workflowtemplate with the name escaped.
std::string SaveModeTemplateXml(const TWorkflowTemplateList& list, const std::string& name);
