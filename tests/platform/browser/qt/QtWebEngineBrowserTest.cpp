#include "platform/browser/qt/QtWebEngineBrowser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QEventLoop>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QKeyEvent>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "tests/platform/browser/ExpectTimeout.h"
#include "tests/platform/browser/TextRangeCases.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Chromium's first start and every page of a loaded machine may take long: waits end as soon as
// their condition holds, and only a page that never gets there runs into these.
constexpr int kGenerousTimeout = 120000;

bool WaitFor(const std::function<bool()>& done, int timeoutMs = kGenerousTimeout) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

class WebEngineBrowserTest : public ::testing::Test {
protected:
  void SetUp() override {
    FRoot = fs::temp_directory_path() / ("webengine-browser-" + std::to_string(::getpid()));
    fs::remove_all(FRoot);
    fs::create_directories(FRoot / "web" / "default");
    fs::create_directories(FRoot / "web" / "images");
    fs::create_directories(FRoot / "appdata");
    fs::create_directories(FRoot / "outside");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(QString::fromStdString((FRoot / "web/images/logo.png").string()));
    image.save(QString::fromStdString((FRoot / "appdata/chart1.png").string()));
    image.save(QString::fromStdString((FRoot / "outside/secret.png").string()));
    std::ofstream(FRoot / "web/default/next.html")
        << "<html><head><title>Next</title></head><body><form name=\"ActionForm\">"
           "<input name=\"ActionName\" value=\"loaded\"></form></body></html>";

    FBrowser = std::make_unique<QtWebEngineBrowser>();
    FBrowser->resize(800, 600);
    FBrowser->SetScriptTimeout(kGenerousTimeout);
    FBrowser->SetWebRootFolder((FRoot / "web").string());
    FBrowser->AddServedFolder((FRoot / "appdata").string());
    FBrowser->OnBeforeNavigate = [this](const std::string& url, const std::string& post, bool& cancel) {
      FLog.push_back("before " + url + (post.empty() ? "" : " post " + post));
      cancel = FCancel;
    };
    FBrowser->OnDownloadComplete = [this] {
      FLog.push_back("download");
      FNamesAtDownload.push_back(FBrowser->GetElementValue("WebBrowserLinkExecutorActionName").value_or("<absent>"));
    };
    FBrowser->OnDocumentComplete = [this](const std::string& url) {
      FLog.push_back("document " + url);
      ++FDocuments;
    };
  }
  void TearDown() override {
    FBrowser.reset();
    fs::remove_all(FRoot);
  }

  void LoadAndWait(const std::string& html, const std::string& base) {
    int before = FDocuments;
    FBrowser->LoadHTML(html, base);
    ASSERT_TRUE(WaitFor([&] { return FDocuments > before; })) << "the page did not complete";
  }
  bool Logged(const std::string& entry) const { return std::find(FLog.begin(), FLog.end(), entry) != FLog.end(); }
  std::string FileUrl(const std::string& relative) const { return PathToFileUrl((FRoot / relative).string()); }

  fs::path FRoot;
  std::unique_ptr<QtWebEngineBrowser> FBrowser;
  std::vector<std::string> FLog;
  std::vector<std::string> FNamesAtDownload;
  int FDocuments = 0;
  bool FCancel = false;
};

}  // namespace

