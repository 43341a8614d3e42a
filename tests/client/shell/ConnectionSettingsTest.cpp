// The connection settings mediator: loading and writing back the network part of a connection,
// the transport and encryption rules, the changed flag, and the connection test against the
// stand-in service (reached, reached with an error answer, unreachable, certificate mismatch).

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/client/core/ConnectionTestSupport.h"
#include "client/shell/UnitMediatorConnectionSettings.h"
#include "client/core/UnitQuarnelConnections.h"

namespace {

using connection_test::TConnectionWorld;

// Transport, encryption and proxysafe all differ from what the mediator shows for missing or
// unknown values, so a value that was not loaded would be noticed. The child element and the
// account attributes are there to show that content outside the network part survives.
const char* const FullConnection =
    "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Keep\" server=\"s.example\" subdomain=\"acme\" "
    "username=\"u\" password=\"P\" cansavepasswords=\"1\" userid=\"5\" transport=\"XMLHTTP\" encryption=\"Native\" "
    "proxyserver=\"proxy.example\" proxyport=\"3128\" proxyusername=\"pu\" proxypassword=\"pp\" proxysafe=\"false\">"
    "<qn:passwordtimeoutrequest/></qn:connection>";

// A loopback port on which nothing listens.
int ClosedPort() {
  // The address is zeroed, so bind sees port 0 and the system picks a free port, which getsockname
  // then reads back. The socket never listens and is closed before returning, so a connection to
  // that port is refused. Take the port right before using it, as nothing reserves it afterwards.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // getsockname reads this as the buffer size and overwrites it with the length of the address, so
  // it must be set beforehand.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(ConnectionSettings, LoadsAndWritesBackOnlyTheNetworkPart) {
  TMediatorConnectionSettings settings;
  settings.SetSettingsXml(FullConnection);
  // The item is the position in the list and the kind is a separate number. Across these tests
  // item 0 "Advanced IE" is kind 2, item 1 "XMLHTTP" is kind 0 and item 2 "Legacy" is kind 1, so
  // the two must not be exchanged.
  EXPECT_EQ(settings.TransportItem(), 1);
  EXPECT_EQ(settings.TransportKind(), 0);
  EXPECT_FALSE(settings.ProxyEditsEnabled());
  EXPECT_EQ(settings.EncryptionItem(), 1);
  EXPECT_TRUE(settings.EncryptionEnabled());
  EXPECT_EQ(settings.ProxyServer(), "proxy.example");
  EXPECT_EQ(settings.ProxyPort(), "3128");
  EXPECT_FALSE(settings.ProxySafe());
  // Loading sets the fields without raising the changed flag, which is left to the user's own
  // typing and selecting.
  EXPECT_FALSE(settings.SettingsChanged());

  // The basic transport does not use the proxy, but its values are written back unchanged.
  const TXMLNode written = LoadDataXml(settings.GetSettingsXml());
  for (const char* name : {"name", "server", "subdomain", "username", "password", "cansavepasswords", "userid",
                           "proxyserver", "proxyport", "proxyusername", "proxypassword"})
    EXPECT_EQ(written.GetAttribute(name), LoadDataXml(FullConnection).GetAttribute(name)) << name;
  EXPECT_EQ(written.GetAttribute("transport"), "XMLHTTP");
  EXPECT_EQ(written.GetAttribute("encryption"), "Native");
  EXPECT_EQ(written.GetAttribute("proxysafe"), "false");
  EXPECT_TRUE(SelectNode(written, "qn:passwordtimeoutrequest"));

  // Emptied edits remove their attributes; the box writes "true".
  settings.TypeProxyServer("");
  settings.TypeProxyPassword("");
  settings.SetProxySafe(true);
  settings.SelectTransportItem(0);
  const TXMLNode edited = LoadDataXml(settings.GetSettingsXml());
  EXPECT_FALSE(edited.HasAttribute("proxyserver"));
  EXPECT_FALSE(edited.HasAttribute("proxypassword"));
  // Only the two emptied edits lose their attributes; the port was not touched and keeps its
  // value.
  EXPECT_EQ(edited.GetAttribute("proxyport"), "3128");
  EXPECT_EQ(edited.GetAttribute("proxysafe"), "true");
  EXPECT_EQ(edited.GetAttribute("transport"), "Advanced IE");
}

TEST(ConnectionSettings, UnknownNamesReadAsTheDefaults) {
  TMediatorConnectionSettings settings;
  // Names are compared with their case. "xmlhttp" and "native" match nothing and fall back to item
  // 0. "FALSE" is not "false", so the proxy-safe box stays on.
  settings.SetSettingsXml(
      "<qn:connection xmlns:qn=\"quarnel-node-2.2\" transport=\"xmlhttp\" encryption=\"native\" proxysafe=\"FALSE\"/>");
  EXPECT_EQ(settings.TransportItem(), 0);
  EXPECT_EQ(settings.TransportKind(), 2);
  EXPECT_EQ(settings.EncryptionItem(), 0);
  EXPECT_TRUE(settings.ProxySafe());
}

TEST(ConnectionSettings, TheNativeTransportForcesNativeEncryptionAndGivesTheChoiceBack) {
  TMediatorConnectionSettings settings;
  // No transport is given, so the list starts at item 0, where the encryption is a free choice;
  // "SSL" is item 0 of the encryption list.
  settings.SetSettingsXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\" encryption=\"SSL\"/>");
  // The forced encryption is shown and also written to the XML, while the user's SSL is kept aside
  // for when the choice is free again.
  settings.SelectTransportItem(2);
  EXPECT_TRUE(settings.SettingsChanged());
  EXPECT_EQ(settings.TransportKind(), 1);
  EXPECT_TRUE(settings.ProxyEditsEnabled());
  EXPECT_FALSE(settings.EncryptionEnabled());
  EXPECT_EQ(settings.EncryptionItem(), 1);
  EXPECT_EQ(LoadDataXml(settings.GetSettingsXml()).GetAttribute("encryption"), "Native");
  // A disabled choice cannot be changed, and selecting the native transport again keeps the
  // user's own choice rather than the forced one.
  settings.SelectEncryptionItem(0);
  settings.SelectTransportItem(2);
  EXPECT_EQ(settings.EncryptionItem(), 1);
  settings.SelectTransportItem(1);
  EXPECT_TRUE(settings.EncryptionEnabled());
  EXPECT_EQ(settings.EncryptionItem(), 0);
  EXPECT_FALSE(settings.ProxyEditsEnabled());

