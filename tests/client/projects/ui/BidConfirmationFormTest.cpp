// The bid confirmation dialog offscreen: the page from the installation's style sheet, the
// page's own buttons, the close box, a name that is no action, and the height it takes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/projects/UnitQuarnelBidConfirmation.h"
#include "client/projects/ui/UnitFormBidConfirmation.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tools/localservice/LocalService.h"
#include "tests/TestPaths.h"

namespace {

class BidConfirmationForm : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedXsl = GXslRootFolder;
    FSavedWeb = GWebRootFolder;
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;  // the style sheets of the source tree are plain text
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    Event = LoadXMLFile(DefaultLocalServiceDataFolder() + "/answers/bidproject.xml");
    EnsureQnSelection(Event);
    SetBidConfirmationBrowserFactory([this](QWidget*) {
      auto browser = std::make_unique<HeadlessBrowser>();
      browser->SetScriptEvaluator([this](const std::string& script, const std::string&) -> std::optional<std::string> {
        if (script.find("'Main'") == std::string::npos) return std::nullopt;
        return MainHeight;
      });
      Browser = browser.get();
      return browser;
    });
  }
  void TearDown() override {
    SetBidConfirmationBrowserFactory({});
    GXslRootFolder = FSavedXsl;
    GWebRootFolder = FSavedWeb;
    GDebugXml = FSavedDebugXml;
    EXPECT_TRUE(Prompt.Done());
  }
  TXMLNode Prepared(const char* lot, const char* attendee, Extended amount) {
    TQuarnelBidConfirmation confirmation;
    const TXMLNode request = LoadXML(confirmation.BuildBidRequest(Event, lot, attendee, amount));
    return confirmation.PrepareBid(request, Event);
  }
  // The page's button as the real page does it: the field written, then the form submitted.
  void PressPageButton(const char* action, const char* button) {
    Browser->SetElementValue("ActionName", action);
    Browser->Click(button);
  }

  TXMLNode Event;
  HeadlessBrowser* Browser = nullptr;
  std::optional<std::string> MainHeight = std::string("250");
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};

private:
  std::string FSavedXsl, FSavedWeb;
  bool FSavedDebugXml = false;
};

