// The scorecard editor's decisions on a small layout: the preview post of each kind of
// selection (hidden parts posted empty and numbered "---"), and the refusals of removing
// metrics that formulas use.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/performance/UnitPostHTMLForm.h"
#include "client/performance/UnitScorecardEditing.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

using ScorecardEditing = TScorecardTest;

// Section 71 is shown with fields 81 and 82 (82 hidden); section 72 is hidden with field 83.
class TEditingWorld {
public:
  // The three documents join on ids: the layout's fields name field definitions 301 to 303, and
  // the scorecard's metrics name metric definitions 1 to 3. Fields 81 and 83 and section 71 carry
  // no isvisible attribute, which counts as shown, so field 83 is hidden through its section and
  // not by a flag of its own.
  TEditingWorld() {
    Scorecard = Load<TQVScorecard>(
        "<qn:scorecard scorecardid=\"7\" schemaid=\"70\" name=\"Carriers\">"
        "<qn:schema schemaid=\"70\" schematypeid=\"2\" received=\"1\">"
        "<qn:schemapage schemapageid=\"71\" name=\"Delivery\" sortorder=\"1\">"
        "<qn:schemafield schemafieldid=\"81\" schemapageid=\"71\" schemafielddefinitionid=\"301\" rownumber=\"1\"/>"
        "<qn:schemafield schemafieldid=\"82\" schemapageid=\"71\" schemafielddefinitionid=\"302\" rownumber=\"2\" isvisible=\"0\"/>"
        "</qn:schemapage>"
        "<qn:schemapage schemapageid=\"72\" name=\"Quality\" sortorder=\"2\" isvisible=\"0\">"
        "<qn:schemafield schemafieldid=\"83\" schemapageid=\"72\" schemafielddefinitionid=\"303\" rownumber=\"1\"/>"
        "</qn:schemapage></qn:schema>"
        "<qn:scorecardmetrics scorecardid=\"7\"><qn:scorecardmetric scorecardmetricdefinitionid=\"1\"/>"
        "<qn:scorecardmetric scorecardmetricdefinitionid=\"2\"/>"
        "<qn:scorecardmetric scorecardmetricdefinitionid=\"3\" isdeleted=\"1\"/></qn:scorecardmetrics></qn:scorecard>");
    Fields = Load<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions schematypeid=\"2\">"
        "<qn:schemafielddefinition schemafielddefinitionid=\"301\" fieldname=\"DeliveryScore\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"302\" fieldname=\"QualityScore\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"303\" fieldname=\"Remarks\"/>"
        "</qn:schemafielddefinitions>");
    // The formulas form a chain: DeliveryScore feeds OnTime, OnTime feeds Overall, and Overall and
    // Remarks feed Old. The definition of Old is live; the deleted flag sits on the scorecard's
    // use of it, so the removal checks need both documents to know which formulas count.
    Metrics = Load<TQVScorecardMetricDefinitions>(
        "<qn:scorecardmetricdefinitions>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"1\" fieldname=\"OnTime\" formula=\"%deliveryscore% * 20\"/>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"2\" fieldname=\"Overall\" formula=\"%OnTime% / 2\"/>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"3\" fieldname=\"Old\" formula=\"%Overall% + %Remarks%\"/>"
        "</qn:scorecardmetricdefinitions>");
  }
  // Positions count from zero in document order: Page(0) is section 71 and Field(1, 0) is field
  // 83. The references point into Scorecard and must not outlive this object.
  TQVSchemaPage& Page(int index) { return Scorecard->GetSchema().GetPages().GetItem(index); }
  TQVSchemaField& Field(int page, int index) { return Page(page).GetFields().GetItem(index); }

  std::unique_ptr<TQVScorecard> Scorecard;
  std::unique_ptr<TQVSchemaFieldDefinitions> Fields;
  std::unique_ptr<TQVScorecardMetricDefinitions> Metrics;
};

// A missing field answers "(none)", which keeps it apart from a field posted with an empty value.
// The hidden selections expect "" for their data, so leaving the field out of the post would fail
// them.
std::string PreviewFieldValue(const TPostHTMLForm& post, const std::string& name) {
  const int index = post.IndexOfField(name);
  return index < 0 ? std::string("(none)") : post.Values()[index];
}

