/*
 * Shows one workflow activity as a five-page modal dialog and passes what the user enters to
 * FEditor, which holds the data and the rules. Data flows in a circle: a control's handler calls
 * FEditor, then UpdateControls writes the editor's state back into all pages, so the controls are
 * just a picture of it. FUpdating is raised while the controls are filled, so that handlers of
 * signals which also fire on program changes can ignore them. List row numbers are used directly
 * as indexes into the editor's vectors, so both must keep the same order. Load has to run before
 * the form is shown, as Execute does; the form accepts the result when FEditor.Next reports the
 * end.
 */
#include "client/workflow/ui/UnitFormWorkflowActivityEditor.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/workflow/ui/UnitFormWorkflowAttendeeStatus.h"
#include "client/workflow/ui/UnitFormWorkflowTriggerProperties.h"
#include "client/workflow/ui/UnitWorkflowDialogControls.h"
#include "client/workflow/ui/UnitFormWorkflowActivityTimes.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitItemRows.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Given to the shared button row; the Help button's own handler, set later in the constructor,
// asks for the context of the current page instead.
constexpr int HelpContextActivityEditor = 7100;

// Makes a flat list without expanders, so a top-level row number is enough to identify an entry.
// With multi the user can select several rows, otherwise one at a time.
QTreeWidget* NewList(QWidget* parent, const char* name, std::initializer_list<const char*> columns, bool multi) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  QStringList captions;
  for (const char* column : columns) captions << Q(column);
  list->setHeaderLabels(captions);
  list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  return list;
}

// The button mirrors its default action: text, enabled state and menu come from the action, so
// UpdateActions need not touch these buttons themselves.
QToolButton* NewButton(QWidget* parent, QAction* action) {
  auto* button = new QToolButton(parent);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

// Takes the six hex digits without the leading mark, so "ff8000" becomes "#ff8000", an orange.
// Callers whose colour is optional test for an empty string first.
QColor ColorOf(const std::string& rrggbb) { return QColor(Q("#" + rrggbb)); }

// The rows a list had selected, selected again after it was filled.
void Reselect(QTreeWidget* list, const std::vector<int>& rows) {
  // Adds to the current selection and does not clear it. topLevelItem returns null for a row
  // outside the list, so -1 or a row that has gone since is skipped.
  for (int row : rows)
    if (QTreeWidgetItem* item = list->topLevelItem(row)) item->setSelected(true);
}

}  // namespace

// Wires a command so that it goes through Run, which gives it the error message and the refresh;
// the closures passed in need neither. They read the form's members when triggered, not when
// created, which is why an action may be made before the list it works on.
QAction* TFormWorkflowActivityEditor::AddCommand(const char* name, const char* caption, std::function<void()> run) {
  auto* action = new QAction(Q(caption), this);
  action->setObjectName(name);
  connect(action, &QAction::triggered, this, [this, run = std::move(run)] { Run(run); });
  addAction(action);
  return action;
}

// An exception must not escape into Qt's event loop, so those derived from std::exception end here
// as a message. The refresh follows success and failure alike: after a failed command a box the
// user has just ticked returns to what the editor really holds.
void TFormWorkflowActivityEditor::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& error) {
    QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  UpdateControls();
}