  // Here Native is the user's own choice, so passing through item 2 and on to item 0 has to return
  // 1. Together with the 0 above this shows that the remembered value is restored, not a fixed
  // default.
  settings.SelectEncryptionItem(1);
  EXPECT_EQ(settings.RememberedEncryption(), 1);
  settings.SelectTransportItem(2);
  settings.SelectTransportItem(0);
  EXPECT_EQ(settings.EncryptionItem(), 1);
}

TEST(ConnectionSettings, AStoredNativeTransportShowsNativeAndRemembersTheStoredChoice) {
  TMediatorConnectionSettings settings;
  settings.SetSettingsXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\" transport=\"Legacy\" encryption=\"SSL\"/>");
  EXPECT_EQ(settings.TransportItem(), 2);
  EXPECT_FALSE(settings.EncryptionEnabled());
  EXPECT_EQ(settings.EncryptionItem(), 1);
  // The shown encryption and the remembered one differ straight after loading: 1 is forced by the
  // transport, 0 comes from the stored "SSL". Selecting another transport brings back the 0.
  EXPECT_EQ(settings.RememberedEncryption(), 0);
  EXPECT_EQ(LoadDataXml(settings.GetSettingsXml()).GetAttribute("encryption"), "Native");
  settings.SelectTransportItem(0);
  EXPECT_EQ(settings.EncryptionItem(), 0);
}

