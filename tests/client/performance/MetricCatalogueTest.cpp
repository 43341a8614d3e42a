// The metric catalogue as its windows show it: the picker's list and the administration's
// groups, the commands a selection offers, the checks that keep formulas whole, the formulas
// rewritten after a rename or a new maximum, the placed calculated metrics of a scorecard and
// the metric view's weights table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

// Runs the metric catalogue functions against two small collections that SetUp loads from XML
// before a test: the input metrics and statements in Fields, and the calculated metrics in
// Metrics. The entries are chosen so that disabled, deleted, differently cased and shared names
// all occur. The list and group tests compare names in order, the command and check tests pass
// described metrics on, and the formula tests change the collections in place. Since the data is
// loaded anew for a test, such changes do not reach the next one.
class MetricCatalogue : public TScorecardTest {
protected:
  void SetUp() override {
    TScorecardTest::SetUp();
    // The mix matters to the expectations below: a lower-case name, a disabled entry, a deleted
    // one, and a statement called Score like a calculated metric. Type 6 entries turn up as input
    // metrics and type 10 entries as statements.
    Fields = Load<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions schematypeid=\"2\">"
        "<qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"6\" fieldname=\"quality\" maximum=\"5\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"6\" fieldname=\"Delivery\" maximum=\"5\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"3\" schemafieldtypeid=\"6\" fieldname=\"Old\" isenabled=\"0\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"4\" schemafieldtypeid=\"6\" fieldname=\"Gone\" isdeleted=\"1\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"5\" schemafieldtypeid=\"10\" fieldname=\"Guidance\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"6\" schemafieldtypeid=\"10\" fieldname=\"Score\"/>"
        "</qn:schemafielddefinitions>");
    // Retired is disabled and is the one user of %Old%, while the deleted Dropped uses %Delivery%.
    // The lower-case beta shows that sorting ignores case: by character code it would follow Score
    // instead of standing between Alpha and Score.
    Metrics = Load<TQVScorecardMetricDefinitions>(
        "<qn:scorecardmetricdefinitions>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"11\" fieldname=\"Score\" formulatypeid=\"0\" "
        "formula=\"%Quality% + %Delivery%\"/>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"12\" fieldname=\"Retired\" formulatypeid=\"0\" "
        "formula=\"%Old% * 2\" isenabled=\"0\"/>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"13\" fieldname=\"beta\" formulatypeid=\"0\" formula=\"1\"/>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"14\" fieldname=\"Alpha\" formulatypeid=\"0\" formula=\"2\"/>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"15\" fieldname=\"Dropped\" formulatypeid=\"0\" "
        "formula=\"%Delivery%\" isdeleted=\"1\"/>"
        "</qn:scorecardmetricdefinitions>");
  }

  // Keeps the order of the list, so comparing the result checks sorting as well as content.
  static std::vector<std::string> Names(const std::vector<TSystemMetric>& metrics) {
    std::vector<std::string> names;
    for (const TSystemMetric& metric : metrics) names.push_back(metric.Name);
    return names;
  }

  // Searches the calculated metrics first, so "Score" would give the calculated one and not the
  // statement of that name. A name found in neither collection fails the expectation, but the test
  // goes on with an unfilled description.
  TSystemMetric Metric(const std::string& name) {
    TSystemMetric metric;
    TQVDataObject* object = Metrics->FindByFieldName(name);
    if (!object) object = Fields->FindByFieldName(name);
    EXPECT_TRUE(DescribeSystemMetric(object, metric)) << name;
    return metric;
  }

  // Owned by the fixture; the tests pass plain pointers or references to the catalogue functions,
  // so both must stay in place until a test ends.
  std::unique_ptr<TQVSchemaFieldDefinitions> Fields;
  std::unique_ptr<TQVScorecardMetricDefinitions> Metrics;
};

