/*
 * Shows the audit log search window: criteria at the top, matching entries in a list, and the
 * selected entry's details in an embedded browser. The mediator made in ShowSearch holds the
 * search and its results. Control changes are written to it, and each Get Results run rebuilds
 * FRows, which FillResults sorts and copies into the list. FFilling marks changes made by the code
 * itself, so that signal handlers don't treat them as user input. FormCreate must have run before
 * details or printing can appear, because it embeds the two browsers. Follow-up searches open in
 * further windows of the same class.
 */
#include "client/admin/ui/UnitFormQVAuditLog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/qt/ListViewToXML.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitDisplayFormats.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Holds the one factory that the forms here share. It is built on first use, so a call to
// SetAuditLogBrowserFactory during static initialization finds it ready.
TFrameBrowserFactory& BrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// The status bar that runs the export when clicked.
class TClickableStatusBar : public QStatusBar {
public:
  using QStatusBar::QStatusBar;
  std::function<void()> OnClick;

protected:
  // The base class handles the press first, and the callback comes last because an export can keep
  // a dialog open for a long time. Buttons other than the left one, and a bar without a callback,
  // get the base behaviour alone.
  void mousePressEvent(QMouseEvent* event) override {
    QStatusBar::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnClick) OnClick();
  }
};

// Joins the two pickers into one value: the date gives whole days and the time a fraction of a
// day, so 18:00:00 adds 0.75. Milliseconds are set to zero, which puts a bound on a whole second.
TDateTime PickerDateTime(const QDateEdit* date, const QTimeEdit* time) {
  const QDate d = date->date();
  const QTime t = time->time();
  return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), 0);
}

// The reverse of PickerDateTime, except that milliseconds are decoded and dropped. Both setters
// can emit change signals, so ShowSearch calls this with FFilling set.
void SetPickers(QDateEdit* date, QTimeEdit* time, TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, ms);
  date->setDate(QDate(year, month, day));
  time->setTime(QTime(hour, minute, second));
}

// The first heading belongs to an item's caption and the others to its sub-items in order, so
// sub-item i appears under heading i + 1. A change of order here has to match the rows that
// BuildResultRows returns.
const char* const ResultColumns[] = {"ID", "Project ID", "Component", "Action", "User", "Performed By User",
                                     "Date / Time"};
// Needs a width for each heading above, since the constructor reads both arrays with the same
// index and takes its limit from the headings.
const int ResultColumnWidths[] = {150, 90, 110, 170, 110, 130, 180};

}  // namespace

// Takes effect for forms whose FormCreate runs afterwards, as the factory is read there; windows
// already open keep the browsers they have.
void SetAuditLogBrowserFactory(TFrameBrowserFactory factory) { BrowserFactory() = std::move(factory); }

