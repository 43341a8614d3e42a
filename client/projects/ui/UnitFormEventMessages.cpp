/*
 * Keeps the rows of a message list in step with the message document in FMessages. Execute loads a
 * document and shows the window, while ExecuteAgain shows it over the document as it stands, with
 * the edits of the earlier run. A row carries the XML node of its message: an edit or deletion
 * goes to FMessages first and then to the row. The buttons and the double click work through the
 * actions, whose enabled state depends on the selection and is refreshed after selection changes
 * and edits.
 */
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFormEventMessages.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormEventMessages::TFormEventMessages(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormEventMessages");
  SetCaption("Project Messages");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(700, 360);

  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout();
  layout->addLayout(body, 1);
  ListView = new TListView(this, "ListView");
  ListView->AddColumn("Time", 120);
  ListView->AddColumn("Message", 420);
  ListView->SetMultiSelect(true);
  ListView->SetReadOnly(true);
  body->addWidget(ListView, 1);

  // Has to come before the actions below: it supplies ActionList and ButtonBack, which the
  // constructor uses next and does not set itself.
  CreateFinishButtonRow(*this, layout, EventMessagesHelpContext);
  ButtonBack->setEnabled(false);

  ActionCreateNewMessage = ActionList->AddAction("ActionCreateNewMessage", "Create &New Message. . .",
                                                 [this](TAction*) { ActionCreateNewMessageExecute(); });
  ActionEditMessage =
      ActionList->AddAction("ActionEditMessage", "&Edit Message. . .", [this](TAction*) { ActionEditMessageExecute(); },
                            [this](TAction*) { ActionEditMessageUpdate(); });
  ActionDeleteMessage =
      ActionList->AddAction("ActionDeleteMessage", "&Delete Message", [this](TAction*) { ActionDeleteMessageExecute(); },
                            [this](TAction*) { ActionDeleteMessageUpdate(); });
  auto* side = new QVBoxLayout();
  body->addLayout(side);
  ButtonCreateNewMessage = new TButton(this, "ButtonCreateNewMessage");
  ButtonEditMessage = new TButton(this, "ButtonEditMessage");
  ButtonDeleteMessage = new TButton(this, "ButtonDeleteMessage");
  BindButton(ButtonCreateNewMessage, ActionCreateNewMessage);
  BindButton(ButtonEditMessage, ActionEditMessage);
  BindButton(ButtonDeleteMessage, ActionDeleteMessage);
  for (TButton* button : {ButtonCreateNewMessage, ButtonEditMessage, ButtonDeleteMessage}) side->addWidget(button);
  side->addStretch();

  // A double click with no row or several rows selected changes nothing, because
  // ActionEditMessageExecute checks for exactly one selected row itself.
  ListView->OnDblClick = [this](TListView*) { ActionEditMessage->Execute(); };
  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { ActionList->UpdateActions(); };
}

bool TFormEventMessages::Execute(const std::string& xml) {
  FMessages.Load(xml);
  return Run();
}

bool TFormEventMessages::ExecuteAgain() { return Run(); }

// Rebuilds the rows from FMessages on each showing, so both entry points start from the document
// and not from rows left over. Closing in a way other than Finish returns false but does not undo
// what was already written to FMessages.
bool TFormEventMessages::Run() {
  FillList();
  ActionList->UpdateActions();
  return ShowModal() == mrOk;
}

void TFormEventMessages::FillList() {
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (const TXMLNode& message : FMessages.ShownMessages()) {
    TListItem* item = ListView->AddItem();
    SetListItemXml(item, message);
    RefreshItem(item);
  }
  ListView->EndUpdate();
}

void TFormEventMessages::RefreshItem(TListItem* item) {
  const TXMLNode message = GetListItemXml(item);
  item->SetCaption(TEventMessages::CaptionOf(message));
  item->SetImageIndex(0);
  item->SetSubItem(0, message.GetAttribute("messagetext"));
  // The list has two columns, the caption and subitem 0, so the sort key in subitem 1 travels with
  // the row without being shown.
  item->SetSubItem(1, TEventMessages::SortKeyOf(message));
}

// Without an item, WriteMessage gets an empty node and the node it returns is bound to a new top
// row. An existing row keeps its node and is merely reread, which relies on WriteMessage changing
// that node in place. False means a cancelled prompt or a write that gave no node.
bool TFormEventMessages::EditMessage(TListItem* item) {
  const TXMLNode current = item ? GetListItemXml(item) : TXMLNode();
  std::string text = current ? current.GetAttribute("messagetext") : std::string();
  if (!QuarnelPrompt().InputQuery(TranslatedText(SEditMessageTitle), TranslatedText(SEditMessagePrompt), text))
    return false;
  const TXMLNode written = FMessages.WriteMessage(current, text, NowUTC());
  if (!written) return false;
  if (!item) {
    item = ListView->InsertItem(0);
    SetListItemXml(item, written);
  }
  RefreshItem(item);
  return true;
}

void TFormEventMessages::ActionCreateNewMessageExecute() {
  if (!EditMessage(nullptr)) return;
  // EditMessage inserted the new row at index 0, so this leaves it as the sole selection, ready
  // for Edit or Delete.
  for (int i = 0; i < ListView->ItemCount(); ++i) ListView->Items(i)->SetSelected(i == 0);
  ActionList->UpdateActions();
}

void TFormEventMessages::ActionEditMessageExecute() {
  if (ListView->SelectedCount() == 1 && EditMessage(ListView->Selected())) ActionList->UpdateActions();
}

void TFormEventMessages::ActionEditMessageUpdate() { ActionEditMessage->SetEnabled(ListView->SelectedCount() == 1); }

void TFormEventMessages::ActionDeleteMessageExecute() {
  const std::vector<int> selected = ListView->SelectedIndexes();
  if (selected.empty()) return;
  const std::string prompt = TranslatedText(TEventMessages::DeletePrompt(static_cast<int>(selected.size())));
  if (MessageDlg(prompt, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  std::vector<TXMLNode> messages;
  // The nodes are collected while the rows still exist, since the rows are what leads to them.
  for (int index : selected) messages.push_back(GetListItemXml(ListView->Items(index)));
  FMessages.DeleteMessages(messages);
  // Goes from the highest index down so that the indexes still to come stay valid: with rows 1 and
  // 3 selected, deleting row 1 first would turn row 3 into row 2.
  for (auto at = selected.rbegin(); at != selected.rend(); ++at) ListView->DeleteItem(*at);
  ActionList->UpdateActions();
}

void TFormEventMessages::ActionDeleteMessageUpdate() { ActionDeleteMessage->SetEnabled(ListView->SelectedCount() > 0); }

void TFormEventMessages::ActionFinishExecute() { SetModalResult(mrOk); }

void TFormEventMessages::ActionFinishUpdate() { ActionFinish->SetEnabled(FMessages.Modified()); }

void TFormEventMessages::ActionHelpExecute() { ShowFormHelp(EventMessagesHelpContext); }