TEST_F(WebEngineBrowserTest, PageRequestsReachTheClientWithTheFieldsOfTheirMoment) {
  FBrowser->SetNavigationFilter([](const std::string& url) { return url.rfind("https://svc.invalid/", 0) == 0; });
  LoadAndWait(
      "<html><head><title>Angebot \xC3\xBC</title></head><body>"
      "<input type=\"hidden\" id=\"WebBrowserLinkExecutorActionName\" value=\"\">"
      "<a id=\"open\" href=\"next.html\" onclick=\"document.getElementById("
      "'WebBrowserLinkExecutorActionName').value = 'ActionOpen|ActionClose'\">Open</a></body></html>",
      (FRoot / "web/default").string());
  EXPECT_EQ(FBrowser->LocationURL(), "about:blank");
  EXPECT_EQ(FBrowser->LocationName(), "Angebot \xC3\xBC");
  EXPECT_FALSE(FBrowser->RenderingToken().empty());

  // A link: the call-back sees what the page's onclick wrote, then the web-root page loads.
  FLog.clear();
  FNamesAtDownload.clear();
  FBrowser->ExecScript("document.getElementById('open').click()");
  ASSERT_TRUE(WaitFor([&] { return Logged("document " + FileUrl("web/default/next.html")); }));
  EXPECT_EQ(FLog.front(), "before " + FileUrl("web/default/next.html"));
  ASSERT_FALSE(FNamesAtDownload.empty());
  EXPECT_EQ(FNamesAtDownload.front(), "ActionOpen|ActionClose");
  EXPECT_EQ(FBrowser->LocationURL(), FileUrl("web/default/next.html"));
  EXPECT_EQ(FBrowser->GetFormFieldValue("ActionForm", "ActionName"), "loaded");

  // Form posts, by a button and by the page's script; writes reach the page.
  LoadAndWait(
      "<html><head><title>Bid</title></head><body>"
      "<form name=\"bid\" method=\"post\" action=\"https://svc.invalid/bid.asp\">"
      "<input name=\"bidamount\" value=\"12.5\"><input type=\"submit\" id=\"place\" name=\"go\" value=\"Place bid\">"
      "</form><input type=\"hidden\" id=\"WebBrowserLinkExecutorActionName\" value=\"\">"
      "<a id=\"js\" href=\"javascript:document.getElementById('WebBrowserLinkExecutorActionName').value='ActionRefresh'\">"
      "Refresh</a></body></html>",
      "");
  ASSERT_TRUE(FBrowser->SetFormFieldValue("bid", "bidamount", "99 000"));
  EXPECT_EQ(FBrowser->EvaluateScript("document.forms.bid.bidamount.value"), "99 000");
  FCancel = true;
  FLog.clear();
  FBrowser->ExecScript("document.getElementById('place').click()");
  ASSERT_TRUE(WaitFor([&] { return !FLog.empty(); }));
  EXPECT_EQ(FLog[0], "before https://svc.invalid/bid.asp post bidamount=99+000&go=Place+bid");
  FBrowser->ExecScript("document.forms.bid.submit()");
  ASSERT_TRUE(WaitFor([&] { return FLog.size() >= 2; }));
  EXPECT_EQ(FLog[1], "before https://svc.invalid/bid.asp post bidamount=99+000");

  // A script navigation to an address nobody allowed: the request is raised, the page stays.
  FCancel = false;
  FLog.clear();
  FBrowser->ExecScript("location.href = 'https://elsewhere.invalid/x'");
  ASSERT_TRUE(WaitFor([&] { return Logged("download"); }));
  EXPECT_EQ(FLog.front(), "before https://elsewhere.invalid/x");
  EXPECT_EQ(FBrowser->LocationURL(), "about:blank");
  EXPECT_EQ(FBrowser->EvaluateScript("document.title"), "Bid");

  // A script link: its script runs in the page before the call-back reads the fields.
  FLog.clear();
  FNamesAtDownload.clear();
  FBrowser->ExecScript("document.getElementById('js').click()");
  ASSERT_TRUE(WaitFor([&] { return Logged("download"); }));
  EXPECT_EQ(FLog.front(), "before javascript:document.getElementById('WebBrowserLinkExecutorActionName').value='ActionRefresh'");
  EXPECT_EQ(FNamesAtDownload.front(), "ActionRefresh");
  // The page's own scripts have no way to the bridge.
  EXPECT_EQ(FBrowser->EvaluateScript("typeof qt + ' ' + typeof window.__qv"), "undefined undefined");
}

