#pragma once
// The modal editor window of HTML rows: one editor frame above OK and Cancel.

#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TButton;
class TFrameHTMLEditor;
class TPanel;

class TFormHTMLEditorPrompt : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormHTMLEditorPrompt(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});

  // Shows the HTML (editable unless readOnly) modally; true when closed with OK.
  bool Execute(const std::string& html, bool readOnly);
  // The body as edited.
  std::string GetHTML();

  TFrameHTMLEditor* FrameHTMLEditor;
  TPanel* PanelBottom;
  TButton* ButtonOK;
  TButton* ButtonCancel;

protected:
  void Translate() override;
};
