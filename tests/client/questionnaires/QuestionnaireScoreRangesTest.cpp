// Score ranges of numeric questions: the rows with their default ranges and exclusive bounds,
// the graph's points, storing an edited range, and the range dialog's coupling and overlap check.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireEditorScores.h"
#include "client/questionnaires/UnitQuestionnaireScoreRanges.h"

namespace {

// Checks how the score ranges of a numeric question become displayed rows, graph points and stored
// elements, and how the range dialog and the question panel treat edited values. Question builds a
// one-question survey from the fragments Range writes, and most tests hand it to
// RefreshNumericScores. That call returns the rows but also reorders and flags the stored elements
// on the same node, so what is read from the node afterwards depends on it. Rows and StoredIds
// flatten the two results into strings, which lets one comparison cover content and order.
TXMLNode Question(const std::string& ranges) {
  // With no ranges the eq:scoreranges element itself is left out, so those cases cover a question
  // that has no container yet, not one with an empty container.
  const TXMLNode root = QuestionnaireRoot(LoadQuestionnaireXML(
      "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\"><eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\">"
      "<eq:sections><eq:section name=\"s\"><eq:question questionid=\"1\" type=\"number\">" +
      (ranges.empty() ? std::string() : "<eq:scoreranges>" + ranges + "</eq:scoreranges>") +
      "</eq:question></eq:section></eq:sections></eq:questionnaire></qn:questionnaire>"));
  return root.SelectSingleNode(".//eq:question");
}

// An open end is written by leaving the attribute out, which keeps it distinct from a bound of 0:
// Range(1, none, 10, 2) has id 1, a max of 10 and a score of 2, but no min.
std::string Range(int id, std::optional<double> min, std::optional<double> max, double score) {
  std::string xml = "<eq:scorerange id=\"" + std::to_string(id) + "\"";
  if (min) xml += " min=\"" + FloatToStrDot(*min) + "\"";
  if (max) xml += " max=\"" + FloatToStrDot(*max) + "\"";
  return xml + " score=\"" + FloatToStrDot(score) + "\"/>";
}

// Every entry ends in a semicolon and a blank, so expected strings carry that trailing blank too.
std::string Rows(const std::vector<TNumericScoreRow>& rows) {
  std::string text;
  for (const TNumericScoreRow& row : rows) text += row.Answer + "=" + row.Score + (row.Default ? "*" : "") + "; ";
  return text;
}

// Ids come in document order, each followed by a blank. A missing container and an empty one both
// give an empty string.
std::string StoredIds(const TXMLNode& question) {
  std::string ids;
  for (const TXMLNode& range : question.SelectNodes("eq:scoreranges/eq:scorerange")) ids += range.GetAttribute("id") + " ";
  return ids;
}

TEST(QuestionnaireScoreRanges, RowsDefaultRangesAndExclusiveBounds) {
  const std::optional<double> none;
  // The digits set the step to the neighbouring value. With 2 digits a range from 5 to 10 leaves
  // the defaults up to 4.99 and from 10.01; with 0 digits the step is 1, so a range that starts
  // where another ends at 10 shows as starting at 11. The shared 10 keeps the score of the earlier
  // range.
  struct TCase {
    const char* Name;
    // A question bound turns the default at that end into a single value, as in 0=0*; without the
    // bound the default is open, as in < 4.99=0*.
    std::optional<double> QMin, QMax;
    int Digits;
    std::string Ranges;
    std::string Rows;  // "answer=score" in display order, "*" on default rows
    // In the reordering case range 1 starts at 50 and range 2 ends at 20, so the expected order is
    // 2 before 1. Their open ends are shown with the question's own bounds, 0 and 100.
    std::string StoredOrder;
  } cases[] = {
      {"bounds and no ranges: two single-value defaults", 0.0, 100.0, 2, "", "0=0*; 100=10*; ", ""},
      {"no bounds, no ranges: one open default", none, none, 2, "", "(any)=0*; ", ""},
      {"one range inside an open scale", none, none, 2, Range(1, 5, 10, 3), "< 4.99=0*; 5 - 10=3; > 10.01=10*; ", "1 "},
      {"ranges that meet: the later one excludes the value", none, none, 2, Range(1, 0, 10, 2) + Range(2, 10, 20, 4),
       "< -0.01=0*; 0 - 10=2; 10.01 - 20=4; > 20.01=10*; ", "1 2 "},
      {"the step follows the digits", none, none, 0, Range(1, 0, 10, 2) + Range(2, 10, 20, 4),
       "< -1=0*; 0 - 10=2; 11 - 20=4; > 21=10*; ", "1 2 "},
      {"a range without bounds covers both ends", none, none, 2, Range(1, none, none, 5), "(any)=5; ", "1 "},
      {"stored order follows the display", 0.0, 100.0, 2, Range(1, 50, none, 9) + Range(2, none, 20, 1),
       "0=0*; 0 - 20=1; 50 - 100=9; 100=10*; ", "2 1 "},
      {"a range below the minimum covers the lower end", 10.0, none, 2, Range(1, 5, 30, 6),
       "5 - 30=6; > 30.01=10*; ", "1 "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TXMLNode question = Question(c.Ranges);
    // The final 10 is the highest score, the one the upper default row gets.
    TNumericScoreInputs inputs{true, c.QMin, c.QMax, c.Digits, 10};
    // The refresh has to come before the two checks below, because it is what puts the stored
    // elements in display order.
    EXPECT_EQ(Rows(RefreshNumericScores(question, inputs)), c.Rows);
    EXPECT_EQ(StoredIds(question), c.StoredOrder);
    EXPECT_EQ(question.SelectNodes(".//eq:scorerange[@default]").Length(), 0) << "defaults are never stored";
  }
}

TEST(QuestionnaireScoreRanges, AdjustFlagsAreRecomputedAndNothingShowsWithoutAutoScore) {
  const TXMLNode question = Question(Range(1, 0, 10, 2) + Range(2, 10, 20, 4));
  // Nothing lies below range 1, so the refresh must clear this flag as well as set the one on
  // range 2, which meets range 1 at 10.
  question.SelectSingleNode(".//eq:scorerange[@id='1']").SetAttribute("adjustminup", "true");  // stale
  TNumericScoreInputs inputs{true, std::nullopt, std::nullopt, 2, 10};
  RefreshNumericScores(question, inputs);
  EXPECT_EQ(question.SelectNodes(".//eq:scorerange[@adjustminup='true']/@id").Length(), 1);
  EXPECT_EQ(GetNodeText(question, ".//eq:scorerange[@adjustminup='true']/@id"), "2");
  // The shared value is settled by raising the lower end of the later range; the upper end of the
  // earlier one stays as stored.
  EXPECT_FALSE(NodeExists(question, ".//eq:scorerange[@adjustmaxdown]"));
  inputs.Active = false;
  EXPECT_TRUE(RefreshNumericScores(question, inputs).empty());
  EXPECT_TRUE(NumericScoreGraph(question, inputs).empty());
  EXPECT_EQ(StoredIds(question), "1 2 ") << "the ranges stay in the survey";
}

TEST(QuestionnaireScoreRanges, GraphPointsFromRanges) {
  const std::optional<double> none;
  struct TCase {
    const char* Name;
    std::optional<double> QMin, QMax;
    std::string Ranges;
    // Open ends are drawn as short flat tails. In both open cases with points, the tail is a tenth
    // of the distance between the outermost range ends: 5 to 10 gives 0.5, hence 4.49 and 10.51,
    // and 10 to 10.01 gives 0.001, hence 9.999 and 10.011.
    std::vector<std::pair<double, double>> Points;
  } cases[] = {
      {"bounds only: from (min, 0) to (max, max score)", 0.0, 100.0, "", {{0, 0}, {100, 10}}},
      {"an open scale around one range", none, none, Range(1, 5, 10, 3),
       {{4.49, 0}, {4.99, 0}, {5, 3}, {10, 3}, {10.01, 10}, {10.51, 10}}},
      {"a covering range extends at its own score", none, none, Range(1, none, 10, 2) + Range(2, 10, none, 7),
       {{9.999, 2}, {10, 2}, {10.01, 7}, {10.011, 7}}},
      {"no first point from 1800 on", none, none, Range(1, 2000, 2000, 1), {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TXMLNode question = Question(c.Ranges);
    TNumericScoreInputs inputs{true, c.QMin, c.QMax, 2, 10};
    RefreshNumericScores(question, inputs);
    const std::vector<TScoreGraphPoint> points = NumericScoreGraph(question, inputs);
    // The loop indexes the expected points by the actual count, so a longer result must stop the
    // case here.
    ASSERT_EQ(points.size(), c.Points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].X, c.Points[i].first, 1e-9) << i;
      EXPECT_NEAR(points[i].Y, c.Points[i].second, 1e-9) << i;
    }
  }
}

TEST(QuestionnaireScoreRanges, StoringKeepsAnEditedRangeInPlaceAndAppendsEditedDefaults) {
  const TXMLNode question = Question(Range(3, 0, 10, 2) + Range(7, 20, 30, 4));
  TNumericScoreInputs inputs{true, std::nullopt, std::nullopt, 2, 10};
  std::vector<TNumericScoreRow> rows = RefreshNumericScores(question, inputs);
  ASSERT_EQ(rows.size(), 4u);  // the two defaults close the ends only
  // Row 0 is the open default below 0, which makes row 1 the stored range with id 3. The gap
  // between 10 and 20 gets no row.
  const TNumericScoreRow stored = rows[1];
  ASSERT_FALSE(stored.Default);
  TScoreRangeDialogModel dialog;
  // The list of ranges still contains the one being edited. Finish accepts the unchanged 0 to 10
  // below, so a range must not count as overlapping itself.
  dialog.Load(stored.Element.Xml(), ItemScoreRanges(question), 0, 10, 2, 2);
  EXPECT_FALSE(dialog.CanFinish()) << "nothing changed yet";
  dialog.SetScore(5);
  EXPECT_TRUE(dialog.CanFinish());
  dialog.Finish();
  // The row passed in tells which element to replace. Ids 3 and 7 must keep both their values and
  // their order.
  StoreScoreRange(question, &stored, dialog.GetScoreRangeXML());
  EXPECT_EQ(StoredIds(question), "3 7 ");
  EXPECT_EQ(GetNodeText(question, ".//eq:scorerange[@id='3']/@score"), "5");

  // The open default edited with both values blank becomes a stored range without bounds.
  const TXMLNode open = Question("");
  rows = RefreshNumericScores(open, inputs);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0].Default);
  // The same dialog object is used again, so Load has to replace the bounds and the score left by
  // the first edit.
  dialog.Load(rows[0].Element.Xml(), ItemScoreRanges(open), 0, 10, 2, 2);
  dialog.SetScore(4);
  dialog.Finish();
  // A default row has no stored element to replace, so the same call appends one here, gives it id
  // 1 and drops the default mark.
  StoreScoreRange(open, &rows[0], dialog.GetScoreRangeXML());
  EXPECT_EQ(StoredIds(open), "1 ");
  EXPECT_FALSE(NodeExists(open, ".//eq:scorerange[@default]"));
  EXPECT_EQ(Rows(RefreshNumericScores(open, inputs)), "(any)=4; ") << "no default rows any more";
}

