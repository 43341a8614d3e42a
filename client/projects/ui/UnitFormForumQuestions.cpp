/*
 * Shows a project's forum questions in a sortable list and lets the user add, edit, delete,
 * publish and announce them, and set the forum's closing time. Load parses a private copy of the
 * project into FRoot, and each list row carries a question node from it, so the handlers change
 * the XML through the rows. A handler that changes data sets FModified before the actions are
 * refreshed, because Finish is enabled from that flag. After Execute returns true, the result is
 * read with GetForumXML.
 */
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFormForumQuestions.h"

#include <QDateEdit>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "client/projects/UnitForumQuestions.h"
#include "client/projects/ui/UnitFormEditForumQuestion.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Default for the EditQuestion hook. On cancel it returns false and leaves result untouched. The
// upload runs before the XML is read, so the returned text reflects the dialog's state after the
// upload.
bool RunEditDialog(const std::string& forumXml, const std::string& questionXml, std::string& result) {
  auto dialog = CreateForm<TFormEditForumQuestion>();
  if (!dialog->Execute(forumXml, questionXml)) return false;
  dialog->UploadAttachments();
  result = dialog->GetQuestionXML();
  return true;
}

// Swaps the six-letter prefix "Action" for "ToolButton", so ActionNotify gives ToolButtonNotify.
// The action's name must have at least six characters, since substr throws beyond the end of the
// string.
TMenuItem* ToolItem(TToolBar* bar, TAction* action) {
  auto* item = new TMenuItem(bar, "ToolButton" + action->Name().substr(6));
  item->SetAction(action);
  bar->AddItem(item);
  return item;
}

// Hangs a drop-down entry under parent for each action, named by the same rule: ActionStatusAll
// gives MenuItemStatusAll.
void SubItems(TMenuItem* parent, std::initializer_list<TAction*> actions) {
  for (TAction* action : actions) parent->AddNew("MenuItem" + action->Name().substr(6), {}, action);
}

}  // namespace