// The page acts again before the writes of its last action have reached it (a price left with
// Tab faster than the page answers): its own new field values reach the second call-back, the
// other fields it has not yet been sent read as written, and the page ends with the last writes.
TEST_F(WebEngineBrowserTest, ThePagesOwnChangesOutrunTheWritesItHasNotAppliedYet) {
  LoadAndWait(
      "<html><head><script>function act(n) { var f = document.forms['ActionForm'];"
      " f.elements['ActionName'].value = n; f.submit(); }</script></head><body>"
      "<form name=\"ActionForm\" method=\"get\" action=\"\"><input type=\"hidden\" name=\"ActionName\" value=\"\">"
      "</form><input id=\"Note\" value=\"\"><button id=\"twice\" onclick=\"act('First'); act('Second')\">Go</button>"
      "</body></html>",
      (FRoot / "web/default").string());
  // As a page panel does: run the action named, then clear the name and note what was done.
  std::vector<std::string> seen;
  FBrowser->OnDownloadComplete = [&] {
    const std::string name = FBrowser->GetFormFieldValue("ActionForm", "ActionName").value_or("<absent>");
    seen.push_back(name + " / " + FBrowser->GetElementValue("Note").value_or("<absent>"));
    FBrowser->SetElementValue("Note", "after " + name);
    FBrowser->SetFormFieldValue("ActionForm", "ActionName", "");
  };
  // Both submits leave the page in one task of its script, before any write can reach it.
  FBrowser->ExecScript("document.getElementById('twice').click()");
  ASSERT_TRUE(WaitFor([&] { return seen.size() >= 2; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"First / ", "Second / after First"}));
  FBrowser->OnDownloadComplete = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    const TBrowserSnapshot now = FBrowser->ReadSnapshot();
    const int name = TWebBrowserBase::FindFormField(now, "ActionForm", "ActionName");
    const int note = TWebBrowserBase::FindField(now, "Note");
    return name >= 0 && note >= 0 && now.Fields[name].Value.empty() && now.Fields[note].Value == "after Second";
  })) << "the page applies the writes made after its last action";
}

// A page whose policy forbids scripts (the survey response pages): neither its scripts nor the
// caller's evaluations run, and a click on an answer option still reaches the page as the
// mouse's does.
TEST_F(WebEngineBrowserTest, AClickedOptionReachesAPageThatRunsNoScript) {
  FBrowser->SetNavigationFilter([](const std::string& url) { return url.rfind("https://svc.invalid/", 0) == 0; });
  LoadAndWait(
      "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src 'none'\">"
      "</head><body><form name=\"answers\" method=\"post\" action=\"https://svc.invalid/a.asp\">"
      "<label><input type=\"radio\" name=\"QuestionID=0\" value=\"11\" checked>Good</label>"
      "<label><input type=\"radio\" name=\"QuestionID=0\" value=\"12\">Fair</label>"
      "<label><input type=\"radio\" name=\"QuestionID=0\" value=\"13\" disabled>Poor</label>"
      "<input type=\"checkbox\" name=\"QuestionID=1\" value=\"21\">"
      "<input type=\"submit\" id=\"go\" name=\"go\" value=\"Go\"></form></body></html>",
      "");
  EXPECT_EQ(FBrowser->EvaluateScript("1 + 1"), std::nullopt) << "the page's policy holds";
  ASSERT_TRUE(FBrowser->ClickOption("QuestionID=0", "12"));
  ASSERT_TRUE(FBrowser->ClickOption("QuestionID=1", "21"));
  EXPECT_FALSE(FBrowser->ClickOption("QuestionID=0", "13")) << "disabled";
  EXPECT_FALSE(FBrowser->ClickOption("QuestionID=0", "99"));
  const auto checked = [&] {
    std::string states;
    for (const TBrowserField& field : FBrowser->Snapshot().Fields)
      if (field.Type == "radio" || field.Type == "checkbox") states += field.Checked ? '1' : '0';
    return states;
  };
  EXPECT_EQ(checked(), "0101") << "at once";
  // The page's own change events bring its fields; they agree.
  QElapsedTimer settle;
  settle.start();
  WaitFor([&] { return settle.elapsed() > 300; });
  EXPECT_EQ(checked(), "0101");

  // The form's post is made by the page from its own fields.
  FCancel = true;
  FLog.clear();
  ASSERT_TRUE(FBrowser->ClickOption("QuestionID=1", "21"));
  EXPECT_EQ(checked(), "0100") << "a checkbox turns over";
  ASSERT_TRUE(FBrowser->ClickOption("QuestionID=1", "21"));
  FBrowser->ExecScript("document.getElementById('go').click()");
  ASSERT_TRUE(WaitFor([&] { return !FLog.empty(); }));
  EXPECT_EQ(FLog[0], "before https://svc.invalid/a.asp post QuestionID%3D0=12&QuestionID%3D1=21&go=Go");
}

