/*
 * Shows a clause library as a list beside a browser page and lets a permitted user add, edit and
 * remove its clauses through the server. SetLibrary requests the library and RefreshList builds
 * the rows, which hold raw pointers into it; a selection change then leads to ShowSelection for
 * the page and UpdateActions for the buttons. New and edited clauses are worked on as separate
 * objects and reach the library once the server has accepted them. The same frame serves in a
 * picker window that hands out copies of the selected clauses, and as a registered page with a
 * plain substitute for an unavailable library.
 */
#include "client/contractdocs/ui/UnitFrameQVContractAdministrationClauses.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "client/contractdocs/UnitContractClauseRulesEditing.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/ui/UnitContractClauseWindowParts.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Holds the clause's address as a quintptr. A row is good until its clause leaves the library, so
// the list has to be rebuilt after such a change.
constexpr int LibraryClauseRole = Qt::UserRole;

bool LibraryPermission(int permission) { return GQVPermissionsCache && GQVPermissionsCache->HasPermission(permission, 0); }

TQuarnelServer& LibraryServer() {
  if (!GQuarnelServer) throw EQuarnelError("No server session");
  return *GQuarnelServer;
}

// Sends a stand-alone copy and takes the answer (with the service's ids) back into the clause.
void SendClause(TQVContractClause& clause) {
  // The service's answer lands in the copy first, so if the update throws, the clause keeps what
  // it had.
  std::unique_ptr<TQVContractClause> sent = TQVContractClause::CreateCopy(clause);
  UpdateDataObject(LibraryServer(), *sent);
  clause.SetXML(sent->GetXML());
}

}  // namespace

TFrameQVContractAdministrationClauses::TFrameQVContractAdministrationClauses(QWidget* parent,
                                                                             TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent), FBrowserFactory(std::move(browserFactory)), FSelection(TQVContractClauses::Create()) {
  setObjectName("FrameQVContractAdministrationClauses");
  // The default check. An empty HasPermission counts as a refusal wherever it is asked.
  HasPermission = LibraryPermission;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  AddClauseWindowHeader(this, layout, "Clause Library",
                        "The Clause Library contains a list of clauses that are globally available when building a "
                        "contract template.  These clauses can be reused in many templates.");
  ActionList = new TActionList(this, "ActionList");
  // Wraps each handler so that UpdateActions runs after it and the buttons match the new state.
  // The lambda copies run because the parameter is gone by the time of a click.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) {
      SafeCall(this, run);
      UpdateActions();
    });
  };
  ActionNew = add("ActionNew", "&New", [this] { NewClause(); });
  ActionNew->SetShortCut("Ins");
  ActionEdit = add("ActionEdit", "&Edit", [this] { EditClause(); });
  ActionEdit->SetShortCut("Alt+Return");
  ActionRemove = add("ActionRemove", "&Remove", [this] { RemoveClauses(); });
  ActionRemove->SetShortCut("Del");
  ActionPrint = add("ActionPrint", "&Print", [this] {
    if (WebBrowser) PrintBrowser(*WebBrowser, true);
  });
  ActionPrint->SetShortCut("Ctrl+P");
  ActionExportToExcel = add("ActionExportToExcel", "Export Page to &Excel", [this] {
    if (WebBrowser) ExportBrowserToExcel(*WebBrowser);
  });
  ActionExportToWord = add("ActionExportToWord", "Export Page to &Word", [this] {
    if (WebBrowser) ExportBrowserToWord(*WebBrowser);
  });
  ActionHelp = add("ActionHelp", "Help", [] { ShowHelpTopic(ClauseLibraryHelpContext); });
  ActionHelp->SetShortCut("F1");
  // Run for a link in the page: the clause id comes from the link's parameters, and an id that
  // cannot be selected becomes an error. FLinkExecutor is created further down, so this action
  // must not run before the constructor is done.
  ActionWebBrowserGoToClause = add("ActionWebBrowserGoToClause", "", [this] {
    if (!GoToClause(FLinkExecutor->Params().Values("contractclauseid")))
      throw EQuarnelError(TranslatedText(SErrorContractClauseNotFound));
  });

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* action : {ActionNew, ActionEdit, ActionRemove}) Toolbar->addAction(action);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionPrint);
  auto* exportButton = new QToolButton(Toolbar);
  exportButton->setObjectName("ButtonExport");
  exportButton->setText("E&xport");
  exportButton->setPopupMode(QToolButton::InstantPopup);
  auto* exportMenu = new QMenu(exportButton);
  exportMenu->addAction(ActionExportToExcel);
  exportMenu->addAction(ActionExportToWord);
  exportButton->setMenu(exportMenu);
  Toolbar->addWidget(exportButton);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionHelp);
  layout->addWidget(Toolbar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter");
  ListView = new QListWidget(splitter);
  ListView->setObjectName("ListView");
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (TAction* action : {ActionNew, ActionEdit, ActionRemove, ActionPrint, ActionHelp}) ListView->addAction(action);
  auto* browserPanel = new QWidget(splitter);
  browserPanel->setObjectName("PanelWebBrowser");
  WebBrowser = EmbedFrameBrowser(browserPanel, FBrowserFactory, FOwnedBrowser);
  WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  splitter->addWidget(ListView);
  splitter->addWidget(browserPanel);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({240, 660});
  layout->addWidget(splitter, 1);
  FLinkActions = ClauseWindowLinkActions(ActionList);
  // Gets raw pointers to the browser and the link actions, so both must exist first, and the
  // destructor drops the executor ahead of them.
  FLinkExecutor = std::make_unique<TWebBrowserLinkExecutor>(WebBrowser, FLinkActions.get());

  connect(ListView, &QListWidget::itemSelectionChanged, this, [this] {
    // RefreshList can change the selection while rows are half built; the flag keeps those signals
    // from rendering a page each time.
    if (FLoading) return;
    SafeCall(this, [this] { ShowSelection(); });
    UpdateActions();
  });
  connect(ListView, &QListWidget::itemDoubleClicked, this, [this] {
    // The picker sets FDoubleClick so that a double click chooses the clause; without it, a double
    // click edits.
    if (FDoubleClick) {
      FDoubleClick();
      return;
    }
    ActionEdit->Execute();
  });
  if (GQuarnelServer) TQVContractClauseUtilities::GetTextStylesCSS(FTextStylesCSS);
  UpdateActions();
}