// The rows come in ascending order. They are positions, not identities, so they say nothing
// reliable once the editor has added, removed or reordered entries.
std::vector<int> TFormWorkflowActivityEditor::SelectedRows(QTreeWidget* list) {
  std::vector<int> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

// Builds the pages and connects them without reading any activity; the contents arrive with Load.
TFormWorkflowActivityEditor::TFormWorkflowActivityEditor(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormWorkflowActivityEditor");
  SetCaption("Project Activity");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(760, 600);
  auto* layout = new QVBoxLayout(this);
  AddTitleAndDescription(this, layout, LabelTitle, LabelDescription);

  ActionNext = AddCommand("ActionNext", "Next >", [this] { NextExecute(); });
  ActionBack = AddCommand("ActionBack", "< Back", [this] { BackExecute(); });

  PageControl = new TPageControl(this, "PageControl");
  layout->addWidget(PageControl, 1);

  // General
  TabSheetGeneral = new TTabSheet(PageControl, "TabSheetGeneral", "General");
  {
    auto* form = new QFormLayout(TabSheetGeneral);
    EditName = new QLineEdit(TabSheetGeneral);
    EditName->setObjectName("EditName");
    EditName->setMaxLength(200);
    ComboBoxType = new QComboBox(TabSheetGeneral);
    ComboBoxType->setObjectName("ComboBoxType");
    // The combo box position is handed to FEditor.SetType and set back from FEditor.Type, so the
    // order of these names must match the editor's type numbers.
    for (const std::string& type : ActivityTypeNames()) ComboBoxType->addItem(Q(type));
    ComboBoxObject = new QComboBox(TabSheetGeneral);
    ComboBoxObject->setObjectName("ComboBoxObject");
    MemoDescription = new QPlainTextEdit(TabSheetGeneral);
    MemoDescription->setObjectName("MemoDescription");
    form->addRow(Q("Activity &name:"), EditName);
    form->addRow(Q("Activity &type:"), ComboBoxType);
    form->addRow(Q("Activity &object:"), ComboBoxObject);
    form->addRow(Q("&Description:"), MemoDescription);
    // textEdited fires for typing but not for setText, so this handler needs no FUpdating test,
    // unlike the memo below, whose textChanged also fires when FillGeneral writes the text.
    connect(EditName, &QLineEdit::textEdited, this, [this](const QString& text) {
      FEditor.SetName(text.toStdString());
      UpdateControls();
    });
    connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] {
      if (FUpdating) return;
      // The line ends are converted here and converted back in FillGeneral. The two conversions
      // must stay a pair: if the round trip changed the text, FillGeneral would see a difference
      // and rewrite the memo while the user types.
      FEditor.SetDescription(MemoTextWithCrLf(MemoDescription->toPlainText()));
      UpdateControls();
    });
    // activated is emitted for a choice by the user and not by setCurrentIndex, so filling the
    // combo boxes does not call the editor again.
    connect(ComboBoxType, &QComboBox::activated, this, [this](int index) { Run([this, index] { FEditor.SetType(index); }); });
    connect(ComboBoxObject, &QComboBox::activated, this, [this](int index) { Run([this, index] { FEditor.SelectObject(index); }); });
  }

  // Date / Time
  TabSheetDateTime = new TTabSheet(PageControl, "TabSheetDateTime", "Date / Time");
  {
    auto* page = new QVBoxLayout(TabSheetDateTime);
    auto* grid = new QGridLayout();
    DatePickerStart = new TDateTimePicker(TabSheetDateTime, "DatePickerStart", TDateTimeKind::dtkDate);
    TimePickerStart = new TDateTimePicker(TabSheetDateTime, "TimePickerStart", TDateTimeKind::dtkTime);
    DatePickerEnd = new TDateTimePicker(TabSheetDateTime, "DatePickerEnd", TDateTimeKind::dtkDate);
    TimePickerEnd = new TDateTimePicker(TabSheetDateTime, "TimePickerEnd", TDateTimeKind::dtkTime);
    LabelDuration = new QLabel(TabSheetDateTime);
    LabelDuration->setObjectName("LabelDuration");
    // The buddy is what lets the mnemonic in the caption, such as Alt+S for "&Start:", move the
    // focus to the picker.
    const auto label = [this](const char* text, QWidget* buddy) {
      auto* caption = new QLabel(Q(text), TabSheetDateTime);
      caption->setBuddy(buddy);
      return caption;
    };
    grid->addWidget(label("&Start:", DatePickerStart), 0, 0);
    grid->addWidget(DatePickerStart, 0, 1);
    grid->addWidget(TimePickerStart, 0, 2);
    grid->addWidget(label("&End:", DatePickerEnd), 1, 0);
    grid->addWidget(DatePickerEnd, 1, 1);
    grid->addWidget(TimePickerEnd, 1, 2);
    grid->addWidget(new QLabel(Q("Duration:"), TabSheetDateTime), 2, 0);
    grid->addWidget(LabelDuration, 2, 1, 1, 2);
    grid->setColumnStretch(3, 1);
    page->addLayout(grid);
    page->addWidget(new QLabel(Q("The following checked activities must have ended before this activity may begin:"), TabSheetDateTime));
    ListViewDependencies = NewList(TabSheetDateTime, "ListViewDependencies", {"Activity", "Start Time", "End Time"}, false);
    ListViewDependencies->header()->resizeSection(0, 300);
    ListViewDependencies->header()->resizeSection(1, 160);
    page->addWidget(ListViewDependencies, 1);
    // Date and time are two controls for one value, so a change in either sends the combination of
    // both. The refresh afterwards shows what the change did to the end time, the duration and the
    // dependencies.
    const auto start = [this](TDateTimePicker*) {
      FEditor.SetStart(CombinePickers(DatePickerStart, TimePickerStart));
      UpdateControls();
    };
    const auto end = [this](TDateTimePicker*) {
      FEditor.SetEnd(CombinePickers(DatePickerEnd, TimePickerEnd));
      UpdateControls();
    };
    DatePickerStart->OnChange = start;
    TimePickerStart->OnChange = start;
    DatePickerEnd->OnChange = end;
    TimePickerEnd->OnChange = end;
    // itemChanged also fires for texts, flags and check states written by FillDateTime. Without
    // the FUpdating test each fill would toggle dependencies again.
    connect(ListViewDependencies, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
      if (FUpdating) return;
      FEditor.ToggleDependency(ListViewDependencies->indexOfTopLevelItem(item));
      UpdateControls();
    });
    // A double click also reaches a row in the Implied state, which is enabled but whose box
    // cannot be ticked, so the editor is asked about such rows here too.
    connect(ListViewDependencies, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
      FEditor.ToggleDependency(ListViewDependencies->indexOfTopLevelItem(item));
      UpdateControls();
    });
  }

  // Status levels
  TabSheetStatuses = new TTabSheet(PageControl, "TabSheetStatuses", "Status levels");
  {
    ActionNewStatusLevel = AddCommand("ActionNewStatusLevel", "&New Status. . .", [this] {
      const int row = FEditor.NewStatus();
      // Run would refill the list anyway, but only after this command has returned; the new row
      // has to exist now to be selected. FillStatuses restores the earlier selection, so that is
      // cleared first. A negative row means that there is nothing to select.
      FillStatuses();
      if (row >= 0) {
        ListViewStatuses->clearSelection();
        Reselect(ListViewStatuses, {row});
      }
    });
    ActionEditStatusLevel = AddCommand("ActionEditStatusLevel", "&Edit Status. . .", [this] {
      const std::vector<int> rows = SelectedRows(ListViewStatuses);
      if (rows.size() == 1) FEditor.EditStatus(rows[0]);
      FillStatuses();
      Reselect(ListViewStatuses, rows);
    });
    // The command itself is empty because the work is done by the two menu entries; the button
    // opens the menu at once instead of triggering the action.
    ActionStatusLevel = AddCommand("ActionStatusLevel", "Status &Level", [] {});
    auto* levels = new QMenu(this);
    // The number is passed on as the level: 0 for Complete, 1 for Incomplete. Each entry copies
    // it, as the loop variable is gone when the entry is chosen.
    for (int level = 0; level < 2; ++level)
      connect(levels->addAction(Q(level == 0 ? "&Complete" : "&Incomplete")), &QAction::triggered, this, [this, level] {
        Run([this, level] {
          const std::vector<int> rows = SelectedRows(ListViewStatuses);
          FEditor.SetStatusLevel(rows, level);
          FillStatuses();
          Reselect(ListViewStatuses, rows);
        });
      });
    ActionStatusLevel->setMenu(levels);
    ActionStatusLevelColor = AddCommand("ActionStatusLevelColor", "Color", [this] {
      const std::vector<int> rows = SelectedRows(ListViewStatuses);
      if (rows.empty()) return;
      // With several rows selected, the prompt starts from the colour of the topmost one, and the
      // chosen colour is then given to all of them. Leaving the prompt without a choice changes
      // nothing.
      const QColor shown = ColorOf(FEditor.Statuses()[static_cast<std::size_t>(rows[0])].Color);
      TColor color = RGB(shown.red(), shown.green(), shown.blue());
      if (!QuarnelPrompt().PromptForColor(color)) return;
      // name() returns "#rrggbb" and the editor stores the digits alone, so the first character is
      // cut off: "#ff8000" is stored as "ff8000". This is the reverse of ColorOf.
      FEditor.SetStatusColor(rows, QColor(GetRValue(color), GetGValue(color), GetBValue(color)).name().mid(1).toStdString());
      FillStatuses();
      Reselect(ListViewStatuses, rows);
    });
    ActionDefaultStatus = AddCommand("ActionDefaultStatus", "De&fault", [this] {
      const std::vector<int> rows = SelectedRows(ListViewStatuses);
      if (rows.size() == 1) FEditor.ToggleDefault(rows[0]);
      FillStatuses();
      Reselect(ListViewStatuses, rows);
    });
    // A checkable action flips its own mark when triggered. That mark is provisional:
    // UpdateActions sets it again from the selected status after the command.
    ActionDefaultStatus->setCheckable(true);
    ActionDeleteStatusLevel = AddCommand("ActionDeleteStatusLevel", "&Delete Status", [this] {
      FEditor.DeleteStatuses(SelectedRows(ListViewStatuses));
      FillStatuses();
    });
    // Returns the command for one direction, -1 for up and 1 for down. The inner closure copies
    // delta because it lives on in the action after the constructor has ended.
    const auto move = [this](int delta) {
      return [this, delta] {
        const std::vector<int> rows = SelectedRows(ListViewStatuses);
        if (rows.size() != 1) return;
        const int row = FEditor.MoveStatus(rows[0], delta);
        FillStatuses();
        Reselect(ListViewStatuses, {row});
      };
    };
    ActionMoveStatusLevelUp = AddCommand("ActionMoveStatusLevelUp", "Move &Up", move(-1));
    ActionMoveStatusLevelDown = AddCommand("ActionMoveStatusLevelDown", "Move &Down", move(1));

    auto* page = new QVBoxLayout(TabSheetStatuses);
    RadioButtonAdministrators = new QRadioButton(Q("Only project administrators can set the attendees' status"), TabSheetStatuses);
    RadioButtonAdministrators->setObjectName("RadioButtonAdministrators");
    RadioButtonAttendees = new QRadioButton(Q("Each attendee may set his or her own status"), TabSheetStatuses);
    RadioButtonAttendees->setObjectName("RadioButtonAttendees");
    page->addWidget(RadioButtonAdministrators);
    page->addWidget(RadioButtonAttendees);
    // clicked is emitted for the user's click and not by setChecked, so FillStatuses can set both
    // radio buttons without calling the editor.
    connect(RadioButtonAdministrators, &QRadioButton::clicked, this, [this] {
      FEditor.SetAllowAttendeeStatusChange(false);
      UpdateControls();
    });
    connect(RadioButtonAttendees, &QRadioButton::clicked, this, [this] {
      FEditor.SetAllowAttendeeStatusChange(true);
      UpdateControls();
    });
    auto* row = new QHBoxLayout();
    ListViewStatuses = NewList(TabSheetStatuses, "ListViewStatuses", {"Status", "Level"}, true);
    ListViewStatuses->header()->resizeSection(0, 300);
    row->addWidget(ListViewStatuses, 1);
    auto* side = new QVBoxLayout();
    for (QAction* action : {ActionNewStatusLevel, ActionEditStatusLevel, ActionStatusLevel, ActionStatusLevelColor,
                            ActionDefaultStatus, ActionDeleteStatusLevel, ActionMoveStatusLevelUp, ActionMoveStatusLevelDown}) {
      QToolButton* button = NewButton(TabSheetStatuses, action);
      // The whole button opens the menu, which suits an action whose own command does nothing.
      if (action->menu()) button->setPopupMode(QToolButton::InstantPopup);
      side->addWidget(button);
    }
    side->addStretch(1);
    row->addLayout(side);
    page->addLayout(row, 1);
    ListViewStatuses->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListViewStatuses->addActions({ActionNewStatusLevel, ActionEditStatusLevel, ActionStatusLevel, ActionStatusLevelColor,
                                  ActionDefaultStatus, ActionDeleteStatusLevel, ActionMoveStatusLevelUp,
                                  ActionMoveStatusLevelDown});
    // A new selection changes which commands are possible but not the data, so UpdateActions is
    // enough. A full UpdateControls here would rebuild the list from inside its own selection
    // signal, and the restored selection would raise the signal again.
    connect(ListViewStatuses, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // The double click goes through the action rather than calling the editor, so errors and the
    // refresh are handled by Run as for the button.
    connect(ListViewStatuses, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditStatusLevel->trigger(); });
  }

  // Attendees
  TabSheetAttendees = new TTabSheet(PageControl, "TabSheetAttendees", "Attendees");
  {
    ActionEditAttendee = AddCommand("ActionEditAttendee", "&Edit Attendee Status. . .", [this] {
      const std::vector<int> rows = SelectedRows(ListViewAttendees);
      if (rows.size() == 1) FEditor.EditAttendeeStatus(rows[0]);
      FillAttendees();
      Reselect(ListViewAttendees, rows);
    });
    ActionSetAttendeeStatus = AddCommand("ActionSetAttendeeStatus", "Se&t Status", [] {});
    MenuSetStatus = new QMenu(this);
    MenuSetStatus->setObjectName("MenuSetStatus");
    ActionSetAttendeeStatus->setMenu(MenuSetStatus);
    ActionSelectAllAttendees = AddCommand("ActionSelectAllAttendees", "Select &All", [this] {
      ListViewAttendees->selectAll();
    });
    MenuSelectAll = new QMenu(this);
    MenuSelectAll->setObjectName("MenuSelectAll");
    ActionSelectAllAttendees->setMenu(MenuSelectAll);
    ActionEmailAttendees = AddCommand("ActionEmailAttendees", "Send E-&mail...", [this] {
      const std::vector<int> rows = SelectedRows(ListViewAttendees);
      if (!rows.empty()) ShowSendEmailForm(FEditor.Project(), FEditor.AttendeesEmail(rows), 10);
    });

    auto* page = new QVBoxLayout(TabSheetAttendees);
    auto* row = new QHBoxLayout();
    auto* groups = new QGroupBox(Q("Attendee groups"), TabSheetAttendees);
    auto* groupsLayout = new QVBoxLayout(groups);
    CheckListBoxGroups = new QListWidget(groups);
    CheckListBoxGroups->setObjectName("CheckListBoxGroups");
    groupsLayout->addWidget(CheckListBoxGroups);
    groups->setMaximumWidth(230);
    row->addWidget(groups);
    ListViewAttendees = NewList(TabSheetAttendees, "ListViewAttendees", {"Name", "Company", "Access", "Status"}, true);
    ListViewAttendees->header()->resizeSection(0, 130);
    ListViewAttendees->header()->resizeSection(1, 100);
    ListViewAttendees->header()->resizeSection(2, 125);
    ListViewAttendees->header()->setSectionsClickable(true);
    row->addWidget(ListViewAttendees, 1);
    page->addLayout(row, 1);
    auto* buttons = new QHBoxLayout();
    for (QAction* action : {ActionEditAttendee, ActionSetAttendeeStatus, ActionSelectAllAttendees, ActionEmailAttendees}) {
      QToolButton* button = NewButton(TabSheetAttendees, action);
      // The button is split: its main part runs the action and its arrow opens the menu. Select
      // All needs both, the click taking all rows and the menu adding rows by access or by status.
      if (action->menu()) button->setPopupMode(QToolButton::MenuButtonPopup);
      buttons->addWidget(button);
    }
    page->addLayout(buttons);
    ListViewAttendees->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListViewAttendees->addActions({ActionEditAttendee, ActionSetAttendeeStatus, ActionSelectAllAttendees, ActionEmailAttendees});
    connect(CheckListBoxGroups, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
      if (FUpdating) return;
      Run([this, item] { FEditor.ToggleGroup(CheckListBoxGroups->row(item)); });
    });
    // The row number is taken before the command runs, and afterwards the toggled row becomes the
    // only selected one, so a status command that follows applies to the attendee just ticked.
    connect(ListViewAttendees, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
      if (FUpdating) return;
      const int index = ListViewAttendees->indexOfTopLevelItem(item);
      Run([this, index] { FEditor.ToggleAttendee(index); });
      ListViewAttendees->clearSelection();
      Reselect(ListViewAttendees, {index});
    });
    // The editor sorts its own rows and the list is then rewritten in that order. Sorting in the
    // widget instead would break the match between row numbers and FEditor.Attendees().
    connect(ListViewAttendees->header(), &QHeaderView::sectionClicked, this, [this](int column) {
      FEditor.SortAttendees(column);
      UpdateControls();
    });
    connect(ListViewAttendees, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(ListViewAttendees, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditAttendee->trigger(); });
  }

  // Triggers
  TabSheetTriggers = new TTabSheet(PageControl, "TabSheetTriggers", "Triggers");
  {
    // -1 stands for a new trigger instead of an existing row. The trigger commands do not fill the
    // list themselves, as the refresh in Run does it.
    ActionNewTrigger = AddCommand("ActionNewTrigger", "&New Trigger. . .", [this] { FEditor.EditTrigger(-1); });
    ActionEditTriggerProperties = AddCommand("ActionEditTriggerProperties", "&Edit Trigger Properties. . .", [this] {
      const std::vector<int> rows = SelectedRows(ListViewTriggers);
      if (rows.size() == 1) FEditor.EditTrigger(rows[0]);
    });
    ActionDeleteTrigger = AddCommand("ActionDeleteTrigger", "&Delete Trigger", [this] {
      FEditor.DeleteTriggers(SelectedRows(ListViewTriggers));
    });
    auto* page = new QHBoxLayout(TabSheetTriggers);
    ListViewTriggers = NewList(TabSheetTriggers, "ListViewTriggers", {"Action", "Execution"}, true);
    ListViewTriggers->header()->resizeSection(0, 320);
    page->addWidget(ListViewTriggers, 1);
    auto* side = new QVBoxLayout();
    for (QAction* action : {ActionNewTrigger, ActionEditTriggerProperties, ActionDeleteTrigger})
      side->addWidget(NewButton(TabSheetTriggers, action));
    side->addStretch(1);
    page->addLayout(side);
    ListViewTriggers->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListViewTriggers->addActions({ActionNewTrigger, ActionEditTriggerProperties, ActionDeleteTrigger});
    connect(ListViewTriggers, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(ListViewTriggers, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditTriggerProperties->trigger(); });
  }
  // With the tabs hidden, the user moves through the pages by Next and Back, where the editor
  // decides whether a page may be left.
  for (int page = 0; page < PageControl->PageCount(); ++page) PageControl->Pages(page)->SetTabVisible(false);

  // The dialogs' row, its forward button walking the pages before it finishes.
  AddFinishButtons(this, layout, HelpContextActivityEditor, ButtonHelp, ButtonBack, ButtonNext, ButtonCancel);
  ButtonNext->setObjectName("ButtonNext");
  // Without a modal result of its own the button does not close the form; NextExecute sets mrOk
  // once the last step is done.
  ButtonNext->SetModalResult(mrNone);
  ButtonHelp->OnClick = [this](TButton*) { ShowFormHelp(TWorkflowActivityEditor::PageHelpContext(FEditor.Page())); };
  ButtonNext->OnClick = [this](TButton*) { ActionNext->trigger(); };
  ButtonBack->OnClick = [this](TButton*) { ActionBack->trigger(); };
}

