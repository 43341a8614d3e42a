// Evaluator weights on a small scorecard: who gets a column, which fields get a row, the modes a
// scorecard opens in, cell edits in both modes, the switch back to simple weighting and resets,
// and the effect of an edited weight on the computed results.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVPermissions.h"
#include "client/performance/UnitQVScorecardResults.h"
#include "client/performance/UnitScorecardWeights.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

using ScorecardWeights = TScorecardTest;

// The one id serves as both attendee id and user id. The first name, the fixed last name "L" and
// the "Internal" user type name make up the column caption the tests expect, such as "Ann L
// (Internal)". The role decides whether the attendee can evaluate and so gets a column.
std::string WeightsAttendee(const char* id, const char* role, const char* first, bool deleted = false) {
  return std::string("<qn:scorecardattendee scorecardattendeeid=\"") + id + "\" userid=\"" + id + "\" firstname=\"" + first +
         "\" lastname=\"L\" utname=\"Internal\" isdeleted=\"" + (deleted ? "1" : "0") +
         "\"><qn:permissions permissionmoduleid=\"4\" permissionroleid=\"" + role + "\"/></qn:scorecardattendee>";
}

// The evaluation and its schema instance share one id, made of the attendee id followed by subject
// 11, so attendee 1 gets "111" and attendee 2 gets "211". The value is stored under field
// definition 501, the definition whose score the results test reads.
std::string WeightsEvaluation(const char* attendee, const char* value) {
  const std::string id = std::string(attendee) + "11";
  return "<qn:scorecardevaluation scorecardevaluationid=\"" + id + "\" scorecardattendeeid=\"" + attendee +
         "\" scorecardsubjectid=\"11\" schemainstanceid=\"" + id + "\" iscomplete=\"1\"><qn:schemainstance schemainstanceid=\"" +
         id + "\"><qn:schemainstancevalue schemafielddefinitionid=\"501\" schemafieldtypeid=\"6\" decimalvalue=\"" + value +
         "\"/></qn:schemainstance></qn:scorecardevaluation>";
}

// Evaluators 1 and 2 (role 12); 3 only assesses itself (role 13); 4 was removed. Field 83 is a
// statement; page 72 is deleted but its live field 84 still counts.
std::string WeightsScorecardXml(const std::string& fieldWeights, const std::string& subjectWeights = "") {
  // Both default weights are 1, so a cell without a live weight record counts once. Definition 502
  // appears twice: field 82 is deleted on a live page and field 84 is live on a deleted page, so a
  // "Quality" row can come only from field 84. Ann scores 4 and Bob 2 for Northwind, both
  // submitted, which gives the results test its numbers.
  return "<qn:scorecard scorecardid=\"7\" schemaid=\"70\" defaultfieldweight=\"1\" defaultsubjectweight=\"1\">"
         "<qn:scorecardattendees>" +
         WeightsAttendee("1", "12", "Ann") + WeightsAttendee("2", "12", "Bob") + WeightsAttendee("3", "13", "Cy") + WeightsAttendee("4", "12", "Dee", true) +
         "</qn:scorecardattendees><qn:scorecardsubjects>"
         "<qn:scorecardsubject scorecardsubjectid=\"11\" companyid=\"9201\" name=\"Northwind\"/>"
         "<qn:scorecardsubject scorecardsubjectid=\"12\" companyid=\"9202\" name=\"Gone\" isdeleted=\"1\"/>"
         "</qn:scorecardsubjects>"
         "<qn:schema schemaid=\"70\" schematypeid=\"2\" received=\"1\"><qn:schemapage schemapageid=\"71\">"
         "<qn:schemafield schemafieldid=\"81\" schemafielddefinitionid=\"501\"/>"
         "<qn:schemafield schemafieldid=\"82\" schemafielddefinitionid=\"502\" isdeleted=\"1\"/>"
         "<qn:schemafield schemafieldid=\"83\" schemafielddefinitionid=\"503\"/>"
         "</qn:schemapage><qn:schemapage schemapageid=\"72\" isdeleted=\"1\">"
         "<qn:schemafield schemafieldid=\"84\" schemafielddefinitionid=\"502\"/></qn:schemapage></qn:schema>"
         "<qn:scorecardfieldweights>" +
         fieldWeights + "</qn:scorecardfieldweights><qn:scorecardsubjectweights>" + subjectWeights +
         "</qn:scorecardsubjectweights>"
         "<qn:scorecardsessions><qn:scorecardsession scorecardsessionid=\"21\">"
         "<qn:scorecardsessionattendees scorecardsessionid=\"21\">"
         "<qn:scorecardsessionattendee scorecardsessionid=\"21\" scorecardattendeeid=\"1\" isevaluationsubmitted=\"1\"/>"
         "<qn:scorecardsessionattendee scorecardsessionid=\"21\" scorecardattendeeid=\"2\" isevaluationsubmitted=\"1\"/>"
         "</qn:scorecardsessionattendees><qn:scorecardevaluations>" +
         WeightsEvaluation("1", "4") + WeightsEvaluation("2", "2") + "</qn:scorecardevaluations></qn:scorecardsession></qn:scorecardsessions>"
         "</qn:scorecard>";
}

