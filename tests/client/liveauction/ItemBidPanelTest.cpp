// The item-bids panel over the installation's biditem sheets in the test browser, on the sample
// live auction's item lot (632: quantities 400 and 250 priced per 100, and 120 priced each; the
// sample user's last bid 45, 63.5 and 3.61): typed prices read in the user's format and totalled
// with rounding to the lot's two decimals, refused prices, a new lot amount and a percentage
// applied to the last bid, and the bid handed on.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/liveauction/UnitItemBidPanel.h"
#include "platform/browser/HeadlessBrowser.h"
#include "tests/TestPaths.h"
#include "tools/localservice/LocalService.h"

namespace {

using test_paths::SourceDir;

// Shared fixture: it swaps the process-wide sheet folders, definitions and debug flag for the
// source tree's, renders one panel into an in-memory browser and puts the old values back
// afterwards. Tests type into the page's fields, run a panel action, then read both the bid the
// panel keeps and the page it rendered.
class ItemBidPanel : public ::testing::Test {
protected:
  void SetUp() override {
    // Saved by position: entry 0 is the sheet root, entry 1 the web root. TearDown reads them back
    // by the same indexes, so both places change together.
    FSaved = {GXslRootFolder, GWebRootFolder};
    FSavedDefinitions = GXslDefinitions;
    FSavedLocale = GLocaleDefinitions;
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;  // the source tree's sheets are plain text
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    GXslDefinitions = LoadDataFile(SourceDir() + "/data/xsl.ini");
    GLocaleDefinitions = LoadDataFile(SourceDir() + "/data/locale.ini");
    // A cache left by other code is kept in use. One is created where none exists, and the flag
    // tells TearDown to remove just that one.
    if (!GMSXMLCache) {
      GMSXMLCache = std::make_unique<TMSXMLCache>(true, true);
      FOwnsCache = true;
    }
    Event = LoadXMLFile(DefaultLocalServiceDataFolder() + "/answers/liveauction.xml");
    // The event is queried with the qn: prefix, as in the XPath expressions below, so the prefix
    // is made known to the document before the panel sees it.
    EnsureQnSelection(Event);
    Panel = std::make_unique<TItemBidPanel>();
    // User 42 appears in this event as attendee 80, the id expected on the submitted bid further
    // down.
    Panel->UserId = "42";
    Panel->SetBrowser(&Browser);
    Panel->OnMessage = [this](const std::string& text, bool) { Messages.push_back(text); };
  }
  void TearDown() override {
    // The panel goes first, while the cache and the global folders it was working with are still
    // in place.
    Panel.reset();
    if (FOwnsCache) GMSXMLCache.reset();
    GXslRootFolder = FSaved[0];
    GWebRootFolder = FSaved[1];
    GXslDefinitions = FSavedDefinitions;
    GLocaleDefinitions = FSavedLocale;
    GDebugXml = FSavedDebugXml;
  }
  // Prices go to the three items by position, so at most three may be passed; fewer leave the
  // remaining fields untouched, and an empty string clears a field. The ASSERT ends just this
  // helper, so after a failure the calling test still runs on.
  void Type(const std::vector<std::string>& prices) {
    const char* ids[] = {"EditItemBid_6321", "EditItemBid_6322", "EditItemBid_6323"};
    for (size_t i = 0; i < prices.size(); ++i) ASSERT_TRUE(Browser.SetElementValue(ids[i], prices[i])) << ids[i];
  }
  std::string ItemAttribute(const std::string& item, const char* name) const {
    return GetAttribute(SelectNode(Panel->CurrentBid(), "qn:itembid[@internalitemid = '" + item + "']"), name);
  }
  // The text is cut from the body's HTML: from the end of the tag carrying the id up to the next
  // '<'. Nested markup therefore ends the text early, and "(missing)" keeps an absent element
  // apart from an empty one.
  std::string PageText(const std::string& id) {
    const TBrowserSnapshot page = Browser.Snapshot();
    (void)page;
    const std::string body = Browser.GetBodyHTML();
    const size_t at = body.find("id=\"" + id + "\"");
    if (at == std::string::npos) return "(missing)";
    const size_t open = body.find('>', at) + 1;
    return body.substr(open, body.find('<', open) - open);
  }

