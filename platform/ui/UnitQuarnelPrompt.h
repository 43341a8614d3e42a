#pragma once
// Everything that asks the user something or shows a modal window goes through one prompt
// interface: message boxes, input boxes, file and colour dialogs, the wait form, and the modal
// loop of every form. The program installs the Qt implementation (QtPrompt.h); tests install a
// scripted prompt that answers from a queue, so no test ever waits on a modal loop.
//
// Plain C++: model code may include this header.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/ui/UiTypes.h"

QUARNEL_DECLARE_ERROR(EPromptError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EUnexpectedPrompt, EPromptError)

inline constexpr const char* SNoPromptInstalled =
    "No prompt interface is installed to show \"%s\"";

// A form as the prompt sees it when the form runs modally.
class IModalForm {
public:
  virtual ~IModalForm() = default;
  virtual std::string FormClassName() const = 0;
  virtual std::string FormName() const = 0;
  virtual TModalResult ModalResult() const = 0;
  virtual void SetModalResult(TModalResult value) = 0;
  // Runs the form's own modal loop until it has a modal result; returns that result.
  virtual TModalResult RunModalLoop() = 0;
};

// An open or save dialog. Filter is the original notation: description and masks alternate,
// separated by "|"; masks of one entry are separated by ";" ("Text files (*.txt)|*.txt|All
// files|*.*"). FilterIndex counts from 1. On OK FileName (and Files for a multiple selection)
// and FilterIndex hold the user's choice.
struct TFileDialogRequest {
  bool Save = false;
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string DefaultExt;  // without the dot; added to a typed name that has no extension
  std::string InitialDir;
  std::string FileName;
  std::vector<std::string> Files;
  bool AllowMultiSelect = false;
  bool OverwritePrompt = false;
  bool FileMustExist = false;
};

// One entry of a file filter.
struct TFileFilter {
  std::string Description;
  std::vector<std::string> Masks;
};
// The entries of a filter in the original notation; a description without masks gets "*".
std::vector<TFileFilter> ParseFileFilter(const std::string& filter);
// The entry as a Qt name filter: "Text files (*.txt) (*.txt *.log)"; "*.*" becomes "*".
std::string QtNameFilter(const TFileFilter& filter);
// All entries as Qt name filters.
std::vector<std::string> QtNameFilters(const std::string& filter);

class IQuarnelPrompt {
public:
  virtual ~IQuarnelPrompt() = default;

  // A box with the application title and an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // A message box of the type with the buttons; the result of the button pressed (the cancel
  // button's result when the box is closed otherwise). StayOnTop keeps it above top-most windows.
  virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type,
                                  TMsgDlgButtons buttons, int helpContext = 0,
                                  bool stayOnTop = false) = 0;
  // An input box; true on OK with the entry in value.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value) = 0;
  virtual bool PromptForFileName(TFileDialogRequest& request) = 0;
  // The colour dialog starting at color; true on OK with the choice in color.
  virtual bool PromptForColor(TColor& color) = 0;

  // Runs a form modally; the form's modal result.
  virtual TModalResult RunModal(IModalForm& form) = 0;

  // The wait form: shown without being modal, above the other windows. Animation: 0 none,
  // 1 find folder, 2 find file, 3 find computer, 4 copy files, 5 copy file, 6 recycle file,
  // 7 empty recycle bin, 8 delete file.
  virtual void ShowWait(const std::string& caption, const std::string& text, int animation,
                        bool showProgress) = 0;
  virtual void SetWaitText(const std::string& text) = 0;
  virtual void SetWaitProgressMin(int value) = 0;
  virtual void SetWaitProgressMax(int value) = 0;
  virtual void SetWaitProgressPosition(int value) = 0;
  virtual void HideWait() = 0;
};

// The prompt in use. Without one installed every question raises EPromptError (the wait form
// calls do nothing). A file the user picks in a file dialog goes on the record of the run's
// files (platform/rtl/RunFiles.h), whichever prompt answers.
IQuarnelPrompt& QuarnelPrompt();
// The prompt that answers: the one a scope put in place, else the installed one.
IQuarnelPrompt& AnsweringQuarnelPrompt();
// Installs the program's prompt (nullptr removes it).
void InstallQuarnelPrompt(std::unique_ptr<IQuarnelPrompt> prompt);

// Puts a prompt in place of the installed one for a scope (tests).
class TQuarnelPromptScope {
public:
  explicit TQuarnelPromptScope(IQuarnelPrompt& prompt);
  ~TQuarnelPromptScope();
  TQuarnelPromptScope(const TQuarnelPromptScope&) = delete;
  TQuarnelPromptScope& operator=(const TQuarnelPromptScope&) = delete;

private:
  IQuarnelPrompt* FSaved;
};

