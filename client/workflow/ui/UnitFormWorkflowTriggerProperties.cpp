/*
 * Runs a four-page wizard for one workflow trigger, with FWizard holding the data and the rules
 * and the form holding the widgets. Load gives FWizard the XML and fills the first page; ShowPage
 * then switches pages, and EnterPage fills the later ones each time they are reached. A user's
 * change is sent to FWizard, the widgets that depend on it are refilled, and UpdateButtons asks
 * FWizard whether Next may be pressed. FLoading is set while lists and boxes are filled, so that
 * their signals do not come back as edits. GetTriggerXml takes the result from FWizard.
 */
#include "client/workflow/ui/UnitFormWorkflowTriggerProperties.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/ui/UnitFormWorkflowScheduleTriggerTime.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitItemRows.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Item data under this role holds the row's index in the FWizard list it was filled from. The
// handlers pass that index back, so it has to be rewritten whenever the list is reordered.
constexpr int RowRole = Qt::UserRole + 1;
// The e-mail document's template type of workflow triggers.
constexpr int TriggerEmailTemplateType = 14;

struct TPageHead {
  const char* Title;
  const char* Description;
};
// Indexed by page number, in the order the pages are added to PageControl. ShowPage reads it
// without a range check, so a new page needs an entry here at the same position.
const TPageHead PageHeads[] = {
    {"Trigger Properties", "Select the event that starts this trigger, what it applies to and the status it reacts to."},
    {"Trigger Execution", "Select what the trigger does when it is executed."},
    {"Trigger Attendees",
     "Select the attendees and attendee groups that receive the action of this trigger, and the activity statuses they "
     "must have."},
    {"Trigger Time", "Specify when this scheduled trigger is executed, relative to the start or end of its activity."},
};

QTreeWidget* NewTriggerList(QWidget* parent, const char* name, const QStringList& columns) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setHeaderLabels(columns);
  // A list with one column gets no header, since the label or radio button above it already says
  // what it holds.
  list->setHeaderHidden(columns.size() == 1);
  list->header()->setStretchLastSection(true);
  return list;
}

// A check picture on an item: 0 unchecked, 1 checked, 2 and 3 the same greyed.
void ShowCheck(QTreeWidgetItem* item, int check) {
  const bool grey = check == tckUncheckedGrey || check == tckCheckedGrey;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  // Without this flag Qt still draws the mark but does not let a click change it, which is how a
  // greyed item keeps its state.
  if (!grey) flags |= Qt::ItemIsUserCheckable;
  item->setFlags(flags);
  // Changing flags, mark or colour emits itemChanged, which the three check lists answer by
  // toggling. Callers therefore hold FLoading around this function.
  item->setCheckState(0, check == tckChecked || check == tckCheckedGrey ? Qt::Checked : Qt::Unchecked);
  item->setForeground(0, grey ? QBrush(Qt::gray) : QBrush());
}

// Items are kept and only added or removed at the end: a check click's item stays alive while
// its signal runs.
void FillBox(QComboBox* box, const std::vector<std::string>& names, int index) {
  // Clearing and refilling would otherwise emit currentIndexChanged several times with passing
  // values, the first of them index 0 when the first name is added. The caller's index is set
  // last, and -1 leaves the box without a choice.
  const QSignalBlocker block(box);
  box->clear();
  for (const std::string& name : names) box->addItem(Q(name));
  box->setCurrentIndex(index);
}

}  // namespace

