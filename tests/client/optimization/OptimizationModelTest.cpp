// The optimisation vocabulary: the readers' defaults, update documents, request texts and
// templates, the freight sheet's packed map, and the model and scenarios saved to the stand-in
// and read back over HTTP.

#include <gtest/gtest.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/optimization/ScenarioTestSupport.h"

namespace {

// XPath prefixes are set on the document, so each newly parsed text needs them again before op: or
// qn: can be selected.
TXMLNode Op(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  SetDocumentSelectionNamespaces(node.OwnerDocument(), OptimizationSelectionNamespaces);
  return node;
}

// Declares the op prefix on the root so that the fragments inside can use it. The 5 is looked for
// again in the update built from the document.
std::string Wrap(const std::string& inner) {
  return std::string("<op:event xmlns:op=\"") + OptimizationNamespaceURI + "\" internaleventid=\"5\">" + inner + "</op:event>";
}

}  // namespace

// Reads elements with missing, unreadable and proper values side by side, so each default is seen
// next to a value that overrides it.
TEST(OptimizationVocabulary, AbsentOrUnreadableValuesReadAsTheirDefaults) {
  const TXMLNode event = Op(Wrap(
      "<op:item pricedper='x' weight=''/><op:item pricedper='20' weight='2.5' volume='0.5'/>"
      "<op:solveroptions/><op:solveroptions integralitytolerance='0.01' aggressivecuts='1' probing='-1'/>"
      "<op:constraint/><op:constraint constrainttypeid='8' tolerance='2' units='money'/>"
      "<op:constraint units='percentmoney'/><op:factor discountunits='Money' minimumunits='money' discountamount='-3'/>"
      "<op:attendee isqualifiedbidder='1'/><op:attendee isqualifiedbidder='true'/>"));
  const TXMLNodeList items = event.SelectNodes("op:item");
  // The text 'x' is no number, so the reader falls back to 1 as if the attribute were missing. The
  // empty weight and the absent volume both read as 0.
  EXPECT_EQ(ReadPricedPer(items[0]), 1);
  EXPECT_EQ(ReadWeight(items[0]), 0);
  EXPECT_EQ(ReadVolume(items[0]), 0);
  EXPECT_EQ(ReadPricedPer(items[1]), 20);
  EXPECT_EQ(ReadWeight(items[1]), 2.5);
  const TXMLNodeList options = event.SelectNodes("op:solveroptions");
  const TOptimizationSolverOptions defaults = ReadSolverOptions(options[0]);
  // The tolerance is an extended-precision value and is narrowed to double for the comparison.
  EXPECT_DOUBLE_EQ(static_cast<double>(defaults.IntegralityTolerance), 0.00001);
  EXPECT_EQ(defaults.AggressiveCuts, 0);
  EXPECT_EQ(defaults.Probing, 1);
  // A probing of -1 is a value in its own right and isn't replaced by the default of 1.
  EXPECT_EQ(ReadSolverOptions(options[1]).Probing, -1);
  // A null node reads like an element without attributes, so callers needn't check that the model
  // has options.
  EXPECT_EQ(ReadSolverOptions(TXMLNode()).Probing, 1);
  const TXMLNodeList constraints = event.SelectNodes("op:constraint");
  EXPECT_EQ(ReadConstraintType(constraints[0]), 1);
  EXPECT_EQ(ReadAllocationTolerance(constraints[0]), 5);
  EXPECT_EQ(ReadAllocationUnits(constraints[0]), "units");
  EXPECT_EQ(ReadConstraintType(constraints[1]), 8);
  EXPECT_EQ(ReadAllocationUnits(constraints[1]), "money");
  // For an allocation 'percentmoney' isn't taken over and reads as the default, "units".
  EXPECT_EQ(ReadAllocationUnits(constraints[2]), "units");
  const TXMLNode factor = event.SelectSingleNode("op:factor");
  EXPECT_EQ(ReadDiscountUnits(factor), "percent");  // the value is case-sensitive
  EXPECT_EQ(ReadMinimumUnits(factor), "money");
  EXPECT_EQ(ReadDiscountAmount(factor), -3);
  EXPECT_EQ(ReadShipmentCount(event), 1);
  // The second argument is the default of the caller's choosing. The event has no such attribute,
  // so 1 and 0 come straight back.
  EXPECT_EQ(ReadFreightSelectionType(event, 1), 1);
  EXPECT_EQ(ReadFreightSelectionType(event, 0), 0);
  const TXMLNodeList attendees = event.SelectNodes("op:attendee");
  // The flag counts as set when it is '1'; the word 'true' doesn't qualify a bidder.
  EXPECT_TRUE(IsQualifiedBidder(attendees[0]));
  EXPECT_FALSE(IsQualifiedBidder(attendees[1]));
}