// Disabled and deleted metrics never appear; kinds pick the groups; a shared name comes in kind
// order (input, calculated, statement).
TEST_F(MetricCatalogue, ThePickersListFiltersByKindAndState) {
  // Kinds is a set of bits: joining two of them gives both groups, one after the other, and 0
  // gives an empty list instead of standing for no filter.
  struct TCase {
    int Kinds;
    std::vector<std::string> Names;
  } cases[] = {
      {mkAllMetrics, {"Delivery", "quality", "Alpha", "beta", "Score", "Guidance", "Score"}},
      {mkCalculatedMetrics, {"Alpha", "beta", "Score"}},
      {mkInputMetrics | mkStatements, {"Delivery", "quality", "Guidance", "Score"}},
      {0, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Names(SystemMetricList(Metrics.get(), Fields.get(), c.Kinds)), c.Names) << c.Kinds;
  // The full list holds two entries named Score, which names alone cannot tell apart. Index 4 is
  // the last of the calculated group and index 6 the last of the statements, so their kinds prove
  // the group order.
  const std::vector<TSystemMetric> all = SystemMetricList(Metrics.get(), Fields.get(), mkAllMetrics);
  EXPECT_EQ(all[4].Kind, TSystemMetricKind::Calculated);
  EXPECT_EQ(all[6].Kind, TSystemMetricKind::Statement);
  EXPECT_EQ(Names(SystemMetricList(Metrics.get(), Fields.get(), mkCalculatedMetrics, true)),
            (std::vector<std::string>{"Score", "beta", "Alpha"}))
      << "descending reverses the whole order";
  // Missing collections count as empty ones, so a caller may ask before anything has been loaded.
  EXPECT_TRUE(SystemMetricList(nullptr, nullptr, mkAllMetrics).empty());
}

// The last argument asks for disabled metrics too. By name alone Old would stand between Delivery
// and quality, and Retired before Score; the expected lists have both at the end. The deleted Gone
// and Dropped stay out even when disabled ones are asked for.
TEST_F(MetricCatalogue, TheAdministrationsGroupsPutDisabledMetricsLast) {
  EXPECT_EQ(Names(SystemMetricGroup(Metrics.get(), Fields.get(), TSystemMetricKind::Input, false)),
            (std::vector<std::string>{"Delivery", "quality"}));
  EXPECT_EQ(Names(SystemMetricGroup(Metrics.get(), Fields.get(), TSystemMetricKind::Input, true)),
            (std::vector<std::string>{"Delivery", "quality", "Old"}));
  EXPECT_EQ(Names(SystemMetricGroup(Metrics.get(), Fields.get(), TSystemMetricKind::Calculated, true)),
            (std::vector<std::string>{"Alpha", "beta", "Score", "Retired"}));
  EXPECT_EQ(Names(SystemMetricGroup(Metrics.get(), Fields.get(), TSystemMetricKind::Statement, true)),
            (std::vector<std::string>{"Guidance", "Score"}));
}

TEST_F(MetricCatalogue, CommandsFollowThePermissionTheSelectionAndTheHost) {
  // The table below stores the addresses of these two descriptions, so they have to be locals that
  // outlive it.
  const TSystemMetric enabled = Metric("Alpha");
  const TSystemMetric disabled = Metric("Retired");
  // A null selection stands for a group heading: creating is possible, but there is nothing to
  // edit, delete or disable. In the picker row the missing calculated kind turns off that New
  // command, and refusing deletion hides Delete as well as disabling it. For a disabled metric,
  // Enable takes the place of Disable.
  struct TCase {
    const char* What;
    bool Permission;
    int Kinds;
    bool AllowDelete;
    const TSystemMetric* Selected;
    // New, NewInput, NewCalculated, NewStatement, Edit, Delete, DeleteVisible, Disable,
    // DisableVisible, Enable, EnableVisible
    std::vector<bool> Expected;
  } cases[] = {
      {"no permission", false, mkAllMetrics, true, &enabled,
       {false, false, false, false, false, false, true, false, true, false, false}},
      {"a group", true, mkAllMetrics, true, nullptr, {true, true, true, true, false, false, true, false, true, false, false}},
      {"an enabled metric", true, mkAllMetrics, true, &enabled,
       {true, true, true, true, true, true, true, true, true, false, false}},
      {"a disabled metric", true, mkAllMetrics, true, &disabled,
       {true, true, true, true, true, true, true, false, false, true, true}},
      {"the editor's picker", true, mkInputMetrics | mkStatements, false, &enabled,
       {true, true, false, true, true, false, false, true, true, false, false}},
  };
  for (const TCase& c : cases) {
    const TMetricAdministrationCommands s = MetricAdministrationCommands(c.Permission, c.Kinds, c.AllowDelete, c.Selected);
    // The members must be listed in the same order as the comment in TCase, because the vectors
    // are compared by position. The extra parentheses keep the preprocessor from splitting the
    // braced list at its commas.
    EXPECT_EQ((std::vector<bool>{s.New, s.NewInputMetric, s.NewCalculatedMetric, s.NewStatement, s.Edit, s.Delete,
                                 s.DeleteVisible, s.Disable, s.DisableVisible, s.Enable, s.EnableVisible}),
              c.Expected)
        << c.What;
  }
}

// A metric only a disabled calculated metric uses may be disabled but not deleted; statements
// are never checked, even when a calculated metric shares their name.
TEST_F(MetricCatalogue, MetricsUsedInFormulasStay) {
  // Delivery is used by the enabled Score, so both actions are refused. Old is used by the
  // disabled Retired alone, which blocks deleting but not disabling. Alpha occurs in no formula.
  struct TCase {
    const char* Name;
    bool MayDelete;
    bool MayDisable;
  } cases[] = {{"Delivery", false, false}, {"Old", false, true}, {"Alpha", true, true}};
  // MessageOf gives an empty text when the check raises nothing, so an empty message means the
  // action is allowed.
  for (const TCase& c : cases) {
    const TSystemMetric metric = Metric(c.Name);
    EXPECT_EQ(MessageOf([&] { CheckMetricMayBeDeleted(metric, *Metrics); }).empty(), c.MayDelete) << c.Name;
    EXPECT_EQ(MessageOf([&] { CheckMetricMayBeDisabled(metric, *Metrics); }).empty(), c.MayDisable) << c.Name;
  }
  EXPECT_EQ(MessageOf([&] { CheckMetricMayBeDeleted(Metric("Delivery"), *Metrics); }),
            "The selected metric cannot be deleted because it is in use within the formula of a calculated metric.");
  // The statement takes the name Quality in its description alone; the field stays as it was.
  // Score's formula contains %Quality%, so a check that looked at names without the kind would
  // refuse here.
  TSystemMetric statement;
  ASSERT_TRUE(DescribeSystemMetric(Fields->FindByID("5"), statement));
  statement.Name = "Quality";
  EXPECT_EQ(MessageOf([&] { CheckMetricMayBeDeleted(statement, *Metrics); }), "");
}

// The arguments after the collection are the old name, the new name, whether the maximum changed,
// and the new maximum. The result says whether a formula was rewritten, which tells the caller if
// there is anything to save.
TEST_F(MetricCatalogue, ARenameOrANewMaximumRewritesTheFormulasThatUseTheMetric) {
  EXPECT_TRUE(UpdateFormulasForMetric(*Metrics, "quality", "Service", false, 0));
  EXPECT_EQ(Metrics->FindByFieldName("Score")->GetFormula().GetAsString(), "%Service% + %Delivery%")
      << "renamed ignoring case";
  EXPECT_FALSE(UpdateFormulasForMetric(*Metrics, "Unused", "Other", false, 0)) << "nothing to save";
  // Score still contains %Delivery% after the rename above, so the false result comes from the
  // custom formula type and not from a lack of uses.
  EXPECT_FALSE(UpdateFormulasForMetric(*Metrics, "Delivery", "Delivery", true, 10))
      << "custom formulas do not scale by a maximum";

  auto weighted = Load<TQVScorecardMetricDefinitions>(
      "<qn:scorecardmetricdefinitions><qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"1\" fieldname=\"W\" "
      "formulatypeid=\"1\"/></qn:scorecardmetricdefinitions>");
  TWeightedAverageFormulaBuilder builder{"%"};
  // Passing true adds the name when the builder does not know it yet, so this comes before the
  // calls that set its weight and maximum.
  builder.IndexOf("Quality", true);
  builder.SetAutomaticWeight("Quality");
  builder.SetMaximumValue("Quality", 5);
  weighted->GetItems().GetItem(0).GetFormula().SetAsString(builder.Build());
  // The name stays the same and only the maximum changes, from 5 to 10, which a weighted average
  // has to take into its formula text.
  ASSERT_TRUE(UpdateFormulasForMetric(*weighted, "Quality", "Quality", true, 10));
  // A second builder parses the stored text, so the test checks the maximum the formula carries
  // without depending on how the formula is written out.
  TWeightedAverageFormulaBuilder reread{"%"};
  reread.Parse(weighted->GetItems().GetItem(0).GetFormula().GetAsString());
  EXPECT_DOUBLE_EQ(reread.GetMaximumValue("Quality"), 10);
}

TEST_F(MetricCatalogue, APlacedCalculatedMetricIsNamedByItsDefinitionAndSorted) {
  // A placement holds a definition id but no name, so the captions must come from Metrics. Placed
  // as beta, Score (deleted), Alpha, they come back as Alpha, beta: sorted, and without the
  // deleted placement.
  auto scorecard = Load<TQVScorecard>(
      "<qn:scorecard scorecardid=\"1\"><qn:scorecardmetrics scorecardid=\"1\">"
      "<qn:scorecardmetric scorecardid=\"1\" scorecardmetricdefinitionid=\"13\"/>"
      "<qn:scorecardmetric scorecardid=\"1\" scorecardmetricdefinitionid=\"11\" isdeleted=\"1\"/>"
      "<qn:scorecardmetric scorecardid=\"1\" scorecardmetricdefinitionid=\"14\"/>"
      "</qn:scorecardmetrics></qn:scorecard>");
  std::vector<std::string> captions;
  for (const TPlacedCalculatedMetric& placed : PlacedCalculatedMetrics(*scorecard, Metrics.get()))
    captions.push_back(placed.Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Alpha", "beta"}));
}

TEST_F(MetricCatalogue, TheMetricViewListsAWeightedAveragesRows) {
  // Quality has a fixed weight of 30, so the automatic Delivery gets the rest, 100 - 30 = 70. The
  // rows keep the order in which the names were added, not the alphabetical one.
  TWeightedAverageFormulaBuilder builder{"%"};
  for (const char* name : {"Quality", "Delivery"}) {
    builder.IndexOf(name, true);
    builder.SetMaximumValue(name, 5);
  }
  builder.SetFixedWeight("Quality", 30);
  builder.SetAutomaticWeight("Delivery");
  builder.SetOptOutAllowed("Delivery", true);
  auto weighted = Load<TQVScorecardMetricDefinition>("<qn:scorecardmetricdefinition formulatypeid=\"1\"/>");
  weighted->GetFormula().SetAsString(builder.Build());
  EXPECT_EQ(MetricFormulaDocument(weighted.get()),
            "<formula><metric name=\"Quality\" weight=\"30\" isautoweight=\"0\" allowoptout=\"0\"/>"
            "<metric name=\"Delivery\" weight=\"70\" isautoweight=\"1\" allowoptout=\"1\"/></formula>");
  EXPECT_EQ(MetricFormulaDocument(Metrics->FindByFieldName("Score")), "<formula/>") << "a custom formula has no rows";
  EXPECT_EQ(MetricFormulaDocument(Fields->FindByID("1")), "<formula/>");
  // The text breaks off inside a product, so it cannot be parsed. The caller must get an error
  // here and not the empty document that stands for a formula without rows.
  weighted->GetFormula().SetAsString("(%A% * ");
  EXPECT_NE(MessageOf([&] { MetricFormulaDocument(weighted.get()); }), "") << "an unreadable stored formula is reported";
}

}  // namespace
