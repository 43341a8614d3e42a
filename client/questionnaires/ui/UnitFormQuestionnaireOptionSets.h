#pragma once
// "Survey Custom Types": the option sets of a survey copy and their options with default scores,
// over TQuestionnaireOptionSetsModel; and the "Override Scores?" dialog it asks when changed
// default scores meet questions that override them.

#include <string>

#include "client/questionnaires/UnitQuestionnaireOptionSets.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TButton;
class TFloatSpinEdit;
class TFrameHTMLEditor;

class TFormQuestionnaireOverrideScoreDialog : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireOverrideScoreDialog(QWidget* owner = nullptr);
  // Shows the dialog; the choice, Cancel when cancelled.
  TOverrideScoresChoice Execute();
  TOverrideScoresChoice Choice() const;

  QLabel* LabelText;
  QRadioButton* RadioButtonResetAll;
  QRadioButton* RadioButtonKeepOverridden;
  QRadioButton* RadioButtonUntouchedQuestions;
  TButton* ButtonOK;
  TButton* ButtonCancel;
};

class TFormQuestionnaireOptionSets : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireOptionSets(QWidget* owner = nullptr);
  // Loads the questionnaire (raises EOptionSetsError for a set without options) and fills the
  // window, without showing it.
  void Load(const std::string& questionnaireXml, int decimals);
  // Load, show modally; Saved.
  bool Execute(const std::string& questionnaireXml, int decimals);

  TQuestionnaireOptionSetsModel& Model() { return FModel; }
  bool QuestionsChanged() const { return FModel.QuestionsChanged(); }
  const std::string& OptionSetsXML() const { return FModel.OptionSetsXML(); }
  const std::string& QuestionnaireXML() const { return FModel.QuestionnaireXML(); }

  // The commands, as the toolbar runs them.
  void ActionNewOptionSetExecute();
  void ActionNewOptionExecute();
  void ActionDeleteExecute();
  void ActionMoveExecute(bool up);
  void ActionSaveExecute();
  void ActionCheckSpellingExecute();
  void UpdateActions();

  QLabel* LabelHeader;
  QTreeWidget* TreeViewOptionSets;
  QTreeWidget* ListViewOptions;
  QLineEdit* EditOptionName;
  TFloatSpinEdit* EditDefaultScore;
  QToolBar* ToolBar;
  QAction* ActionNewOptionSet;
  QAction* ActionNewOption;
  QAction* ActionDelete;
  QAction* ActionMoveUp;
  QAction* ActionMoveDown;
  QAction* ActionSave;
  QAction* ActionCheckSpelling;
  QAction* ActionHelp;
  QAction* ActionClose;
  // Which of the two lists the commands act on (the focused one).
  bool OptionsFocused = false;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  bool FocusedOnOptions() const;
  void FillSets();
  void FillOptions();
  void ShowOption();
  void RefreshOptionRow();
  void SetSelectedSetItem(const TXMLNode& set);
  void SetSelectedOptionItem(const TXMLNode& option);
  void SetChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void OptionChanged(QTreeWidgetItem* current);
  void SetRenamed(QTreeWidgetItem* item);
  TXMLNode ItemNode(QTreeWidgetItem* item) const;
  std::string Tr(const char* literal) const;
  TQuestionnaireOptionSetsModel FModel;
  int FLoading = 0;
  // The hidden editor whose page the spell checker reads, made at the first check.
  TFrameHTMLEditor* FSpellingEditor = nullptr;
};

// Fills the survey editor's seams with these windows and "Edit Multiple Questions".
void InstallQuestionnaireEditorDialogs();