// The editor's page number decides which sheet is shown. A value without a case of its own falls
// back to the General page.
TTabSheet* TFormWorkflowActivityEditor::PageSheet(int page) const {
  switch (page) {
    case aepDateTime: return TabSheetDateTime;
    case aepStatuses: return TabSheetStatuses;
    case aepAttendees: return TabSheetAttendees;
    case aepTriggers: return TabSheetTriggers;
    default: return TabSheetGeneral;
  }
}

// Prepares the form for one activity. The editor gets its prompt, data and dialogs before Begin,
// and the controls are filled last, when the editor's state is complete.
void TFormWorkflowActivityEditor::Load(const TXMLNode& project, const TXMLNode& workflow, const TXMLNode& catalogue,
                                       const std::string& activityXml, int mask) {
  TXMLNode roles;
  try {
    // Roles are optional: if nobody is signed in, the permissions object is missing or the request
    // fails, the node stays empty and the dialog opens all the same.
    if (GQuarnelPermissions && IsSignedIn()) roles = GQuarnelPermissions->GetRoles();
  } catch (const std::exception&) {
    // Without the roles the groups list only the owner and the disabled attendees.
  }
  FEditor.SetPrompt(QuarnelPrompt());
  // A clock set on the form replaces the system time. It is handed on to the activity times dialog
  // below, so both work from the same idea of now.
  FEditor.Load(project, workflow, catalogue, activityXml, mask, roles, FClock ? FClock() : NowUTC());
  FEditor.SetOpenedByTimes(FOpenedByTimes);
  TActivityEditorDialogs dialogs;
  // The editor keeps these callbacks and calls them after Load has returned, so the nodes are
  // captured by value; references to Load's parameters would no longer be valid. In all three
  // callbacks nullopt means that the dialog was not accepted, and otherwise the edited XML is
  // returned.
  dialogs.ResolveConflicts = [this, project, catalogue](const std::string& workflowXml) -> std::optional<std::string> {
    auto times = CreateForm<TFormWorkflowActivityTimes>(this);
    times->SetClock(FClock);
    if (!times->Execute(project, catalogue, workflowXml)) return std::nullopt;
    return times->GetWorkflowXML();
  };
  dialogs.EditAttendeeStatus = [this](const std::string& statusXml, const TXMLNode& projectNode,
                                      const TXMLNode& activity) -> std::optional<std::string> {
    auto dialog = CreateForm<TFormWorkflowAttendeeStatus>(this);
    if (!dialog->Execute(statusXml, projectNode, activity)) return std::nullopt;
    return dialog->GetAttendeeStatusXML();
  };
  dialogs.EditTrigger = [this](const TXMLNode& projectNode, const TXMLNode& workflowNode, const TXMLNode& activity,
                               const TXMLNode& types, const std::string& triggerXml,
                               bool isNew) -> std::optional<std::string> {
    auto wizard = CreateForm<TFormWorkflowTriggerProperties>(this);
    if (!wizard->Execute(projectNode, workflowNode, activity, types, triggerXml, isNew)) return std::nullopt;
    return wizard->GetTriggerXml();
  };
  FEditor.SetDialogs(std::move(dialogs));
  // Clears the mark of an earlier run. If it stayed set, FormCloseQuery would let changes be
  // dropped without asking.
  FFinished = false;
  FEditor.Begin();
  UpdateControls();
}

