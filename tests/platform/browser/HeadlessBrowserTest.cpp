/*
 * Drives the browser that has no window through loads, clicks, form posts, edits and reads, and
 * checks what a program using it would notice: which events come, in which order, and what the
 * fields hold at that moment. The fixture's handlers write each event they receive to FLog, and a
 * test clears the log after loading its page so that only the action's own events remain. A
 * followed link first raises the before event, then begin and download with the old page still in
 * place, and only then loads its target. Handlers may call back into the browser during this, and
 * several tests rely on it.
 */
#include "platform/browser/HeadlessBrowser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/rtl/Exceptions.h"
#include "tests/platform/browser/ExpectTimeout.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// A browser whose events are written to a log, with a web root and a folder of run-time images.
class HeadlessBrowserTest : public ::testing::Test {
protected:
  // Lays out the files first and then connects the handlers. The log entries carry the address,
  // title or post data, so one ElementsAre checks both order and content.
  void SetUp() override {
    FRoot = fs::temp_directory_path() / ("headless-browser-" + std::to_string(::getpid()));
    fs::remove_all(FRoot);
    fs::create_directories(FRoot / "web" / "default");
    fs::create_directories(FRoot / "appdata");
    Write("web/blank.html", "<html><head><title>Blank</title></head><body></body></html>");
    Write("web/default/next.html",
          "<html><head><title>Next</title></head><body><form name=\"ActionForm\">"
          "<input name=\"ActionName\" value=\"loaded\"><input name=\"ActionData\"></form></body></html>");
    Write("appdata/chart1.png", "png");
    // Lies in a served folder but is no image, so the tests can show that being under such a
    // folder is not enough to be loaded.
    Write("appdata/connections.xml", "<secret/>");
    FBrowser.SetWebRootFolder((FRoot / "web").string());
    FBrowser.AddServedFolder((FRoot / "appdata").string());
    // The before event is the point where a handler can stop a request; cancel is set from FCancel
    // after logging, so a cancelled request still leaves its "before" line.
    FBrowser.OnBeforeNavigate = [this](const std::string& url, const std::string& post, bool& cancel) {
      FLog.push_back("before " + url + (post.empty() ? "" : " post " + post));
      cancel = FCancel;
    };
    FBrowser.OnDownloadBegin = [this] { FLog.push_back("begin"); };
    // The event is logged before the test's hook runs, so whatever the hook causes, even a whole
    // page load, appears after its "download" line.
    FBrowser.OnDownloadComplete = [this] {
      FLog.push_back("download");
      if (FOnDownload) FOnDownload();
    };
    FBrowser.OnNavigateComplete = [this](const std::string& url) { FLog.push_back("navigated " + url); };
    FBrowser.OnDocumentComplete = [this](const std::string& url) { FLog.push_back("document " + url); };
    FBrowser.OnTitleChange = [this](const std::string& title) { FLog.push_back("title " + title); };
    FBrowser.OnNewWindow = [this](const std::string& url, bool& cancel) {
      FLog.push_back("newwindow " + url);
      cancel = FCancelWindow;
    };
  }
  void TearDown() override { fs::remove_all(FRoot); }

  void Write(const std::string& relative, const std::string& text) { std::ofstream(FRoot / relative) << text; }
  // Gives the address in the form the browser reports it, so a temporary folder whose name needs
  // escaping still compares equal.
  std::string Url(const std::string& relative) const { return PathToFileUrl((FRoot / relative).string()); }
  // The closing slash matters: without it the last folder would be taken for a page name and
  // dropped when a link is resolved against it.
  std::string Folder(const std::string& relative) const { return (FRoot / relative).string() + "/"; }

  fs::path FRoot;
  // The test framework builds a new fixture for each test, so pages, recorded loads and handlers
  // do not carry over from one to the next.
  HeadlessBrowser FBrowser;
  std::vector<std::string> FLog;
  bool FCancel = false;
  bool FCancelWindow = false;
  // Runs inside the download event. That event comes with LoadHTML too, so a hook that loads a
  // page must guard against being entered again.
  std::function<void()> FOnDownload;
};

// One page with a link for each kind of target. The two hidden fields are where a click leaves its
// action names and parameters for the download handler to read. The "inner" span checks that a
// click inside a link counts as a click on it.
const char kLinkPage[] =
    "<html><head><title>Offers</title></head><body>"
    "<input type=\"hidden\" id=\"WebBrowserLinkExecutorActionName\" value=\"\">"
    "<input type=\"hidden\" id=\"WebBrowserLinkExecutorParameters\" value=\"\">"
    "<a id=\"open\" href=\"next.html\"><span id=\"inner\">Open</span></a>"
    "<a id=\"out\" href=\"https://svc.example/portal?x=1\">Portal</a>"
    "<a id=\"script\" href=\"javascript:run('a%20b')\">Run</a>"
    "<a id=\"anchor\" href=\"#part\">Part</a>"
    "<a id=\"popup\" href=\"next.html\" target=\"_blank\">Popup</a>"
    "<a id=\"secret\" href=\"../../appdata/connections.xml\">Settings</a>"
    "</body></html>";

}  // namespace

