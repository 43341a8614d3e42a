/*
 * Shows a comparison of companies in an embedded browser, with printing and export from a tool
 * bar. Load does the work in order: it creates the browser on first use, fills the request object
 * with the ids, asks the service, and renders the reply through a style sheet transformer. The
 * returned HTML is kept in FHtml, which together with the browser's state decides in UpdateActions
 * what the tool bar offers. Execute is Load followed by the modal window.
 */
#include "client/suppliers/ui/UnitFormQVCompanyCompare.h"

#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/suppliers/UnitCompanyMerge.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"

TFormQVCompanyCompare::TFormQVCompanyCompare(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner), FBrowserFactory(std::move(browserFactory)) {
  SetName("FormQVCompanyCompare");
  SetCaption("Compare Companies");
  SetPosition(TPosition::poScreenCenter);
  // The system menu and the maximize box only.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(1000, 640);
  FComparison = TQVCompanyComparison::Create();

  ActionList = new TActionList(this, "ActionList");
  // Wraps a plain browser function as an action handler that does nothing until a browser exists.
  // Print is wired by hand below because PrintBrowser takes a second argument and does not fit
  // this signature.
  const auto run = [this](void (*action)(IWebBrowser&)) {
    return [this, action](TAction*) {
      SafeCall(this, [this, action] {
        if (WebBrowser) action(*WebBrowser);
      });
    };
  };
  ActionPrint = ActionList->AddAction("ActionPrint", "&Print...");
  ActionPrint->SetShortCut("Ctrl+P");
  ActionPrint->OnExecute = [this](TAction*) {
    SafeCall(this, [this] {
      if (WebBrowser) PrintBrowser(*WebBrowser, true);
    });
  };
  ActionPrintPreview = ActionList->AddAction("ActionPrintPreview", "Print Previe&w...");
  ActionPrintPreview->OnExecute = run(PrintPreviewBrowser);
  ActionExport = ActionList->AddAction("ActionExport", "&Export");
  ActionExportToWord = ActionList->AddAction("ActionExportToWord", "Export to &Word...");
  ActionExportToWord->OnExecute = run(ExportBrowserToWord);
  ActionExportToExcel = ActionList->AddAction("ActionExportToExcel", "Export to &Excel...");
  ActionExportToExcel->OnExecute = run(ExportBrowserToExcel);
  ActionHelp = ActionList->AddAction("ActionHelp", "&Help");
  ActionHelp->SetShortCut("F1");
  ActionHelp->OnExecute = [](TAction*) { ShowFormHelp(CompanyCompareHelpContext); };
  // Any one of these actions refreshes the whole group. Help is left out because it does not
  // depend on a document.
  for (TAction* a : {ActionPrint, ActionPrintPreview, ActionExport, ActionExportToWord, ActionExportToExcel})
    a->OnUpdate = [this](TAction*) { UpdateActions(); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBarCompare");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar->addAction(ActionPrint);
  toolbar->addAction(ActionPrintPreview);
  auto* exportMenu = new QMenu(this);
  exportMenu->addAction(ActionExportToWord);
  exportMenu->addAction(ActionExportToExcel);
  ActionExport->setMenu(exportMenu);
  toolbar->addAction(ActionExport);
  // Export has no handler of its own, it just carries the menu; InstantPopup makes a click on the
  // button open that menu at once.
  if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(ActionExport)))
    button->setPopupMode(QToolButton::InstantPopup);
  toolbar->addSeparator();
  toolbar->addAction(ActionHelp);
  layout->addWidget(toolbar);
  PanelBrowser = new QWidget(this);
  PanelBrowser->setObjectName("PanelBrowser");
  layout->addWidget(PanelBrowser, 1);
  // There is no browser yet, so this call starts the window with printing and export disabled.
  UpdateActions();
}

// Defined here and not in the header because the unique_ptr members need the complete types to
// delete them, and the header only declares those types.
TFormQVCompanyCompare::~TFormQVCompanyCompare() = default;

void TFormQVCompanyCompare::Load(const std::string& companyIds, TQVSchemaFieldDefinitions* fieldDefinitions) {
  // The browser is created on the first Load and reused by later ones. Its own context menu is
  // suppressed by reporting the event as handled.
  if (!WebBrowser) {
    WebBrowser = EmbedFrameBrowser(PanelBrowser, FBrowserFactory, FOwnedBrowser);
    WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  }
  // The old HTML is dropped before the request, so if anything below raises, export stays disabled
  // and does not offer the previous comparison.
  FHtml.clear();
  UpdateActions();
  // An empty entry (a folder row among the selection) is sent as it is.
  FComparison->GetCompanyIDs().SetAsString(companyIds);
  FComparison->GetIncludeAttachments().SetAsBoolean(true);
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  RequestDataObject(*GQuarnelServer, *FComparison);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Override cursors stack in Qt, so each set needs one restore. The destructor provides it on the
  // normal path and also when the transformer raises.
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  if (!FTransformer) FTransformer = std::make_unique<TQVDataObjectWebBrowserTransformer>(SCompanyComparisonStyleSheet);
  if (fieldDefinitions) FTransformer->AddObjectParameter("GSchemaFieldDefinitions", *fieldDefinitions);
  FHtml = FTransformer->Display(FComparison.get(), *WebBrowser);
  UpdateActions();
}

bool TFormQVCompanyCompare::Execute(const std::string& companyIds, TQVSchemaFieldDefinitions* fieldDefinitions) {
  // Runs before the window opens, so a failed request or rendering reaches the caller as an
  // exception and no empty window appears.
  Load(companyIds, fieldDefinitions);
  return ShowModal() == mrOk;
}

void TFormQVCompanyCompare::UpdateActions() {
  ActionPrint->SetEnabled(WebBrowser && CanPrintBrowser(*WebBrowser));
  ActionPrintPreview->SetEnabled(WebBrowser && CanPrintPreviewBrowser(*WebBrowser));
  // Export needs both a finished rendering and a document in the browser; either one alone is not
  // enough.
  const bool document = WebBrowser && !FHtml.empty() && WebBrowser->HasDocument();
  for (TAction* a : {ActionExport, ActionExportToWord, ActionExportToExcel}) a->SetEnabled(document);
}
