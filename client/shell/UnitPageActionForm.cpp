/*
 * Reads the request a page left in its hidden form, empties the form and turns the two texts into
 * a typed action or an XPath path. ReadActionForm fetches the request and the executor passes it
 * on when it has a name; ParsePageAction then sorts it by name and sends a tree target's context
 * through TContextScanner. Paths are rebuilt from the scanned names, numbers and quoted values
 * instead of being copied from the input, and input outside the grammar ends in Refuse, which
 * throws.
 */
#include "client/shell/UnitPageActionForm.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The main window's namespace: the message is the one it shows for a target it cannot find.
constexpr const char* MainWindowNamespace = "TFormTarvixBrowser";

// Being noreturn, it lets the scanner methods call it in the middle of a function without a return
// value to follow.
[[noreturn]] void Refuse() {
  throw EPageActionRefused(Translate(MainWindowNamespace, SPromptActionNotAvailable));
}

bool IsNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A cursor over the context text. It holds a reference, so the text must outlive the scanner. The
// token methods skip leading blanks themselves, which is why "@id = 5" and "@id=5" read alike, and
// FPos never passes the end of the text.
class TContextScanner {
public:
  explicit TContextScanner(const std::string& text) : FText(text) {}

  void SkipBlanks() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\r' ||
                                   FText[FPos] == '\n'))
      ++FPos;
  }
  bool AtEnd() {
    SkipBlanks();
    return FPos >= FText.size();
  }
  bool Take(char c) {
    SkipBlanks();
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }
  std::string Name() {
    SkipBlanks();
    const size_t start = FPos;
    if (FPos >= FText.size() || !IsNameStart(static_cast<unsigned char>(FText[FPos]))) Refuse();
    while (FPos < FText.size() && IsNameChar(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    return FText.substr(start, FPos - start);
  }
  // "and" as a whole word.
  bool TakeAnd() {
    SkipBlanks();
    // Comparing at FPos is valid even at the end of the text, where it simply finds no match. The
    // test after it keeps a longer word such as "android" from being read as "and".
    if (FText.compare(FPos, 3, "and") != 0) return false;
    if (FPos + 3 < FText.size() && IsNameChar(static_cast<unsigned char>(FText[FPos + 3]))) return false;
    FPos += 3;
    return true;
  }
  TContextPredicate Predicate() {
    TContextPredicate predicate;
    if (!Take('@')) Refuse();
    predicate.Attribute = Name();
    if (!Take('=')) Refuse();
    SkipBlanks();
    if (FPos >= FText.size()) Refuse();
    const char c = FText[FPos];
    if (c == '\'' || c == '"') {
      // The value runs to the next quote of the same kind, with no escape for it. The other kind
      // may stand inside: "it's" in double quotes gives it's.
      const size_t close = FText.find(c, FPos + 1);
      if (close == std::string::npos) Refuse();
      predicate.Value = FText.substr(FPos + 1, close - FPos - 1);
      FPos = close + 1;
    } else {
      const size_t start = FPos;
      // A number needs digits before the point, and after it when there is one: -12.5 passes,
      // while "5." and ".5" are refused. Its text is kept as written, not converted.
      if (FText[FPos] == '-') ++FPos;
      const size_t digits = FPos;
      while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') ++FPos;
      if (FPos == digits) Refuse();
      if (FPos < FText.size() && FText[FPos] == '.') {
        ++FPos;
        const size_t fraction = FPos;
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') ++FPos;
        if (FPos == fraction) Refuse();
      }
      predicate.Value = FText.substr(start, FPos - start);
      predicate.Numeric = true;
    }
    return predicate;
  }
  std::vector<TContextPredicate> Predicates() {
    std::vector<TContextPredicate> predicates;
    predicates.push_back(Predicate());
    while (TakeAnd()) predicates.push_back(Predicate());
    return predicates;
  }

private:
  const std::string& FText;
  size_t FPos = 0;
};

}  // namespace

bool IsNCName(const std::string& text) {
  if (text.empty() || !IsNameStart(static_cast<unsigned char>(text[0]))) return false;
  for (unsigned char c : text)
    if (!IsNameChar(c)) return false;
  return true;
}

std::vector<TContextPredicate> ParseContextPredicates(const std::string& context) {
  TContextScanner scanner(context);
  std::vector<TContextPredicate> predicates = scanner.Predicates();
  // Text left over after the last predicate, as in "@a=1 or @b=2", refuses the whole context.
  if (!scanner.AtEnd()) Refuse();
  return predicates;
}

