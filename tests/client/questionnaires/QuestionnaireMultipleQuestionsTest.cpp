// Editing several questions at once: the rows offered, which categories show, the agreement rule
// of the inspector and how changes apply to every selected question.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client//questionnaires/UnitQuestionnaireMultipleQuestions.h"

namespace {

// Questions 1, 2, 3, 6 and 8 become rows 0 to 4, and the tests use these row numbers, not the
// question ids. Question 4 is a statement, 5 is deleted and 9 is a table, so they get no row. The
// deleted set "Gone" stands before "Rating" to show that deleted sets do not count in the type
// list.
const std::string Questionnaire =
    "<eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:optionsets>"
    "<eq:optionset optionsetid=\"4\" name=\"Gone\" deleted=\"1\"/><eq:optionset optionsetid=\"7\" name=\"Rating\"/>"
    "</eq:optionsets><eq:sections><eq:section name=\"S\">"
    "<eq:question questionid=\"1\" number=\"1.1\" type=\"number\" required=\"1\"><eq:name><![CDATA[<p>Size</p>]]></eq:name></eq:question>"
    "<eq:question questionid=\"2\" number=\"1.2\" type=\"smalltext\" required=\"1\"/>"
    "<eq:question questionid=\"3\" number=\"1.3\" type=\"smalltext\" enabled=\"0\" name=\"Off\"/>"
    "<eq:question questionid=\"4\" type=\"statement\"/><eq:question questionid=\"5\" deleted=\"1\" type=\"smalltext\"/>"
    "<eq:question questionid=\"6\" number=\"1.4\" type=\"attachment\"/>"
    "<eq:question questionid=\"8\" number=\"1.5\" optionsetid=\"7\" form=\"dropdown\"/>"
    "<eq:table questionid=\"9\"/></eq:section></eq:sections></eq:questionnaire>";

struct MultipleQuestions : ::testing::Test {
  MultipleQuestions() { model.Load(Questionnaire, 2); }
  // Takes a row number and returns the element in the model's working copy, so changes made by
  // Apply can be read through it.
  TXMLNode Row(int i) const { return model.Rows()[i].Question; }
  TQuestionnaireMultipleQuestionsModel model;
};

TEST_F(MultipleQuestions, OffersAnswerableQuestionsOnly) {
  ASSERT_EQ(model.Rows().size(), 5u) << "no statements, deleted questions or tables";
  // The caption joins the number and the text of the name element without its paragraph tags. A
  // disabled question shows "---" in place of its number, as row 2 does although it has the number
  // 1.3.
  EXPECT_EQ(model.Rows()[0].Caption, "1.1. Size");
  EXPECT_EQ(model.Rows()[2].Caption, "--- Off");
  // The option sets follow the four built-in types 0 to 3. "Rating" is the first set that is not
  // deleted, so its index is 4 + 0 = 4.
  EXPECT_EQ(model.Rows()[4].TypeIndex, 4);
}

TEST_F(MultipleQuestions, ACategoryShowsOnlyWhenItAppliesToEverySelectedQuestion) {
  struct TCase {
    std::vector<int> Rows;
    bool Text, Numeric, MultipleChoice;
  } cases[] = {
      {{0, 1}, false, false, false},
      {{1, 2}, true, false, false},
      {{0}, false, true, false},
      {{4}, false, false, true},
      {{}, true, true, true},
  };
  // Rows 0 and 1 are a number and a short text, so neither category fits both. With nothing
  // selected no question speaks against a category, and all of them show.
  for (const TCase& c : cases) {
    model.SetSelection(c.Rows);
    EXPECT_EQ(model.CategoryVisible(TMultipleQuestionCategory::Text), c.Text);
    EXPECT_EQ(model.CategoryVisible(TMultipleQuestionCategory::Numeric), c.Numeric);
    EXPECT_EQ(model.CategoryVisible(TMultipleQuestionCategory::MultipleChoice), c.MultipleChoice);
    EXPECT_TRUE(model.CategoryVisible(TMultipleQuestionCategory::Display));
  }
}

TEST_F(MultipleQuestions, AValueShowsOnlyWhereAllSelectedAgree) {
  struct TCase {
    std::vector<int> Rows;
    int Tag;
    const char* Shown;
  } cases[] = {
      {{0, 1, 2}, mqtRequired, ""},           // two required, one without: mixed
      {{1, 2, 3}, mqtPrivate, "No"},          // absent reads as 0 for Yes/No items
      {{1, 2, 3}, mqtMaxCharacters, ""},      // absent plain text is never agreed
      {{0, 1}, mqtMinScore, "0"},             // absent min score reads as 0
      {{1, 2}, mqtType, "Short Answer"},
      {{4}, mqtType, "Rating"},               // 4 + its position among the sets that are not deleted
      {{4}, mqtOptionForm, "Drop-Down List"},
      {{0, 4}, mqtOptionForm, ""},            // a form of -1 is no list item
      {{0, 1}, mqtRequired, "Yes"},
  };
  for (const TCase& c : cases) {
    model.SetSelection(c.Rows);
    // An empty result can mean that the selected questions differ or that the value is missing
    // from all of them. Rows 1 to 3 agree in having no character limit and still show nothing.
    EXPECT_EQ(model.DisplayValue(c.Tag), c.Shown) << "tag " << c.Tag;
  }
}

// The steps build on each other: a later selection starts from the types that earlier steps left
// behind, so the order of the blocks matters.
TEST_F(MultipleQuestions, ChangesApplyToEverySelectedQuestionWithTheTypeRules) {
  model.SetSelection({0, 1});
  model.Apply(mqtType, "Rating");
  for (int i : {0, 1}) {
    // A question has either a type or an option set. Choosing a set removes the type attribute,
    // and the reverse change below removes the form again.
    EXPECT_FALSE(Row(i).HasAttribute("type"));
    EXPECT_EQ(Row(i).GetAttribute("optionsetid"), "7");
    EXPECT_EQ(Row(i).GetAttribute("form"), "radio") << "Radio List when no form was chosen";
  }
  EXPECT_FALSE(Row(0).HasAttribute("significantdigits")) << "stays absent for an option list";
  EXPECT_EQ(model.ChosenForm(), "Radio List");
  EXPECT_EQ(model.Rows()[0].TypeIndex, 4);
  EXPECT_TRUE(model.Changed());

  // Row 0 is now a "Rating" list and row 3 an attachment question, so one change has to convert
  // from two different types.
  model.SetSelection({0, 3});
  model.Apply(mqtType, "Numeric");
  EXPECT_EQ(Row(0).GetAttribute("significantdigits"), "2");
  EXPECT_FALSE(Row(0).HasAttribute("form"));
  model.Apply(mqtType, "Long Answer");
  EXPECT_EQ(Row(3).GetAttribute("canautoscore"), "0");
  model.Apply(mqtType, "No such set");
  EXPECT_EQ(Row(3).GetAttribute("type"), "longtext") << "a name that is no set's changes nothing";

  // Row 1 still has the "Rating" set from the first block and row 3 is a long answer.
  model.SetSelection({1, 3});
  model.Apply(mqtType, "Attachment");
  EXPECT_EQ(Row(1).GetAttribute("allowattachments"), "0");
  model.Apply(mqtOptionalAttachment, "Yes");
  EXPECT_EQ(Row(1).GetAttribute("allowattachments"), "0") << "attachment questions never take attachments";

  model.SetSelection({2});
  // An empty text means no units, so no empty attribute is written.
  model.Apply(mqtUnits, "");
  EXPECT_FALSE(Row(2).HasAttribute("units"));
  model.Apply(mqtMaxScore, "7.125");
  // 7.125 lies exactly halfway between 7.12 and 7.13, so this fixes that scores are kept to two
  // decimals with halves rounded up.
  EXPECT_EQ(Row(2).GetAttribute("maxscore"), "7.13");
  EXPECT_THROW(model.Apply(mqtMaxScore, "seven"), EQuestionnaireError);
  EXPECT_THROW(model.Apply(mqtSignificantDigits, "1000"), EQuestionnaireError);
  EXPECT_EQ(Row(2).GetAttribute("maxscore"), "7.13") << "a refused value leaves what was there";
}

TEST_F(MultipleQuestions, TheResultIsTheEditedCopyAndTheSourceIsUntouched) {
  model.SetSelection({1});
  model.Apply(mqtRequired, "No");
  // The result is parsed again as a questionnaire, which checks the text the caller would receive
  // and not the model's own nodes.
  const TXMLNode edited = LoadQuestionnaireXML(model.QuestionnaireXML());
  EXPECT_EQ(GetNodeText(edited, ".//eq:question[@questionid='2']/@required"), "0");
  EXPECT_NE(Questionnaire.find("questionid=\"2\" number=\"1.2\" type=\"smalltext\" required=\"1\""), std::string::npos);
}

}  // namespace
