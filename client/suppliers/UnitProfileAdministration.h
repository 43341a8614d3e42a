#pragma once
// "Profile Administration": the supplier-management settings of the subdomain, all in one
// document (qn:companysubdomaininfo): the profile types (qn:schemas elements inside its
// qn:schemas container) with their layout and triggers, their order, the type offered for
// self-registration and whether self-registration is enabled. New, edited and deleted types go
// to the service at once; order, the self-registration type and state go with OK. No widgets:
// the window asks through the services below.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* ProfileAdministrationTextNamespace = "TFormSMTypeProperties";
inline constexpr const char* SProfileAdministrationCaption = "_CFormCaption|Profile Administration";
inline constexpr const char* SProfileAdministrationPromptDelete =
    "_CPromptDelete|Are you sure you want to delete the selected item - %s?\r\nNOTE: Can no longer create profile(s) of "
    "this type, but existing profile(s) of this type will still work.";
// Written without the leading underscore, as the key has always been.
inline constexpr const char* SProfileAdministrationWarnRegMod =
    "CWarnRegMod|Are you sure you want to change the supplier self-registration profile";
inline constexpr const char* SProfileAdministrationPromptUnlock =
    "_CPromptUnlockProfiles|All submitted profiles of this type will be unsubmitted so that the suppliers can make "
    "changes.  Do you wish to continue?";
inline constexpr const char* SProfileAdministrationUnlocked =
    "_CPromptProfilesUnlocked|The profiles have been unlocked for this profile type.";
inline constexpr const char* SProfileAdministrationDiscard = "_CDiscard|Discard changes you have made?";

inline constexpr int ProfileTypeSchemaType = 1;
inline constexpr int SelfRegistrationPermission = 1403;
inline constexpr int ProfileImageSelfRegistration = 15;
inline constexpr int ProfileImageType = 16;
inline constexpr const char* ProfileSearchRulesKey = "qn:searchrules.companydomain";

struct TProfileAdministrationServices {
  // A request element sent and its answer's element.
  std::function<TXMLNode(const std::string& request)> Request;
  // A fragment sent in an update; the answer's element (qn:update).
  std::function<TXMLNode(const std::string& fragment)> SendUpdate;
  // Questions: true for OK (or Yes).
  std::function<bool(const std::string& text)> ConfirmOkCancel;
  std::function<bool(const std::string& text)> ConfirmYesNo;
  std::function<bool(const std::string& text)> ConfirmYesCancel;
  std::function<void(const std::string& text)> Inform;
  std::function<bool(int permission)> HasPermission;
  // The session's user id and the subdomain's name.
  std::function<std::string()> UserId;
  std::function<std::string()> SubdomainName;
};

class TProfileAdministration {
public:
  TProfileAdministrationServices Services;

  // Switches the shared schema type to profiles and clears the named cache; End puts the type
  // back and clears the cache again.
  void Begin();
  void End();

  // The user's subdomain, the document and the search rules the schema windows read.
  void Load();
  const TXMLNode& Document() const { return FDocument; }
  const std::string& UserSubdomain() const { return FUserSubdomain; }

  // The listed types: qn:schemas/qn:schemas without a deleted attribute whose isdeleted is "0".
  std::vector<TXMLNode> Types() const;
  static int ImageOf(const TXMLNode& type);
  // The types container (the document's first qn:schemas child).
  TXMLNode TypesNode() const;

  bool Changed() const { return FChanged; }
  void SetChanged(bool value) { FChanged = value; }

  // The wizard's input for a new type.
  static std::string NewTypeXml();
  // Puts the finished wizard's type XML in place of old (none: appended as new, with the schema
  // and subdomain ids the wizard's schema frame holds), then sends the document.
  void ApplyType(const TXMLNode& old, const std::string& typeXml, const std::string& schemaId,
                 const std::string& subdomainId);
  // Asks, then removes (never stored) or flags the type and sends the document; false when
  // the user said no.
  bool DeleteType(const TXMLNode& type);
  // Asks when another type is the self-registration profile; false when the user said no.
  bool RegisterType(const TXMLNode& type);
  bool UnlockProfiles(const TXMLNode& type);
  // The type's new index.
  int MoveUp(int index);
  int MoveDown(int index);

  bool CanRegister(const TXMLNode& type) const;
  static bool CanUnlock(const TXMLNode& type);
  bool CanMoveUp(int index) const { return index > 0 && index < static_cast<int>(Types().size()); }
  bool CanMoveDown(int index) const { return index >= 0 && index + 1 < static_cast<int>(Types().size()); }

  // Self-registration: the document's state, the chosen one and what the page shows for it.
  bool DocumentSelfRegistration() const;
  bool SelfRegistration() const { return FSelfRegistration; }
  struct TSelfRegistrationView {
    bool RadiosEnabled = false;
    bool MemoEnabled = false;
    bool RegisterVisible = false;
    std::string Url;
  };
  // Applies the state (asking for the public address when enabled) and sets the changed flag.
  TSelfRegistrationView ApplySelfRegistration(bool enabled);
  bool Permitted() const;

  // OK: the chosen self-registration type and the state written, then the document sent.
  void Commit();
  // Cancel: true when the dialog may close (nothing changed, or the user discards).
  bool MayCancel() const;

  // The document with its subdomain sent; the answer replaces it and is cached for the schema
  // windows.
  void SendDocument();

private:
  template <class F>
  void Guarded(F&& change);

  TXMLNode FDocument;
  std::string FUserSubdomain;
  TXMLNode FChosenRegistration;
  bool FChanged = false;
  bool FSelfRegistration = true;
  int FPreviousSchemaType = 0;
};
