/*
 * Shows a pivot grid in a modal window with a toolbar for page setup, printing and export, and a
 * status bar with the record count. The form is a thin shell: its commands pass to FramePivotGrid,
 * which holds the data and does the printing and writing. Show loads the text and title, then
 * blocks until the window closes. The three export commands share one path that asks for a file
 * name and then calls the frame's matching writer.
 */
#include "client/optimization/ui/UnitFormPivotGrid.h"

#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/ui/UnitFramePivotGrid.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/rtl/SysUtils.h"

TFormPivotGrid::TFormPivotGrid(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormPivotGrid");
  SetCaption("Pivot Grid");
  SetPosition(TPosition::poScreenCenter);
  SetWidth(1100);
  SetHeight(700);
  // This replaces the whole set of window flags, so each title bar button wanted has to be listed,
  // the close button included.
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

  ActionList = new TActionList(this, "ActionList");
  // The report designer belongs to the printing pack of another platform.
  ActionDesignReport = ActionList->AddAction("ActionDesignReport", "&Design Report...", [](TAction*) {});
  ActionDesignReport->OnExecute = {};
  ActionDesignReport->SetHint(UnavailableCommandText("&Design Report..."));
  ActionDesignReport->SetEnabled(false);
  // The handlers capture the form and read FramePivotGrid only when run, which is why they can be
  // set up before the frame is created further down.
  ActionPageSetup = ActionList->AddAction("ActionPageSetup", "Page &Setup...", [this](TAction*) { FramePivotGrid->PageSetup(); });
  ActionPrintPreview =
      ActionList->AddAction("ActionPrintPreview", "Print Previe&w...", [this](TAction*) { FramePivotGrid->Preview(); });
  ActionPrint = ActionList->AddAction("ActionPrint", "&Print...", [this](TAction*) { FramePivotGrid->Print(); });
  // The handler is empty because this action only carries the submenu attached below.
  ActionExport = ActionList->AddAction("ActionExport", "&Export", [](TAction*) {});
  ActionExportToExcel = ActionList->AddAction("ActionExportToExcel", "Export to &Excel", [this](TAction*) {
    Export("_CSaveDialogFilterExcel|Excel files (*.xlsx)|*.xlsx|Excel 97-2003 files (*.xls)|*.xls", "xlsx",
           &TFramePivotGrid::ExportToExcel);
  });
  ActionExportToHTML = ActionList->AddAction("ActionExportToHTML", "Export to &HTML", [this](TAction*) {
    Export("_CSaveDialogFilterHTML|Hypertext Documents (*.html)|*.html", "html", &TFramePivotGrid::ExportToHTML);
  });
  ActionExportToXML = ActionList->AddAction("ActionExportToXML", "Export to &XML", [this](TAction*) {
    Export("_CSaveDialogFilterXML|XML files (*.xml)|*.xml", "xml", &TFramePivotGrid::ExportToXML);
  });
  ActionHelpContents =
      ActionList->AddAction("ActionHelpContents", "Help", [](TAction*) { ShowFormHelp(PivotGridHelpContext); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* action : {ActionDesignReport, ActionPageSetup, ActionPrintPreview, ActionPrint}) Toolbar->addAction(action);
  auto* exports = new QMenu("&Export", this);
  exports->setObjectName("MenuExport");
  for (TAction* action : {ActionExportToExcel, ActionExportToHTML, ActionExportToXML}) exports->addAction(action);
  ActionExport->setMenu(exports);
  Toolbar->addAction(ActionExport);
  // The tool button exists only once the action is on the toolbar, so this follows addAction.
  // InstantPopup makes a click anywhere on the button open the menu instead of triggering the
  // empty action.
  if (auto* button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(ActionExport)))
    button->setPopupMode(QToolButton::InstantPopup);
  Toolbar->addAction(ActionHelpContents);
  // A text-only tool button shows the icon text, which Qt otherwise derives from the action's text
  // without the mnemonic; setting it gives the button its access key.
  ActionHelpContents->setIconText("&Help");
  layout->addWidget(Toolbar);
  FramePivotGrid = new TFramePivotGrid(this);
  layout->addWidget(FramePivotGrid, 1);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  layout->addWidget(StatusBar);
}

TFormPivotGrid::~TFormPivotGrid() = default;

// The frame receives the title even when it is empty, while the caption then drops the brackets:
// "Costs" gives "Pivot Grid (Costs)", an empty title just "Pivot Grid".
void TFormPivotGrid::SetTitle(const std::string& title) {
  FramePivotGrid->SetReportTitle(title);
  SetCaption(title.empty() ? TranslatedText("_CCaptionNoTitle|Pivot Grid")
                           : Format(TranslatedText("_CCaptionTitle|Pivot Grid (%s)"), {title}));
}

void TFormPivotGrid::Load(const std::string& text, const std::string& title) {
  SetTitle(title);
  FramePivotGrid->LoadFromText(text);
  // Counted after LoadFromText, so the number is that of the records now held by the frame, not
  // the length of the input.
  StatusBar->showMessage(QString::number(static_cast<qlonglong>(FramePivotGrid->Data().Records().size())) + " records");
}

void TFormPivotGrid::Show(const std::string& text, const std::string& title) {
  Load(text, title);
  ShowModal();
}

// The member pointer selects the frame's writer, so a new format needs only a filter, an extension
// and a const method taking the file name. The writer isn't told which filter was picked: for
// Excel, xlsx and xls differ only in the name it gets.
void TFormPivotGrid::Export(const char* filter, const char* extension,
                            void (TFramePivotGrid::*write)(const std::string&) const) {
  TFileDialogRequest request;
  request.Save = true;
  request.Filter = TranslatedText(filter);
  request.DefaultExt = extension;
  request.OverwritePrompt = true;
  // A cancelled prompt ends the export before anything is written.
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  (FramePivotGrid->*write)(request.FileName);
}
