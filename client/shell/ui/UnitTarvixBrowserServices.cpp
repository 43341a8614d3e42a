// Portal sign-on, help, updates and the language switch of the main window.

#include "client/shell/ui/UnitTarvixBrowserServices.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"

namespace {

std::string ServicesText(const char* literal) { return Translate(TarvixBrowserTextNamespace, literal); }

// The single way to the server for the commands below. With no connection it throws the "must
// connect" message, so callers can use the reference without a check.
TQuarnelServer& Session() {
  if (!GQuarnelServer) throw EQuarnelError(ServicesText(SErrorMustConnectToServer));
  return *GQuarnelServer;
}

// A session at the root has no subdomain name, and the portal address needs one: "" becomes
// "default", while "acme" stays "acme".
std::string SignOnSubdomain(const std::string& rootSubdomain) {
  return rootSubdomain.empty() ? std::string("default") : rootSubdomain;
}

// Collects the language elements in document order and skips text, comments and other elements.
// Missing definitions give an empty list, so the menu is simply built empty and name lookups find
// nothing.
std::vector<TXMLNode> Languages() {
  std::vector<TXMLNode> languages;
  if (!GLanguageDefinitions) return languages;
  for (TXMLNode node = GLanguageDefinitions.FirstChild(); node; node = node.NextSibling())
    if (node.NodeType() == NODE_ELEMENT && node.BaseName() == "language") languages.push_back(node);
  return languages;
}

}  // namespace

// ---- Portals --------------------------------------------------------------------------------------

std::string TTarvixBrowserServices::ResourceLibrarySignOnBody(const std::string& libraryUrl,
                                                              const std::string& rootSubdomain,
                                                              const std::string& userName,
                                                              const std::string& plainPassword, bool secureTarget) {
  return PortalSignOnBody(libraryUrl, "resourcelibrary", rootSubdomain, userName, plainPassword, secureTarget);
}

std::string TTarvixBrowserServices::LumivaxSignOnBody(const std::string& authenticationUrl,
                                                      const std::string& rootSubdomain, const std::string& userName,
                                                      const std::string& plainPassword, bool secureTarget) {
  return PortalSignOnBody(authenticationUrl, "lumivax", rootSubdomain, userName, plainPassword, secureTarget);
}

std::string TTarvixBrowserServices::LumivaxPortalAddress(const std::string& format, const std::string& subdomain) {
  return FormatPortalAddress(format, subdomain);
}

void TTarvixBrowserServices::PostToPortal(const std::string& url, const std::string& formBody) {
  OpenPortalPost({url, formBody, QuarnelPortalPostHeaders});
}

void TTarvixBrowserServices::ActionResourceLibraryExecute() {
  const std::string library = GetResourceLibraryUrl();
  // Checked before the session is needed, so a client with no library configured gets this notice
  // even when it is not connected.
  if (library.empty()) {
    AccountServicesUI().ShowMessage(ServicesText(SResourceLibraryNotAvailable), TQuarnelMessageKind::mkInformation);
    return;
  }
  const std::string authentication = GetResourceAuthenticationUrl();
  TQuarnelServer& session = Session();
  // The form goes to the authentication address and carries the library's address inside it. The
  // secure flag therefore looks at the authentication address, the one the password is sent to.
  // The password is decrypted only here, for the body.
  PostToPortal(authentication,
               ResourceLibrarySignOnBody(library, session.RootSubdomain(), session.UserName(),
                                         DecryptString(session.Password()), IsHttpsAddress(authentication)));
}

void TTarvixBrowserServices::ActionLumivaxExecute() {
  const std::string format = GetLumivaxUrl();
  if (format.empty()) throw EQuarnelError(ServicesText(SLumivaxNotAvailable));
  TQuarnelServer& session = Session();
  const std::string subdomain = SignOnSubdomain(session.RootSubdomain());
  const std::string portal = LumivaxPortalAddress(format, subdomain);
  const std::string authentication = GetLumivaxAuthenticationUrl();
  // The other way round from the resource library: the form goes to the portal and carries the
  // authentication address. The secure flag again follows the address that is posted to, here the
  // portal.
  PostToPortal(portal, LumivaxSignOnBody(authentication, session.RootSubdomain(), session.UserName(),
                                         DecryptString(session.Password()), IsHttpsAddress(portal)));
}

// ---- Help -----------------------------------------------------------------------------------------

void TTarvixBrowserServices::ActionHelpContentsExecute() {
  if (TQuarnelNavigationTree::IsAwardNode(FHost.SelectedNode()))
    ShowHelpTopic(AwardHelpTopic);
  else
    ShowHelpContents();
}

void TTarvixBrowserServices::ActionWebBrowserHelpExecute(const std::string& helpContextId) {
  if (!helpContextId.empty())
    ShowHelpTopic(StrToInt(helpContextId));
  else
    ShowHelpContents();
}

