// The lots page's spreadsheet-bidding switches: the map enabled twice, disabled and enabled
// again, the fields replaced, and the map found again after the document was replaced.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitEventSetupExcelBidding.h"
#include "client/projects/UnitEventSetupPageChecks.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::Qn;

// Checks how spreadsheet bidding is switched on and off for a project and where its cell map comes
// from. Enable hands the current map to a mapper as text; on an OK result it stores the returned
// cells and fields in the event XML, sets allowexcelbids and reports through Switched. The first
// group of tests uses a project with a map in its own XML and follows that map from one run to the
// next. The second group signs in to a test world and counts the requests, to show when a map is
// fetched and when the one at hand is used.
const std::string ExcelBiddingProjectXml =
    "<qn:event " + Qn + " internaleventid=\"-1\" updatedexcelbidcells=\"1\"><qn:lotgroups><qn:lotgroup>"
    "<qn:lot internallotid=\"7\"><qn:items><qn:item internalitemid=\"70\"/></qn:items></qn:lot>"
    "</qn:lotgroup></qn:lotgroups>"
    "<qn:excelbidcells><qn:excelbidcell internallotid=\"7\" worksheet=\"Bid\" cell=\"B2\"/></qn:excelbidcells>"
    "<qn:eventexcelbidfields><qn:eventexcelbidfield name=\"old\"/></qn:eventexcelbidfields></qn:event>";

// Holds a single cell whose name identifies the run it came from: B2 is in the loaded project,
// while C3, D4 and E5 are brought by successive mapper runs.
std::string Map(const std::string& cell) {
  return "<qn:excelbidcells " + Qn + "><qn:excelbidcell internallotid=\"7\" worksheet=\"Bid\" cell=\"" + cell +
         "\"/></qn:excelbidcells>";
}

class EventSetupExcelBidding : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    Document.LoadEventXML(ExcelBiddingProjectXml);
    Bidding.Switched = [this](bool on) { Switches.push_back(on); };
  }
  // A mapper that records the map it was given and answers with the cell.
  TRunExcelBidMapper Mapper(const std::string& cell, bool ok = true, std::string fields = {}) {
    // The arguments are captured by copy because the function runs after Mapper has returned. The
    // map is filled in even when ok is false, so the cancel test shows that Enable ignores the
    // result and not merely that there was none.
    return [this, cell, ok, fields](const std::string&, const std::string& cells) {
      Given.push_back(cells);
      return TExcelBidMapperResult{ok, Map(cell), fields};
    };
  }
  int Count(const std::string& xpath) { return Document.EventXML().SelectNodes(xpath).Length(); }
  TEventSetupDocument Document;
  // Bound to Document, so it must be declared after it: members are constructed in the order of
  // their declaration.
  TEventSetupExcelBidding Bidding{Document};
  std::vector<bool> Switches;
  std::vector<std::string> Given;
};

TEST_F(EventSetupExcelBidding, EnablingTwiceReplacesTheMapAndDisablingKeepsIt) {
  EXPECT_TRUE(Bidding.CanSwitch());
  // The project already holds a map at this point, so a stored map alone does not count as bidding
  // being switched on.
  EXPECT_FALSE(Bidding.CanDisable());
  ASSERT_TRUE(Bidding.Enable(Mapper("C3", true, "<qn:eventexcelbidfields " + Qn + "><qn:eventexcelbidfield name=\"new\"/></qn:eventexcelbidfields>")));
  EXPECT_NE(Given[0].find("B2"), std::string::npos);
  ASSERT_TRUE(Bidding.Enable(Mapper("D4")));
  EXPECT_NE(Given[1].find("C3"), std::string::npos);
  EXPECT_EQ(Count("qn:excelbidcells"), 1);
  EXPECT_EQ(GetAttribute(SelectNode(Document.EventXML(), "qn:excelbidcells/qn:excelbidcell"), "cell"), "D4");
  // The second mapper run brought no fields: the old ones are gone.
  EXPECT_EQ(Count("qn:eventexcelbidfields"), 0);
  EXPECT_EQ(GetAttribute(Document.EventXML(), "allowexcelbids"), "1");
  EXPECT_TRUE(Bidding.CanDisable());

  // Switching off changes the flag and leaves the cells, so the next run is given D4 and the user
  // does not have to map again.
  Bidding.Disable();
  EXPECT_EQ(GetAttribute(Document.EventXML(), "allowexcelbids"), "0");
  EXPECT_FALSE(Document.ExcelBiddingEnabled());
  EXPECT_EQ(Count("qn:excelbidcells"), 1);
  ASSERT_TRUE(Bidding.Enable(Mapper("E5")));
  EXPECT_NE(Given[2].find("D4"), std::string::npos);
  // Enabling an already enabled project reports true a second time, so a listener must cope with
  // repeated values.
  EXPECT_EQ(Switches, (std::vector<bool>{true, true, false, true}));
}

TEST_F(EventSetupExcelBidding, CancelledMapperChangesNothing) {
  EXPECT_FALSE(Bidding.Enable(Mapper("C3", false)));
  EXPECT_EQ(GetAttribute(SelectNode(Document.EventXML(), "qn:excelbidcells/qn:excelbidcell"), "cell"), "B2");
  EXPECT_EQ(Count("qn:eventexcelbidfields"), 1);
  // The flag stays absent after a cancelled run; it is not written as "0".
  EXPECT_EQ(GetAttribute(Document.EventXML(), "allowexcelbids"), "");
  EXPECT_TRUE(Switches.empty());
}

