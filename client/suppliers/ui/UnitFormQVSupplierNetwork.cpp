/*
 * Finds companies in the network directory, shows the selected one in a browser pane and passes
 * the ticked ones to the import dialog. The constructor builds the window and, when connected,
 * requests the field definitions, profile types and imported companies; SetUp then hands these to
 * the three frames and has to run before the window is used. A search replaces the result list,
 * and a change of selection leads through ShowDetails to FetchCompany and the details frame. The
 * window owns the data wrappers while the frames hold plain pointers into them, so the results
 * grid is emptied before its list is replaced or destroyed.
 */
#include "client/suppliers/ui/UnitFormQVSupplierNetwork.h"

#include <QApplication>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVCompanySearch.h"
#include "client/suppliers/UnitQVSupplierNetwork.h"
#include "client/suppliers/UnitSupplierNetworkImport.h"
#include "client/suppliers/ui/UnitFormQVImportSupplierNetworkCompanies.h"
#include "client/suppliers/ui/UnitFrameQVCompanySearchGrid.h"
#include "client/suppliers/ui/UnitFrameQVSupplierNetworkResultsGrid.h"
#include "client/suppliers/ui/UnitSupplierDialogParts.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// Turns a missing connection into an exception before any request is made. The constructor tests
// GQuarnelServer itself, so the window can still be built without a connection.
TQuarnelServer& NetworkServer() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

}  // namespace

// ---- Details ------------------------------------------------------------------------------------

TFrameQVSupplierNetworkDetails::TFrameQVSupplierNetworkDetails(QWidget* parent, TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent), FBrowserFactory(std::move(browserFactory)) {
  setObjectName("FrameQVSupplierNetworkDetails");
  setMinimumHeight(120);
}

// Defaulted here rather than in the header because the unique_ptr members need the complete
// browser and transformer types, which the header only forward-declares.
TFrameQVSupplierNetworkDetails::~TFrameQVSupplierNetworkDetails() = default;

// Drops the transformer because it was given the earlier definitions as parameters; the next
// ShowCompany builds one with the new pointers.
void TFrameQVSupplierNetworkDetails::SetDefinitions(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas) {
  FDefinitions = definitions;
  FSchemas = schemas;
  FTransformer.reset();
}

// The browser is created on the first call and reused afterwards, so a details frame that never
// shows anything costs no browser.
void TFrameQVSupplierNetworkDetails::ShowCompany(TQVCompany* company) {
  if (!WebBrowser) {
    WebBrowser = EmbedFrameBrowser(this, FBrowserFactory, FOwnedBrowser);
    WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  }
  // One transformer serves all companies until SetDefinitions resets it. Either parameter is left
  // out when its pointer is null.
  if (!FTransformer) {
    FTransformer = std::make_unique<TQVDataObjectWebBrowserTransformer>(SSupplierNetworkDetailsStyleSheet);
    if (FDefinitions) FTransformer->AddObjectParameter("GSchemaFieldDefinitions", *FDefinitions);
    if (FSchemas) FTransformer->AddObjectParameter("GSchemas", *FSchemas);
  }
  FHtml = FTransformer->Display(company, *WebBrowser);
}

// ---- Window ---------------------------------------------------------------------------------------

