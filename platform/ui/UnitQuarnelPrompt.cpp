/*
 * Turns file-filter strings into Qt's form and routes the program's prompts to whoever answers
 * them. Callers reach a recording prompt, which notes the files picked and forwards each call to
 * the scoped prompt if there is one, else to the installed one, else to one that throws on
 * questions. The scripted prompt answers from a queue instead of a user: it logs each question,
 * compares it with the front expectation, and throws or calls a handler when they differ. The
 * current and installed prompts are plain globals without a lock.
 */
#include "platform/ui/UnitQuarnelPrompt.h"

#include <utility>

#include "platform/rtl/RunFiles.h"
#include "platform/rtl/SysUtils.h"

// ---- File filters -------------------------------------------------------------------------------

namespace {

// Empty parts are kept, also at the end, so there is one part more than there are delimiters:
// "a||b" gives three, and an empty text gives one empty part.
std::vector<std::string> SplitText(const std::string& text, char delimiter) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == delimiter) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

}  // namespace

std::vector<TFileFilter> ParseFileFilter(const std::string& filter) {
  std::vector<TFileFilter> result;
  if (Trim(filter).empty()) return result;
  const std::vector<std::string> parts = SplitText(filter, '|');
  // Parts alternate between description and masks: "Text|*.txt;*.log|All|*.*" gives Text with two
  // masks, then All with one.
  for (size_t i = 0; i < parts.size(); i += 2) {
    TFileFilter entry;
    entry.Description = Trim(parts[i]);
    if (i + 1 < parts.size()) {
      for (const std::string& mask : SplitText(parts[i + 1], ';')) {
        const std::string trimmed = Trim(mask);
        if (!trimmed.empty()) entry.Masks.push_back(trimmed);
      }
    }
    // A description without masks accepts every file. In "Text|*.txt|" the bar at the end leaves
    // an empty last part, which gets "*" here and is then dropped by the next check; an entry with
    // an empty description and any other mask is kept.
    if (entry.Masks.empty()) entry.Masks.push_back("*");
    if (entry.Description.empty() && entry.Masks.size() == 1 && entry.Masks[0] == "*") continue;
    result.push_back(std::move(entry));
  }
  return result;
}

std::string QtNameFilter(const TFileFilter& filter) {
  // Qt reads the patterns from the last parentheses; the dialog is told to hide that part, so
  // the description shows as it was written.
  std::string patterns;
  for (const std::string& mask : filter.Masks) {
    // "*.*" means every file on the original platform; here a name need not have a dot.
    const std::string pattern = mask == "*.*" ? "*" : mask;
    if (!patterns.empty()) patterns += ' ';
    patterns += pattern;
  }
  // Text with the masks "*.txt" and "*.*" gives "Text (*.txt *)"; without a description the
  // patterns stand in both places, as in "*.txt (*.txt)".
  std::string description = filter.Description.empty() ? patterns : filter.Description;
  return description + " (" + patterns + ")";
}

std::vector<std::string> QtNameFilters(const std::string& filter) {
  std::vector<std::string> result;
  for (const TFileFilter& entry : ParseFileFilter(filter)) result.push_back(QtNameFilter(entry));
  return result;
}

// ---- The installed prompt ---------------------------------------------------------------------

namespace {

// Refuses every question: a prompt without an installed interface is a programming error.
class TNoPrompt : public IQuarnelPrompt {
public:
  void ShowMessage(const std::string& text) override { Refuse(text); }
  TModalResult MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons, int,
                          bool) override {
    Refuse(text);
    return mrCancel;
  }
  bool InputQuery(const std::string&, const std::string& prompt, std::string&) override {
    Refuse(prompt);
    return false;
  }
  bool PromptForFileName(TFileDialogRequest& request) override {
    Refuse(request.Title);
    return false;
  }
  bool PromptForColor(TColor&) override {
    Refuse("colour dialog");
    return false;
  }
  // Running a form needs no installed interface, so it is not refused, and the wait calls below do
  // nothing: work that only reports progress can run without a prompt.
  TModalResult RunModal(IModalForm& form) override { return form.RunModalLoop(); }
  void ShowWait(const std::string&, const std::string&, int, bool) override {}
  void SetWaitText(const std::string&) override {}
  void SetWaitProgressMin(int) override {}
  void SetWaitProgressMax(int) override {}
  void SetWaitProgressPosition(int) override {}
  void HideWait() override {}

private:
  // Always throws, so the return statements after its calls are never reached and a caller cannot
  // take a refusal for a cancel by the user.
  [[noreturn]] static void Refuse(const std::string& what) {
    throw EPromptError(Format(SNoPromptInstalled, {what}));
  }
};

