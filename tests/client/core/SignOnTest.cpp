// The help and portal pages: the sign-on post and its encoding, where a password may go, the help
// addresses, and what reaches the portal window with and without a signed-in service.

#include <gtest/gtest.h>

#include <map>

#include "ConnectionTestSupport.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "platform/http/HttpClient.h"

namespace {

using connection_test::TConnectionWorld;

// The fields of a form post, decoded.
std::map<std::string, std::string> PostFields(const std::string& body) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  // The bound is <= so that an empty body, or one ending in '&', still yields an entry with an
  // empty name. A stray separator in a post therefore shows up in the field count. A repeated name
  // keeps its last value.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const size_t equals = pair.find('=');
    // With no '=' in the pair, equals is npos and substr returns the whole pair as the name. The
    // name is taken as it stands; only the value is decoded.
    std::string name = pair.substr(0, equals);
    std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
    // Plus signs must become spaces before the percent escapes are decoded. In "a+b%2Bc" this
    // gives "a b+c"; in the other order the escaped plus would turn into a space too.
    for (char& c : value)
      if (c == '+') c = ' ';
    fields[name] = UnescapeHttpQueryText(value);
    start = end + 1;
  }
  return fields;
}

TEST(SignOn, FormUrlEncoding) {
  EXPECT_EQ(FormUrlEncode("AZaz09*-._"), "AZaz09*-._");
  // A space becomes '+', so a literal plus has to be escaped as %2B, and '%' itself as %25, or
  // decoding could not tell them apart.
  EXPECT_EQ(FormUrlEncode("a b&c=d%e+f/g?h#i"), "a+b%26c%3Dd%25e%2Bf%2Fg%3Fh%23i");
  // Escaping works byte by byte: the two UTF-8 bytes of one character give two escapes, with
  // upper-case hex digits.
  EXPECT_EQ(FormUrlEncode("\xC3\xA4\r\n"), "%C3%A4%0D%0A");
  EXPECT_EQ(FormUrlEncode(""), "");
}

TEST(SignOn, ThePasswordGoesOnlyToAnHttpsAddress) {
  // The password holds the characters that would break a form post if left raw: '&' would split
  // the field, '%' would start an escape and '+' would read as a space.
  const std::string password = "p&ss=w%rd+ 1";
  const TPortalPage secure = BuildPortalSignOnPage("https://portal.example/sso", "https://help.example/t?a=1&b=2",
                                                   "", "jane doe", password);
  EXPECT_EQ(secure.Url, "https://portal.example/sso");
  EXPECT_EQ(secure.Headers, "Content-Type: application/x-www-form-urlencoded\r\n");
  // rfind with position 0 can match only at the start, so this checks that the redirect is the
  // first field.
  EXPECT_EQ(secure.PostData.rfind("SSORedirect=", 0), 0u);
  const auto fields = PostFields(secure.PostData);
  EXPECT_EQ(fields.at("SSORedirect"), "https://help.example/t?a=1&b=2");
  EXPECT_EQ(fields.at("SSOApp"), "help");
  // The subdomain was passed empty, and the post carries "default" in its place.
  EXPECT_EQ(fields.at("SSOSubDomain"), "default");
  EXPECT_EQ(fields.at("username"), "jane doe");
  EXPECT_EQ(fields.at("password"), password);
  // An exact count catches badly escaped values: a raw "&b=2" from the redirect would appear here
  // as a sixth field.
  EXPECT_EQ(fields.size(), 5u);

  // Besides other schemes, the list has an address with no scheme and one with a single slash, so
  // a check for a leading "https:" alone would not pass.
  for (const char* address : {"http://portal.example/sso", "ftp://portal.example", "portal.example/sso", "https:/x"}) {
    const TPortalPage plain = BuildPortalSignOnPage(address, "r", "acme", "jane", password);
    const auto plainFields = PostFields(plain.PostData);
    EXPECT_EQ(plainFields.count("password"), 0u) << address;
    EXPECT_EQ(plainFields.at("SSOSubDomain"), "acme");
    // This looks for the encoded form of "w%rd" in the raw body, so the password is also caught if
    // it travels under another field name.
    EXPECT_EQ(plain.PostData.find("w%25rd"), std::string::npos) << address;
  }
  // The scheme is matched without regard to case, and a bare scheme with no host does not count as
  // an address.
  EXPECT_TRUE(IsHttpsAddress("HTTPS://Portal.example"));
  EXPECT_FALSE(IsHttpsAddress("https://"));
}

TEST(SignOn, HelpTopicAddresses) {
  EXPECT_EQ(HelpTopicAddress("https://h/", "topic_%d.htm", 1121), "https://h/topic_1121.htm");
  // Topic 0 or an empty format means no particular topic, and the base address is returned
  // unchanged.
  EXPECT_EQ(HelpTopicAddress("https://h/", "topic_%d.htm", 0), "https://h/");
  EXPECT_EQ(HelpTopicAddress("https://h/", "", 5), "https://h/");
  // The format comes from the service: other directives stay text.
  EXPECT_EQ(HelpTopicAddress("b/", "%s%x%d%n", 7), "b/%s%x7%n");
}

// Records the pages that would go to the portal window, so each test can inspect the address,
// headers and post data in the order they were opened.
class SignOnTest : public TConnectionWorld {
protected:
  void SetUp() override {
    TConnectionWorld::SetUp();
    SetPortalBrowserOpener([this](const TPortalPage& page) { Opened.push_back(page); });
  }
  void TearDown() override {
    // The opener captures this fixture, so it is removed before the fixture is destroyed; a later
    // call would otherwise write into a dead object.
    SetPortalBrowserOpener({});
    TConnectionWorld::TearDown();
  }
  std::vector<TPortalPage> Opened;
};