// The usual entry points, through QuarnelPrompt().
void ShowMessage(const std::string& text);
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext = 0);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The entry, or defaultValue when the box was cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue);

// ---- The scripted prompt of the tests -----------------------------------------------------------

enum class TPromptKind { pkMessage, pkMessageDlg, pkInputQuery, pkFileName, pkColor, pkModalForm };
const char* PromptKindName(TPromptKind kind);

// A prompt that was shown.
struct TPromptCall {
  TPromptKind Kind = TPromptKind::pkMessage;
  std::string Text;     // message, input prompt, dialog title, or the form's class name
  std::string Caption;  // input box caption, or the form's name
  TMsgDlgType Type = TMsgDlgType::mtCustom;
  TMsgDlgButtons Buttons;
  std::string Filter;   // file dialogs
  bool Save = false;
};

// Answers prompts from a queue of expectations, in order. An expectation's text, when not empty,
// must be contained in the prompt's text (a form expectation names the form's class). A prompt
// that does not match the next expectation, or comes when none is left, is unexpected: it is
// recorded in Unexpected and reported through OnUnexpected (by default an EUnexpectedPrompt is
// raised), and answered with Cancel. Every prompt is recorded in Calls, every wait-form call in
// WaitLog.
class TScriptedQuarnelPrompt : public IQuarnelPrompt {
public:
  using TFormScript = std::function<TModalResult(IModalForm& form)>;

  TScriptedQuarnelPrompt& ExpectMessage(std::string text = {});
  TScriptedQuarnelPrompt& ExpectMessageDlg(std::string text, TModalResult answer);
  TScriptedQuarnelPrompt& ExpectInputQuery(std::string prompt, bool ok, std::string value = {});
  // OK with the file (and FilterIndex when filterIndex > 0), or Cancel with an empty name.
  TScriptedQuarnelPrompt& ExpectFileName(std::string fileName, int filterIndex = 0);
  TScriptedQuarnelPrompt& ExpectFiles(std::vector<std::string> files);
  TScriptedQuarnelPrompt& ExpectFileNameCancel();
  TScriptedQuarnelPrompt& ExpectColor(TColor color);
  TScriptedQuarnelPrompt& ExpectColorCancel();
  // The script runs while the form is shown; it returns the modal result, or mrNone to take the
  // result the form itself has by then (for example after a click on its OK button).
  TScriptedQuarnelPrompt& ExpectModal(std::string formClassName, TFormScript script);

  // True when every expectation was used.
  bool Done() const { return FExpected.empty(); }
  size_t Pending() const { return FExpected.size(); }

  std::vector<TPromptCall> Calls;
  std::vector<std::string> Unexpected;
  std::function<void(const std::string& problem)> OnUnexpected;
  // Called at the start of every prompt, before it is answered.
  std::function<void(const TPromptCall& call)> OnPrompt;

  // The wait form as the calls left it.
  std::vector<std::string> WaitLog;
  bool WaitVisible = false;
  std::string WaitCaption;
  std::string WaitText;
  int WaitAnimation = 0;
  bool WaitProgressVisible = false;
  int WaitProgressMin = 0;
  int WaitProgressMax = 100;
  int WaitProgressPosition = 0;

  void ShowMessage(const std::string& text) override;
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int helpContext = 0, bool stayOnTop = false) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  bool PromptForFileName(TFileDialogRequest& request) override;
  bool PromptForColor(TColor& color) override;
  TModalResult RunModal(IModalForm& form) override;
  void ShowWait(const std::string& caption, const std::string& text, int animation,
                bool showProgress) override;
  void SetWaitText(const std::string& text) override;
  void SetWaitProgressMin(int value) override;
  void SetWaitProgressMax(int value) override;
  void SetWaitProgressPosition(int value) override;
  void HideWait() override;

private:
  struct TExpectation {
    TExpectation(TPromptKind kind, std::string text) : Kind(kind), Text(std::move(text)) {}
    TPromptKind Kind;
    std::string Text;
    TModalResult Result = mrNone;
    bool Accept = false;
    std::string Value;
    std::vector<std::string> Files;
    int FilterIndex = 0;
    TColor Color = clBlack;
    TFormScript Script;
  };

  TScriptedQuarnelPrompt& Expect(TExpectation expectation);
  // The matching expectation, taken from the queue; nothing when the prompt is unexpected.
  std::unique_ptr<TExpectation> Take(const TPromptCall& call);

  std::deque<TExpectation> FExpected;
};
