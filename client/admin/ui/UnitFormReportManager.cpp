/*
 * Drives a modal window that turns a tree of report nodes into HTML pages, plus the small calendar
 * dialog that picks a date for its filters. Control starts in Prepare, which loads the subdomain
 * data, resets the dates and has the model build its nodes before matching tree items are made.
 * Selecting an item leads through CurrentItemChanged to ShowNode, which fetches the data, runs the
 * style sheet, draws the charts and hands the HTML to the browser. The filter commands write into
 * the model's TReportFilters, and UpdateFilterActions copies that state back to the toolbar. The
 * model's busy flag keeps a second rendering from starting inside a running one.
 */
#include "client/admin/ui/UnitFormReportManager.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/ui/UnitGraphXMLReader.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/os/Folders.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// A function-local static is built on first use, so the setter works at any point of program
// start. It holds an empty function until something is set.
TFrameBrowserFactory& BrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// The item data slot where NewItem stores the model node's address and NodeOf reads it back.
constexpr int NodeRole = Qt::UserRole + 1;

TDateTime QDateToDateTime(const QDate& date) { return EncodeDate(date.year(), date.month(), date.day()); }

// The time of day is dropped, so a date that goes through the calendar comes back as midnight.
QDate DateTimeToQDate(TDateTime value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return QDate(year, month, day);
}

// A TDateTime counts days in its whole part and the time in its fraction, so floor gives midnight:
// 45000.75 (18:00) becomes 45000.0.
TDateTime Today() { return std::floor(LocalNow()); }

// Removes every ampersand, so "&Select..." becomes "Select...". A doubled one, which menus show as
// a literal ampersand, would vanish too.
std::string StripHotKey(std::string caption) {
  caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
  return caption;
}

struct TTypeAction {
  const char* Name;
  const char* Caption;
};
// The position in this table is the project type number passed to ChooseProjectType and
// ProjectType, so reordering the rows would attach captions to the wrong types.
const TTypeAction TypeActions[ReportProjectTypeCount] = {
    {"ActionEventStandardReverseType", "Standard Reverse Auction"},
    {"ActionEventSealedBidReverseType", "Sealed Bid (Reverse)"},
    {"ActionEventStandardForwardType", "Standard Forward Auction"},
    {"ActionEventSealedBidForwardType", "Sealed Bid (Forward)"},
    {"ActionEventNoLiveEventType", "No Live Event"},
};
// Indexed by the date filter number, in the same order as ActionDateFilters. There are no captions
// here because they depend on the chosen dates and come from DateFilterCaption.
const char* const DateActionNames[ReportDateFilterCount] = {"ActionLiveEventStartDate", "ActionLiveEventEndDate",
                                                            "ActionDateCreated", "ActionDatePublished",
                                                            "ActionDateClosed"};

// A toolbar button that drops down a menu of radio or check actions and shows the checked ones.
QToolButton* AddGroupButton(QToolBar* bar, const char* name, const std::vector<TAction*>& actions) {
  // The button gets no text here. That comes from ShowGroupCaption, once a changed signal of one
  // of its actions arrives.
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* menu = new QMenu(button);
  for (TAction* action : actions) {
    // QAction reports a check mark only while it is checkable, so without this the SetChecked
    // calls in UpdateFilterActions would show nothing. A click also toggles a checkable action by
    // itself, which is why the filter commands finish by setting the marks again from the model.
    action->setCheckable(true);
    menu->addAction(action);
  }
  button->setMenu(menu);
  bar->addWidget(button);
  return button;
}

// Joins the captions of the checked actions. With two project types checked the button reads, for
// example, "Standard Reverse Auction, No Live Event"; with nothing checked it shows the fallback's
// caption.
void ShowGroupCaption(QToolButton* button, const std::vector<TAction*>& actions, TAction* fallback) {
  QStringList checked;
  for (TAction* action : actions)
    if (action->Checked()) checked << QString::fromStdString(StripHotKey(action->Caption()));
  button->setText(checked.isEmpty() ? QString::fromStdString(StripHotKey(fallback->Caption())) : checked.join(", "));
}

}  // namespace