  std::vector<std::string> Messages;
  // Declared before the panel, which is handed its address, so that the browser is destroyed after
  // the panel.
  HeadlessBrowser Browser;
  TXMLNode Event;
  std::unique_ptr<TItemBidPanel> Panel;

private:
  std::vector<std::string> FSaved;
  TXMLNode FSavedDefinitions;
  TXMLNode FSavedLocale;
  bool FSavedDebugXml = false;
  bool FOwnsCache = false;
};

// One row of the totals table. The three vectors run parallel to items 6321, 6322 and 6323 and
// need three entries each, because the test indexes them without a size check.
struct TTotalCase {
  const char* Name;
  std::vector<std::string> Typed;
  std::vector<std::string> Amounts;  // per item as the current bid keeps them ("" left out)
  std::vector<std::string> Totals;
  const char* LotTotal;  // "" without a lot total
  const char* Shown;     // the page's lot total
};

// GoogleTest finds this overload by argument type and prints the case name instead of the struct's
// raw bytes when a case fails.
void PrintTo(const TTotalCase& c, std::ostream* os) { *os << c.Name; }

class ItemBidTotals : public ItemBidPanel, public ::testing::WithParamInterface<TTotalCase> {};

// ShowLot must come first, since it renders the fields that Type fills; ActionItemBidChange then
// reads them back into the current bid and refreshes the totals on the page.
TEST_P(ItemBidTotals, TypedPricesAreRoundedToTheLotsDigitsAndTotalled) {
  const TTotalCase& c = GetParam();
  Panel->ShowLot(Event, 632, 0);
  ASSERT_TRUE(Browser.HasDocument());
  Type(c.Typed);
  Panel->ActionItemBidChange();
  const char* items[] = {"6321", "6322", "6323"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ItemAttribute(items[i], "bidamount"), c.Amounts[i]) << items[i];
    EXPECT_EQ(ItemAttribute(items[i], "totalbid"), c.Totals[i]) << items[i];
  }
  EXPECT_EQ(GetAttribute(Panel->CurrentBid(), "bidamount"), c.LotTotal);
  // The panel reports a total exactly in those cases where the bid carries a lot amount; one
  // missing item price is enough to lose both.
  EXPECT_EQ(Panel->HasTotal(), std::string(c.LotTotal) != "");
  EXPECT_EQ(PageText("LotTotal"), c.Shown) << "the parser sheet fills the page" << (Messages.empty() ? "" : Messages[0]);
  // Rounding touches the bid but not the field: 45.456 is still shown while the bid holds 45.46.
  EXPECT_EQ(Browser.GetElementValue("EditItemBid_6321").value_or(""), c.Typed[0]) << "typed text stays";
}

// In "Complete", 45.456 becomes 45.46 before it is multiplied: 400/100 x 45.46 = 181.84, 250/100 x
// 1063.5 = 2658.75 and 120 x 3.61 = 433.2, together 3273.79. Multiplying first would have given
// 181.82 for the first item. In the other rows the unusable price loses its own total and the
// lot's, while the remaining items keep theirs. Zero counts as a price, so its total is "0" and
// not empty. The names become test names and must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemBidTotals,
    ::testing::Values(
        TTotalCase{"Complete", {"45.456", "1,063.5", "3.61"}, {"45.46", "1063.5", "3.61"},
                   {"181.84", "2658.75", "433.2"}, "3273.79", "$3,273.79"},
        TTotalCase{"OneMissing", {"45", "", "3.61"}, {"45", "", "3.61"}, {"180", "", "433.2"}, "", "---"},
        TTotalCase{"NotANumberLeftOut", {"45", "abc", "3.61"}, {"45", "", "3.61"}, {"180", "", "433.2"}, "", "---"},
        TTotalCase{"NegativeLeftOut", {"45", "-1", "0"}, {"45", "", "0"}, {"180", "", "0"}, "", "---"}),
    [](const ::testing::TestParamInfo<TTotalCase>& info) { return std::string(info.param.Name); });