// Builds a live record for one attendee and field pair. A deleted record needs the isdeleted
// attribute and is written out by hand where a test wants one.
std::string WeightsFieldWeight(const char* attendee, const char* field, const char* weight) {
  return std::string("<qn:scorecardfieldweight scorecardattendeeid=\"") + attendee + "\" schemafieldid=\"" + field +
         "\" weight=\"" + weight + "\"/>";
}

// Owns everything a weights model needs for one test. The model is built from raw pointers and a
// reference to the other members, so it is declared last: members are destroyed in reverse order,
// and the model goes before the objects it was given.
class TWeightsWorld {
public:
  explicit TWeightsWorld(const std::string& fieldWeights, const std::string& subjectWeights = "") {
    Roles = Load<TQVPermissionRoles>(
        permission_test::RolesXml({{12, 4, 0, {{17, permission_test::Bits({0, 3})}}}, {13, 4, 1, {{18, permission_test::Bits({1})}}}}, 4));
    Fields = Load<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions schematypeid=\"2\">"
        "<qn:schemafielddefinition schemafielddefinitionid=\"501\" schemafieldtypeid=\"6\" fieldname=\"On time\" maximum=\"5\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"502\" schemafieldtypeid=\"6\" fieldname=\"Quality\" maximum=\"5\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"503\" schemafieldtypeid=\"10\" fieldname=\"Note\"/>"
        "</qn:schemafielddefinitions>");
    Source = Load<TQVScorecard>(WeightsScorecardXml(fieldWeights, subjectWeights));
    // Roles, fields and source must already be loaded here, because the constructor receives them
    // directly. Load() then runs before any test touches a grid.
    Model = std::make_unique<TScorecardWeightsModel>(Source.get(), Fields.get(), *Roles);
    Model->Load();
  }
  // Grid 0 holds the field weights and grid 1 the subject weights. In both, evaluator columns
  // start at 1 because column 0 is the title, while rows start at 0.
  TWeightGridHelper& Inputs() { return Model->Grid(0); }

  // The evaluator score of "On time" for Northwind from the edited copy.
  std::string Score() {
    // A fresh results object is built on every call, so a score never carries over from an earlier
    // edit in the same test.
    auto results = Load<TQVScorecardResults>("<qn:scorecardresults scorecardid=\"7\"/>");
    results->SetFieldDefinitions(Fields.get());
    results->SetPermissionRoles(Roles.get());
    auto metrics = Load<TQVScorecardMetricDefinitions>("<qn:scorecardmetricdefinitions/>");
    results->SetMetricDefinitions(metrics.get());
    // The edited scorecard travels as XML, so the calculation sees the model's current weights and
    // not those of Source.
    results->GetScorecard().SetXML(Model->Scorecard().GetXML());
    results->Prepare();
    std::string text;
    results->GetResultsXML(text);
    const TXMLNode page = LoadXML(text);
    // The qn prefix has to be registered on the document before the XPath query below can use it.
    SetDocumentSelectionNamespaces(page.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
    const TXMLNode score = page.SelectSingleNode(
        "qn:scorecardsubjectsessionresults[@scorecardsubjectid='11']/qn:inputmetricresult[@schemafielddefinitionid='501']/@score");
    // A missing score attribute becomes "(none)", which keeps "nobody counted" distinct from a
    // real score of 0.
    return score ? score.NodeValue() : "(none)";
  }

  std::unique_ptr<TQVPermissionRoles> Roles;
  std::unique_ptr<TQVSchemaFieldDefinitions> Fields;
  std::unique_ptr<TQVScorecard> Source;
  std::unique_ptr<TScorecardWeightsModel> Model;
};