TFormWorkflowTriggerProperties::TFormWorkflowTriggerProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormWorkflowTriggerProperties");
  SetCaption("Trigger Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(700, 560);
  // Set before any Load, so that the literals FWizard turns into names and labels go through the
  // form's translation.
  FWizard.SetTranslator([this](const char* literal) { return TranslatedText(literal); });
  auto* layout = new QVBoxLayout(this);
  AddTitleAndDescription(this, layout, LabelTitle, LabelDescription);
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);

  // Trigger Properties.
  TabsheetTriggerProperties = new QWidget(PageControl);
  TabsheetTriggerProperties->setObjectName("TabsheetTriggerProperties");
  {
    auto* page = new QVBoxLayout(TabsheetTriggerProperties);
    auto* grid = new QGridLayout();
    auto* typeLabel = new QLabel(Q("Trigger &Type:"), TabsheetTriggerProperties);
    ComboBoxTriggerType = new QComboBox(TabsheetTriggerProperties);
    ComboBoxTriggerType->setObjectName("ComboBoxTriggerType");
    typeLabel->setBuddy(ComboBoxTriggerType);
    LabelObject = new QLabel(Q("&Applies To:"), TabsheetTriggerProperties);
    ComboBoxObject = new QComboBox(TabsheetTriggerProperties);
    ComboBoxObject->setObjectName("ComboBoxObject");
    LabelObject->setBuddy(ComboBoxObject);
    // Has no text yet: FillPropertiesPage takes it from FWizard, as the wording depends on the
    // wizard's state.
    LabelObjectStatus = new QLabel(TabsheetTriggerProperties);
    LabelObjectStatus->setObjectName("LabelObjectStatus");
    ComboBoxObjectStatus = new QComboBox(TabsheetTriggerProperties);
    ComboBoxObjectStatus->setObjectName("ComboBoxObjectStatus");
    LabelObjectStatus->setBuddy(ComboBoxObjectStatus);
    auto* descriptionLabel = new QLabel(Q("&Description:"), TabsheetTriggerProperties);
    EditDescription = new QLineEdit(TabsheetTriggerProperties);
    EditDescription->setObjectName("EditDescription");
    EditDescription->setMaxLength(255);
    descriptionLabel->setBuddy(EditDescription);
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(ComboBoxTriggerType, 0, 1);
    grid->addWidget(LabelObject, 1, 0);
    grid->addWidget(ComboBoxObject, 1, 1);
    grid->addWidget(LabelObjectStatus, 2, 0);
    grid->addWidget(ComboBoxObjectStatus, 2, 1);
    grid->addWidget(descriptionLabel, 3, 0);
    grid->addWidget(EditDescription, 3, 1);
    grid->setColumnStretch(1, 1);
    page->addLayout(grid);
    auto* mode = new QGroupBox(Q("When the Trigger Occurs:"), TabsheetTriggerProperties);
    mode->setObjectName("PanelExecutionMode");
    // Kept as a member so that FillPropertiesPage can hide the whole group, radio buttons
    // included, when FWizard does not offer an execution mode.
    PanelExecutionMode = mode;
    auto* modeLayout = new QVBoxLayout(mode);
    RadioButtonRequireApproval = new QRadioButton(Q("&Require administrative approval before executing"), mode);
    RadioButtonRequireApproval->setObjectName("RadioButtonRequireApproval");
    RadioButtonExecuteImmediately = new QRadioButton(Q("E&xecute the trigger immediately"), mode);
    RadioButtonExecuteImmediately->setObjectName("RadioButtonExecuteImmediately");
    RadioButtonDoNotExecute = new QRadioButton(Q("&Do not execute (disabled)"), mode);
    RadioButtonDoNotExecute->setObjectName("RadioButtonDoNotExecute");
    modeLayout->addWidget(RadioButtonRequireApproval);
    modeLayout->addWidget(RadioButtonExecuteImmediately);
    modeLayout->addWidget(RadioButtonDoNotExecute);
    page->addWidget(mode);
    page->addStretch(1);
  }
  PageControl->addWidget(TabsheetTriggerProperties);

  // Trigger Execution.
  TabSheetTriggerExecution = new QWidget(PageControl);
  TabSheetTriggerExecution->setObjectName("TabSheetTriggerExecution");
  {
    auto* page = new QVBoxLayout(TabSheetTriggerExecution);
    RadioButtonChangeStatus = new QRadioButton(Q("&Change the status of activity attendees"), TabSheetTriggerExecution);
    RadioButtonChangeStatus->setObjectName("RadioButtonChangeStatus");
    page->addWidget(RadioButtonChangeStatus);
    auto* statusRow = new QHBoxLayout();
    // Indents the field under its radio button by 24 pixels; the grid for the e-mail fields does
    // the same with an empty first column.
    statusRow->addSpacing(24);
    auto* statusLabel = new QLabel(Q("&New Status:"), TabSheetTriggerExecution);
    ComboBoxNewStatus = new QComboBox(TabSheetTriggerExecution);
    ComboBoxNewStatus->setObjectName("ComboBoxNewStatus");
    statusLabel->setBuddy(ComboBoxNewStatus);
    statusRow->addWidget(statusLabel);
    statusRow->addWidget(ComboBoxNewStatus, 1);
    page->addLayout(statusRow);
    RadioButtonSendEmail = new QRadioButton(Q("Send an automatic &e-mail"), TabSheetTriggerExecution);
    RadioButtonSendEmail->setObjectName("RadioButtonSendEmail");
    page->addWidget(RadioButtonSendEmail);
    auto* email = new QGridLayout();
    email->setColumnMinimumWidth(0, 24);
    auto* documentLabel = new QLabel(Q("E-mail &Document:"), TabSheetTriggerExecution);
    // The trailing underscore keeps this member apart from the method EditEmailDocument. The box
    // is read-only and shows the subject of the document; the button beside it is the way to
    // change it.
    EditEmailDocument_ = new QLineEdit(TabSheetTriggerExecution);
    EditEmailDocument_->setObjectName("EditEmailDocument");
    EditEmailDocument_->setReadOnly(true);
    documentLabel->setBuddy(EditEmailDocument_);
    ButtonEmailDocument = new TButton(TabSheetTriggerExecution, "ButtonEmailDocument", "...");
    ButtonEmailDocument->setMaximumWidth(40);
    auto* documentRow = new QHBoxLayout();
    documentRow->addWidget(EditEmailDocument_, 1);
    documentRow->addWidget(ButtonEmailDocument);
    email->addWidget(documentLabel, 0, 1);
    email->addLayout(documentRow, 0, 2);
    CheckBoxSendEmailAutoBCC = new QCheckBox(Q("Send a &blind copy of each e-mail to the sender"), TabSheetTriggerExecution);
    CheckBoxSendEmailAutoBCC->setObjectName("CheckBoxSendEmailAutoBCC");
    CheckBoxSendEmailReadReceipt = new QCheckBox(Q("Request a &read receipt"), TabSheetTriggerExecution);
    CheckBoxSendEmailReadReceipt->setObjectName("CheckBoxSendEmailReadReceipt");
    email->addWidget(CheckBoxSendEmailAutoBCC, 1, 1, 1, 2);
    email->addWidget(CheckBoxSendEmailReadReceipt, 2, 1, 1, 2);
    RadioButtonSendEmailFromManager =
        new QRadioButton(Q("Send the e-mail from the project's &message manager"), TabSheetTriggerExecution);
    RadioButtonSendEmailFromManager->setObjectName("RadioButtonSendEmailFromManager");
    RadioButtonSendEmailFromUserID = new QRadioButton(Q("Send the e-mail &from:"), TabSheetTriggerExecution);
    RadioButtonSendEmailFromUserID->setObjectName("RadioButtonSendEmailFromUserID");
    ComboBoxSendEmailFrom = new QComboBox(TabSheetTriggerExecution);
    ComboBoxSendEmailFrom->setObjectName("ComboBoxSendEmailFrom");
    email->addWidget(RadioButtonSendEmailFromManager, 3, 1, 1, 2);
    email->addWidget(RadioButtonSendEmailFromUserID, 4, 1);
    email->addWidget(ComboBoxSendEmailFrom, 4, 2);
    email->setColumnStretch(2, 1);
    page->addLayout(email);
    page->addStretch(1);
    // The two sender choices are a group of their own beside the two actions.
    auto* actions = new QButtonGroup(TabSheetTriggerExecution);
    // All four radio buttons have the page as parent, so without these groups Qt would treat them
    // as one exclusive set, and choosing a sender would uncheck the e-mail action.
    actions->addButton(RadioButtonChangeStatus);
    actions->addButton(RadioButtonSendEmail);
    auto* senders = new QButtonGroup(TabSheetTriggerExecution);
    senders->addButton(RadioButtonSendEmailFromManager);
    senders->addButton(RadioButtonSendEmailFromUserID);
  }
  PageControl->addWidget(TabSheetTriggerExecution);

  // Trigger Attendees.
  TabSheetTriggerAttendees = new QWidget(PageControl);
  TabSheetTriggerAttendees->setObjectName("TabSheetTriggerAttendees");
  {
    auto* page = new QVBoxLayout(TabSheetTriggerAttendees);
    auto* lists = new QHBoxLayout();
    auto* groupsBox = new QVBoxLayout();
    auto* groupsLabel = new QLabel(Q("Attendee &Groups:"), TabSheetTriggerAttendees);
    groupsBox->addWidget(groupsLabel);
    ListViewAttendeeGroups = NewTriggerList(TabSheetTriggerAttendees, "ListViewAttendeeGroups", {Q("Group")});
    groupsLabel->setBuddy(ListViewAttendeeGroups);
    groupsBox->addWidget(ListViewAttendeeGroups, 1);
    auto* attendeesBox = new QVBoxLayout();
    auto* attendeesLabel = new QLabel(Q("&Attendees:"), TabSheetTriggerAttendees);
    attendeesBox->addWidget(attendeesLabel);
    ListViewAttendees = NewTriggerList(TabSheetTriggerAttendees, "ListViewAttendees", {Q("Name"), Q("Company"), Q("Access")});
    attendeesLabel->setBuddy(ListViewAttendees);
    ListViewAttendees->setColumnWidth(0, 150);
    ListViewAttendees->setColumnWidth(1, 110);
    // Qt does not sort this list. A header click goes to FWizard.SortAttendees and the rows are
    // filled again in the new order, so the row numbers still match the wizard's list.
    ListViewAttendees->header()->setSectionsClickable(true);
    ListViewAttendees->header()->setSortIndicatorShown(true);
    attendeesBox->addWidget(ListViewAttendees, 1);
    lists->addLayout(groupsBox, 2);
    lists->addLayout(attendeesBox, 3);
    page->addLayout(lists, 3);
    // Holds the status choice and its list in one widget, which EnterPage shows or hides as a
    // unit.
    PanelStatuses = new QWidget(TabSheetTriggerAttendees);
    PanelStatuses->setObjectName("PanelStatuses");
    auto* statuses = new QVBoxLayout(PanelStatuses);
    statuses->setContentsMargins(0, 0, 0, 0);
    RadioButtonAttendeeAnyStatus = new QRadioButton(Q("Execute for the selected attendees with any status"), PanelStatuses);
    RadioButtonAttendeeAnyStatus->setObjectName("RadioButtonAttendeeAnyStatus");
    RadioButtonAttendeeSelectStatus =
        new QRadioButton(Q("Only execute for attendees with the following statuses:"), PanelStatuses);
    RadioButtonAttendeeSelectStatus->setObjectName("RadioButtonAttendeeSelectStatus");
    ListViewStatuses = NewTriggerList(PanelStatuses, "ListViewStatuses", {Q("Status")});
    statuses->addWidget(RadioButtonAttendeeAnyStatus);
    statuses->addWidget(RadioButtonAttendeeSelectStatus);
    statuses->addWidget(ListViewStatuses, 1);
    page->addWidget(PanelStatuses, 2);
  }
  PageControl->addWidget(TabSheetTriggerAttendees);

  // Trigger Time.
  TabSheetTriggerTime = new QWidget(PageControl);
  TabSheetTriggerTime->setObjectName("TabSheetTriggerTime");
  {
    auto* page = new QVBoxLayout(TabSheetTriggerTime);
    ListViewTriggerTimes =
        NewTriggerList(TabSheetTriggerTime, "ListViewTriggerTimes", {Q("Time"), Q("Mode"), Q("Status"), Q("Execution Time")});
    // Several times can be selected at once, for deleting them together. Whether such a selection
    // may be edited or deleted is left to CanEditTimes and CanDeleteTimes.
    ListViewTriggerTimes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewTriggerTimes->setColumnWidth(0, 170);
    ListViewTriggerTimes->setColumnWidth(1, 140);
    ListViewTriggerTimes->setColumnWidth(2, 120);
    page->addWidget(ListViewTriggerTimes, 1);
    auto* buttons = new QHBoxLayout();
    ButtonAddTime = new TButton(TabSheetTriggerTime, "ButtonAddTime", "Add Scheduled Time. . .");
    ButtonEditTime = new TButton(TabSheetTriggerTime, "ButtonEditTime", "Edit Scheduled Time. . .");
    ButtonDeleteTime = new TButton(TabSheetTriggerTime, "ButtonDeleteTime", "Delete Scheduled Time");
    buttons->addWidget(ButtonAddTime);
    buttons->addWidget(ButtonEditTime);
    buttons->addWidget(ButtonDeleteTime);
    buttons->addStretch(1);
    page->addLayout(buttons);
  }
  PageControl->addWidget(TabSheetTriggerTime);

  auto* buttons = new QHBoxLayout();
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  ButtonBack = new TButton(this, "ButtonBack", "< Back");
  ButtonNext = new TButton(this, "ButtonNext", TranslatedText(SCaptionNext));
  // Next is the default button but has no modal result, since ActionNextExecute decides between
  // staying, moving on and closing.
  ButtonNext->SetDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  buttons->addWidget(ButtonHelp);
  buttons->addStretch(1);
  buttons->addWidget(ButtonBack);
  buttons->addWidget(ButtonNext);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);

  ButtonHelp->OnClick = [](TButton*) { ShowContextHelp(TriggerWizardHelpContext); };
  ButtonNext->OnClick = [this](TButton*) { SafeCall(this, [this] { ActionNextExecute(); }); };
  ButtonBack->OnClick = [this](TButton*) { ActionBackExecute(); };
  ButtonEmailDocument->OnClick = [this](TButton*) { SafeCall(this, [this] { EditEmailDocument(); }); };
  ButtonAddTime->OnClick = [this](TButton*) { SafeCall(this, [this] { AddTriggerTime(); }); };
  ButtonEditTime->OnClick = [this](TButton*) { SafeCall(this, [this] { EditTriggerTime(); }); };
  ButtonDeleteTime->OnClick = [this](TButton*) { SafeCall(this, [this] { DeleteTriggerTimes(); }); };

  connect(ComboBoxTriggerType, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FLoading) return;
    // A new type can change the objects, the statuses, the label and the execution mode on offer,
    // so the rest of the page is refilled. The type box itself is left alone.
    FWizard.SelectType(index);
    FillPropertiesPage();
    UpdateButtons();
  });
  connect(ComboBoxObject, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FLoading) return;
    FWizard.SelectObject(index);
    UpdateButtons();
  });
  connect(ComboBoxObjectStatus, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FLoading) return;
    FWizard.SelectObjectStatus(index);
    UpdateButtons();
  });
  // textEdited is not emitted by setText, so Load can fill the box without an FLoading test here.
  connect(EditDescription, &QLineEdit::textEdited, this, [this](const QString& text) {
    FWizard.SetDescription(text.toStdString());
    UpdateButtons();
  });
  // The numbers are the wizard's execution modes: 1 asks for approval, 2 executes at once and 0 is
  // disabled. FillPropertiesPage compares against the same three. The init-capture copies mode
  // into the lambda, because a structured binding cannot be captured directly before C++20.
  for (auto [radio, mode] : {std::pair{RadioButtonRequireApproval, 1}, std::pair{RadioButtonExecuteImmediately, 2},
                             std::pair{RadioButtonDoNotExecute, 0}})
    connect(radio, &QRadioButton::clicked, this, [this, mode = mode] {
      FWizard.SetExecutionMode(mode);
      UpdateButtons();
    });
  // The action and sender buttons go through UpdateExecutionControls, since each choice enables or
  // greys other fields. That method ends with UpdateButtons.
  connect(RadioButtonChangeStatus, &QRadioButton::clicked, this, [this] {
    FWizard.SetSendEmail(false);
    UpdateExecutionControls();
  });
  connect(RadioButtonSendEmail, &QRadioButton::clicked, this, [this] {
    FWizard.SetSendEmail(true);
    UpdateExecutionControls();
  });
  connect(ComboBoxNewStatus, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FLoading) return;
    FWizard.SelectNewStatus(index);
    UpdateButtons();
  });
  connect(CheckBoxSendEmailAutoBCC, &QCheckBox::clicked, this, [this](bool on) {
    FWizard.SetAutoBcc(on);
    UpdateButtons();
  });
  connect(CheckBoxSendEmailReadReceipt, &QCheckBox::clicked, this, [this](bool on) {
    FWizard.SetReadReceipt(on);
    UpdateButtons();
  });
  connect(RadioButtonSendEmailFromManager, &QRadioButton::clicked, this, [this] {
    FWizard.SetSendFromUser(false);
    UpdateExecutionControls();
  });
  connect(RadioButtonSendEmailFromUserID, &QRadioButton::clicked, this, [this] {
    FWizard.SetSendFromUser(true);
    UpdateExecutionControls();
  });
  connect(ComboBoxSendEmailFrom, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FLoading) return;
    FWizard.SelectSender(index);
    UpdateButtons();
  });

  // The check lists: a click on the check picture or a double click flips the item.
  connect(ListViewAttendeeGroups, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    // Filling the list changes items and so emits itemChanged as well. Without this test each
    // refill would toggle groups, and the toggle would start the next refill.
    if (FLoading) return;
    FWizard.ToggleGroup(item->data(0, RowRole).toInt());
    // Toggling a group refreshes both lists from FWizard, while toggling an attendee refreshes the
    // attendee list alone.
    FillGroups();
    FillAttendees();
    // The clicked item is used again after the refill, which is why FillGroups updates the items
    // in place and does not clear the list.
    ListViewAttendeeGroups->setCurrentItem(item);
    UpdateButtons();
  });
  connect(ListViewAttendees, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (FLoading) return;
    // Qt has already flipped the mark when this signal arrives. The toggle goes to FWizard, and
    // the refill then shows the state the wizard holds, whatever Qt drew.
    FWizard.ToggleAttendee(item->data(0, RowRole).toInt());
    FillAttendees();
    UpdateButtons();
  });
  connect(ListViewAttendees, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    FWizard.ToggleAttendee(item->data(0, RowRole).toInt());
    FillAttendees();
    UpdateButtons();
  });
  connect(ListViewAttendees->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    // The wizard reorders its rows, and FillAttendees then renews the texts, the row numbers and
    // the sort arrow together.
    FWizard.SortAttendees(column);
    FillAttendees();
  });
  connect(ListViewStatuses, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (FLoading) return;
    FWizard.ToggleStatus(item->data(0, RowRole).toInt());
    FillStatuses();
    UpdateButtons();
  });
  connect(ListViewStatuses, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    FWizard.ToggleStatus(item->data(0, RowRole).toInt());
    FillStatuses();
    UpdateButtons();
  });
  // Switching between any status and selected statuses refills the list, because FillStatuses also
  // enables or greys it to match.
  connect(RadioButtonAttendeeAnyStatus, &QRadioButton::clicked, this, [this] {
    FWizard.SetOnlySelectedStatuses(false);
    FillStatuses();
    UpdateButtons();
  });
  connect(RadioButtonAttendeeSelectStatus, &QRadioButton::clicked, this, [this] {
    FWizard.SetOnlySelectedStatuses(true);
    FillStatuses();
    UpdateButtons();
  });
  connect(ListViewTriggerTimes, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateTimeButtons(); });
  connect(ListViewTriggerTimes, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    SafeCall(this, [this, item] {
      // The row number is read before EditTime runs, because a finished edit clears the list and
      // deletes this item.
      const int row = item->data(0, RowRole).toInt();
      // A double click does not pass the edit button, so the rule that greys the button is applied
      // here for the one row.
      if (FWizard.CanEditTimes({row})) EditTime(row);
    });
  });
}

