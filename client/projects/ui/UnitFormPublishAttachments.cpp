/*
 * Lets the user set and withdraw pending publish changes on attachments and applies them only on
 * Finish. The attachment elements carry the state: the buttons change the elements of the selected
 * rows, then FillList reads FAttachments again, sorts it and rebuilds the rows. SetActions runs
 * after each rebuild and selection change and derives what is enabled from the selected rows,
 * except for Finish, which looks at all rows. The caller loads with Execute and reads the text
 * with GetAttachmentXML once it returns true.
 */
#include "client/projects/ui/UnitFormPublishAttachments.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/projects/UnitProjectAttachments.h"
#include "client/projects/ui/UnitAttachmentDialogParts.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"

TFormPublishAttachments::TFormPublishAttachments(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormPublishAttachments");
  SetCaption("Publish / Unpublish Attachments");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(660, 420);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewHeaderLabel(this, "Publish / Unpublish Attachments"));
  auto* info = new QLabel(
      "Select which attachments to publish and which attachments to unpublish from the list below, then click "
      "finish. Bidder companies will not see unpublished attachments.",
      this);
  info->setObjectName("LabelInstructions");
  info->setWordWrap(true);
  layout->addWidget(info);
  ActionList = new TActionList(this, "ActionList");
  ActionSelectAll = ActionList->AddAction("ActionSelectAll", "Select &All", [this](TAction*) { SelectAllAttachments(true); });
  ActionSelectNone =
      ActionList->AddAction("ActionSelectNone", "Select &None", [this](TAction*) { SelectAllAttachments(false); });
  ActionPublish = ActionList->AddAction("ActionPublish", "&Publish", [this](TAction*) { SetModifiedPublishStatus(true); });
  ActionUnpublish =
      ActionList->AddAction("ActionUnpublish", "&Unpublish", [this](TAction*) { SetModifiedPublishStatus(false); });
  ActionRemoveModifiedStatus = ActionList->AddAction("ActionRemoveModifiedStatus", "&Remove Modified Status",
                                                     [this](TAction*) { ActionRemoveModifiedStatusExecute(); });
  ActionFinish = ActionList->AddAction("ActionFinish", "Finish", [this](TAction*) { ActionFinishExecute(); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [this](TAction*) { ActionHelpExecute(); });
  ActionHelp->SetShortCut("F1");
  ToolBar = new TToolBar(this, "ToolBar");
  AddActionItems(ToolBar, nullptr, {ActionSelectAll, ActionSelectNone});
  ToolBar->addSeparator();
  AddActionItems(ToolBar, nullptr, {ActionPublish, ActionUnpublish, ActionRemoveModifiedStatus});
  layout->addWidget(ToolBar);
  // The headings follow the column numbers of the text lambda in FillList, 0 for Name to 3 for
  // Modified Status, so a clicked column can be used as the sort key unchanged.
  ListViewAttachments = NewAttachmentsListView(this, layout, {{"Name", 150}, {"FileName", 150}, {"Status", 150}, {"Modified Status", 150}});
  ListViewAttachments->OnSelectItem = [this](TListView*, TListItem*, bool) { SetActions(); };
  ListViewAttachments->OnColumnClick = [this](TListView*, int column) { SortByColumn(column); };
  AddAttachmentDialogButtons(*this, layout);
  SetActions();
}

// On any result other than mrOk, ActionFinishExecute has not applied the pending changes, so the
// caller must test the result before using the text.
bool TFormPublishAttachments::Execute(const std::string& attachmentsXml, const TXMLNode& workflow) {
  Load(attachmentsXml, workflow);
  return ShowModal() == mrOk;
}

void TFormPublishAttachments::Load(const std::string& attachmentsXml, const TXMLNode& workflow) {
  FAttachments = LoadXML(attachmentsXml);
  EnsureQnSelection(FAttachments);
  // Kept for the life of the dialog, because each later publish or unpublish step hands it to
  // SetPendingPublish.
  FWorkflow = workflow;
  FillList();
}

std::string TFormPublishAttachments::GetAttachmentXML() const { return FAttachments.Xml(); }

