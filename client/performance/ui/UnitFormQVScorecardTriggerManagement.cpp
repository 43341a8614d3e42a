/*
 * Runs the modal window in which a scorecard's reminders and notifications are listed, created,
 * edited and deleted. Both pages share a base class that owns the toolbar, tree and browser; the
 * derived pages supply the list, the captions and the property dialog through virtual methods.
 * Execute gives the scorecard to the page in front, and the other page receives it when its tab is
 * chosen. Tree rows hold plain pointers to the scorecard's templates, so the scorecard must
 * outlive the window's work on it. Page commands change those templates directly and set a flag,
 * which the window gathers into Execute's answer.
 */
#include "client/performance/ui/UnitFormQVScorecardTriggerManagement.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/ui/UnitFormQVScorecardTriggerProperties.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "client/performance/UnitScorecardSessionEditing.h"

namespace {

constexpr int TriggerManagementHelpContext = 4709;
// Item data slot for the template pointer. It lies above Qt::UserRole, clear of the roles Qt
// itself uses for text, icons and the like.
constexpr int TemplateRole = Qt::UserRole + 1;
constexpr const char* TriggersStylesheet = "ScorecardTriggers.xsl";

// A function-local static is built on first use, so the factory can be set or read whatever the
// order in which other static objects are initialized.
TFrameBrowserFactory& TriggerBrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// Plain function with a fixed signature, handed to ReminderCaption and NotificationCaption as
// their translation callback.
std::string TranslateTrigger(const char* ns, const char* literal) { return Translate(ns, literal); }

// The void pointer must be cast back to exactly the type AddNode made it from, TQVTriggerTemplate;
// a cast straight to a derived template could give a wrong address. A null item gives null.
TQVTriggerTemplate* TemplateOfItem(const QTreeWidgetItem* item) {
  return item ? static_cast<TQVTriggerTemplate*>(item->data(0, TemplateRole).value<void*>()) : nullptr;
}

}  // namespace

// ---- The page ----------------------------------------------------------------------------------------

TFrameQVScorecardTriggerPage::TFrameQVScorecardTriggerPage(QWidget* parent, TQVPermissionRoles* roles,
                                                           const char* name, const char* header,
                                                           const char* description, const char* panelCaption,
                                                           const char* createCaption, const char* editCaption,
                                                           const char* deleteCaption)
    : QWidget(parent), FRoles(roles) {
  setObjectName(name);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  AddScorecardHeader(this, layout, header, description);
  // Builds an action whose click goes through Run, so that an exception from a command becomes a
  // message instead of leaving the slot. The action is also added to the page widget itself, not
  // just to the toolbar.
  const auto action = [this](const char* actionName, const char* caption,
                             void (TFrameQVScorecardTriggerPage::*run)()) {
    auto* item = new QAction(QString::fromUtf8(caption), this);
    item->setObjectName(actionName);
    connect(item, &QAction::triggered, this, [this, run] { Run(run); });
    addAction(item);
    return item;
  };
  // The page's object name picks the action names: "FrameQVScorecardTriggerReminders" contains
  // "Reminder" and gives ActionCreateReminder, while the other page gives
  // ActionCreateNotification. Delete breaks the pattern, being plain ActionDelete on the reminders
  // page.
  ActionCreate = action(std::string(name).find("Reminder") != std::string::npos ? "ActionCreateReminder"
                                                                                  : "ActionCreateNotification",
                        createCaption, &TFrameQVScorecardTriggerPage::CreateTemplate);
  ActionEdit = action(std::string(name).find("Reminder") != std::string::npos ? "ActionEditReminder"
                                                                                : "ActionEditNotification",
                      editCaption, &TFrameQVScorecardTriggerPage::EditSelected);
  ActionDelete = action(std::string(name).find("Reminder") != std::string::npos ? "ActionDelete"
                                                                                  : "ActionDeleteNotification",
                        deleteCaption, &TFrameQVScorecardTriggerPage::DeleteSelected);
  ActionHelp = new QAction("Help", this);
  ActionHelp->setObjectName("ActionHelp");
  // OnHelp is looked at when the action is clicked, not here, so the window can set it after the
  // page is constructed.
  connect(ActionHelp, &QAction::triggered, this, [this] {
    if (OnHelp)
      OnHelp();
    else
      ShowHelpContents();
  });
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setFloatable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  Toolbar->addAction(ActionCreate);
  Toolbar->addAction(ActionEdit);
  Toolbar->addAction(ActionDelete);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionHelp);
  layout->addWidget(Toolbar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* panel = new QWidget(splitter);
  panel->setObjectName("ToolbarPanel");
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  auto* caption = new QLabel(QString::fromUtf8(panelCaption), panel);
  caption->setObjectName("ToolbarPanelCaption");
  caption->setContentsMargins(4, 3, 4, 3);
  panelLayout->addWidget(caption);
  TreeView = new QTreeWidget(panel);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setRootIsDecorated(false);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  panelLayout->addWidget(TreeView);
  auto* browserPanel = new QWidget(splitter);
  browserPanel->setObjectName("PanelWebBrowser");
  // The factory is read while the page is constructed, so SetBrowserFactory has to be called
  // before the window is created to have an effect on it.
  WebBrowser = EmbedFrameBrowser(browserPanel, TFormQVScorecardTriggerManagement::BrowserFactory(), FOwnedBrowser);
  splitter->addWidget(panel);
  splitter->addWidget(browserPanel);
  // Extra width goes to the browser; the tree keeps its width when the window grows.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({240, 800});
  layout->addWidget(splitter, 1);
  // FLoading holds this back while SetScorecard rebuilds the tree, which would otherwise render
  // pages for rows that are about to vanish.
  connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!FLoading) SelectionChange();
  });
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] { Run(&TFrameQVScorecardTriggerPage::EditSelected); });
  // Sets the first button states, all but Help disabled. FScorecard is still null here, so
  // ShowSelected returns before it reaches ListObject, which is pure virtual and can't be called
  // while the base class is being constructed.
  SelectionChange();
}