// ---- Loading -------------------------------------------------------------------------------------

void TFormWorkflowTriggerProperties::Load(const TXMLNode& projectNode, const TXMLNode& workflow,
                                          const TXMLNode& activity, const TXMLNode& triggerTypes,
                                          const std::string& triggerXml, bool isNew) {
  // Stays an empty node when nobody is signed in, when there is no permissions object, or when
  // fetching the roles raises. The wizard still loads in each of these cases.
  TXMLNode roles;
  try {
    if (GQuarnelPermissions && IsSignedIn()) roles = GQuarnelPermissions->GetRoles();
  } catch (const std::exception&) {
    // Without the role list only the fixed groups are offered.
  }
  const std::string userId = IsSignedIn() ? GlobalSession().UserId() : std::string();
  // Comes before any widget is filled, as everything shown below is read from FWizard.
  FWizard.Load(projectNode, workflow, activity, triggerTypes, triggerXml, isNew, roles, userId);
  // Reset so that the form can be loaded again. A true value left from an earlier run would let
  // FormCloseQuery drop changes without asking.
  FFinished = false;
  FLoading = true;
  EditDescription->setText(Q(FWizard.Description()));
  EditEmailDocument_->setText(Q(FWizard.EmailSubject()));
  CheckBoxSendEmailAutoBCC->setChecked(FWizard.AutoBcc());
  CheckBoxSendEmailReadReceipt->setChecked(FWizard.ReadReceipt());
  FillBox(ComboBoxTriggerType, FWizard.TypeNames(), FWizard.TypeIndex());
  // FLoading is a plain flag and not a counter: FillPropertiesPage sets it and leaves it false, so
  // the guarded span has to end before that call.
  FLoading = false;
  // The first page is filled here because EnterPage does nothing for it. Coming back to it later
  // shows the widgets as they were left.
  FillPropertiesPage();
  ShowPage(twpProperties);
}

