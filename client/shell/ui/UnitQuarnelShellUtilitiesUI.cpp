/*
 * Counts nested users of one shared wait form and passes their captions, texts and progress values
 * on to the prompt object. Each ShowWaitForm needs one HideWaitForm, because the form is hidden
 * only when the count returns to zero. The export asks the same prompt for a file name and writes
 * only if it gets one.
 */
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/UnitQuarnelPrompt.h"

int GWaitFormCount = 0;

namespace {

TSharedWaitForm& SharedWaitForm() {
  static TSharedWaitForm form;
  return form;
}

}  // namespace

void TSharedWaitForm::SetMessageText(const std::string& text) { QuarnelPrompt().SetWaitText(text); }

void TSharedWaitForm::SetProgressMin(int value) { QuarnelPrompt().SetWaitProgressMin(value); }

void TSharedWaitForm::SetProgressMax(int value) { QuarnelPrompt().SetWaitProgressMax(value); }

void TSharedWaitForm::SetProgressPosition(int value) { QuarnelPrompt().SetWaitProgressPosition(value); }

TSharedWaitForm& ShowWaitForm(const std::string& caption, const std::string& text, bool progressBar,
                              int animation) {
  QuarnelPrompt().ShowWait(caption, text, animation, progressBar);
  // Counted only after ShowWait returns, so a show that raises leaves no level behind to be
  // closed.
  ++GWaitFormCount;
  return SharedWaitForm();
}

void HideWaitForm() {
  // A surplus hide is ignored, which keeps the count from going negative. After two shows, the
  // first hide leaves 1 and the form stays; the second reaches 0 and hides it.
  if (GWaitFormCount <= 0) return;
  if (--GWaitFormCount == 0) QuarnelPrompt().HideWait();
}

void HideWaitFormCompletely() {
  while (GWaitFormCount > 0) HideWaitForm();
}

bool ExportXmlToFile(const TXMLNode& node, const std::string& stylesheetPath, int kind,
                     const TXMLNode& permissions) {
  TFileDialogRequest request;
  request.Save = true;
  request.Title = TranslateUtilitiesText(SSaveDialogTitleExport);
  request.Filter = ExportFilter(kind);
  request.DefaultExt = ExportDefaultExt(kind);
  request.OverwritePrompt = true;
  if (!QuarnelPrompt().PromptForFileName(request) || request.FileName.empty()) return false;
  TStringList lines;
  lines.SetText(ExportXmlText(node, stylesheetPath, permissions));
  lines.SaveToFile(request.FileName);
  RegisterClientWrittenFile(request.FileName);
  return true;
}