// Affects windows constructed afterwards, because the constructor reads the factory once while
// embedding its browser.
void SetReportManagerBrowserFactory(TFrameBrowserFactory factory) { BrowserFactory() = std::move(factory); }

// ---- Select Date ---------------------------------------------------------------------------------

TFormDateSelect::TFormDateSelect(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormDateSelect");
  SetCaption("Select Date");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  auto* layout = new QVBoxLayout(this);
  MonthCalendar = new QCalendarWidget(this);
  MonthCalendar->setObjectName("MonthCalendar");
  MonthCalendar->setGridVisible(true);
  layout->addWidget(MonthCalendar);
  // The row has to exist before the connections below, which use ButtonOK and ButtonCancel.
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // QCalendarWidget emits activated on a double click or the Enter key, so either one accepts the
  // date without the OK button.
  connect(MonthCalendar, &QCalendarWidget::activated, this, [this] { SetModalResult(mrOk); });
}

// On any result but OK the caller's date stays untouched, including its time of day. On OK it is
// replaced by midnight of the chosen day.
bool TFormDateSelect::Execute(TDateTime& date) {
  MonthCalendar->setSelectedDate(DateTimeToQDate(date));
  if (ShowModal() != mrOk) return false;
  date = QDateToDateTime(MonthCalendar->selectedDate());
  return true;
}

// ---- Report Manager --------------------------------------------------------------------------------