TNoPrompt GNoPrompt;
std::unique_ptr<IQuarnelPrompt> GInstalledPrompt;
// Borrowed, not owned: only TQuarnelPromptScope sets it, and the prompt handed to a scope must
// outlive that scope.
IQuarnelPrompt* GCurrentPrompt = nullptr;

// What every caller reaches: the prompt that answers, with the files the user picked in a file
// dialog put on the record of the run's files.
class TRecordingPrompt : public IQuarnelPrompt {
public:
  void ShowMessage(const std::string& text) override { Target().ShowMessage(text); }
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
                          bool stayOnTop) override {
    return Target().MessageDlg(text, type, buttons, helpContext, stayOnTop);
  }
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    return Target().InputQuery(caption, prompt, value);
  }
  bool PromptForFileName(TFileDialogRequest& request) override {
    // A cancelled dialog records nothing. The same name can be in both FileName and Files, as the
    // scripted prompt leaves it, so RecordChosenFile may get it twice.
    if (!Target().PromptForFileName(request)) return false;
    RecordChosenFile(request.FileName);
    for (const std::string& file : request.Files) RecordChosenFile(file);
    return true;
  }
  bool PromptForColor(TColor& color) override { return Target().PromptForColor(color); }
  TModalResult RunModal(IModalForm& form) override { return Target().RunModal(form); }
  void ShowWait(const std::string& caption, const std::string& text, int animation, bool showProgress) override {
    Target().ShowWait(caption, text, animation, showProgress);
  }
  void SetWaitText(const std::string& text) override { Target().SetWaitText(text); }
  void SetWaitProgressMin(int value) override { Target().SetWaitProgressMin(value); }
  void SetWaitProgressMax(int value) override { Target().SetWaitProgressMax(value); }
  void SetWaitProgressPosition(int value) override { Target().SetWaitProgressPosition(value); }
  void HideWait() override { Target().HideWait(); }

private:
  // Looked up anew on each call, so code that keeps the reference from QuarnelPrompt still reaches
  // a prompt scoped or installed later.
  static IQuarnelPrompt& Target() { return AnsweringQuarnelPrompt(); }
};

TRecordingPrompt GRecordingPrompt;

}  // namespace

// A scope wins over the installed prompt. Do not keep the result for later use: installing another
// prompt destroys the earlier installed one.
IQuarnelPrompt& AnsweringQuarnelPrompt() {
  if (GCurrentPrompt) return *GCurrentPrompt;
  if (GInstalledPrompt) return *GInstalledPrompt;
  return GNoPrompt;
}

IQuarnelPrompt& QuarnelPrompt() { return GRecordingPrompt; }

void InstallQuarnelPrompt(std::unique_ptr<IQuarnelPrompt> prompt) {
  // Destroys the prompt installed before, so none of its methods may still be running. An empty
  // pointer uninstalls it, and questions outside a scope then throw EPromptError.
  GInstalledPrompt = std::move(prompt);
}

// FSaved takes the outer prompt before the body replaces it. Were the recording prompt itself made
// current, its Target would return it again and each call would recurse without end, so the prompt
// answering at this moment is used.
TQuarnelPromptScope::TQuarnelPromptScope(IQuarnelPrompt& prompt) : FSaved(GCurrentPrompt) {
  // The recording prompt answers through the current one; it is never the one that answers.
  GCurrentPrompt = &prompt == &GRecordingPrompt ? &AnsweringQuarnelPrompt() : &prompt;
}

// Puts back what the constructor found, so scopes must end in the reverse order of their opening,
// as local variables do.
TQuarnelPromptScope::~TQuarnelPromptScope() { GCurrentPrompt = FSaved; }

void ShowMessage(const std::string& text) { QuarnelPrompt().ShowMessage(text); }

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext) {
  return QuarnelPrompt().MessageDlg(text, type, buttons, helpContext);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return QuarnelPrompt().InputQuery(caption, prompt, value);
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue) {
  std::string value = defaultValue;
  // A cancel returns defaultValue and not value, which the prompt may have altered before it
  // answered false.
  return QuarnelPrompt().InputQuery(caption, prompt, value) ? value : defaultValue;
}

// ---- Scripted prompt --------------------------------------------------------------------------

const char* PromptKindName(TPromptKind kind) {
  switch (kind) {
    case TPromptKind::pkMessage: return "ShowMessage";
    case TPromptKind::pkMessageDlg: return "MessageDlg";
    case TPromptKind::pkInputQuery: return "InputQuery";
    case TPromptKind::pkFileName: return "PromptForFileName";
    case TPromptKind::pkColor: return "PromptForColor";
    case TPromptKind::pkModalForm: return "RunModal";
  }
  return "?";
}

// Adds at the back while Take removes from the front, so a script lists its prompts in the order
// the code raises them.
TScriptedQuarnelPrompt& TScriptedQuarnelPrompt::Expect(TExpectation expectation) {
  FExpected.push_back(std::move(expectation));
  return *this;
}

