/*
 * Lets the user choose attachments from a sortable list and marks the chosen ones in the
 * attachments XML. Load parses the text into FAttachments and fills the list, where each row
 * carries its own element and, past the last heading, its attachment id. Sorting rebuilds the rows
 * from what they carry, without going back to the document. Finish collects the ids of the
 * selected rows, has them marked in FAttachments and closes the dialog, after which the caller
 * reads the text with GetAttachmentXML.
 */
#include "client/projects/ui/UnitFormMultipleAttachments.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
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

TFormMultipleAttachments::TFormMultipleAttachments(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormMultipleAttachments");
  SetCaption("Download Multiple Attachments");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(640, 420);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewHeaderLabel(this, "Download Multiple Attachments"));
  auto* info = new QLabel(
      "A Zip File will be generated containing the attachments you select.  Select the attachments from the list "
      "below and then click finish to download the Zip File.",
      this);
  info->setObjectName("LabelInstructions");
  info->setWordWrap(true);
  layout->addWidget(info);
  ActionList = new TActionList(this, "ActionList");
  ActionSelectAll = ActionList->AddAction("ActionSelectAll", "Select &All", [this](TAction*) { SelectAllAttachments(true); });
  ActionSelectNone =
      ActionList->AddAction("ActionSelectNone", "Select &None", [this](TAction*) { SelectAllAttachments(false); });
  ActionFinish = ActionList->AddAction("ActionFinish", "Finish", [this](TAction*) { ActionFinishExecute(); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [this](TAction*) { ActionHelpExecute(); });
  ActionHelp->SetShortCut("F1");
  ToolBar = new TToolBar(this, "ToolBar");
  AddActionItems(ToolBar, nullptr, {ActionSelectAll, ActionSelectNone});
  layout->addWidget(ToolBar);
  ListViewAttachments = NewAttachmentsListView(this, layout, {{"Name", 150}, {"FileName", 150}, {"Description", 200}, {"Filesize", 100}});
  // Set after the actions exist, since SetActions dereferences them. It works from the selected
  // count and not from the row reported, so repeated calls do no harm.
  ListViewAttachments->OnSelectItem = [this](TListView*, TListItem*, bool) { SetActions(); };
  ListViewAttachments->OnColumnClick = [this](TListView*, int column) { SortByColumn(column); };
  AddAttachmentDialogButtons(*this, layout);
  // The list is still empty, so Finish and Select None start out disabled.
  SetActions();
}

// False means any result other than mrOk. The marking done by ActionFinishExecute has then not
// taken place, so the caller must test the result before using the text.
bool TFormMultipleAttachments::Execute(const std::string& attachmentsXml, bool includePrivate) {
  Load(attachmentsXml, includePrivate);
  return ShowModal() == mrOk;
}

void TFormMultipleAttachments::Load(const std::string& attachmentsXml, bool includePrivate) {
  FAttachments = LoadXML(attachmentsXml);
  EnsureQnSelection(FAttachments);
  FIncludePrivate = includePrivate;
  // Read once per load: a later change of the global has no effect on the list until Load runs
  // again.
  FShowUnpublished = GPermissionUserType == 0;
  // Comes last because it reads the document and both flags set above.
  FillList();
}

// Returns the whole document and not just the chosen attachments; the choice shows only in the
// marks set by MarkForDownload.
std::string TFormMultipleAttachments::GetAttachmentXML() const { return FAttachments.Xml(); }