// A page given as text is located at about:blank, while the folder passed with it becomes the
// document base that its links resolve against. The title event falls between navigated and
// download, and the document event comes last, when the page is complete.
TEST_F(HeadlessBrowserTest, LoadHTMLRaisesTheDocumentEventsAndStartsANewRendering) {
  FBrowser.LoadHTML("<html><head><title>Offers</title></head><body><p>Hi</p></body></html>", Folder("web/default"));
  EXPECT_THAT(FLog, ElementsAre("begin", "navigated about:blank", "title Offers", "download", "document about:blank"));
  EXPECT_EQ(FBrowser.LocationURL(), "about:blank");
  EXPECT_EQ(FBrowser.LocationName(), "Offers");
  EXPECT_EQ(FBrowser.ReadyState(), TBrowserReadyState::rsComplete);
  EXPECT_EQ(FBrowser.DocumentBase(), Url("web/default") + "/");
  std::string first = FBrowser.RenderingToken();
  // Text without html or body tags is still a page with a body, and loading it renews the token
  // even though the address stays about:blank.
  FBrowser.LoadHTML("<p>again</p>", "");
  EXPECT_FALSE(first.empty());
  EXPECT_NE(FBrowser.RenderingToken(), first);
  EXPECT_EQ(FBrowser.GetBodyText(), "again");
}

// The limit is checked before anything changes: a refused load raises no event, and the old page
// keeps both its text and its markup. All four ways of bringing markup in are tried, as each could
// miss the check separately.
TEST_F(HeadlessBrowserTest, PagesAndFragmentsWithATagOfTooManyAttributesAreRefusedAndThePageKept) {
  FBrowser.LoadHTML("<html><body><p id=\"p\">Hi</p></body></html>", "");
  FLog.clear();
  std::string tag = "<b";
  // The names are all different, so none can be dropped as a repeated attribute and the count
  // really passes 10000.
  for (int i = 0; i < 200000; ++i) tag += " a" + std::to_string(i) + "='v'";
  tag += ">x</b>";
  const std::function<void()> loads[] = {
      [&] { FBrowser.LoadHTML("<html><body>" + tag + "</body></html>", ""); },
      [&] { FBrowser.SetBodyHTML(tag); },
      [&] { FBrowser.SetElementContent("p", TElementContent::ecInnerHTML, tag); },
      [&] { FBrowser.SetElementContent("p", TElementContent::ecOuterHTML, tag); },
  };
  for (const auto& load : loads) {
    try {
      load();
      ADD_FAILURE() << "loaded";
    } catch (const EQuarnelError& e) {
      EXPECT_STREQ(e.what(), "An element has more than 10000 attributes.");
    }
  }
  EXPECT_TRUE(FLog.empty());
  EXPECT_EQ(FBrowser.GetBodyText(), "Hi");
  EXPECT_EQ(FBrowser.GetBodyHTML(), "<p id=\"p\">Hi</p>");
}

// The base element wins over the folder passed to LoadHTML. Its href is a plain path, yet the
// link's address comes out as a file URL; had "/elsewhere/" been used, the front entry would name
// that folder.
TEST_F(HeadlessBrowserTest, ABaseElementWithALocalPathDecidesWhereLinksGo) {
  FBrowser.LoadHTML("<html><head><base href=\"" + Folder("web/default") + "\"></head><body>"
                    "<a id=\"l\" href=\"next.html\">x</a></body></html>",
                    "/elsewhere/");
  FLog.clear();
  ASSERT_TRUE(FBrowser.Click("l"));
  EXPECT_EQ(FLog.front(), "before " + Url("web/default/next.html"));
  EXPECT_EQ(FBrowser.LocationURL(), Url("web/default/next.html"));
}

TEST_F(HeadlessBrowserTest, ALinkCallBackSeesTheFieldsOfTheClickThenTheTargetLoads) {
  FBrowser.LoadHTML(kLinkPage, Folder("web/default"));
  ASSERT_TRUE(FBrowser.SetElementValue("WebBrowserLinkExecutorActionName", "ActionOpen|ActionClose"));
  ASSERT_TRUE(FBrowser.SetElementValue("WebBrowserLinkExecutorParameters", "id=1|id=2"));
  std::vector<std::string> seen;
  // Runs twice for one click. In the first download the old page is still there and its fields can
  // be read and cleared; in the second the target has replaced it, so the field is absent rather
  // than empty.
  FOnDownload = [&] {
    auto names = FBrowser.GetElementValue("WebBrowserLinkExecutorActionName");
    seen.push_back(names.value_or("<absent>"));
    if (names) FBrowser.SetElementValue("WebBrowserLinkExecutorActionName", "");
  };
  FLog.clear();
  ASSERT_TRUE(FBrowser.Click("inner"));  // inside the link
  std::string target = Url("web/default/next.html");
  // The first "begin" and "download" belong to the click on the old page, the second pair to the
  // target's own load.
  EXPECT_THAT(FLog, ElementsAre("before " + target, "begin", "download", "begin", "navigated " + target,
                                "title Next", "download", "document " + target));
  EXPECT_THAT(seen, ElementsAre("ActionOpen|ActionClose", "<absent>"));
  EXPECT_EQ(FBrowser.GetFormFieldValue("ActionForm", "ActionName"), "loaded");
  // Only the link's target is listed; the page given through LoadHTML is not counted as a load.
  ASSERT_EQ(FBrowser.Loads().size(), 1u);
  EXPECT_EQ(FBrowser.Loads()[0].Url, target);
}

