// Amounts on the pages of bids and awards: in the currency and with the decimals of their lot (or
// project), as the program's own lists write them, whatever the service's raw text looks like.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/projects/ui/UnitFormBidConfirmation.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlXslt.h"
#include "tools/localservice/LocalService.h"
#include "tests/TestPaths.h"
#include "tests/client/core/SourceStyleSheetsTest.h"

namespace {

class AmountTexts : public TSourceStyleSheetsTest {
protected:
  void SetUp() override {
    TSourceStyleSheetsTest::SetUp();
    Event = LoadXMLFile(DefaultLocalServiceDataFolder() + "/answers/bidproject.xml");
    EnsureQnSelection(Event);
  }
  // A node's page as the tree shows it: its sheet over the node, the project as "event".
  std::string Page(const std::string& sheet, const TXMLNode& node, const TXMLNode& project) {
    TXMLDocument input = TXMLDocument::Create();
    input.LoadXML("<root>" + node.Xml() + "</root>");
    TXSLProcessor processor = GetStylesheet(GXslRootFolder + sheet).CreateProcessor();
    processor.AddParameter("event", TXSLValue(project));
    processor.AddParameter("GEvent", TXSLValue(project));
    processor.AddParameter("TopNavigation", TXSLValue(LoadXML("<qn:topnavigation xmlns:qn=\"quarnel-node-2.2\"/>")));
    return processor.Transform(input);
  }
  TXMLNode Lot(const std::string& id) {
    return Event.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " + XPathStringLiteral(id) + "]");
  }

  TXMLNode Event;
};

// The bid the service took, shown back to the bidder, reads as the bid the bidder confirmed.
TEST_F(AmountTexts, AReceivedBidShowsInItsLotsCurrency) {
  const struct {
    const char* Lot;
    const char* Amount;
    const char* Shown;
  } cases[] = {
      {"611", "1250.5", "$1,250.50"},   // symbol before, the lot's two decimals, thousands grouped
      {"613", "5", "5.00 EUR"},         // a code and no symbol: after the amount
      {"616", "50000", "$50,000.00"},   // the lot names no digits: the project's
      {"611", "-200", "$-200.00"},
      {"611", "n/a", "n/a"},            // no number: as it came
  };
  for (const auto& c : cases) {
    const TXMLNode answer = LoadXML(std::string("<qn:bid xmlns:qn=\"quarnel-node-2.2\" bidid=\"1001\" internallotid=\"") +
                                    c.Lot + "\" bidamount=\"" + c.Amount + "\"/>");
    const std::string html = BuildBidConfirmationPage(answer, Event);
    EXPECT_NE(html.find(std::string("<td>") + c.Shown + "</td>"), std::string::npos) << c.Lot << " " << c.Amount << "\n" << html;
    // The program's own text for the same amount, where it is one.
    Extended value = 0;
    if (TryStrToFloatDot(c.Amount, value)) {
      EXPECT_EQ(FormatNodeCurrencyAmount(Lot(c.Lot), true, value), c.Shown) << "page and program agree";
    }
  }
}

// The project's and the award's savings in the project's currency; a project without one keeps
// its two decimals.
TEST_F(AmountTexts, SavingsShowInTheProjectsCurrency) {
  Event.SetAttribute("projectedsavings", "1000.25");
  Event.SetAttribute("implementedsavings", "1250.5");
  Event.SetAttribute("savingsvariance", "250.25");
  const std::string project = Page("default/event.xsl", Event, Event);
  for (const char* text : {"<td>$1,000.25</td>", "<td>$1,250.50</td>"}) EXPECT_NE(project.find(text), std::string::npos) << text;
  const std::string award = Page("default/eventaward.xsl", LoadXML("<qn:eventaward xmlns:qn=\"quarnel-node-2.2\"/>"), Event);
  for (const char* text : {"<td>$1,000.25</td>", "<td>$1,250.50</td>", "<td>$250.25</td>"})
    EXPECT_NE(award.find(text), std::string::npos) << text;

  const TXMLNode plain = LoadXMLFile(DefaultLocalServiceDataFolder() + "/answers/event.xml");
  EXPECT_NE(Page("default/event.xsl", plain, plain).find("<td>1,250.50</td>"), std::string::npos);
}

}  // namespace
