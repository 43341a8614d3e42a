#pragma once
// The hidden form "ActionForm" through which a page of the central browser asks the main window
// for an action or a tree target: reading and clearing it, and reading what it asks for.
//
// What a page sends is never used as it stands: an action must be one of the main window's
// actions (names beginning with "Action"), its data a whole number; a tree target is an element
// name, and its context is read with a small grammar and written again as an XPath expression:
//   predicates:  @name='value'  |  @name="value"  |  @name=number, joined with "and"
//   path (connections, connection, openpendingtriggers, baseconnection, event):
//                steps prefix:name or name, each optionally with [predicates], joined with "/"
// Anything else is refused with the message the main window shows for a target it cannot find.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EPageActionRefused, EQuarnelError)

inline constexpr const char* ActionFormName = "ActionForm";
inline constexpr const char* ActionFormNameField = "ActionName";
inline constexpr const char* ActionFormDataField = "ActionData";
inline constexpr const char* SPromptActionNotAvailable =
    "_CPromptActionNotAvailable|This action is not available at this time.";

struct TPageActionRequest {
  std::string Name;
  std::string Data;
};

// The two inputs of the page's action form, which are then emptied (failures while emptying are
// ignored); absent when the page has no such form or is not a page this browser rendered.
std::optional<TPageActionRequest> ReadActionForm(IWebBrowser& browser);

// The way a window hears the links of pages that call back through the action form: the link
// executor's page-request path (the browser's download complete, raised for each click, submit
// and script navigation while the fields read as at that moment), reading the action form
// instead of the executor's two inputs. A request with a name goes to the handler; the browser's
// previous handler runs after it and is given back when this goes. Whatever event else the
// window binds, its links arrive here.
class TPageActionFormExecutor : public TWebBrowserLinkExecutor {
public:
  using THandler = std::function<void(const TPageActionRequest& request)>;
  TPageActionFormExecutor(IWebBrowser* browser, THandler handler);
  void ExecutePendingActions() override;

private:
  THandler FHandler;
};

enum class TPageActionKind {
  pakNone,        // empty name: nothing to do
  pakLoaded,      // "loaded": the page built itself
  pakAction,      // an action of the main window's list
  pakTreeTarget,  // a node of the navigation tree
};

struct TPageAction {
  TPageActionKind Kind = TPageActionKind::pakNone;
  std::string Name;        // the action or the tree target as sent
  std::optional<int> Tag;  // pakAction: the data, when given
  // pakTreeTarget: the path to select in the base node's XML; empty for the base node itself.
  std::string Path;
};

// What the form asks for. Data of an action that is not a whole number raises EConvertError
// (as converting it would); a tree target or context outside the grammar raises
// EPageActionRefused with the translated SPromptActionNotAvailable.
TPageAction ParsePageAction(const std::string& name, const std::string& data);

// The value of "context" among the name=value pairs of the data ("&" or "&amp;" between pairs).
std::string PageActionContext(const std::string& data);

// The tree targets whose context is a path below the base node.
bool IsFixedTreeTarget(const std::string& name);

// One comparison of the context.
struct TContextPredicate {
  std::string Attribute;
  std::string Value;
  bool Numeric = false;
};
// The predicates of a context; raises EPageActionRefused outside the grammar.
std::vector<TContextPredicate> ParseContextPredicates(const std::string& context);
// The predicates written as XPath: "@a='x' and @b=5".
std::string PredicatesToXPath(const std::vector<TContextPredicate>& predicates);
// A context path of the fixed targets, checked and written again; raises EPageActionRefused.
std::string NormalizeContextPath(const std::string& context);
// Whether the text is an XML name without a prefix.
bool IsNCName(const std::string& text);
