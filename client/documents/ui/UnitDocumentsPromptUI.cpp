/*
 * Forwards the documents module's questions to the program's own message and input boxes.
 */
#include "client/documents/ui/UnitDocumentsPromptUI.h"

#include "client/documents/UnitDocumentsPrompt.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {
class TProgramDocumentsPrompt : public IDocumentsPrompt {
public:
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    // Without the leading :: the method would call itself.
    return ::MessageDlg(text, type, buttons);
  }
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    return ::InputQuery(caption, prompt, value);
  }
};
}  // namespace

void InstallDocumentsPrompt() {
  // Static, because SetDocumentsPrompt is given its address.
  static TProgramDocumentsPrompt prompt;
  SetDocumentsPrompt(&prompt);
}