TFormReportManager::TFormReportManager(QWidget* owner, TReportManagerServices services)
    : TQuarnelForm(owner),
      FManager(std::make_unique<TReportManager>(std::move(services))),
      FDisplay(std::make_unique<TProcessXMLDisplay>(GLocaleDefinitions)),
      FGraphReader(std::make_unique<TGraphXMLReader>()) {
  SetName("FormReportManager");
  SetCaption("Report Manager");
  SetWidth(1000);
  SetHeight(700);

  ActionList = new TActionList(this, "ActionList");
  // Adapts a command without arguments to the callback form of AddAction, which passes the action.
  // The command is captured by copy, since the parameter is gone by the time the action runs.
  const auto add = [this](const char* name, const std::string& caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [run](TAction*) { run(); });
  };
  ActionRefresh = add("ActionRefresh", "&Refresh", [this] { ActionRefreshExecute(); });
  ActionRefresh->SetShortCut("F5");
  // The browser commands capture this and not the browser pointer, because WebBrowser is assigned
  // much further down in this constructor. They read the member when they run.
  ActionCopy = add("ActionCopy", "&Copy", [this] { CopyBrowserSelection(*WebBrowser, false); });
  ActionPrintPreview = add("ActionPrintPreview", "Print Pre&view", [this] { PrintPreviewBrowser(*WebBrowser); });
  ActionPrint = add("ActionPrint", "&Print", [this] { PrintBrowser(*WebBrowser, true); });
  ActionPrint->SetShortCut("Ctrl+P");
  // Has no effect of its own: the action just carries the drop-down menu with the two export
  // commands.
  ActionExport = add("ActionExport", "&Export", [] {});
  ActionExportToWord = add("ActionExportToWord", "Export Page to &Word", [this] { ExportBrowserToWord(*WebBrowser); });
  ActionExportToExcel =
      add("ActionExportToExcel", "Export Page to &Excel", [this] { ExportBrowserToExcel(*WebBrowser); });
  ActionClose = add("ActionClose", "&Close", [this] { Close(); });
  ActionClose->SetShortCut("Alt+F4");
  // Whichever of these actions asks for an update, UpdateActions refreshes the enabled state of
  // the whole group.
  for (TAction* action : {ActionCopy, ActionPrintPreview, ActionPrint, ActionExportToWord, ActionExportToExcel})
    action->OnUpdate = [this](TAction*) { UpdateActions(); };

  for (int filter = 0; filter < ReportDateFilterCount; ++filter)
    ActionDateFilters[filter] = add(DateActionNames[filter], "", [this, filter] { ChooseDateFilter(filter); });
  ActionOccurredAfterAny = add("ActionOccurredAfterAny", "(&any)", [this] { DateBoundAny(rdbAfter); });
  ActionOccurredAfterSelect = add("ActionOccurredAfterSelect", "&Select...", [this] { DateBoundSelect(rdbAfter); });
  ActionOccurredBeforeAny = add("ActionOccurredBeforeAny", "(&any)", [this] { DateBoundAny(rdbBefore); });
  ActionOccurredBeforeSelect = add("ActionOccurredBeforeSelect", "&Select", [this] { DateBoundSelect(rdbBefore); });

  // The status commands below keep references to fields of this object for the life of the window.
  // The manager must therefore go on holding the same TReportFilters; replacing it would leave the
  // commands writing to a dead object.
  TReportFilters& filters = FManager->Filters();
  // Builds a command that stores one fixed value in one filter field. Capturing value by reference
  // refers to the field itself and not to the parameter, so it stays valid after this lambda
  // returns.
  const auto status = [this](int& value, int chosen) {
    return [this, &value, chosen] {
      value = chosen;
      UpdateFilterActions();
    };
  };
  ActionPublishStatusAny = add("ActionPublishStatusAny", "(any publish status)", status(filters.PublishStatus, rsfAny));
  ActionPublishStatusPublished =
      add("ActionPublishStatusPublished", "Published Projects Only", status(filters.PublishStatus, rsfOnly));
  ActionPublishStatusUnpublished =
      add("ActionPublishStatusUnpublished", "Unpublished Projects Only", status(filters.PublishStatus, rsfNot));
  ActionClosedStatusAny = add("ActionClosedStatusAny", "(any closed status)", status(filters.ClosedStatus, rsfAny));
  ActionClosedStatusClosed =
      add("ActionClosedStatusClosed", "Closed Projects Only", status(filters.ClosedStatus, rsfOnly));
  ActionClosedStatusNotClosed =
      add("ActionClosedStatusNotClosed", "Not Closed Projects Only", status(filters.ClosedStatus, rsfNot));
  ActionEventAllEventsType = add("ActionEventAllEventsType", "All Project Types", [this] {
    FManager->Filters().ChooseAllProjectTypes();
    UpdateFilterActions();
  });
  for (int type = 0; type < ReportProjectTypeCount; ++type)
    ActionEventTypes[type] = add(TypeActions[type].Name, TypeActions[type].Caption, [this, type] {
      FManager->Filters().ChooseProjectType(type);
      UpdateFilterActions();
    });
  // The two attendee commands set one flag to opposite values, so exactly one of them is shown as
  // checked.
  ActionOwnerOnly = add("ActionOwnerOnly", "Owner Only", [this] {
    FManager->Filters().OwnerOnly = true;
    UpdateFilterActions();
  });
  ActionOwnerOrAdmin = add("ActionOwnerOrAdmin", "Owner or Admin", [this] {
    FManager->Filters().OwnerOnly = false;
    UpdateFilterActions();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  ToolbarMain = new QToolBar(this);
  ToolbarMain->setObjectName("ToolbarMain");
  ToolbarMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolbarMain->addAction(ActionRefresh);
  ToolbarMain->addSeparator();
  ToolbarMain->addAction(ActionCopy);
  ToolbarMain->addAction(ActionPrintPreview);
  ToolbarMain->addAction(ActionPrint);
  auto* exportMenu = new QMenu(this);
  exportMenu->addAction(ActionExportToWord);
  exportMenu->addAction(ActionExportToExcel);
  // The menu belongs to the action, and the tool button that the toolbar makes for it takes it
  // over. InstantPopup then opens the menu on a plain click, which suits an action whose own
  // command is empty.
  ActionExport->setMenu(exportMenu);
  ToolbarMain->addAction(ActionExport);
  if (auto* exportButton = qobject_cast<QToolButton*>(ToolbarMain->widgetForAction(ActionExport)))
    exportButton->setPopupMode(QToolButton::InstantPopup);
  ToolbarMain->addSeparator();
  ToolbarMain->addAction(ActionClose);
  ButtonShowXML = new QPushButton("Show XML", ToolbarMain);
  ButtonShowXML->setObjectName("ButtonShowXML");
  ToolbarMain->addWidget(ButtonShowXML);
  ButtonShowXML->setVisible(GDebugXml);
  connect(ButtonShowXML, &QPushButton::clicked, this, [this] {
    // Exceptions must not leave a slot and pass through Qt's signal delivery, so they are reported
    // here.
    try {
      ActionShowXMLExecute();
    } catch (...) {
      HandleException(this, std::current_exception());
    }
  });
  layout->addWidget(ToolbarMain);

  // The date filters get a row of their own: their captions grow with the dates.
  ToolbarDateFilters = new QToolBar(this);
  ToolbarDateFilters->setObjectName("ToolbarDateFilters");
  ToolbarDateFilters->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolbarFilters = new QToolBar(this);
  ToolbarFilters->setObjectName("ToolbarFilters");
  ToolbarFilters->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // One pair of bound menus is shared by the drop-downs of all date filters. Their commands act on
  // CurrentDateFilter, so the drop-down that opens must make its filter current before a bound is
  // chosen.
  auto* after = new QMenu("Occurred &After", this);
  after->setObjectName("MenuOccurredAfter");
  after->addAction(ActionOccurredAfterAny);
  after->addAction(ActionOccurredAfterSelect);
  auto* before = new QMenu("Occurred &Before", this);
  before->setObjectName("MenuOccurredBefore");
  before->addAction(ActionOccurredBeforeAny);
  before->addAction(ActionOccurredBeforeSelect);
  MenuDateBounds = after;
  for (int filter = 0; filter < ReportDateFilterCount; ++filter) {
    ToolbarDateFilters->addAction(ActionDateFilters[filter]);
    ActionDateFilters[filter]->setCheckable(true);
    auto* menu = new QMenu(this);
    menu->addMenu(after);
    menu->addMenu(before);
    // The drop-down works on its own filter.
    connect(menu, &QMenu::aboutToShow, this, [this, filter] { ChooseDateFilter(filter); });
    if (auto* button = qobject_cast<QToolButton*>(ToolbarDateFilters->widgetForAction(ActionDateFilters[filter]))) {
      // MenuButtonPopup splits the button: the main part runs the action and makes the filter
      // current, while the arrow opens the menu with the bounds.
      button->setMenu(menu);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
  }
  // These lists are locals, so the handlers below hold copies. The first entry of each list is the
  // caption shown when nothing in the group is checked.
  const std::vector<TAction*> publish = {ActionPublishStatusAny, ActionPublishStatusPublished,
                                         ActionPublishStatusUnpublished};
  const std::vector<TAction*> closed = {ActionClosedStatusAny, ActionClosedStatusClosed, ActionClosedStatusNotClosed};
  std::vector<TAction*> types = {ActionEventAllEventsType};
  for (TAction* action : ActionEventTypes) types.push_back(action);
  const std::vector<TAction*> attendee = {ActionOwnerOnly, ActionOwnerOrAdmin};
  QToolButton* publishButton = AddGroupButton(ToolbarFilters, "ButtonPublishStatus", publish);
  QToolButton* closedButton = AddGroupButton(ToolbarFilters, "ButtonClosedStatus", closed);
  QToolButton* typesButton = AddGroupButton(ToolbarFilters, "ButtonProjectTypes", types);
  QToolButton* attendeeButton = AddGroupButton(ToolbarFilters, "ButtonAttendeeStatus", attendee);
  // The group buttons show what is checked.
  for (TAction* action : publish) connect(action, &QAction::changed, publishButton, [publishButton, publish] {
      ShowGroupCaption(publishButton, publish, publish.front());
    });
  for (TAction* action : closed) connect(action, &QAction::changed, closedButton, [closedButton, closed] {
      ShowGroupCaption(closedButton, closed, closed.front());
    });
  for (TAction* action : types) connect(action, &QAction::changed, typesButton, [typesButton, types] {
      ShowGroupCaption(typesButton, types, types.front());
    });
  for (TAction* action : attendee) connect(action, &QAction::changed, attendeeButton, [attendeeButton, attendee] {
      ShowGroupCaption(attendeeButton, attendee, attendee.front());
    });
  layout->addWidget(ToolbarDateFilters);
  layout->addWidget(ToolbarFilters);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter");
  TreeViewReports = new QTreeWidget(splitter);
  TreeViewReports->setObjectName("TreeViewReports");
  TreeViewReports->setHeaderHidden(true);
  TreeViewReports->setMinimumWidth(200);
  PanelBrowser = new QWidget(splitter);
  PanelBrowser->setObjectName("PanelBrowser");
  splitter->addWidget(TreeViewReports);
  splitter->addWidget(PanelBrowser);
  // The browser pane takes the extra width when the window grows, and the tree keeps its size.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({240, 760});
  layout->addWidget(splitter, 1);
  // The factory is read here, so a different one has to be set before the window is constructed.
  // Everything else uses the plain WebBrowser pointer.
  WebBrowser = EmbedFrameBrowser(PanelBrowser, BrowserFactory(), FOwnedBrowser);
  if (!GApplicationDataFolder.empty()) {
    // The browser serves only folders that exist when it is told of them.
    std::error_code ignored;
    // The error_code overload reports a failure without throwing, so a folder that can't be
    // created does not stop the window from opening.
    std::filesystem::create_directories(GraphImagesFolder(GApplicationDataFolder), ignored);
    WebBrowser->AddServedFolder(GraphImagesFolder(GApplicationDataFolder));
  }

  connect(TreeViewReports, &QTreeWidget::currentItemChanged, this, &TFormReportManager::CurrentItemChanged);
  connect(TreeViewReports, &QTreeWidget::itemExpanded, this, &TFormReportManager::ItemExpanding);

  // Runs last because it needs the actions and the handlers of the group buttons. It gives the
  // date actions their first captions, and its changed signals put text on the group buttons.
  UpdateFilterActions();
}

TFormReportManager::~TFormReportManager() {
  // The tree outlives this part of the window: its signals must not reach the model any more.
  TreeViewReports->disconnect(this);
  // Repeats the clean-up of FormClose for a window that is destroyed without having been closed.
  // The browser can still be used on the next line, because members are destroyed after this body
  // has finished.
  FGraphReader->DeleteGeneratedFiles();
  if (WebBrowser) ForgetViewFileOf(*WebBrowser);
}

// The chart images belong to the page on show and go with it. The action is left as it came, so
// the window closes in the default way.
void TFormReportManager::FormClose(TCloseAction& action) {
  (void)action;
  FGraphReader->DeleteGeneratedFiles();
}

// The order matters: the dates are reset before the toolbar shows them, and the model builds its
// nodes before the items, which store pointers to them. Tests or callers can run this without
// showing the window.
void TFormReportManager::Prepare() {
  const TXMLNode info = GetSubdomainInfo();
  FManager->SetSubdomainInfo(info, GLocaleDefinitions);
  FManager->Filters().ResetDates(Today());
  UpdateFilterActions();
  FManager->BuildTree();
  BuildTreeItems();
}

void TFormReportManager::Execute() {
  Prepare();
  // Set before ShowModal, which doesn't return until the window closes.
  setWindowState(windowState() | Qt::WindowMaximized);
  ShowModal();
}

// ---- The tree --------------------------------------------------------------------------------------

QTreeWidgetItem* TFormReportManager::NewItem(TReportTreeNode* node) {
  auto* item = new QTreeWidgetItem();
  item->setText(0, QString::fromStdString(node->Text));
  // The item stores a bare address and does not own the node. An item must not be used after its
  // node is gone, so the items have to be rebuilt whenever the model rebuilds its tree.
  item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  // The font is decided by the image number alone: nodes with one of these two images stay plain
  // and the others turn bold.
  if (node->Image != rniReport + static_cast<int>(IClassificationTreeViewHandler::nkCategory) && node->Image != rniReport) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
  }
  return item;
}

// Rebuilds the items below one item from the model, going down through the levels already loaded.
// The item itself stays, so its selection and expansion are not lost.
void TFormReportManager::FillChildren(QTreeWidgetItem* item, TReportTreeNode* node) {
  // takeChildren hands ownership to the caller, so the detached items must be deleted here.
  // Deleting one also deletes the items below it.
  for (QTreeWidgetItem* child : item->takeChildren()) delete child;
  for (const auto& child : node->Children) {
    QTreeWidgetItem* childItem = NewItem(child.get());
    item->addChild(childItem);
    FillChildren(childItem, child.get());
  }
  // A node that has children which are not loaded yet still gets an expand arrow. Without it the
  // user could not open the item, and ItemExpanding would not run to load them. Once children
  // exist, the arrow follows from the real items.
  item->setChildIndicatorPolicy(node->HasChildren && node->Children.empty()
                                    ? QTreeWidgetItem::ShowIndicator
                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TFormReportManager::BuildTreeItems() {
  // Clearing and expanding would otherwise emit currentItemChanged and itemExpanded, and the
  // handlers would start rendering or loading halfway through the rebuild. The view still updates,
  // because its model is a separate object whose signals are not blocked.
  const QSignalBlocker blocker(TreeViewReports);
  FShownItem = nullptr;
  TreeViewReports->clear();
  for (const auto& root : FManager->Tree().Roots()) {
    QTreeWidgetItem* item = NewItem(root.get());
    TreeViewReports->addTopLevelItem(item);
    FillChildren(item, root.get());
    item->setExpanded(true);
  }
}

TReportTreeNode* TFormReportManager::NodeOf(const QTreeWidgetItem* item) const {
  return item ? reinterpret_cast<TReportTreeNode*>(item->data(0, NodeRole).value<quintptr>()) : nullptr;
}

// Searches the whole tree one item at a time. A node that has no item yet gives null.
QTreeWidgetItem* TFormReportManager::ItemOf(const TReportTreeNode* node) const {
  for (QTreeWidgetItemIterator it(TreeViewReports); *it; ++it)
    if (NodeOf(*it) == node) return *it;
  return nullptr;
}

// Loads children on first opening. Nodes that already have children, or that report none, return
// at once, so opening an item again fetches nothing. If loading throws, the items stay as they
// were, and a later opening tries again while Children is still empty.
void TFormReportManager::ItemExpanding(QTreeWidgetItem* item) {
  TReportTreeNode* node = NodeOf(item);
  if (!node || !node->Children.empty() || !node->HasChildren) return;
  try {
    FManager->NodeExpanding(node);
    const QSignalBlocker blocker(TreeViewReports);
    FillChildren(item, node);
  } catch (...) {
    HandleException(this, std::current_exception());
  }
}

void TFormReportManager::CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (FManager->Busy()) {
    // A second rendering must not start while one runs.
    const QSignalBlocker blocker(TreeViewReports);
    // Puts the selection back to the item whose page is being drawn. With signals blocked, this
    // does not call the handler again.
    TreeViewReports->setCurrentItem(previous);
    return;
  }
  TReportTreeNode* node = NodeOf(current);
  // The model is told about an empty selection too, which is why this comes before the null check.
  FManager->Tree().Select(node);
  if (!node) return;
  try {
    ShowNode(node, false);
  } catch (...) {
    HandleException(this, std::current_exception());
  }
}

// Asks for fresh data for the selected node. Errors are not caught here, unlike in
// CurrentItemChanged, and go on to the caller.
void TFormReportManager::ActionRefreshExecute() {
  if (FManager->Busy()) return;
  if (TReportTreeNode* node = NodeOf(TreeViewReports->currentItem())) ShowNode(node, true);
}

void TFormReportManager::ShowNode(TReportTreeNode* node, bool refresh) {
  // Edited style sheets take effect at once under the developer switch.
  if (GDebugXml && GMSXMLCache) GMSXMLCache->ClearTemplates();
  // Holds the busy state until this method is left, by return or by exception. CurrentItemChanged
  // and ActionRefreshExecute check it and turn away new requests meanwhile.
  const TReportManager::TBusyScope busy(*FManager);
  const THourglass hourglass;
  // A page may come without input data. The transformation then runs on an empty root element, so
  // such a style sheet works from its parameters.
  const TReportPage page = FManager->PageOf(node, refresh);
  // The report's data is the input document's element, as the style sheets expect.
  const TXMLNode input = page.Input ? LoadXML(page.Input.Xml()) : LoadXML("<root />");
  EnsureQnSelection(input);

  const TXSLTemplate xslTemplate = GetStylesheet(GXslRootFolder + ReportsFolder + page.StyleSheet);
  // The cache is optional. The transformation below makes the same choice, so that a processor
  // created by the cache is also run by it.
  TXSLProcessor processor = GMSXMLCache ? GMSXMLCache->CreateProcessor(xslTemplate) : xslTemplate.CreateProcessor();
  // The subdomain and currency parameters are passed when the manager has them. Otherwise the
  // style sheet falls back on the default of its own xsl:param.
  if (const TXMLNode info = FManager->SubdomainInfo()) processor.AddParameter("GSubdomainInfo", info);
  // Must be the same folder that RenderGraphs writes to below, or the page would refer to images
  // that are not there.
  processor.AddParameter("GraphImagesPath", GraphImagesFolder(GApplicationDataFolder));
  if (const TXMLNode currency = FManager->SavingsCurrency()) processor.AddParameter("GCurrency", currency);
  for (const TReportParameter& parameter : FManager->TextParameters())
    processor.AddParameter(parameter.Name, parameter.Value);
  std::string html = GMSXMLCache ? GMSXMLCache->Transform(input, processor) : processor.Transform(input);
  // Comes before the charts are read, so that the graph reader and the browser work from the same
  // final text.
  html = FDisplay->ProcessWideText(html, false);

  // The old page's images go before the new ones are drawn; the other way round, the new files
  // would be deleted as well. Since this follows the transformation, an error up to that point
  // leaves the old page on show with its images.
  FGraphReader->DeleteGeneratedFiles();
  if (!GApplicationDataFolder.empty()) {
    FGraphReader->LoadFromString(html);
    FGraphReader->RenderGraphs(GraphImagesFolder(GApplicationDataFolder));
  }
  // The page is shown after its charts have been written, so the images exist when the browser
  // asks for them.
  ShowHtmlInBrowser(*WebBrowser, html, GWebRootFolder + ReportsFolder, false);
  FShownItem = ItemOf(node);
}

// ---- Commands -----------------------------------------------------------------------------------

std::string TFormReportManager::ActionShowXMLExecute() {
  TReportTreeNode* node = NodeOf(TreeViewReports->currentItem());
  if (!node) return {};
  const TXMLNode xml = FManager->NodeXml(node);
  // A node without XML gives an empty text, and the file is still written and shown.
  const std::string text = IndentXMLText(xml ? xml.Xml() : std::string());
  // A folder of its own in the temporary folder: no other user can place or read the file.
  const std::string path = MakePrivateTempSubfolder("reportxml") + "event.xml";
  WriteNewPrivateFile(path, text);
  // The message comes after the file is written, so the file can be opened while the text is on
  // screen. Nothing here deletes it afterwards.
  ShowMessage(text);
  return path;
}

// Changes the filter state and the toolbar but does not redraw the report. The new setting reaches
// a page the next time ShowNode passes the parameters.
void TFormReportManager::ChooseDateFilter(int filter) {
  FManager->Filters().CurrentDateFilter = filter;
  UpdateFilterActions();
}

void TFormReportManager::DateBoundAny(int bound) {
  TReportFilters& filters = FManager->Filters();
  filters.SetBoundAny(filters.CurrentDateFilter, bound, Today());
  UpdateFilterActions();
}

// The calendar opens at the bound's stored date. Cancelling returns before anything is changed, so
// a bound set to "(any)" stays that way.
void TFormReportManager::DateBoundSelect(int bound) {
  TReportFilters& filters = FManager->Filters();
  TDateTime date = filters.DateFilter(filters.CurrentDateFilter).Bounds[bound].Date;
  auto form = CreateForm<TFormDateSelect>(this);
  if (!form->Execute(date)) return;
  filters.SetBoundDate(filters.CurrentDateFilter, bound, date);
  UpdateFilterActions();
}

// Copies the model's filters to the actions, in that direction only, so commands must change the
// model first and then call this. Changing a check mark emits the changed signal, which renews the
// captions of the group buttons.
void TFormReportManager::UpdateFilterActions() {
  const TReportFilters& filters = FManager->Filters();
  for (int filter = 0; filter < ReportDateFilterCount; ++filter) {
    ActionDateFilters[filter]->SetCaption(filters.DateFilterCaption(filter));
    ActionDateFilters[filter]->SetChecked(filter == filters.CurrentDateFilter);
  }
  ActionPublishStatusAny->SetChecked(filters.PublishStatus == rsfAny);
  ActionPublishStatusPublished->SetChecked(filters.PublishStatus == rsfOnly);
  ActionPublishStatusUnpublished->SetChecked(filters.PublishStatus == rsfNot);
  ActionClosedStatusAny->SetChecked(filters.ClosedStatus == rsfAny);
  ActionClosedStatusClosed->SetChecked(filters.ClosedStatus == rsfOnly);
  ActionClosedStatusNotClosed->SetChecked(filters.ClosedStatus == rsfNot);
  ActionEventAllEventsType->SetChecked(filters.AllProjectTypes());
  for (int type = 0; type < ReportProjectTypeCount; ++type) ActionEventTypes[type]->SetChecked(filters.ProjectType(type));
  ActionOwnerOnly->SetChecked(filters.OwnerOnly);
  ActionOwnerOrAdmin->SetChecked(!filters.OwnerOnly);
}

// Copying and printing depend on what the browser can do at the moment, while the exports are just
// held back during a rendering.
void TFormReportManager::UpdateActions() {
  const bool busy = FManager->Busy();
  ActionCopy->SetEnabled(CanCopyFromBrowser(*WebBrowser));
  ActionPrintPreview->SetEnabled(CanPrintPreviewBrowser(*WebBrowser));
  ActionPrint->SetEnabled(CanPrintBrowser(*WebBrowser));
  ActionExportToWord->SetEnabled(!busy);
  ActionExportToExcel->SetEnabled(!busy);
}

// Execute blocks until the window closes, so the local form lives for as long as it is on screen.
void ShowReportManager() {
  auto form = CreateForm<TFormReportManager>();
  form->Execute();
}