TEST(ConnectionSettings, TypingAndSelectingMarkTheSettingsChanged) {
  const std::function<void(TMediatorConnectionSettings&)> actions[] = {
      [](TMediatorConnectionSettings& s) { s.TypeProxyServer("p"); },
      [](TMediatorConnectionSettings& s) { s.TypeProxyPort("1"); },
      [](TMediatorConnectionSettings& s) { s.TypeProxyUserName("u"); },
      [](TMediatorConnectionSettings& s) { s.TypeProxyPassword("w"); },
      [](TMediatorConnectionSettings& s) { s.SelectTransportItem(1); },
      [](TMediatorConnectionSettings& s) { s.SelectEncryptionItem(1); },
  };
  // Every action gets a freshly loaded mediator, so a raised flag can come from that action alone.
  // FullConnection already has transport item 1 and encryption item 1, so selecting the same item
  // again counts as a change too.
  for (const auto& action : actions) {
    TMediatorConnectionSettings settings;
    settings.SetSettingsXml(FullConnection);
    EXPECT_FALSE(settings.SettingsChanged());
    action(settings);
    EXPECT_TRUE(settings.SettingsChanged());
  }
  TMediatorConnectionSettings settings;
  settings.SetSettingsXml(FullConnection);
  // The box goes from the loaded false to true, so its value does change, yet the flag stays down.
  settings.SetProxySafe(true);
  EXPECT_FALSE(settings.SettingsChanged()) << "the proxy-safe box is not a change of the connection test";
}

class ConnectionSettingsTest : public TConnectionWorld {
protected:
  // The mediator reports to the fixture's UI, where the tests count the calls and check that each
  // wait form was closed.
  TMediatorConnectionSettings Settings{&UI};
};

// One combination for the connection test: whether the service runs over https, and which
// transport item is selected.
struct TReachCase {
  bool Https;
  int TransportItem;
};

// TConnectionWorld is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second ::testing::Test base.
class ConnectionSettingsReach : public ConnectionSettingsTest, public ::testing::WithParamInterface<TReachCase> {};

TEST_P(ConnectionSettingsReach, ReachedWithTheShownValues) {
  const TReachCase c = GetParam();
  auto service = StartTestService(c.Https);
  // The element says Native over http; the shown values decide.
  Settings.SetSettingsXml(ConnectionXml(*service, " transport=\"XMLHTTP\" proxysafe=\"false\" subdomain=\"acme\""));
  Settings.SelectTransportItem(c.TransportItem);
  // Item 2 disables the choice and forces Native by itself. For the others the encryption must fit
  // the service: item 0 (SSL) over https, item 1 (Native) over http.
  if (Settings.EncryptionEnabled()) Settings.SelectEncryptionItem(c.Https ? 0 : 1);
  Settings.BeginExecute();

  // With false, a failed connection is returned as false and its text is left in ConnectionError.
  // With true, a transport error is thrown instead, as the unreachable case below shows.
  EXPECT_TRUE(Settings.TestConnection(false)) << Settings.ConnectionError();
  EXPECT_EQ(Settings.ConnectionError(), "");
  // The selections above raised the flag; a test that reached the service takes it down again.
  EXPECT_FALSE(Settings.SettingsChanged());
  // Stops the test here if nothing arrived, because the checks below read the last request.
  ASSERT_EQ(service->RequestCount(), 1u);
  const TLocalServiceRequest seen = service->LastRequest();
  EXPECT_EQ(seen.RootName, "test");
  EXPECT_EQ(seen.RequestXml, QuarnelTestRequest);
  EXPECT_TRUE(seen.PasswordAccepted);
  EXPECT_EQ(seen.Attribute("username"), "tester");
  EXPECT_EQ(seen.Attribute("subdomain"), "acme");
  EXPECT_EQ(seen.Native, !c.Https);
  EXPECT_EQ(seen.Method, "POST");

  EXPECT_EQ(UI.CountCalls("ShowWaitForm Please Wait Testing the Bidvane Server connection. . ."), 1);
  EXPECT_EQ(UI.WaitFormDepth, 0);
  // Neither the wait form nor the count of running requests may be left standing once the test has
  // returned.
  EXPECT_EQ(RequestsInProgress.load(), 0);
  // A test writes nothing into the element.
  EXPECT_EQ(Settings.Connection().GetAttribute("transport"), "XMLHTTP");
}

// Https with item 2 is left out: that item forces Native, while the test expects SSL whenever the
// service uses https.
INSTANTIATE_TEST_SUITE_P(Kinds, ConnectionSettingsReach,
                         ::testing::Values(TReachCase{true, 0}, TReachCase{true, 1}, TReachCase{false, 0},
                                           TReachCase{false, 1}, TReachCase{false, 2}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, which gives
                           // names such as Https_Item0.
                           return std::string(info.param.Https ? "Https" : "Http") + "_Item" +
                                  std::to_string(info.param.TransportItem);
                         });