// True needs both the mrOk result and FFinished, which NextExecute sets when the editor reports
// the end; closing the form in another way gives false.
bool TFormWorkflowActivityEditor::Execute(const TXMLNode& project, const TXMLNode& workflow, const TXMLNode& catalogue,
                                          const std::string& activityXml, int mask) {
  Load(project, workflow, catalogue, activityXml, mask);
  return ShowModal() == mrOk && FFinished;
}

void TFormWorkflowActivityEditor::NextExecute() {
  // Brings ActionNext up to date with the editor before its enabled state is tested, so the
  // decision does not rest on a state from before the last change.
  UpdateControls();
  if (!ActionNext->isEnabled()) return;
  // Next returns true when the activity is finished, and the form then closes. Otherwise the form
  // stays open and the refresh in Run shows the page the editor is on now. FFinished is set before
  // the modal result so that the close query finds it and does not ask.
  if (FEditor.Next()) {
    FFinished = true;
    SetModalResult(mrOk);
  }
}

void TFormWorkflowActivityEditor::BackExecute() { FEditor.Back(); }

// Asks for confirmation only when there are changes and the activity was not finished. In the
// other cases canClose keeps the value it came with; an answer other than Yes keeps the form open.
void TFormWorkflowActivityEditor::FormCloseQuery(bool& canClose) {
  if (FFinished || !FEditor.Modified()) return;
  canClose = QuarnelPrompt().MessageDlg(::Translate(ActivityEditorNamespace, SPromptActivityCanClose), TMsgDlgType::mtConfirmation,
                                        TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes;
}

// ---- Filling the controls ------------------------------------------------------------------------------

void TFormWorkflowActivityEditor::UpdateControls() {
  // The flag covers the whole refresh. Each Fill method saves the value it finds and puts that
  // back, so a nested one does not lift the guard too early, and each can also be called alone
  // from a command. UpdateActions comes last because it uses the selected rows as indexes into the
  // editor's vectors, which requires lists that match them.
  FUpdating = true;
  const int page = FEditor.Page();
  PageControl->SetActivePage(PageSheet(page));
  SetCaption(FEditor.Caption());
  LabelTitle->setText(Q(TWorkflowActivityEditor::PageTitle(page)));
  // Indexed by the page number, so the order must follow the page constants, and a new page needs
  // its text here: page 3, for example, takes the fourth text, about inviting attendees.
  static const char* const descriptions[] = {
      "Enter the name, the type and a description of the activity.",
      "Enter when the activity starts and ends, and which activities must have ended before it may begin.",
      "Define the statuses an attendee can have in this activity, and who may set them.",
      "Invite attendees one by one or by their group, and set their statuses.",
      "Define the triggers that act when the activity's object changes."};
  LabelDescription->setText(Q(descriptions[page]));
  FillGeneral();
  FillDateTime();
  FillStatuses();
  FillAttendees();
  FillTriggers();
  FUpdating = false;
  UpdateActions();
}

void TFormWorkflowActivityEditor::FillGeneral() {
  const bool was = FUpdating;
  FUpdating = true;
  // Written only when different, because this runs after each keystroke and setText would move the
  // cursor to the end while the user is typing in the middle. The memo below is compared for the
  // same reason.
  if (EditName->text().toStdString() != FEditor.Name()) EditName->setText(Q(FEditor.Name()));
  const QString text = MemoTextWithoutCr(FEditor.Description());
  if (MemoDescription->toPlainText() != text) MemoDescription->setPlainText(text);
  ComboBoxType->setCurrentIndex(FEditor.Type());
  ComboBoxType->setEnabled(!FEditor.Fixed());
  // The list is rebuilt at each fill because the objects on offer may have changed. clear() also
  // drops the current index, so it has to be set again after the entries are added.
  ComboBoxObject->clear();
  for (const TActivityObjectEntry& entry : FEditor.Objects()) ComboBoxObject->addItem(Q(entry.Name));
  ComboBoxObject->setCurrentIndex(FEditor.ObjectIndex());
  ComboBoxObject->setEnabled(!FEditor.Objects().empty());
  FUpdating = was;
}

void TFormWorkflowActivityEditor::FillDateTime() {
  const bool was = FUpdating;
  FUpdating = true;
  SetPickers(DatePickerStart, TimePickerStart, FEditor.Start());
  SetPickers(DatePickerEnd, TimePickerEnd, FEditor.End());
  DatePickerStart->setEnabled(FEditor.TimesEditable());
  TimePickerStart->setEnabled(FEditor.TimesEditable());
  DatePickerEnd->setEnabled(FEditor.EndEditable());
  TimePickerEnd->setEnabled(FEditor.EndEditable());
  LabelDuration->setText(Q(FEditor.DurationText()));
  // Written in place: this runs from the list's own itemChanged too.
  const auto& dependencies = FEditor.Dependencies();
  // Clearing the list instead would delete the item whose signal is still being handled.
  SetTopLevelItemCount(ListViewDependencies, static_cast<int>(dependencies.size()));
  for (int i = 0; i < static_cast<int>(dependencies.size()); ++i) {
    const TActivityDependencyRow& row = dependencies[static_cast<std::size_t>(i)];
    QTreeWidgetItem* item = ListViewDependencies->topLevelItem(i);
    item->setText(0, Q(row.Name));
    item->setText(1, Q(row.Start));
    item->setText(2, Q(row.End));
    // Items are reused, so the flags start from the same base for each row and nothing remains
    // from the row shown there before. Checked and Unchecked rows can be ticked, an Implied row
    // shows a half tick the user cannot change by clicking the box, and a Locked row is greyed
    // out.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    switch (row.State) {
      case TActivityDependencyState::Checked: item->setCheckState(0, Qt::Checked); flags |= Qt::ItemIsUserCheckable; break;
      case TActivityDependencyState::Unchecked: item->setCheckState(0, Qt::Unchecked); flags |= Qt::ItemIsUserCheckable; break;
      case TActivityDependencyState::Implied: item->setCheckState(0, Qt::PartiallyChecked); break;
      case TActivityDependencyState::Locked: item->setCheckState(0, Qt::Unchecked); flags &= ~Qt::ItemIsEnabled; break;
    }
    item->setFlags(flags);
  }
  FUpdating = was;
}