// Replacing the XML creates new elements, so a map element remembered from the first run would
// belong to the old document. Finding D4 and a single map in the new one shows that the result was
// written there.
TEST_F(EventSetupExcelBidding, MapIsFoundAgainInAReplacedDocument) {
  ASSERT_TRUE(Bidding.Enable(Mapper("C3")));
  // The advanced settings hand back a new document element.
  Document.ReplaceEventXML(Document.EventXML().Xml());
  ASSERT_TRUE(Bidding.Enable(Mapper("D4")));
  EXPECT_NE(Given[1].find("C3"), std::string::npos);
  EXPECT_EQ(Count("qn:excelbidcells"), 1);
  EXPECT_EQ(GetAttribute(SelectNode(Document.EventXML(), "qn:excelbidcells/qn:excelbidcell"), "cell"), "D4");
}

TEST_F(EventSetupExcelBidding, NoItemNoSwitch) {
  TEventSetupDocument document;
  document.LoadEventXML("<qn:event " + Qn + " internaleventid=\"-1\"><qn:lotgroups><qn:lotgroup><qn:lot/>"
                        "</qn:lotgroup></qn:lotgroups></qn:event>");
  EXPECT_FALSE(TEventSetupExcelBidding(document).CanSwitch());
}

}  // namespace

namespace {

using projects_test::Qn;

// Against the stand-in: the seeded project 610 has a map of five cells.
class EventSetupExcelBiddingService : public projects_test::TDataObjectTest {
protected:
  // Lets a test tell a remembered map from one that was fetched again.
  int MapRequests() const { return static_cast<int>(World.RequestsOf("excelbidcells").size()); }
  permission_test::TSignedInWorld World;
};

// Both lots have an item, but the seeded cells cover lot 611 and not 614, so the check names just
// the Zinc lot. The second call to GetExcelBidCells and the later Enable must be served from the
// first answer, which keeps the count at one.
TEST_F(EventSetupExcelBiddingService, MapIsAskedOnceAndStoredAfterEnabling) {
  TEventSetupDocument document;
  document.LoadEventXML("<qn:event " + Qn + " internaleventid=\"610\"><qn:lotgroups><qn:lotgroup>"
                        "<qn:lot internallotid=\"611\" lotid=\"1\" name=\"Copper\"><qn:items><qn:item/></qn:items></qn:lot>"
                        "<qn:lot internallotid=\"614\" lotid=\"4\" name=\"Zinc\"><qn:items><qn:item/></qn:items></qn:lot>"
                        "</qn:lotgroup></qn:lotgroups></qn:event>");
  TEventSetupExcelBidding bidding(document);
  const TXMLNode cells = bidding.GetExcelBidCells();
  ASSERT_TRUE(cells);
  EXPECT_EQ(cells.SelectNodes("qn:excelbidcell").Length(), 5);
  bidding.GetExcelBidCells();
  EXPECT_EQ(MapRequests(), 1);
  // The check of unmapped lots uses the same map.
  EXPECT_EQ(UnmappedExcelBidLines(document.EventXML(), bidding.GetExcelBidCells()),
            std::vector<std::string>{"Lot 4: Zinc"});
  // Returns the map it was given, so the five cells found in the event afterwards prove that the
  // fetched map reached the mapper and was stored.
  ASSERT_TRUE(bidding.Enable([](const std::string&, const std::string& map) {
    return TExcelBidMapperResult{true, map, {}};
  }));
  EXPECT_EQ(document.EventXML().SelectNodes("qn:excelbidcells/qn:excelbidcell").Length(), 5);
  EXPECT_EQ(MapRequests(), 1);
}

// A project the wizard is creating has no service number yet: its map starts empty, unasked, and
// enabling takes the mapper's cells.
TEST_F(EventSetupExcelBiddingService, ANewProjectStartsWithAnEmptyMapWithoutAsking) {
  TEventSetupDocument document;
  document.LoadEventXML("<qn:event " + Qn + " internaleventid=\"-1\"><qn:lotgroups><qn:lotgroup>"
                        "<qn:lot internallotid=\"-2\" lotid=\"1\" name=\"Coils\"><qn:items><qn:item/></qn:items></qn:lot>"
                        "</qn:lotgroup></qn:lotgroups></qn:event>");
  TEventSetupExcelBidding bidding(document);
  std::string given;
  ASSERT_TRUE(bidding.Enable([&given](const std::string&, const std::string& map) {
    given = map;
    return TExcelBidMapperResult{true,
                                 "<qn:excelbidcells " + Qn + "><qn:excelbidcell internallotid=\"-2\" worksheet=\"Bids\" "
                                 "cell=\"C4\"/></qn:excelbidcells>",
                                 {}};
  }));
  EXPECT_EQ(MapRequests(), 0);
  EXPECT_NE(given.find("excelbidcells"), std::string::npos) << given;
  // The trailing blank matters. The container's own name begins with the same letters, so a search
  // without the blank would find the container and not a cell.
  EXPECT_EQ(given.find("excelbidcell "), std::string::npos) << "no cells yet: " << given;
  EXPECT_EQ(GetAttribute(SelectNode(document.EventXML(), "qn:excelbidcells/qn:excelbidcell"), "cell"), "C4");
  EXPECT_EQ(GetAttribute(document.EventXML(), "allowexcelbids"), "1");
}

}  // namespace
