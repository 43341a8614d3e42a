/*
 * Lists the local users, checks a password and records the user who logs in. The methods work on
 * one users document that GetUsersXml loads at first use and keeps in FUsers, so a later call does
 * not see changes made to the file in between. UserElements supplies the user nodes to both the
 * list and the lookup, and AcceptUser changes the same document before saving it.
 */
#include "client/shell/UnitMediatorLogin.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::vector<TXMLNode> UserElements(const TXMLNode& root) {
  std::vector<TXMLNode> users;
  const TXMLNode list = SelectNode(root, "qnini:users");
  if (!list) return users;
  // Text, comments and elements of other names between the users are skipped; a document without
  // the list gives no users.
  for (TXMLNode child = list.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == "qnini:user") users.push_back(child);
  return users;
}

}  // namespace

std::string TMediatorLogin::TranslatedText(const char* literal) const { return Translate(LoginNamespace, literal); }

TXMLNode TMediatorLogin::GetUsersXml() {
  if (!FUsers) FUsers = LoadGlobalSettingsDocument();
  return FUsers;
}

std::vector<std::string> TMediatorLogin::FillUserList(int& selectedIndex) {
  std::vector<std::string> names;
  for (const TXMLNode& user : UserElements(GetUsersXml())) names.push_back(user.GetAttribute("username"));
  // A stable sort keeps names that differ just in case, such as "Anna" and "anna", in document
  // order.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  const std::string defaultUser = GetAttribute(SelectNode(GetUsersXml(), "qnini:defaultuser"), "username");
  selectedIndex = -1;
  // The search runs after the sort, since the index refers to the sorted list. With duplicate
  // names the first one is selected.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == defaultUser) {
      selectedIndex = static_cast<int>(i);
      break;
    }
  return names;
}

TXMLNode TMediatorLogin::FindUser(const std::string& userName) {
  for (const TXMLNode& user : UserElements(GetUsersXml()))
    if (user.GetAttribute("username") == userName) return user;
  return {};
}

bool TMediatorLogin::CheckPassword(const std::string& userName, const std::string& password) {
  const TXMLNode user = FindUser(userName);
  // An unknown user and a wrong password give the same result.
  if (!user) return false;
  try {
    return DecryptString(user.GetAttribute("password")) == password;
  } catch (const EQuarnelError&) {
    // A stored password that cannot be deciphered matches nothing.
    return false;
  }
}

void TMediatorLogin::AcceptUser(const std::string& userName) {
  FUserName = userName;
  const TXMLNode root = GetUsersXml();
  TXMLNode defaultUser = SelectNode(root, "qnini:defaultuser");
  // A document that has never had a default user gets the element here; otherwise the existing one
  // is overwritten, so there is no second.
  if (!defaultUser) defaultUser = AppendElement(root, "qnini:defaultuser");
  defaultUser.SetAttribute("username", userName);
  SaveGlobalSettingsDocument(root);
}