// No session is connected here, so pages go straight to their own address with no sign-on post.
TEST_F(SignOnTest, WithoutAServiceTheBuiltInHelpOpensDirectly) {
  ShowHelpTopic(1121);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].Url, QuarnelBuiltInHelpAddress);
  EXPECT_EQ(Opened[0].PostData, "");
  EXPECT_EQ(Opened[0].Headers, "");
  OpenPortalPage("https://anywhere.example/page");
  EXPECT_EQ(Opened.back().Url, "https://anywhere.example/page");
  EXPECT_EQ(Opened.back().PostData, "");
}

TEST_F(SignOnTest, WithAServiceHelpSignsOnThroughTheAuthenticationAddress) {
  auto service = StartTestService(true);
  ConnectGlobalSession(*service, "secret");
  GQuarnelServer->SetRootSubdomain("acme");

  ShowContextHelp(1123);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].Url, service->BaseUrl() + LocalServicePortalSignOnPath);
  const auto fields = PostFields(Opened[0].PostData);
  EXPECT_EQ(fields.at("SSORedirect"), service->BaseUrl() + LocalServicePortalHelpPath + "topic_1123.htm");
  EXPECT_EQ(fields.at("SSOSubDomain"), "acme");
  EXPECT_EQ(fields.at("username"), "tester");
  EXPECT_EQ(fields.at("password"), "secret");
  const std::vector<TLocalServiceRequest> requests = service->Requests();
  // One help call makes exactly two requests, in this order: first for the help address, then for
  // the address to sign on at. Connecting adds none to the list.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].RootName, "help");
  EXPECT_EQ(requests[0].RequestXml, "<qn:help xmlns:qn=\"quarnel-node-2.2\" helptype=\"desktop\" />");
  EXPECT_EQ(requests[1].RootName, "resourceauthentication");

  // The contents page and form help with id 0 both redirect to the bare help address, with no
  // topic appended.
  ShowHelpContents();
  EXPECT_EQ(PostFields(Opened.back().PostData).at("SSORedirect"), service->BaseUrl() + LocalServicePortalHelpPath);
  ShowFormHelp(0);
  EXPECT_EQ(PostFields(Opened.back().PostData).at("SSORedirect"), service->BaseUrl() + LocalServicePortalHelpPath);
}

TEST_F(SignOnTest, APlainAuthenticationAddressGetsNoPassword) {
  auto service = StartTestService(true);
  ConnectGlobalSession(*service);
  service->SetAnswer("resourceauthentication",
                     "<qn:resourceauthentication xmlns:qn=\"quarnel-node-2.2\" authenticationurl=\"http://portal.example/sso\"/>");
  OpenPortalPage("https://library.example/");
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].Url, "http://portal.example/sso");
  const auto fields = PostFields(Opened[0].PostData);
  // The sign-on post still goes out to the plain address, with the user name but without the
  // password field.
  EXPECT_EQ(fields.count("password"), 0u);
  EXPECT_EQ(fields.at("username"), "tester");
}

TEST_F(SignOnTest, WithoutAnAuthenticationAddressThePageOpensItself) {
  auto service = StartTestService(true);
  ConnectGlobalSession(*service);
  service->SetAnswer("resourceauthentication", "<qn:resourceauthentication xmlns:qn=\"quarnel-node-2.2\"/>");
  OpenPortalPage("https://library.example/");
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].Url, "https://library.example/");
  EXPECT_EQ(Opened[0].PostData, "");
}

TEST_F(SignOnTest, NoHelpAddressTellsTheUser) {
  auto service = StartTestService(true);
  ConnectGlobalSession(*service);
  service->SetAnswer("help", "<qn:help xmlns:qn=\"quarnel-node-2.2\"/>");
  ShowHelpTopic(12);
  // An answer without a help address opens nothing, not even the built-in help, and the user gets
  // exactly one message.
  EXPECT_TRUE(Opened.empty());
  EXPECT_EQ(UI.CountCalls("ShowMessage 0 Help is not available at this time."), 1);
}

TEST_F(SignOnTest, PortalAddressesFromTheService) {
  EXPECT_EQ(GetResourceLibraryUrl(), "") << "no session, no address";
  auto service = StartTestService(true);
  ConnectGlobalSession(*service);
  // The stand-in serves both pages itself.
  EXPECT_EQ(GetResourceAuthenticationUrl(), service->BaseUrl() + LocalServicePortalSignOnPath);
  EXPECT_EQ(GetResourceLibraryUrl(), service->BaseUrl() + LocalServicePortalLibraryPath);
  EXPECT_EQ(GetLumivaxAuthenticationUrl(), service->BaseUrl() + LocalServiceAnalysisSignOnPath);
  // The address keeps its "%s" unfilled; the getter returns it as a pattern.
  EXPECT_EQ(GetLumivaxUrl(), service->BaseUrl() + LocalServiceAnalysisPortalPath + "%s/");
  service->SetAnswer("lumivax", "<qn:lumivax xmlns:qn=\"quarnel-node-2.2\"/>");
  // The new answer takes effect at once, so the address is not cached between calls, and a missing
  // attribute reads as empty.
  EXPECT_EQ(GetLumivaxUrl(), "");
  // A service error is raised as an exception, unlike a missing session or attribute, which gives
  // an empty address.
  service->PushStatusHead(TLocalService::ErrorHead("Portal closed."));
  EXPECT_THROW(GetResourceLibraryUrl(), EQuarnelServerError);
}

TEST_F(SignOnTest, WithoutAWindowThePageCannotOpen) {
  SetPortalBrowserOpener({});
  EXPECT_THROW(OpenPortalPage("https://x.example/"), EQuarnelAccountError);
}

}  // namespace