// Two ranges may share an end because the later one then excludes that value: 10 to 20 beside 0 to
// 10 really starts just above 10. A single value of 10 would have nothing left after that, so it
// is refused.
TEST(QuestionnaireScoreRanges, TheDialogCouplesItsValuesAndRefusesOverlaps) {
  const TXMLNode question = Question(Range(1, 0, 10, 2) + Range(2, 30, 30, 5));
  const TXMLNode ranges = ItemScoreRanges(question);
  const std::optional<double> none;
  struct TCase {
    const char* Name;
    std::optional<double> Min, Max;
    std::string Overlaps;  // empty: accepted
  } cases[] = {
      {"meeting at the upper end", 10.0, 20.0, ""},
      {"ending where another starts", -5.0, 0.0, ""},
      {"crossing the upper end", 5.0, 15.0, "0 - 10"},
      {"inside another range", 2.0, 3.0, "0 - 10"},
      {"around a single value", 25.0, 35.0, "30"},
      {"a single value at another's end", 10.0, 10.0, "0 - 10"},
      {"open below up to a start", none, 0.0, ""},
      {"open above", 5.0, none, "0 - 10\r\n30"},
      {"without bounds", none, none, "0 - 10\r\n30"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScoreRangeDialogModel dialog;
    dialog.Load("", ranges, 0, 10, 2, 2);
    // Where a case has both values, the minimum is not above the maximum, so the coupling leaves
    // the pair alone and only the overlap check decides.
    dialog.SetMinimum(c.Min);
    dialog.SetMaximum(c.Max);
    if (c.Overlaps.empty()) {
      EXPECT_NO_THROW(dialog.Finish());
      continue;
    }
    try {
      dialog.Finish();
      ADD_FAILURE() << "accepted";
    } catch (const EScoreRangeOverlap& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find("overlaps with"), std::string::npos) << text;
      // The blank lines on both sides fence the list in, so the search fails if the message names
      // a further range or misses one.
      EXPECT_NE(text.find("\r\n\r\n" + c.Overlaps + "\r\n\r\nPlease adjust"), std::string::npos) << text;
    }
  }

  TScoreRangeDialogModel dialog;
  // The score limits here are -5 and 10, and both digit counts are 0.
  dialog.Load("", ranges, -5, 10, 0, 0);
  dialog.SetMaximum(4.0);
  dialog.SetMinimum(9.0);
  EXPECT_EQ(dialog.Minimum, 4.0) << "a lower value above the upper one is pulled back";
  // 2.5 lies below the maximum of 4 and is not pulled back. Rounding shows in the written range,
  // where it becomes 3; rounding half to even would give 2.
  dialog.SetMinimum(2.5);
  dialog.SetScore(12);
  EXPECT_EQ(dialog.Score, 10) << "the score stays within the limits";
  const TXMLNode written = LoadQuestionnaireXML(dialog.GetScoreRangeXML());
  EXPECT_EQ(written.GetAttribute("min"), "3") << "rounded half away from zero to the value digits";
  EXPECT_EQ(written.GetAttribute("max"), "4");
  EXPECT_FALSE(written.HasAttribute("id")) << "the editor gives the id";
}