// A link found by its text; its onclick goes to the test's stand-in first, which may fill
// fields for the request, cancel the link, or load another page and so end the click.
TEST_F(HeadlessBrowserTest, ALinkIsClickedByItsTextAfterItsScriptsStandIn) {
  // The first link's text holds a double space and a line break, and is found as "Fill and go"
  // because runs of white space count as one space.
  const std::string page =
      "<html><body><input type=\"hidden\" id=\"f\" value=\"\"/>"
      "<a href=\"#top\" onclick=\"fill()\">Fill  and\n go</a> <a href=\"#x\" onclick=\"cancel()\">Stay</a>"
      "<a href=\"#y\" onclick=\"away()\">Away</a></body></html>";
  FBrowser.LoadHTML(page, "");
  std::vector<std::string> scripts;
  FBrowser.SetClickScript([&](const std::string& script, const TRangeElement& link) {
    scripts.push_back(script + "@" + link.Attribute("href").value_or(""));
    if (script == "fill()") FBrowser.SetElementValue("f", "filled");
    if (script == "away()") FBrowser.LoadHTML("<html><body>gone</body></html>", "");
    return script != "cancel()";
  });
  std::vector<std::string> before;
  // Takes the place of the fixture's logging handler. Reading the field here proves that the
  // script ran before the request was announced.
  FBrowser.OnBeforeNavigate = [&](const std::string& url, const std::string&, bool&) {
    before.push_back(url + " " + FBrowser.GetElementValue("f").value_or("<absent>"));
  };
  // ClickLink answers whether a link with that text was found, not whether it was followed: the
  // cancelled "Stay" gives true and only "Nowhere" gives false.
  EXPECT_TRUE(FBrowser.ClickLink("Fill and go"));
  EXPECT_TRUE(FBrowser.ClickLink("Stay"));
  EXPECT_FALSE(FBrowser.ClickLink("Nowhere"));
  EXPECT_TRUE(FBrowser.ClickLink("Away"));
  EXPECT_THAT(scripts, ElementsAre("fill()@#top", "cancel()@#x", "away()@#y"));
  ASSERT_EQ(before.size(), 1u) << "the cancelled link and the page that went away request nothing";
  EXPECT_EQ(before[0], "about:blank#top filled");
  EXPECT_EQ(FBrowser.GetBodyText(), "gone");
}

// With no base folder "#part" stays on the current page, so the fields survive the first click.
// The handler clears the names once it has read them, and the second click then finds an empty
// value and runs nothing. Without the clearing, ActionOpen would run again on each click.
TEST_F(HeadlessBrowserTest, ClearedFieldsAreNotRunTwice) {
  FBrowser.LoadHTML(kLinkPage, "");
  FBrowser.SetElementValue("WebBrowserLinkExecutorActionName", "ActionOpen");
  std::vector<std::string> runs;
  FOnDownload = [&] {
    std::string names = FBrowser.GetElementValue("WebBrowserLinkExecutorActionName").value_or("");
    if (!names.empty()) runs.push_back(names);
    FBrowser.SetElementValue("WebBrowserLinkExecutorActionName", "");
  };
  FBrowser.Click("anchor");
  FBrowser.Click("anchor");
  EXPECT_THAT(runs, ElementsAre("ActionOpen"));
  EXPECT_THAT(FBrowser.GetBodyHTML(), ::testing::HasSubstr("id=\"WebBrowserLinkExecutorActionName\" value=\"\""));
}

TEST_F(HeadlessBrowserTest, WhatALinkLeadsTo) {
  struct Case {
    const char* link;
    std::vector<std::string> tail;  // the events after "before"
    bool loads;
  };
  std::string next = Url("web/default/next.html");
  Case cases[] = {
      // a page of the service: refused without a filter, the page stays
      {"out", {"begin", "download"}, false},
      // under a base element a fragment link leads to the base folder, which is no file
      {"anchor", {"begin", "download"}, false},
      // a file beside the web root may not be loaded (the image folder serves images only)
      {"secret", {"begin", "download"}, false},
  };
  for (const Case& c : cases) {
    FBrowser.LoadHTML(kLinkPage, Folder("web/default"));
    FLog.clear();
    ASSERT_TRUE(FBrowser.Click(c.link));
    ASSERT_FALSE(FLog.empty());
    // The "before" entry is skipped here because its address differs from link to link; the
    // addresses are checked together after the loop.
    std::vector<std::string> tail(FLog.begin() + 1, FLog.end());
    EXPECT_EQ(tail, c.tail) << c.link;
    EXPECT_EQ(FBrowser.LocationURL(), "about:blank") << c.link;
  }
  // Refusals add up across the three page loads, in the order of the clicks. The last one shows
  // "../../" climbing from web/default to the folder beside the web root.
  EXPECT_THAT(FBrowser.RefusedNavigations(), ElementsAre("https://svc.example/portal?x=1", Url("web/default") + "/#part",
                                                         Url("appdata/connections.xml")));
  EXPECT_TRUE(FBrowser.Loads().empty());
}

// A cancelled request ends right there: no begin and no download follow, so a download handler
// would not run for it either.
TEST_F(HeadlessBrowserTest, CancellingBeforeNavigateDropsTheRequest) {
  FBrowser.LoadHTML(kLinkPage, Folder("web/default"));
  FLog.clear();
  FCancel = true;
  FBrowser.Click("open");
  EXPECT_THAT(FLog, ElementsAre("before " + Url("web/default/next.html")));
  EXPECT_EQ(FBrowser.LocationURL(), "about:blank");
}

// The before event carries the address as written, with %20, while the script is run with it
// decoded to a space. "scripts 1" is logged from the download hook, which shows that the script
// has already been handed over when download is raised.
TEST_F(HeadlessBrowserTest, AScriptLinkRunsItsScriptAfterBeforeNavigate) {
  FBrowser.LoadHTML(kLinkPage, Folder("web/default"));
  FLog.clear();
  FOnDownload = [&] { FLog.push_back("scripts " + std::to_string(FBrowser.Scripts().size())); };
  FBrowser.Click("script");
  EXPECT_THAT(FLog, ElementsAre("before javascript:run('a%20b')", "begin", "download", "scripts 1"));
  EXPECT_THAT(FBrowser.Scripts(), ElementsAre("run('a b')"));
}

