#pragma once
// "Project Messages": the administrative messages of a project that its live event shows to
// the attendees. The form edits the list in memory and sends nothing itself.

#include <string>

#include "client/projects/UnitEventMessages.h"
#include "client/projects/UnitProjectCommands.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TAction;
class TActionList;
class TButton;
class TListItem;
class TListView;

inline constexpr int EventMessagesHelpContext = 0;

class TFormEventMessages : public TQuarnelForm, public IEventMessagesDialog {
  Q_OBJECT

public:
  explicit TFormEventMessages(QWidget* owner = nullptr);

  bool Execute(const std::string& xml) override;
  bool ExecuteAgain() override;
  std::string GetXML() override { return FMessages.GetXML(); }
  TEventMessages& Messages() { return FMessages; }

  // Asks for the text of the item's message (a new one without item); true when a message was
  // written.
  bool EditMessage(TListItem* item);
  void ActionCreateNewMessageExecute();
  void ActionEditMessageExecute();
  void ActionEditMessageUpdate();
  void ActionDeleteMessageExecute();
  void ActionDeleteMessageUpdate();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  TListView* ListView;
  TActionList* ActionList;
  TAction* ActionCreateNewMessage;
  TAction* ActionEditMessage;
  TAction* ActionDeleteMessage;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonCreateNewMessage;
  TButton* ButtonEditMessage;
  TButton* ButtonDeleteMessage;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void FillList();
  void RefreshItem(TListItem* item);
  bool Run();

  TEventMessages FMessages;
};
