// The section organizer run when a scorecard is saved: which input metrics are missing, hidden
// ones shown again, inputs placed per calculated metric only where that is unambiguous, and the
// rest on the "Other" section.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitScorecardSectionOrganizer.h"
#include "client/schemas/UnitQVSchema.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

using SectionOrganizer = TScorecardTest;

// Input metrics A to E (definitions 1 to 5; C allows comments and is required).
std::unique_ptr<TQVSchemaFieldDefinitions> Inputs() {
  // Ids follow the position in the array, i + 1, so A is 1 and E is 5. The expected layouts below
  // name inputs by these ids, and fields added together are expected in this order.
  std::string xml = "<qn:schemafielddefinitions schematypeid=\"2\">";
  const char* names[] = {"A", "B", "C", "D", "E"};
  for (int i = 0; i < 5; ++i)
    xml += "<qn:schemafielddefinition schemafielddefinitionid=\"" + std::to_string(i + 1) + "\" schemafieldtypeid=\"6\" fieldname=\"" +
           names[i] + "\"" + (i == 2 ? " allowcomment=\"1\" isrequiredforschematype=\"1\"" : "") + "/>";
  return Load<TQVSchemaFieldDefinitions>(xml + "</qn:schemafielddefinitions>");
}

// Formulas name inputs and other metrics between percent signs, and the spelling is varied on
// purpose: %a% must find A and %helper% must find Helper. Helper leads on to B, so 103 needs A and
// B, and 104 needs C and B, although neither formula mentions B.
std::unique_ptr<TQVScorecardMetricDefinitions> Calculated() {
  return Load<TQVScorecardMetricDefinitions>(
      "<qn:scorecardmetricdefinitions>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"101\" fieldname=\"Both\" displayname=\"Both scores\" formula=\"%a% + %B%\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"102\" fieldname=\"Helper\" displayname=\"Helper\" formula=\"%B%\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"103\" fieldname=\"First\" displayname=\"First\" formula=\"%A% + %helper%\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"104\" fieldname=\"Third\" displayname=\"Third\" formula=\"%C% + %Helper%\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"105\" fieldname=\"Three\" displayname=\"Three inputs\" formula=\"%C% + %A% + %B%\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"106\" fieldname=\"Shares\" displayname=\"Shares\" formula=\"%A% * %D%\"/>"
      "</qn:scorecardmetricdefinitions>");
}

// The field id is derived from the definition, "f1" for definition 1, so a definition should be
// placed once per scorecard. Text in extra must begin with a space, because it is appended
// directly after a closing quote.
std::string Field(const char* definition, const char* extra = "") {
  return std::string("<qn:schemafield schemafieldid=\"f") + definition + "\" schemafielddefinitionid=\"" + definition + "\"" + extra + "/>";
}

// The schema id 70 has to agree with the one Scorecard writes. Without a sortorder attribute in
// extra the section reads back as order 0, and without isvisible it counts as shown.
std::string Section(const char* id, const char* name, const std::string& fields, const char* extra = "") {
  return std::string("<qn:schemapage schemapageid=\"") + id + "\" schemaid=\"70\" name=\"" + name + "\"" + extra + ">" + fields +
         "</qn:schemapage>";
}

// A scorecard placing the calculated metrics, with the given sections.
std::unique_ptr<TQVScorecard> Scorecard(const std::vector<const char*>& metrics, const std::string& sections) {
  std::string xml = "<qn:scorecard scorecardid=\"7\" schemaid=\"70\"><qn:scorecardmetrics>";
  for (const char* id : metrics) xml += std::string("<qn:scorecardmetric scorecardmetricdefinitionid=\"") + id + "\"/>";
  return Load<TQVScorecard>(xml + "</qn:scorecardmetrics><qn:schema schemaid=\"70\" schematypeid=\"2\">" + sections +
                            "</qn:schema></qn:scorecard>");
}

// "name: definition@row ..." for each live section, in schema order.
std::vector<std::string> Layout(TQVScorecard& scorecard) {
  // Deleted sections and fields are skipped, while hidden ones stay in the text with a mark, so a
  // case can tell "still hidden" from "removed". "Main#0: 1@0 2@2" reads as section Main with sort
  // order 0, definition 1 on row 0 and definition 2 on row 2.
  std::vector<std::string> layout;
  TQVSchemaPageList& pages = scorecard.GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    if (page.GetIsDeleted().GetAsBoolean()) continue;
    std::string text = page.GetName().GetAsString() + "#" + std::to_string(page.GetSortOrder().GetAsInteger()) +
                       (page.GetIsVisible().GetAsBoolean() ? "" : "(hidden)") + ":";
    TQVSchemaFieldList& fields = page.GetFields();
    for (int f = 0; f < fields.Count(); ++f) {
      TQVSchemaField& field = fields.GetItem(f);
      if (field.GetIsDeleted().GetAsBoolean()) continue;
      text += " " + field.GetSchemaFieldDefinitionID().GetAsString() + "@" + std::to_string(field.GetRowNumber().GetAsInteger()) +
              (field.GetIsVisible().GetAsBoolean() ? "" : "(hidden)");
    }
    layout.push_back(text);
  }
  return layout;
}

