#pragma once
// "Survey Editor": one survey of a project or one survey template over TQuestionnaireEditorModel,
// with the survey tree as the dockable panel "Survey", the properties panel and the question text
// editor on "Design", and the rendered "Preview", "Report" and "Evaluator Weighting" tabs.

#include <memory>
#include <string>

#include "client/questionnaires/UnitQuestionnaireClipboard.h"
#include "client/questionnaires/UnitQuestionnaireEditor.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDockablePanel;
class TDockSite;
class TFrameHTMLEditor;
class TFrameQuestionnaireNumericScores;
class TFrameQuestionnaireTableEditor;
class TQuarnelServer;


// The browsers of the editor's tabs and of its question text; tests give headless ones.
void SetQuestionnaireEditorBrowserFactory(TFrameBrowserFactory factory);
const TFrameBrowserFactory& QuestionnaireEditorBrowserFactory();

class TFormQuestionnaireEditor : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireEditor(QWidget* owner = nullptr, TQuarnelServer* server = nullptr);
  ~TFormQuestionnaireEditor() override;

  // Opens the survey or template and shows the window modally; Saved, or false when the user
  // cancelled at the edit lock.
  bool Execute(bool isTemplate, const std::string& questionnaireXml, bool isNew, const std::string* eventXml = nullptr,
               const std::string* attendeesXml = nullptr);
  // What Execute does before the window shows; false when cancelled at the lock.
  bool Load(bool isTemplate, const std::string& questionnaireXml, bool isNew, const std::string* eventXml = nullptr,
            const std::string* attendeesXml = nullptr);

  TQuestionnaireEditorModel& Model() { return *FModel; }
  // The tree control's item of a model node; selecting it as a click does.
  QTreeWidgetItem* ItemOf(const TSurveyNode* node) const;
  bool SelectNode(TSurveyNode* node);
  void UpdateActions();
  // The browser of the active tab; null on "Design".
  IWebBrowser* ActiveTabBrowser() const;
  // The command, its failure shown in an error box.
  void Run(const std::function<void()>& command);
  // Spelling over the whole survey, in tree order.
  void ActionCheckSpellingExecute();
  // Find and replace over every section name and question text, in tree order.
  void ActionFindReplaceExecute();
  // The import wizard's sections and questions into the survey.
  void ActionImportQuestionsExecute();
  // The page of the active tab into Word or Excel.
  void ActionExportPageExecute(bool word);
  // The design details (and a survey's evaluator weightings) into one workbook.
  void ActionEventQuestionnaireExportExecute();
  void ActionEventQuestionnaireDetailsExportExecute();
  void ActionExternalUrlExecute();
  void InsertAttachmentLink(const std::string& attachmentId);
  void ActionAttachFileExecute();
  void ActionUploadMultipleFilesExecute();
  void ShowTab(int index);

  TDockSite* DockSite;
  TDockablePanel* PanelSurvey;
  QTreeWidget* TreeViewSurvey;
  QTabWidget* PageControl;
  // Null until the design page is built (its browser spins the event loop before that).
  TFrameHTMLEditor* WebBrowserQuestion = nullptr;
  QLabel* LabelQuestion;
  QComboBox* ComboBoxQuestionType;
  QComboBox* ComboBoxQuestionForm;
  QLabel* LabelForm;
  QWidget* PanelNumeric;
  QLineEdit* EditMinValue;
  QLineEdit* EditMaxValue;
  QLineEdit* EditSignificantDigits;
  QLineEdit* EditUnits;
  QLineEdit* SpinEditMaxScore;
  QLineEdit* SpinEditMinScore;
  QLineEdit* SpinEditQuestionWeight;
  QLineEdit* EditMaxLength;
  QCheckBox* CheckBoxPrivate;
  QCheckBox* CheckBoxRequired;
  QCheckBox* CheckBoxAllowComment;
  QCheckBox* CheckBoxAllowAttachments;
  QCheckBox* CheckBoxCanScore;
  QCheckBox* CheckBoxCanAutoScore;
  QCheckBox* CheckBoxShowInResponsesReporting;
  QWidget* PanelSectionWeight;
  QRadioButton* RadioButtonAutoWeight;
  QRadioButton* RadioButtonCustomWeight;
  QLineEdit* EditSectionWeight;
  QLabel* LabelScores;
  QStackedWidget* PanelScores;
  QTableWidget* StringGridScores;
  QLabel* LabelNoAutoScores;
  TFrameQuestionnaireNumericScores* PanelNumericScores;
  IWebBrowser* WebBrowserPreview;
  IWebBrowser* WebBrowserReport;
  IWebBrowser* WebBrowserEvaluatorWeighting;

  QToolBar* ToolBarMain;
  QToolBar* ToolBarTree;
  QMenu* PopupMenuTree;
  QMenu* MenuAddHyperlink;
  QAction* ActionSave;
  QAction* ActionSaveSurvey;
  QAction* ActionSaveTemplate;
  QAction* ActionSaveTemplateAs;
  QAction* ActionPublish;
  QAction* ActionUnpublish;
  QAction* ActionSubmitForApproval;
  QAction* ActionPublishToAll;
  QAction* ActionSurveyProperties;
  QAction* ActionSurveyAttendees;
  QAction* ActionEvaluatorWeighting;
  QAction* ActionOptionSets;
  QAction* ActionEditMultipleQuestions;
  QAction* ActionCheckSpelling;
  QAction* ActionFindReplace;
  QAction* ActionImportQuestions;
  QAction* ActionExport;
  QAction* ActionExportHTMLToWord;
  QAction* ActionExportHTMLToExcel;
  QAction* ActionEventQuestionnaireExport;
  QAction* ActionEventQuestionnaireDetailsExport;
  QAction* ActionModified;
  QAction* ActionAddHyperlink;
  QAction* ActionExternalURL;
  QAction* ActionAttachFile;
  QAction* ActionUploadMultipleFiles;
  QAction* ActionPrintPreview;
  QAction* ActionPrint;
  QAction* ActionHelp;
  QAction* ActionClose;
  QAction* ActionNewSection;
  QAction* ActionInsertSection;
  QAction* ActionNewQuestion;
  QAction* ActionInsertQuestion;
  QAction* ActionNewSubQuestion;
  QAction* ActionDelete;
  QAction* ActionMoveUp;
  QAction* ActionMoveDown;
  QAction* ActionMoveRight;
  QAction* ActionMoveLeft;
  QAction* ActionRenameSection;
  // Cut, Copy and Paste: whole survey items through the system clipboard while the tree has the
  // focus, else the question text editor's own commands.
  QAction* ActionCut;
  QAction* ActionCopy;
  QAction* ActionPaste;
  void CopyNodeToClipboard(TSurveyNode* node);
  void CutNode(TSurveyNode* node);
  void PasteFromClipboardText(const std::string& text);
  bool TreeFocused() const { return FTreeFocused; }
  // The "Table Editor" panel with the table-question commands.
  TDockablePanel* PanelTableEditor;
  TFrameQuestionnaireTableEditor* TableEditor;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  void BuildTreeCommands();
  void BuildPanel(QWidget* design);
  void RebuildTree();
  void AddItems(QTreeWidgetItem* item, TSurveyNode* node);
  void RefreshItems();
  void ShowPanel();
  void CollectPanel();
  void RebuildAttachmentMenu();
  // The attachment dialog for a new one; the attachment the project took, or null.
  TXMLNode UploadSurveyAttachment();
  void RefreshDisplay();
  void TreeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void TreeItemChanged(QTreeWidgetItem* item, int column);
  TSurveyNode* NodeOf(QTreeWidgetItem* item) const;
  std::string Tr(const char* literal) const;

  void UpdateClipboardActions();

  std::unique_ptr<TQuestionnaireEditorModel> FModel;
  std::unique_ptr<TQuestionnaireClipboard> FClipboard;
  bool FTreeFocused = true;
  std::unique_ptr<IWebBrowser> FOwnedBrowsers[3];
  int FUpdating = 0;
  std::string FShownText;
};

// Fills the seams that open this window: the document library's survey templates, the main
// window's "Edit Questionnaire", and the library picker of "Save Template As. . .".
void InstallQuestionnaireEditor();