// Builds the widgets and connects the handlers, but creates neither browsers nor mediator. Until
// ShowSearch supplies a mediator, the handlers that need one return early.
TFormQVAuditLog::TFormQVAuditLog(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVAuditLog");
  SetCaption("Audit Log");
  SetWidth(960);
  SetHeight(680);
  // A window of its own in the taskbar, even when another form owns it.
  setWindowFlag(Qt::Window, true);

  ActionList = new TActionList(this, "ActionList");
  // Binds a caption to a member function, so that each action calls its Execute method on this
  // form; the action passed to the callback is not needed.
  const auto add = [this](const char* name, const char* caption, void (TFormQVAuditLog::*handler)()) {
    return ActionList->AddAction(name, caption, [this, handler](TAction*) { (this->*handler)(); });
  };
  ActionGetResults = add("ActionGetResults", "&Get Results", &TFormQVAuditLog::ActionGetResultsExecute);
  ActionPrintResultsList =
      add("ActionPrintResultsList", "Print &Results List...", &TFormQVAuditLog::ActionPrintResultsListExecute);
  ActionPrintDetails = add("ActionPrintDetails", "Print &Details...", &TFormQVAuditLog::ActionPrintDetailsExecute);
  ActionExport = add("ActionExport", "&Export...", &TFormQVAuditLog::ActionExportExecute);
  ActionLogSelectedParent =
      add("ActionLogSelectedParent", "(parent)", &TFormQVAuditLog::ActionLogSelectedParentExecute);
  ActionLogSelectedComponent =
      add("ActionLogSelectedComponent", "(component)", &TFormQVAuditLog::ActionLogSelectedComponentExecute);
  ActionLogSelectedUser = add("ActionLogSelectedUser", "(user)", &TFormQVAuditLog::ActionLogSelectedUserExecute);
  ActionHelp = add("ActionHelp", "&Help", &TFormQVAuditLog::ActionHelpExecute);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->addAction(ActionGetResults);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionPrintResultsList);
  ToolBar->addAction(ActionPrintDetails);
  ToolBar->addAction(ActionExport);
  ToolBar->addSeparator();
  auto* logSelected = new QLabel("Log Selected:", ToolBar);
  logSelected->setObjectName("LabelLogSelected");
  ToolBar->addWidget(logSelected);
  ToolBar->addAction(ActionLogSelectedParent);
  ToolBar->addAction(ActionLogSelectedComponent);
  ToolBar->addAction(ActionLogSelectedUser);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionHelp);
  layout->addWidget(ToolBar);

  auto* criteria = new QGroupBox(this);
  criteria->setObjectName("GroupBoxSearch");
  auto* grid = new QGridLayout(criteria);
  auto* labelType = new QLabel("Log Type:", criteria);
  ComboBoxLogType = new TComboBox(criteria, "ComboBoxLogType");
  ComboBoxLogType->SetStyle(TComboBoxStyle::csDropDownList);
  ComboBoxLogType->setMinimumWidth(180);
  auto* labelId = new QLabel("ID:", criteria);
  EditObjectID = new QLineEdit(criteria);
  EditObjectID->setObjectName("EditObjectID");
  // The ID is display only: ShowSearch fills it in from the executed search when a search is run
  // at once.
  EditObjectID->setEnabled(false);
  CheckBoxDateAfter = new QCheckBox("After:", criteria);
  CheckBoxDateAfter->setObjectName("CheckBoxDateAfter");
  DateTimePickerAfterDate = new QDateEdit(criteria);
  DateTimePickerAfterDate->setObjectName("DateTimePickerAfterDate");
  DateTimePickerAfterDate->setCalendarPopup(true);
  DateTimePickerAfterTime = new QTimeEdit(criteria);
  DateTimePickerAfterTime->setObjectName("DateTimePickerAfterTime");
  CheckBoxDateBefore = new QCheckBox("Before:", criteria);
  CheckBoxDateBefore->setObjectName("CheckBoxDateBefore");
  DateTimePickerBeforeDate = new QDateEdit(criteria);
  DateTimePickerBeforeDate->setObjectName("DateTimePickerBeforeDate");
  DateTimePickerBeforeDate->setCalendarPopup(true);
  DateTimePickerBeforeTime = new QTimeEdit(criteria);
  DateTimePickerBeforeTime->setObjectName("DateTimePickerBeforeTime");
  // The range shows its dates and times as the results list does: in the user's formats.
  for (QDateEdit* date : {DateTimePickerAfterDate, DateTimePickerBeforeDate}) date->setDisplayFormat(QtShortDateDisplayFormat());
  for (QTimeEdit* time : {DateTimePickerAfterTime, DateTimePickerBeforeTime}) time->setDisplayFormat(QtLongTimeDisplayFormat());
  auto* labelAction = new QLabel("Action:", criteria);
  ListViewActions = new TListView(criteria, "ListViewActions");
  ListViewActions->AddColumn("Action", 260);
  ListViewActions->setHeaderHidden(true);
  ListViewActions->setMinimumHeight(110);
  grid->addWidget(labelType, 0, 0);
  grid->addWidget(ComboBoxLogType, 0, 1, 1, 2);
  grid->addWidget(labelId, 1, 0);
  grid->addWidget(EditObjectID, 1, 1, 1, 2);
  grid->addWidget(CheckBoxDateAfter, 2, 0);
  grid->addWidget(DateTimePickerAfterDate, 2, 1);
  grid->addWidget(DateTimePickerAfterTime, 2, 2);
  grid->addWidget(CheckBoxDateBefore, 3, 0);
  grid->addWidget(DateTimePickerBeforeDate, 3, 1);
  grid->addWidget(DateTimePickerBeforeTime, 3, 2);
  grid->addWidget(labelAction, 0, 3, Qt::AlignTop);
  grid->addWidget(ListViewActions, 0, 4, 4, 1);
  grid->setColumnStretch(4, 1);
  layout->addWidget(criteria);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter");
  ListViewResults = new TListView(splitter, "ListViewResults");
  ListViewResults->SetMultiSelect(true);
  for (size_t i = 0; i < std::size(ResultColumns); ++i)
    ListViewResults->AddColumn(ResultColumns[i], ResultColumnWidths[i]);
  PanelDetails = new QWidget(splitter);
  PanelDetails->setObjectName("PanelDetails");
  // The order of these two calls fixes the splitter indexes used below: 0 is the results list and
  // 1 the details panel. Spare height is shared 3 to 2 between them.
  splitter->addWidget(ListViewResults);
  splitter->addWidget(PanelDetails);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  PanelDetails->setMinimumHeight(120);
  splitter->setSizes({280, 220});
  layout->addWidget(splitter, 1);

  // A hidden one-pixel host for the second browser, which the results list is printed from.
  // Printing the list therefore leaves the details on display untouched.
  PanelPrint = new QWidget(this);
  PanelPrint->setObjectName("PanelPrint");
  PanelPrint->setFixedSize(1, 1);
  PanelPrint->hide();

  auto* status = new TClickableStatusBar(this);
  status->setObjectName("StatusBarResults");
  status->OnClick = [this] { ActionExportExecute(); };
  StatusBarResults = status;
  // The label spans the bar, but a plain QLabel ignores mouse presses, so Qt passes them on to the
  // status bar and a click on the text still starts the export.
  LabelResults = new QLabel(StatusBarResults);
  StatusBarResults->addWidget(LabelResults, 1);
  layout->addWidget(StatusBarResults);

  // The list index serves as the log type ID, which works because ShowSearch adds the types in ID
  // order from 0. The actions depend on the type, so they are refilled after the mediator knows
  // the new one.
  ComboBoxLogType->OnChange = [this](TComboBox*) {
    if (FFilling || !FMediator) return;
    FMediator->SetLogType(ComboBoxLogType->ItemIndex());
    FillActions();
  };
  // Deselections are ignored, so moving from one action to another sets the type once. The entry
  // for all actions carries no ID and is passed on as -1.
  ListViewActions->OnSelectItem = [this](TListView*, TListItem* item, bool selected) {
    if (FFilling || !FMediator || !selected || !item) return;
    const int* id = item->DataAs<int>();
    FMediator->SetActionType(id ? *id : -1);
  };
  connect(CheckBoxDateAfter, &QCheckBox::toggled, this, [this] { DateRangeChanged(true); });
  connect(DateTimePickerAfterDate, &QDateEdit::dateChanged, this, [this] { DateRangeChanged(true); });
  connect(DateTimePickerAfterTime, &QTimeEdit::timeChanged, this, [this] { DateRangeChanged(true); });
  connect(CheckBoxDateBefore, &QCheckBox::toggled, this, [this] { DateRangeChanged(false); });
  connect(DateTimePickerBeforeDate, &QDateEdit::dateChanged, this, [this] { DateRangeChanged(false); });
  connect(DateTimePickerBeforeTime, &QTimeEdit::timeChanged, this, [this] { DateRangeChanged(false); });
  ListViewResults->OnSelectItem = [this](TListView*, TListItem*, bool) {
    if (FFilling || !FMediator) return;
    // Details belong to a single entry. With two rows selected, or none, the current entry becomes
    // null and ShowDetails blanks the pane.
    TListItem* current = ListViewResults->SelectedCount() == 1 ? ListViewResults->Selected() : nullptr;
    FMediator->SetCurrentEntry(current ? EntryOf(current) : nullptr);
    ShowDetails();
    UpdateActions();
  };
  // The mediator keeps the sort order; FillResults then sorts the rows already fetched, without a
  // new search.
  ListViewResults->OnColumnClick = [this](TListView*, int column) {
    if (!FMediator) return;
    FMediator->ColumnClick(column);
    FillResults();
  };
}

