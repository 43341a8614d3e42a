#pragma once
// "Forum Questions": the buyer's list of a project's questions with creation, editing,
// deletion, status changes, the forum's closing time and e-mail notifications. The dialog works
// on its own copy of the project's XML; the caller sends the changed questions.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QDateEdit;
class QTimeEdit;
class TAction;
class TActionList;
class TButton;
class TListItem;
class TListView;
class TPopupMenu;
class TToolBar;

inline constexpr int ForumQuestionsHelpContext = 4400;

class TFormForumQuestions : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormForumQuestions(QWidget* owner = nullptr);

  // The project node's XML; true on Finish.
  bool Execute(const TXMLNode& projectNode);
  // What Execute does before the dialog shows.
  void Load(const TXMLNode& projectNode);
  std::string GetForumXML() const;
  void UploadModifiedAttachments();
  TXMLNode Root() const { return FRoot; }
  bool Modified() const { return FModified; }
  // The edit dialog the list opens: forum XML and question XML (empty for a new one) in, the
  // edited question's XML out; false when cancelled. The program's TFormEditForumQuestion unless
  // set.
  std::function<bool(const std::string& forumXml, const std::string& questionXml, std::string& result)> EditQuestion;

  void FillList();
  void SortByColumn(int column);
  // The closing time from the pickers written to the forum.
  void PickerChanged();
  // Asks before a close without Finish loses changes; false keeps the dialog open.
  bool ConfirmClose();

  void ActionCreateNewQuestionExecute();
  void ActionQuestionPropertiesExecute();
  void ActionDeleteQuestionExecute();
  void ActionStatusExecute(int statusType);
  void ActionNotifySubmitterOnlyExecute();
  void ActionNotifyBiddersOnlyExecute();
  void ActionNofityAllAttendeesExecute();
  void SetActions();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  TToolBar* ToolBar;
  TToolBar* ToolBarEndTime;
  QDateEdit* DateTimePickerDate;
  QTimeEdit* DateTimePickerTime;
  TListView* ListView;
  TPopupMenu* PopupMenu;
  TAction* ActionCreateNewQuestion;
  TAction* ActionDeleteQuestion;
  TAction* ActionQuestionProperties;
  TAction* ActionSetStatus;
  TAction* ActionStatusUnanswered;
  TAction* ActionStatusSubmitterOnly;
  TAction* ActionStatusAll;
  TAction* ActionNotify;
  TAction* ActionNotifySubmitterOnly;
  TAction* ActionNotifyBiddersOnly;
  TAction* ActionNofityAllAttendees;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  void RefreshItem(TListItem* item);
  void LoadClosingTime();
  bool EditQuestionOf(TListItem* item);
  std::vector<TXMLNode> SelectedQuestions() const;

  TXMLNode FRoot;
  bool FModified = false;
  bool FLoading = false;
  bool FSorted = false;
  int FSortColumn = 0;
  bool FSortFlag = false;
};
