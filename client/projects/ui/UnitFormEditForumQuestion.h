#pragma once
// "Edit Forum Question": the buyer answers one question, rephrases it, sets its status and
// manages its attachments; with no question it makes a new one in the buyer's name.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QLabel;
class QPlainTextEdit;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFrameEventForumQuestionAttachments;

inline constexpr int EditForumQuestionHelpContext = 4400;

class TFormEditForumQuestion : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormEditForumQuestion(QWidget* owner = nullptr);

  // The forum document and the question's XML (empty: a new question); true on OK.
  bool Execute(const std::string& forumXml, const std::string& questionXml);
  // What Execute does before the dialog shows.
  void Load(const std::string& forumXml, const std::string& questionXml);
  std::string GetQuestionXML();
  void UploadAttachments();
  bool IsNew() const { return FIsNew; }

  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  QLabel* LabelSubmittedBy;
  QLabel* LabelTimeSubmitted;
  QLabel* LabelTimeAnsweredTitle;
  QLabel* LabelTimeAnswered;
  QPlainTextEdit* MemoQuestion;
  QPlainTextEdit* MemoModifiedQuestion;
  QPlainTextEdit* MemoAnswer;
  TComboBox* ComboBoxForumStatusType;
  TFrameEventForumQuestionAttachments* FrameAttachments;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  TXMLNode FRoot;
  TXMLNode FQuestion;
  bool FIsNew = false;
  bool FLoading = false;
  bool FAnswerModified = false;
};
