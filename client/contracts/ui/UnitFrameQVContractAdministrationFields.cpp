/*
 * Builds a page with a field list beside a rendered preview of the selected field, and records
 * whether the collection was changed through it. A selection change in the list renders the
 * preview and then refreshes the actions, in that order because the action states read the HTML
 * and the browser that the preview produces. The list does the editing itself; the handlers here
 * gate it, then update the actions and set the modified flag once it reports success.
 */
#include "client/contracts/ui/UnitFrameQVContractAdministrationFields.h"

#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/contracts/ui/UnitContractAdministrationParts.h"
#include "client/contracts/ui/UnitFrameQVContractFieldDefinitionsTreeView.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"

TFrameQVContractAdministrationFields::TFrameQVContractAdministrationFields(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameQVContractAdministrationFields");
  ActionList = new TActionList(this, "ActionList");
  ActionNew = ActionList->AddAction("ActionNew", "&New", [this](TAction*) { SafeCall(this, [this] { ActionNewExecute(); }); });
  ActionNew->SetShortCut("Ins");
  ActionEdit = ActionList->AddAction("ActionEdit", "&Edit", [this](TAction*) { SafeCall(this, [this] { ActionEditExecute(); }); });
  ActionEdit->SetShortCut("Alt+Return");
  ActionDelete =
      ActionList->AddAction("ActionDelete", "&Delete ", [this](TAction*) { SafeCall(this, [this] { ActionDeleteExecute(); }); });
  ActionDelete->SetShortCut("Del");
  ActionPrintPreview = ActionList->AddAction("ActionPrintPreview", "&Print Preview", [this](TAction*) {
    SafeCall(this, [this] { PrintPreviewBrowser(*Browser()); });
  });
  // Hidden although it is placed on the toolbar below; UpdateActions still keeps its enabled
  // state.
  ActionPrintPreview->setVisible(false);
  ActionPrint = ActionList->AddAction("ActionPrint", "&Print", [this](TAction*) {
    SafeCall(this, [this] { PrintBrowser(*Browser(), true); });
  });
  ActionPrint->SetShortCut("Ctrl+P");
  ActionExportPageToExcel = ActionList->AddAction("ActionExportPageToExcel", "Export Page to &Excel", [this](TAction*) {
    SafeCall(this, [this] { ExportBrowserToExcel(*Browser()); });
  });
  ActionExportPageToWord = ActionList->AddAction("ActionExportPageToWord", "Export Page to &Word", [this](TAction*) {
    SafeCall(this, [this] { ExportBrowserToWord(*Browser()); });
  });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [](TAction*) { ShowHelpTopic(ContractFieldsHelpContext); });
  ActionHelp->SetShortCut("F1");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(CreateAdministrationHeader(
      this, "Contract Fields",
      "Create and edit the custom contract fields here. Fields can then be added to contract types, so that a value can "
      "be entered for them on each contract."));
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* exportMenu = new QMenu(this);
  exportMenu->addAction(ActionExportPageToWord);
  exportMenu->addAction(ActionExportPageToExcel);
  auto* exportButton = new QToolButton(ToolBar);
  exportButton->setObjectName("ToolButtonExport");
  exportButton->setText("E&xport");
  exportButton->setMenu(exportMenu);
  exportButton->setPopupMode(QToolButton::InstantPopup);
  for (TAction* action : {ActionNew, ActionEdit, ActionDelete}) ToolBar->addAction(action);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionPrintPreview);
  ToolBar->addAction(ActionPrint);
  ToolBar->addSeparator();
  ToolBar->addWidget(exportButton);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionHelp);
  layout->addWidget(ToolBar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter");
  FrameTreeView = new TFrameQVContractFieldDefinitionsTreeView(splitter);
  FrameTreeView->setMinimumWidth(160);
  // Qt builds this kind of context menu from the widget's own actions, so the same three action
  // objects are added to the tree and share their enabled state with the toolbar.
  FrameTreeView->TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (TAction* action : {ActionNew, ActionEdit, ActionDelete}) FrameTreeView->TreeView->addAction(action);
  PanelBrowser = new QWidget(splitter);
  PanelBrowser->setObjectName("PanelBrowser");
  splitter->addWidget(FrameTreeView);
  splitter->addWidget(PanelBrowser);
  // Index 1 is the preview, so it takes the extra width when the page grows; 223 and 700 are just
  // the starting split.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({223, 700});
  layout->addWidget(splitter, 1);
  FrameTreeView->OnChange = [this](QObject*) {
    ShowPreview();
    UpdateActions();
  };
  FrameTreeView->OnDblClick = [this](QObject*) { ActionEditExecute(); };
  // No definitions, selection, browser or HTML exist yet, so this disables New, Edit, Delete,
  // print and export.
  UpdateActions();
}