std::string PredicatesToXPath(const std::vector<TContextPredicate>& predicates) {
  std::string out;
  for (const TContextPredicate& p : predicates) {
    if (!out.empty()) out += " and ";
    // A numeric value can go in without quotes because Predicate let only a sign, digits and one
    // point into it. Other values become a string literal, so quotes inside them cannot end the
    // comparison early.
    out += "@" + p.Attribute + "=" + (p.Numeric ? p.Value : XPathStringLiteral(p.Value));
  }
  return out;
}

std::string NormalizeContextPath(const std::string& context) {
  TContextScanner scanner(context);
  if (scanner.AtEnd()) return std::string();
  std::string path;
  // Needs at least one step, and a "/" must be followed by another, since Name refuses at the end
  // of the text. "qn:event[@id = 5] / qn:bid" comes out as "qn:event[@id=5]/qn:bid".
  do {
    if (!path.empty()) path += "/";
    path += scanner.Name();
    if (scanner.Take(':')) path += ":" + scanner.Name();
    if (scanner.Take('[')) {
      path += "[" + PredicatesToXPath(scanner.Predicates()) + "]";
      if (!scanner.Take(']')) Refuse();
    }
  } while (scanner.Take('/'));
  if (!scanner.AtEnd()) Refuse();
  return path;
}

bool IsFixedTreeTarget(const std::string& name) {
  return name == "connections" || name == "connection" || name == "openpendingtriggers" ||
         name == "baseconnection" || name == "event";
}

std::string PageActionContext(const std::string& data) {
  TStringList lines;
  // "&amp;" has to be replaced first; otherwise its "&" would be split off and "amp;" would stick
  // to the next name. Each pair then stands on a line of its own.
  lines.SetText(StringReplace(StringReplace(data, "&amp;", "\n", rfReplaceAll), "&", "\n", rfReplaceAll));
  return lines.Values("context");
}

TPageAction ParsePageAction(const std::string& name, const std::string& data) {
  TPageAction action;
  action.Name = name;
  if (name.empty()) return action;
  if (name == "loaded") {
    action.Kind = TPageActionKind::pakLoaded;
    return action;
  }
  // A case-sensitive prefix test, made before the tree targets, so a name such as "ActionPrint"
  // never becomes an element name.
  if (name.compare(0, 6, "Action") == 0) {
    action.Kind = TPageActionKind::pakAction;
    if (!data.empty()) {
      int tag = 0;
      if (!TryStrToInt(data, tag)) throw EConvertError(Format(SInvalidInteger, {data}));
      action.Tag = tag;
    }
    return action;
  }
  action.Kind = TPageActionKind::pakTreeTarget;
  const std::string context = PageActionContext(data);
  if (IsFixedTreeTarget(name)) {
    action.Path = NormalizeContextPath(context);
  } else {
    // The name must have no prefix of its own, because "qn:" is put in front of it. Name "bid"
    // with context "@bidid=7" gives "qn:bid[@bidid=7]".
    if (!IsNCName(name)) Refuse();
    action.Path = "qn:" + name;
    if (!Trim(context).empty()) action.Path += "[" + PredicatesToXPath(ParseContextPredicates(context)) + "]";
  }
  return action;
}

TPageActionFormExecutor::TPageActionFormExecutor(IWebBrowser* browser, THandler handler)
    : TWebBrowserLinkExecutor(browser, nullptr), FHandler(std::move(handler)) {}

void TPageActionFormExecutor::ExecutePendingActions() {
  if (Browser() == nullptr) return;
  const std::optional<TPageActionRequest> request = ReadActionForm(*Browser());
  if (request && !request->Name.empty() && FHandler) FHandler(*request);
}

std::optional<TPageActionRequest> ReadActionForm(IWebBrowser& browser) {
  if (browser.RenderingToken().empty() || !browser.HasForm(ActionFormName)) return std::nullopt;
  TPageActionRequest request;
  request.Name = browser.GetFormFieldValue(ActionFormName, ActionFormNameField).value_or(std::string());
  request.Data = browser.GetFormFieldValue(ActionFormName, ActionFormDataField).value_or(std::string());
  try {
    // Both fields are read before either is emptied. With the name emptied, a later call finds no
    // name and ExecutePendingActions does not raise the same request again.
    browser.SetFormFieldValue(ActionFormName, ActionFormNameField, std::string());
    browser.SetFormFieldValue(ActionFormName, ActionFormDataField, std::string());
  } catch (const std::exception&) {
    // The page stays as it is; the request has been read.
  }
  return request;
}