TFrameQVContractAdministrationClauses::~TFrameQVContractAdministrationClauses() {
  // Set so that a selection signal sent during teardown returns at once.
  FLoading = true;
  FLinkExecutor.reset();
}

// The frame stores three plain pointers, so the objects must outlive its use of them. A null
// library gives an empty list; a given one is requested from the server first, and that throws
// when there is no session, before the list is rebuilt.
void TFrameQVContractAdministrationClauses::SetLibrary(TQVContractClauseLibrary* library, TQVContractTypes* contractTypes,
                                                       TQVSchemaFieldDefinitions* fieldDefinitions) {
  FLibrary = library;
  FContractTypes = contractTypes;
  FFieldDefinitions = fieldDefinitions;
  if (FLibrary) RequestDataObject(LibraryServer(), *FLibrary);
  RefreshList();
}

void TFrameQVContractAdministrationClauses::RefreshList() {
  // clear() and the new rows could otherwise reach the selection handler, so ShowSelection and
  // UpdateActions are called once by hand at the end. The old selection is lost; callers that want
  // a row selected again use SelectClause.
  FLoading = true;
  ListView->clear();
  FListed = FLibrary ? ListedLibraryClauses(*FLibrary) : std::vector<TQVContractClause*>{};
  for (TQVContractClause* clause : FListed) {
    auto* item = new QListWidgetItem(QString::fromStdString(clause->GetName().GetAsString()), ListView);
    item->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    item->setData(LibraryClauseRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(clause)));
  }
  FLoading = false;
  ShowSelection();
  UpdateActions();
}