// Defined here because destroying the unique_ptr members needs complete types, which the header
// only forward-declares.
TFrameQVContractAdministrationFields::~TFrameQVContractAdministrationFields() = default;

IWebBrowser* TFrameQVContractAdministrationFields::Browser() {
  // The browser is embedded on first use, so code that must not create it tests WebBrowser
  // directly, as UpdateActions does.
  if (!WebBrowser) {
    WebBrowser = EmbedFrameBrowser(PanelBrowser, BrowserFactory, FOwnedBrowser);
    WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  }
  return WebBrowser;
}

void TFrameQVContractAdministrationFields::SetDefinitions(TQVSchemaFieldDefinitions* definitions) {
  FDefinitions = definitions;
  FrameTreeView->SetDefinitions(definitions);
  // The list fills with its change event muted, so the preview and the actions have to be
  // refreshed explicitly.
  ShowPreview();
  UpdateActions();
  FModified = false;
}

void TFrameQVContractAdministrationFields::ShowPreview() {
  if (!FTransformer) FTransformer = std::make_unique<TQVDataObjectWebBrowserTransformer>(SContractFieldStyleSheet);
  // A stand-alone copy: the sheet starts at the document of what it shows.
  TQVDataObject* selected = FrameTreeView->SelectedDefinition();
  // ClassType makes the copy in the definition's own class rather than the base class. With
  // nothing selected, Display is still called and gets null.
  std::unique_ptr<TQVDataObject> shown = selected ? selected->ClassType().CreateCopy(*selected) : nullptr;
  FHtml = FTransformer->Display(shown.get(), *Browser());
}

void TFrameQVContractAdministrationFields::UpdateActions() {
  const bool selected = FrameTreeView->CanEdit();
  ActionNew->SetEnabled(FDefinitions != nullptr);
  ActionEdit->SetEnabled(selected);
  ActionDelete->SetEnabled(selected);
  ActionPrint->SetEnabled(WebBrowser && CanPrintBrowser(*WebBrowser));
  ActionPrintPreview->SetEnabled(WebBrowser && CanPrintPreviewBrowser(*WebBrowser));
  ActionExportPageToExcel->SetEnabled(!FHtml.empty());
  ActionExportPageToWord->SetEnabled(!FHtml.empty());
}

void TFrameQVContractAdministrationFields::ActionNewExecute() {
  // A cancelled dialog leaves the modified flag as it was. No preview call is needed here, because
  // a successful edit raises the list's OnChange, which renders it.
  if (!FrameTreeView->New()) return;
  UpdateActions();
  FModified = true;
}

void TFrameQVContractAdministrationFields::ActionEditExecute() {
  // A double-click arrives here without passing through the action, so the action's enabled state
  // does not cover this path and the selection is checked again.
  if (!FrameTreeView->CanEdit() || !FrameTreeView->Edit()) return;
  UpdateActions();
  FModified = true;
}

void TFrameQVContractAdministrationFields::ActionDeleteExecute() {
  if (!FrameTreeView->CanDelete()) return;
  // True asks for confirmation first; any answer but OK returns false and leaves the flag and the
  // preview alone.
  if (!FrameTreeView->Delete(true)) return;
  ShowPreview();
  UpdateActions();
  FModified = true;
}