// One document mixes flagged and unflagged elements in each section and is turned into the three
// kinds of update. What isn't flagged must stay out, or a save would send parts that nobody
// changed.
TEST(OptimizationVocabulary, UpdateDocumentsCarryOnlyFlaggedElements) {
  const TXMLNode event = Op(Wrap(
      "<op:items><op:item boitemid='1'/><op:item boitemid='2' modified='true'/><op:item boitemid='3' deleted='true'/></op:items>"
      "<op:itemgroups><op:itemgroup boitemgroupid='g1'><op:itemgroup boitemgroupid='g2' modified='true'>"
      "<op:itemgroupitem boitemgroupitemid='e1'/></op:itemgroup></op:itemgroup>"
      "<op:itemgroup boitemgroupid='g3' modified='true'><op:itemgroupitem boitemgroupitemid='e2'/></op:itemgroup></op:itemgroups>"
      "<op:freightsheets><op:freightsheet bofreightsheetid='f1'/></op:freightsheets>"
      "<op:customfields><op:customfield bocustomfieldid='c1'><op:data value='1'/><op:data value='2' modified='true'/></op:customfield>"
      "<op:customfield bocustomfieldid='c2'><op:data value='3'/></op:customfield>"
      "<op:customfield bocustomfieldid='c3' deleted='true'><op:data value='4'/></op:customfield></op:customfields>"
      "<op:bids><op:bid eventattendeeid='a1'/><op:bid eventattendeeid='a2' modified='true'><op:biditem bidamount='5'/></op:bid></op:bids>"
      "<op:freightbids><op:freightbid eventattendeeid='a3' deleted='true'/></op:freightbids><op:currency/>"));
  // Parsed again from its text, which registers the prefixes and checks what would really be sent.
  const TXMLNode setup = Op(BuildSetupUpdate(event).Xml());
  EXPECT_EQ(setup.GetAttribute("internaleventid"), "5");
  // Only the sections of the setup come along; custom fields, bids and the currency don't belong
  // in this update.
  EXPECT_EQ(setup.SelectNodes("*").Length(), 3);
  // Items 2 and 3 are sent, one as modified and one as deleted. Item 1 has no flag and is left
  // out.
  EXPECT_EQ(setup.SelectNodes("op:items/op:item").Length(), 2);
  EXPECT_FALSE(setup.SelectSingleNode("op:items/op:item[@boitemid='1']"));
  // A flagged group is lifted out of an unflagged parent, so g2 ends up directly below
  // op:itemgroups beside g3, and g1 isn't sent.
  EXPECT_EQ(setup.SelectNodes("op:itemgroups/op:itemgroup").Length(), 2);  // g2 from inside g1, and g3
  // A flagged group takes its entries along although they have no flag themselves. Code that
  // changes an entry therefore flags the group.
  EXPECT_TRUE(setup.SelectSingleNode("op:itemgroups/op:itemgroup[@boitemgroupid='g2']/op:itemgroupitem"));
  EXPECT_FALSE(setup.SelectSingleNode("op:freightsheets/*"));

  const TXMLNode fields = Op(BuildCustomFieldsUpdate(event).Xml());
  EXPECT_EQ(fields.SelectNodes("*").Length(), 1);
  // Field c1 is unflagged but is kept as the holder of a flagged value, c3 is there because it is
  // deleted, and c2 has nothing to send.
  EXPECT_EQ(fields.SelectNodes("op:customfields/op:customfield").Length(), 2);
  // Of the two values of c1 only the flagged one is sent, unlike the entries of a group, which go
  // along as a whole.
  EXPECT_EQ(fields.SelectNodes("op:customfields/op:customfield[@bocustomfieldid='c1']/op:data").Length(), 1);
  // A deleted field needs only to be named, so its values are dropped.
  EXPECT_FALSE(fields.SelectSingleNode("op:customfields/op:customfield[@bocustomfieldid='c3']/op:data"));

  // The bids update is a fragment of two sibling elements and not a document, so it needs a root
  // to be parsed. That root declares no prefix, so the fragment has to bring its own op
  // declaration.
  const TXMLNode bids = Op("<u>" + BuildBidsUpdateXml(event) + "</u>");
  EXPECT_EQ(bids.SelectNodes("*").Length(), 2);
  EXPECT_EQ(bids.SelectNodes("op:bids/op:bid").Length(), 1);
  // A modified bid is sent with its bid items, which carry no flag.
  EXPECT_TRUE(bids.SelectSingleNode("op:bids/op:bid[@eventattendeeid='a2']/op:biditem"));
  EXPECT_EQ(bids.SelectNodes("op:freightbids/op:freightbid").Length(), 1);
}