TEST(QuestionnaireScoreRanges, TheQuestionsBoundsPullEachOtherBack) {
  // The flag picks the bound: true sets the maximum, false the minimum. The bound being set is the
  // one that gives way, so a minimum of 20 against a maximum of 10 turns into 10.
  TQuestionPanel panel;
  SetNumericBound(panel, true, "10");
  SetNumericBound(panel, false, "20");
  EXPECT_EQ(panel.MinValue.Text, "10") << "a minimum above the maximum becomes the maximum";
  SetNumericBound(panel, true, "5");
  EXPECT_EQ(panel.MaxValue.Text, "10") << "a maximum below the minimum becomes the minimum";
  SetNumericBound(panel, false, "");
  SetNumericBound(panel, true, "-3");
  EXPECT_EQ(panel.MaxValue.Text, "-3") << "a blank bound holds nothing back";
}

// The score and weight fields follow the survey's digits, the bounds the question's own digits,
// which until set leave them eight decimals; typed numbers are shown again through the mask.
TEST(QuestionnaireScoreRanges, TheFieldsShowTheSurveysAndTheQuestionsDigits) {
  // Absent attributes are covered too: a missing maximum score or weight shows as 10, while a
  // missing bound stays blank. Halves round away from zero, so a weight of 2.5 without decimals
  // shows 3 and a bound of -2.5 shows -3.
  struct Case {
    const char* Attributes;
    int SurveyDigits;
    const char* MaxScore;
    const char* Weight;
    const char* MinValue;
    const char* MaxValue;
  };
  const Case cases[] = {
      {R"(maxscore="7.256" minscore="0" weight="2.5")", 2, "7.26", "2.5", "", ""},
      {R"(maxscore="7.256" weight="2.5")", 0, "7", "3", "", ""},
      {R"(maxscore="-1.23456" weight="10")", 4, "-1.2346", "10", "", ""},
      {R"(minvalue="0.123456789" maxvalue="12.5")", 2, "10", "10", "0.12345679", "12.5"},
      {R"(significantdigits="1" minvalue="0.26" maxvalue="12")", 2, "10", "10", "0.3", "12"},
      {R"(significantdigits="0" minvalue="-2.5" maxvalue="99.9")", 2, "10", "10", "-3", "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Attributes);
    const TXMLNode root = QuestionnaireRoot(LoadQuestionnaireXML(
        std::string("<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\"><eq:questionnaire "
                    "xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:sections><eq:section name=\"s\">"
                    "<eq:question questionid=\"1\" type=\"number\" canscore=\"1\" ") +
        c.Attributes + "/></eq:section></eq:sections></eq:questionnaire></qn:questionnaire>"));
    // Each case gets a new panel, so no digits or texts carry over from the case before.
    TQuestionPanel panel;
    panel.Show(root.SelectSingleNode(".//eq:question"), snkQuestion, c.SurveyDigits);
    EXPECT_EQ(panel.MaxScore.Text, c.MaxScore);
    EXPECT_EQ(panel.Weight.Text, c.Weight);
    EXPECT_EQ(panel.MinValue.Text, c.MinValue);
    EXPECT_EQ(panel.MaxValue.Text, c.MaxValue);
  }

  TQuestionPanel panel;
  panel.SetScoreDigits(1);
  // Assigning the text alone stands for typing; the number is put through the mask by
  // CommitNumber.
  panel.MinScore.Text = "1.26";
  panel.CommitNumber(panel.MinScore);
  EXPECT_EQ(panel.MinScore.Text, "1.3");
  panel.Weight.Text = "abc";
  panel.CommitNumber(panel.Weight);
  EXPECT_EQ(panel.Weight.Text, "abc") << "text that is no number stays for the validation to name";
  SetNumericBound(panel, false, "0.123456789");
  EXPECT_EQ(panel.MinValue.Text, "0.12345679") << "the bounds' mask before the digits are set";
  // Changing the digits also reformats the bound already in the field, not just numbers entered
  // later.
  panel.SetSignificantDigitsText("2");
  EXPECT_EQ(panel.MinValue.Text, "0.12");
  panel.SetSignificantDigitsText("x");
  SetNumericBound(panel, true, "3.14159");
  EXPECT_EQ(panel.MaxValue.Text, "3.14") << "unreadable digits keep the last mask";
  panel.SetScoreDigits(0);
  EXPECT_EQ(panel.MinScore.Text, "1") << "the survey's digits reformat the score fields";
}

}  // namespace