// The body runs before the members and child widgets are destroyed, so both browsers still exist
// when their view files are forgotten. The null checks cover a form whose FormCreate never ran.
TFormQVAuditLog::~TFormQVAuditLog() {
  if (WebBrowserDetails) ForgetViewFileOf(*WebBrowserDetails);
  if (WebBrowserPrint) ForgetViewFileOf(*WebBrowserPrint);
}

void TFormQVAuditLog::FormCreate() {
  WebBrowserDetails = EmbedFrameBrowser(PanelDetails, BrowserFactory(), FOwnedDetailsBrowser);
  WebBrowserPrint = EmbedFrameBrowser(PanelPrint, BrowserFactory(), FOwnedPrintBrowser);
  const QDate today = QDate::currentDate();
  // Today is only a starting value for the pickers, not a criterion. The date signals still reach
  // DateRangeChanged, which disables the pickers of an unchecked box and then stops at FFilling.
  FFilling = true;
  DateTimePickerAfterDate->setDate(today);
  DateTimePickerBeforeDate->setDate(today);
  FFilling = false;
  UpdateActions();
}

// Closing frees the form, which is what ends the life of the ownerless windows made by
// RunFollowUp. Pointers to the form must not be used after it closes.
void TFormQVAuditLog::FormClose(TCloseAction& action) { action = TCloseAction::caFree; }

