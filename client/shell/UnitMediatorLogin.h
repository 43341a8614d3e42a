#pragma once
// What the local login edits: the local users of the installation's users.ini (qnini:users,
// each qnini:user with username and the enciphered password) and the user chosen, who becomes
// the default user of the next login.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* LoginNamespace = "TFormLogin";
inline constexpr const char* SErrorInvalidLocalPassword = "_CErrorInvalidPassword|Invalid Password.  Please try again.";

class TMediatorLogin {
public:
  // The users document (users.ini, or the built-in one), loaded once.
  TXMLNode GetUsersXml();

  // The user names, sorted without regard to case, and the index of the default user (-1 when
  // it is not among them; names are compared exactly).
  std::vector<std::string> FillUserList(int& selectedIndex);

  // The listed user of that exact name; nothing when there is none.
  TXMLNode FindUser(const std::string& userName);
  // True when the user exists and the password is exactly its deciphered password.
  bool CheckPassword(const std::string& userName, const std::string& password);

  // Remembers the user, makes it the default user and writes users.ini back (the user is told
  // when the installation folder is not writable).
  void AcceptUser(const std::string& userName);
  const std::string& AcceptedUserName() const { return FUserName; }

  std::string TranslatedText(const char* literal) const;

private:
  TXMLNode FUsers;
  std::string FUserName;
};
