#pragma once
// The questions the documents module's model code asks (confirmations, input boxes). The model
// sits below the windows, so the program puts its prompt in place at start; tests put a script.

#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/ui/UiTypes.h"

inline constexpr const char* SErrorNoDocumentsPrompt = "No prompt is in place to ask \"%s\".";

class IDocumentsPrompt {
public:
  virtual ~IDocumentsPrompt() = default;
  virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  // True on OK with the entry in value.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
};

// Not owned; nullptr removes it.
void SetDocumentsPrompt(IDocumentsPrompt* prompt);
bool HasDocumentsPrompt();
// The prompt in place; raises SErrorNoDocumentsPrompt without one.
TModalResult DocumentsMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
bool DocumentsInputQuery(const std::string& caption, const std::string& prompt, std::string& value);
