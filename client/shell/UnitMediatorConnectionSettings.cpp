/*
 * Edits one connection's transport, encryption and proxy settings and tries them against the
 * service. SetSettingsXml loads the connection document into fields, the Select and Type methods
 * change those and mark the settings as changed, and GetSettingsXml writes them back into the same
 * document. ApplyTransport ties encryption to the transport. Finish runs TestConnection only while
 * changes are untested.
 */
#include "client/shell/UnitMediatorConnectionSettings.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

int ConnectionTransportItemOfKind(int kind) {
  for (int item = 0; item < ConnectionTransportItemCount; ++item)
    if (ConnectionTransportItemKinds[item] == kind) return item;
  // A kind missing from the table shows as the first item.
  return 0;
}

TMediatorConnectionSettings::TMediatorConnectionSettings(IQuarnelServerUI* ui) : FUI(ui) {}

std::string TMediatorConnectionSettings::TranslatedText(const char* literal) const {
  return Translate(ConnectionSettingsNamespace, literal);
}

void TMediatorConnectionSettings::SetSettingsXml(const std::string& xml) {
  // Empty input becomes a bare connection element, so the readers below have a document to work
  // on.
  FConnection = LoadConnectionXml(xml.empty() ? std::string("<qn:connection xmlns:qn=\"quarnel-node-2.2\"/>") : xml);
  FProxyServer = GetAttribute(FConnection, "proxyserver");
  FProxyPort = GetAttribute(FConnection, "proxyport");
  FProxyUserName = GetAttribute(FConnection, "proxyusername");
  FProxyPassword = GetAttribute(FConnection, "proxypassword");
  FProxySafe = ConnectionProxySafe(FConnection);
  FTransportItem = ConnectionTransportItemOfKind(ConnectionTransportKind(FConnection));
  FRememberedEncryption = ConnectionEncryptionKind(FConnection);
  FEncryptionItem = FRememberedEncryption;
  // Must be true before ApplyTransport, which then takes the loaded encryption as the user's
  // choice; left false by an earlier connection, it would skip that step.
  FEncryptionEnabled = true;
  ApplyTransport();
}

// Updates the held document in place, so attributes not named here, such as the server and user
// name, survive. A forced encryption item is what gets written, not the remembered choice.
std::string TMediatorConnectionSettings::GetSettingsXml() {
  if (!FConnection) SetSettingsXml({});
  SetAttribute(FConnection, "proxyserver", FProxyServer);
  SetAttribute(FConnection, "proxyport", FProxyPort);
  SetAttribute(FConnection, "proxyusername", FProxyUserName);
  SetAttribute(FConnection, "proxypassword", FProxyPassword);
  FConnection.SetAttribute("proxysafe", FProxySafe ? "true" : "false");
  FConnection.SetAttribute("transport", TransportNameOfKind(TransportKind()));
  FConnection.SetAttribute("encryption", EncryptionNameOfKind(FEncryptionItem));
  return FConnection.Xml();
}

// Transport kind 1 forces encryption item 1 and locks it. With item 0 chosen, switching to kind 1
// remembers 0 and shows 1; switching back shows 0 again. FEncryptionEnabled tells whether the
// current item is the user's own, so a second call under kind 1 does not overwrite the memory with
// the forced value.
void TMediatorConnectionSettings::ApplyTransport() {
  if (TransportKind() == 1) {
    // Only the user's own choice is kept, not the forced one.
    if (FEncryptionEnabled) FRememberedEncryption = FEncryptionItem;
    FEncryptionEnabled = false;
    FEncryptionItem = 1;
  } else {
    FEncryptionEnabled = true;
    FEncryptionItem = FRememberedEncryption;
  }
}

void TMediatorConnectionSettings::SelectTransportItem(int item) {
  if (item < 0 || item >= ConnectionTransportItemCount) return;
  FSettingsChanged = true;
  FTransportItem = item;
  ApplyTransport();
}

void TMediatorConnectionSettings::SelectEncryptionItem(int item) {
  if (item < 0 || item > 1) return;
  FSettingsChanged = true;
  if (!FEncryptionEnabled) return;
  FEncryptionItem = item;
  // Kept in step with the item, because ApplyTransport restores from here whenever the transport
  // leaves encryption free.
  FRememberedEncryption = item;
}

void TMediatorConnectionSettings::TypeProxyServer(std::string text) {
  FProxyServer = std::move(text);
  FSettingsChanged = true;
}

void TMediatorConnectionSettings::TypeProxyPort(std::string text) {
  FProxyPort = std::move(text);
  FSettingsChanged = true;
}

void TMediatorConnectionSettings::TypeProxyUserName(std::string text) {
  FProxyUserName = std::move(text);
  FSettingsChanged = true;
}

void TMediatorConnectionSettings::TypeProxyPassword(std::string text) {
  FProxyPassword = std::move(text);
  FSettingsChanged = true;
}

// True means the service replied, even with an error answer, whose text is then left in
// FConnectionError. An exception stores its message there and gives false, or is passed on when
// raiseOnFailure is set.
bool TMediatorConnectionSettings::TestConnection(bool raiseOnFailure) {
  if (!FConnection) SetSettingsXml({});
  IQuarnelServerUI& ui = FUI ? *FUI : AccountServicesUI();
  std::unique_ptr<TQuarnelServer> session;
  bool waitShown = false;
  // Shared by both exits. The flag keeps the wait form from being hidden when creating the session
  // failed before it was shown.
  const auto cleanUp = [&] {
    if (waitShown) ui.HideWaitForm();
    session.reset();
  };
  try {
    session = NewPrivateSession(&ui);
    ui.ShowWaitForm(TranslatedText(SConnectionSettingsWaitCaption), TranslatedText(SConnectionSettingsWaitText));
    waitShown = true;

    // The server and login come from the loaded document, while transport, encryption and proxy
    // come from the edited fields, so a test needs no GetSettingsXml first.
    session->SetServer(GetAttribute(FConnection, "server"));
    session->SetSubdomain(GetAttribute(FConnection, "subdomain"));
    session->SetUserName(GetAttribute(FConnection, "username"));
    session->SetPassword(GetAttribute(FConnection, "password"));
    session->SetTransportKind(static_cast<uint8_t>(TransportKind()));
    session->SetEncryptionKind(static_cast<uint8_t>(FEncryptionItem));
    session->SetProxyServer(FProxyServer);
    // Text that is not a number gives port 0 here, though the document keeps it as typed.
    session->SetProxyPort(StrToIntDef(FProxyPort, 0));
    session->SetProxyUserName(FProxyUserName);
    session->SetProxyPassword(FProxyPassword);
    session->SetAllowGet(FProxySafe);

    // The answer is read as it stands: an error answer still proves that the service is there.
    const TXMLNode answer = LoadXML(session->SendRequest(QuarnelTestRequest));
    // Reached only once an answer was read. After an exception the flag stays as it was, so the
    // next Finish tests changed settings again.
    FSettingsChanged = false;
    FConnectionError = GetAttribute(answer, "error") == "true" ? answer.Text() : std::string();
  } catch (const std::exception& error) {
    FConnectionError = error.what();
    cleanUp();
    // Clean-up comes first, so the wait form is gone before the caller handles the exception.
    if (raiseOnFailure) throw;
    return false;
  }
  cleanUp();
  return true;
}

// Untouched settings pass without contacting the service.
bool TMediatorConnectionSettings::Finish() { return !FSettingsChanged || TestConnection(false); }