// The new window event comes before anything else, and cancelling it drops the request without a
// "before". If it is not cancelled, the target opens in this same browser through the usual steps,
// so entry 0 is the new window event and entry 1 the "before".
TEST_F(HeadlessBrowserTest, NewWindowRequestsCanBeDroppedOrFollowedHere) {
  FBrowser.LoadHTML(kLinkPage, Folder("web/default"));
  FLog.clear();
  FCancelWindow = true;
  FBrowser.Click("popup");
  EXPECT_THAT(FLog, ElementsAre("newwindow " + Url("web/default/next.html")));
  FCancelWindow = false;
  FLog.clear();
  FBrowser.ScriptOpenWindow("next.html");
  ASSERT_GE(FLog.size(), 2u);
  EXPECT_EQ(FLog[1], "before " + Url("web/default/next.html"));
  EXPECT_EQ(FBrowser.LocationURL(), Url("web/default/next.html"));
}

TEST_F(HeadlessBrowserTest, AHandlerThatShowsAnotherPageWinsOverTheLinkTarget) {
  FBrowser.LoadHTML(kLinkPage, Folder("web/default"));
  bool shown = false;
  FOnDownload = [&] {
    // LoadHTML raises download again from inside this handler, so without the flag it would call
    // itself without end.
    if (!shown) {
      shown = true;
      FBrowser.LoadHTML("<p>selected node</p>", "");
    }
  };
  FBrowser.Click("open");
  EXPECT_EQ(FBrowser.LocationURL(), "about:blank");
  EXPECT_EQ(FBrowser.GetBodyText(), "selected node");
  // The link's target was still waiting when the handler loaded its own page, and it is given up
  // rather than loaded over it.
  EXPECT_TRUE(FBrowser.Loads().empty());
}

TEST_F(HeadlessBrowserTest, FormsPostTheirSuccessfulControlsInDocumentOrder) {
  // Addresses outside the served folders are refused unless a filter admits them, so the post
  // needs one to be loaded.
  FBrowser.SetNavigationFilter([](const std::string& url) { return url.rfind("https://svc.example/", 0) == 0; });
  // Each control shows one rule. Left out are the unchecked box, the disabled and the nameless
  // field, and the buttons that were not clicked. A checked box without a value posts "on", a list
  // without a selected option posts its first, and the line break right after the textarea tag is
  // not part of its text. The last field stands outside the form but joins it through its form
  // attribute.
  FBrowser.LoadHTML(
      "<form name=\"bid\" id=\"bidform\" method=\"POST\" action=\"https://svc.example/bid.asp\">"
      "<input name=\"bidamount\" value=\"1 000.50\">"
      "<input type=\"checkbox\" name=\"agree\" checked>"
      "<input type=\"checkbox\" name=\"skip\" value=\"1\">"
      "<input type=\"radio\" name=\"lot\" value=\"a\"><input type=\"radio\" name=\"lot\" value=\"b\" checked>"
      "<select name=\"cur\"><option>USD</option><option value=\"eur\" selected>Euro</option></select>"
      "<select name=\"first\"><option value=\"1\">One</option><option value=\"2\">Two</option></select>"
      "<textarea name=\"note\">\nline1\nline2</textarea>"
      "<input name=\"off\" value=\"x\" disabled>"
      "<input name=\"\" value=\"nameless\">"
      "<input type=\"submit\" name=\"go\" value=\"Place bid\" id=\"place\">"
      "<input type=\"submit\" name=\"other\" value=\"Other\">"
      "<button name=\"btn\" value=\"b\">B</button>"
      "</form><input form=\"bidform\" name=\"outside\" value=\"o\">",
      "");
  FLog.clear();
  ASSERT_TRUE(FBrowser.Click("place"));
  ASSERT_FALSE(FLog.empty());
  EXPECT_EQ(FLog[0],
            "before https://svc.example/bid.asp post bidamount=1+000.50&agree=on&lot=b&cur=eur&first=1"
            "&note=line1%0D%0Aline2&go=Place+bid&outside=o");
  ASSERT_EQ(FBrowser.Loads().size(), 1u);
  EXPECT_EQ(FBrowser.Loads()[0].Headers, "Content-Type: application/x-www-form-urlencoded\r\n");
  EXPECT_EQ(FBrowser.LocationURL(), "https://svc.example/bid.asp");
}

// A form without a method is sent by GET: its fields replace the action's own query, "old=1" here,
// while the fragment "#res" stays. The "&" in the value becomes %26 so that it cannot be read as a
// separator. An unknown form or an unknown button gives false.
TEST_F(HeadlessBrowserTest, AScriptSubmitWithGetReplacesTheQuery) {
  FBrowser.LoadHTML("<form id=\"f\" action=\"search.asp?old=1#res\"><input name=\"q\" value=\"a&b\"></form>",
                    "https://svc.example/app/");
  FLog.clear();
  ASSERT_TRUE(FBrowser.SubmitForm("f"));
  EXPECT_EQ(FLog[0], "before https://svc.example/app/search.asp?q=a%26b#res");
  EXPECT_FALSE(FBrowser.SubmitForm("missing"));
  EXPECT_FALSE(FBrowser.SubmitForm("f", "nosuchbutton"));
}