TEST_F(ScorecardWeights, ColumnsAreEvaluatorsAndRowsAreLiveNonStatementFields) {
  TWeightsWorld world("");
  TWeightGridHelper& grid = world.Inputs();
  ASSERT_EQ(grid.ColumnCount(), 3) << "title, Ann, Bob: no self-assessor, no removed attendee";
  EXPECT_EQ(grid.ColumnCaption(1), "Ann L (Internal)");
  ASSERT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.RowCaption(0), "On time");
  EXPECT_EQ(grid.RowCaption(1), "Quality") << "a live field of a deleted page keeps its row";
  TWeightGridHelper& subjects = world.Model->Grid(1);
  // Subject 12 is deleted, so only Northwind is left.
  ASSERT_EQ(subjects.RowCount(), 1);
  EXPECT_EQ(subjects.RowCaption(0), "Northwind");
}

// Simple mode can express just two states, excluded (0) and default. A grid therefore opens in
// advanced mode only when a live record holds some other weight: 2 forces it, while 0, the default
// 1 and a deleted 2 do not.
TEST_F(ScorecardWeights, ModesFollowTheStoredWeights) {
  struct TCase {
    std::string Weights;
    bool Advanced;
  } cases[] = {
      {"", false},
      {WeightsFieldWeight("1", "81", "0"), false},
      {WeightsFieldWeight("1", "81", "1"), false},
      {WeightsFieldWeight("1", "81", "2"), true},
      {"<qn:scorecardfieldweight scorecardattendeeid=\"1\" schemafieldid=\"81\" weight=\"2\" isdeleted=\"1\"/>", false},
  };
  for (const TCase& c : cases) {
    TWeightsWorld world(c.Weights);
    EXPECT_EQ(world.Model->IsAdvanced(0), c.Advanced) << c.Weights;
    // The mode is kept per grid, so a field weight of 2 leaves the subject grid simple.
    EXPECT_FALSE(world.Model->IsAdvanced(1));
  }
  TWeightsWorld zero(WeightsFieldWeight("1", "81", "0"));
  EXPECT_FALSE(zero.Inputs().CellChecked(1, 0)) << "an explicit 0 excludes the evaluator";
  EXPECT_TRUE(zero.Inputs().CellChecked(2, 0));
  EXPECT_TRUE(zero.Inputs().CellChecked(1, 1));
}

TEST_F(ScorecardWeights, AdvancedCellEdits) {
  TWeightsWorld world("");
  // Without stored weights the grid opens in simple mode, so it is switched before weights are
  // typed.
  world.Model->SetAdvanced(0, true);
  TWeightGridHelper& grid = world.Inputs();
  EXPECT_EQ(grid.CellText(1, 0), "<default>");
  EXPECT_EQ(grid.BeforeEdit(1, 0), "1") << "the editor starts from the number";
  struct TCase {
    const char* Typed;
    std::string Shown;
    bool Live;
  } cases[] = {
      {"2.5", "2.5", true},
      {"1", "<default>", false},
      {"3", "3", true},
      {"1.0000000005", "<default>", false},
      {"4", "4", true},
      {"1.00001", "1.00001", true},
      {"not a number", "<default>", false},
  };
  // The cases run in order on the same cell, each starting from the state the previous one left,
  // so the record alternates between live and deleted. A value 0.0000000005 away from the default
  // counts as the default, while one 0.00001 away is kept. Text that is no number drops the
  // previous 1.00001 and returns the cell to the default.
  for (const TCase& c : cases) {
    grid.AfterEditText(1, 0, c.Typed);
    EXPECT_EQ(grid.CellText(1, 0), c.Shown) << c.Typed;
    EXPECT_EQ(grid.IsLive(grid.CellRecord(1, 0)), c.Live) << c.Typed;
  }
  EXPECT_EQ(world.Model->Scorecard().GetFieldWeights().GetItems().Count(), 1) << "one record, revived and flagged in turn";

  // A default of 0 leaves "<default>" cells whose weight is now 0.
  world.Model->SetDefaultWeight(0, 0);
  EXPECT_EQ(world.Inputs().CellText(1, 0), "<default>");
  // The last case left no live record in this cell, so it follows the new default.
  EXPECT_EQ(world.Inputs().EffectiveWeight(1, 0), 0);
  EXPECT_EQ(world.Model->Scorecard().GetDefaultFieldWeight().GetAsFloat(), 0);
}

