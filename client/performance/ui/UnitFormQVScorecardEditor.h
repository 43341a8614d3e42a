#pragma once
// "Scorecard Editor": a scorecard's layout (sections and input metrics of its schema) and its
// calculated metrics on a private copy under the service's edit lock, with the properties,
// weightings and sessions dialogs; the copy is sent to the service on Save after the input
// metrics the calculated metrics need have been put in place.

#include <memory>
#include <string>

#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardDashboard.h"
#include "client/performance/UnitScorecardProperties.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QAction;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QWidget;
class TFrameQVSchemaTreeView;
class TFrameQVScorecardCalculatedMetricTreeView;
class TFrameQVScorecardInspector;
class TFrameQVScorecardMetricWebBrowser;
class TPostHTMLForm;
class TQuarnelUserLock;
class TTreeNode;

class TFormQVScorecardEditor : public TQuarnelForm {
  Q_OBJECT
public:
  TFormQVScorecardEditor(QWidget* owner, IScorecardRoleRules& rules, bool childSubdomain);
  ~TFormQVScorecardEditor() override;

  // True when at least one save succeeded while the window was open; scorecard may be nil.
  bool Execute(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* inputDefinitions,
               TQVScorecardMetricDefinitions* calculatedDefinitions);
  // What Execute does before the window shows; false when Execute would end with false.
  bool Prepare(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* inputDefinitions,
               TQVScorecardMetricDefinitions* calculatedDefinitions);
  TQVScorecard& GetSavedScorecard() { return *FSavedCopy; }
  TQVScorecard& WorkingCopy() { return *FWorkingCopy; }
  bool IsModified() const { return FModified; }
  bool IsReadOnly() const { return FReadOnly; }
  bool IsSaved() const { return FSaved; }

  // The commands; each raises its refusal.
  void Save();
  bool ScorecardProperties();
  void Weightings();
  void Sessions();
  void NewSection();
  void AddMetric();
  void Remove();
  void RemoveCalculatedMetric();
  void UpdateActions();
  // The preview post of the current selection.
  std::unique_ptr<TPostHTMLForm> PreviewPost();
  // The selected schema object (the schema, a section or a field; nullptr without selection).
  TQVDataObject* SelectedSchemaObject() const;
  TQVScorecardMetric* SelectedCalculatedMetric() const;
  // Browsers for the preview; tests put a headless one in place.
  static void SetBrowserFactory(TFrameBrowserFactory factory);

  QToolBar* Toolbar;
  QAction* ActionSave;
  QAction* ActionScorecardProperties;
  QAction* ActionScorecardWeights;
  QAction* ActionScorecardSessions;
  QAction* ActionPrintPreview;
  QAction* ActionPrint;
  QAction* ActionExport;
  QAction* ActionHelp;
  QAction* ActionNewSection;
  QAction* ActionAddMetric;
  QAction* ActionRemoveMetric;
  QAction* ActionRemoveCalculatedMetric;
  QTabWidget* PageControlLeft;
  QTabWidget* PageControlRight;
  TFrameQVSchemaTreeView* FrameSchemaTreeView;
  TFrameQVScorecardCalculatedMetricTreeView* FrameCalculatedMetricTreeView;
  QWidget* TabSheetDesign;
  QWidget* TabsheetDesignWebBrowser;
  QWidget* TabSheetPreview;
  TFrameQVScorecardInspector* FrameInspector;
  TFrameQVScorecardMetricWebBrowser* FrameMetricWebBrowser;
  IWebBrowser* WebBrowserPreview = nullptr;
  QStatusBar* StatusBar;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  void LoadScorecard(const std::string& xml);
  void LoadView();
  void ArrangeRightTabs();
  void ShowInspector();
  void RefreshRightPage();
  // Pending inspector edits written into the selected object.
  void CommitInspector();
  // The organizer's question and run; false when the user declined.
  bool PlaceRequiredInputs(bool raiseWhenDeclined);
  void Run(const std::function<void()>& command);
  void SetModified() { FModified = true; }

  IScorecardRoleRules* FRules;
  bool FChildSubdomain;
  std::unique_ptr<TQVScorecard> FWorkingCopy;
  std::unique_ptr<TQVScorecard> FSavedCopy;
  TQVSchemaFieldDefinitions* FInputDefinitions = nullptr;
  TQVScorecardMetricDefinitions* FCalculatedDefinitions = nullptr;
  std::unique_ptr<TQuarnelUserLock> FLock;
  std::unique_ptr<TQVScorecardURLs> FURLs;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  bool FSaved = false;
  bool FModified = false;
  bool FReadOnly = false;
  bool FLoading = false;
  bool FDeleting = false;
};