TScriptedQuarnelPrompt& TScriptedQuarnelPrompt::ExpectMessage(std::string text) {
  return Expect({TPromptKind::pkMessage, std::move(text)});
}

TScriptedQuarnelPrompt& TScriptedQuarnelPrompt::ExpectMessageDlg(std::string text,
                                                                 TModalResult answer) {
  TExpectation e{TPromptKind::pkMessageDlg, std::move(text)};
  e.Result = answer;
  return Expect(std::move(e));
}

TScriptedQuarnelPrompt& TScriptedQuarnelPrompt::ExpectInputQuery(std::string prompt, bool ok,
                                                                 std::string value) {
  TExpectation e{TPromptKind::pkInputQuery, std::move(prompt)};
  // With ok false the value is never handed out, and the caller's text stays as it was.
  e.Accept = ok;
  e.Value = std::move(value);
  return Expect(std::move(e));
}

TScriptedQuarnelPrompt& TScriptedQuarnelPrompt::ExpectFileName(std::string fileName,
                                                               int filterIndex) {
  TExpectation e{TPromptKind::pkFileName, {}};
  e.Accept = true;
  e.Files.push_back(std::move(fileName));
  e.FilterIndex = filterIndex;
  return Expect(std::move(e));
}

TScriptedQuarnelPrompt& TScriptedQuarnelPrompt::ExpectFiles(std::vector<std::string> files) {
  TExpectation e{TPromptKind::pkFileName, {}};
  e.Accept = true;
  // An empty list acts as a cancel, because PromptForFileName answers true only when there is a
  // file to return.
  e.Files = std::move(files);
  return Expect(std::move(e));
}

TScriptedQuarnelPrompt& TScriptedQuarnelPrompt::ExpectFileNameCancel() {
  // The empty text matches any dialog title. Accept is not set here, so the cancel rests on its
  // default.
  return Expect({TPromptKind::pkFileName, {}});
}

TScriptedQuarnelPrompt& TScriptedQuarnelPrompt::ExpectColor(TColor color) {
  TExpectation e{TPromptKind::pkColor, {}};
  e.Accept = true;
  e.Color = color;
  return Expect(std::move(e));
}

TScriptedQuarnelPrompt& TScriptedQuarnelPrompt::ExpectColorCancel() {
  return Expect({TPromptKind::pkColor, {}});
}

TScriptedQuarnelPrompt& TScriptedQuarnelPrompt::ExpectModal(std::string formClassName,
                                                            TFormScript script) {
  TExpectation e{TPromptKind::pkModalForm, std::move(formClassName)};
  // The script may be empty; RunModal then goes by the form's own ModalResult.
  e.Script = std::move(script);
  return Expect(std::move(e));
}

// Checks a prompt against the script and hands its expectation to the caller. The call is logged
// first, so Calls holds the unexpected ones too. A mismatch stays out of the answers: it throws,
// or returns null when OnUnexpected is set, and the front expectation remains in the queue for the
// next prompt.
std::unique_ptr<TScriptedQuarnelPrompt::TExpectation> TScriptedQuarnelPrompt::Take(
    const TPromptCall& call) {
  Calls.push_back(call);
  // Runs before the queue is looked at, so the handler can still add the expectation this very
  // call needs.
  if (OnPrompt) OnPrompt(call);
  std::string problem;
  if (FExpected.empty()) {
    problem = Format("Unexpected %s \"%s\": no prompt was expected",
                     {PromptKindName(call.Kind), call.Text});
  } else {
    const TExpectation& next = FExpected.front();
    // An empty text matches anything. Otherwise a form's class name must be equal in full, while
    // other prompts need only contain the text, with case counting: "delete" matches "Do you want
    // to delete it?" but not "Delete?".
    const bool textMatches = next.Text.empty() ||
                             (call.Kind == TPromptKind::pkModalForm
                                  ? next.Text == call.Text
                                  : call.Text.find(next.Text) != std::string::npos);
    if (next.Kind != call.Kind || !textMatches) {
      problem = Format("Unexpected %s \"%s\": expected %s \"%s\"",
                       {PromptKindName(call.Kind), call.Text, PromptKindName(next.Kind),
                        next.Text});
    }
  }
  if (!problem.empty()) {
    Unexpected.push_back(problem);
    if (!OnUnexpected) throw EUnexpectedPrompt(problem);
    OnUnexpected(problem);
    return nullptr;
  }
  // Moved out before pop_front destroys the element. The caller owns it from here, so a form
  // script that raises further prompts can change the queue while its own expectation lives on.
  auto expectation = std::make_unique<TExpectation>(std::move(FExpected.front()));
  FExpected.pop_front();
  return expectation;
}