void TFormMultipleAttachments::FillList() {
  ListViewAttachments->BeginUpdate();
  ListViewAttachments->ClearItems();
  for (const TXMLNode& attachment : DownloadAttachments(FAttachments, FIncludePrivate, FShowUnpublished)) {
    TListItem* item = ListViewAttachments->AddItem(attachment.GetAttribute("name"));
    SetListItemXml(item, attachment);
    item->AddSubItem(attachment.GetAttribute("filename"));
    item->AddSubItem(ReplaceBr(attachment.GetAttribute("description"), ""));
    item->AddSubItem(attachment.GetAttribute("filesize"));
    // A fifth text under four headings, so it has no column of its own. ActionFinishExecute reads
    // it back as SubItem(3), and the order of these calls must stay in step with that index.
    item->AddSubItem(attachment.GetAttribute("attachmentid"));
  }
  ListViewAttachments->EndUpdate();
  // A negative column keeps the present sort column and direction, so refilling the list does not
  // lose the user's order.
  SortByColumn(-1);
}

// A second click on the same column reverses the order and another column starts ascending. The
// form begins with column 0 ascending, so a first click on Name gives descending order and a click
// on Filesize after that gives ascending order.
void TFormMultipleAttachments::SortByColumn(int column) {
  if (column >= 0) {
    FAscending = column == FSortColumn ? !FAscending : true;
    FSortColumn = column;
  }
  // Rebuilt in order: the rows carry their elements, so a row's texts come from it again.
  std::vector<TListItem*> items;
  for (int i = 0; i < ListViewAttachments->ItemCount(); ++i) items.push_back(ListViewAttachments->Items(i));
  std::vector<std::pair<std::vector<std::string>, TXMLNode>> rows;
  // Texts and elements are copied out while the items exist. ClearItems below removes the items,
  // and the pointers gathered above must not be used after it.
  for (TListItem* item : items) {
    std::vector<std::string> texts{item->Caption()};
    // The caption goes to index 0 and sub-item c to index c + 1, so a column number indexes the
    // texts directly: column 2, Description, is SubItem(1). The id rides along at index 4.
    for (int c = 0; c < 4; ++c) texts.push_back(item->SubItem(c));
    rows.emplace_back(texts, GetListItemXml(item));
  }
  const int key = FSortColumn;
  // Equal texts keep their present order. Descending order tests for result > 0 instead of
  // negating the ascending test, since that would call equal rows smaller than each other and
  // break the strict ordering std::stable_sort requires.
  std::stable_sort(rows.begin(), rows.end(), [this, key](const auto& a, const auto& b) {
    const int result = CompareText(a.first[key], b.first[key]);
    return FAscending ? result < 0 : result > 0;
  });
  ListViewAttachments->BeginUpdate();
  ListViewAttachments->ClearItems();
  for (const auto& row : rows) {
    TListItem* item = ListViewAttachments->AddItem(row.first[0]);
    SetListItemXml(item, row.second);
    for (int c = 1; c < 5; ++c) item->AddSubItem(row.first[c]);
  }
  ListViewAttachments->EndUpdate();
  // The rows are new items and nothing here selects them again, so the actions have to be worked
  // out afresh.
  SetActions();
}

void TFormMultipleAttachments::SelectAllAttachments(bool select) {
  for (int i = 0; i < ListViewAttachments->ItemCount(); ++i) ListViewAttachments->Items(i)->SetSelected(select);
  SetActions();
}

void TFormMultipleAttachments::SetActions() {
  const bool any = ListViewAttachments->SelectedCount() > 0;
  ActionFinish->SetEnabled(any);
  ActionSelectAll->SetEnabled(true);
  ActionSelectNone->SetEnabled(any);
}

// The marks must be in the document before the modal result is set, because the caller reads the
// text once Execute returns. The disabled action keeps the user from finishing with nothing
// selected, but a direct call would pass an empty id list.
void TFormMultipleAttachments::ActionFinishExecute() {
  std::vector<std::string> ids;
  for (int index : ListViewAttachments->SelectedIndexes()) ids.push_back(ListViewAttachments->Items(index)->SubItem(3));
  MarkForDownload(FAttachments, ids);
  SetModalResult(mrOk);
}

void TFormMultipleAttachments::ActionHelpExecute() { ShowContextHelp(MultipleAttachmentsHelpTopic); }