// Compares whole request texts, so the order of the attributes counts as well as their values.
TEST(OptimizationVocabulary, RequestsAndTemplatesEscapeTheirValues) {
  // Pairs the text a builder returns with the text expected. The listing case passes a value that
  // would close the attribute and the element if its quote and brackets weren't escaped, and the
  // constraint case does the same for an ampersand.
  struct TCase {
    std::string Xml;
    std::string Expected;
  } cases[] = {
      {ModelRequestXml("101", true, false),
       "<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"101\" forceupdate=\"1\" updatebidsonly=\"0\"/>"},
      {ScenarioListingRequestXml("7\"/><x"),
       "<qn:bidoptimization xmlns:qn=\"quarnel-node-2.2\" xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"7&quot;/&gt;&lt;x\"/>"},
      {NewItemXml("G-1", 4), "<op:item xmlns:op=\"quarnel-optimization-1.0\" boitemid=\"G-1\" id=\"4\"/>"},
      {NewItemGroupXml("G-2", 2), "<op:itemgroup xmlns:op=\"quarnel-optimization-1.0\" boitemgroupid=\"G-2\" id=\"2\"/>"},
      {NewConstraintXml(5, "C&1"),
       "<op:constraint xmlns:op=\"quarnel-optimization-1.0\" constrainttypeid=\"5\" constraintid=\"C&amp;1\"/>"},
      {NewAttributeXml("A"), "<op:attribute xmlns:op=\"quarnel-optimization-1.0\" attributeid=\"A\"/>"},
      {NewAdjustmentXml("D"), "<op:adjustment xmlns:op=\"quarnel-optimization-1.0\" adjustmentid=\"D\"/>"},
      {NewAllocationXml("L"), "<op:allocation xmlns:op=\"quarnel-optimization-1.0\" allocationid=\"L\"/>"},
      {NewCustomFieldXml("F"), "<op:customfield xmlns:op=\"quarnel-optimization-1.0\" bocustomfieldid=\"F\"/>"},
      {NewFreightOverridesXml(), "<op:freightoverrides xmlns:op=\"quarnel-optimization-1.0\"/>"},
      {NewFactorXml(), "<op:factor xmlns:op=\"quarnel-optimization-1.0\"/>"},
      {SolverOptionsRequestXml({}, "101", {0.001L, 1, 2}),
       "<op:SolverOptions xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"101\" integralitytolerance=\"0.001\" "
       "aggressivecuts=\"1\" probing=\"2\" modified=\"true\"/>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Xml, c.Expected);
  // The order request wraps the whole listing in a new element. Only its opening is compared,
  // since the rest is the listing as passed in.
  const std::string order = ScenarioOrderRequestXml(LoadXML("<qn:bidoptimization xmlns:qn='quarnel-node-2.2'><qn:scenarios/></qn:bidoptimization>"));
  EXPECT_NE(order.find("<qn:scenarioorder xmlns:qn=\"quarnel-node-2.2\"><qn:bidoptimization"), std::string::npos);
}

// Packs a map, sends the sheet through its text form and unpacks it, then unpacks a map that
// arrives in an attribute.
TEST(OptimizationVocabulary, AFreightSheetsMapTravelsPackedAndComesBack) {
  // Packing and unpacking use this key, so it has to be set before the first of them. This test
  // has no signed-in fixture to do that.
  SetPacketKey(LocalServiceTestPacketKey());
  const std::string map = "<op:excelmap xmlns:op=\"quarnel-optimization-1.0\"><op:cell boitemgroupid=\"401\" "
                          "bofreightsheetbracketid=\"711\" worksheet=\"Rates\" cell=\"B4\"/></op:excelmap>";
  const TXMLNode sheet = Op(std::string("<op:freightsheet xmlns:op=\"") + OptimizationNamespaceURI + "\">" + map + "</op:freightsheet>");
  // Works in place: the map element below the sheet is replaced by a CDATA section with its packed
  // form.
  PackFreightSheetMap(sheet);
  ASSERT_EQ(sheet.FirstChild().NodeType(), NODE_CDATA_SECTION);
  // The element's name no longer appears in the section, which shows the map was packed and not
  // just wrapped as text.
  EXPECT_EQ(sheet.FirstChild().NodeValue().find("excelmap"), std::string::npos);
  // Going through Xml() and a new parse makes sure the packed text survives being written into a
  // document. The result is the map element itself, so its first child is the cell.
  const TXMLNode back = UnpackFreightSheetMap(LoadXML(sheet.Xml()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back.FirstChild().GetAttribute("cell"), "B4");
  // The map also arrives as the text of excelmapxml.
  const TXMLNode fromAttribute = LoadXML(std::string("<op:freightsheet xmlns:op=\"") + OptimizationNamespaceURI + "\"/>");
  // The map is set as plain text; the quotes and brackets in it are escaped when the document is
  // written.
  fromAttribute.SetAttribute("excelmapxml", map);
  const TXMLNode parsed = UnpackFreightSheetMap(fromAttribute);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed.FirstChild().GetAttribute("worksheet"), "Rates");
  // Unpacking takes the attribute off the sheet, so afterwards the map isn't held twice.
  EXPECT_FALSE(fromAttribute.HasAttribute("excelmapxml"));
}

// ---- Against the stand-in ---------------------------------------------------------------------

class OptimizationService : public ::testing::Test, public permission_test::TSignedInWorld {
protected:
  // Each call asks the service again and returns a document of its own. Changes to it stay local
  // until they are sent, so a second call shows what was really stored. Both flags are false,
  // which makes it a plain read.
  TXMLNode Model() {
    const TXMLNode model = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(ModelRequestXml("101", false, false)));
    SetDocumentSelectionNamespaces(model.OwnerDocument(), OptimizationSelectionNamespaces);
    return model;
  }
  // Sends an update document or fragment and parses the reply, so a test can look up the
  // identifiers the service assigned.
  TXMLNode Update(const std::string& fragment) {
    std::string reply;
    GQuarnelServer->SendUpdate(fragment, reply);
    const TXMLNode answer = GQuarnelServer->ParseReply(reply);
    SetDocumentSelectionNamespaces(answer.OwnerDocument(), OptimizationSelectionNamespaces);
    return answer;
  }
  // Fetches the project's scenarios anew, so calls before and after an update can be compared.
  TXMLNode Listing() {
    const TXMLNode listing = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(ScenarioListingRequestXml("101")));
    SetDocumentSelectionNamespaces(listing.OwnerDocument(), OptimizationSelectionNamespaces);
    return listing;
  }
};