void TScriptedQuarnelPrompt::ShowMessage(const std::string& text) {
  TPromptCall call;
  call.Kind = TPromptKind::pkMessage;
  call.Text = text;
  call.Buttons = {TMsgDlgBtn::mbOK};
  // A message has no answer, so the expectation is dropped; a mismatch is still reported inside
  // Take.
  Take(call);
}

TModalResult TScriptedQuarnelPrompt::MessageDlg(const std::string& text, TMsgDlgType type,
                                                TMsgDlgButtons buttons, int, bool) {
  TPromptCall call;
  call.Kind = TPromptKind::pkMessageDlg;
  call.Text = text;
  call.Type = type;
  call.Buttons = buttons;
  std::unique_ptr<TExpectation> e = Take(call);
  // Null means OnUnexpected let a mismatch pass; the caller then sees a cancel, as in the other
  // question methods here.
  return e ? e->Result : mrCancel;
}

bool TScriptedQuarnelPrompt::InputQuery(const std::string& caption, const std::string& prompt,
                                        std::string& value) {
  TPromptCall call;
  call.Kind = TPromptKind::pkInputQuery;
  call.Text = prompt;
  call.Caption = caption;
  std::unique_ptr<TExpectation> e = Take(call);
  if (!e || !e->Accept) return false;
  value = e->Value;
  return true;
}

bool TScriptedQuarnelPrompt::PromptForFileName(TFileDialogRequest& request) {
  TPromptCall call;
  call.Kind = TPromptKind::pkFileName;
  call.Text = request.Title;
  call.Filter = request.Filter;
  call.Save = request.Save;
  std::unique_ptr<TExpectation> e = Take(call);
  if (!e || !e->Accept || e->Files.empty()) return false;
  // With the files a and b, FileName becomes a and Files holds both.
  request.FileName = e->Files.front();
  request.Files = e->Files;
  // An expectation with an index of zero or less leaves the request's own filter index as it was.
  if (e->FilterIndex > 0) request.FilterIndex = e->FilterIndex;
  return true;
}

bool TScriptedQuarnelPrompt::PromptForColor(TColor& color) {
  TPromptCall call;
  call.Kind = TPromptKind::pkColor;
  std::unique_ptr<TExpectation> e = Take(call);
  if (!e || !e->Accept) return false;
  color = e->Color;
  return true;
}

TModalResult TScriptedQuarnelPrompt::RunModal(IModalForm& form) {
  TPromptCall call;
  call.Kind = TPromptKind::pkModalForm;
  call.Text = form.FormClassName();
  call.Caption = form.FormName();
  std::unique_ptr<TExpectation> e = Take(call);
  if (!e) return mrCancel;
  // The script acts on the form in place of the modal loop, which is not started here. A result it
  // returns wins; mrNone defers to the form's ModalResult, and mrNone there too becomes mrCancel,
  // so the caller never receives mrNone. A script that only sets the form's result to OK therefore
  // answers OK.
  TModalResult result = e->Script ? e->Script(form) : mrNone;
  if (result == mrNone) result = form.ModalResult();
  return result == mrNone ? mrCancel : result;
}

void TScriptedQuarnelPrompt::ShowWait(const std::string& caption, const std::string& text,
                                      int animation, bool showProgress) {
  // Wait calls do not go through Take, so they need no expectation and appear in WaitLog, not in
  // Calls. Caption Load, text Page, animation 2 and visible progress give "ShowWait
  // Load|Page|2|1".
  WaitLog.push_back(Format("ShowWait %s|%s|%d|%d",
                           {caption, text, animation, showProgress ? 1 : 0}));
  WaitVisible = true;
  WaitCaption = caption;
  WaitText = text;
  WaitAnimation = animation;
  WaitProgressVisible = showProgress;
  // Only the position starts afresh; the minimum and maximum keep the values of an earlier wait
  // until they are set again.
  WaitProgressPosition = 0;
}

void TScriptedQuarnelPrompt::SetWaitText(const std::string& text) {
  WaitLog.push_back("SetWaitText " + text);
  WaitText = text;
}

void TScriptedQuarnelPrompt::SetWaitProgressMin(int value) {
  WaitLog.push_back(Format("SetWaitProgressMin %d", {value}));
  WaitProgressMin = value;
}

void TScriptedQuarnelPrompt::SetWaitProgressMax(int value) {
  WaitLog.push_back(Format("SetWaitProgressMax %d", {value}));
  WaitProgressMax = value;
}

void TScriptedQuarnelPrompt::SetWaitProgressPosition(int value) {
  WaitLog.push_back(Format("SetWaitProgressPosition %d", {value}));
  // Stored as given, with no clamping to the minimum and maximum.
  WaitProgressPosition = value;
}

void TScriptedQuarnelPrompt::HideWait() {
  WaitLog.push_back("HideWait");
  // Only the flag is cleared, so the last caption, text and progress values can still be read
  // after the wait has ended.
  WaitVisible = false;
}
