/*
 * Lists template elements from an XML list and, in update mode, lets the user mark some of them.
 * Open parses the list, sets up the texts and buttons for viewing or updating, and binds each row
 * to its element in FTemplates. Sorting rebuilds the rows from those bindings, while selection
 * changes only steer which actions are enabled. On finish, ActionFinishExecute marks the selected
 * rows' elements in the tree itself, so GetTemplateXML can return the whole list with the choice
 * in it once Execute has returned true.
 */
#include "client/documents/ui/UnitFormLibraryDocumentTemplates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/documents/UnitLibraryDocumentWizardRules.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"

namespace {

constexpr int HelpContextTemplates = 4569;


// The template element an item stands for.
TXMLNode TemplateOf(const TListItem* item) {
  const auto* node = item ? item->DataAs<TXMLNode>() : nullptr;
  return node ? *node : TXMLNode();
}

}  // namespace

// The factory builds a new form on each call and hands it over in a unique_ptr, so the caller owns
// it.
void InstallLibraryDocumentTemplatesForm() {
  SetLibraryDocumentTemplatesFormFactory(
      [] { return std::unique_ptr<TQuarnelForm>(CreateForm<TFormLibraryDocumentTemplates>()); });
}

TFormLibraryDocumentTemplates::TFormLibraryDocumentTemplates(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLibraryDocumentTemplates");
  SetCaption("Templates");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(560, 420);
  ActionList = new TActionList(this, "ActionList");
  ActionSelectAll = ActionList->AddAction("ActionSelectAll", "Select &All");
  ActionSelectNone = ActionList->AddAction("ActionSelectNone", "Select &None");
  ActionFinish = ActionList->AddAction("ActionFinish", "OK");
  ActionHelp = ActionList->AddAction("ActionHelp", "Help");
  ActionSelectAll->OnExecute = [this](TAction*) { SelectAllTemplates(true); };
  ActionSelectNone->OnExecute = [this](TAction*) { SelectAllTemplates(false); };
  ActionFinish->OnExecute = [this](TAction*) { ActionFinishExecute(); };
  ActionHelp->OnExecute = [](TAction*) { ShowFormHelp(HelpContextTemplates); };

  auto* layout = new QVBoxLayout(this);
  LabelTitle = NewHeaderLabel(this, "Templates");
  LabelTitle->setObjectName("LabelTitle");
  layout->addWidget(LabelTitle);
  LabelDescriptionTitle = new QLabel(this);
  LabelDescriptionTitle->setObjectName("LabelDescriptionTitle");
  LabelDescriptionTitle->setWordWrap(true);
  layout->addWidget(LabelDescriptionTitle);
  ToolBar = new TToolBar(this, "ToolBar");
  AddActionItems(ToolBar, nullptr, {ActionSelectAll, ActionSelectNone});
  layout->addWidget(ToolBar);
  ListViewTemplates = new TListView(this, "ListViewTemplates");
  ListViewTemplates->SetViewStyle(TViewStyle::vsReport);
  ListViewTemplates->SetMultiSelect(true);
  ListViewTemplates->SetReadOnly(true);
  ListViewTemplates->AddColumn("Name", 220);
  ListViewTemplates->AddColumn("Last Modified By", 140);
  ListViewTemplates->AddColumn("Last Modified Time", 150);
  ListViewTemplates->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateActions(); };
  ListViewTemplates->OnColumnClick = [this](TListView*, int column) { ListViewTemplatesColumnClick(column); };
  layout->addWidget(ListViewTemplates, 1);

  ButtonFinish = new TButton(this, "ButtonFinish", "OK");
  ButtonFinish->SetDefault(true);
  ButtonFinish->OnClick = [this](TButton*) { ActionFinish->Execute(); };
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  ButtonHelp->OnClick = [this](TButton*) { ActionHelp->Execute(); };
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  for (TButton* button : {ButtonFinish, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);
  // An empty list element keeps GetTemplateXML usable before Open has run.
  FTemplates = LoadXML("<qn:questionnairetemplates xmlns:qn=\"quarnel-node-2.2\" />");
}

