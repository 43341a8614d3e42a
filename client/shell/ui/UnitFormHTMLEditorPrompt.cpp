/*
 * Puts one HTML editor frame and an OK and Cancel row into a modal window. Execute loads the text
 * and the read-only state into the frame before showing it, and GetHTML reads the same frame
 * afterwards. No copy is taken at OK, so callers should use the text only when Execute returned
 * true.
 */
#include "client/shell/ui/UnitFormHTMLEditorPrompt.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "platform/ui/UnitControls.h"

TFormHTMLEditorPrompt::TFormHTMLEditorPrompt(QWidget* owner, TFrameBrowserFactory browserFactory) : TQuarnelForm(owner) {
  SetName("FormHTMLEditorPrompt");
  SetCaption("Editor");
  SetPosition(TPosition::poScreenCenter);
  SetWidth(640);
  SetHeight(480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameHTMLEditor = CreateFrame<TFrameHTMLEditor>(this, std::move(browserFactory));
  layout->addWidget(FrameHTMLEditor, 1);
  PanelBottom = new TPanel(this, "PanelBottom");
  auto* buttons = new QHBoxLayout(PanelBottom);
  ButtonOK = new TButton(PanelBottom, "ButtonOK", "OK");
  // Execute compares the modal result set here with mrOk, so neither button needs a click handler
  // of its own.
  ButtonOK->SetDefault(true);
  ButtonOK->SetModalResult(mrOk);
  ButtonCancel = new TButton(PanelBottom, "ButtonCancel", "Cancel");
  ButtonCancel->SetCancel(true);
  ButtonCancel->SetModalResult(mrCancel);
  buttons->addStretch();
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addWidget(PanelBottom);
}

void TFormHTMLEditorPrompt::Translate() {
  TQuarnelForm::Translate();
  FrameHTMLEditor->Translate();
}

bool TFormHTMLEditorPrompt::Execute(const std::string& html, bool readOnly) {
  FrameHTMLEditor->SetHTML(html);
  FrameHTMLEditor->SetReadOnly(readOnly);
  return ShowModal() == mrOk;
}

std::string TFormHTMLEditorPrompt::GetHTML() { return FrameHTMLEditor->GetHTML(); }
