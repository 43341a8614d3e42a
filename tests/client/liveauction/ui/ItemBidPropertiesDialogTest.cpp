// The bid properties window's ItemBids command on the sample auction's item lot: the item-bid
// dialog gets the bid with its item bids, Finish is offered once the prices make a lot total, and
// the bid it hands back carries the typed item prices. The dialog is grabbed once at 1400x900.

#include <gtest/gtest.h>

#include <QApplication>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/liveauction/ui/UnitFormItemBidProperties.h"
#include "client/liveauction/ui/UnitFrameItemBidProperties.h"
#include "client/projects/UnitBidProperties.h"
#include "client/projects/ui/UnitFormBidProperties.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"
#include "tools/localservice/LocalService.h"

namespace {

using test_paths::SourceDir;

// Runs two nested modal windows without a user, against the sample auction and a headless browser.
// The fixture points the global folders and definitions at the source tree and installs a factory
// for the item-bid dialog; teardown puts the globals back. Execute on the bid properties window
// reaches the first scripted callback, which runs the ItemBids command; the factory then builds
// the dialog, and the second callback edits its page. Both callbacks answer mrOk, and the result
// is read from the outer window.
class ItemBidPropertiesDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // The globals are saved before anything is overwritten, as teardown restores exactly these
    // values.
    FSavedXsl = GXslRootFolder;
    FSavedWeb = GWebRootFolder;
    FSavedDefinitions = GXslDefinitions;
    FSavedLocale = GLocaleDefinitions;
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    GXslDefinitions = LoadDataFile(SourceDir() + "/data/xsl.ini");
    GLocaleDefinitions = LoadDataFile(SourceDir() + "/data/locale.ini");
    if (!GMSXMLCache) {
      GMSXMLCache = std::make_unique<TMSXMLCache>(true, true);
      // Records that this fixture made the cache, so teardown leaves one that already existed
      // alone.
      FOwnsCache = true;
    }
    Event = LoadXMLFile(DefaultLocalServiceDataFolder() + "/answers/liveauction.xml");
    // Registers the qn prefix that the test's XPath selections rely on.
    EnsureQnSelection(Event);
    // The dialog the program puts in place, over the test browser.
    SetItemBidDialogFactory([this]() -> std::unique_ptr<IItemBidDialog> {
      auto form = std::make_unique<TFormItemBidProperties>(
          nullptr, [this](QWidget*) -> std::unique_ptr<IWebBrowser> {
            auto browser = std::make_unique<HeadlessBrowser>();
            // The form receives ownership of the browser; the fixture keeps only a plain pointer,
            // to be used while the dialog is alive.
            Browser = browser.get();
            return browser;
          });
      form->AfterConstruction();
      return form;
    });
  }
  void TearDown() override {
    // The factory captures this fixture, so it must be gone before the fixture is destroyed.
    SetItemBidDialogFactory({});
    InstallItemBidDialog();
    if (FOwnsCache) GMSXMLCache.reset();
    GXslRootFolder = FSavedXsl;
    GWebRootFolder = FSavedWeb;
    GXslDefinitions = FSavedDefinitions;
    GLocaleDefinitions = FSavedLocale;
    GDebugXml = FSavedDebugXml;
  }

  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt so that it is destroyed first and never outlives the prompt it refers
  // to.
  TQuarnelPromptScope Scope{Prompt};
  TXMLNode Event;
  HeadlessBrowser* Browser = nullptr;

private:
  std::string FSavedXsl, FSavedWeb;
  TXMLNode FSavedDefinitions, FSavedLocale;
  bool FSavedDebugXml = false;
  bool FOwnsCache = false;
};

TEST_F(ItemBidPropertiesDialog, TheBidListsEditorTakesTheTypedItemPricesBackOnFinish) {
  TFormBidProperties properties;
  properties.AfterConstruction();
  const std::string bid = SelectNode(Event, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '632']/qn:bidhistory/qn:bid").Xml();
  bool finished = false;
  Prompt.ExpectModal("TFormBidProperties", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormBidProperties&>(modal);
    // ASSERT macros return without a value, which a callback returning a modal result cannot do,
    // hence the inner void lambda. A failed assertion leaves only that lambda, and the modal still
    // closes with mrOk.
    [&] {
      ASSERT_TRUE(form.ButtonItemBids->isVisibleTo(&form)) << "an ItemBid lot";
      form.ActionList->UpdateActions();
      ASSERT_TRUE(form.ActionItemBids->Enabled());
      // The inner expectation has to be in place before ActionItemBidsExecute opens the dialog.
      Prompt.ExpectModal("TFormItemBidProperties", [&](IModalForm& dialogModal) {
        auto& dialog = dynamic_cast<TFormItemBidProperties&>(dialogModal);
        [&] {
          ASSERT_NE(Browser, nullptr);
          EXPECT_EQ(Browser->GetElementValue("EditItemBid_6322").value_or(""), "63.5") << "the bid's item prices";
          dialog.ActionList->UpdateActions();
          EXPECT_TRUE(dialog.ActionFinish->Enabled());
          ASSERT_TRUE(Browser->SetElementValue("EditItemBid_6322", ""));
          // Emulates the page reporting a change: the action name goes into the form field, then
          // RunPageAction handles it.
          ASSERT_TRUE(Browser->SetFormFieldValue("ActionForm", "ActionName", "ActionItemBidChange"));
          dialog.FrameItemBidProperties->Panel().RunPageAction();
          dialog.ActionList->UpdateActions();
          EXPECT_FALSE(dialog.ActionFinish->Enabled()) << "an item without a price";
          ASSERT_TRUE(Browser->SetElementValue("EditItemBid_6322", "60"));
          // This time the prices are read from the page directly, without a page action.
          dialog.FrameItemBidProperties->Panel().ReadItemBidsFromPage();
          dialog.ActionList->UpdateActions();
          ASSERT_TRUE(dialog.ActionFinish->Enabled());
          dialog.resize(1400, 900);
          dialog.grab().save(QString::fromStdString(TestOutputPath("item-bid-properties.png")));
        }();
        return mrOk;
      });
      form.ActionItemBidsExecute();
      EXPECT_TRUE(Prompt.Done());
      finished = true;
    }();
    return mrOk;
  });
  ASSERT_TRUE(properties.Execute(Event.Xml(), bid, bpmBidProperties));
  // Catches a callback that never ran or that stopped early at a failed assertion.
  ASSERT_TRUE(finished);
  const TXMLNode edited = LoadXML(properties.GetBidXML());
  EnsureQnSelection(edited);
  EXPECT_EQ(edited.GetAttribute("bidid"), "l4");
  EXPECT_EQ(GetAttribute(SelectNode(edited, "qn:itembid[@internalitemid = '6322']"), "bidamount"), "60");
  // Only item 6322 was retyped, from 63.5 to 60; 6321 must come back with its price of 45.
  EXPECT_EQ(GetAttribute(SelectNode(edited, "qn:itembid[@internalitemid = '6321']"), "bidamount"), "45");
  EXPECT_EQ(edited.GetAttribute("bidamount"), "763.2") << "180 + 150 + 433.2";
}

}  // namespace