TEST_F(WebEngineBrowserTest, PagesReachOnlyTheServedFiles) {
  std::string chart = (FRoot / "appdata/chart1.png").string();
  LoadAndWait(
      "<html><head><script>window.__r = {}; function r(e, v) { window.__r[e.id] = v; }</script></head><body>"
      "<img id=\"inroot\" src=\"../images/logo.png\" onload=\"r(this,'loaded')\" onerror=\"r(this,'error')\">"
      "<img id=\"chart\" src=\"" + chart + "\" onload=\"r(this,'loaded')\" onerror=\"r(this,'error')\">"
      "<img id=\"outside\" src=\"../../outside/secret.png\" onload=\"r(this,'loaded')\" onerror=\"r(this,'error')\">"
      "<img id=\"file\" src=\"" + FileUrl("web/images/logo.png") + "\" onload=\"r(this,'loaded')\" onerror=\"r(this,'error')\">"
      "<script>"
      "fetch('file:///etc/hostname').then(function () { __r.fetch = 'read'; }, function () { __r.fetch = 'refused'; });"
      "var x = new XMLHttpRequest();"
      "try { x.open('GET', 'file:///etc/hostname'); x.onload = function () { __r.xhr = 'read'; };"
      "  x.onerror = function () { __r.xhr = 'refused'; }; x.send(); } catch (e) { __r.xhr = 'refused'; }"
      "</script></body></html>",
      (FRoot / "web/default").string());
  std::string result;
  ASSERT_TRUE(WaitFor([&] {
    result = FBrowser->EvaluateScript("Object.keys(window.__r).length === 6 ? JSON.stringify(window.__r) : null")
                 .value_or("");
    return !result.empty();
  })) << FBrowser->EvaluateScript("JSON.stringify(window.__r)").value_or("");
  EXPECT_THAT(result, HasSubstr("\"inroot\":\"loaded\""));
  EXPECT_THAT(result, HasSubstr("\"chart\":\"loaded\""));
  EXPECT_THAT(result, HasSubstr("\"outside\":\"error\""));
  EXPECT_THAT(result, HasSubstr("\"file\":\"error\""));
  EXPECT_THAT(result, HasSubstr("\"fetch\":\"refused\""));
  EXPECT_THAT(result, HasSubstr("\"xhr\":\"refused\""));

  FLog.clear();
  FBrowser->Navigate((FRoot / "outside/secret.png").string());
  EXPECT_EQ(FLog, std::vector<std::string>{"before " + FileUrl("outside/secret.png")});
  EXPECT_EQ(FBrowser->LocationURL(), "about:blank");
}

TEST_F(WebEngineBrowserTest, EditingWritesAndReadsWaitForThePage) {
  FBrowser->LoadHTML("<html><head></head><body><p>old</p></body></html>", "");
  FBrowser->SetBodyHTML("<p id=\"p\">Total price</p>");  // before the page can be read
  EXPECT_EQ(FBrowser->GetBodyHTML(), "<p id=\"p\">Total price</p>");
  EXPECT_EQ(FBrowser->GetBodyText(), "Total price");
  EXPECT_TRUE(FBrowser->FindText("total"));
  EXPECT_FALSE(FBrowser->FindText("total", {true, false}));
  FBrowser->SetElementContent("p", TElementContent::ecInnerHTML, "<i>x</i><input id=\"added\" value=\"v\">");
  ASSERT_TRUE(WaitFor([&] { return FBrowser->GetElementValue("added").has_value(); }));

  FBrowser->show();
  FBrowser->SetDesignMode(true);
  EXPECT_TRUE(FBrowser->IsDesignMode());
  EXPECT_TRUE(FBrowser->SetFocus());
  // The focus arrives in the page later; a selection made before it would be lost, so the
  // selection is made again until it holds.
  ASSERT_TRUE(WaitFor([&] { return FBrowser->EvaluateScript("document.hasFocus()") == "true"; }));
  ASSERT_TRUE(WaitFor([&] {
    FBrowser->ExecCommand("SelectAll", false);
    return FBrowser->EvaluateScript("String(window.getSelection()).length > 0") == "true";
  }));
  FBrowser->ExecCommand("Bold", false);
  ASSERT_TRUE(WaitFor([&] { return FBrowser->QueryCommand("Bold").State; }));
  EXPECT_TRUE(FBrowser->QueryCommand("Bold").Supported);
  EXPECT_TRUE(FBrowser->QueryCommand("bold").Enabled);
  EXPECT_THAT(FBrowser->GetBodyHTML(), HasSubstr("<b>"));
  EXPECT_EQ(FBrowser->EvaluateScript("document.designMode"), "on");
  EXPECT_FALSE(FBrowser->EvaluateScript("undefinedFunction()"));
}

