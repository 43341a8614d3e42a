// Evaluator weighting's model: the evaluator columns, the automatic shares and totals of a row,
// the cells typed and cleared, and what the dialog refuses. Surveys and attendee documents are
// small fixtures; the project's attendees come from the stand-in's sample project 101.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/UnitQuestionnaireEvaluatorWeighting.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace permission_test;

// A survey of project 101 with two weighted sections (the second's weights given), an excluded
// and a deleted section.
std::string SurveyXml(const std::string& secondWeights = {}) {
  return "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"5\" internaleventid=\"101\">"
         "<eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:sections>"
         "<eq:section number=\"1\" name=\"Quality\"/>"
         "<eq:section number=\"2\" name=\"Delivery\"><eq:weights>" + secondWeights + "</eq:weights></eq:section>"
         "<eq:section number=\"3\" name=\"Off\" enabled=\"0\"/>"
         "<eq:section number=\"4\" name=\"Gone\" deleted=\"1\"/>"
         "</eq:sections></eq:questionnaire></qn:questionnaire>";
}

// Evaluators (role 8 evaluates) for the attendee ids; 501 responds (role 9); 599 is disabled.
std::string AttendeesXml(const std::vector<std::string>& evaluators) {
  std::string xml = "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"5\">";
  int record = 50;
  for (const std::string& id : evaluators)
    xml += "<qn:questionnaireattendee eventquestionnaireattendeeid=\"" + std::to_string(++record) +
           "\" eventattendeeid=\"" + id + "\" isenabled=\"1\"><qn:permissions permissionroleid=\"8\"/>"
           "</qn:questionnaireattendee>";
  xml += "<qn:questionnaireattendee eventattendeeid=\"501\" isenabled=\"1\"><qn:permissions permissionroleid=\"9\"/>"
         "</qn:questionnaireattendee>"
         "<qn:questionnaireattendee eventattendeeid=\"599\" isenabled=\"0\"><qn:permissions permissionroleid=\"8\"/>"
         "</qn:questionnaireattendee>";
  return xml + "</qn:questionnaireattendees>";
}

std::string Weight(const std::string& attendee, const std::string& value) {
  return "<eq:weight eventattendeeid=\"" + attendee + "\" value=\"" + value + "\"/>";
}

class EvaluatorWeighting : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    projects_test::TDataObjectTest::SetUp();
    World = std::make_unique<TSignedInWorld>();
    Model = std::make_unique<TQuestionnaireEvaluatorWeightingModel>(*GQuarnelServer);
  }
  void TearDown() override {
    Model.reset();
    World.reset();
    projects_test::TDataObjectTest::TearDown();
  }
  std::vector<std::string> Row(int row) const {
    std::vector<std::string> cells;
    for (int e = 0; e < Model->EvaluatorCount(); ++e) cells.push_back(Model->CellText(row, e));
    cells.push_back(Model->TotalText(row));
    return cells;
  }
  std::unique_ptr<TSignedInWorld> World;
  std::unique_ptr<TQuestionnaireEvaluatorWeightingModel> Model;
};

TEST_F(EvaluatorWeighting, RowsAreTheIncludedSectionsAndColumnsTheEnabledEvaluators) {
  Model->Open(SurveyXml(), AttendeesXml({"500", "502", "503"}));
  ASSERT_EQ(Model->RowCount(), 2);
  EXPECT_EQ(Model->RowHeader(0), "1. Quality");
  EXPECT_EQ(Model->RowHeader(1), "2. Delivery");
  ASSERT_EQ(Model->EvaluatorCount(), 3) << "the respondent and the disabled record are no columns";
  EXPECT_EQ(Model->Evaluators[0].Header, "Tess Tester");
  EXPECT_EQ(Model->Evaluators[1].Header, "Dis Abled");
  EXPECT_EQ(Model->Evaluators[0].QuestionnaireAttendeeId, "51");
  // No weights: each evaluator's automatic share, every total 100.
  EXPECT_EQ(Row(0), (std::vector<std::string>{"auto (33.33%)", "auto (33.33%)", "auto (33.33%)", "100"}));
  EXPECT_TRUE(Model->FinishEnabled());
}