TFormForumQuestions::TFormForumQuestions(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormForumQuestions");
  SetCaption("Forum Questions");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(760, 480);
  // EditQuestionOf calls the editor only through this member, so any function with the same
  // signature can take the place of the modal dialog.
  EditQuestion = RunEditDialog;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewHeaderLabel(this, "Forum Questions"));
  auto* info = new QLabel(
      "Below is a list of all the questions submitted by bidders.  Administrators may add new questions, re-phrase "
      "the questions posted by other attendees, and post answers.",
      this);
  info->setObjectName("LabelInstructions");
  info->setWordWrap(true);
  layout->addWidget(info);

  // The wizard row first: it makes the dialog's action list.
  auto* buttons = new QVBoxLayout();
  CreateFinishButtonRow(*this, buttons, ForumQuestionsHelpContext);
  ButtonBack->setEnabled(false);
  // The inner lambda captures run by copy because the action keeps the callback long after this
  // call has returned. An empty hint leaves the action's hint unset, but hint itself must not be
  // null, as it is dereferenced.
  const auto add = [this](const char* name, const char* caption, const char* hint, std::function<void()> run) {
    TAction* action = ActionList->AddAction(name, caption, [run](TAction*) { run(); });
    if (*hint) action->SetHint(hint);
    return action;
  };
  ActionCreateNewQuestion = add("ActionCreateNewQuestion", "Create &New Question...", "Enter a new bid for the project",
                                [this] { ActionCreateNewQuestionExecute(); });
  ActionDeleteQuestion = add("ActionDeleteQuestion", "&Delete Question", "Delete the question from the forum",
                             [this] { ActionDeleteQuestionExecute(); });
  ActionQuestionProperties = add("ActionQuestionProperties", "&Edit Question Properties...",
                                 "Edit the selected question", [this] { ActionQuestionPropertiesExecute(); });
  // The handler is empty because this action only heads a drop-down; the work is done by its three
  // sub-items. ActionNotify is built the same way.
  ActionSetStatus = add("ActionSetStatus", "Set &Status", "", [] {});
  // The number passed here is the value ActionStatusExecute writes to the forumstatustype
  // attribute. The tags set below repeat it and must stay in step.
  ActionStatusUnanswered = add("ActionStatusUnanswered", "&Unanswered", "", [this] { ActionStatusExecute(1); });
  ActionStatusSubmitterOnly =
      add("ActionStatusSubmitterOnly", "Publish to &Submitter Only", "", [this] { ActionStatusExecute(2); });
  ActionStatusAll = add("ActionStatusAll", "Publish to &All", "", [this] { ActionStatusExecute(3); });
  ActionStatusUnanswered->SetTag(1);
  ActionStatusSubmitterOnly->SetTag(2);
  ActionStatusAll->SetTag(3);
  ActionNotify = add("ActionNotify", "&Notify",
                     "Send an e-mail to the attendees, notifying them that you have updated the forum", [] {});
  ActionNotifySubmitterOnly = add("ActionNotifySubmitterOnly", "Notify &Submitter Only. . .",
                                  "Notify only the submitters of the questions",
                                  [this] { ActionNotifySubmitterOnlyExecute(); });
  ActionNotifyBiddersOnly = add("ActionNotifyBiddersOnly", "Notify &Bidders Only. . .",
                                "Notify only the bidders of the forum update", [this] { ActionNotifyBiddersOnlyExecute(); });
  ActionNofityAllAttendees = add("ActionNofityAllAttendees", "Notify All &Attendees. . .",
                                 "Notify all attendeees of the forum update", [this] { ActionNofityAllAttendeesExecute(); });

  ToolBar = new TToolBar(this, "ToolBar");
  ToolItem(ToolBar, ActionCreateNewQuestion);
  ToolItem(ToolBar, ActionQuestionProperties);
  ToolItem(ToolBar, ActionDeleteQuestion);
  SubItems(ToolItem(ToolBar, ActionSetStatus), {ActionStatusUnanswered, ActionStatusSubmitterOnly, ActionStatusAll});
  SubItems(ToolItem(ToolBar, ActionNotify), {ActionNotifySubmitterOnly, ActionNotifyBiddersOnly, ActionNofityAllAttendees});
  layout->addWidget(ToolBar);

  ToolBarEndTime = new TToolBar(this, "ToolBarEndTime");
  auto* endLabel = new QLabel(" Forum End Time: ", ToolBarEndTime);
  endLabel->setObjectName("LabelForumEndTime");
  ToolBarEndTime->addWidget(endLabel);
  DateTimePickerDate = new QDateEdit(ToolBarEndTime);
  DateTimePickerDate->setObjectName("DateTimePickerDate");
  DateTimePickerDate->setCalendarPopup(true);
  DateTimePickerDate->setToolTip("The date at which the forum will close");
  ToolBarEndTime->addWidget(DateTimePickerDate);
  DateTimePickerTime = new QTimeEdit(ToolBarEndTime);
  DateTimePickerTime->setObjectName("DateTimePickerTime");
  DateTimePickerTime->setDisplayFormat("h:mm AP");
  DateTimePickerTime->setToolTip("The time at which the forum will close");
  ToolBarEndTime->addWidget(DateTimePickerTime);
  layout->addWidget(ToolBarEndTime);
  // These signals also fire when code sets the pickers, and they are live before Load has run.
  // PickerChanged therefore checks both FLoading and FRoot.
  QObject::connect(DateTimePickerDate, &QDateEdit::dateChanged, this, [this] { PickerChanged(); });
  QObject::connect(DateTimePickerTime, &QTimeEdit::timeChanged, this, [this] { PickerChanged(); });

  PopupMenu = new TPopupMenu(this, "PopupMenu");
  AddActionItems(nullptr, PopupMenu, {ActionCreateNewQuestion, ActionQuestionProperties, ActionDeleteQuestion});
  ListView = new TListView(this, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetReadOnly(true);
  ListView->SetMultiSelect(true);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->SetPopupMenu(PopupMenu);
  // The column order must match RefreshItem, which fills the first column from the caption and the
  // others from sub-items in sequence.
  ListView->AddColumn("ID", 40);
  ListView->AddColumn("Question", 180);
  ListView->AddColumn("Answer", 130);
  ListView->AddColumn("Submitted By", 140);
  ListView->AddColumn("Status", 200);
  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { SetActions(); };
  // A double-click calls the handler directly instead of going through the action, so the enabled
  // state has to be checked here.
  ListView->OnDblClick = [this](TListView*) {
    SafeCall(this, [this] {
      if (ActionQuestionProperties->Enabled()) ActionQuestionPropertiesExecute();
    });
  };
  ListView->OnColumnClick = [this](TListView*, int column) { SortByColumn(column); };
  layout->addWidget(ListView, 1);
  // Added last so that the wizard row, though created first, sits at the bottom of the dialog.
  layout->addLayout(buttons);
}

