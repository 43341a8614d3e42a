/*
 * Edits whom a trigger addresses, through two pages that write to the same trigger. Load binds the
 * trigger and contract and sets the group boxes; the list of individuals is built later, when its
 * page is opened. Leaving a page stores it, and Save stores the page on show, so between them no
 * visited page is lost. Rows refer to helper items by index, and those items are replaced each
 * time the list is filled. FFilling silences the widget signals while code, not the user, changes
 * the widgets.
 */
#include "client/contracts/ui/UnitFrameQVContractTriggerAttendees.h"

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitEmailAddresses.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

using namespace contract_trigger_texts;

namespace {
std::string TrAttendees(const char* literal) { return Translate(NsContractTriggerAttendees, literal); }
QString QAttendees(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

void TListViewHelperContractTriggerAttendees::Fill(QTreeWidget& list, TQVContractTrigger& trigger, TQVContract& contract) {
  // Replacing the vector destroys the previous items, so a pointer obtained from SelectedItem
  // before a refill must not be used after it.
  FItems = ContractTriggerAttendeeItems(trigger, contract);
  list.clear();
  for (size_t i = 0; i < FItems.size(); ++i) {
    auto* item = new QTreeWidgetItem(&list);
    // The row carries its index into FItems, and every lookup goes through this number rather than
    // through the row's position. It stays right as long as FItems is not changed without
    // refilling the list.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    item->setText(0, QAttendees(FItems[i]->Name()));
    item->setText(1, QAttendees(FItems[i]->EmailAddress()));
    item->setIcon(0, list.style()->standardIcon(FItems[i]->Image() == 0 ? QStyle::SP_DirHomeIcon : QStyle::SP_FileIcon));
  }
  Redraw(list);
}

void TListViewHelperContractTriggerAttendees::Redraw(QTreeWidget& list) {
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list.topLevelItem(i);
    // The check mark is rewritten from the item's own state, so whatever Qt did to the box on a
    // click is replaced by the outcome of ToggleState.
    const int state = FItems[static_cast<size_t>(item->data(0, Qt::UserRole).toInt())]->State();
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(0, state == ctasGroup ? Qt::PartiallyChecked : state == ctasIncluded ? Qt::Checked : Qt::Unchecked);
    // Included through a group: greyed, cannot be toggled.
    item->setForeground(0, state == ctasGroup ? QBrush(Qt::gray) : QBrush());
    item->setForeground(1, state == ctasGroup ? QBrush(Qt::gray) : QBrush());
  }
}

TFrameQVContractTriggerAttendees::TFrameQVContractTriggerAttendees(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractTriggerAttendees");
  ActionList = new TActionList(this, "ActionList");
  ActionAddRecipient = ActionList->AddAction("ActionAddRecipient", "Add Recipient...",
                                             [this](TAction*) { SafeCall(this, [this] { AddRecipient(); }); });
  ActionRemoveRecipient = ActionList->AddAction("ActionRemoveRecipient", "Remove Recipient",
                                                [this](TAction*) { SafeCall(this, [this] { RemoveRecipient(); }); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  LabelCaption = new QLabel("Trigger Attendees", this);
  LabelCaption->setObjectName("LabelCaption");
  layout->addWidget(LabelCaption);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  layout->addWidget(bevel);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  TabSheetGroups = new QWidget(PageControl);
  TabSheetGroups->setObjectName("TabSheetGroups");
  auto* groups = new QVBoxLayout(TabSheetGroups);
  CheckBoxOwner = new QCheckBox("Contract &Owner", TabSheetGroups);
  CheckBoxOwner->setObjectName("CheckBoxOwner");
  CheckBoxAll = new QCheckBox("&All Attendees", TabSheetGroups);
  CheckBoxAll->setObjectName("CheckBoxAll");
  CheckBoxInternal = new QCheckBox("All &Internal Attendees", TabSheetGroups);
  CheckBoxInternal->setObjectName("CheckBoxInternal");
  CheckBoxExternal = new QCheckBox("All &External Attendees", TabSheetGroups);
  CheckBoxExternal->setObjectName("CheckBoxExternal");
  for (QCheckBox* box : {CheckBoxOwner, CheckBoxAll, CheckBoxInternal, CheckBoxExternal}) groups->addWidget(box);
  groups->addStretch(1);
  TabSheetIndividuals = new QWidget(PageControl);
  TabSheetIndividuals->setObjectName("TabSheetIndividuals");
  auto* individuals = new QVBoxLayout(TabSheetIndividuals);
  individuals->setContentsMargins(0, 0, 0, 0);
  auto* toolbar = new QToolBar(TabSheetIndividuals);
  toolbar->setObjectName("ToolBarRecipients");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar->addAction(ActionAddRecipient);
  toolbar->addAction(ActionRemoveRecipient);
  individuals->addWidget(toolbar);
  ListViewAttendees = new QTreeWidget(TabSheetIndividuals);
  ListViewAttendees->setObjectName("ListViewAttendees");
  ListViewAttendees->setRootIsDecorated(false);
  ListViewAttendees->setHeaderLabels({"Name", "E-mail Address"});
  ListViewAttendees->setColumnWidth(0, 250);
  ListViewAttendees->header()->setSectionsClickable(false);
  individuals->addWidget(ListViewAttendees, 1);
  PageControl->addTab(TabSheetGroups, "Attendee Groups");
  PageControl->addTab(TabSheetIndividuals, "Individual Attendees");
  layout->addWidget(PageControl, 1);

  // Qt raises this signal after the page has changed, so FActivePage is what still tells which
  // page was left. That page is stored first, because FillList builds its rows from the trigger
  // and has to see group boxes ticked a moment ago.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
    if (FFilling || !FTrigger) return;
    SafeCall(this, [this, index] {
      if (FActivePage == 0) SaveGroups();
      else SaveIndividuals();
      FActivePage = index;
      if (index == 1) FillList();
      UpdateActions();
    });
  });
  // Qt raises itemChanged for changes made by code as well as for clicks. The guard lets just the
  // user's clicks through to ToggleItem.
  connect(ListViewAttendees, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (FFilling || !FTrigger) return;
    ToggleItem(ListViewAttendees->indexOfTopLevelItem(item));
  });
  connect(ListViewAttendees, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
}

void TFrameQVContractTriggerAttendees::SetCaption(const std::string& text) { LabelCaption->setText(QAttendees(text)); }

// Accepts label and e-mail triggers and throws before anything is stored, so a refused trigger
// leaves the earlier one bound. The frame keeps plain pointers, so the trigger and contract must
// outlive its use of them.
void TFrameQVContractTriggerAttendees::Load(TQVContractTrigger& trigger, TQVContract& contract) {
  const bool label = dynamic_cast<TQVContractLabelTrigger*>(&trigger) != nullptr;
  if (!label && !dynamic_cast<TQVContractEmailTrigger*>(&trigger)) throw EQVContractTriggerError(SUnknownTriggerClass);
  FTrigger = &trigger;
  FContract = &contract;
  // FTrigger already points at the new trigger here. Without the flag, going back to the first
  // page would run the page-change handler and store values that belong to the trigger loaded
  // before.
  FFilling = true;
  // A label trigger has only the groups.
  PageControl->tabBar()->setVisible(!label);
  PageControl->setTabVisible(1, !label);
  PageControl->setCurrentIndex(0);
  FActivePage = 0;
  // The levels are a bit set with one bit per group, at the position given by the catl constant.
  // SaveGroups puts it together in the same way, so a new group needs a line in both places.
  const TContractTriggerAttendeeLevels levels = trigger.GetExtendedLevels();
  CheckBoxOwner->setChecked(levels & (1 << catlOwner));
  CheckBoxAll->setChecked(levels & (1 << catlAll));
  CheckBoxInternal->setChecked(levels & (1 << catlInternal));
  CheckBoxExternal->setChecked(levels & (1 << catlExternal));
  FFilling = false;
  UpdateActions();
}

// Builds the set from zero, so the four boxes replace the stored levels as a whole.
void TFrameQVContractTriggerAttendees::SaveGroups() {
  TContractTriggerAttendeeLevels levels = 0;
  if (CheckBoxOwner->isChecked()) levels |= 1 << catlOwner;
  if (CheckBoxAll->isChecked()) levels |= 1 << catlAll;
  if (CheckBoxInternal->isChecked()) levels |= 1 << catlInternal;
  if (CheckBoxExternal->isChecked()) levels |= 1 << catlExternal;
  FTrigger->SetExtendedLevels(levels);
}

void TFrameQVContractTriggerAttendees::SaveIndividuals() { SaveContractTriggerAttendeeItems(FHelper.Items()); }

// Storing the visible page is enough, since the page-change handler stored the other one when it
// was left. Before the first Load there is nothing to write to and the call does nothing.
void TFrameQVContractTriggerAttendees::Save() {
  if (!FTrigger) return;
  if (PageControl->currentIndex() == 0)
    SaveGroups();
  else
    SaveIndividuals();
}

// Setting texts and check marks raises itemChanged for the new rows; the flag keeps those signals
// from toggling the items being shown.
void TFrameQVContractTriggerAttendees::FillList() {
  FFilling = true;
  FHelper.Fill(*ListViewAttendees, *FTrigger, *FContract);
  FFilling = false;
}

// A row outside the list is ignored, which also covers the -1 that indexOfTopLevelItem gives for
// an item that is not at the top level.
void TFrameQVContractTriggerAttendees::ToggleItem(int row) {
  if (row < 0 || row >= ListViewAttendees->topLevelItemCount()) return;
  const int index = ListViewAttendees->topLevelItem(row)->data(0, Qt::UserRole).toInt();
  FHelper.Items()[static_cast<size_t>(index)]->ToggleState();
  // Redraw sets check marks, and each change raises itemChanged again. Without the flag the
  // handler would toggle items from inside the redraw.
  FFilling = true;
  FHelper.Redraw(*ListViewAttendees);
  FFilling = false;
}

// Returns null when no row is current. The helper owns the object, which lives until the next
// FillList.
TListItemHelperContractTriggerAttendee* TFrameQVContractTriggerAttendees::SelectedItem() {
  QTreeWidgetItem* item = ListViewAttendees->currentItem();
  if (!item) return nullptr;
  return FHelper.Items()[static_cast<size_t>(item->data(0, Qt::UserRole).toInt())].get();
}

void TFrameQVContractTriggerAttendees::AddRecipient() {
  std::string text;
  for (;;) {
    // Each round starts with empty text. The loop ends on a valid address list or when the prompt
    // is cancelled, and cancelling leaves the trigger unchanged.
    text.clear();
    if (!QuarnelPrompt().InputQuery(TrAttendees(SCaptionAddRecipient), TrAttendees(SPromptAddRecipient), text)) return;
    if (IsValidEmailAddressList(text)) break;
    QuarnelPrompt().MessageDlg(StringReplace(TrAttendees(SErrorInvalidEmailAddress), "%s", text, rfReplaceAll), TMsgDlgType::mtError,
                               TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  TQVContractTriggerAttendee& record = AddContractTriggerRecipient(*FTrigger, text);
  FillList();
  for (int i = 0; i < ListViewAttendees->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewAttendees->topLevelItem(i);
    // The refill made new rows and items, so the added recipient is found again by the address of
    // its record and becomes the current row.
    if (&FHelper.Items()[static_cast<size_t>(item->data(0, Qt::UserRole).toInt())]->Record() == &record)
      ListViewAttendees->setCurrentItem(item);
  }
  UpdateActions();
}

void TFrameQVContractTriggerAttendees::RemoveRecipient() {
  TListItemHelperContractTriggerAttendee* selected = SelectedItem();
  if (!selected) return;
  if (QuarnelPrompt().MessageDlg(TrAttendees(SPromptRemoveRecipient), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  if (selected->IsContractAttendee()) throw EQVContractTriggerError(TrAttendees(SErrorCannotRemoveContractAttendee));
  // The record is marked as deleted, not erased. This must come before FillList, which destroys
  // the item that selected points to.
  selected->Record().GetIsDeleted().SetAsBoolean(true);
  FillList();
  UpdateActions();
}

// Adding is possible just on the individuals page. Removing also needs a current row that is not
// one of the contract's own attendees, the same rule that RemoveRecipient enforces by throwing.
void TFrameQVContractTriggerAttendees::UpdateActions() {
  const bool individuals = PageControl->currentIndex() == 1;
  ActionAddRecipient->SetEnabled(individuals);
  TListItemHelperContractTriggerAttendee* selected = individuals ? SelectedItem() : nullptr;
  ActionRemoveRecipient->SetEnabled(selected && !selected->IsContractAttendee());
}