void TFormWorkflowActivityEditor::FillStatuses() {
  const bool was = FUpdating;
  FUpdating = true;
  // The checked one of two exclusive radio buttons cannot be unchecked directly. When the value
  // turns false, the first call has no effect and the second, checking the administrators' button,
  // unchecks the attendees' one.
  RadioButtonAttendees->setChecked(FEditor.AllowAttendeeStatusChange());
  RadioButtonAdministrators->setChecked(!FEditor.AllowAttendeeStatusChange());
  // clear() loses the selection, so it is noted by row number and restored at the end; numbers
  // beyond a shorter list are skipped. Unlike the dependencies, this list has no itemChanged
  // handler that would still be using an item.
  const std::vector<int> selected = SelectedRows(ListViewStatuses);
  ListViewStatuses->clear();
  for (const TActivityStatusRow& row : FEditor.Statuses()) {
    // The default status is marked in its text as well as by bold type, so a status "Done" appears
    // as "Done *".
    auto* item = new QTreeWidgetItem(ListViewStatuses, {Q(row.Name + (row.IsDefault ? " *" : "")), Q(row.Level)});
    item->setForeground(0, ColorOf(row.Color));
    item->setForeground(1, ColorOf(row.Color));
    if (row.IsDefault) {
      QFont font = item->font(0);
      font.setBold(true);
      item->setFont(0, font);
      // Takes the caption of the Default command and drops its mnemonic mark, which a tooltip
      // would show as a plain character.
      item->setToolTip(0, Q("De&fault").remove('&'));
    }
  }
  Reselect(ListViewStatuses, selected);
  FUpdating = was;
}