TFrameQVScorecardTriggerPage::~TFrameQVScorecardTriggerPage() = default;

// metaObject is virtual, so once construction is over the class name is that of the derived page,
// and each page looks up its texts under its own name.
std::string TFrameQVScorecardTriggerPage::Text(const char* literal) const {
  return Translate(metaObject()->className(), literal);
}

QWidget* TFrameQVScorecardTriggerPage::DialogOwner() { return window(); }

// Common way in for toolbar commands and the double click. EAbort ends a command without a
// message; other standard exceptions are shown. Nothing may escape, because Qt doesn't support
// exceptions thrown through its signal delivery.
void TFrameQVScorecardTriggerPage::Run(void (TFrameQVScorecardTriggerPage::*command)()) {
  try {
    (this->*command)();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// Appends a row for the template. The row only refers to it; deleting the row leaves the template
// in the scorecard.
QTreeWidgetItem* TFrameQVScorecardTriggerPage::AddNode(TQVTriggerTemplate& item) {
  auto* node = new QTreeWidgetItem(TreeView);
  node->setText(0, QString::fromStdString(CaptionOf(item)));
  node->setData(0, TemplateRole, QVariant::fromValue(static_cast<void*>(&item)));
  return node;
}

// A null scorecard is accepted: the tree is emptied, the Create, Edit and Delete buttons are
// disabled and the browser is left as it was.
void TFrameQVScorecardTriggerPage::SetScorecard(TQVScorecard* scorecard) {
  FScorecard = scorecard;
  // From here until the flag is cleared the new scorecard is set but the tree may still show the
  // old one's rows, so selection signals must be ignored.
  FLoading = true;
  TreeView->clearSelection();
  TreeView->clear();
  if (FScorecard)
    for (TQVTriggerTemplate* item : LiveTemplates()) AddNode(*item);
  if (TreeView->topLevelItemCount() > 0) {
    TreeView->setCurrentItem(TreeView->topLevelItem(0));
    TreeView->topLevelItem(0)->setSelected(true);
  }
  FLoading = false;
  // One call makes up for the signals ignored above, so the buttons are updated and the page is
  // rendered once per load.
  SelectionChange();
  // Clears only this page's flag. The window must have read Modified before it calls here, or
  // earlier changes would go unreported.
  FModified = false;
}

TQVTriggerTemplate* TFrameQVScorecardTriggerPage::SelectedTemplate() const {
  const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
  return selected.isEmpty() ? nullptr : TemplateOfItem(selected.front());
}

// A row out of range, such as -1, leaves nothing selected, and the browser then shows the whole
// list.
void TFrameQVScorecardTriggerPage::SelectRow(int row) {
  TreeView->clearSelection();
  if (QTreeWidgetItem* item = TreeView->topLevelItem(row)) {
    TreeView->setCurrentItem(item);
    item->setSelected(true);
  }
}

void TFrameQVScorecardTriggerPage::SelectionChange() {
  const bool selected = SelectedTemplate() != nullptr;
  ActionEdit->setEnabled(selected);
  ActionDelete->setEnabled(selected);
  // Creating needs a scorecard but no selection, unlike Edit and Delete.
  ActionCreate->setEnabled(FScorecard != nullptr);
  ShowSelected();
}

// Renders the selected template through the stylesheet, or the page's whole list when nothing is
// selected, and keeps the resulting HTML for PageHTML.
void TFrameQVScorecardTriggerPage::ShowSelected() {
  if (!FScorecard || !WebBrowser) return;
  TQVDataObjectWebBrowserTransformer transformer(std::string("scorecard/") + TriggersStylesheet);
  // The shared page head reads breadcrumbs; this window has none.
  transformer.AddParameter("GBreadcrumbs", TXSLValue(LoadXML("<breadcrumbs/>")));
  // Without known roles the parameter is left out altogether.
  if (FRoles) transformer.AddParameter("GPermissionsXML", TXSLValue(TQVDataObjectsDataParser::GetXMLNode(*FRoles)));
  TQVDataObject* shown = SelectedTemplate();
  FPageHTML = transformer.Display(shown ? shown : &ListObject(), *WebBrowser, false, GWebRootFolder + "scorecard/");
}

void TFrameQVScorecardTriggerPage::CreateTemplate() {
  if (!FScorecard) return;
  // RunCreate has already put the template into the scorecard's list when it returns one; null
  // means cancelled, and then neither the tree nor the flag changes.
  TQVTriggerTemplate* added = RunCreate();
  if (!added) return;
  QTreeWidgetItem* node = AddNode(*added);
  TreeView->clearSelection();
  TreeView->setCurrentItem(node);
  // The selection signal updates the buttons and shows the new template's page, so no call to
  // ShowSelected is needed here.
  node->setSelected(true);
  FModified = true;
}

void TFrameQVScorecardTriggerPage::EditSelected() {
  TQVTriggerTemplate* item = SelectedTemplate();
  // When RunEdit answers false the caption, the page and the flag stay as they were.
  if (!item || !RunEdit(*item)) return;
  // RunEdit writes into the same template object, so the row's pointer stays valid and only its
  // text needs renewing.
  TreeView->selectedItems().front()->setText(0, QString::fromStdString(CaptionOf(*item)));
  // The selection hasn't changed and no signal comes, so the page has to be rendered again by
  // hand.
  ShowSelected();
  FModified = true;
}

void TFrameQVScorecardTriggerPage::DeleteSelected() {
  TQVTriggerTemplate* item = SelectedTemplate();
  if (!item) return;
  if (MessageDlg(Text(DeletePrompt()), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrCancel)
    return;
  // The element stays, flagged, so that the service deletes it.
  item->GetIsDeleted().SetAsBoolean(true);
  // Removes just the row, so the flagged template can't be selected again. The row exists, since
  // the template was read from it above.
  delete TreeView->selectedItems().front();
  FModified = true;
  // Called after the row is gone, so that the buttons and the page match whatever is selected now.
  SelectionChange();
}

// ---- Reminders ---------------------------------------------------------------------------------------

TFrameQVScorecardTriggerReminders::TFrameQVScorecardTriggerReminders(QWidget* parent, TQVPermissionRoles* roles)
    : TFrameQVScorecardTriggerPage(parent, roles, "FrameQVScorecardTriggerReminders", "Reminders",
                                   "Send reminder emails to let attendees know about scorecard-related events.",
                                   "Reminders", "Create Reminder...", "Edit...", "Delete") {}

std::vector<TQVTriggerTemplate*> TFrameQVScorecardTriggerReminders::LiveTemplates() {
  std::vector<TQVTriggerTemplate*> items;
  // A vector of derived pointers doesn't convert to a vector of base pointers, so they are copied
  // one at a time.
  for (TQVScheduledTriggerTemplate* item : LiveReminders(*FScorecard)) items.push_back(item);
  return items;
}

std::string TFrameQVScorecardTriggerReminders::CaptionOf(TQVTriggerTemplate& item) {
  // The cast to a reference throws std::bad_cast on a template of another kind; this page's rows
  // come from LiveReminders and AddReminder, which give the expected type.
  return ReminderCaption(dynamic_cast<TQVScheduledTriggerTemplate&>(item), TranslateTrigger);
}

TQVDataObject& TFrameQVScorecardTriggerReminders::ListObject() { return FScorecard->GetScheduledTriggers(); }

// The reminder joins the scorecard's list before the dialog opens, so each way out without OK has
// to take it off again.
TQVTriggerTemplate* TFrameQVScorecardTriggerReminders::RunCreate() {
  TQVScheduledTriggerTemplate& added = AddReminder(*FScorecard);
  auto dialog = CreateForm<TFormQVScorecardReminderProperties>(nullptr, FRoles);
  bool ok = false;
  try {
    ok = dialog->Execute(&added, FScorecard->GetAttendees().GetItems());
  } catch (...) {
    RemoveNewReminder(*FScorecard, added);
    // Passed on after the clean-up so that Run can show the error, or stay silent for EAbort.
    throw;
  }
  if (!ok) {
    RemoveNewReminder(*FScorecard, added);
    return nullptr;
  }
  // Copies the dialog's result into the template in the list. This comes before the check below,
  // which reads the reminder's new schedule.
  added.SetXML(dialog->Template().GetXML());
  // Only informs the user; the reminder is kept even when some sessions have already passed.
  if (ReminderHasPassedSessions(*FScorecard, added, NowUTC()))
    MessageDlg(Text(SPastReminders), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  return &added;
}

bool TFrameQVScorecardTriggerReminders::RunEdit(TQVTriggerTemplate& item) {
  auto& reminder = dynamic_cast<TQVScheduledTriggerTemplate&>(item);
  auto dialog = CreateForm<TFormQVScorecardReminderProperties>(nullptr, FRoles);
  // The dialog's result is copied back only after OK.
  if (!dialog->Execute(&reminder, FScorecard->GetAttendees().GetItems())) return false;
  reminder.SetXML(dialog->Template().GetXML());
  return true;
}

// ---- Notifications -----------------------------------------------------------------------------------

TFrameQVScorecardTriggerNotifications::TFrameQVScorecardTriggerNotifications(QWidget* parent,
                                                                             TQVPermissionRoles* roles)
    : TFrameQVScorecardTriggerPage(parent, roles, "FrameQVScorecardTriggerNotifications", "Notifications",
                                   "Send notification emails to let attendees know about scorecard-related events.",
                                   "Notifications", "&Create Notification...", "&Edit...", "&Delete") {}

std::vector<TQVTriggerTemplate*> TFrameQVScorecardTriggerNotifications::LiveTemplates() {
  std::vector<TQVTriggerTemplate*> items;
  for (TQVChangeTriggerTemplate* item : LiveNotifications(*FScorecard)) items.push_back(item);
  return items;
}

std::string TFrameQVScorecardTriggerNotifications::CaptionOf(TQVTriggerTemplate& item) {
  return NotificationCaption(dynamic_cast<TQVChangeTriggerTemplate&>(item), TranslateTrigger);
}

TQVDataObject& TFrameQVScorecardTriggerNotifications::ListObject() { return FScorecard->GetChangeTriggers(); }

// Same course as for reminders: add, edit, and remove again on cancel or exception. There is no
// check for past sessions, as a notification follows a status change and not a time.
TQVTriggerTemplate* TFrameQVScorecardTriggerNotifications::RunCreate() {
  TQVChangeTriggerTemplate& added = AddNotification(*FScorecard);
  auto dialog = CreateForm<TFormQVScorecardNotificationProperties>(nullptr, FRoles);
  bool ok = false;
  try {
    ok = dialog->Execute(&added, FScorecard->GetAttendees().GetItems());
  } catch (...) {
    RemoveNewNotification(*FScorecard, added);
    throw;
  }
  if (!ok) {
    RemoveNewNotification(*FScorecard, added);
    return nullptr;
  }
  added.SetXML(dialog->Template().GetXML());
  return &added;
}

bool TFrameQVScorecardTriggerNotifications::RunEdit(TQVTriggerTemplate& item) {
  auto& notification = dynamic_cast<TQVChangeTriggerTemplate&>(item);
  auto dialog = CreateForm<TFormQVScorecardNotificationProperties>(nullptr, FRoles);
  if (!dialog->Execute(&notification, FScorecard->GetAttendees().GetItems())) return false;
  notification.SetXML(dialog->Template().GetXML());
  return true;
}

// ---- The window --------------------------------------------------------------------------------------

void TFormQVScorecardTriggerManagement::SetBrowserFactory(TFrameBrowserFactory factory) {
  // Replaces the factory for windows created from now on; pages that already exist keep their
  // browser.
  TriggerBrowserFactory() = std::move(factory);
}

const TFrameBrowserFactory& TFormQVScorecardTriggerManagement::BrowserFactory() { return TriggerBrowserFactory(); }

TFormQVScorecardTriggerManagement::TFormQVScorecardTriggerManagement(QWidget* owner, TQVPermissionRoles* roles)
    : TQuarnelForm(owner) {
  SetName("FormQVScorecardTriggerManagement");
  SetCaption("Reminders and Notifications");
  SetPosition(TPosition::poScreenCenter);
  // Every edit is made on the scorecard's lists at once; closing the window keeps them.
  SetCloseBoxResult(mrOk);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  // The pages are children of the tab widget, which deletes them, so the members are plain
  // pointers.
  FrameQVScorecardTriggerReminders = new TFrameQVScorecardTriggerReminders(PageControl, roles);
  FrameQVScorecardTriggerNotifications = new TFrameQVScorecardTriggerNotifications(PageControl, roles);
  PageControl->addTab(FrameQVScorecardTriggerReminders, "&Reminders");
  // The indexes 0 and 1 depend on the order of the addTab calls.
  PageControl->widget(0)->setProperty("TabSheet", "TabSheetReminders");
  PageControl->addTab(FrameQVScorecardTriggerNotifications, "&Notifications");
  PageControl->widget(1)->setProperty("TabSheet", "TabSheetNotifications");
  // The reminders page shows this window's help topic.
  FrameQVScorecardTriggerReminders->OnHelp = [] { ShowHelpTopic(TriggerManagementHelpContext); };
  layout->addWidget(PageControl, 1);
  // Connected after the tabs are added, since adding the first one already changes the current
  // tab.
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
  SetWidth(900);
  SetHeight(560);
}

TFormQVScorecardTriggerManagement::~TFormQVScorecardTriggerManagement() = default;

// Loads the page now in front from the scorecard, both on a tab change and on the first load. The
// page behind isn't touched until its tab is chosen.
void TFormQVScorecardTriggerManagement::PageControlChange() {
  if (!FScorecard) return;
  // A page's reload clears its flag; what it changed before still has to reach the service.
  FChanged = Changed();
  if (PageControl->currentWidget() == FrameQVScorecardTriggerReminders)
    FrameQVScorecardTriggerReminders->SetScorecard(FScorecard);
  else
    FrameQVScorecardTriggerNotifications->SetScorecard(FScorecard);
}

void TFormQVScorecardTriggerManagement::Load(TQVScorecard& scorecard) {
  FScorecard = &scorecard;
  FChanged = false;
  // The tab may not change when a scorecard is loaded, so the page in front is filled by a direct
  // call.
  PageControlChange();
}

// Example: a new reminder sets that page's flag. Going to the other tab and back reloads the
// reminders and clears it, but FChanged took the value over first, so the answer is still true.
bool TFormQVScorecardTriggerManagement::Changed() const {
  return FChanged || FrameQVScorecardTriggerReminders->Modified() || FrameQVScorecardTriggerNotifications->Modified();
}

bool TFormQVScorecardTriggerManagement::Execute(TQVScorecard& scorecard) {
  Load(scorecard);
  // The modal result isn't used, because edits reach the scorecard as they are made; only whether
  // something changed matters to the caller.
  ShowModal();
  return Changed();
}