// The fields go to the address of the document itself, about:blank.
TEST_F(HeadlessBrowserTest, AFormWithoutActionSubmitsToTheDocument) {
  FBrowser.LoadHTML("<form name=\"ActionForm\"><input name=\"ActionName\" value=\"ActionRefresh\"></form>", "");
  FLog.clear();
  std::optional<std::string> read;
  FOnDownload = [&] {
    // Keeps what the first download sees, when the submitted form is still on the page, even if
    // the event comes again.
    if (!read) read = FBrowser.GetFormFieldValue("ActionForm", "ActionName");
  };
  FBrowser.SubmitForm("ActionForm");
  EXPECT_EQ(FLog[0], "before about:blank?ActionName=ActionRefresh");
  EXPECT_EQ(read, "ActionRefresh");
}

// The two lookups have opposite preferences, and the page sets a trap for each. The first form
// matches by id only, so the second, matching by name, is taken. Inside that form the field with
// the id wins, though one with the same name stands before it.
TEST_F(HeadlessBrowserTest, FieldsAreFoundByIdThenNameAndFormsByNameThenId) {
  FBrowser.LoadHTML(
      "<form id=\"ActionForm\"><input name=\"ActionName\" value=\"by-id-form\"></form>"
      "<form name=\"ActionForm\"><input id=\"x\" name=\"ActionName\" value=\"by-name-form\">"
      "<input id=\"ActionName\" value=\"by-id\"></form>"
      "<input name=\"k\" value=\"name\"><input id=\"k\" value=\"id\">",
      "");
  EXPECT_EQ(FBrowser.GetFormFieldValue("ActionForm", "ActionName"), "by-id");
  EXPECT_EQ(FBrowser.GetElementValue("k"), "id");
  EXPECT_TRUE(FBrowser.HasForm("ActionForm"));
  EXPECT_FALSE(FBrowser.HasForm("Other"));
  EXPECT_FALSE(FBrowser.GetElementValue("none"));
  EXPECT_FALSE(FBrowser.SetElementValue("none", "v"));
  EXPECT_FALSE(FBrowser.GetFormFieldValue("Other", "ActionName"));
  // Both the field's value and the page's markup must show the write, or a later read of the body
  // would bring back the old text.
  ASSERT_TRUE(FBrowser.SetFormFieldValue("ActionForm", "x", "written"));
  EXPECT_EQ(FBrowser.GetFormFieldValue("ActionForm", "x"), "written");
  EXPECT_THAT(FBrowser.GetBodyHTML(), ::testing::HasSubstr("value=\"written\""));
}

// A page that has not applied the writes sent to it yet (the real page applies them later).
class LaggingPageBrowser : public HeadlessBrowser {
protected:
  // Drops the write on its way to the page, so the browser alone knows the new value until a
  // request acknowledges it.
  void PushFieldWrite(const TFieldWrite&) override {}
};

// A snapshot sent with a request may be older than a write the program has made. Ack says how many
// writes the page had applied when it was taken. With 0, the one write is still outstanding and
// "new" stands over the page's "old"; with 1 the page has caught up, so "typed" is later news and
// wins.
TEST(HeadlessBrowserWrites, WritesThePageHasNotSeenSurviveItsSnapshot) {
  LaggingPageBrowser browser;
  browser.LoadHTML("<input id=\"f\" value=\"old\">", "");
  ASSERT_TRUE(browser.SetElementValue("f", "new"));
  // A request whose snapshot was taken before the page applied the write, and one after.
  struct Case {
    int64_t ack;
    const char* pageValue;
    const char* expected;
  } cases[] = {{0, "old", "new"}, {1, "typed", "typed"}};
  for (const Case& c : cases) {
    TWebBrowserBase::TPageRequest request;
    // The request must carry the current token, or it would be dropped before its fields were
    // looked at.
    request.Token = browser.RenderingToken();
    request.Url = "about:blank#x";
    request.Ack = c.ack;
    request.Fields.Fields.push_back({"f", "", "text", c.pageValue, false, -1});
    std::optional<std::string> seen;
    // The value is read inside the handler because that is where the program reads fields, after
    // the snapshot has been merged in.
    browser.OnBeforeNavigate = [&](const std::string&, const std::string&, bool&) {
      seen = browser.GetElementValue("f");
    };
    ASSERT_TRUE(browser.DeliverPageRequest(request));
    EXPECT_EQ(seen, c.expected) << c.ack;
  }
}

// A request counts only if its token belongs to the rendering now shown. Here the token is taken
// from the first page and the second load makes it out of date, so the late request is dropped and
// raises no event.
TEST_F(HeadlessBrowserTest, RequestsFromAnotherRenderingOrAServicePageAreDropped) {
  FBrowser.LoadHTML("<input id=\"f\" value=\"1\">", "");
  TWebBrowserBase::TPageRequest request;
  request.Token = FBrowser.RenderingToken();
  request.Url = "about:blank#x";
  FBrowser.LoadHTML("<input id=\"f\" value=\"2\">", "");
  FLog.clear();
  EXPECT_FALSE(FBrowser.DeliverPageRequest(request)) << "an earlier rendering";
  request.Token = "";
  EXPECT_FALSE(FBrowser.DeliverPageRequest(request)) << "no token";
  EXPECT_TRUE(FLog.empty());

  // A page of the service is shown, but gives no fields and no call-backs.
  FBrowser.SetNavigationFilter([](const std::string& url) { return url == "https://svc.example/heartbeat.asp"; });
  // Provides what the address answers with; it has to be set before Navigate asks for it.
  FBrowser.SetPageContent("https://svc.example/heartbeat.asp",
                          "<form name=\"nav\"><input name=\"action\" value=\"ActionDeleteAll\"></form>"
                          "<a id=\"l\" href=\"#x\">x</a>");
  FBrowser.Navigate("https://svc.example/heartbeat.asp", "a=1", "Content-Type: application/x-www-form-urlencoded\r\n");
  EXPECT_EQ(FBrowser.LocationURL(), "https://svc.example/heartbeat.asp");
  // An empty token marks a page that is shown but may not speak to the program. Its form is
  // reported as missing though the markup has one; otherwise the service's text could put an
  // action such as ActionDeleteAll where the program reads its own.
  EXPECT_EQ(FBrowser.RenderingToken(), "");
  EXPECT_FALSE(FBrowser.HasForm("nav"));
  EXPECT_FALSE(FBrowser.GetFormFieldValue("nav", "action"));
  EXPECT_FALSE(FBrowser.SetFormFieldValue("nav", "action", ""));
  FLog.clear();
  FBrowser.Click("l");
  EXPECT_TRUE(FLog.empty());
  EXPECT_THAT(FBrowser.GetBodyHTML(), ::testing::HasSubstr("ActionDeleteAll")) << "still shown";
}