// Returns true only when the dialog was closed with Finish. The node passed in is not updated; the
// caller has to fetch the changes with GetForumXML.
bool TFormForumQuestions::Execute(const TXMLNode& projectNode) {
  Load(projectNode);
  return ShowModal() == mrOk;
}

void TFormForumQuestions::Load(const TXMLNode& projectNode) {
  // Serializing and parsing again gives an independent document, so a cancelled dialog leaves the
  // caller's project as it was.
  FRoot = LoadXML(projectNode.Xml());
  // Has to precede FillList, whose XPath query uses the qn: prefix.
  EnsureQnSelection(FRoot);
  LoadClosingTime();
  // Notifying needs the e-mail permission in the administrator view only.
  ActionNotify->SetEnabled(!GAdministratorView || HasSubdomainPermission(108));
  FillList();
  // FillList has already refreshed the actions, but possibly with a flag left over from an earlier
  // load. Clearing it and calling SetActions again puts Finish into its disabled starting state.
  FModified = false;
  SetActions();
}

std::string TFormForumQuestions::GetForumXML() const { return FRoot.Xml(); }

// Handles only questions carrying the modified attribute, which both an edit and a status change
// set. Each attachment list is loaded into an object, uploaded and written back in place of the
// old element, so GetForumXML must be called afterwards to include what the upload changed.
void TFormForumQuestions::UploadModifiedAttachments() {
  const TXMLNodeList lists =
      FRoot.SelectNodes("qn:eventforum/qn:forumquestion[@modified]/qn:eventforumquestionattachments");
  for (int i = 0; i < lists.Length(); ++i) {
    const TXMLNode element = lists.Item(i);
    auto attachments = TQVForumQuestionAttachments::Create();
    attachments->SetXML(element.Xml());
    UploadAttachmentFiles(*attachments);
    ReplaceNode(element, LoadXML(attachments->GetXML()));
  }
}

// The stored time is UTC and is shown in local time. Without a stored time the pickers keep
// whatever they already show.
void TFormForumQuestions::LoadClosingTime() {
  const std::string text = ForumCloseTimeText(FRoot);
  if (text.empty()) return;
  const TDateTime local = UTCToLocalDateTime(ISOToDateTime(text));
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDate(local, year, month, day);
  DecodeTime(local, hour, minute, second, ms);
  // Each setter below can emit a change signal. Without the flag, loading 5 March 14:30 while the
  // time picker stands at 0:00 would make setDate store 5 March 0:00 in FRoot and mark the forum
  // as modified.
  FLoading = true;
  DateTimePickerDate->setDate(QDate(year, month, day));
  DateTimePickerTime->setTime(QTime(hour, minute, second));
  FLoading = false;
}

void TFormForumQuestions::PickerChanged() {
  if (FLoading || !FRoot) return;
  const QDate date = DateTimePickerDate->date();
  const QTime time = DateTimePickerTime->time();
  // A TDateTime counts days, with the time of day as a fraction, so date and time can simply be
  // added: 18:00 adds 0.75 to the day number. The sum is still local time when it is handed over.
  SetForumCloseTime(FRoot, EncodeDate(date.year(), date.month(), date.day()) +
                               EncodeTime(time.hour(), time.minute(), time.second(), 0));
  FModified = true;
  SetActions();
}