void TFormLibraryDocumentTemplates::Open(const std::string& templatesXml, const std::string& documentXml,
                                         bool updateMode) {
  FTemplates = LoadXML(templatesXml);
  // An empty document text gives an empty node and is not parsed.
  FDocument = documentXml.empty() ? TXMLNode() : LoadXML(documentXml);
  FUpdateMode = updateMode;
  if (updateMode) {
    LabelTitle->setText(QString::fromStdString(Tr("_CUpdateTitle|Update Templates")));
    LabelDescriptionTitle->setText(QString::fromStdString(
        Tr("_CUpdateDescription|Select which templates from the list below are to be updated with the current "
           "revision of this document.")));
    ActionFinish->SetCaption(Tr("_CFinishCaption|Finish"));
  } else {
    LabelDescriptionTitle->setText(QString::fromStdString(
        FTemplates.GetAttribute("canviewallrevisions") == "true"
            ? Tr("_CViewAllTemplates|The following list displays the templates that currently contain a revision "
                 "of the selected document.")
            : Tr("_CViewCurrentRevision|The following list displays the templates that contain the currently "
                 "selected revision of the selected document.")));
  }
  // The button is not bound to the action's caption, so the text is copied over after the update
  // branch may have changed it to "Finish".
  ButtonFinish->setText(QString::fromStdString(ActionFinish->Caption()));
  for (TAction* action : {ActionSelectAll, ActionSelectNone}) {
    action->SetVisible(updateMode);
    action->SetEnabled(updateMode);
  }
  // When only viewing there is nothing to choose or discard: the selection tools and Cancel
  // disappear, and OK just closes the window.
  ToolBar->setVisible(updateMode);
  ButtonCancel->setVisible(updateMode);
  ButtonCancel->setEnabled(updateMode);

  ListViewTemplates->BeginUpdate();
  ListViewTemplates->ClearItems();
  for (TXMLNode child = FTemplates.FirstChild(); child; child = child.NextSibling()) {
    // Whitespace text, comments and other elements in the list get no row, but they stay in
    // FTemplates and are returned by GetTemplateXML.
    if (child.NodeType() != NODE_ELEMENT || child.NodeName() != "qn:questionnairetemplate") continue;
    // Marks from an earlier choice are removed, so after finishing only the rows selected this
    // time carry updated="1".
    child.RemoveAttribute("updated");
    TListItem* item = ListViewTemplates->AddItem(child.GetAttribute("name"));
    item->AddSubItem(child.GetAttribute("lastmodifiedfirstname") + " " + child.GetAttribute("lastmodifiedlastname"));
    item->AddSubItem(LibraryLocalTimeText(child.GetAttribute("lastmodifieddatetime")));
    item->SetData(std::make_shared<TXMLNode>(child));
  }
  ListViewTemplates->EndUpdate();
  SortTemplates();
  UpdateActions();
}

bool TFormLibraryDocumentTemplates::Execute(const std::string& templatesXml, const std::string& documentXml,
                                            bool updateMode) {
  Open(templatesXml, documentXml, updateMode);
  return ShowModal() == mrOk;
}

void TFormLibraryDocumentTemplates::UpdateActions() {
  // Viewing can always be finished; updating needs at least one selected row. The same value
  // serves Select None, which has nothing to clear when no row is selected.
  const bool finish = !FUpdateMode || ListViewTemplates->SelectedCount() > 0;
  ActionFinish->SetEnabled(finish);
  ButtonFinish->setEnabled(finish);
  if (FUpdateMode) {
    ActionSelectAll->SetEnabled(true);
    ActionSelectNone->SetEnabled(finish);
  }
}

void TFormLibraryDocumentTemplates::ActionFinishExecute() {
  // The node held by a row refers to the element inside FTemplates, so setting the attribute here
  // shows up in GetTemplateXML. Rows that are not selected need no attribute, as Open has removed
  // old ones.
  if (FUpdateMode)
    for (int index : ListViewTemplates->SelectedIndexes())
      if (const TXMLNode element = TemplateOf(ListViewTemplates->Items(index))) element.SetAttribute("updated", "1");
  SetModalResult(mrOk);
}

void TFormLibraryDocumentTemplates::SelectAllTemplates(bool select) {
  for (int i = 0; i < ListViewTemplates->ItemCount(); ++i) ListViewTemplates->Items(i)->SetSelected(select);
  UpdateActions();
}

// A second click on the same column reverses the order; another column starts ascending again.
// From the initial state, a click on column 0 therefore gives descending order at once.
void TFormLibraryDocumentTemplates::ListViewTemplatesColumnClick(int column) {
  if (column == FSortColumn) {
    FSortAscending = !FSortAscending;
  } else {
    FSortColumn = column;
    FSortAscending = true;
  }
  SortTemplates();
}

void TFormLibraryDocumentTemplates::SortTemplates() {
  // Rebuilt in order: the items keep their bindings, texts and selection.
  struct TEntry {
    std::string Caption;
    std::vector<std::string> SubItems;
    TXMLNode Element;
    bool Selected;
  };
  // Everything is copied out first because ClearItems discards the items that hold the texts and
  // bindings.
  std::vector<TEntry> entries;
  for (int i = 0; i < ListViewTemplates->ItemCount(); ++i) {
    TListItem* item = ListViewTemplates->Items(i);
    entries.push_back({item->Caption(), item->SubItems(), TemplateOf(item), item->Selected()});
  }
  // Column 0 is the caption and column n is subitem n - 1: sorting by column 2 reads SubItems[1].
  // A row with too few subitems sorts as empty text.
  const auto key = [this](const TEntry& entry) {
    if (FSortColumn == 0) return entry.Caption;
    const size_t index = static_cast<size_t>(FSortColumn - 1);
    return index < entry.SubItems.size() ? entry.SubItems[index] : std::string();
  };
  // Descending order tests order > 0 instead of negating the ascending test, so equal rows compare
  // false both ways, as std::stable_sort requires, and keep their previous relative order.
  std::stable_sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
    const int order = AnsiCompareText(key(a), key(b));
    return FSortAscending ? order < 0 : order > 0;
  });
  ListViewTemplates->BeginUpdate();
  ListViewTemplates->ClearItems();
  for (const TEntry& entry : entries) {
    TListItem* item = ListViewTemplates->AddItem(entry.Caption);
    for (const std::string& text : entry.SubItems) item->AddSubItem(text);
    item->SetData(std::make_shared<TXMLNode>(entry.Element));
  }
  ListViewTemplates->EndUpdate();
  // Rows were added in the order of entries, so index i is the same row in both.
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].Selected) ListViewTemplates->Items(static_cast<int>(i))->SetSelected(true);
}

std::string TFormLibraryDocumentTemplates::GetTemplateXML() const { return FTemplates.Xml(); }