TEST_F(ScorecardEditing, PreviewPostOfEachSelection) {
  TEditingWorld world;
  struct TCase {
    TQVDataObject* Selection;
    const char* Why;
    std::string PageNumber;
    std::string FieldNumber;
    int Sections;  // -1: no data posted
    int Fields;
  } cases[] = {
      {nullptr, "the root: the whole schema", "", "", 2, 3},
      {&world.Page(0), "a shown section alone", "1", "", 1, 2},
      {&world.Field(0, 0), "a shown field in its section, without the section's other fields", "1", "1.1", 1, 1},
      {&world.Field(0, 1), "a hidden field", "1", "---", -1, 0},
      {&world.Page(1), "a hidden section", "---", "", -1, 0},
      {&world.Field(1, 0), "a field of a hidden section", "---", "---", -1, 0},
  };
  for (const TCase& c : cases) {
    TPostHTMLForm post("https://service.example/scorecards/preview.asp");
    FillScorecardPreviewPost(post, *world.Scorecard, *world.Fields, c.Selection);
    // The names and their order are the same for all selections: a hidden part empties the data
    // field but does not drop it from the form.
    EXPECT_EQ(post.Names(), (std::vector<std::string>{"ScorecardData", "SchemaFieldDefinitionData", "SchemaPageNumber",
                                                       "SchemaFieldNumber"}))
        << c.Why;
    EXPECT_EQ(PreviewFieldValue(post, "SchemaPageNumber"), c.PageNumber) << c.Why;
    EXPECT_EQ(PreviewFieldValue(post, "SchemaFieldNumber"), c.FieldNumber) << c.Why;
    // The field definitions go along even when no scorecard data does, so this is checked ahead of
    // the early exit for hidden selections.
    EXPECT_NE(PreviewFieldValue(post, "SchemaFieldDefinitionData").find("DeliveryScore"), std::string::npos) << c.Why;
    const std::string data = PreviewFieldValue(post, "ScorecardData");
    // With nothing posted there is no document to parse, so the structure checks below are
    // skipped.
    if (c.Sections < 0) {
      EXPECT_EQ(data, "") << c.Why;
      continue;
    }
    const TXMLNode posted = LoadXML(data);
    // The paths below use the qn prefix, which has to be bound to its namespace before they can
    // select anything.
    SetDocumentSelectionNamespaces(posted.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
    EXPECT_EQ(posted.NodeName(), "qn:scorecard") << c.Why;
    // Hidden parts are left out as selections but kept inside the whole schema: the root posts
    // sections 71 and 72 with fields 81, 82 and 83, hence 2 and 3.
    EXPECT_EQ(posted.SelectNodes("qn:schema/qn:schemapage").Count(), c.Sections) << c.Why;
    EXPECT_EQ(posted.SelectNodes("qn:schema/qn:schemapage/qn:schemafield").Count(), c.Fields) << c.Why;
    EXPECT_NE(posted.GetAttribute("scorecardid"), "7") << "a scratch scorecard, not the edited one";
  }
  // One world serves all the cases, so this catches a field taken out of the real section while
  // the single-field preview was built.
  EXPECT_EQ(world.Page(0).GetFields().Count(), 2) << "the edited layout is untouched";
}

TEST_F(ScorecardEditing, MetricsUsedInFormulasCannotBeRemoved) {
  TEditingWorld world;
  // Definition 301 is DeliveryScore, while the formula of OnTime writes %deliveryscore%. An exact
  // comparison would miss the use and let the field go.
  EXPECT_EQ(MessageOf([&] {
              CheckInputMetricRemovable(*world.Scorecard, *world.Metrics, world.Fields->FindByID("301"));
            }),
            "This metric cannot be removed because it is used within one or more calculated metrics in this scorecard.")
      << "names match without regard to case";
  EXPECT_EQ(MessageOf([&] { CheckInputMetricRemovable(*world.Scorecard, *world.Metrics, world.Fields->FindByID("303")); }),
            "")
      << "only a deleted calculated metric uses it";
  // The list follows the scorecard's document, so item 0 is the use of OnTime, named by the live
  // metric Overall, and item 1 is the use of Overall.
  TQVScorecardMetricList& metrics = world.Scorecard->GetMetrics().GetItems();
  EXPECT_EQ(MessageOf([&] { CheckCalculatedMetricRemovable(*world.Scorecard, *world.Metrics, metrics.GetItem(0)); }),
            "This metric cannot be deleted because it is used within one or more other calculated metrics.");
  // Overall is named by Old alone, whose use in this scorecard is deleted, so nothing holds it
  // back.
  EXPECT_EQ(MessageOf([&] { CheckCalculatedMetricRemovable(*world.Scorecard, *world.Metrics, metrics.GetItem(1)); }), "");
  EXPECT_TRUE(ScorecardHasNoSessions(*world.Scorecard));
}

}  // namespace