void TFormWorkflowActivityEditor::FillAttendees() {
  const bool was = FUpdating;
  FUpdating = true;
  // Both lists are written in place: this runs from their own itemChanged too.
  const auto& groups = FEditor.Groups();
  SetItemCount(CheckListBoxGroups, static_cast<int>(groups.size()));
  for (int i = 0; i < static_cast<int>(groups.size()); ++i) {
    const TActivityGroupRow& group = groups[static_cast<std::size_t>(i)];
    QListWidgetItem* item = CheckListBoxGroups->item(i);
    item->setText(Q(group.Name));
    // Without any flags the group is greyed out and cannot be ticked, while its check state still
    // shows.
    item->setFlags(FEditor.GroupsEnabled() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemFlags());
    item->setCheckState(group.Checked ? Qt::Checked : Qt::Unchecked);
  }
  // Read before the row count changes, since rows removed from the end would take their selection
  // with them.
  const std::vector<int> selected = SelectedRows(ListViewAttendees);
  const auto& attendees = FEditor.Attendees();
  SetTopLevelItemCount(ListViewAttendees, static_cast<int>(attendees.size()));
  ListViewAttendees->clearSelection();
  for (int i = 0; i < static_cast<int>(attendees.size()); ++i) {
    const TActivityAttendeeRow& row = attendees[static_cast<std::size_t>(i)];
    QTreeWidgetItem* item = ListViewAttendees->topLevelItem(i);
    item->setText(0, Q(row.Name));
    item->setText(1, Q(row.Company));
    item->setText(2, Q(row.Access));
    item->setText(3, Q(row.StatusName));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Invited shows a full tick, Included a half tick and any other state an empty box. Clicking
    // changes the box at first, but what remains is the state the editor reports after
    // ToggleAttendee.
    item->setCheckState(0, row.State == TActivityAttendeeState::Invited    ? Qt::Checked
                           : row.State == TActivityAttendeeState::Included ? Qt::PartiallyChecked
                                                                   : Qt::Unchecked);
    // An empty QVariant removes a colour left on the reused item, so the text returns to the
    // palette's colour. The name is greyed in the same way for a row that is not enabled.
    item->setData(3, Qt::ForegroundRole, row.StatusColor.empty() ? QVariant() : QVariant(QBrush(ColorOf(row.StatusColor))));
    item->setData(0, Qt::ForegroundRole, row.Enabled ? QVariant() : QVariant(QBrush(QColor(Qt::gray))));
  }
  Reselect(ListViewAttendees, selected);
  FUpdating = was;
  FillStatusMenus();
}

