#pragma once
// What the connection settings dialog edits: the network part of one connection element (the
// transport kind, the encryption kind and the proxy) and the test whether the service can be
// reached with them. The dialog binds its controls to this mediator; the user's actions come in
// through the Select... and Set... calls, which mark the settings as changed.

#include <string>

#include "client/shell/UnitQuarnelNavigation.h"  // QuarnelTestRequest, shared with the tree
#include "client/core/UnitQuarnelServerUI.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* ConnectionSettingsNamespace = "TFormConnectionSettings";
inline constexpr int ConnectionSettingsHelpContext = 1123;

inline constexpr const char* SConnectionSettingsMessageSuccess =
    "_CMessageSuccess|Successfully connected to the Bidvane server!";
inline constexpr const char* SConnectionSettingsWaitCaption = "_CWaitCaption|Please Wait";
inline constexpr const char* SConnectionSettingsWaitText = "_CWaitText|Testing the Bidvane Server connection. . .";

// The transport items in the order the dialog lists them, as transport kinds: the advanced
// settings (2), the basic settings (0), the native transport (1).
inline constexpr int ConnectionTransportItemKinds[3] = {2, 0, 1};
inline constexpr int ConnectionTransportItemCount = 3;
// The item of a transport kind; item 0 for an unknown kind.
int ConnectionTransportItemOfKind(int kind);

class TMediatorConnectionSettings {
public:
  // ui serves the wait form and the private session of the test; nullptr: the global session's.
  explicit TMediatorConnectionSettings(IQuarnelServerUI* ui = nullptr);

  // Takes a private copy of the connection element and shows its values.
  void SetSettingsXml(const std::string& xml);
  // Writes the shown values into the working element (an empty edit removes its attribute) and
  // returns the element's text; every other attribute passes through unchanged.
  std::string GetSettingsXml();
  const TXMLNode& Connection() const { return FConnection; }

  // Transport: the selected item and its kind. The proxy edits serve every kind but the basic
  // one (0); the native transport (1) always uses the native encryption, so while it is
  // selected the encryption choice is disabled and shows "Native", and the user's own choice
  // comes back when another transport is selected.
  int TransportItem() const { return FTransportItem; }
  int TransportKind() const { return ConnectionTransportItemKinds[FTransportItem]; }
  void SelectTransportItem(int item);
  bool ProxyEditsEnabled() const { return TransportKind() != 0; }

  // Encryption: the shown item (0 SSL, 1 Native) and whether the user may choose it.
  int EncryptionItem() const { return FEncryptionItem; }
  bool EncryptionEnabled() const { return FEncryptionEnabled; }
  int RememberedEncryption() const { return FRememberedEncryption; }
  void SelectEncryptionItem(int item);

  // The proxy edits as typed; typing into one marks the settings as changed.
  const std::string& ProxyServer() const { return FProxyServer; }
  const std::string& ProxyPort() const { return FProxyPort; }
  const std::string& ProxyUserName() const { return FProxyUserName; }
  const std::string& ProxyPassword() const { return FProxyPassword; }
  void TypeProxyServer(std::string text);
  void TypeProxyPort(std::string text);
  void TypeProxyUserName(std::string text);
  void TypeProxyPassword(std::string text);
  bool ProxySafe() const { return FProxySafe; }
  void SetProxySafe(bool value) { FProxySafe = value; }

  bool SettingsChanged() const { return FSettingsChanged; }
  void SetSettingsChanged(bool value) { FSettingsChanged = value; }
  // The text of the last failed test or of the service's error answer.
  const std::string& ConnectionError() const { return FConnectionError; }

  // Opening the dialog counts as a change, so that Finish tests at least once.
  void BeginExecute() { FSettingsChanged = true; }

  // Sends the test request with the shown values through a private session (under the wait
  // form). True when the service answered, also with an error answer, whose text is then in
  // ConnectionError (empty otherwise); the settings count as unchanged afterwards. When the
  // service could not be reached ConnectionError holds the failure's message: with
  // raiseOnFailure the failure is raised again, otherwise the result is false.
  bool TestConnection(bool raiseOnFailure);

  // Finish: true when the dialog may close (nothing changed since the last test, or the test
  // reached the service); otherwise ConnectionError says why not.
  bool Finish();

  std::string TranslatedText(const char* literal) const;

private:
  void ApplyTransport();

  IQuarnelServerUI* FUI = nullptr;
  TXMLNode FConnection;
  int FTransportItem = 0;
  int FEncryptionItem = 0;
  bool FEncryptionEnabled = true;
  int FRememberedEncryption = 0;
  std::string FProxyServer;
  std::string FProxyPort;
  std::string FProxyUserName;
  std::string FProxyPassword;
  bool FProxySafe = true;
  bool FSettingsChanged = false;
  std::string FConnectionError;
};