bool TFormWorkflowTriggerProperties::Execute(const TXMLNode& projectNode, const TXMLNode& workflow,
                                             const TXMLNode& activity, const TXMLNode& triggerTypes,
                                             const std::string& triggerXml, bool isNew) {
  Load(projectNode, workflow, activity, triggerTypes, triggerXml, isNew);
  // mrOk alone is not enough: FFinished is set when the last page was passed in ActionNextExecute.
  return ShowModal() == mrOk && FFinished;
}

std::string TFormWorkflowTriggerProperties::GetTriggerXml() { return FWizard.GetTriggerXml(); }

// Keeps a copy for the time dialog opened by EditTime and gives one to FWizard, so both work with
// the same clock.
void TFormWorkflowTriggerProperties::SetClock(std::function<TDateTime()> nowUtc) {
  FClock = std::move(nowUtc);
  FWizard.SetClock(FClock);
}

// ---- Filling the pages ---------------------------------------------------------------------------

void TFormWorkflowTriggerProperties::FillPropertiesPage() {
  // Refreshes what depends on the trigger type. Runs from Load and again after each change of the
  // type.
  FLoading = true;
  FillBox(ComboBoxObject, FWizard.ObjectNames(), FWizard.ObjectIndex());
  ComboBoxObject->setEnabled(FWizard.ObjectBoxEnabled());
  LabelObjectStatus->setText(Q(FWizard.ObjectStatusLabel()));
  FillBox(ComboBoxObjectStatus, FWizard.ObjectStatusNames(), FWizard.ObjectStatusIndex());
  ComboBoxObjectStatus->setEnabled(FWizard.ObjectStatusEnabled());
  PanelExecutionMode->setVisible(FWizard.ExecutionModeShown());
  // One of the three comparisons is true for the modes 0, 1 and 2, and that call moves the mark,
  // as the buttons exclude each other within their group box.
  RadioButtonRequireApproval->setChecked(FWizard.ExecutionMode() == 1);
  RadioButtonExecuteImmediately->setChecked(FWizard.ExecutionMode() == 2);
  RadioButtonDoNotExecute->setChecked(FWizard.ExecutionMode() == 0);
  FLoading = false;
}