TEST_F(ItemBidPanel, APriceThatIsNoAmountIsRefusedNamingItsItemAndNothingGoesOut) {
  Panel->ShowLot(Event, 632, 0);
  int submitted = 0;
  // Counts the calls, so that the zero checked below shows that the refusal comes before the bid
  // is handed on.
  Panel->OnSubmitBid = [&](const TXMLNode&, const TXMLNode&) { return ++submitted > 0; };
  // Three ways to be no amount: letters, a number below zero, and a number with two decimal
  // points.
  for (const char* bad : {"abc", "-5", "1.2.3"}) {
    Type({"45", bad, "3.61"});
    try {
      Panel->ActionSubmitBid();
      ADD_FAILURE() << bad << " was taken";
    } catch (const EItemBidError& error) {
      // The bad text goes into the second field, so the message has to quote it as typed and name
      // item 6322 by its description.
      EXPECT_EQ(std::string(error.what()), std::string("The price \"") + bad +
                                               "\" of the item \"Corner boards 80 mm\" is not a valid amount.  Please "
                                               "enter a number of zero or more.");
    }
  }
  EXPECT_EQ(submitted, 0);
  // An empty price is no refusal: the bid is incomplete.
  Type({"45", "", "3.61"});
  // An incomplete bid raises the same exception class as a refused price, so catching the class
  // alone does not tell the two apart.
  EXPECT_THROW(Panel->GetCurrentBidXML(), EItemBidError);
  EXPECT_EQ(submitted, 0);
  // A complete bid goes out with its item bids, and the panel is empty afterwards.
  Type({"45", "60", "3.5"});
  TXMLNode sent;
  Panel->OnSubmitBid = [&](const TXMLNode&, const TXMLNode& request) {
    // Parsing the request's text gives a document of its own, which can still be examined after
    // the callback has returned and the panel has emptied itself.
    sent = LoadXML(request.Xml());
    return true;
  };
  Panel->ActionSubmitBid();
  ASSERT_TRUE(sent);
  EnsureQnSelection(sent);
  EXPECT_EQ(sent.GetAttribute("internallotid"), "632");
  EXPECT_EQ(sent.GetAttribute("eventattendeeid"), "80");
  // 4 x 45 + 2.5 x 60 + 120 x 3.5 = 750. The request writes it with two decimals, whereas the
  // panel's current bid keeps the plain "750" seen below.
  EXPECT_EQ(sent.GetAttribute("bidamount"), "750.00");
  EXPECT_EQ(sent.SelectNodes("qn:itembid").Count(), 3);
  // The callback returned true, which is the panel's signal to drop the bid; the false returned
  // further down keeps it.
  EXPECT_FALSE(Panel->CurrentBid());
  // A submission that does not happen keeps the bid.
  Type({"45", "60", "3.5"});
  Panel->ReadItemBidsFromPage();
  Panel->OnSubmitBid = [](const TXMLNode&, const TXMLNode&) { return false; };
  Panel->ActionSubmitBid();
  EXPECT_EQ(GetAttribute(Panel->CurrentBid(), "bidamount"), "750");
}

// One row of the percentage and new-amount table: the event type, the field typed into, and what
// the bid and the opposite field hold afterwards. Amounts needs an entry for each of the three
// items.
struct TApplyCase {
  const char* Name;
  const char* EventType;
  const char* Field;  // EditNewLotBid or EditPercentOffLot
  const char* Typed;
  std::vector<std::string> Amounts;
  const char* LotTotal;
  const char* OtherField;  // what the other field shows afterwards, read as a number
  double Other;
};

void PrintTo(const TApplyCase& c, std::ostream* os) { *os << c.Name; }

class ItemBidApply : public ItemBidPanel, public ::testing::WithParamInterface<TApplyCase> {};

// Nothing is typed into the item fields here: the prices come from the user's last bid, scaled by
// the typed percentage or by the typed amount's ratio to that bid. In the two forward cases the
// same steps raise the prices.
TEST_P(ItemBidApply, TheLastBidsItemsAreLoweredAndRounded) {
  const TApplyCase& c = GetParam();
  // Set before ShowLot so that the panel meets the event with this type; "0" is a reverse event in
  // the table and "2" a forward one.
  Event.SetAttribute("eventtype", c.EventType);
  Panel->ShowLot(Event, 632, 0);
  ASSERT_TRUE(Browser.SetElementValue(c.Field, c.Typed));
  if (std::string(c.Field) == "EditNewLotBid")
    Panel->ActionApplyNewLotBid();
  else
    Panel->ActionApplyPercentOffLot();
  const char* items[] = {"6321", "6322", "6323"};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ItemAttribute(items[i], "bidamount"), c.Amounts[i]) << items[i];
  EXPECT_EQ(GetAttribute(Panel->CurrentBid(), "bidamount"), c.LotTotal);
  // The field keeps what was typed even where the resulting lot total differs, as with 694.755
  // typed and 694.875 reached.
  EXPECT_EQ(Browser.GetElementValue(c.Field).value_or(""), c.Typed) << "the typed text comes back";
  Extended other = 0;
  // The other field is compared as a number, so its formatting, such as a thousands separator,
  // does not matter.
  ASSERT_TRUE(TryParseTypedAmount(Browser.GetElementValue(c.OtherField).value_or(""), other));
  EXPECT_NEAR(other, c.Other, 1e-9);
  // The fields show the derived item prices.
  EXPECT_EQ(Browser.GetElementValue("EditItemBid_6321").value_or(""), c.Amounts[0]);
}

