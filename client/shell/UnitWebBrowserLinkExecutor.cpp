#include "client/shell/UnitWebBrowserLinkExecutor.h"

#include <exception>

#include "GLOBAL/FastXMLReader.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The lines of a "|"-separated field, split as a string list's text: an empty field gives no
// line and a "|" at the end no further one.
void SplitField(const std::string& field, TStringList& lines) {
  lines.SetText(StringReplace(field, "|", "\n", rfReplaceAll));
}

}  // namespace

TWebBrowserLinkExecutor::TWebBrowserLinkExecutor(IWebBrowser* browser, IWebBrowserActionList* actionList)
    : FActionList(actionList) {
  AttachBrowser(browser);
}

TWebBrowserLinkExecutor::~TWebBrowserLinkExecutor() { Detach(); }

void TWebBrowserLinkExecutor::Detach() {
  *FAlive = false;
  if (FBrowser != nullptr) FBrowser->OnDownloadComplete = FPreviousDownloadComplete;
  FBrowser = nullptr;
}

void TWebBrowserLinkExecutor::AttachBrowser(IWebBrowser* browser) {
  if (FBrowser != nullptr) {
    Detach();
    FAlive = std::make_shared<bool>(true);
  }
  FBrowser = browser;
  if (browser == nullptr) return;
  FPreviousDownloadComplete = browser->OnDownloadComplete;
  browser->OnDownloadComplete = [this, alive = FAlive, previous = FPreviousDownloadComplete] {
    if (*alive)
      DownloadComplete();
    else if (previous)
      previous();
  };
}

void TWebBrowserLinkExecutor::DownloadComplete() {
  // The previous handler is copied first: an action may replace or free this executor.
  std::function<void()> previous = FPreviousDownloadComplete;
  std::shared_ptr<bool> alive = FAlive;
  // A request that cannot be read still lets the previous handler run; then it is reported.
  std::exception_ptr failure;
  try {
    ExecutePendingActions();
  } catch (const ELinkParametersError&) {
    failure = std::current_exception();
  }
  if (*alive && FPreviousDownloadComplete) {
    FPreviousDownloadComplete();
  } else if (!*alive && previous) {
    previous();
  }
  if (failure) std::rethrow_exception(failure);
}

std::string TWebBrowserLinkExecutor::ReadField(const char* id) {
  if (FBrowser == nullptr || FBrowser->RenderingToken().empty()) return std::string();
  std::optional<std::string> value = FBrowser->GetElementValue(id);
  if (!value) return std::string();
  FBrowser->SetElementValue(id, std::string());
  return *value;
}

std::string TWebBrowserLinkExecutor::CheckRequest(const std::string& names, const std::string& parameters) {
  TStringList nameLines;
  TStringList parameterLines;
  SplitField(names, nameLines);
  SplitField(parameters, parameterLines);
  if (parameterLines.Count() > nameLines.Count())
    return Format("%s parameter entries for %s actions", {IntToStr(parameterLines.Count()), IntToStr(nameLines.Count())});
  for (int i = 0; i < parameterLines.Count(); ++i) {
    TStringList pairs;
    DecodeParameters(parameterLines[i], pairs);
    for (int j = 0; j < pairs.Count(); ++j) {
      const std::string& pair = pairs[j];
      const size_t equals = pair.find('=');
      if (Trim(pair).empty()) continue;
      if (equals == std::string::npos || Trim(pair.substr(0, equals)).empty())
        return Format("\"%s\" is no name=value pair", {pair});
    }
  }
  return std::string();
}

void TWebBrowserLinkExecutor::ExecutePendingActions() {
  const std::string nameField = ReadField(LinkExecutorActionNameField);
  const std::string parameterField = ReadField(LinkExecutorParametersField);
  if (!CheckRequest(nameField, parameterField).empty())
    throw ELinkParametersError(
        Format(Translate("TWebBrowserLinkExecutor", SErrorLinkParameters), {parameterField, nameField}));
  TStringList names;
  TStringList parameters;
  SplitField(nameField, names);
  SplitField(parameterField, parameters);
  std::shared_ptr<bool> alive = FAlive;
  for (int i = 0; i < names.Count() && *alive; ++i)
    ExecuteAction(names[i], i < parameters.Count() ? parameters[i] : std::string());
}

void TWebBrowserLinkExecutor::DecodeParameters(const std::string& parameters, TStringList& lines) {
  // A literal "&" is written "&amp;"; it is protected first so that it survives the decoding as
  // "&amp;" and becomes "&" again after the pairs are split.
  std::string text = StringReplace(parameters, "&amp;", "&amp;amp;", rfReplaceAll | rfIgnoreCase);
  text = XMLDecode(text);
  text = StringReplace(text, "\r\n", " ", rfReplaceAll);
  text = StringReplace(text, "&", "\n", rfReplaceAll);
  text = StringReplace(text, "\namp;", "&", rfReplaceAll);
  lines.SetText(text);
}

bool TWebBrowserLinkExecutor::ExecuteAction(const std::string& name, const std::string& parameters) {
  if (name.empty()) return false;
  DecodeParameters(parameters, FParams);
  if (LowerCase(name) == "focus") {
    try {
      if (FBrowser != nullptr) FBrowser->SetFocus();
    } catch (const std::exception&) {
      // The page could not take the focus; nothing else depends on it.
    }
    return true;
  }
  if (FActionList == nullptr) return false;
  return FActionList->ExecuteActionByName(name).value_or(false);
}

std::optional<int> TWebBrowserLinkExecutor::IntegerParam(const std::string& name) const {
  if (FParams.IndexOfName(name) < 0) return std::nullopt;
  int value = 0;
  if (!TryStrToInt(Trim(FParams.Values(name)), value)) return std::nullopt;
  return value;
}