// Goes through the rows from top to bottom, so the result follows list order, not the order of
// clicks.
std::vector<TQVContractClause*> TFrameQVContractAdministrationClauses::SelectedLibraryClauses() const {
  std::vector<TQVContractClause*> selected;
  for (int row = 0; row < ListView->count(); ++row)
    if (ListView->item(row)->isSelected())
      selected.push_back(reinterpret_cast<TQVContractClause*>(ListView->item(row)->data(LibraryClauseRole).value<quintptr>()));
  return selected;
}

// Picks what the page shows: one selected clause by itself, several as a list, and with none
// selected the whole list. With five rows, selecting two shows two clauses and clearing the
// selection shows five.
void TFrameQVContractAdministrationClauses::ShowSelection() {
  if (!WebBrowser) return;
  std::vector<TQVContractClause*> selected = SelectedLibraryClauses();
  // A clause shown alone has its tree loaded if it has not been received yet. New clauses are
  // skipped, and so is the load when there is no server.
  if (selected.size() == 1 && !selected.front()->GetReceived().GetAsBoolean() && !selected.front()->IsNew() &&
      GQuarnelServer)
    TQVContractClauseUtilities::LoadClauseTree(*selected.front(), true);
  std::unique_ptr<TQVDataObject> shown;
  if (selected.size() == 1) {
    shown = TQVContractClause::CreateCopy(*selected.front());
  } else {
    std::unique_ptr<TQVContractClauses> list = TQVContractClauses::Create();
    for (TQVContractClause* clause : selected.empty() ? FListed : selected) list->AddClause().SetXML(clause->GetXML());
    shown = std::move(list);
  }
  TQVDataObjectWebBrowserTransformer transformer(SContractClausesStyleSheet);
  transformer.AddStringParameter("GTextStylesCSS", FTextStylesCSS);
  FPageHtml = transformer.Display(shown.get(), *WebBrowser);
}

void TFrameQVContractAdministrationClauses::UpdateActions() {
  // Permission governs New, Edit and Remove, while printing and export depend on the browser
  // alone. Edit needs exactly one row, Remove at least one.
  const bool allowed = HasPermission && HasPermission(PermissionContractClauseLibrary);
  const size_t selected = SelectedLibraryClauses().size();
  ActionNew->SetEnabled(allowed && FLibrary);
  ActionEdit->SetEnabled(allowed && selected == 1);
  ActionRemove->SetEnabled(allowed && selected >= 1);
  const bool printable = WebBrowser && CanPrintBrowser(*WebBrowser);
  ActionPrint->SetEnabled(printable);
  ActionExportToExcel->SetEnabled(printable);
  ActionExportToWord->SetEnabled(printable);
}

// Returns copies made through XML, so changing them leaves the library as it is. Each call
// replaces FSelection, which ends the object a former call returned.
TQVContractClauses& TFrameQVContractAdministrationClauses::GetSelectedClauses() {
  FSelection = TQVContractClauses::Create();
  for (TQVContractClause* clause : SelectedLibraryClauses()) FSelection->AddClause().SetXML(clause->GetXML());
  return *FSelection;
}

bool TFrameQVContractAdministrationClauses::SelectClause(const std::string& id) {
  for (int row = 0; row < ListView->count(); ++row) {
    auto* clause = reinterpret_cast<TQVContractClause*>(ListView->item(row)->data(LibraryClauseRole).value<quintptr>());
    if (clause->GetContractClauseID().GetAsString() != id) continue;
    // Clearing first makes the next line a real change even if the row was already selected, so
    // the handler runs and the page is drawn for it.
    ListView->clearSelection();
    ListView->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    return true;
  }
  return false;
}

bool TFrameQVContractAdministrationClauses::GoToClause(const std::string& id) {
  if (!FLibrary || !FLibrary->GetList().FindByKey(id)) return false;
  return SelectClause(id);
}