// A plain path is accepted and turned into a file address. Pages come from the web root, while the
// image in the second served folder loads as well.
TEST_F(HeadlessBrowserTest, NavigateLoadsServedFilesAndRefusesTheRest) {
  FBrowser.Navigate((FRoot / "web/blank.html").string());
  EXPECT_EQ(FBrowser.LocationURL(), Url("web/blank.html"));
  EXPECT_EQ(FBrowser.LocationName(), "Blank");
  EXPECT_NE(FBrowser.RenderingToken(), "") << "a web-root page is our own";

  FBrowser.Navigate(Url("appdata/chart1.png"));
  EXPECT_EQ(FBrowser.LocationURL(), Url("appdata/chart1.png"));

  // Each row fails for its own reason: not an image, the same file reached by "..", a file in no
  // served folder, a service address without a filter, a data address, and a relative one. The
  // picture loaded before stays shown, and each refusal is recorded.
  struct Case {
    std::string url;
  } refused[] = {{Url("appdata/connections.xml")},
                 {Url("web/../appdata/connections.xml")},
                 {"file:///etc/passwd"},
                 {"https://svc.example/"},
                 {"data:text/html,<p>x</p>"},
                 {"relative.html"}};
  for (const Case& c : refused) {
    FBrowser.Navigate(c.url);
    EXPECT_EQ(FBrowser.LocationURL(), Url("appdata/chart1.png")) << c.url;
  }
  EXPECT_EQ(FBrowser.RefusedNavigations().size(), std::size(refused));

  FBrowser.Navigate("about:blank");
  EXPECT_EQ(FBrowser.LocationURL(), "about:blank");
  EXPECT_EQ(FBrowser.GetBodyHTML(), "");
}

// Inner text is escaped, so "<b>" shows as characters; inner HTML is parsed, and the field it
// brings can be read at once. Outer HTML replaces the element itself, after which "box" is gone
// and "box2" stands there. An element that is not found is passed over without an error.
TEST_F(HeadlessBrowserTest, ElementContentIsReplacedByIdOrName) {
  FBrowser.LoadHTML("<div id=\"price\">1</div><span name=\"rank\">2</span><p id=\"box\">old</p>", "");
  FBrowser.SetElementContent("price", TElementContent::ecInnerText, "<b>10</b>");
  FBrowser.SetElementContent("rank", TElementContent::ecInnerHTML, "<b>1st</b><input id=\"added\" value=\"v\">");
  FBrowser.SetElementContent("box", TElementContent::ecOuterHTML, "<p id=\"box2\">new</p>");
  FBrowser.SetElementContent("missing", TElementContent::ecInnerText, "x");
  EXPECT_EQ(FBrowser.GetBodyHTML(),
            "<div id=\"price\">&lt;b&gt;10&lt;/b&gt;</div><span name=\"rank\"><b>1st</b><input id=\"added\" "
            "value=\"v\"></span><p id=\"box2\">new</p>");
  EXPECT_EQ(FBrowser.GetElementValue("added"), "v") << "fields added by content are readable";
  FBrowser.SetBodyHTML("<p>\xE2\x89\xA5 5</p>");
  EXPECT_EQ(FBrowser.GetBodyHTML(), "<p>\xE2\x89\xA5 5</p>");
  EXPECT_THAT(FBrowser.GetDocumentHTML(), ::testing::StartsWith("<html>"));
}

// Choosing r2 clears r1 because both share the name "r" in one form. A box without a value
// attribute reports "on", and the form number counts from 0.
TEST_F(HeadlessBrowserTest, ClicksToggleCheckboxesAndRadios) {
  FBrowser.LoadHTML(
      "<form name=\"f\"><input type=\"checkbox\" id=\"c\"><input type=\"radio\" name=\"r\" id=\"r1\" checked>"
      "<input type=\"radio\" name=\"r\" id=\"r2\"></form>",
      "");
  FBrowser.Click("c");
  FBrowser.Click("r2");
  auto snapshot = FBrowser.Snapshot();
  ASSERT_EQ(snapshot.Fields.size(), 3u);
  EXPECT_TRUE(snapshot.Fields[0].Checked);
  EXPECT_FALSE(snapshot.Fields[1].Checked);
  EXPECT_TRUE(snapshot.Fields[2].Checked);
  EXPECT_EQ(snapshot.Fields[0].Value, "on");
  EXPECT_EQ(snapshot.Fields[0].Form, 0);
  EXPECT_FALSE(FBrowser.Click("none"));
}