void TFormWorkflowTriggerProperties::FillNewStatuses() {
  FLoading = true;
  FillBox(ComboBoxNewStatus, FWizard.NewStatusNames(), FWizard.NewStatusIndex());
  FLoading = false;
}

void TFormWorkflowTriggerProperties::FillExecutionPage() {
  // Has to run before FLoading is set below, because it clears the flag on its way out.
  FillNewStatuses();
  FLoading = true;
  EditEmailDocument_->setText(Q(FWizard.EmailSubject()));
  FillBox(ComboBoxSendEmailFrom, FWizard.SenderNames(), FWizard.SenderIndex());
  FLoading = false;
  UpdateExecutionControls();
}

// Sets the enabled states and radio marks of the execution page from FWizard. Of the two actions
// the unused one is greyed: with e-mail chosen the new status box is off and the e-mail fields are
// on, and the other way round.
void TFormWorkflowTriggerProperties::UpdateExecutionControls() {
  const bool choices = FWizard.ExecutionChoicesEnabled();
  const bool email = FWizard.SendEmail();
  RadioButtonChangeStatus->setEnabled(choices);
  RadioButtonSendEmail->setEnabled(choices);
  RadioButtonChangeStatus->setChecked(!email);
  RadioButtonSendEmail->setChecked(email);
  ComboBoxNewStatus->setEnabled(!email);
  // The type is spelled out because the list mixes pointers to different widget classes, from
  // which no common element type could be deduced.
  for (QWidget* control : std::initializer_list<QWidget*>{EditEmailDocument_, ButtonEmailDocument, CheckBoxSendEmailAutoBCC,
                                                          CheckBoxSendEmailReadReceipt, RadioButtonSendEmailFromManager,
                                                          RadioButtonSendEmailFromUserID})
    control->setEnabled(email);
  RadioButtonSendEmailFromUserID->setChecked(FWizard.SendFromUser());
  RadioButtonSendEmailFromManager->setChecked(!FWizard.SendFromUser());
  // Not part of the loop above: the sender list has its own rule in FWizard, apart from the choice
  // of e-mail.
  ComboBoxSendEmailFrom->setEnabled(FWizard.SenderBoxEnabled());
  UpdateButtons();
}