// Pins down the sample model's sizes, on which the other tests here build.
TEST_F(OptimizationService, TheSampleModelHasEveryPartOfTheVocabulary) {
  const TXMLNode model = Model();
  EXPECT_EQ(model.GetAttribute("bomodeltypeid"), "1");
  EXPECT_EQ(model.SelectNodes("op:items/op:item").Length(), 20);
  EXPECT_EQ(ReadPricedPer(model.SelectSingleNode("op:items/op:item[@boitemid='303']")), 1);
  EXPECT_EQ(model.SelectNodes("op:itemgroups/op:itemgroup").Length(), 3);
  // The double slash also finds entries in nested groups, whereas the count of 3 above covers
  // top-level groups only.
  EXPECT_EQ(model.SelectNodes("op:itemgroups//op:itemgroupitem").Length(), 23);
  int bidders = 0;
  // Adds 1 for each qualified attendee, as a bool converts to 0 or 1.
  for (const TXMLNode& attendee : model.SelectNodes("op:attendees/op:attendee")) bidders += IsQualifiedBidder(attendee);
  EXPECT_EQ(bidders, 4);
  EXPECT_EQ(model.SelectNodes("op:bids/op:bid").Length(), 4);
  EXPECT_EQ(model.SelectNodes("op:freightsheets/op:freightsheet/op:freightbrackets/op:freightbracket").Length(), 3);
  EXPECT_EQ(model.SelectNodes("op:customfields/op:customfield").Length(), 2);
  EXPECT_EQ(ReadSolverOptions(model.SelectSingleNode("op:solveroptions")).Probing, 1);
}

