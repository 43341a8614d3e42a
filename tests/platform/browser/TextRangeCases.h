/*
 * Builds a table of small scripts, each of which drives ranges over a short body and packs what it
 * observes into one string. Flags become T or F in call order, followed where needed by range
 * text, returned counts or the final body HTML, usually after a bar. One string comparison thus
 * checks both the return values and the edits.
 */
#pragma once
// Text-range cases that both browsers must answer alike: the headless browser runs them in
// test_platform_browser, the WebEngine browser in one test of test_platform_browser_qt. A case
// gets a browser showing its body and gives back what it saw; the clipboard is filled through
// the function the runner hands in.

#include <functional>
#include <string>
#include <vector>

#include "platform/browser/IWebBrowser.h"

namespace text_range_cases {

using TSetClipboard = std::function<void(const std::string& text, const std::string& html)>;

struct TCase {
  // GoogleTest uses this as the test name suffix, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* Name;
  const char* Body;
  std::function<std::string(IWebBrowser& browser, const TSetClipboard& setClipboard)> Run;
  const char* Expected;
};

inline std::string Bool(bool value) { return value ? "T" : "F"; }

// Joins elements in the order given, so the expected string also fixes the order of ancestors,
// innermost first. An absent attribute adds nothing: an i element with only
// contenteditable="false" becomes i[false].
inline std::string Classes(const std::vector<TRangeElement>& elements) {
  std::string out;
  for (const auto& element : elements) {
    if (!out.empty()) out += ",";
    out += element.TagName;
    if (auto value = element.Attribute("class")) out += "." + *value;
    if (auto value = element.Attribute("contenteditable")) out += "[" + *value + "]";
  }
  return out;
}

inline std::vector<TCase> Cases() {
  return {
      {"FindMovesForwardFromTheStart", "<p>one two one</p>",
       [](IWebBrowser& b, const TSetClipboard&) {
         auto r = b.CreateTextRange(TTextRangeSource::trBody);
         std::string out = Bool(r->FindText("one", 100000, 0));
         out += r->Text();
         r->Collapse(false);
         out += Bool(r->FindText("one", 100000, 0));
         // Collapsing to the end puts the next search past this match. The third search then fails
         // and must leave the range there, since the paste has to land after the last "one".
         r->Collapse(false);
         out += Bool(r->FindText("one", 100000, 0));
         r->PasteHTML("<b>1</b>");
         return out + "|" + b.GetBodyHTML();
       },
       "ToneTF|<p>one two one<b>1</b></p>"},
      {"FindStopsAtTheCharacterCount", "<p>one two</p>",
       [](IWebBrowser& b, const TSetClipboard&) {
         auto r = b.CreateTextRange(TTextRangeSource::trBody);
         // The match must end within the count: "two" covers characters 4 to 7 of "one two", so 6
         // is too few and 7 is just enough. The failed search must not spoil the second.
         std::string out = Bool(r->FindText("two", 6, 0));
         out += Bool(r->FindText("two", 7, 0));
         return out + r->Text();
       },
       "FTtwo"},
      {"MatchCase", "<p>Word word</p>",
       [](IWebBrowser& b, const TSetClipboard&) {
         auto r = b.CreateTextRange(TTextRangeSource::trBody);
         r->FindText("word", 100000, TextRangeFindMatchCase);
         r->SetText("X");
         auto other = b.CreateTextRange(TTextRangeSource::trBody);
         std::string out = Bool(other->FindText("WORD", 100000, TextRangeFindMatchCase));
         return out + "|" + b.GetBodyHTML();
       },
       "F|<p>Word X</p>"},
      {"WholeWord", "<p>sword word</p>",
       [](IWebBrowser& b, const TSetClipboard&) {
         auto whole = b.CreateTextRange(TTextRangeSource::trBody);
         whole->FindText("word", 100000, TextRangeFindWholeWord);
         whole->PasteHTML("W");
         auto part = b.CreateTextRange(TTextRangeSource::trBody);
         // The whole-word search skipped "sword" and replaced the second word, so this plain
         // search finds the "word" inside "sword" and leaves "sP".
         part->FindText("word", 100000, 0);
         part->PasteHTML("P");
         return b.GetBodyHTML();
       },
       "<p>sP W</p>"},
      {"TextIsSetAsText", "<p>one</p>",
       [](IWebBrowser& b, const TSetClipboard&) {
         auto r = b.CreateTextRange(TTextRangeSource::trBody);
         r->FindText("one", 100000, 0);
         r->SetText("a<b");
         // Setting the text leaves the range empty instead of spanning the new text.
         std::string out = Bool(r->IsEmpty());
         return out + "|" + b.GetBodyHTML();
       },
       "T|<p>a&lt;b</p>"},
      {"RangesFollowChangesMadeThroughOthers", "<p>aa bb cc</p>",
       [](IWebBrowser& b, const TSetClipboard&) {
         auto later = b.CreateTextRange(TTextRangeSource::trBody);
         later->FindText("bb", 100000, 0);
         auto earlier = b.CreateTextRange(TTextRangeSource::trBody);
         earlier->FindText("aa", 100000, 0);
         earlier->PasteHTML("xxxx");
         // Replacing "aa" with "xxxx" moves "bb" from offset 3 to 5, and the range found earlier
         // must still read "bb".
         std::string out = later->Text();
         later->Collapse(false);
         out += Bool(later->FindText("cc", 100000, 0));
         return out + Bool(later->FindText("aa", 100000, 0));
       },
       "bbTF"},
      {"MoveByCharactersWidensAWord", "<p>Dear %FirstName%, hi</p>",
       [](IWebBrowser& b, const TSetClipboard&) {
         auto r = b.CreateTextRange(TTextRangeSource::trBody);
         r->FindText("FirstName", 100000, TextRangeFindWholeWord);
         int moved = r->MoveStart(-1);
         // The moves return signed counts, -1 and 1, so the difference is -2; a move that did not
         // happen would change it.
         moved -= r->MoveEnd(1);
         std::string out = r->Text() + std::to_string(moved);
         // Moving the start far beyond the text stops at its end and takes the range's end along,
         // leaving it empty but still able to move back by one.
         r->MoveStart(1000);
         out += "|" + Bool(r->IsEmpty());
         return out + std::to_string(r->MoveEnd(-1));
       },
       "%FirstName%-2|T-1"},
      {"AncestorsWithClassesAndAttributes", "<div class=\"edit\"><span class=\"field\">x</span> y <i contenteditable=\"false\">z</i></div>",
       [](IWebBrowser& b, const TSetClipboard&) {
         auto r = b.CreateTextRange(TTextRangeSource::trBody);
         r->FindText("x", 100000, 0);
         std::string out = Classes(r->Ancestors());
         r->Collapse(false);
         r->FindText("z", 100000, 0);
         return out + "|" + Classes(r->Ancestors());
       },
       "span.field,div.edit,body,html|i[false],div.edit,body,html"},
      {"SelectionRanges", "<p>one two</p>",
       [](IWebBrowser& b, const TSetClipboard&) {
         auto r = b.CreateTextRange(TTextRangeSource::trBody);
         r->FindText("two", 100000, 0);
         r->Select();
         std::string out = b.CreateTextRange(TTextRangeSource::trSelection)->Text();
         b.ClearSelection();
         auto none = b.CreateTextRange(TTextRangeSource::trSelection);
         out += Bool(none->IsEmpty());
         // With no selection the range is empty but still searchable, and finding "one", the first
         // word, shows that it does not sit where "two" was selected.
         return out + Bool(none->FindText("one", 100000, 0));
       },
       "twoTT"},
      {"PasteLandsInsideTheMarker", "<p>ab</p>",
       [](IWebBrowser& b, const TSetClipboard& setClipboard) {
         auto r = b.CreateTextRange(TTextRangeSource::trBody);
         r->FindText("b", 100000, 0);
         // Collapsing to the start makes a caret between "a" and "b", so the marker is inserted
         // without replacing anything.
         r->Collapse(true);
         r->Select();
         auto selection = b.CreateTextRange(TTextRangeSource::trSelection);
         selection->PasteHTML("<wb:pastedata>&#160;</wb:pastedata>");
         // After the paste the range is empty behind the marker, so one step back covers the
         // non-breaking space inside it. Pasting over that selection replaces the space and keeps
         // the marker element; without the space there would be no character to step over.
         selection->MoveStart(-1);
         selection->Select();
         setClipboard("c", "<i>c</i>");
         b.Paste();
         return b.GetBodyHTML();
       },
       "<p>a<wb:pastedata><i>c</i></wb:pastedata>b</p>"},
      {"PastedTextIsText", "<p>ab</p>",
       [](IWebBrowser& b, const TSetClipboard& setClipboard) {
         auto r = b.CreateTextRange(TTextRangeSource::trBody);
         r->FindText("a", 100000, 0);
         r->Select();
         // With no HTML on the clipboard the plain text is pasted and its angle brackets are
         // escaped, while ClipboardText still returns them raw.
         setClipboard("<x>", "");
         b.Paste();
         std::string out = b.ClipboardText();
         return out + "|" + b.GetBodyHTML();
       },
       "<x>|<p>&lt;x&gt;b</p>"},
  };
}

}  // namespace text_range_cases
