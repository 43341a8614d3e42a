// The analytics portal's frame over the stand-in: the sign-on post (the password only in its
// body, only towards https), the retries while the portal refuses the ticket, the page tidied,
// and blanking; the stand-in's own sign-on checking the password.

#include <gtest/gtest.h>

#include <httplib.h>

#include <memory>
#include <string>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/performance/UnitLumivaxSignOn.h"
#include "client/performance/ui/UnitFrameQVLumivax.h"
#include "platform/browser/HeadlessBrowser.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

TEST(LumivaxSignOn, TheFormCarriesEachValueEncoded) {
  struct TCase {
    const char* Subdomain;
    const char* Password;
    const char* Authentication;
    std::string Body;
  };
  const TCase cases[] = {
      // No subdomain: "default", also in the portal's address.
      {"", "p&w=1%", "https://s.example/signon",
       "SSORedirect=https%3A%2F%2Fp.example%2Fdefault%2F&SSOApp=lumivax&SSOSubDomain=default&username=demo"
       "&password=p%26w%3D1%25"},
      {"acme", "secret", "https://s.example/signon",
       "SSORedirect=https%3A%2F%2Fp.example%2Facme%2F&SSOApp=lumivax&SSOSubDomain=acme&username=demo&password=secret"},
      // A plain address gets no password.
      {"acme", "secret", "http://s.example/signon",
       "SSORedirect=https%3A%2F%2Fp.example%2Facme%2F&SSOApp=lumivax&SSOSubDomain=acme&username=demo"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Body);
    const TLumivaxSignOn signOn = BuildLumivaxSignOn("https://p.example/%s/", c.Authentication, c.Subdomain, "demo", c.Password);
    EXPECT_EQ(signOn.Address, c.Authentication);
    EXPECT_EQ(signOn.Body, c.Body);
  }
  EXPECT_THROW(BuildLumivaxSignOn("", "https://s.example/signon", "acme", "demo", "x"), EQuarnelError);
}

TEST(LumivaxSignOn, TheTicketMessageIsFoundWithItsBlanksEitherWay) {
  EXPECT_TRUE(IsLumivaxTicketRefused("https://p.example/err?m=Ticket%20could%20not%20be%20validated"));
  EXPECT_TRUE(IsLumivaxTicketRefused("https://p.example/err?m=Ticket could not be validated"));
  EXPECT_FALSE(IsLumivaxTicketRefused("https://p.example/err?m=Ticket+could+not+be+validated"));
  EXPECT_FALSE(IsLumivaxTicketRefused("https://p.example/portal/acme/"));
}

class LumivaxFrame : public ::testing::Test {
protected:
  void SetUp() override {
    TFrameLumivax::SetBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    Frame = std::make_unique<TFrameLumivax>();
    Frame->AfterConstruction();
  }
  void TearDown() override {
    Frame.reset();
    TFrameLumivax::SetBrowserFactory({});
  }
  HeadlessBrowser& Browser() { return dynamic_cast<HeadlessBrowser&>(*Frame->WebBrowser); }
  // The sign-on posts the browser made, in order.
  std::vector<HeadlessBrowser::TLoadRecord> Posts() {
    std::vector<HeadlessBrowser::TLoadRecord> posts;
    for (const HeadlessBrowser::TLoadRecord& load : Browser().Loads())
      if (!load.PostData.empty()) posts.push_back(load);
    return posts;
  }

  permission_test::TSignedInWorld World;
  std::unique_ptr<TFrameLumivax> Frame;
};

TEST_F(LumivaxFrame, OpenPostsTheSignOnOfTheSession) {
  EXPECT_TRUE(Frame->IsBlank());
  GQuarnelServer->SetRootSubdomain("");
  Frame->Open();
  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  const std::string base = World.Service->BaseUrl();
  EXPECT_EQ(posts[0].Url, base + LocalServiceAnalysisSignOnPath);
  EXPECT_NE(posts[0].PostData.find("SSOSubDomain=default"), std::string::npos);
  EXPECT_NE(posts[0].PostData.find("SSORedirect=" + FormUrlEncode(base + LocalServiceAnalysisPortalPath + "default/")),
            std::string::npos);
  // The stand-in here is plain http: the password stays at home.
  const std::string password = DecryptString(GQuarnelServer->Password());
  ASSERT_FALSE(password.empty());
  EXPECT_EQ(posts[0].PostData.find("password"), std::string::npos);
  for (const TLocalServiceRequest& request : World.Service->Requests())
    EXPECT_EQ(request.RequestXml.find(password), std::string::npos) << request.RequestXml;
  EXPECT_FALSE(Frame->IsBlank());
  Frame->Blank();
  EXPECT_TRUE(Frame->IsBlank());
}

TEST_F(LumivaxFrame, ARefusedTicketIsTriedThreeTimesMore) {
  Frame->Open();
  const std::string refused = World.Service->BaseUrl() + std::string(LocalServiceAnalysisRefusedPath) +
                              "?message=Ticket%20could%20not%20be%20validated";
  // Each time, the sign-on sends the browser on to the portal's refusal.
  for (int answer = 1; answer <= 4; ++answer) Browser().Navigate(refused);
  EXPECT_EQ(Frame->Retries(), 3);
  EXPECT_EQ(Posts().size(), 4u) << "the first sign-on and three more";
  // A new opening counts from nought.
  Frame->Open();
  EXPECT_EQ(Frame->Retries(), 0);
  Browser().Navigate(refused);
  EXPECT_EQ(Frame->Retries(), 1);
}

TEST_F(LumivaxFrame, ThePortalsPageIsTidied) {
  Frame->Open();
  const size_t before = Browser().Scripts().size();
  Browser().Navigate(World.Service->BaseUrl() + LocalServiceAnalysisPortalPath + "sample/");
  ASSERT_EQ(Browser().Scripts().size(), before + 1);
  EXPECT_EQ(Frame->Retries(), 0);
  EXPECT_EQ(Browser().Scripts().back(), LumivaxTidyScript());
}

// The stand-in's sign-on lets the right password through to the portal and sends anyone else to
// the portal's refusal.
TEST_F(LumivaxFrame, TheStandInChecksThePassword) {
  const std::string base = World.Service->BaseUrl();
  httplib::Client client(base);
  const auto signOn = [&](const std::string& password) {
    // Built as towards https: this plain stand-in would get no password otherwise.
    const std::string body =
        PortalSignOnBody(FormatPortalAddress(GetLumivaxUrl(), "sample"), "lumivax", "sample", GQuarnelServer->UserName(),
                         password, true);
    const httplib::Result answer =
        client.Post(LocalServiceAnalysisSignOnPath, body, "application/x-www-form-urlencoded");
    return answer ? answer->get_header_value("Location") : std::string("no answer");
  };
  EXPECT_EQ(signOn(DecryptString(GQuarnelServer->Password())), base + LocalServiceAnalysisPortalPath + "sample/");
  const std::string refused = signOn("wrong");
  EXPECT_EQ(refused.rfind(base + LocalServiceAnalysisRefusedPath, 0), 0u) << refused;
  EXPECT_TRUE(IsLumivaxTicketRefused(refused)) << refused;
  const httplib::Result portal = client.Get(std::string(LocalServiceAnalysisPortalPath) + "sample/");
  ASSERT_TRUE(portal);
  EXPECT_NE(portal->body.find("docpicker"), std::string::npos);
}

}  // namespace