// Each price is rounded before the lot is totalled: 4 x 40.5 + 2.5 x 57.15 + 120 x 3.25 = 694.875,
// not the 694.755 that 90 percent of 771.95 gives. The percentage shown after a new amount is
// still 10, so it follows from the typed amount; from the rounded total it would be about 9.98.
// Forward, 4 x 49.5 + 2.5 x 69.85 + 120 x 3.97 = 849.025.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemBidApply,
    ::testing::Values(
        // Reverse: 10 percent off multiplies each price by 0.9 before rounding (3.61 x 0.9 = 3.249).
        TApplyCase{"PercentReverse", "0", "EditPercentOffLot", "10", {"40.5", "57.15", "3.25"}, "694.875",
                   "EditNewLotBid", 694.875},
        // A new lot amount 10 percent below the last bid of 771.95.
        TApplyCase{"NewAmountReverse", "0", "EditNewLotBid", "694.755", {"40.5", "57.15", "3.25"}, "694.875",
                   "EditPercentOffLot", 10},
        // Forward: the percentage raises the prices; the shown percentage is negated.
        TApplyCase{"PercentForward", "2", "EditPercentOffLot", "10", {"49.5", "69.85", "3.97"}, "849.025",
                   "EditNewLotBid", 849.025},
        TApplyCase{"NewAmountForward", "2", "EditNewLotBid", "849.145", {"49.5", "69.85", "3.97"}, "849.025",
                   "EditPercentOffLot", 10}),
    [](const ::testing::TestParamInfo<TApplyCase>& info) { return std::string(info.param.Name); });

// A new lot amount is spread over the items in proportion to the last bid, so without one there is
// nothing to scale and the action raises an error.
TEST_F(ItemBidPanel, ANewLotAmountWithoutALastBidIsRefused) {
  Panel->UserId = "501";  // Nora North has no bid on the item lot
  Panel->ShowLot(Event, 632, 0);
  ASSERT_TRUE(Browser.SetElementValue("EditNewLotBid", "700"));
  EXPECT_THROW(Panel->ActionApplyNewLotBid(), EItemBidError);
  // Text that is no number does nothing.
  ASSERT_TRUE(Browser.SetElementValue("EditNewLotBid", "seven"));
  Panel->ActionApplyNewLotBid();
  EXPECT_FALSE(Panel->CurrentBid());
}

// The panel tells a poll from a change of lot by the lot id: showing 632 again keeps the bid of 4
// x 45 + 2.5 x 60 + 120 x 3.5 = 750, showing 631 discards it.
TEST_F(ItemBidPanel, AnotherLotDropsTheTypedValuesAndAPollKeepsThem) {
  Panel->ShowLot(Event, 632, 0);
  Type({"45", "60", "3.5"});
  Panel->ActionItemBidChange();
  ASSERT_TRUE(Panel->HasTotal());
  Panel->ShowLot(Event, 632, 1);  // the next poll
  EXPECT_EQ(GetAttribute(Panel->CurrentBid(), "bidamount"), "750");
  EXPECT_FALSE(Panel->Wrapper().SelectSingleNode("qn:currentbid")) << "appended only while rendering";
  Panel->ShowLot(Event, 631, 0);
  EXPECT_FALSE(Panel->CurrentBid());
  EXPECT_FALSE(Panel->HasTotal());
}