// The road a user's click on an answer option takes: found by name and value, as the options of
// one question share their name.
TEST_F(HeadlessBrowserTest, AClickedOptionIsCheckedInItsOwnGroupAndPostedWithTheForm) {
  FBrowser.SetNavigationFilter([](const std::string& url) { return url.rfind("https://svc.example/", 0) == 0; });
  FBrowser.LoadHTML(
      "<form name=\"answers\" method=\"post\" action=\"https://svc.example/a.asp\">"
      "<input type=\"radio\" name=\"QuestionID=0\" value=\"11\" checked>"
      "<input type=\"radio\" name=\"QuestionID=0\" value=\"12\">"
      "<input type=\"radio\" name=\"QuestionID=0\" value=\"13\" disabled>"
      "<input type=\"checkbox\" name=\"QuestionID=1\" value=\"21\">"
      "<input type=\"text\" name=\"QuestionID=2\" value=\"12\">"
      "<input type=\"submit\" id=\"go\" name=\"go\" value=\"Go\"></form>"
      "<form name=\"other\"><input type=\"radio\" name=\"QuestionID=0\" value=\"11\" checked></form>",
      "");
  ASSERT_TRUE(FBrowser.ClickOption("QuestionID=0", "12"));
  ASSERT_TRUE(FBrowser.ClickOption("QuestionID=1", "21"));
  // Writes one digit for each option in document order and skips the text field and the button.
  // "01011" reads: 11 off, 12 on, 13 off, 21 on, and the other form's 11 still on.
  const auto checked = [&] {
    std::string states;
    for (const TBrowserField& field : FBrowser.Snapshot().Fields)
      if (field.Type == "radio" || field.Type == "checkbox") states += field.Checked ? '1' : '0';
    return states;
  };
  EXPECT_EQ(checked(), "01011") << "the other form's option of the same name stays";
  for (const auto& [name, value] : {std::pair{"QuestionID=0", "13"}, std::pair{"QuestionID=0", "99"},
                                    std::pair{"QuestionID=2", "12"}, std::pair{"", ""}})
    EXPECT_FALSE(FBrowser.ClickOption(name, value)) << name << " " << value << ": disabled, absent or no option";
  // The four failed clicks left the options as they were; "13" did not clear "12" before being
  // found disabled.
  EXPECT_EQ(checked(), "01011");
  FLog.clear();
  ASSERT_TRUE(FBrowser.Click("go"));
  ASSERT_FALSE(FLog.empty());
  // The "=" inside the field names is sent as %3D, so it is not mistaken for the one between name
  // and value.
  EXPECT_EQ(FLog[0], "before https://svc.example/a.asp post QuestionID%3D0=12&QuestionID%3D1=21&QuestionID%3D2=12&go=Go");
}

// OnFieldsChange tells a window that the complete page's fields changed, so that its commands
// can follow what is typed; loading a page and writing a value the field has raise nothing.
TEST_F(HeadlessBrowserTest, FieldChangesOfTheCompletePageAreRaised) {
  int raised = 0;
  FBrowser.OnFieldsChange = [&raised] { ++raised; };
  FBrowser.LoadHTML("<form name=\"f\"><input type=\"text\" name=\"a\" value=\"x\">"
                    "<input type=\"checkbox\" name=\"b\" value=\"1\"></form>", "");
  EXPECT_EQ(raised, 0) << "a load is not a change";
  // The rows run in order and build on each other: the second writes the value the first has just
  // set and must raise nothing. The count is set back before each row, so Raised is that row's own
  // number.
  struct TCase {
    const char* What;
    std::function<bool()> Act;
    int Raised;
  };
  const std::vector<TCase> cases = {
      {"a typed value", [&] { return FBrowser.SetElementValue("a", "typed"); }, 1},
      {"the same value again", [&] { return FBrowser.SetElementValue("a", "typed"); }, 0},
      {"a form field", [&] { return FBrowser.SetFormFieldValue("f", "a", "more"); }, 1},
      {"a clicked option", [&] { return FBrowser.ClickOption("b", "1"); }, 1},
  };
  for (const TCase& c : cases) {
    raised = 0;
    EXPECT_TRUE(c.Act()) << c.What;
    EXPECT_EQ(raised, c.Raised) << c.What;
  }
  // The handler refers to the local count, while the browser belongs to the fixture and outlives
  // this function, so it is taken off before the count goes away.
  FBrowser.OnFieldsChange = nullptr;
}

// While editing, a click raises nothing at all, not even a "before". Commands are recorded with
// their arguments in the order given.
TEST_F(HeadlessBrowserTest, DesignModeEditingAndCommandStates) {
  FBrowser.LoadHTML("<body><a id=\"l\" href=\"next.html\">link</a> text</body>", "");
  FBrowser.SetDesignMode(true);
  EXPECT_TRUE(FBrowser.IsDesignMode());
  FLog.clear();
  FBrowser.Click("l");
  EXPECT_TRUE(FLog.empty()) << "links are not followed while editing";
  FBrowser.ExecCommand("Bold", false);
  FBrowser.ExecCommand("CreateLink", true);
  FBrowser.ExecCommand("FontName", false, "Verdana");
  ASSERT_EQ(FBrowser.Commands().size(), 3u);
  EXPECT_EQ(FBrowser.Commands()[2].Value, "Verdana");
  EXPECT_TRUE(FBrowser.Commands()[1].ShowUI);
  // A command's state is unsupported until the test supplies one. It is then found under "bold"
  // too, as names are compared without regard to case.
  EXPECT_FALSE(FBrowser.QueryCommand("Bold").Supported);
  FBrowser.SetCommandState("Bold", {true, true, true, std::nullopt});
  EXPECT_TRUE(FBrowser.QueryCommand("bold").State);
  FBrowser.LoadHTML("<p>x</p>", "");
  EXPECT_FALSE(FBrowser.IsDesignMode()) << "a new document starts out of design mode";
}