// Changes an item, adds one, refers to the new one from a group and edits a custom value, all in
// one model, then reads the model back.
TEST_F(OptimizationService, SetupAndCustomFieldChangesAreSavedAndReadBack) {
  TXMLNode model = Model();
  const TXMLNode coil = model.SelectSingleNode("op:items/op:item[@boitemid='301']");
  coil.SetAttribute("name", "Hot-rolled coil, pickled");
  // The flag is what brings the item into the update; with the new name alone it would be left
  // out.
  SetXmlModifiedFlag(coil);
  const std::string guid = NewGuidString();
  // The new item is copied into the model's document and the copy is returned, so the name and the
  // flag have to be set on that copy.
  const TXMLNode added = AppendNodeCopy(LoadXML(NewItemXml(guid, 4)), model.SelectSingleNode("op:items"));
  added.SetAttribute("name", "Wire rod");
  SetXmlModifiedFlag(added);
  // A group entry naming the new item by its temporary identifier.
  const TXMLNode south = model.SelectSingleNode("op:itemgroups/op:itemgroup[@boitemgroupid='402']");
  // The item has no permanent identifier yet, so the entry uses the temporary one and the service
  // has to translate both in the same update.
  const TXMLNode entry = AppendElementNS(south, "op:itemgroupitem", {}, OptimizationNamespaceURI);
  entry.SetAttribute("boitemgroupitemid", NewGuidString());
  entry.SetAttribute("boitemid", guid);
  entry.SetAttribute("quantity", "90");
  // Flagging the group is enough, because a flagged group is sent with all its entries.
  SetXmlModifiedFlag(south);
  const TXMLNode quality = model.SelectSingleNode("op:customfields/op:customfield[@bocustomfieldid='801']/op:data[@eventattendeeid='503']");
  quality.SetAttribute("value", "4.9");
  SetXmlModifiedFlag(quality);
  // The two builders cover different sections, so saving everything takes two updates.
  Update(BuildSetupUpdate(model).Xml());
  Update(BuildCustomFieldsUpdate(model).Xml());

  // Replaces the edited document with a fresh one; nodes such as coil and south still belong to
  // the old one and aren't used below.
  model = Model();
  EXPECT_EQ(model.SelectSingleNode("op:items/op:item[@boitemid='301']").GetAttribute("name"), "Hot-rolled coil, pickled");
  // Looked up by name, since the service has given the item another identifier than the one it was
  // sent with.
  const TXMLNode rod = model.SelectSingleNode("op:items/op:item[@name='Wire rod']");
  ASSERT_TRUE(rod);
  const std::string rodId = rod.GetAttribute("boitemid");
  EXPECT_NE(rodId, guid);
  // Holds when the identifier has no character other than a digit, which a temporary GUID with its
  // hyphens would fail.
  EXPECT_EQ(rodId.find_first_not_of("0123456789"), std::string::npos);
  // The entry's reference was changed to the same new identifier, so it still leads to the item.
  EXPECT_TRUE(model.SelectSingleNode("op:itemgroups/op:itemgroup[@boitemgroupid='402']/op:itemgroupitem[@boitemid='" + rodId + "']"));
  // The sample's 20 items and the new one. Only two items were sent, so an update must merge into
  // the stored list and not replace it.
  EXPECT_EQ(model.SelectNodes("op:items/op:item").Length(), 21);  // the unchanged ones stay
  // The flags belong to the update and aren't stored with the model, or the next save would send
  // these elements again.
  EXPECT_FALSE(model.SelectSingleNode("op:items/op:item[@modified]"));
  EXPECT_EQ(model.SelectSingleNode("op:customfields/op:customfield/op:data[@eventattendeeid='503']").GetAttribute("value"), "4.9");
  // One value was sent for this field and all three are still there, so values are merged one by
  // one.
  EXPECT_EQ(model.SelectNodes("op:customfields/op:customfield[@bocustomfieldid='801']/op:data").Length(), 3);
}