TEST_F(BidConfirmationForm, ThePageShowsThePreparedBidAndItsPackages) {
  const std::string html = BuildBidConfirmationPage(Prepared("614", "71", 5), Event);
  for (const char* text : {"id=\"Main\"", "id=\"ActionName\"", "Lot 4: Cartons and wrap", "5.00%", "$237.50",
                           "Lot 3: Pallet wrap", "95.00 EUR", "value=\"OK\"", "value=\"Cancel\""})
    EXPECT_NE(html.find(text), std::string::npos) << text;
  const TXMLNode answer = LoadXML("<qn:bid xmlns:qn=\"quarnel-node-2.2\" bidid=\"1001\" internallotid=\"611\" "
                                  "bidamount=\"185.50\" biddatetime=\"2026-12-15T10:00:00\"/>");
  const std::string shown = BuildBidConfirmationPage(answer, Event);
  for (const char* text : {"Your bid has been received", "Lot 1: Folding cartons", "185.50", "1001", "id=\"Main\""})
    EXPECT_NE(shown.find(text), std::string::npos) << text;
  // The receipt time reads in the user's format, not as the service's text.
  EXPECT_EQ(shown.find("2026-12-15"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("qn:process"), std::string::npos) << shown;
}

// A workbook upload: the question names the file and offers OK and Cancel; the service's answer,
// a qn:submitbids of its own, says the bid was received and offers OK alone.
TEST_F(BidConfirmationForm, AWorkbookUploadIsAskedAboutThenShownAsReceived) {
  const TXMLNode request = LoadXML("<qn:submitbids xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"610\" userid=\"502\" "
                                   "updatedfile=\"true\" sendmode=\"send\" filename=\"/tmp/harbor-final.xlsx\"/>");
  const std::string asked = BuildBidConfirmationPage(request, Event);
  for (const char* text : {"Please confirm your bid submission", "/tmp/harbor-final.xlsx", "value=\"OK\"", "value=\"Cancel\""})
    EXPECT_NE(asked.find(text), std::string::npos) << text;
  const TXMLNode answer = LoadXML("<qn:submitbids xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"610\" status=\"ok\">"
                                  "<qn:excelbid excelbidid=\"6303\" eventattendeeid=\"72\" filename=\"harbor-final.xlsx\"/>"
                                  "</qn:submitbids>");
  const std::string shown = BuildBidConfirmationPage(answer, Event);
  for (const char* text : {"Your bid has been received", "harbor-final.xlsx", "value=\"OK\""})
    EXPECT_NE(shown.find(text), std::string::npos) << text;
  for (const char* text : {"Please confirm", "value=\"Cancel\""})
    EXPECT_EQ(shown.find(text), std::string::npos) << text << " in the answer";
}

TEST_F(BidConfirmationForm, ThePageButtonsTheCloseBoxAndUnknownNames) {
  struct TCase {
    const char* Name;
    std::function<void(TFormBidConfirmation&)> Do;
    bool Confirmed;
  } cases[] = {
      {"OK", [&](TFormBidConfirmation&) { PressPageButton("ActionOK", "ButtonOK"); }, true},
      {"Cancel", [&](TFormBidConfirmation&) { PressPageButton("ActionCancel", "ButtonCancel"); }, false},
      {"close box", [&](TFormBidConfirmation& form) { form.Close(); }, false},
      {"unknown name",
       [&](TFormBidConfirmation& form) {
         PressPageButton("FormDestroy", "ButtonOK");
         EXPECT_EQ(form.ModalResult(), mrNone);
         EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
         form.Close();
       },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto form = std::make_unique<TFormBidConfirmation>();
    Prompt.ExpectModal("TFormBidConfirmation", [&](IModalForm&) {
      c.Do(*form);
      return mrNone;
    });
    EXPECT_EQ(form->Confirm(Prepared("611", "71", 190), Event), c.Confirmed);
  }
}

TEST_F(BidConfirmationForm, TheHeightFollowsMainUpToTheCap) {
  struct TCase {
    std::optional<std::string> Main;
    int Height;
  } cases[] = {{std::string("250"), 250}, {std::string("900"), BidConfirmationMaxClientHeight}, {std::nullopt, 300}};
  for (const TCase& c : cases) {
    MainHeight = c.Main;
    auto form = std::make_unique<TFormBidConfirmation>();
    int height = 0;
    Prompt.ExpectModal("TFormBidConfirmation", [&](IModalForm&) {
      height = form->ClientHeight();
      return mrOk;
    });
    form->ShowBid(LoadXML("<qn:bid xmlns:qn=\"quarnel-node-2.2\" bidid=\"7\" internallotid=\"611\"/>"), Event);
    EXPECT_EQ(height, c.Height) << c.Main.value_or("no Main");
  }
}

// The program's browser lays the page out itself; BID_CONFIRMATION_SCREENSHOT names a PNG to
// write of the dialog as it shows.
TEST_F(BidConfirmationForm, TheEmbeddedBrowserSizesTheDialogToItsPage) {
  SetBidConfirmationBrowserFactory({});
  auto form = std::make_unique<TFormBidConfirmation>();
  Prompt.ExpectModal("TFormBidConfirmation", [&](IModalForm&) {
    // The page sizes the dialog once it has laid itself out.
    QElapsedTimer timer;
    timer.start();
    while (form->ClientHeight() <= 100 && timer.elapsed() < 10000) QApplication::processEvents();
    EXPECT_GT(form->ClientHeight(), 100);
    EXPECT_LE(form->ClientHeight(), BidConfirmationMaxClientHeight);
    if (const char* path = std::getenv("BID_CONFIRMATION_SCREENSHOT")) form->grab().save(path);
    // The page's own OK button, pressed in the page, closes the dialog with OK.
    form->WebBrowser->ExecScript("document.getElementById('ButtonOK').click();");
    timer.restart();
    while (form->ModalResult() == mrNone && timer.elapsed() < 10000) QApplication::processEvents();
    return mrNone;
  });
  EXPECT_TRUE(form->Confirm(Prepared("611", "71", 190), Event));
}

}  // namespace