TEST_F(EvaluatorWeighting, TotalsAndAutomaticSharesFollowTheStoredWeights) {
  struct TCase {
    std::vector<std::string> Evaluators;
    std::string Weights;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {
      // Two of three over 100: the third gets nothing.
      {{"500", "502", "503"}, Weight("500", "50") + Weight("502", "60"), {"50", "60", "auto (0.00%)", "110"}},
      // All given and short of 100.
      {{"500", "502"}, Weight("500", "30") + Weight("502", "20"), {"30", "20", "50"}},
      // A weight of an evaluator no longer among the columns counts in the sum and the count.
      {{"500", "502"}, Weight("500", "30") + Weight("777", "20"), {"30", "", "50"}},
      {{"500", "502", "503"}, Weight("500", "30") + Weight("777", "20"), {"30", "auto (50.00%)", "auto (50.00%)", "100"}},
      // A 0 hides the section from that evaluator and leaves the rest to the other.
      {{"500", "502"}, Weight("500", "0"), {"0", "auto (100.00%)", "100"}},
  };
  for (const TCase& c : cases) {
    Model->Open(SurveyXml(c.Weights), AttendeesXml(c.Evaluators));
    EXPECT_EQ(Row(1), c.Expected) << c.Weights;
    EXPECT_EQ(Model->FinishEnabled(), c.Expected.back() == "100") << c.Weights;
  }
}

TEST_F(EvaluatorWeighting, TypedAndClearedCellsChangeTheWeightsOfTheDialogsCopy) {
  Model->Open(SurveyXml(Weight("500", "30") + Weight("502", "20")), AttendeesXml({"500", "502"}));
  EXPECT_FALSE(Model->FinishEnabled());
  EXPECT_EQ(Model->StoredValue(1, 1), "20");
  // Clearing the 20 makes the cell automatic with the rest.
  Model->StoreCell(1, 1, "");
  EXPECT_TRUE(Model->IsAutomatic(1, 1));
  EXPECT_EQ(Row(1), (std::vector<std::string>{"30", "auto (70.00%)", "100"}));
  EXPECT_TRUE(Model->Modified());
  // The auto text typed back counts as automatic; a number is stored in XML form.
  Model->StoreCell(1, 1, "auto (70.00%)");
  EXPECT_TRUE(Model->IsAutomatic(1, 1));
  Model->StoreCell(0, 0, "12.5");
  Model->StoreCell(0, 1, "87.5");
  EXPECT_EQ(Model->TotalText(0), "100");
  const TXMLNode copy = LoadQuestionnaireXML(Model->GetQuestionnaireXml());
  EXPECT_EQ(GetNodeText(copy, ".//eq:section[@number='1']/eq:weights/eq:weight[@eventattendeeid='500']/@value"), "12.5");
  EXPECT_FALSE(copy.SelectSingleNode(".//eq:section[@number='2']/eq:weights/eq:weight[@eventattendeeid='502']"));
  // A text that is no number stores nothing.
  EXPECT_THROW(Model->StoreCell(0, 0, "."), EConvertError);
  EXPECT_EQ(Model->StoredValue(0, 0), "12.5");
  // Only digits, the separator and Backspace are typed.
  EXPECT_TRUE(TQuestionnaireEvaluatorWeightingModel::KeyAllowed('7'));
  EXPECT_TRUE(TQuestionnaireEvaluatorWeightingModel::KeyAllowed('.'));
  EXPECT_TRUE(TQuestionnaireEvaluatorWeightingModel::KeyAllowed('\b'));
  EXPECT_FALSE(TQuestionnaireEvaluatorWeightingModel::KeyAllowed('a'));
  EXPECT_FALSE(TQuestionnaireEvaluatorWeightingModel::KeyAllowed('-'));
}

TEST_F(EvaluatorWeighting, ASurveyWithoutEvaluatorsOrSectionsCannotBeFinished) {
  Model->Open(SurveyXml(), AttendeesXml({}));
  EXPECT_EQ(Model->EvaluatorCount(), 0);
  EXPECT_EQ(Model->TotalText(0), "0");
  EXPECT_FALSE(Model->FinishEnabled());
  const std::string noSections =
      "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"><eq:questionnaire "
      "xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:sections><eq:section name=\"Off\" enabled=\"0\"/></eq:sections>"
      "</eq:questionnaire></qn:questionnaire>";
  try {
    Model->Open(noSections, AttendeesXml({"500"}));
    ADD_FAILURE() << "opened without sections";
  } catch (const EQuestionnaireError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Evaluator weighting is based on sections, but the survey does not contain any sections.  Please "
              "create or enable at least one section and try again.");
  }
  // A stored value that is no number makes the total's conversion fail.
  Model->Open(SurveyXml(Weight("500", "abc")), AttendeesXml({"500", "502"}));
  EXPECT_THROW(Model->TotalText(1), EConvertError);
  EXPECT_EQ(Model->CellText(1, 1), "auto (100.00%)") << "the shares read it as 0";
}

}  // namespace