TEST_F(SectionOrganizer, MissingInputsArePlacedWhereTheyBelong) {
  auto inputs = Inputs();
  auto metrics = Calculated();
  // A new section takes the highest live sort order plus one: Old has 4 and the deleted Gone has
  // 9, so First gets 5. Rows do count deleted fields: the last one in Other has row 7, so the
  // added inputs start at 8.
  struct TCase {
    const char* Name;
    std::vector<const char*> Metrics;
    std::string Sections;
    // Counted before Organize. An input is missing when it has no field, when its field is hidden,
    // or when the section holding it is hidden; in the "Hidden" case input 2 counts although its
    // own field is visible.
    int Missing;
    // With 101 and 106 together, A is a direct input of both metrics, so B and D go to Other along
    // with it. With 103 and 104 only B is shared, by way of Helper, so A and C still get sections
    // of their own.
    std::vector<std::string> Layout;
  } cases[] = {
      {"nothing missing", {"101"}, Section("s1", "Main", Field("1") + Field("2", " rownumber=\"2\"")), 0,
       {"Main#0: 1@0 2@2"}},
      {"hidden inputs shown again, nothing added", {"101"},
       Section("s1", "Hidden", Field("1", " isvisible=\"0\" rownumber=\"1\"") + Field("2", " rownumber=\"2\""),
               " isvisible=\"0\" sortorder=\"1\""),
       2, {"Hidden#1: 1@1 2@2"}},
      {"none placed: a new section after the metric, rows in input order", {"101"}, "", 2, {"Both scores#1: 1@1 2@2"}},
      {"a metric using another pulls in the inputs of both", {"103"},
       Section("s1", "Old", "", " sortorder=\"4\"") + Section("s2", "Gone", "", " sortorder=\"9\" isdeleted=\"1\""), 2,
       {"Old#4:", "First#5: 1@1 2@2"}},
      {"shared through a metric: each places its own direct input, the shared one goes to Other", {"103", "104"}, "", 3,
       {"First#1: 1@1", "Third#2: 3@1", "Other#3: 2@1"}},
      {"inputs on two sections: nothing placed for the metric", {"105"},
       Section("s1", "One", Field("1", " isvisible=\"0\" rownumber=\"1\"")) +
           Section("s2", "Two", Field("2", " rownumber=\"1\""), " isvisible=\"0\" sortorder=\"2\""),
       3, {"One#0: 1@1", "Two#2: 2@1", "Other#3: 3@1"}},
      {"an existing Other section is reused, after its deleted fields", {"101", "106"},
       Section("s1", "Other", Field("5", " rownumber=\"7\" isdeleted=\"1\""), " sortorder=\"3\"") +
           Section("s2", "Other", "", " sortorder=\"8\" isdeleted=\"1\""),
       3, {"Other#3: 1@8 2@9 4@10"}},
  };
  for (const TCase& c : cases) {
    // Organize changes the scorecard it is given, so each case builds its own, while the
    // definitions loaded above serve all cases.
    auto scorecard = Scorecard(c.Metrics, c.Sections);
    TScorecardSectionOrganizer organizer(*scorecard, *metrics, *inputs);
    EXPECT_EQ(organizer.GetMissingCount(), c.Missing) << c.Name;
    organizer.Organize();
    // The same organizer is asked again, so its count has to follow the changes Organize made.
    EXPECT_EQ(organizer.GetMissingCount(), 0) << c.Name;
    EXPECT_EQ(Layout(*scorecard), c.Layout) << c.Name;
  }
}

// Metric 104 needs C and, through Helper, B. B already has a visible field on Main, which leaves C
// as the one missing input and Main as the only section it can join.
TEST_F(SectionOrganizer, NewFieldsTakeTheDefinitionsFlagsAndTheSectionsId) {
  auto inputs = Inputs();
  auto metrics = Calculated();
  auto scorecard = Scorecard({"104"}, Section("s1", "Main", Field("2", " rownumber=\"1\"")));
  TScorecardSectionOrganizer organizer(*scorecard, *metrics, *inputs);
  ASSERT_EQ(organizer.GetMissingCount(), 1);
  EXPECT_EQ(organizer.GetMissingDefinition(0).GetFieldName().GetAsString(), "C");
  organizer.Organize();
  TQVSchemaPage& main = scorecard->GetSchema().GetPages().GetItem(0);
  // Asserted rather than expected, because the next line reads item 1 and must not run when
  // nothing was added.
  ASSERT_EQ(main.GetFields().Count(), 2) << "C joins B, its fellow input, on the common section";
  TQVSchemaField& added = main.GetFields().GetItem(1);
  EXPECT_EQ(added.GetSchemaPageID().GetAsString(), "s1");
  // B occupies row 1, so the added field continues with row 2.
  EXPECT_EQ(added.GetRowNumber().GetAsInteger(), 2);
  EXPECT_TRUE(added.GetAllowComment().GetAsBoolean());
  // The field's required flag comes from the definition's isrequiredforschematype attribute, which
  // has a different name.
  EXPECT_TRUE(added.GetIsRequired().GetAsBoolean());
  EXPECT_TRUE(added.IsNew());
}

}  // namespace
