// The auto-submitting post page: one field per name, empty values left out, values escaped so
// that they reach the server unchanged.

#include <gtest/gtest.h>

#include <string>

#include "client/performance/UnitPostHTMLForm.h"

namespace {

// A name set again overwrites the value where it already stands instead of adding a pair: after
// username, password, username there are two names, and index 0 holds jonas. Names() and Values()
// run in parallel, so one index serves both. An unknown name gives -1.
TEST(PostHTMLForm, TheSameNameTwiceKeepsOneFieldAtItsFirstPlace) {
  TPostHTMLForm form("https://service.example/login");
  form.SetField("username", "tess");
  form.SetField("password", "first");
  form.SetField("username", "jonas");
  EXPECT_EQ(form.IndexOfField("username"), 0);
  EXPECT_EQ(form.IndexOfField("Username"), -1) << "names compare with case";
  EXPECT_EQ(form.Values()[0], "jonas");
  EXPECT_EQ(form.Names().size(), 2u);
}

// The quote row checks the escaping of a value inside a double-quoted attribute: an unescaped
// quote would end the attribute early and cut the value off after its first character.
TEST(PostHTMLForm, ThePageHoldsTheFormAndItsFilledFields) {
  const struct {
    const char* Name;
    const char* Value;
    const char* Expected;  // nullptr: the field is not written
  } cases[] = {
      {"username", "tess", "<input type=\"hidden\" name=\"username\" value=\"tess\"/>"},
      {"empty", "", nullptr},
      {"quote", "a\"b<c>&d'e", "value=\"a&quot;b&lt;c&gt;&amp;d&apos;e\""},
  };
  // The ampersand in the address must come out as an entity in the action attribute, while the
  // address the browser reads back is unchanged.
  TPostHTMLForm form("https://service.example/login?a=1&b=2");
  for (const auto& c : cases) form.SetField(c.Name, c.Value);
  const std::string html = form.GetHTML();
  EXPECT_EQ(html.find("<html>"), 0u);
  // The quotes of the script stand as entities because the onload attribute is itself enclosed in
  // double quotes.
  EXPECT_NE(html.find("onload=\"document.getElementById(&quot;FormPost&quot;).submit()\""), std::string::npos);
  EXPECT_NE(html.find("<form id=\"FormPost\" method=\"POST\" action=\"https://service.example/login?a=1&amp;b=2\">"),
            std::string::npos);
  // For the empty value the search is for the field's name, so a field written with an empty value
  // would fail too.
  for (const auto& c : cases) {
    if (c.Expected)
      EXPECT_NE(html.find(c.Expected), std::string::npos) << c.Name << "\n" << html;
    else
      EXPECT_EQ(html.find(std::string("name=\"") + c.Name + "\""), std::string::npos) << c.Name;
  }
}

TEST(PostHTMLForm, WithoutFieldsOrActionThePageStillPostsItself) {
  // An empty address drops the action attribute altogether instead of writing it empty; a browser
  // then posts to the page's own address.
  TPostHTMLForm form("");
  const std::string html = form.GetHTML();
  EXPECT_NE(html.find("<form id=\"FormPost\" method=\"POST\">"), std::string::npos);
  EXPECT_NE(html.find("</form>"), std::string::npos);
  EXPECT_EQ(html.find("<input"), std::string::npos);
}

// The service windows' pages may reach only the service that serves them.
TEST(PostHTMLForm, ServicePagesStayOnTheOriginOfTheirService) {
  // An origin is scheme, host and port in lower case, cut before the path, query or fragment.
  // Addresses that are not http or https give an empty origin.
  const struct {
    const char* Address;
    const char* Origin;
  } origins[] = {
      {"https://127.0.0.1:8443/scorecards/preview.asp", "https://127.0.0.1:8443"},
      {"HTTP://Service.Example?x=1", "http://service.example"},
      {"https://service.example#top", "https://service.example"},
      {"ftp://service.example/a", ""},
      {"javascript:alert(1)", ""},
      {"", ""},
  };
  for (const auto& c : origins) EXPECT_EQ(ServicePageOrigin(c.Address), c.Origin) << c.Address;
  const auto filter = SameServiceOrigin("https://127.0.0.1:8443/scorecards/preview.asp");
  EXPECT_TRUE(filter("https://127.0.0.1:8443/scorecards/evaluation.asp?sessionid=1"));
  EXPECT_FALSE(filter("https://127.0.0.1:9443/scorecards/preview.asp")) << "another port";
  EXPECT_FALSE(filter("https://127.0.0.1:8443.evil.example/"));
  EXPECT_FALSE(SameServiceOrigin("")("https://127.0.0.1:8443/")) << "no service, nothing is loaded";
}

}  // namespace
