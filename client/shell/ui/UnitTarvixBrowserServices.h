#pragma once
// The main window's commands that leave the client for the service's web pages (the resource
// library and the analytics portal with single sign-on, help and training files), the check for
// a newer client, and the language menu and drop-down. What only the window has (its menu, the
// selected node, the module tabs, the program's version) comes through a small host interface.

#include <string>

#include <QPointer>

#include "client/core/UnitQuarnelAccountServices.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"

class TComboBox;
class TNavigationNode;

inline constexpr const char* TarvixBrowserTextNamespace = "TFormTarvixBrowser";
inline constexpr const char* SResourceLibraryNotAvailable =
    "_CResourceLibraryNotAvailable|The Resource Library is not available at this time.";
inline constexpr const char* SLumivaxNotAvailable =
    "_CLumivaxNotAvailable|The Lumivax Portal is not available at this time.";
inline constexpr const char* SErrorMustConnectToServer =
    "_CErrorMustConnectToServer|You must first connect to a server to check for updates.  Select a "
    "server connection in the Connections and Projects tree view and try again.";
inline constexpr const char* SNoUpdatesAvailable = "_CNoUpdatesAvailable|There are no software updates available.";
inline constexpr int AwardHelpTopic = 4100;

class ITarvixBrowserServicesHost {
public:
  virtual ~ITarvixBrowserServicesHost() = default;
  // The Language submenu; the toolbar's language drop-down (nullptr when there is none).
  virtual TMenuItem* LanguageMenu() = 0;
  virtual TComboBox* LanguageComboBox() = 0;
  // The selected tree node (nullptr when none) and whether it is the tree's first node.
  virtual TNavigationNode* SelectedNode() = 0;
  virtual bool SelectedIsTreeRoot() = 0;
  // Rebuilds the module tabs after a language change.
  virtual void ResetModuleFrames(bool force) = 0;
  // The program file's version, four dotted numbers.
  virtual std::string ProgramFileVersion() = 0;
};

enum class TUpdateCheckResult { ucNoUpdate, ucDeclined, ucAccepted };

class TTarvixBrowserServices {
public:
  explicit TTarvixBrowserServices(ITarvixBrowserServicesHost& host) : FHost(host) {}

  // Portals
  void ActionResourceLibraryExecute();
  void ActionLumivaxExecute();
  // The sign-on bodies. The password travels only towards an https address (secureTarget).
  static std::string ResourceLibrarySignOnBody(const std::string& libraryUrl, const std::string& rootSubdomain,
                                               const std::string& userName, const std::string& plainPassword,
                                               bool secureTarget);
  static std::string LumivaxSignOnBody(const std::string& authenticationUrl, const std::string& rootSubdomain,
                                       const std::string& userName, const std::string& plainPassword,
                                       bool secureTarget);
  // The portal address with its "%s" replaced by the subdomain.
  static std::string LumivaxPortalAddress(const std::string& format, const std::string& subdomain);
  static void PostToPortal(const std::string& url, const std::string& formBody);

  // Help
  void ActionHelpContentsExecute();
  void ActionWebBrowserHelpExecute(const std::string& helpContextId);
  void ActionExecuteTrainingFileExecute(int tag);

  // Updates: the optional upgrade is offered through the global session's UI.
  TUpdateCheckResult ActionCheckForUpdatesExecute();

  // Language
  void BuildLanguageMenu();
  void ActionChangeLanguageExecute(TMenuItem* item);
  void ComboBoxLanguageChange(const std::string& text);
  void ActionSelectLanguageExecute() {}
  // The id of the language list's entry of that name; empty when none.
  static std::string LanguageIdOfName(const std::string& name);

private:
  ITarvixBrowserServicesHost& FHost;
  // The item the menu shows checked (Qt toggles an item before its click handler runs).
  QPointer<TMenuItem> FCheckedItem;
};