TEST_F(ItemBidPanel, TheWizardEditsALoadedBidAndHandsItBackWithItsIds) {
  // A lot bid without item bids: nothing to start from.
  Panel->LoadBid(Event, 632, true, true,
                 "<qn:bid xmlns:qn=\"quarnel-node-2.2\" bidid=\"l9\" eventattendeeid=\"81\" internallotid=\"632\" "
                 "bidamount=\"500\" wexelamount=\"500\"/>");
  EXPECT_TRUE(Panel->WizardMode());
  EXPECT_EQ(Panel->GetAttendeeID(), "81");
  EXPECT_FALSE(Panel->HasTotal());
  // The "?" fallback makes the check fail if the field is absent, so an empty field really has to
  // be on the page.
  EXPECT_EQ(Browser.GetElementValue("EditItemBid_6321").value_or("?"), "");

  // Loading again on the same panel replaces the first bid; this one has item bids, so the fields
  // and the total are filled from them.
  Panel->LoadBid(Event, 632, true, false,
                 "<qn:bid xmlns:qn=\"quarnel-node-2.2\" bidid=\"l9\" eventattendeeid=\"81\" internallotid=\"632\" "
                 "bidamount=\"771.95\"><qn:itembid itembidid=\"91\" internalitemid=\"6321\" bidamount=\"45\"/>"
                 "<qn:itembid itembidid=\"92\" internalitemid=\"6322\" bidamount=\"63.5\"/>"
                 "<qn:itembid itembidid=\"93\" internalitemid=\"6323\" bidamount=\"3.61\"/></qn:bid>");
  EXPECT_TRUE(Panel->HasTotal());
  EXPECT_EQ(Browser.GetElementValue("EditItemBid_6322").value_or(""), "63.5");
  EXPECT_EQ(PageText("LinkSubmitBid"), "(missing)") << "the dialog submits, not the page";
  ASSERT_TRUE(Browser.SetElementValue("EditItemBid_6322", "60"));
  // No change action runs after the new price is typed, so GetBidXML has to read the page itself:
  // 4 x 45 + 2.5 x 60 + 120 x 3.61 = 763.2 replaces the loaded 771.95.
  const TXMLNode bid = LoadXML(Panel->GetBidXML());
  EnsureQnSelection(bid);
  EXPECT_EQ(bid.GetAttribute("bidid"), "l9") << "the loaded bid's attributes";
  EXPECT_EQ(bid.GetAttribute("eventattendeeid"), "81");
  EXPECT_EQ(bid.GetAttribute("bidamount"), "763.2");
  EXPECT_EQ(bid.GetAttribute("wexelamount"), "") << "without Wexel factors both amounts agree";
  // The item bid keeps its id 92 while its amount changes, so it can be recognised as the same
  // record.
  EXPECT_EQ(GetAttribute(SelectNode(bid, "qn:itembid[@internalitemid = '6322']"), "itembidid"), "92");
  EXPECT_EQ(GetAttribute(SelectNode(bid, "qn:itembid[@internalitemid = '6322']"), "bidamount"), "60");
}

// The page names its action in a hidden form field; RunPageAction reads the name, runs the
// matching method and empties the field, so that the same action does not run twice.
TEST_F(ItemBidPanel, ThePageAsksForItsActionsThroughTheActionForm) {
  Panel->ShowLot(Event, 632, 0);
  Type({"45", "60", "3.5"});
  ASSERT_TRUE(Browser.SetFormFieldValue("ActionForm", "ActionName", "ActionItemBidChange"));
  Panel->RunPageAction();
  EXPECT_EQ(GetAttribute(Panel->CurrentBid(), "bidamount"), "750");
  EXPECT_EQ(Browser.GetFormFieldValue("ActionForm", "ActionName").value_or("?"), "") << "emptied";
  // Submitting without a submission behind the panel, or an unknown action: not available.
  for (const char* name : {"ActionSubmitBid", "ActionFormatDisk"}) {
    ASSERT_TRUE(Browser.SetFormFieldValue("ActionForm", "ActionName", name));
    // Cleared in each pass, because the comparison expects exactly one message per refused action.
    Messages.clear();
    Panel->RunPageAction();
    EXPECT_EQ(Messages, std::vector<std::string>{"This action is not available at this time."}) << name;
  }
  ASSERT_TRUE(Browser.SetFormFieldValue("ActionForm", "ActionName", "ActionResetBids"));
  Panel->RunPageAction();
  EXPECT_FALSE(Panel->CurrentBid());
  EXPECT_EQ(Browser.GetElementValue("EditItemBid_6321").value_or("?"), "");
}

}  // namespace
