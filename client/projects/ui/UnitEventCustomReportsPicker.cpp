/*
 * Hands the custom reports code four callbacks that open the template picker, show and hide the
 * wait form and ask for a file name, so that code needs no window classes of its own.
 */
#include "client/projects/ui/UnitEventCustomReportsPicker.h"

#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/projects/UnitEventCustomReports.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

void InstallCustomReportsUI() {
  TCustomReportsUI ui;
  ui.PickTemplate = [](int templateRoot, std::string& documentXml) {
    auto form = CreateForm<TFormLibraryDocuments>();
    // The report-template roots are also the window's picker modes.
    if (!form->Execute(templateRoot, false)) return false;
    documentXml = form->GetSelectedDocumentXML();
    // An accepted picker without a document counts as a cancel, so true comes with non-empty text.
    return !documentXml.empty();
  };
  ui.ShowWait = [](const std::string& caption, const std::string& text) { ShowWaitForm(caption, text, false, 1); };
  ui.HideWait = [] { HideWaitFormCompletely(); };
  ui.ChooseFile = [](TFileDialogRequest& request) { return QuarnelPrompt().PromptForFileName(request); };
  SetCustomReportsUI(std::move(ui));
}