// A page that does not answer in time: every read that waits on it raises with the cause, none
// gives an empty text; once the page answers again the reads see what it holds.
TEST_F(WebEngineBrowserTest, AReadOfAPageThatDoesNotAnswerRaisesInsteadOfGivingAnEmptyText) {
  const auto expectTimeout = [](const char* what, const std::function<void()>& read) {
    ExpectTimeout(what, read, "The page did not answer within 0.3 s.");
  };
  // A page still loading: its own script holds the document back; the body written meanwhile
  // waits for it.
  FBrowser->LoadHTML("<html><head><script>var until = Date.now() + 5000; while (Date.now() < until) {}</script>"
                     "</head><body><p>old</p></body></html>",
                     "");
  FBrowser->SetBodyHTML("<p>Total price</p>");
  FBrowser->SetScriptTimeout(300);
  expectTimeout("GetBodyHTML while loading", [&] { FBrowser->GetBodyHTML(); });
  FBrowser->SetScriptTimeout(kGenerousTimeout);
  EXPECT_EQ(FBrowser->GetBodyHTML(), "<p>Total price</p>");

  // A page whose script runs on: every kind of read gives up.
  FBrowser->ExecScript("var until = Date.now() + 8000; while (Date.now() < until) {}");
  FBrowser->SetScriptTimeout(300);
  expectTimeout("GetBodyHTML", [&] { FBrowser->GetBodyHTML(); });
  expectTimeout("GetBodyText", [&] { FBrowser->GetBodyText(); });
  expectTimeout("GetDocumentHTML", [&] { FBrowser->GetDocumentHTML(); });
  expectTimeout("EvaluateScript", [&] { FBrowser->EvaluateScript("document.title"); });
  expectTimeout("FindText", [&] { FBrowser->FindText("total"); });
  expectTimeout("CreateTextRange", [&] { FBrowser->CreateTextRange(TTextRangeSource::trBody); });
  FBrowser->SetScriptTimeout(kGenerousTimeout);
  EXPECT_EQ(FBrowser->GetBodyText(), "Total price");
}

// A value the page holds but has not pushed (no input event came): the snapshot has the old one,
// the page's fields read now have the new one, and the snapshot follows.
TEST_F(WebEngineBrowserTest, ReadSnapshotAsksThePageForItsFieldsNow) {
  LoadAndWait("<html><body><form name=\"answers\"><input name=\"q1\" value=\"old\"></form></body></html>", "");
  FBrowser->ExecScript("document.forms.answers.q1.value = 'typed'");
  ASSERT_EQ(FBrowser->EvaluateScript("document.forms.answers.q1.value"), "typed");
  EXPECT_EQ(FBrowser->GetFormFieldValue("answers", "q1"), "old") << "nothing pushed it";
  const TBrowserSnapshot now = FBrowser->ReadSnapshot();
  ASSERT_EQ(now.Fields.size(), 1u);
  EXPECT_EQ(now.Fields[0].Value, "typed");
  EXPECT_EQ(FBrowser->GetFormFieldValue("answers", "q1"), "typed");
}

TEST_F(WebEngineBrowserTest, PrintToPdfPaintsThePageHeader) {
  LoadAndWait("<html><head><title>Offers</title></head><body><h1>Offer list</h1></body></html>", "");
  std::string path = (FRoot / "out.pdf").string();
  ASSERT_TRUE(FBrowser->PrintToPdf(path, "&w&bPage &p of &P", "&u"));
  QPdfDocument document;
  ASSERT_EQ(document.load(QString::fromStdString(path)), QPdfDocument::Error::None);
  ASSERT_EQ(document.pageCount(), 1);
  QString text = document.getAllText(0).text();
  EXPECT_TRUE(text.contains("Offers")) << text.toStdString();
  EXPECT_TRUE(text.contains("Page 1 of 1")) << text.toStdString();
  EXPECT_TRUE(text.contains("about:blank")) << text.toStdString();
}