// Searching ignores case unless the first option asks for it, and the text inside a script element
// is not found. Copy is supported throughout but enabled only while something is selected, which
// is why its status is read before and after SelectAll.
TEST_F(HeadlessBrowserTest, FindSelectCopyAndCommandStatus) {
  FBrowser.LoadHTML("<p>Total Price</p><script>var hidden='x';</script>", "");
  EXPECT_TRUE(FBrowser.FindText("total price"));
  EXPECT_FALSE(FBrowser.FindText("total price", {true, false}));
  EXPECT_FALSE(FBrowser.FindText("hidden"));
  EXPECT_EQ(FBrowser.CommandStatus(TBrowserCommand::bcCopy), BrowserCommandSupported);
  FBrowser.SelectAll();
  EXPECT_EQ(FBrowser.CommandStatus(TBrowserCommand::bcCopy), BrowserCommandSupported | BrowserCommandEnabled);
  FBrowser.Copy();
  EXPECT_EQ(FBrowser.ClipboardText(), "Total Price");
  FBrowser.ExecCommand("Unselect", false);
  EXPECT_EQ(FBrowser.SelectionText(), "");
  EXPECT_EQ(FBrowser.CommandStatus(TBrowserCommand::bcPrint), BrowserCommandSupported | BrowserCommandEnabled);
  EXPECT_EQ(FBrowser.CommandStatus(TBrowserCommand::bcProperties), 0);
  // The header codes are stored as given; filling in title and page numbers is left to
  // ExpandPrintHeader.
  FBrowser.Print(false, "&w&bPage &p of &P", "");
  ASSERT_EQ(FBrowser.PrintJobs().size(), 1u);
  EXPECT_EQ(FBrowser.PrintJobs()[0].Header, "&w&bPage &p of &P");
}

// Running a script only records it. Evaluating gives no value until an evaluator is set, which
// then receives the frame's name as well, so one script can answer differently in each frame.
TEST_F(HeadlessBrowserTest, ScriptsAreRecordedAndEvaluatedThroughTheTestsEvaluator) {
  FBrowser.LoadHTML("<p>x</p>", "");
  FBrowser.ExecScript("focusBid()");
  EXPECT_THAT(FBrowser.Scripts(), ElementsAre("focusBid()"));
  EXPECT_FALSE(FBrowser.EvaluateScript("qvInterop.isPaused()", "riaIFrame"));
  FBrowser.SetScriptEvaluator([](const std::string& script, const std::string& frame) -> std::optional<std::string> {
    if (frame == "riaIFrame" && script == "qvInterop.isPaused()") return "1";
    return std::nullopt;
  });
  EXPECT_EQ(FBrowser.EvaluateScript("qvInterop.isPaused()", "riaIFrame"), "1");
  bool handled = false;
  // The handler reports through its last parameter whether it dealt with the menu, and ContextMenu
  // returns that.
  FBrowser.OnContextMenu = [&](int x, int y, bool& h) { h = handled = x == 3 && y == 4; };
  EXPECT_TRUE(FBrowser.ContextMenu(3, 4));
}

// A page that stops answering: the reads that wait on it raise with the cause, as the real
// browser's do; writes still land and the reads see them once the page answers again.
TEST(HeadlessBrowserUnresponsive, ReadsRaiseTheTimeoutAndWritesAreKept) {
  HeadlessBrowser browser;
  browser.LoadHTML("<html><body><p>Total price</p></body></html>", "");
  browser.SetScriptEvaluator([](const std::string&, const std::string&) { return std::optional<std::string>("1"); });
  // The wait is given in milliseconds and comes back in the message as seconds: 2500 becomes "2.5
  // s".
  browser.SetUnresponsive(true, 2500);
  const std::pair<const char*, std::function<void()>> reads[] = {
      {"GetBodyHTML", [&] { browser.GetBodyHTML(); }},
      {"GetBodyText", [&] { browser.GetBodyText(); }},
      {"GetDocumentHTML", [&] { browser.GetDocumentHTML(); }},
      {"EvaluateScript", [&] { browser.EvaluateScript("1"); }},
      {"FindText", [&] { browser.FindText("total"); }},
      {"CreateTextRange", [&] { browser.CreateTextRange(TTextRangeSource::trBody); }},
  };
  for (const auto& [name, read] : reads) ExpectTimeout(name, read, "The page did not answer within 2.5 s.");
  // Both calls are made while the page is silent and neither raises. Their effect shows after it
  // answers again: the new body is read, and the selection covers "Net price", so they were
  // carried out in order.
  browser.SetBodyHTML("<p>Net price</p>");
  browser.ExecCommand("SelectAll", false);
  EXPECT_EQ(browser.QueryCommand("Bold").Supported, false) << "command states never wait";
  browser.SetUnresponsive(false);
  EXPECT_EQ(browser.GetBodyHTML(), "<p>Net price</p>");
  EXPECT_EQ(browser.SelectionText(), "Net price");
}

// The seconds are written with only the decimals they need: 5000 gives "5" and not "5.0", and 1250
// keeps both digits as "1.25".
TEST(BrowserTimeoutMessage, NamesTheWaitInSeconds) {
  const std::pair<int, const char*> cases[] = {{5000, "The page did not answer within 5 s."},
                                               {300, "The page did not answer within 0.3 s."},
                                               {12500, "The page did not answer within 12.5 s."},
                                               {1250, "The page did not answer within 1.25 s."}};
  for (const auto& [milliseconds, text] : cases) EXPECT_EQ(BrowserTimeoutMessage(milliseconds), text);
}