// Loads a search into the window and shows it, optionally running it first. Without a server it
// throws before anything changes. Show comes last, so a failing search leaves a new window unseen
// and its caller can discard it.
void TFormQVAuditLog::ShowSearch(TQVAuditLogSearch& search, bool runAtOnce) {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to a server.");
  // The old mediator goes first, so selection signals caused by clearing the list find none and do
  // nothing. Rows and items hold entry pointers obtained through that mediator and must not
  // outlast it in use.
  FMediator.reset();
  FRows.clear();
  ListViewResults->ClearItems();
  FMediator = std::make_unique<TMediatorQVAuditLog>(search, *GQuarnelServer);
  TQVAuditLogSearch& edited = FMediator->GetSearch();

  // The mediator already exists here, so without this flag each control set below would write its
  // half-loaded state back into the search.
  FFilling = true;
  std::vector<std::string> types;
  for (int type = 0; type < AuditLogObjectTypeCount; ++type) types.push_back(AuditLogObjectTypeName(type));
  ComboBoxLogType->SetItems(types);
  // A search without a type selects index -1, meaning no choice, and FillActions then offers only
  // the entry for all actions.
  ComboBoxLogType->SetItemIndex(edited.GetObjectTypeID().HasValue() ? edited.GetObjectTypeID().GetAsInteger() : -1);
  for (const bool after : {true, false}) {
    TQVDateTimeProperty& bound = after ? edited.GetRangeStart() : edited.GetRangeEnd();
    QCheckBox* box = after ? CheckBoxDateAfter : CheckBoxDateBefore;
    box->setChecked(bound.HasValue());
    if (bound.HasValue())
      SetPickers(after ? DateTimePickerAfterDate : DateTimePickerBeforeDate,
                 after ? DateTimePickerAfterTime : DateTimePickerBeforeTime, bound.GetAsDateTime());
  }
  FFilling = false;
  // A check box emits toggled only when its state changes, so the pickers are enabled or disabled
  // here explicitly for a box that kept its state.
  for (const bool after : {true, false}) {
    const bool on = (after ? CheckBoxDateAfter : CheckBoxDateBefore)->isChecked();
    (after ? DateTimePickerAfterDate : DateTimePickerBeforeDate)->setEnabled(on);
    (after ? DateTimePickerAfterTime : DateTimePickerBeforeTime)->setEnabled(on);
  }
  FillActions();
  LabelResults->setText(QString::fromStdString(FMediator->ResultsText()));
  if (runAtOnce) {
    // Must come before the next line, which reads the ID from the executed search. The log type is
    // then locked, so the window stays on the type it was opened for.
    ActionGetResultsExecute();
    EditObjectID->setText(QString::fromStdString(FMediator->GetExecutedSearch()->GetObjectExternalID().GetAsString()));
    ComboBoxLogType->setEnabled(false);
  }
  UpdateActions();
  Show();
}

