#pragma once
// "Submit Forum Question": an attendee writes a new question with attachments.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QPlainTextEdit;
class TAction;
class TActionList;
class TButton;
class TFrameEventForumQuestionAttachments;

inline constexpr int SubmitForumQuestionHelpContext = 4410;

class TFormSubmitForumQuestion : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormSubmitForumQuestion(QWidget* owner = nullptr);

  // The question given, or a new one of the forum document's root; true on OK.
  bool Execute(const TXMLNode& root, const TXMLNode& question = TXMLNode());
  // What Execute does before the dialog shows.
  void Load(const TXMLNode& root, const TXMLNode& question);
  std::string GetQuestionXML();
  void UploadAttachments();
  TXMLNode Question() const { return FQuestion; }

  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  QPlainTextEdit* MemoQuestion;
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
};