// Rebuilds every row from FRoot. Questions marked as deleted are left out of the list but stay in
// the XML. Any TListItem pointer obtained earlier is stale after this call.
void TFormForumQuestions::FillList() {
  std::vector<TXMLNode> questions;
  const TXMLNodeList list = FRoot.SelectNodes("qn:eventforum/qn:forumquestion[not(@deleted)]");
  for (int i = 0; i < list.Length(); ++i) questions.push_back(list.Item(i));
  // Until a column header has been clicked, rows follow document order. The stable sort keeps that
  // order among questions that compare equal.
  if (FSorted)
    std::stable_sort(questions.begin(), questions.end(), [this](const TXMLNode& a, const TXMLNode& b) {
      return CompareForumRows(ForumQuestionRow(FRoot, a), ForumQuestionRow(FRoot, b), FSortColumn, FSortFlag) < 0;
    });
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (const TXMLNode& question : questions) {
    TListItem* item = ListView->AddItem();
    // The row must refer to the node inside FRoot, because deleting and setting the status work by
    // changing attributes on the node fetched back from the row.
    SetListItemXml(item, question);
    RefreshItem(item);
  }
  ListView->EndUpdate();
  // Clearing the items also dropped the selection, so actions that depend on it must be updated.
  SetActions();
}

// Recomputes the texts from the row's node, so it serves new rows as well as changed ones. The old
// sub-items are cleared first; otherwise a second call would append another set behind them.
void TFormForumQuestions::RefreshItem(TListItem* item) {
  const TForumQuestionRow row = ForumQuestionRow(FRoot, GetListItemXml(item));
  item->SetCaption(row.ID);
  item->ClearSubItems();
  item->AddSubItem(row.Question);
  item->AddSubItem(row.Answer);
  item->AddSubItem(row.SubmittedBy);
  // A status outside the table shows empty.
  const std::string status = ForumStatusLiteral(row.StatusType);
  item->AddSubItem(status.empty() ? std::string() : TranslatedText(status));
}

// Clicking the current sort column again reverses the direction, while another column starts with
// the flag set to true. Two clicks on Answer give true then false, and a following click on Status
// gives true. Load does not reset the sorting, so it survives a reload.
void TFormForumQuestions::SortByColumn(int column) {
  FSortFlag = column == FSortColumn ? !FSortFlag : true;
  FSortColumn = column;
  FSorted = true;
  FillList();
}

std::vector<TXMLNode> TFormForumQuestions::SelectedQuestions() const {
  std::vector<TXMLNode> questions;
  for (int index : ListView->SelectedIndexes()) questions.push_back(GetListItemXml(ListView->Items(index)));
  return questions;
}

// A null item means a new question, for which the editor receives an empty question string. If the
// editor is cancelled, nothing has been changed yet and false is returned.
bool TFormForumQuestions::EditQuestionOf(TListItem* item) {
  const TXMLNode old = item ? GetListItemXml(item) : TXMLNode();
  std::string result;
  if (!EditQuestion(FRoot.Xml(), old ? old.Xml() : std::string(), result)) return false;
  const TXMLNode edited = LoadXML(result);
  // Marks the question so that UploadModifiedAttachments will pick it up.
  edited.SetAttribute("modified", "true");
  // The old node is taken out only once the edited one has been parsed. The replacement is
  // appended at the end, so with questions A, B, C and no sorting, editing A lists them as B, C,
  // A.
  if (old) DetachListItemXml(item);
  const TXMLNode forum = SelectOrCreateNode(FRoot, "qn:eventforum", QuarnelNodeNamespaceURI);
  // The edited node belongs to the separate document parsed above, so a copy of it is placed in
  // FRoot.
  AppendNodeCopy(edited, forum);
  // Must be set before FillList, whose call to SetActions enables Finish from this flag.
  FModified = true;
  FillList();
  return true;
}