TEST_F(ConnectionSettingsTest, AnErrorAnswerIsAReachedService) {
  auto service = StartTestService(true);
  Settings.SetSettingsXml(ConnectionXml(*service, {}, "tester", "wrong"));
  Settings.BeginExecute();
  // The result tells whether the service answered, not whether it agreed. A wrong password still
  // gives true, with the service's message in ConnectionError.
  EXPECT_TRUE(Settings.TestConnection(false));
  EXPECT_EQ(Settings.ConnectionError(), "Invalid user name or password.");
  EXPECT_FALSE(Settings.SettingsChanged());
  // Finish closes: the service was there.
  EXPECT_TRUE(Settings.Finish());

  // The queued head answers the next request. Its text holds markup characters, which must come
  // back as typed and not as entities.
  service->PushStatusHead(TLocalService::ErrorHead("Subdomain <closed> & locked"));
  Settings.SetSettingsXml(ConnectionXml(*service));
  EXPECT_TRUE(Settings.TestConnection(true));
  EXPECT_EQ(Settings.ConnectionError(), "Subdomain <closed> & locked");
}

TEST_F(ConnectionSettingsTest, AnUnreachableServiceFails) {
  Settings.SetSettingsXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\" server=\"127.0.0.1:" +
                          std::to_string(ClosedPort()) + "\" username=\"tester\" encryption=\"SSL\"/>");
  Settings.BeginExecute();
  EXPECT_FALSE(Settings.TestConnection(false));
  EXPECT_NE(Settings.ConnectionError().find("The system cannot communicate with the server."), std::string::npos)
      << Settings.ConnectionError();
  // A failed test leaves the flag up, so Finish has to test again and fails as well. That makes
  // the two wait forms counted below: one from TestConnection, one from Finish.
  EXPECT_TRUE(Settings.SettingsChanged());
  EXPECT_FALSE(Settings.Finish());
  EXPECT_EQ(UI.WaitFormDepth, 0);
  EXPECT_EQ(UI.CountCalls("ShowWaitForm"), 2);

  // The same failure now leaves as an exception, and the wait form has to be closed on that path
  // too.
  EXPECT_THROW(Settings.TestConnection(true), EHTTPTransportError);
  EXPECT_EQ(UI.WaitFormDepth, 0);
}

TEST_F(ConnectionSettingsTest, ACertificateForAnotherNameIsRefused) {
  auto service = StartTestService(true);
  // The service is the same one the other tests reach, but it is addressed as localhost, a name
  // its certificate does not cover. The TLS handshake fails before a request is sent, so the
  // service counts none.
  Settings.SetSettingsXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\" server=\"localhost:" +
                          std::to_string(service->Port()) + "\" username=\"tester\" password=\"" +
                          EncryptString("secret") + "\" encryption=\"SSL\"/>");
  EXPECT_FALSE(Settings.TestConnection(false));
  EXPECT_FALSE(Settings.ConnectionError().empty());
  EXPECT_EQ(service->RequestCount(), 0u) << "nothing reached the service";
}

TEST_F(ConnectionSettingsTest, FinishTestsOnceAfterOpeningAndNotAgainUntilAChange) {
  auto service = StartTestService(true);
  Settings.SetSettingsXml(ConnectionXml(*service));
  // Loading leaves the changed flag down, yet the first Finish after BeginExecute still sends a
  // test. The second Finish relies on that success and sends nothing.
  Settings.BeginExecute();
  EXPECT_TRUE(Settings.Finish());
  EXPECT_EQ(service->RequestCount(), 1u);
  EXPECT_TRUE(Settings.Finish());
  EXPECT_EQ(service->RequestCount(), 1u);
  // The edit was already empty, but typing marks a change whatever the text, so the next Finish
  // sends a second request.
  Settings.TypeProxyUserName("");
  EXPECT_TRUE(Settings.Finish());
  EXPECT_EQ(service->RequestCount(), 2u);
}

TEST_F(ConnectionSettingsTest, AMalformedAnswerCountsAsNotReached) {
  auto service = StartTestService(true);
  // Unlike an error answer, an answer that cannot be parsed does not count as reaching the
  // service, so the result is false and the error text is filled.
  service->PushFault(TLocalServiceFault::lsfMalformedXml);
  Settings.SetSettingsXml(ConnectionXml(*service));
  EXPECT_FALSE(Settings.TestConnection(false));
  EXPECT_FALSE(Settings.ConnectionError().empty());
}

}  // namespace