void TFormWorkflowTriggerProperties::FillGroups() {
  FLoading = true;
  const std::vector<TTriggerCheckItem>& groups = FWizard.Groups();
  // Items that already exist are refilled in place, since this can run inside the itemChanged
  // signal of one of them.
  SetTopLevelItemCount(ListViewAttendeeGroups, static_cast<int>(groups.size()));
  for (int i = 0; i < static_cast<int>(groups.size()); ++i) {
    QTreeWidgetItem* item = ListViewAttendeeGroups->topLevelItem(i);
    item->setText(0, Q(groups[static_cast<std::size_t>(i)].Caption));
    // Equals the position in FWizard.Groups(), which is what ToggleGroup expects back.
    item->setData(0, RowRole, i);
    ShowCheck(item, groups[static_cast<std::size_t>(i)].Check);
  }
  FLoading = false;
}

void TFormWorkflowTriggerProperties::FillAttendees() {
  FLoading = true;
  const std::vector<TTriggerAttendeeRow>& rows = FWizard.Attendees();
  SetTopLevelItemCount(ListViewAttendees, static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const TTriggerAttendeeRow& row = rows[static_cast<std::size_t>(i)];
    QTreeWidgetItem* item = ListViewAttendees->topLevelItem(i);
    item->setText(0, Q(row.Name));
    item->setText(1, Q(row.Company));
    item->setText(2, Q(row.Access));
    // Written on each fill: after a sort the same item shows another attendee, and a toggle has to
    // reach the one now on that row.
    item->setData(0, RowRole, i);
    ShowCheck(item, row.Check);
    item->setToolTip(0, Q(row.StatusName));
    // An empty status name resets the brush. The items are reused, so the colour of the attendee
    // shown here before would otherwise remain.
    item->setForeground(2, row.StatusName.empty() ? QBrush() : QBrush(QColor::fromRgb(row.Color)));
  }
  // Shows the wizard's sort column and direction. This does not emit sectionClicked, so it does
  // not start another sort.
  ListViewAttendees->header()->setSortIndicator(FWizard.AttendeeSortColumn(),
                                                FWizard.AttendeeSortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  FLoading = false;
}

void TFormWorkflowTriggerProperties::FillStatuses() {
  FLoading = true;
  const std::vector<TTriggerCheckItem>& statuses = FWizard.Statuses();
  SetTopLevelItemCount(ListViewStatuses, static_cast<int>(statuses.size()));
  for (int i = 0; i < static_cast<int>(statuses.size()); ++i) {
    QTreeWidgetItem* item = ListViewStatuses->topLevelItem(i);
    item->setText(0, Q(statuses[static_cast<std::size_t>(i)].Caption));
    item->setData(0, RowRole, i);
    ShowCheck(item, statuses[static_cast<std::size_t>(i)].Check);
  }
  // Marks and list follow the same wizard value: with any status allowed the list is greyed, but
  // its items stay filled.
  RadioButtonAttendeeSelectStatus->setChecked(FWizard.OnlySelectedStatuses());
  RadioButtonAttendeeAnyStatus->setChecked(!FWizard.OnlySelectedStatuses());
  ListViewStatuses->setEnabled(FWizard.OnlySelectedStatuses());
  FLoading = false;
}

void TFormWorkflowTriggerProperties::FillTimes() {
  // This list is rebuilt from nothing, unlike the check lists, as it has no itemChanged handler
  // whose item must survive. The selection is lost, so the time buttons are updated at the end.
  ListViewTriggerTimes->clear();
  int index = 0;
  for (const TTriggerTimeRow& row : FWizard.Times()) {
    auto* item = new QTreeWidgetItem(ListViewTriggerTimes,
                                     {Q(row.TimeText), Q(row.ModeText), Q(row.StatusText), Q(row.ExecutionTime)});
    item->setData(0, RowRole, index++);
    // Rows that may not be edited are greyed across all four columns but can still be selected.
    if (!row.Editable)
      for (int column = 0; column < 4; ++column) item->setForeground(column, QBrush(Qt::gray));
  }
  UpdateTimeButtons();
}

// Turns the selected items into indexes into FWizard.Times(). The order is the one Qt returns,
// which need not be ascending, and the result is empty without a selection.
std::vector<int> TFormWorkflowTriggerProperties::SelectedTimeRows() const {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : ListViewTriggerTimes->selectedItems()) rows.push_back(item->data(0, RowRole).toInt());
  return rows;
}

