#pragma once
// Links of a shown page call back into the client: the page fills two hidden inputs, the action
// names ("|"-separated) and their parameter strings (paired by position), and causes a download.
// When the browser reports the download complete, the executor reads and clears both inputs and
// runs the named actions of its own action list, nothing else. Only pages this browser rendered
// itself are read (the browser drops page requests of other renderings and shows pages of the
// service without readable fields).
//
// A parameter string is name=value pairs separated by "&", written with HTML entities; a literal
// "&" inside a value is the entity "&amp;". A "|" inside one action's parameters would start
// the parameters of a further action: a request with more parameter entries than names, or with
// a pair that has no name, cannot be read and raises ELinkParametersError instead of running
// its actions with parameters cut short.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(ELinkParametersError, EQuarnelError)

inline constexpr const char* SErrorLinkParameters =
    "_CErrorLinkParameters|The page's link cannot be followed: its parameters \"%s\" cannot be read for \"%s\".";

inline constexpr const char* LinkExecutorActionNameField = "WebBrowserLinkExecutorActionName";
inline constexpr const char* LinkExecutorParametersField = "WebBrowserLinkExecutorParameters";

// The actions an executor may run: the action list of the window that owns it.
class IWebBrowserActionList {
public:
  virtual ~IWebBrowserActionList() = default;
  // Executes the first action whose name equals name without regard to case, as a click on it
  // does (its update runs first; an action that stays disabled does not run). Absent when the
  // list has no such action, else whether the action ran.
  virtual std::optional<bool> ExecuteActionByName(const std::string& name) = 0;
};

// An action list given as a function; the shell wraps its TActionList in one.
class TFunctionWebBrowserActionList : public IWebBrowserActionList {
public:
  using TExecute = std::function<std::optional<bool>(const std::string& name)>;
  explicit TFunctionWebBrowserActionList(TExecute execute) : FExecute(std::move(execute)) {}
  std::optional<bool> ExecuteActionByName(const std::string& name) override {
    return FExecute ? FExecute(name) : std::nullopt;
  }

private:
  TExecute FExecute;
};

class TWebBrowserLinkExecutor {
public:
  // Attaches to the browser (not owned; may be null) and keeps the action list (not owned).
  TWebBrowserLinkExecutor(IWebBrowser* browser, IWebBrowserActionList* actionList);
  // Gives the browser its previous download-complete handler back.
  virtual ~TWebBrowserLinkExecutor();
  TWebBrowserLinkExecutor(const TWebBrowserLinkExecutor&) = delete;
  TWebBrowserLinkExecutor& operator=(const TWebBrowserLinkExecutor&) = delete;

  // Remembers the browser and its download-complete handler and installs its own in front.
  virtual void AttachBrowser(IWebBrowser* browser);
  // ExecutePendingActions, then the previous handler.
  virtual void DownloadComplete();
  // Runs one action with its parameter string; true when something ran. "focus" (any case)
  // focuses the page instead of running an action of that name.
  virtual bool ExecuteAction(const std::string& name, const std::string& parameters);
  // Reads and clears both inputs and runs every named action in order. A name without a
  // parameter entry runs with no parameters. A request CheckRequest finds fault with raises
  // ELinkParametersError and runs nothing.
  virtual void ExecutePendingActions();

  // What keeps the executor from reading a request (the two inputs' texts as the page wrote
  // them); empty when it reads it.
  static std::string CheckRequest(const std::string& names, const std::string& parameters);

  // The parameters of the action being run, one name=value line each; kept until the next.
  const TStringList& Params() const { return FParams; }
  // A parameter read as a whole number (identifiers); absent when it is missing or anything else.
  std::optional<int> IntegerParam(const std::string& name) const;

  IWebBrowser* Browser() const { return FBrowser; }
  IWebBrowserActionList* ActionList() const { return FActionList; }

  // The decoding of a parameter string into name=value lines.
  static void DecodeParameters(const std::string& parameters, TStringList& lines);

protected:
  // The input's value, which is then emptied; empty when the page or the input is missing.
  std::string ReadField(const char* id);

  IWebBrowser* FBrowser = nullptr;
  IWebBrowserActionList* FActionList = nullptr;
  std::function<void()> FPreviousDownloadComplete;
  TStringList FParams;

private:
  void Detach();
  // Cleared when the executor goes, so that a copy of its handler kept elsewhere only passes on.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