// Takes the user through two dialogs, and leaving either one ends the method with the library
// unchanged. The clause is built apart from the library, sent, and then added with the XML of the
// service's answer, so its id is known when the row is selected.
void TFrameQVContractAdministrationClauses::NewClause() {
  if (!FLibrary || !HasPermission || !HasPermission(PermissionContractClauseLibrary)) return;
  std::unique_ptr<TQVContractClause> clause = TQVContractClause::Create();
  clause->GetContractClauseTypeID().SetValue(cctClause);
  clause->GetIsPublic().SetAsBoolean(true);
  if (!TQVContractClauseUtilities::EditClauseProperties(*clause)) return;
  // The editor treats a public clause as read-only.
  clause->GetIsPublic().SetAsBoolean(false);
  if (!TQVContractClauseUtilities::EditClause(*clause, FContractTypes, FFieldDefinitions)) return;
  clause->GetIsPublic().SetAsBoolean(true);
  // Sent first: a refused clause never enters the library.
  SendClause(*clause);
  TQVContractClause& added = FLibrary->AddClause();
  added.SetXML(clause->GetXML());
  const std::string id = added.GetContractClauseID().GetAsString();
  RefreshList();
  SelectClause(id);
}

// Unlike NewClause and RemoveClauses, which return quietly, this throws when the permission or a
// single selected clause is missing.
void TFrameQVContractAdministrationClauses::EditClause() {
  const std::vector<TQVContractClause*> selected = SelectedLibraryClauses();
  if (!HasPermission || !HasPermission(PermissionContractClauseLibrary) || selected.size() != 1)
    throw EQuarnelError(TranslatedText(SErrorCannotEditSelectedClause));
  TQVContractClause& clause = *selected.front();
  // The copy below is what gets edited and sent, so a clause not yet received is loaded before it
  // is copied.
  if (!clause.IsNew() && !clause.GetReceived().GetAsBoolean()) TQVContractClauseUtilities::LoadClauseTree(clause, true);
  std::unique_ptr<TQVContractClause> copy = TQVContractClause::CreateCopy(clause);
  copy->GetIsPublic().SetAsBoolean(false);
  if (!TQVContractClauseUtilities::EditClause(*copy, FContractTypes, FFieldDefinitions)) return;
  copy->GetIsPublic().SetAsBoolean(true);
  // The library keeps its clause until the service took the edit.
  SendClause(*copy);
  clause.SetXML(copy->GetXML());
  TQVContractClauseUtilities::LoadClauseTree(clause, false);
  const std::string id = clause.GetContractClauseID().GetAsString();
  RefreshList();
  SelectClause(id);
}

