/*
 * Steps a text range over the browser's body to find or replace text, and runs that search over a
 * list of HTML parts. Begin must come before Step, because it supplies the browser and the body
 * range that Step moves along. The range keeps its place between steps, while the counters and
 * flags last until Reset.
 */
#include "client/documents/UnitFindReplace.h"

#include "platform/browser/BrowserUrls.h"
#include "platform/rtl/SysUtils.h"

void TFindReplaceEngine::Reset() {
  Mode = fmFindNext;
  FindCount = 0;
  ReplaceCount = 0;
  Replaced = false;
  Cancelled = false;
  ReplaceAllRequested = false;
}

void TFindReplaceEngine::Begin(IWebBrowser& browser) {
  FBrowser = &browser;
  FBody = browser.CreateTextRange(TTextRangeSource::trBody);
}

int TFindReplaceEngine::SearchFlags(bool wholeWord, bool matchCase) {
  return (wholeWord ? TextRangeFindWholeWord : 0) + (matchCase ? TextRangeFindMatchCase : 0);
}

bool TFindReplaceEngine::IsEditable(ITextRange& range) {
  std::vector<TRangeElement> elements = range.Ancestors();
  if (elements.size() < 2) return true;
  // Entry 1 is the second ancestor in the list; a range with fewer than two ancestors counts as
  // editable.
  auto value = elements[1].Attribute("contenteditable");
  return !value || LowerCase(*value) != "false";
}

bool TFindReplaceEngine::Step(const std::string& findText, const std::string& replaceText, bool wholeWord,
                              bool matchCase) {
  if (FBrowser == nullptr || !FBody || findText.empty()) return false;
  const int flags = SearchFlags(wholeWord, matchCase);

  if (Mode == fmReplace) {
    // Without a selection to replace, this mode goes on to the plain search below, so the first
    // press finds and the next one replaces.
    auto selection = FBrowser->CreateTextRange(TTextRangeSource::trSelection);
    if (selection && !selection->IsEmpty()) {
      if (IsEditable(*selection)) {
        selection->PasteHTML(HtmlEscape(replaceText));
        // The caret after the replacement: the next press finds the next occurrence.
        selection->Select();
        ++ReplaceCount;
        Replaced = true;
      } else {
        FBrowser->ClearSelection();
        if (OnNotEditable) OnNotEditable();
      }
      return true;
    }
  }

  if (Mode == fmReplaceAll) {
    while (FBody->FindText(findText, FindReplaceSearchCount, flags)) {
      if (IsEditable(*FBody)) {
        // Collapses after the inserted text, so a replacement holding the search text is passed.
        FBody->PasteHTML(HtmlEscape(replaceText));
        ++ReplaceCount;
        Replaced = true;
      } else {
        // A match that is not editable is passed over by collapsing to its end; otherwise the loop
        // would find it again.
        FBody->Collapse(false);
      }
    }
    return false;
  }

  if (!FBody->FindText(findText, FindReplaceSearchCount, flags)) return false;
  if (OnFound) OnFound();
  FBody->Select();
  FBody->ScrollIntoView();
  // Collapsing to the end makes the next step search after this match.
  FBody->Collapse(false);
  ++FindCount;
  return true;
}

void FindReplaceInParts(IFindReplaceDialog& dialog, IWebBrowser& browser, std::vector<std::string>& parts) {
  TFindReplaceEngine& state = dialog.State();
  state.Reset();
  for (size_t i = 0; i < parts.size();) {
    browser.SetBodyHTML(parts[i]);
    browser.ClearSelection();
    const std::string shown = browser.GetBodyHTML();
    dialog.Execute(browser);
    const std::string after = browser.GetBodyHTML();
    // Compared with the HTML read back after loading, not with the part itself, so the browser's
    // own rewriting does not count as a change.
    if (after != shown) parts[i] = after;
    if (state.Cancelled) break;
    if (state.ReplaceAllRequested) {
      // Cleared before the restart, so one request causes one new pass from the first part.
      state.ReplaceAllRequested = false;
      i = 0;
      continue;
    }
    ++i;
  }
}
