/*
 * Lays out a four-page wizard form that edits a scorecard through a model object. The page frames
 * are open holders of widgets and flags, while the commands and fill routines sit on the form, so
 * the form reads and writes its pages directly. Execute is the entry for callers and includes the
 * work of Load, which can also be called alone to prepare the form without showing it. The
 * scorecard being edited belongs to the model, and the form hands it out by reference.
 */
#pragma once
// "Scorecard Properties Wizard": a scorecard's name, description and opt-out default, its subject
// companies, its attendees with their roles and the calculated metrics it uses, in four pages
// over a private copy. The caller takes the copy after Finish; nothing is sent here.

#include <memory>
#include <string>
#include <vector>

#include "client/performance/UnitScorecardProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

// Forward declarations are enough here because these types appear only as pointers, references and
// template arguments. Code that uses their members has to include their headers itself.
class ICompanyPicker;
class TFrameQVScorecardMetricWebBrowser;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// Each literal joins a key and its English text with a bar. Keep both halves when editing one: the
// key is what comes before the first bar, the wording what follows it.
inline constexpr const char* SCaptionScorecardWizardNext = "_CCaptionNext|Next >";
inline constexpr const char* SCaptionScorecardWizardFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SPromptRemoveSubjects =
    "_CPromptRemove|Are you sure you want to remove the selected subject(s) from the scorecard?";
inline constexpr const char* SPromptDeleteAttendees =
    "_CPromptDelete|Are you sure you want to remove the selected attendee(s) from the scorecard?";

// The page frames: each keeps its Modified flag from load to close.
class TFrameQVScorecardPropertiesWizardGeneral : public QWidget {
  Q_OBJECT
public:
  // The widget pointers have no default value, so the constructor has to set each one before the
  // form reads it. The same holds for the other three frames.
  explicit TFrameQVScorecardPropertiesWizardGeneral(QWidget* parent);
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  QCheckBox* CheckBoxAlwaysUseOptOut;
  bool Modified = false;
};

class TFrameQVScorecardPropertiesWizardSubjects : public QWidget {
  Q_OBJECT
public:
  explicit TFrameQVScorecardPropertiesWizardSubjects(QWidget* parent);
  QToolBar* Toolbar;
  QTreeWidget* ListView;
  QAction* ActionAddSubject;
  QAction* ActionRemoveSubject;
  bool Modified = false;
};

class TFrameQVScorecardPropertiesWizardAttendees : public QWidget {
  Q_OBJECT
public:
  explicit TFrameQVScorecardPropertiesWizardAttendees(QWidget* parent);
  QToolBar* Toolbar;
  QTreeWidget* ListView;
  QAction* ActionAddAttendee;
  QAction* ActionRemoveAttendee;
  QAction* ActionAccess;
  QMenu* MenuAccess;
  QAction* ActionSelfAssessments;
  QAction* ActionEmailAttendees;
  bool Modified = false;
  // The sort choice lives on the frame, so it outlasts a refill of the list.
  int SortColumn = AttendeeSortName;
};

class TFrameQVScorecardPropertiesWizardMetrics : public QWidget {
  Q_OBJECT
public:
  explicit TFrameQVScorecardPropertiesWizardMetrics(QWidget* parent);
  QTreeWidget* ListView;
  TFrameQVScorecardMetricWebBrowser* FrameMetricWebBrowser;
  bool Modified = false;
};

class TFormQVScorecardPropertiesWizard : public TQuarnelForm {
  Q_OBJECT
public:
  // rules: the role rules of the viewed subdomain; childSubdomain: the shell's flag.
  TFormQVScorecardPropertiesWizard(QWidget* owner, IScorecardRoleRules& rules, bool childSubdomain);
  // Needs its body where ICompanyPicker is a complete type, because the unique_ptr in FPicker
  // deletes the picker there. Defaulting it in this header would not compile for code that only
  // sees the forward declaration.
  ~TFormQVScorecardPropertiesWizard() override;

  bool Execute(TQVScorecard* scorecard, TQVScorecardMetricDefinitions* metricDefinitions);
  // What Execute does before the window shows.
  void Load(TQVScorecard* scorecard, TQVScorecardMetricDefinitions* metricDefinitions);
  // The reference points into FModel, so the model must exist before the call, and a caller who
  // needs the result after the form is gone has to copy it first.
  TQVScorecard& GetScorecard() { return FModel->Scorecard(); }
  TScorecardPropertiesModel& Model() { return *FModel; }

  void Next();
  void Back();
  void UpdateButtons();
  bool AnyPageModified() const;

  void AddSubjects();
  void RemoveSubjects();
  void AddAttendees();
  void RemoveAttendees();
  void GrantRole(int roleId);
  void SelfAssessments();
  void EmailAttendees();
  void ToggleMetric(QTreeWidgetItem* item);

  void FillSubjects();
  void FillAttendees();
  void BuildAccessMenu();
  // The vector holds plain pointers and owns nothing; do not keep them past a change that removes
  // the objects.
  std::vector<TQVScorecardAttendee*> SelectedAttendees() const;
  std::vector<TQVScorecardSubject*> SelectedSubjects() const;

  QTabWidget* PageControl;
  QLabel* LabelTitle;
  QLabel* LabelDescriptionTitle;
  TFrameQVScorecardPropertiesWizardGeneral* FrameGeneral;
  TFrameQVScorecardPropertiesWizardSubjects* FrameSubjects;
  TFrameQVScorecardPropertiesWizardAttendees* FrameAttendees;
  TFrameQVScorecardPropertiesWizardMetrics* FrameMetrics;
  QPushButton* ButtonBack;
  QPushButton* ButtonNext;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  void ValidatePage(int index);
  void ApplyGeneral();
  TScorecardGeneralValues GeneralValues() const;
  void ShowPageHeader(int index);
  void FillMetrics();
  ICompanyPicker& Picker();
  // Accepts only members that take no argument and return nothing, such as Next or AddSubjects.
  // GrantRole and ToggleMetric take an argument and do not fit this signature.
  void Run(void (TFormQVScorecardPropertiesWizard::*command)());

  // A plain pointer: the form does not delete the rules, so they have to outlive it.
  IScorecardRoleRules* FRules;
  bool FChildSubdomain;
  std::unique_ptr<TScorecardPropertiesModel> FModel;
  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
  std::unique_ptr<ICompanyPicker> FPicker;
  int FPage = 0;
  bool FLoading = false;
};
