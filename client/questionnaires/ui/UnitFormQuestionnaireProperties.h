#pragma once
// "Survey Properties": the survey's properties and its attendees over
// TQuestionnairePropertiesModel, as a two-step wizard or as one of its pages.

#include <memory>
#include <string>

#include "client/questionnaires/UnitQuestionnaireProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QToolBar;
class QToolButton;
class TButton;
class TListView;
class TQuarnelServer;

class TFormQuestionnaireProperties : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireProperties(QWidget* owner = nullptr, TQuarnelServer* server = nullptr);
  ~TFormQuestionnaireProperties() override;

  // Shows the dialog modally in the mode; true when it ended with Finish.
  bool Execute(int mode, const std::string* surveyXml, const std::string& projectXml,
               const std::string* attendeesXml = nullptr);
  // What Execute does before the window shows.
  void Load(int mode, const std::string* surveyXml, const std::string& projectXml,
            const std::string* attendeesXml = nullptr);
  std::string GetQuestionnaireXML();
  std::string GetAttendeesXML() const { return FModel->GetAttendeesXML(); }

  TQuestionnairePropertiesModel& Model() { return *FModel; }
  void ShowPage();
  void FillAttendees();
  void UpdateActions();
  void NextClick();
  void BackClick();

  QStackedWidget* PageControl;
  QWidget* TabSheetQuestionnaireProperties;
  QWidget* TabSheetQuestionnaireAttendees;
  QLineEdit* EditTemplateName;
  TButton* ButtonTemplateName;
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  QDateEdit* EditDueDate;
  QTimeEdit* EditDueTime;
  QSpinBox* EditSignificantDigits;
  QCheckBox* CheckBoxForceEvaluatorDueDate;
  QDateEdit* EditEvaluatorDueDate;
  QTimeEdit* EditEvaluatorDueTime;
  QToolBar* ToolBarAttendees;
  QAction* ActionOwner;
  QAction* ActionAccess;
  QAction* ActionSpectator;
  QAction* ActionEnableDisable;
  QAction* ActionPermissions;
  QAction* ActionBlindEvaluation;
  QMenu* MenuAccess;
  QMenu* MenuSpectator;
  QMenu* PopupMenu;
  TListView* ListViewAttendees;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void Run(const std::function<void()>& command);
  void ReadProperties();
  void ShowDates();
  void BuildAccessMenu();
  void BuildSpectatorMenu();
  std::vector<int> Selected() const;
  std::string Tr(const char* literal) const;

  std::unique_ptr<TQuestionnairePropertiesModel> FModel;
  bool FShowing = false;
};

// The editor's, the management window's and the main window's properties dialog.
void InstallQuestionnaireProperties();