// Rebuilds the action list for the chosen log type and selects the search's action in it. FFilling
// is cleared at the end rather than restored, so a caller that needs the flag must set it again
// afterwards.
void TFormQVAuditLog::FillActions() {
  FFilling = true;
  ListViewActions->BeginUpdate();
  ListViewActions->ClearItems();
  TListItem* all = ListViewActions->AddItem(TranslatedText(SAll));
  const int logType = ComboBoxLogType->ItemIndex();
  if (FMediator && logType >= 0) {
    for (const TAuditLogAction& action : FMediator->GetActions(logType)) {
      TListItem* item = ListViewActions->AddItem(action.Name);
      item->SetData(std::make_shared<int>(action.Id));
    }
  }
  ListViewActions->EndUpdate();
  // The search keeps its action; the list shows it when it is offered.
  const int chosen =
      FMediator && FMediator->GetSearch().GetActionTypeID().HasValue() ? FMediator->GetSearch().GetActionTypeID().GetAsInteger() : -1;
  // The entry for all actions at index 0 is the fallback, so the loop starts at 1. It stays
  // selected if the search has no action or the chosen type doesn't offer it.
  TListItem* selected = all;
  for (int i = 1; i < ListViewActions->ItemCount(); ++i)
    if (const int* id = ListViewActions->Items(i)->DataAs<int>(); id && *id == chosen) selected = ListViewActions->Items(i);
  selected->SetSelected(true);
  ListViewActions->setCurrentIndex(ListViewActions->model()->index(selected->Index(), 0));
  FFilling = false;
}

// Handles the check box and both pickers of one bound. Enabling comes before the FFilling test, so
// the pickers follow their box even while the code fills the controls; only the write to the
// mediator is held back.
void TFormQVAuditLog::DateRangeChanged(bool after) {
  QCheckBox* box = after ? CheckBoxDateAfter : CheckBoxDateBefore;
  QDateEdit* date = after ? DateTimePickerAfterDate : DateTimePickerBeforeDate;
  QTimeEdit* time = after ? DateTimePickerAfterTime : DateTimePickerBeforeTime;
  date->setEnabled(box->isChecked());
  time->setEnabled(box->isChecked());
  if (FFilling || !FMediator) return;
  if (after)
    FMediator->SetRangeStart(box->isChecked(), PickerDateTime(date, time), PickerDateTime(date, time));
  else
    FMediator->SetRangeEnd(box->isChecked(), PickerDateTime(date, time), PickerDateTime(date, time));
}

// Reads the pointer from the row copy attached to the item. Null means no item, no attached row or
// a row without an entry; the caller doesn't own the result.
TQVAuditLogEntry* TFormQVAuditLog::EntryOf(const TListItem* item) const {
  const TAuditLogResultRow* row = item ? item->DataAs<TAuditLogResultRow>() : nullptr;
  return row ? row->Entry : nullptr;
}