// The headless browser's text-range table, on the real page: one page per case.
TEST_F(WebEngineBrowserTest, TextRangesAnswerAsTheHeadlessBrowser) {
  auto setClipboard = [](const std::string& text, const std::string& html) {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    if (!html.empty()) data->setHtml(QString::fromStdString(html));
    QGuiApplication::clipboard()->setMimeData(data);
  };
  for (const auto& c : text_range_cases::Cases()) {
    SCOPED_TRACE(c.Name);
    LoadAndWait(std::string("<html><head></head><body>") + c.Body + "</body></html>", "");
    EXPECT_EQ(c.Run(*FBrowser, setClipboard), c.Expected);
  }
}

namespace {

// Keys as the window system brings them to the page's own widget.
void PostKeys(QWidget* input, const std::string& text) {
  for (char c : text) {
    const QString s(QChar::fromLatin1(c));
    const int key = QChar::fromLatin1(c).toUpper().unicode();
    QCoreApplication::postEvent(input, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, s));
    QCoreApplication::postEvent(input, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, s));
  }
}

}  // namespace

// Keys typed at once after an editor was switched to editing, on a page that is still loading or
// on one already shown, reach the page whole: they wait until the page says it takes typing.
TEST_F(WebEngineBrowserTest, KeysTypedAsTheEditorOpensWaitUntilThePageTakesThem) {
  FBrowser->show();
  FBrowser->activateWindow();
  LoadAndWait("<html><head></head><body></body></html>", "");
  for (int round = 0; round < 8; ++round) {
    for (bool reload : {true, false}) {
      if (reload) {
        FBrowser->LoadHTML("<html><head></head><body></body></html>", "");
      } else {
        LoadAndWait("<html><head></head><body></body></html>", "");
        FBrowser->SetDesignMode(false);
        ASSERT_TRUE(WaitFor([&] { return FBrowser->EvaluateScript("document.designMode") == "off"; }));
      }
      FBrowser->SetDesignMode(true);
      FBrowser->SetFocus();
      QWidget* input = FBrowser->focusProxy();
      ASSERT_NE(input, nullptr);
      const std::string typed = "typed" + std::string(1, char('a' + round)) + (reload ? "r" : "s");
      PostKeys(input, typed);
      std::string shown;
      EXPECT_TRUE(WaitFor(
          [&] {
            if (FBrowser->ReadyState() != TBrowserReadyState::rsComplete) return false;
            shown = FBrowser->GetBodyText();
            return shown == typed;
          },
          15000))
          << (reload ? "typed while the page loads: " : "typed into the shown page: ") << "shows \"" << shown << "\"";
    }
  }
}

TEST_F(WebEngineBrowserTest, AReadThatDoesNotWaitAnswersLaterFromTheFrameAndNotAfterTheBrowserWent) {
  LoadAndWait("<html><body><iframe name=\"Inner\" srcdoc=\"<script>var v = 7;</script>\"></iframe></body></html>", "");
  ASSERT_TRUE(WaitFor([&] { return FBrowser->EvaluateScript("typeof v", "inner") == "number"; }));

  struct TCase {
    std::string Script;
    std::string Frame;
    std::optional<std::string> Result;
  } cases[] = {
      {"v * 6", "INNER", "42"},
      {"v", "", std::nullopt},            // not in the top window
      {"v", "nosuchframe", std::nullopt},
      {"null", "inner", std::nullopt},
      {"undefinedFunction()", "inner", std::nullopt},
  };
  for (const TCase& c : cases) {
    bool answered = false;
    std::optional<std::string> result;
    FBrowser->EvaluateScriptLater(c.Script, c.Frame, [&](std::optional<std::string> value) {
      answered = true;
      result = std::move(value);
    });
    EXPECT_FALSE(answered) << c.Script << ": answered inside the call";
    ASSERT_TRUE(WaitFor([&] { return answered; })) << c.Script;
    EXPECT_EQ(result, c.Result) << c.Script;
  }

  // A browser that goes with a read out calls nothing back.
  bool answered = false;
  FBrowser->EvaluateScriptLater("v", "inner", [&](std::optional<std::string>) { answered = true; });
  FBrowser.reset();
  WaitFor([] { return false; }, 500);
  EXPECT_FALSE(answered);
}
