#pragma once
// "Survey Response Editor": a respondent answers a survey (or an administrator edits a
// respondent's answers, or anyone previews the survey) over TQuestionnaireResponseEditorModel:
// the survey's tree on the left, the selected item's page on "Edit" and "Preview". Pages ask for
// the commands on attached files through their "ActionForm" forms.

#include <memory>
#include <string>

#include "client/questionnaires/UnitQuestionnaireResponseEditor.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QAction;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TQuarnelServer;

// Form data a page posts (application/x-www-form-urlencoded): the value of the name, decoded.
std::string QuestionnairePagePostValue(const std::string& postData, const std::string& name);

class TFormQuestionnaireResponseEditor : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireResponseEditor(QWidget* owner = nullptr, TQuarnelServer* server = nullptr);
  ~TFormQuestionnaireResponseEditor() override;

  // The respondent's (or, for an administrator, a respondent's) response; shown modally. True
  // when it was saved at least once; RecordText then holds the record as last saved.
  bool Execute(const std::string& surveyXml, const std::string& recordXml, const std::string& eventAttendeeId,
               bool administrator);
  // The survey as a respondent sees it; nothing is saved.
  bool Preview(const std::string& surveyXml);
  // What Execute does before the window shows.
  void Load(const std::string& surveyXml, const std::string& recordXml, bool administrator, bool preview);
  std::string RecordText() const { return FModel ? FModel->RecordText() : std::string(); }

  TQuestionnaireResponseEditorModel& Model() { return *FModel; }
  QTreeWidgetItem* ItemOf(int node) const;
  // Runs a command of the window or of its pages by name; false when it is not available.
  bool RunAction(const std::string& name, int tag);
  void UpdateActions();

  QTreeWidget* TreeView;
  QTabWidget* PageControl;
  IWebBrowser* WebBrowserEdit;
  IWebBrowser* WebBrowserPreview;
  QAction* ActionSave;
  QAction* ActionSubmitResponse;
  QAction* ActionPreviousQuestion;
  QAction* ActionNextQuestion;
  QAction* ActionCopy;
  QAction* ActionPaste;
  QAction* ActionExportPageToWord;
  QAction* ActionExportPageToExcel;
  QAction* ActionPrintPreview;
  QAction* ActionPrint;
  QAction* ActionExportQuestionnaireToExcel;
  QAction* ActionImportQuestionnaireFromExcel;
  QAction* ActionHelp;
  QAction* ActionClose;

  // With changes that may be saved: Yes saves (closing only when that succeeds), No closes,
  // Cancel stays.
  void FormCloseQuery(bool& canClose) override;

private:
  std::string Tr(const char* literal) const;
  IWebBrowser* ActiveBrowser() const;
  bool ReadPage();
  void RenderCurrent();
  void RebuildTree();
  void RefreshItems();
  void SelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void Run(const std::function<void()>& command);
  bool Save();
  void Submit();
  void InsertAttachment(const std::string& questionId);
  void RemoveAttachment(const TXMLNode& attachment);
  void ExportQuestionnaire();
  void ImportQuestionnaire();
  void PageRequest(const std::string& postData, bool& cancel);

  TQuarnelServer* FServer;
  std::unique_ptr<TQuestionnaireResponseEditorModel> FModel;
  std::unique_ptr<IWebBrowser> FOwnedBrowsers[2];
  int FCurrent = -1;
  bool FSelecting = false;
};

// Puts the window in place as the main window's response editor.
void InstallQuestionnaireResponseEditor();