// The order matters: rows are built from the finished search, FillResults settles the selection,
// and ShowDetails and UpdateActions then read that selection.
void TFormQVAuditLog::ActionGetResultsExecute() {
  if (!FMediator) return;
  FMediator->Search();
  LabelResults->setText(QString::fromStdString(FMediator->ResultsText()));
  FRows = FMediator->BuildResultRows();
  FillResults();
  ShowDetails();
  UpdateActions();
}

// Needs a mediator, which it uses unchecked. It sorts FRows in place and rebuilds the items, so it
// serves both a new search and a change of sort order.
void TFormQVAuditLog::FillResults() {
  FMediator->SortRows(FRows);
  // Clearing the list can deselect the current row. Without the flag the selection handler would
  // reset the current entry, and the loop below could no longer find the row to select again.
  FFilling = true;
  ListViewResults->BeginUpdate();
  ListViewResults->ClearItems();
  for (const TAuditLogResultRow& row : FRows) {
    TListItem* item = ListViewResults->AddItem(row.Caption);
    item->SetImageIndex(row.ImageIndex);
    // The last sub-item (the ISO date) only sorts; it is not a column.
    for (size_t i = 0; i + 1 < row.SubItems.size(); ++i) item->AddSubItem(row.SubItems[i]);
    // Each item gets its own copy of the row, so sorting FRows later can't change what an item
    // refers to. The entry pointer inside is still shared.
    item->SetData(std::make_shared<TAuditLogResultRow>(row));
    if (row.Entry == FMediator->CurrentEntry()) item->SetSelected(true);
  }
  ListViewResults->EndUpdate();
  FFilling = false;
}

// Passes an empty page to the browser unless exactly one row is selected and the mediator has a
// current entry, so details of an earlier selection don't linger.
void TFormQVAuditLog::ShowDetails() {
  if (!WebBrowserDetails) return;
  std::string html;
  if (FMediator && ListViewResults->SelectedCount() == 1 && FMediator->CurrentEntry())
    html = FMediator->GetDetailsHTML(*FMediator->CurrentEntry());
  ShowHtmlInBrowser(*WebBrowserDetails, html, GWebRootFolder + "auditlog/", false);
}

// Reads the list's counts and the mediator, so it has to be called after either changes. Printing
// details needs exactly one row, while printing or exporting the list needs at least one item.
void TFormQVAuditLog::UpdateActions() {
  const int items = ListViewResults->ItemCount();
  const int selected = ListViewResults->SelectedCount();
  ActionGetResults->SetEnabled(FMediator != nullptr);
  ActionPrintResultsList->SetEnabled(items > 0);
  ActionExport->SetEnabled(items > 0);
  ActionPrintDetails->SetEnabled(selected == 1);
  if (!FMediator) {
    for (TAction* action : {ActionLogSelectedParent, ActionLogSelectedComponent, ActionLogSelectedUser})
      action->SetEnabled(false);
    return;
  }
  const auto apply = [this](TAction* action, const TAuditLogFollowUp& state) {
    action->SetEnabled(state.Enabled);
    // The follow-up captions change with the selection. An empty one is replaced by a space, so
    // the action is not given an empty text.
    action->SetCaption(TranslatedText(state.Caption.empty() ? std::string(" ") : state.Caption));
  };
  apply(ActionLogSelectedParent, FMediator->ParentFollowUp(selected));
  apply(ActionLogSelectedComponent, FMediator->ComponentFollowUp(selected));
  apply(ActionLogSelectedUser, FMediator->UserFollowUp(selected));
}

// Converts the list's model as it stands, so the result has the current sort order and, during an
// export, the temporary details column.
std::string TFormQVAuditLog::ListXml() const {
  TListViewToXML converter;
  return converter.Convert(*ListViewResults->model());
}