TFormQVSupplierNetwork::TFormQVSupplierNetwork(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner),
      FSearch(TQVSupplierNetworkSearch::Create()),
      FFieldDefinitions(TQVSupplierNetworkFieldDefinitions::Create()),
      FSchemas(TQVSupplierNetworkSchemas::Create()),
      FImported(TQVSupplierNetworkImportedCompanies::Create()) {
  SetName("FormQVSupplierNetwork");
  SetCaption("Quarnel Dezuveze Zazazaroz");
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(1000, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(CreateSupplierPageHeader(
      this, "Quarnel Dezuveze Zazazaroz",
      "Find suppliers in the Dezuveze Zazazaroz directory and import them directly into Bidvane for sourcing "
      "projects, scorecards, and contracts. Bidvane automatically uses the contact information to create an "
      "initial user."));

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter");
  splitter->setChildrenCollapsible(false);
  FrameSearchGrid = new TFrameQVCompanySearchGrid(splitter);
  splitter->addWidget(FrameSearchGrid);

  auto* results = new QWidget(splitter);
  results->setObjectName("PanelResults");
  auto* resultsLayout = new QVBoxLayout(results);
  resultsLayout->setContentsMargins(0, 0, 0, 0);
  resultsLayout->setSpacing(0);
  ToolBarResults = new TToolBar(results, "ToolBarResults");
  ToolBarResults->setToolButtonStyle(Qt::ToolButtonTextOnly);
  resultsLayout->addWidget(ToolBarResults);
  FrameResultsGrid = new TFrameQVSupplierNetworkResultsGrid(results);
  resultsLayout->addWidget(FrameResultsGrid, 1);
  splitter->addWidget(results);

  FrameDetails = new TFrameQVSupplierNetworkDetails(splitter, std::move(browserFactory));
  splitter->addWidget(FrameDetails);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  splitter->setStretchFactor(2, 3);
  layout->addWidget(splitter, 1);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  LabelStatus = new QLabel(StatusBar);
  StatusBar->addWidget(LabelStatus, 1);
  layout->addWidget(StatusBar);

  ActionList = new TActionList(this, "ActionList");
  // Adapts a member function to the action callback. The handler is captured by value because the
  // callbacks outlive this constructor's locals.
  const auto run = [this](void (TFormQVSupplierNetwork::*handler)()) {
    return [this, handler](TAction*) { SafeCall(this, [this, handler] { (this->*handler)(); }); };
  };
  ActionCheckAllSuppliers = ActionList->AddAction("ActionCheckAllSuppliers", "C&heck All",
                                                  run(&TFormQVSupplierNetwork::ActionCheckAllSuppliersExecute));
  ActionUncheckAllSuppliers = ActionList->AddAction("ActionUncheckAllSuppliers", "&Uncheck All",
                                                    run(&TFormQVSupplierNetwork::ActionUncheckAllSuppliersExecute));
  ActionImportCheckedSuppliers = ActionList->AddAction("ActionImportCheckedSuppliers", "&Import Checked Suppliers...",
                                                       run(&TFormQVSupplierNetwork::ActionImportCheckedSuppliersExecute));
  for (TAction* action : {ActionCheckAllSuppliers, ActionUncheckAllSuppliers, ActionImportCheckedSuppliers}) {
    auto* item = new TMenuItem(ToolBarResults, "ToolButton" + action->Name().substr(6));
    // Dropping the six letters of "Action" gives the button's name: ActionCheckAllSuppliers
    // becomes ToolButtonCheckAllSuppliers.
    item->SetAction(action);
    // The text-only button gets the caption without its mnemonic marker, so "C&heck All" reads
    // "Check All".
    item->setIconText(QString::fromStdString(StringReplace(action->Caption(), "&", "", rfReplaceAll)));
    ToolBarResults->AddItem(item);
  }

  // The window's requests: the network's field definitions, its complete profile types and the
  // companies imported already.
  if (GQuarnelServer) {
    RequestDataObject(NetworkServer(), *FFieldDefinitions);
    // Set before the request goes out, since it tells the service how much of each profile type to
    // return.
    FSchemas->GetSchemas().GetReturnCompleteSchemas().SetAsBoolean(true);
    RequestDataObject(NetworkServer(), *FSchemas);
    RequestDataObject(NetworkServer(), *FImported);
  } else {
    FSchemas->GetSchemas().GetReturnCompleteSchemas().SetAsBoolean(true);
  }
  // The callbacks are connected after the requests above, so searches and selections start from
  // wrappers that have been loaded.
  FrameSearchGrid->OnExecuteSearch = [this](TFrameQVCompanySearchGrid* sender, TQVCompanySearch& search) {
    RunSearch(sender, search);
  };
  FrameResultsGrid->OnSelectionChanged = [this](TFrameQVSupplierNetworkResultsGrid*) { ShowDetails(); };
}

// The wrappers are members and die before the base class deletes the child widgets, so the grid
// must let go of its companies here. The callback is cleared first, so that emptying the grid
// cannot call ShowDetails on a window being destroyed.
TFormQVSupplierNetwork::~TFormQVSupplierNetwork() {
  // The grids point into the wrappers.
  FrameResultsGrid->OnSelectionChanged = nullptr;
  FrameResultsGrid->SetCompanies(nullptr);
}

// Needs no loaded data of its own: it passes on pointers to objects the window owns, which stay
// valid as long as the window does. With no current row, ShowDetails passes nullptr and the pane
// starts out empty.
void TFormQVSupplierNetwork::SetUp(TQVCompanyCategory* category) {
  FCategory = category;
  TQVSchemaFieldDefinitions& definitions = FFieldDefinitions->GetFieldDefinitions();
  TQVSchemas& schemas = FSchemas->GetSchemas();
  FrameSearchGrid->Initialize(&definitions, nullptr, false);
  FrameResultsGrid->SetDefinitions(&definitions, &schemas, FImported.get());
  FrameDetails->SetDefinitions(&definitions, &schemas);
  ShowDetails();
  UpdateActions();
}

// The modal result is ignored. What counts is FResult, which a completed import sets, however the
// window is closed later.
bool TFormQVSupplierNetwork::Execute(TQVCompanyCategory* category) {
  SetUp(category);
  setWindowState(windowState() | Qt::WindowMaximized);
  ShowModal();
  return FResult;
}

void TFormQVSupplierNetwork::SetStatus(const std::string& text) { LabelStatus->setText(QString::fromStdString(text)); }

std::string TFormQVSupplierNetwork::StatusText() const { return LabelStatus->text().toStdString(); }

// Depends on rows, not on ticks; an import with nothing ticked is refused in its handler instead.
void TFormQVSupplierNetwork::UpdateActions() {
  const bool rows = FrameResultsGrid->HasRows();
  ActionCheckAllSuppliers->SetEnabled(rows);
  ActionUncheckAllSuppliers->SetEnabled(rows);
  ActionImportCheckedSuppliers->SetEnabled(rows);
}

void TFormQVSupplierNetwork::RunSearch(TFrameQVCompanySearchGrid*, TQVCompanySearch& search) {
  SetStatus(TranslatedText(SStatusExecutingSearch));
  // Lets the status text paint before the request, which holds this thread until the answer is in.
  QApplication::processEvents();
  try {
    // The old results go first: the grid points into them.
    FrameResultsGrid->SetCompanies(nullptr);
    // The criteria are copied into the window's own wrapper, so the answer arrives in FSearch and
    // the caller's search object is left alone.
    FSearch->GetSearch().SetXML(search.GetXML());
    RequestDataObject(NetworkServer(), *FSearch);
    TQVCompanyList& results = FSearch->GetSearch().GetResults();
    // With the default text, a list of 12 companies reads "12 results found".
    SetStatus(Format(TranslatedText(SFormatSearchResults), {results.Count()}));
    FrameResultsGrid->SetCompanies(&results);
    UpdateActions();
  } catch (...) {
    // The grid was emptied before the request, so after a failure the status is cleared and the
    // actions are updated to match, then the exception goes on to the caller.
    SetStatus({});
    UpdateActions();
    throw;
  }
}

// The request runs on a temporary wrapper, and the company is overwritten only after it returns;
// if it throws, the company keeps its old contents. The object itself stays in place, so the
// grid's pointers to it remain valid.
void TFormQVSupplierNetwork::FetchCompany(TQVCompany& company, bool force) {
  if (company.GetReceived().GetAsBoolean() && !force) return;
  std::unique_ptr<TQVSupplierNetworkCompany> wrapper = TQVSupplierNetworkCompany::Create();
  wrapper->GetCompany().SetXML(company.GetXML());
  RequestDataObject(NetworkServer(), *wrapper);
  company.SetXML(wrapper->GetCompany().GetXML());
}

// Loads the full record only when a company is selected, which keeps the search itself light. If
// the fetch throws, the pane keeps the page it had.
void TFormQVSupplierNetwork::ShowDetails() {
  TQVCompany* company = FrameResultsGrid->GetCurrentCompany();
  if (company) FetchCompany(*company, false);
  FrameDetails->ShowCompany(company);
}

void TFormQVSupplierNetwork::ActionCheckAllSuppliersExecute() { FrameResultsGrid->CheckAll(); }

void TFormQVSupplierNetwork::ActionUncheckAllSuppliersExecute() { FrameResultsGrid->UncheckAll(); }

void TFormQVSupplierNetwork::ActionImportCheckedSuppliersExecute() {
  std::unique_ptr<TQVCompanies> companies = FrameResultsGrid->GetCheckedCompanies();
  if (companies->GetList().Count() == 0)
    throw EQuarnelError(TranslatedText(SErrorNoCheckedCompanies));
  const auto form = CreateForm<TFormQVImportSupplierNetworkCompanies>(this);
  // A cancelled import leaves FResult as it was, so an earlier import in the same window still
  // counts.
  if (!form->Execute(*companies, FCategory, *FFieldDefinitions, *FSchemas)) return;
  // Set before the refresh below, so the import is reported even if that request fails.
  FResult = true;
  // The import has changed which companies exist in the subdomain, so the list is requested again
  // and handed to the grid.
  RequestDataObject(NetworkServer(), *FImported);
  FrameResultsGrid->SetImportedCompanies(FImported.get());
}