TEST_F(ScorecardWeights, SimpleModeAndResets) {
  TWeightsWorld world(WeightsFieldWeight("1", "81", "2") + WeightsFieldWeight("2", "81", "0"));
  ASSERT_TRUE(world.Model->IsAdvanced(0));
  // Simplifying would lose the weight of 2, which a check box cannot show. Once that weight is
  // gone, only the 0 remains and no confirmation is needed.
  EXPECT_TRUE(world.Model->NeedsConfirmationToSimplify(0));
  world.Model->SetAdvanced(0, false);
  EXPECT_TRUE(world.Inputs().CellChecked(1, 0)) << "the weight of 2 returns to the default";
  EXPECT_FALSE(world.Inputs().CellChecked(2, 0)) << "the explicit 0 stays excluded";
  EXPECT_FALSE(world.Model->NeedsConfirmationToSimplify(0));

  // Unchecking and checking again leaves a deleted record of weight 0: checked.
  world.Inputs().AfterEditChecked(1, 1, false);
  EXPECT_FALSE(world.Inputs().CellChecked(1, 1));
  world.Inputs().AfterEditChecked(1, 1, true);
  EXPECT_TRUE(world.Inputs().CellChecked(1, 1));
  TQVDataObject* record = world.Inputs().CellRecord(1, 1);
  ASSERT_NE(record, nullptr);
  // The check state depends on whether the record is live, not only on its stored weight, so a
  // deleted 0 does not exclude the evaluator.
  EXPECT_FALSE(world.Inputs().IsLive(record));

  world.Model->Reset(0);
  // Reset also clears Bob's explicit 0, which the switch to simple mode had kept.
  for (int row = 0; row < world.Inputs().RowCount(); ++row)
    for (int column = 1; column < world.Inputs().ColumnCount(); ++column)
      EXPECT_TRUE(world.Inputs().CellChecked(column, row)) << row << "," << column;
  // The model edits its own copy. That copy gained a record for the "Quality" cell above, while
  // the source keeps the two it was loaded with.
  EXPECT_EQ(world.Source->GetFieldWeights().GetItems().Count(), 2) << "the caller's scorecard is untouched";
}

// The score is the weighted mean of the evaluators' values. Equal weights give (4 + 2) / 2 = 3,
// and a weight of 3 for Ann gives (3 * 4 + 1 * 2) / 4 = 3.5.
TEST_F(ScorecardWeights, AnEditedWeightChangesTheResults) {
  TWeightsWorld world("");
  EXPECT_EQ(world.Score(), "3") << "Ann 4 and Bob 2, equal weights";
  world.Model->SetAdvanced(0, true);
  world.Inputs().AfterEditText(1, 0, "3");
  EXPECT_EQ(world.Score(), "3.5") << "Ann counts three times";
  // Leaving advanced mode returns Ann's 3 to the default 1. Excluding Bob then leaves 4 / 1 = 4.
  world.Model->SetAdvanced(0, false);
  world.Inputs().AfterEditChecked(2, 0, false);
  EXPECT_EQ(world.Score(), "4") << "Bob excluded from the metric";
  // Field and subject exclusions add up: Bob is out through the field grid and Ann through the
  // subject grid, so no weight is left to divide by.
  world.Model->Grid(1).AfterEditChecked(1, 0, false);
  EXPECT_EQ(world.Score(), "(none)") << "Ann excluded from the subject as well: nobody counts";
}

}  // namespace