void TFormPublishAttachments::FillList() {
  std::vector<TXMLNode> rows = PublishableAttachments(FAttachments);
  // Gives both the shown text and the sort key, so rows are ordered by what the user sees; Status
  // therefore sorts by its translated words. The return type is deduced, so the branches must all
  // return the same type.
  const auto text = [this](const TXMLNode& attachment, int column) {
    switch (column) {
      case 1: return attachment.GetAttribute("filename");
      // Only the exact value 1 counts as published; any other value shows as unpublished.
      case 2: return TranslatedText(attachment.GetAttribute("ispublished") == "1" ? SPublished : SUnpublished);
      case 3: return attachment.GetAttribute("modifiedstatus");
      default: return attachment.GetAttribute("name");
    }
  };
  // Each fill starts from the order PublishableAttachments gives, and the stable sort keeps that
  // order among equal texts, such as rows with the same status. Both directions use a strict
  // comparison, so equal rows never count as smaller than each other.
  std::stable_sort(rows.begin(), rows.end(), [&](const TXMLNode& a, const TXMLNode& b) {
    const int result = CompareText(text(a, FSortColumn), text(b, FSortColumn));
    return FAscending ? result < 0 : result > 0;
  });
  ListViewAttachments->BeginUpdate();
  ListViewAttachments->ClearItems();
  for (const TXMLNode& attachment : rows) {
    TListItem* item = ListViewAttachments->AddItem(text(attachment, 0));
    SetListItemXml(item, attachment);
    for (int c = 1; c < 4; ++c) item->AddSubItem(text(attachment, c));
  }
  ListViewAttachments->EndUpdate();
  // The new rows are not selected again, so the actions that need a selection go off here, while
  // Finish can stay enabled through changes pending on the rows.
  SetActions();
}

// The same column again reverses the order and a different one starts ascending. Because the form
// begins on column 0 ascending, the first click on Name turns the list to descending.
void TFormPublishAttachments::SortByColumn(int column) {
  FAscending = column == FSortColumn ? !FAscending : true;
  FSortColumn = column;
  FillList();
}

// Goes by the present row indexes, so it has to be called before FillList replaces the rows.
std::vector<TXMLNode> TFormPublishAttachments::Selected() const {
  std::vector<TXMLNode> selected;
  for (int index : ListViewAttachments->SelectedIndexes())
    selected.push_back(GetListItemXml(ListViewAttachments->Items(index)));
  return selected;
}

// Returns the elements of all rows in shown order, selected or not. Finish works on these, so
// changes made under an earlier selection count too.
std::vector<TXMLNode> TFormPublishAttachments::Rows() const {
  std::vector<TXMLNode> rows;
  for (int i = 0; i < ListViewAttachments->ItemCount(); ++i) rows.push_back(GetListItemXml(ListViewAttachments->Items(i)));
  return rows;
}

void TFormPublishAttachments::SelectAllAttachments(bool select) {
  for (int i = 0; i < ListViewAttachments->ItemCount(); ++i) ListViewAttachments->Items(i)->SetSelected(select);
  SetActions();
}

void TFormPublishAttachments::SetModifiedPublishStatus(bool publish) {
  // The selection is read before FillList discards it. The list then shows the new state because
  // it is read again from FAttachments.
  SetPendingPublish(Selected(), publish, FWorkflow);
  FillList();
}

// Changes no control itself: it only answers for the present selection whether one of the two
// actions may run, and SetActions applies the answer.
bool TFormPublishAttachments::UpdatePublishControls(bool publish) {
  const TPublishEnabling enabling = PublishEnabling(Selected());
  return publish ? enabling.Publish : enabling.Unpublish;
}

void TFormPublishAttachments::SetActions() {
  const bool any = ListViewAttachments->SelectedCount() > 0;
  ActionSelectAll->SetEnabled(true);
  ActionSelectNone->SetEnabled(any);
  ActionPublish->SetEnabled(UpdatePublishControls(true));
  ActionUnpublish->SetEnabled(UpdatePublishControls(false));
  ActionRemoveModifiedStatus->SetEnabled(any);
  // Depends on the changes pending across the whole list, so the user can clear the selection and
  // still finish.
  ActionFinish->SetEnabled(HasPendingPublish(Rows()));
}

void TFormPublishAttachments::ActionRemoveModifiedStatusExecute() {
  // The list is filled from FAttachments afterwards, so this relies on the row's node referring to
  // the element in that document and not to a separate copy.
  for (const TXMLNode& attachment : Selected()) attachment.RemoveAttribute("modifiedstatus");
  FillList();
}

void TFormPublishAttachments::ActionFinishExecute() {
  // Applied before the modal result is set, so the document is ready when Execute returns to the
  // caller.
  ApplyPendingPublish(Rows());
  SetModalResult(mrOk);
}

void TFormPublishAttachments::ActionHelpExecute() { ShowFormHelp(PublishAttachmentsHelpContext); }