void TFormForumQuestions::ActionCreateNewQuestionExecute() { EditQuestionOf(nullptr); }

void TFormForumQuestions::ActionQuestionPropertiesExecute() {
  if (ListView->SelectedCount() == 1) EditQuestionOf(ListView->Selected());
}

// Deletes by marking only: the nodes stay in FRoot with a deleted attribute, so GetForumXML still
// reports them, and FillList hides them. With nothing selected, no prompt appears.
void TFormForumQuestions::ActionDeleteQuestionExecute() {
  const std::vector<TXMLNode> questions = SelectedQuestions();
  if (questions.empty()) return;
  if (MessageDlg(TranslatedText(SPromptDeleteQuestion), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  for (const TXMLNode& question : questions) question.SetAttribute("deleted", "true");
  FModified = true;
  FillList();
}

// Updates the selected rows in place instead of calling FillList, which keeps the selection. In a
// list sorted by status, a changed row therefore stays where it is until the next rebuild.
void TFormForumQuestions::ActionStatusExecute(int statusType) {
  const std::vector<int> selected = ListView->SelectedIndexes();
  for (int index : selected) {
    TListItem* item = ListView->Items(index);
    const TXMLNode question = GetListItemXml(item);
    question.SetAttribute("forumstatustype", IntToStr(statusType));
    question.SetAttribute("modified", "true");
    RefreshItem(item);
  }
  // With no selection the flag keeps its value, so an empty call neither marks the forum as
  // changed nor forgets earlier changes.
  if (!selected.empty()) FModified = true;
  SetActions();
}

// The only notification that depends on the selection, which is why SetActions disables it when no
// row is selected. All three pass the working copy in FRoot, including changes not yet confirmed
// with Finish.
void TFormForumQuestions::ActionNotifySubmitterOnlyExecute() {
  NotifyAttendees(FRoot, SubmitterRecipients(FRoot, SelectedQuestions()), GAdministratorView);
}

void TFormForumQuestions::ActionNotifyBiddersOnlyExecute() {
  NotifyAttendees(FRoot, BidderRecipients(FRoot), GAdministratorView);
}

void TFormForumQuestions::ActionNofityAllAttendeesExecute() {
  NotifyAttendees(FRoot, AllAttendeeRecipients(FRoot), GAdministratorView);
}

// Must run after every change of selection or of FModified. With three rows selected, delete and
// the status actions are enabled but editing is not, as it needs exactly one. ActionNotify is
// absent because Load sets it by permission.
void TFormForumQuestions::SetActions() {
  const int selected = ListView->SelectedCount();
  ActionDeleteQuestion->SetEnabled(selected >= 1);
  ActionQuestionProperties->SetEnabled(selected == 1);
  for (TAction* action : {ActionSetStatus, ActionStatusUnanswered, ActionStatusSubmitterOnly, ActionStatusAll,
                          ActionNotifySubmitterOnly})
    action->SetEnabled(selected >= 1);
  ActionFinishUpdate();
}

// Closing needs no question after Finish, which has set mrOk, or when nothing was changed.
// Otherwise OK in the prompt means the changes may be dropped, and any other answer keeps the
// dialog open.
bool TFormForumQuestions::ConfirmClose() {
  if (ModalResult() == mrOk || !FModified) return true;
  return MessageDlg(TranslatedText(SChangesCancelWarning), TMsgDlgType::mtConfirmation,
                    TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
}

void TFormForumQuestions::FormCloseQuery(bool& canClose) { canClose = ConfirmClose(); }

// Setting the result is enough: ConfirmClose sees mrOk and skips the warning, and Execute turns it
// into true.
void TFormForumQuestions::ActionFinishExecute() { SetModalResult(mrOk); }

// Finish is available only once something has changed, so an untouched forum can only be left by
// cancelling or closing.
void TFormForumQuestions::ActionFinishUpdate() {
  if (ActionFinish) ActionFinish->SetEnabled(FModified);
}

void TFormForumQuestions::ActionHelpExecute() { ShowFormHelp(ForumQuestionsHelpContext); }