// Builds both menus anew, since statuses may have been renamed, recoloured or removed since the
// last fill. The entries remember an id rather than a position and look up the matching rows when
// chosen, so sorting the attendees in between does no harm.
void TFormWorkflowActivityEditor::FillStatusMenus() {
  MenuSetStatus->clear();
  MenuSelectAll->clear();
  const std::vector<TActivityStatusEntry> entries = FEditor.StatusEntries();
  // The entries below add the matching rows to the current selection, so several choices can be
  // combined. They change no data and therefore do not use Run; the list's selection signal
  // updates the commands.
  QMenu* access = MenuSelectAll->addMenu(Q("Access"));
  for (const TActivityRoleEntry& role : FEditor.Roles())
    connect(access->addAction(Q(role.Name)), &QAction::triggered, this, [this, id = role.Id] {
      for (int i = 0; i < static_cast<int>(FEditor.Attendees().size()); ++i)
        if (FEditor.Attendees()[static_cast<std::size_t>(i)].RoleId == id) ListViewAttendees->topLevelItem(i)->setSelected(true);
    });
  QMenu* byStatus = MenuSelectAll->addMenu(Q("Status"));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TActivityStatusEntry& entry = entries[i];
    QAction* set = MenuSetStatus->addAction(Q(entry.Name));
    QAction* select = byStatus->addAction(Q(entry.Name));
    if (!entry.Color.empty()) {
      QPixmap swatch(12, 12);
      swatch.fill(ColorOf(entry.Color));
      set->setIcon(QIcon(swatch));
      select->setIcon(QIcon(swatch));
    }
    // FillAttendees rebuilds the very menu this entry belongs to, so the command works on its own
    // copies of the id and the row numbers.
    connect(set, &QAction::triggered, this, [this, id = entry.Id] {
      Run([this, id] {
        const std::vector<int> rows = SelectedRows(ListViewAttendees);
        FEditor.SetAttendeeStatus(rows, id);
        FillAttendees();
        Reselect(ListViewAttendees, rows);
      });
    });
    connect(select, &QAction::triggered, this, [this, id = entry.Id] {
      for (int r = 0; r < static_cast<int>(FEditor.Attendees().size()); ++r)
        if (FEditor.Attendees()[static_cast<std::size_t>(r)].StatusId == id) ListViewAttendees->topLevelItem(r)->setSelected(true);
    });
    // Sets the entry without an id apart from the real statuses. With the ids "", "a" and "b" a
    // line follows the first entry; with "" alone there is nothing to separate and no line is
    // added.
    if (entry.Id.empty() && entries.size() > 1) {
      MenuSetStatus->addSeparator();
      byStatus->addSeparator();
    }
  }
}

