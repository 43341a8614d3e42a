#pragma once
// Find and replace in the HTML document of a browser, one document per call, with counters and
// flags that last across calls so that an editor holding many HTML parts drives it over all of
// them (FindReplaceInParts). Replacing is refused where the page flags a part as not editable.
// The dialog (TFormFindReplace) binds its controls to this.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/IWebBrowser.h"

inline constexpr const char* SCannotReplace =
    "_CCannotReplace|The selected text is not editable and cannot be replaced.";

// How far one search reaches.
inline constexpr int FindReplaceSearchCount = 100000;

class TFindReplaceEngine {
public:
  enum TMode { fmFindNext = 0, fmReplace = 1, fmReplaceAll = 2 };

  // Mode 0, counters 0, all flags false.
  void Reset();
  // The document of the browser and a range over its body, for the steps that follow.
  void Begin(IWebBrowser& browser);
  // One step of the current mode; false when it failed (nothing more found, or Replace All
  // ended). A refused replacement calls OnNotEditable and succeeds.
  bool Step(const std::string& findText, const std::string& replaceText, bool wholeWord, bool matchCase);

  // 2 for a whole word, plus 4 for matching case.
  static int SearchFlags(bool wholeWord, bool matchCase);
  // Editable unless the parent of the range's parent element reads contenteditable "false".
  static bool IsEditable(ITextRange& range);

  int Mode = fmFindNext;
  int FindCount = 0;
  int ReplaceCount = 0;
  bool Replaced = false;
  bool Cancelled = false;
  bool ReplaceAllRequested = false;
  // Just before a found occurrence is selected.
  std::function<void()> OnFound;
  // The refused replacement's message (SCannotReplace, translated by the dialog).
  std::function<void()> OnNotEditable;

private:
  IWebBrowser* FBrowser = nullptr;
  std::unique_ptr<ITextRange> FBody;
};

// What FindReplaceInParts needs of the dialog.
class IFindReplaceDialog {
public:
  virtual ~IFindReplaceDialog() = default;
  virtual TFindReplaceEngine& State() = 0;
  // Runs the dialog (or its preset step) over the browser's document.
  virtual void Execute(IWebBrowser& browser) = 0;
};

// The callers' protocol over several parts (body HTML each): each part is shown in the browser
// with nothing selected and the dialog runs on it; it stops when the user cancelled or after the
// last part; Replace All starts again from the first part so that it reaches every part. A part
// whose HTML changed is written back. The dialog is Reset first.
void FindReplaceInParts(IFindReplaceDialog& dialog, IWebBrowser& browser, std::vector<std::string>& parts);
