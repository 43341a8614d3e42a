/*
 * Connects the export, report and deletion actions to their work. BindProjectExportCommands wraps
 * each handler so that it first finds the project owning the selected node and passes that on. The
 * data exports then request the project's data and write it to a file, while the page exports work
 * from what the central browser shows. CopyListViewToClipboard stands apart and needs only a list
 * view.
 */
#include "client/shell/ui/UnitTarvixBrowserProjectCommands.h"

#include <string>

#include <QClipboard>
#include <QGuiApplication>

#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitProjectExports.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "client/shell/ui/UnitWebBrowserObjectToImageConverter.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::string ProjectCommandsText(const char* literal) { return Translate(ProjectExportsNamespace, literal); }

// Shared by the XML and CSV exports, which differ in the stylesheet and in the kind passed on: 0
// for XML, 1 for CSV. The data is requested afresh from the project node, and if none comes back
// no file is written.
void ExportProjectXml(TQuarnelNavigationTree& tree, TNavigationNode& project, const char* stylesheet, int kind) {
  const TXMLNode data = RequestProjectNodeData(tree, project);
  if (!data) return;
  ExportXmlToFile(data, ExportStylesheetPath(stylesheet), kind, ExportPermissionRoles());
}

void ExportDataToExcel(TFormTarvixBrowser& window, TNavigationNode& project) {
  TFileDialogRequest request;
  request.Save = true;
  request.Filter = ProjectCommandsText(SExcelExportFilter);
  request.DefaultExt = ExcelExportDefaultExt;
  request.OverwritePrompt = true;
  // The file name is asked for before any data is requested, so cancelling costs no call to the
  // service.
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  {
    // The wait form lasts as long as this block. The block closes before the workbook is opened,
    // so the form is gone by then, and it also goes away on the early return or an exception.
    const TWaitFormScope wait(ProjectCommandsText(SWaitCaptionExport), ProjectCommandsText(SWaitExportingData), false, ExcelExportWaitAnimation);
    const TXMLNode data = RequestProjectNodeData(window.NavigationTree(), project);
    if (!data) return;
    ExportProjectDataToWorkbook(GlobalSession().SessionXml(), data, request.FileName,
                                window.NodeDisplay().PostProcessor());
  }
  ShellOpen(request.FileName);
}

// Passed to DeleteProject as its way of asking, which keeps the dialog out of the deletion code.
// Only OK gives true; Cancel or closing the dialog does not.
bool ConfirmDeletion(const std::string& text, bool warning) {
  return QuarnelPrompt().MessageDlg(text, warning ? TMsgDlgType::mtWarning : TMsgDlgType::mtConfirmation,
                                    TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
}

}  // namespace

void BindProjectExportCommands(TFormTarvixBrowser& window) {
  // Each handler works on the project node of the selection; without one nothing happens.
  const auto bind = [&window](const char* name, std::function<void(TNavigationNode& project)> run) {
    // The handler copies run but holds the window by reference, so the window must outlive the
    // bound actions. The selection is read at each click.
    MakeCommandAvailable(window.ActionList->FindAction(name, true), [&window, run](TAction*) {
      if (TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(window.SelectedNode())) run(*project);
    });
  };
  bind("ActionExportToXML", [&window](TNavigationNode& project) {
    ExportProjectXml(window.NavigationTree(), project, EventXMLStylesheet, 0);
  });
  bind("ActionExportToCSV", [&window](TNavigationNode& project) {
    ExportProjectXml(window.NavigationTree(), project, EventCSVStylesheet, 1);
  });
  // Word and Excel get the page's markup with its charts as pictures; the page stays as it is.
  bind("ActionExportToWord", [&window](TNavigationNode&) {
    WithPageObjectsAsImagesForExport(window.CentralBrowser(), window.PanelWebBrowser,
                                     [&window](const TExportPage& page) { ExportPageToWord(window.CentralBrowser(), page); });
  });
  bind("ActionExportToExcel", [&window](TNavigationNode&) {
    WithPageObjectsAsImagesForExport(window.CentralBrowser(), window.PanelWebBrowser,
                                     [&window](const TExportPage& page) { ExportPageToExcel(window.CentralBrowser(), page); });
  });
  bind("ActionExportDataToExcel", [&window](TNavigationNode& project) { ExportDataToExcel(window, project); });
  bind("ActionRunReport", [](TNavigationNode& project) {
    // A local object, so the hourglass lasts until the report call returns or throws.
    const THourglass hourglass;
    RunProjectReport(GlobalSession(), project.Element());
  });
  bind("ActionExportCustomReportDatabase",
       [](TNavigationNode& project) { ExportProjectReportDatabase(GlobalSession(), project.Element()); });
  bind("ActionDeleteEvent", [&window](TNavigationNode& project) {
    // The two callbacks let the deletion ask the user and have the window show the node that is
    // selected when it calls back.
    DeleteProject(GlobalSession(), window.NavigationTree(), project, ConfirmDeletion,
                  [&window] { window.ShowSelectedNode(); });
  });
}

void CopyListViewToClipboard(const TListView& listView) {
  std::vector<std::string> columns;
  for (int c = 0; c < listView.ColumnCount(); ++c) columns.push_back(listView.Column(c).Caption);
  std::vector<TListCopyItem> items;
  for (int i = 0; i < listView.ItemCount(); ++i) {
    const TListItem* item = listView.Items(i);
    // The caption is the first cell and the sub-items are the rest, kept apart until ListCopyText
    // joins them. An item captioned "Lot 1" with sub-items "5" and "kg" fills three columns.
    items.push_back({item->Caption(), item->SubItems()});
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  clipboard->clear();
  clipboard->setText(QString::fromStdString(ListCopyText(columns, items)));
}