void TFormWorkflowActivityEditor::FillTriggers() {
  const bool was = FUpdating;
  FUpdating = true;
  // As with the statuses, the selection is kept by row number across the rebuild.
  const std::vector<int> selected = SelectedRows(ListViewTriggers);
  ListViewTriggers->clear();
  for (const TActivityTriggerRow& row : FEditor.Triggers()) new QTreeWidgetItem(ListViewTriggers, {Q(row.Action), Q(row.Execution)});
  Reselect(ListViewTriggers, selected);
  FUpdating = was;
}

// Derives what can be done now from the editor and the selected rows. It fills no list, so the
// selection signals can call it directly.
void TFormWorkflowActivityEditor::UpdateActions() {
  // The Next and Back buttons trigger their actions from OnClick and are not tied to them as the
  // tool buttons are, so caption and enabled state are set on both.
  ActionNext->setText(Q(FEditor.NextCaption()));
  ButtonNext->SetCaption(FEditor.NextCaption());
  ActionNext->setEnabled(FEditor.CanNext());
  ButtonNext->setEnabled(FEditor.CanNext());
  ActionBack->setEnabled(FEditor.CanGoBack());
  ButtonBack->setEnabled(FEditor.CanGoBack());

  const std::vector<int> statuses = SelectedRows(ListViewStatuses);
  const int count = static_cast<int>(FEditor.Statuses().size());
  ActionEditStatusLevel->setEnabled(statuses.size() == 1);
  ActionDefaultStatus->setEnabled(statuses.size() == 1);
  // The size test comes first so that statuses[0] is not read from an empty selection. setChecked
  // does not emit triggered, so showing the mark does not toggle the default.
  ActionDefaultStatus->setChecked(statuses.size() == 1 && FEditor.Statuses()[static_cast<std::size_t>(statuses[0])].IsDefault);
  ActionStatusLevel->setEnabled(!statuses.empty());
  ActionStatusLevelColor->setEnabled(!statuses.empty());
  ActionDeleteStatusLevel->setEnabled(!statuses.empty());
  // Moving needs a single row with a neighbour on that side: of three statuses, row 0 can go down
  // but not up, and row 2 up but not down.
  ActionMoveStatusLevelUp->setEnabled(statuses.size() == 1 && statuses[0] > 0);
  ActionMoveStatusLevelDown->setEnabled(statuses.size() == 1 && statuses[0] < count - 1);

  const std::vector<int> attendees = SelectedRows(ListViewAttendees);
  // The editor judges the selection as a whole. Setting a status works for several attendees at
  // once, while the status dialog takes exactly one.
  const bool editable = FEditor.CanEditAttendees(attendees);
  const bool statusDialog = editable && attendees.size() == 1;
  ActionEditAttendee->setEnabled(statusDialog);
  ActionSetAttendeeStatus->setEnabled(editable);
  // Off when the list is empty or fully selected, as there is nothing left to add.
  ActionSelectAllAttendees->setEnabled(ListViewAttendees->topLevelItemCount() > 0 &&
                                       static_cast<int>(attendees.size()) < ListViewAttendees->topLevelItemCount());
  ActionEmailAttendees->setEnabled(!attendees.empty());

  const std::vector<int> triggers = SelectedRows(ListViewTriggers);
  // A row without a trigger id cannot be deleted, and one such row in the selection blocks the
  // command for the others too. Editing remains possible for it, since that asks only for a single
  // row.
  bool noneSelected = false;
  for (int row : triggers) noneSelected = noneSelected || FEditor.Triggers()[static_cast<std::size_t>(row)].TriggerId.empty();
  ActionNewTrigger->setEnabled(!FEditor.Triggers().empty());
  ActionEditTriggerProperties->setEnabled(triggers.size() == 1);
  ActionDeleteTrigger->setEnabled(!triggers.empty() && !noneSelected);
}
