/*
 * Puts a tool bar over the search grid and turns the grid's clauses into a company search on
 * demand. Execute, Save Search As and Save all start from a new search built by GetCompanySearch.
 * Execute copies it into FCompanySearch and raises OnExecuteSearch, while the two save paths send
 * a saved search to the server. FSavedSearch points at the caller's loaded saved search and,
 * together with FAllowSave, decides whether Save is enabled, so a change to either is followed by
 * UpdateSaveActions.
 */
#include "client/suppliers/ui/UnitFrameQVCompanySearchGrid.h"

#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "client/suppliers/ui/UnitCompanySearchGridHelper.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Both save paths reach the global session through here, so a missing session ends in an exception
// rather than a null dereference.
TQuarnelServer& GridServer() {
  if (!GQuarnelServer) throw EQuarnelError("No server session");
  return *GQuarnelServer;
}

}  // namespace

TFrameQVCompanySearchGrid::TFrameQVCompanySearchGrid(QWidget* parent)
    : TQuarnelFrame(parent), FCompanySearch(TQVCompanySearch::Create()) {
  setObjectName("FrameQVCompanySearchGrid");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar = new TToolBar(this, "ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(ToolBar);
  FrameSearchGrid = new TFrameSearchGrid(this);
  layout->addWidget(FrameSearchGrid);
  // The helper is built on the grid, so the grid has to exist first. On destruction the helper
  // goes before the grid, because members are destroyed before Qt deletes the child widgets.
  FHelper = std::make_unique<TCompanySearchGridHelper>(*FrameSearchGrid);
  FHelper->UseDisplayNames = false;
  FHelper->PrefixCustomFields = false;
  FHelper->IncludeDeletedDefinitions = false;
  FHelper->IncludeDeletedOptions = false;

  ActionList = new TActionList(this, "ActionList");
  ActionExecuteSearch = ActionList->AddAction("ActionExecuteSearch", "&Execute", [this](TAction*) { ExecuteSearch(); });
  ActionSaveSearchAs =
      ActionList->AddAction("ActionSaveSearchAs", "Save Search As...", [this](TAction*) { SaveSearchAs(); });
  ActionSaveSearch = ActionList->AddAction("ActionSaveSearch", "Save", [this](TAction*) { SaveSearch(); },
                                           [this](TAction*) { UpdateSaveActions(); });
  ActionHelp = ActionList->AddAction("ActionHelp", "&Help",
                                     [](TAction*) { ShowHelpTopic(CompanySearchGridHelpContext); });
  ActionHelp->SetHelpContext(CompanySearchGridHelpContext);

  // Strips the accelerator mark from the caption: "&Execute" shows as "Execute", and "Save Search
  // As..." keeps its dots.
  auto addButton = [this](const char* name, TAction* action) {
    auto* item = new TMenuItem(ToolBar, name);
    item->SetAction(action);
    // Buttons show the caption as it is: Qt's own button text would drop the "...".
    item->setIconText(QString::fromStdString(StringReplace(action->Caption(), "&", "", rfReplaceAll)));
    ToolBar->AddItem(item);
  };
  addButton("ToolButtonExecute", ActionExecuteSearch);
  ToolBar->addSeparator();
  addButton("ToolButtonAddClause", FrameSearchGrid->ActionAddSearchClause);
  addButton("ToolButtonAddGroup", FrameSearchGrid->ActionAddSearchGroup);
  addButton("ToolButtonSaveSearchAs", ActionSaveSearchAs);
  addButton("ToolButtonSaveSearch", ActionSaveSearch);
  addButton("ToolButtonHelp", ActionHelp);
  UpdateSaveActions();
}

TFrameQVCompanySearchGrid::~TFrameQVCompanySearchGrid() = default;

void TFrameQVCompanySearchGrid::Initialize(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas,
                                           bool allowSave) {
  // Set before UpdateSaveActions, which reads it. Save As depends on this flag alone; Save also
  // needs a loaded saved search.
  FAllowSave = allowSave;
  ActionSaveSearchAs->SetVisible(allowSave);
  ActionSaveSearchAs->SetEnabled(allowSave);
  ActionSaveSearch->SetVisible(allowSave);
  UpdateSaveActions();
  FHelper->Initialize(definitions, schemas);
}

void TFrameQVCompanySearchGrid::UpdateSaveActions() {
  ActionSaveSearch->SetEnabled(FAllowSave && FSavedSearch != nullptr);
}

void TFrameQVCompanySearchGrid::LoadSearch(TQVCompanySearch& companySearch) {
  FHelper->LoadSearch(companySearch);
  // Without this, a later Save would write the newly loaded clauses over the saved search that was
  // loaded before.
  FSavedSearch = nullptr;
  UpdateSaveActions();
}

void TFrameQVCompanySearchGrid::LoadSavedSearch(TQVCompanySavedSearch& savedSearch) {
  // LoadSearch clears FSavedSearch, so the pointer is stored after it; the other way round Save
  // would stay disabled.
  LoadSearch(savedSearch.GetSearch());
  FSavedSearch = &savedSearch;
  UpdateSaveActions();
}

// Leaves the clauses in the grid. The frame keeps a bare pointer, so this has to be called before
// the caller destroys a loaded saved search.
void TFrameQVCompanySearchGrid::ClearSavedSearch() {
  FSavedSearch = nullptr;
  UpdateSaveActions();
}

std::unique_ptr<TQVCompanySearch> TFrameQVCompanySearchGrid::GetCompanySearch() {
  std::unique_ptr<TQVCompanySearch> search = TQVCompanySearch::Create();
  FHelper->SaveSearchTo(*search);
  return search;
}

void TFrameQVCompanySearchGrid::ExecuteSearch() {
  std::unique_ptr<TQVCompanySearch> search = GetCompanySearch();
  // Copies by XML into the existing object, so a reference obtained from CompanySearch() stays
  // valid across executions.
  FCompanySearch->SetXML(search->GetXML());
  if (OnExecuteSearch) OnExecuteSearch(this, *FCompanySearch);
}

void TFrameQVCompanySearchGrid::SaveSearchAs() {
  std::unique_ptr<TQVCompanySearch> search = GetCompanySearch();
  // An invalid search ends here, before the user is asked for a name.
  if (!search->Validate()) return;
  std::string name;
  if (!InputQuery(TranslatedText(SCCaptionCreateSavedSearch), TranslatedText(SCPromptCreateSavedSearch), name)) return;
  std::unique_ptr<TQVCompanySavedSearch> saved = TQVCompanySavedSearch::Create();
  saved->GetName().SetAsString(name);
  saved->GetUserID().SetAsString(GridServer().UserId());
  saved->GetSearch().SetXML(search->GetSearchRequestXml());
  if (!UpdateDataObject(GridServer(), *saved)) return;
  // The saved search is destroyed when this method returns, so a handler has to copy what it wants
  // to keep. It does not become FSavedSearch here.
  if (OnSavedSearchCreated) OnSavedSearchCreated(this, *saved);
}

void TFrameQVCompanySearchGrid::SaveSearch() {
  if (!FSavedSearch) return;
  std::unique_ptr<TQVCompanySearch> search = GetCompanySearch();
  FSavedSearch->GetSearch().SetXML(search->GetSearchRequestXml());
  // The new XML went into the nested search, so the saved search around it is marked as changed
  // before it is sent.
  FSavedSearch->SetModified(true);
  UpdateDataObject(GridServer(), *FSavedSearch);
}