// Modifies one bid, deletes another and changes a freight bid in a single update, then checks that
// a bid that wasn't sent keeps all its lines.
TEST_F(OptimizationService, BidListsKeepTheirUnchangedBids) {
  TXMLNode model = Model();
  const TXMLNode nord = model.SelectSingleNode("op:bids/op:bid[@eventattendeeid='503']");
  nord.SelectSingleNode("op:biditem[@bobiditemid='611']").SetAttribute("bidamount", "600");
  // The amount was changed on a line of the bid, but the flag goes on the bid itself, which is
  // then sent with all its lines.
  SetXmlModifiedFlag(nord);
  SetXmlDeletedFlag(model.SelectSingleNode("op:bids/op:bid[@eventattendeeid='504']"));
  const TXMLNode freight = model.SelectSingleNode("op:freightbids/op:freightbid");
  freight.SelectSingleNode("op:freightbracketbid").SetAttribute("bidamount", "40");
  SetXmlModifiedFlag(freight);
  Update(BuildBidsUpdateXml(model));

  model = Model();
  EXPECT_EQ(model.SelectSingleNode("op:bids/op:bid[@eventattendeeid='503']/op:biditem[@bobiditemid='611']").GetAttribute("bidamount"), "600");
  EXPECT_FALSE(model.SelectSingleNode("op:bids/op:bid[@eventattendeeid='504']"));
  // The expected count is read from the sample the service starts with. That document has no
  // prefixes registered, so the query goes by local names.
  EXPECT_EQ(model.SelectNodes("op:bids/op:bid[@eventattendeeid='501']/op:biditem").Length(),
            LoadXML(scenario_test::SampleModel()).SelectNodes("*[local-name()='bids']/*[@eventattendeeid='501']/*").Length());
  EXPECT_EQ(model.SelectSingleNode("op:freightbids/op:freightbid/op:freightbracketbid").GetAttribute("bidamount"), "40");
  EXPECT_FALSE(model.SelectSingleNode("op:bids//*[@modified]"));
}

