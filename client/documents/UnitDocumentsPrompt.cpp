/*
 * Passes the model's questions on to the IDocumentsPrompt held in GPrompt, which
 * SetDocumentsPrompt must fill before the first question.
 */
#include "client/documents/UnitDocumentsPrompt.h"

#include <atomic>

#include "platform/rtl/SysUtils.h"

namespace {
std::atomic<IDocumentsPrompt*> GPrompt{nullptr};

IDocumentsPrompt& Prompt(const std::string& text) {
  // Read once, so the pointer tested is the pointer used even if another thread replaces it.
  IDocumentsPrompt* prompt = GPrompt.load();
  if (!prompt) throw EQuarnelError(Format(SErrorNoDocumentsPrompt, {text}));
  return *prompt;
}
}  // namespace

void SetDocumentsPrompt(IDocumentsPrompt* prompt) { GPrompt.store(prompt); }

bool HasDocumentsPrompt() { return GPrompt.load() != nullptr; }

TModalResult DocumentsMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return Prompt(text).MessageDlg(text, type, buttons);
}

bool DocumentsInputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return Prompt(prompt).InputQuery(caption, prompt, value);
}