void TTarvixBrowserServices::ActionExecuteTrainingFileExecute(int tag) {
  TNavigationNode* node = FHost.SelectedNode();
  if (!node || !node->Element()) return;
  // The tag picks the file by its link id: tag 7 looks for trainingfilelinkid = "7". As the tag is
  // an integer, it cannot change the shape of the XPath.
  const std::string href = GetNodeText(
      node->Element(), Format("qn:trainingfiles/qn:trainingfile[@trainingfilelinkid = \"%d\"]/@href", {tag}));
  // No matching training file, or one without an address, gives an empty text and nothing is
  // opened.
  if (!href.empty()) OpenPortalPage(href);
}

// ---- Updates --------------------------------------------------------------------------------------

TUpdateCheckResult TTarvixBrowserServices::ActionCheckForUpdatesExecute() {
  // The tree root stands for no chosen connection, so it is refused with the same message that
  // Session() uses when there is no server.
  if (FHost.SelectedIsTreeRoot()) throw EQuarnelError(ServicesText(SErrorMustConnectToServer));
  TQuarnelServer& session = Session();
  const TXMLNode request = LoadXML("<qn:version xmlns:qn=\"quarnel-node-2.2\" />");
  request.SetAttribute("version", FHost.ProgramFileVersion());
  const TXMLNode answer = session.ParseReply(session.SendRequest(request.Xml()));
  // The service names a current version only when it has one to offer; an empty or absent
  // attribute is taken as being up to date. The result then tells the caller whether the user
  // accepted or declined.
  if (!GetAttribute(answer, "currentversion").empty()) {
    return session.UI().OfferUpgrade(GetAttribute(answer, "updrifthref"), false) ? TUpdateCheckResult::ucAccepted
                                                                                  : TUpdateCheckResult::ucDeclined;
  }
  AccountServicesUI().ShowMessage(ServicesText(SNoUpdatesAvailable), TQuarnelMessageKind::mkInformation);
  return TUpdateCheckResult::ucNoUpdate;
}

// ---- Language -------------------------------------------------------------------------------------

std::string TTarvixBrowserServices::LanguageIdOfName(const std::string& name) {
  // Compared as values: a name never becomes part of an XPath.
  for (const TXMLNode& language : Languages())
    if (language.GetAttribute("name") == name) return language.GetAttribute("id");
  return {};
}

// Rebuilds the menu and the combo box from the same list, so they show the same languages in the
// same order. Either may be missing, and the other is still filled.
void TTarvixBrowserServices::BuildLanguageMenu() {
  TMenuItem* menu = FHost.LanguageMenu();
  TComboBox* combo = FHost.LanguageComboBox();
  // Cleared before the menu drops its items, so it does not go on naming an item of the old menu.
  // It stays empty if no language matches the current one.
  FCheckedItem.clear();
  if (menu) menu->Clear();
  if (combo) combo->clear();
  for (const TXMLNode& language : Languages()) {
    const std::string name = language.GetAttribute("name");
    const bool current = language.GetAttribute("id") == GCurrentLanguage;
    if (menu) {
      TMenuItem* item = menu->AddNew("MenuItemLanguage" + language.GetAttribute("id"), name);
      item->setCheckable(true);
      item->setChecked(current);
      if (current) FCheckedItem = item;
      // The handler holds this object by pointer, so the object must live as long as the menu
      // items do.
      item->OnClick = [this](TMenuItem* sender) { ActionChangeLanguageExecute(sender); };
    }
    if (combo) {
      combo->AddItem(name);
      // The entry just added is the last one, so its index is the count less one: for the third
      // language the count is 3 and the index 2.
      if (current) combo->SetItemIndex(combo->count() - 1);
    }
  }
}

void TTarvixBrowserServices::ActionChangeLanguageExecute(TMenuItem* item) {
  if (!item) return;
  if (item == FCheckedItem) {
    // Clicking a checkable item toggles it, so clicking the current language would remove its
    // mark. It is set again, and no switch takes place.
    item->setChecked(true);
    return;
  }
  // The items are not in an exclusive group, so the old mark is taken off by hand to keep a single
  // language checked.
  if (TMenuItem* menu = FHost.LanguageMenu())
    for (TMenuItem* sibling : menu->SubItems())
      if (sibling != item) sibling->setChecked(false);
  item->setChecked(true);
  FCheckedItem = item;
  const std::string id = LanguageIdOfName(item->Caption());
  if (id.empty()) return;
  // The language is switched before the module frames are reset, so frames built again after that
  // find the new language in place.
  SwitchLanguage(id, false, true);
  FHost.ResetModuleFrames(true);
}

void TTarvixBrowserServices::ComboBoxLanguageChange(const std::string& text) {
  const std::string id = LanguageIdOfName(text);
  // Text that names no language is ignored. Unlike the menu command, this leaves the module frames
  // and the menu's check marks alone and passes false as the last argument.
  if (!id.empty()) SwitchLanguage(id, false, false);
}