void TFormWorkflowTriggerProperties::UpdateTimeButtons() {
  const std::vector<int> rows = SelectedTimeRows();
  ButtonEditTime->setEnabled(FWizard.CanEditTimes(rows));
  ButtonDeleteTime->setEnabled(FWizard.CanDeleteTimes(rows));
  // Also refreshes Back and Next, as FillTimes ends here after the list of times has changed.
  UpdateButtons();
}

// ---- Pages ---------------------------------------------------------------------------------------

int TFormWorkflowTriggerProperties::PageIndex() const { return PageControl->currentIndex(); }

void TFormWorkflowTriggerProperties::ShowPage(int page) {
  // Switches the page first, because EnterPage and UpdateButtons both ask PageIndex which page is
  // shown.
  PageControl->setCurrentIndex(page);
  LabelTitle->setText(Q(TranslatedText(PageHeads[page].Title)));
  LabelDescription->setText(Q(TranslatedText(PageHeads[page].Description)));
  EnterPage();
  UpdateButtons();
}

// Prepares the page being shown. The wizard's own Enter call comes first, since the fills read
// what it has prepared. This happens on the way back as well as forward, so a change on an earlier
// page is taken up.
void TFormWorkflowTriggerProperties::EnterPage() {
  switch (PageIndex()) {
    case twpExecution:
      FWizard.EnterExecutionPage();
      FillExecutionPage();
      break;
    case twpAttendees:
      FWizard.EnterAttendeePage();
      PanelStatuses->setVisible(FWizard.StatusPanelShown());
      FillGroups();
      FillAttendees();
      FillStatuses();
      break;
    case twpTime:
      FillTimes();
      break;
    default:
      break;
  }
}