void TFrameQVContractAdministrationClauses::RemoveClauses() {
  const std::vector<TQVContractClause*> selected = SelectedLibraryClauses();
  if (selected.empty() || !HasPermission || !HasPermission(PermissionContractClauseLibrary)) return;
  if (MessageDlg(TranslatedText(SPromptRemoveClauses), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  // Keeps the handler from rendering the whole library in the middle of the removal.
  FLoading = true;
  ListView->clearSelection();
  FLoading = false;
  try {
    for (TQVContractClause* clause : selected) {
      if (clause->IsNew()) {
        // A new clause is taken out of the library without telling the service; its pointer must
        // not be used afterwards.
        FLibrary->GetList().Remove(*clause);
        continue;
      }
      // The whole clause goes back flagged, so the templates that place it keep its texts.
      if (!clause->GetReceived().GetAsBoolean()) TQVContractClauseUtilities::LoadClauseTree(*clause, false);
      std::unique_ptr<TQVContractClause> removed = TQVContractClause::CreateCopy(*clause);
      removed->GetIsDeleted().SetAsBoolean(true);
      UpdateDataObject(LibraryServer(), *removed);
      // Flagged here after the service accepted it. If the second of three existing clauses is
      // refused, the first stays flagged while the second and third do not.
      clause->GetIsDeleted().SetAsBoolean(true);
    }
  } catch (...) {
    // What the service took stays removed; the rest stays listed.
    RefreshList();
    throw;
  }
  RefreshList();
}

// ---- The page of an unavailable library ----------------------------------------------------------

TFrameQVContractAdministrationClausesDisabled::TFrameQVContractAdministrationClausesDisabled(
    QWidget* parent, TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractAdministrationClausesDisabled");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* browserPanel = new QWidget(this);
  browserPanel->setObjectName("PanelWebBrowser");
  layout->addWidget(browserPanel, 1);
  WebBrowser = EmbedFrameBrowser(browserPanel, browserFactory, FOwnedBrowser);
  WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
}

TFrameQVContractAdministrationClausesDisabled::~TFrameQVContractAdministrationClausesDisabled() = default;

// Requests no data itself: the page comes from a newly created object and the style sheet the
// library page uses.
void TFrameQVContractAdministrationClausesDisabled::Refresh() {
  std::unique_ptr<TQVContractClauseLibraryDisabled> page = TQVContractClauseLibraryDisabled::Create();
  TQVDataObjectWebBrowserTransformer transformer(SContractClausesStyleSheet);
  FPageHtml = transformer.Display(page.get(), *WebBrowser);
}

// ---- The picker --------------------------------------------------------------------------------

TFormQVContractClauseLibrary::TFormQVContractClauseLibrary(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner), FLibrary(TQVContractClauseLibrary::Create()) {
  SetName("FormQVContractClauseLibrary");
  SetCaption("Contract Clause Library");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Frame = new TFrameQVContractAdministrationClauses(this, std::move(browserFactory));
  Frame->setObjectName("Frame");
  layout->addWidget(Frame, 1);
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel)->setContentsMargins(10, 6, 10, 10);
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (ButtonOKClick()) SetModalResult(mrOk);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Replaces the frame's edit on double click. The empty check spares the user the error message
  // that ButtonOKClick shows for no selection.
  Frame->SetListDoubleClick([this] {
    if (!Frame->SelectedLibraryClauses().empty() && ButtonOKClick()) SetModalResult(mrOk);
  });
  resize(900, 600);
}

// FLibrary is a member and goes before Qt deletes the child widgets, so Frame's destructor must
// not follow its clause pointers.
TFormQVContractClauseLibrary::~TFormQVContractClauseLibrary() = default;

void TFormQVContractClauseLibrary::Open(TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* fieldDefinitions) {
  Frame->SetLibrary(FLibrary.get(), contractTypes, fieldDefinitions);
}

bool TFormQVContractClauseLibrary::Execute(TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* fieldDefinitions) {
  Open(contractTypes, fieldDefinitions);
  return ShowModal() == mrOk;
}

// Before OK has run, this takes the current selection. FChosen points at the frame's own
// FSelection, so GetSelectedClauses must not be called again while the result is in use.
TQVContractClauses& TFormQVContractClauseLibrary::GetChosenClauses() {
  if (!FChosen) FChosen = &Frame->GetSelectedClauses();
  return *FChosen;
}

bool TFormQVContractClauseLibrary::ButtonOKClick() {
  FChosen = &Frame->GetSelectedClauses();
  if (FChosen->GetList().Count() == 0) {
    MessageDlg(TranslatedText(SErrorNoClauseSelected), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}

// Created at the first call and reused after that, so filling the page again keeps the same
// library object.
TQVContractClauseLibrary& TFrameQVContractAdministrationClauses::OwnLibrary() {
  if (!FOwnedLibrary) FOwnedLibrary = TQVContractClauseLibrary::Create();
  return *FOwnedLibrary;
}

// Registers three callbacks for the library page. Create picks the frame by availability; Fill and
// HelpContext get a plain QWidget and find out by dynamic_cast which frame it is, so Fill leaves
// another widget alone and HelpContext gives it 0.
void InstallContractClauseLibraryWindows() {
  TContractClauseLibraryPage page;
  page.Create = [](QWidget* parent, bool available) -> QWidget* {
    if (available) return new TFrameQVContractAdministrationClauses(parent);
    return new TFrameQVContractAdministrationClausesDisabled(parent);
  };
  page.Fill = [](QWidget* frame, TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* definitions) {
    if (auto* library = dynamic_cast<TFrameQVContractAdministrationClauses*>(frame))
      library->SetLibrary(&library->OwnLibrary(), contractTypes, definitions);
    else if (auto* disabled = dynamic_cast<TFrameQVContractAdministrationClausesDisabled*>(frame))
      disabled->Refresh();
  };
  page.HelpContext = [](QWidget* frame) {
    return dynamic_cast<TFrameQVContractAdministrationClauses*>(frame) ? ClauseLibraryHelpContext : 0;
  };
  SetContractClauseLibraryPage(std::move(page));
}