void TFormQVAuditLog::ActionPrintResultsListExecute() {
  if (!FMediator || !WebBrowserPrint) return;
  ShowHtmlInBrowser(*WebBrowserPrint, FMediator->PrintListHTML(ListXml()), GWebRootFolder + "export/", false);
  PrintBrowser(*WebBrowserPrint, true);
}

void TFormQVAuditLog::ActionPrintDetailsExecute() {
  if (WebBrowserDetails) PrintBrowser(*WebBrowserDetails, true);
}

void TFormQVAuditLog::ActionExportExecute() {
  if (!FMediator) return;
  TFileDialogRequest request;
  request.Save = true;
  request.Filter = TranslatedText(SExcelExportFilter);
  request.DefaultExt = "xlsx";
  request.OverwritePrompt = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  // Checked before the list is touched, so an exception here leaves no extra column behind.
  CheckExportFileFree(request.FileName, FormClassName());
  // The details go into a column of their own for the workbook only.
  ListViewResults->BeginUpdate();
  const int column = ListViewResults->AddColumn(TranslatedText(SCaptionDetails), 200);
  // Undoes the temporary column on both the success and the failure path. The caption is column 0,
  // so column 7 is sub-item 6, and keeping the first column - 1 = 6 sub-items drops just the
  // details. The minimum covers items that have fewer, such as those not reached before a failure.
  const auto removeDetails = [this, column] {
    for (int i = 0; i < ListViewResults->ItemCount(); ++i) {
      TListItem* item = ListViewResults->Items(i);
      std::vector<std::string> kept(item->SubItems().begin(),
                                    item->SubItems().begin() + std::min<int>(item->SubItemCount(), column - 1));
      item->ClearSubItems();
      for (const std::string& text : kept) item->AddSubItem(text);
    }
    ListViewResults->DeleteColumn(column);
  };
  // Records whether EndUpdate is still owed, so that a failure before or after the call below ends
  // the update once, not twice or never.
  bool updating = true;
  try {
    for (int i = 0; i < ListViewResults->ItemCount(); ++i) {
      TListItem* item = ListViewResults->Items(i);
      if (TQVAuditLogEntry* entry = EntryOf(item)) item->SetSubItem(column - 1, FMediator->DetailsAsText(*entry));
    }
    ListViewResults->EndUpdate();
    updating = false;
    // Runs after the details are filled in, because ListXml takes them from the list itself.
    FMediator->ExportListToWorkbook(ListXml(), request.FileName);
  } catch (...) {
    if (updating) ListViewResults->EndUpdate();
    removeDetails();
    throw;
  }
  // The list is restored before the workbook is opened, so the extra column is gone whatever the
  // shell call does.
  removeDetails();
  ShellOpen(request.FileName);
}

// Opens the search in a new window and runs it at once. A null search means there is nothing to
// follow and is ignored.
void TFormQVAuditLog::RunFollowUp(std::unique_ptr<TQVAuditLogSearch> search) {
  if (!search) return;
  // A window without owner: it lives until the user closes it.
  auto* form = new TFormQVAuditLog();
  form->AfterConstruction();
  try {
    form->ShowSearch(*search, true);
  } catch (...) {
    // ShowSearch failed before the window was shown, so the user could never close it and it is
    // deleted here instead. The exception goes on to the caller.
    form->deleteLater();
    throw;
  }
}

void TFormQVAuditLog::ActionLogSelectedParentExecute() {
  if (FMediator) RunFollowUp(FMediator->MakeParentSearch());
}

void TFormQVAuditLog::ActionLogSelectedComponentExecute() {
  if (FMediator) RunFollowUp(FMediator->MakeComponentSearch());
}

void TFormQVAuditLog::ActionLogSelectedUserExecute() {
  if (FMediator) RunFollowUp(FMediator->MakeUserSearch());
}

void TFormQVAuditLog::ActionHelpExecute() { ShowFormHelp(AuditLogHelpContext); }
