#pragma once
// "Edit Multiple Questions": the answerable questions of a survey copy in a list, and a property
// inspector that shows a value only where every selected question agrees and applies a change to
// all of them (TQuestionnaireMultipleQuestionsModel).

#include <map>
#include <memory>
#include <string>

#include "client/questionnaires/UnitQuestionnaireMultipleQuestions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QComboBox;
class QTreeWidget;
class TWebBrowserEditor;
class TButton;
class TNextInspector;
class TNxInspectorItem;

class TFormQuestionnaireEditorMultipleQuestions : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireEditorMultipleQuestions(QWidget* owner = nullptr);
  ~TFormQuestionnaireEditorMultipleQuestions() override;
  // Fills the window without showing it.
  void Load(const std::string& questionnaireXml, int scoreDigits);
  // Load and show modally; true on OK.
  bool Execute(const std::string& questionnaireXml, int scoreDigits);
  std::string GetQuestionnaireXML() const { return FModel.QuestionnaireXML(); }
  TQuestionnaireMultipleQuestionsModel& Model() { return FModel; }

  // The inspector row of a tag (the first, for AutoScore's two rows).
  TNxInspectorItem* ItemOfTag(int tag) const;
  // What a user's edit of the row does.
  void InspectorChange(TNxInspectorItem* item, const std::string& value);
  void SelectionChanged();
  void ShowCommonValues();
  // The formatting commands over the selected questions' texts: 0 remove the formatting, 1 the
  // font size one step up, -1 one step down; or the font name chosen.
  void FormatTexts(int command, const std::string& fontName = {});

  QTreeWidget* ListViewQuestions;
  TNextInspector* Inspector;
  TButton* ButtonSelectAll;
  TButton* ButtonSelectNone;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TButton* ButtonRemoveFormat;
  TButton* ButtonIncreaseSize;
  TButton* ButtonDecreaseSize;
  QComboBox* ComboBoxFonts;
  TNxInspectorItem* CategoryDisplay;
  TNxInspectorItem* CategoryText;
  TNxInspectorItem* CategoryNumeric;
  TNxInspectorItem* CategoryMultipleChoice;

private:
  void BuildInspector();
  void UpdateButtons();
  TQuestionnaireMultipleQuestionsModel FModel;
  // The hidden HTML editor the formatting commands run in, made at their first use.
  QWidget* FEditorHost = nullptr;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TWebBrowserEditor> FEditor;
  std::map<TNxInspectorItem*, int> FTags;
  int FGuard = 0;
};