// Sets the navigation buttons for the page shown. The caption follows HasNextPage and not a fixed
// page number: if FWizard reports no page after index 2, the button there reads as SCaptionFinish
// and pressing it ends the wizard.
void TFormWorkflowTriggerProperties::UpdateButtons() {
  const int page = PageIndex();
  ButtonBack->setEnabled(page > twpProperties);
  ButtonNext->SetCaption(TranslatedText(FWizard.HasNextPage(page) ? SCaptionNext : SCaptionFinish));
  ButtonNext->setEnabled(FWizard.CanGoNext(page));
}

void TFormWorkflowTriggerProperties::ActionNextExecute() {
  const int page = PageIndex();
  // Tests the rule again, so that a call which does not come from the enabled button has no
  // effect.
  if (!FWizard.CanGoNext(page)) return;
  // An error stops the step outright, while a question can be confirmed with OK. Both are null
  // when FWizard has nothing to say about the page.
  if (const char* error = FWizard.PageError(page)) {
    QuarnelPrompt().MessageDlg(TranslatedText(error), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  if (const char* question = FWizard.PageQuestion(page))
    if (QuarnelPrompt().MessageDlg(TranslatedText(question), TMsgDlgType::mtConfirmation,
                                   TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
      return;
  if (FWizard.HasNextPage(page)) {
    ShowPage(page + 1);
    return;
  }
  // Set before the modal result, so that FormCloseQuery finds it true while the dialog closes and
  // does not ask about unsaved changes.
  FFinished = true;
  SetModalResult(mrOk);
}

void TFormWorkflowTriggerProperties::ActionBackExecute() {
  // Going back runs no page checks, so an unfinished page can be left in this direction.
  if (PageIndex() > twpProperties) ShowPage(PageIndex() - 1);
}

void TFormWorkflowTriggerProperties::FormCloseQuery(bool& canClose) {
  // Leaves canClose as the caller set it when the wizard was finished or nothing was modified.
  // Otherwise Yes lets the form close and any other answer keeps it open.
  if (FFinished || !FWizard.Modified()) return;
  canClose = QuarnelPrompt().MessageDlg(TranslatedText(SPromptCanClose), TMsgDlgType::mtConfirmation,
                                        TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes;
}

// ---- Commands ------------------------------------------------------------------------------------

void TFormWorkflowTriggerProperties::EditTime(int row) {
  const std::vector<TTriggerTimeRow> times = FWizard.Times();
  // A row outside the list gives an empty node, which stands for a new time. AddTriggerTime passes
  // -1 for this; with three times the rows 0 to 2 edit an existing one.
  const TXMLNode old = row >= 0 && row < static_cast<int>(times.size()) ? times[static_cast<std::size_t>(row)].Time : TXMLNode();
  auto dialog = CreateForm<TFormWorkflowScheduleTriggerTime>();
  // Hands on a clock given through SetClock; without one the dialog uses the current UTC time.
  if (FClock) dialog->SetClock(FClock);
  if (!dialog->Execute(old ? old.Xml() : std::string(), FWizard.ReferenceTime())) return;
  // The old node tells FWizard which time to replace, and an empty one marks an addition. After
  // Cancel this line is not reached and the list stays as it was.
  FWizard.SetTime(dialog->GetTriggerTimeXml(), old);
  FillTimes();
}

void TFormWorkflowTriggerProperties::AddTriggerTime() { EditTime(-1); }

void TFormWorkflowTriggerProperties::EditTriggerTime() {
  const std::vector<int> rows = SelectedTimeRows();
  // front() needs at least one row, so this counts on CanEditTimes refusing an empty selection.
  if (FWizard.CanEditTimes(rows)) EditTime(rows.front());
}

void TFormWorkflowTriggerProperties::DeleteTriggerTimes() {
  const std::vector<int> rows = SelectedTimeRows();
  // The rows are checked before the user is asked. They are indexes into the list as it stands
  // now, and FillTimes gives the remaining times new ones after the deletion.
  if (!FWizard.CanDeleteTimes(rows)) return;
  if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteTriggerTime), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FWizard.DeleteTimes(rows);
  FillTimes();
}

void TFormWorkflowTriggerProperties::EditEmailDocument() {
  // FWizard gets a callback for its server request, so it needs no session of its own: the lambda
  // sends the XML through a workflow service on the global session.
  TXMLNode document = FWizard.EmailDocumentForEditing([](const std::string& requestXml) {
    return TWorkflowService(GlobalSession()).RequestXml(requestXml);
  });
  // Noted before the editor opens, because the editor may fill the empty node, after which a new
  // document could no longer be told from an existing one.
  const bool isNew = !document;
  TEmailDataFields fields;
  // The activity is offered to the e-mail editor as a data source only when the trigger has one.
  if (FWizard.CurrentActivity()) fields.emplace_back("Activity", FWizard.CurrentActivity());
  const std::string fieldXml = document ? document.GetAttribute("fieldxml") : std::string();
  // The leading :: picks the free function and not this method of the same name. A cancelled
  // editor or a still empty document leaves FWizard unchanged.
  if (!::EditEmailDocument(FWizard.Project(), document, TriggerEmailTemplateType, fieldXml, fields) || !document) return;
  FWizard.SetEditedEmailDocument(document, isNew);
  EditEmailDocument_->setText(Q(FWizard.EmailSubject()));
  UpdateButtons();
}