// Follows a scenario through its life: listed as a bare entry, loaded whole, saved as a copy under
// a new identifier, and deleted.
TEST_F(OptimizationService, ScenariosAreListedWithoutContentLoadedWholeAndSaved) {
  TXMLNode listing = Listing();
  ASSERT_EQ(listing.SelectNodes("qn:scenarios/qn:scenario[@received='false']").Length(), 3);
  // A listed entry has neither child elements nor the definition as text, so the content has to be
  // asked for scenario by scenario.
  EXPECT_FALSE(listing.SelectSingleNode("qn:scenarios/qn:scenario/*"));
  EXPECT_FALSE(listing.SelectSingleNode("qn:scenarios/qn:scenario/@scenarioxml"));

  const TXMLNode loaded = GQuarnelServer->ParseReply(
      GQuarnelServer->SendRequest("<qn:scenario xmlns:qn=\"quarnel-node-2.2\" boscenarioid=\"9002\" received=\"false\"/>"));
  // The definition travels as XML text inside an attribute, so it takes a second parse before it
  // can be queried.
  const TXMLNode definition = Op(loaded.GetAttribute("scenarioxml"));
  EXPECT_EQ(definition.SelectNodes("op:constraints/op:constraint").Length(), 2);
  EXPECT_EQ(ReadConstraintType(definition.SelectSingleNode("op:constraints/op:constraint[@constraintid='C-2']")), 1);
  // The third sample scenario holds an attribute with a child attribute, an adjustment and a
  // qualitative and a discount constraint.
  const TXMLNode third = Op(GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
      "<qn:scenario xmlns:qn=\"quarnel-node-2.2\" boscenarioid=\"9003\" received=\"false\"/>")).GetAttribute("scenarioxml"));
  EXPECT_TRUE(third.SelectSingleNode("op:attributes/op:attribute[@attributeid='AT-2']/op:attributelink[@attributeid='AT-1']"));
  EXPECT_EQ(third.SelectNodes("op:adjustments/op:adjustment").Length(), 1);
  EXPECT_EQ(ReadConstraintType(third.SelectSingleNode("op:constraints/op:constraint[@constraintid='C-31']")), 3);
  EXPECT_EQ(third.SelectNodes("op:constraints/op:constraint[@constraintid='C-32']/op:factor").Length(), 1);

  // A new scenario, sent in its wire form, gets its id and joins the listing.
  const std::string guid = NewGuidString();
  const TXMLNode scenario = LoadXML("<qn:scenario xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" name=\"Copy\"/>");
  // A temporary identifier marks the scenario for the service, which answers with a numeric one.
  scenario.SetAttribute("boscenarioid", guid);
  // Setting the text as an attribute leaves the escaping to the document, so the nested XML can't
  // break the outer element.
  scenario.SetAttribute("scenarioxml", loaded.GetAttribute("scenarioxml"));
  scenario.SetAttribute("solutionxml", std::string("<op:solution xmlns:op=\"") + OptimizationNamespaceURI + "\" solver=\"LPSolve\" status=\"3\"><op:infeasibility/></op:solution>");
  const TXMLNode answer = Update(scenario.Xml());
  // The answer holds the saved scenario below its root, and the new identifier is taken from there
  // for the requests that follow.
  const TXMLNode saved = answer.SelectSingleNode("qn:scenario");
  ASSERT_TRUE(saved);
  const std::string id = saved.GetAttribute("boscenarioid");
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
  listing = Listing();
  // The three sample scenarios and the copy.
  EXPECT_EQ(listing.SelectNodes("qn:scenarios/qn:scenario").Length(), 4);
  const TXMLNode reloaded = GQuarnelServer->ParseReply(
      GQuarnelServer->SendRequest("<qn:scenario xmlns:qn=\"quarnel-node-2.2\" boscenarioid=\"" + id + "\"/>"));
  // The solution comes back as text too and is parsed the same way as the definition.
  EXPECT_EQ(Op(reloaded.GetAttribute("solutionxml")).GetAttribute("status"), "3");
  EXPECT_EQ(Op(reloaded.GetAttribute("scenarioxml")).SelectNodes("op:constraints/op:constraint").Length(), 2);

  // Deleted, it leaves the listing.
  const TXMLNode gone = LoadXML("<qn:scenario xmlns:qn=\"quarnel-node-2.2\" deleted=\"true\"/>");
  // The identifier and the deleted flag are all the service needs to remove a scenario.
  gone.SetAttribute("boscenarioid", id);
  Update(gone.Xml());
  EXPECT_EQ(Listing().SelectNodes("qn:scenarios/qn:scenario").Length(), 3);
}

// Saves changed options and reads them from a newly fetched model, since the answer alone wouldn't
// prove that they were stored.
TEST_F(OptimizationService, SolverOptionsAreStoredInTheModel) {
  const TXMLNode stored = Model().SelectSingleNode("op:solveroptions");
  // The stored options are passed in along with the new values. This goes out as a request and not
  // as an update, and its answer is the options element itself.
  const TXMLNode answer = GQuarnelServer->ParseReply(
      GQuarnelServer->SendRequest(SolverOptionsRequestXml(stored, "101", {0.0005L, 1, 3})));
  EXPECT_EQ(answer.GetAttribute("probing"), "3");
  const TOptimizationSolverOptions reread = ReadSolverOptions(Model().SelectSingleNode("op:solveroptions"));
  EXPECT_EQ(reread.Probing, 3);
  EXPECT_EQ(reread.AggressiveCuts, 1);
  // The tolerance has been through its text form, so it is compared as a double, to within a few
  // units in the last place.
  EXPECT_DOUBLE_EQ(static_cast<double>(reread.IntegralityTolerance), 0.0005);
}
