#pragma once
// "Company Trigger Wizard": one company trigger as raw XML in three steps — what it does and
// what starts it; whom the e-mail goes to, or which field gets which value; and, for date
// triggers, the schedule. The caller takes the finished XML.

#include <string>

#include "client/suppliers/UnitCompanyTriggerWizard.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class TAction;
class TActionList;

class TFormCompanyTriggerWizard : public TQuarnelForm {
  Q_OBJECT

public:
  // Restores its placement; saves it when it goes.
  explicit TFormCompanyTriggerWizard(QWidget* owner = nullptr);
  ~TFormCompanyTriggerWizard() override;

  // True when closed with Finish.
  bool Execute(const std::string& actorsXml, const std::string& triggerXml, const std::string& companyXml,
               const std::string& definitionsXml);
  void Load(const std::string& actorsXml, const std::string& triggerXml, const std::string& companyXml,
            const std::string& definitionsXml);
  std::string GetTriggerXml() { return FWizard.GetTriggerXml(); }
  TCompanyTriggerWizard& Wizard() { return FWizard; }
  int Page() const { return FPage; }

  // Reloads the trigger as given and opens the first page, nothing changed.
  void SetBackToDefault();
  void Next();
  void Back();
  void ShowPage(int page);
  void NewChangeField();
  void EditChangeField();
  void DeleteChangeField();
  void NewTime();
  void EditTime();
  void DeleteTimes();
  void NewParticipants();
  void DeleteParticipants();
  void EditEmailDocument();

  QStackedWidget* Pages;
  QRadioButton* RadioSendEmail;
  QRadioButton* RadioSetField;
  QRadioButton* RadioDate;
  QRadioButton* RadioCompletion;
  QRadioButton* RadioReview;
  QComboBox* ComboCompletion;
  QComboBox* ComboReview;
  QLabel* LabelHeader;
  QLabel* LabelDescription;
  QStackedWidget* ToDoPages;
  QLineEdit* EditEmailDocument_;
  QPushButton* ButtonEmailDocument;
  QTreeWidget* ListParticipants;
  QRadioButton* RadioNoUsers;
  QRadioButton* RadioSubscribers;
  QRadioButton* RadioAllUsers;
  QPushButton* ButtonNewParticipants;
  QPushButton* ButtonDeleteParticipants;
  QTreeWidget* ListChangeFields;
  QPushButton* ButtonNewField;
  QPushButton* ButtonEditField;
  QPushButton* ButtonDeleteField;
  QTreeWidget* ListTimes;
  QPushButton* ButtonNewTime;
  QPushButton* ButtonEditTime;
  QPushButton* ButtonDeleteTime;
  QCheckBox* CheckBoxRunTrigger;
  QPushButton* ButtonSetBackToDefault;
  QPushButton* ButtonBack;
  QPushButton* ButtonNext;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;
  // Hidden: no button shows them.
  TActionList* ActionList;
  TAction* ActionSaveEmails;
  TAction* ActionUndo;

private:
  void ShowAll();
  void FillPage0();
  void FillParticipants();
  void FillChangeFields();
  void FillTimes();
  void UpdateButtons();

  TCompanyTriggerWizard FWizard;
  std::string FDefinitionsXml;
  int FPage = 0;
  bool FLoading = false;
  bool FPlacementRestored = false;
};
