// Section weights: the automatic share, the custom-weight limit, the sum check before saving, the
// weight controls, the migration of question weights and the evaluator weights.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireWeights.h"

namespace {

// The sections are placed as they stand inside a full wrapper, because the number of digits used
// for rounding is an attribute of the outer element and not of the survey inside it.
TXMLNode Root(const std::string& sections, const std::string& digits = "2") {
  return QuestionnaireRoot(LoadQuestionnaireXML(
      "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" significantdigits=\"" + digits +
      "\"><eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:optionsets/><eq:sections>" + sections +
      "</eq:sections></eq:questionnaire></qn:questionnaire>"));
}

// A section without a weight attribute is automatic, so an empty argument makes an automatic
// section.
std::string Section(const std::string& attributes) { return "<eq:section name=\"s\" " + attributes + "/>"; }

// The two functions count differently. The automatic share is 100 less the custom weights of
// enabled sections, divided by the enabled automatic ones: with 30 excluded and 20 enabled, one
// section gets 80. The sum check also counts excluded custom weights, so 70 and 40 fail at 110. A
// sum below 100 passes only if an automatic section can take the rest. Deleted sections are left
// out of both.
TEST(QuestionnaireWeights, AutomaticSharesAndTheSumCheck) {
  struct TCase {
    const char* Name;
    std::string Sections;
    double Auto;
    bool Valid;
  } cases[] = {
      {"one custom 50, two automatic", Section("weight=\"50\"") + Section("") + Section(""), 25, true},
      {"60 and 50", Section("weight=\"60\"") + Section("weight=\"50\""), 0, false},
      {"60 and 40", Section("weight=\"60\"") + Section("weight=\"40\""), 0, true},
      {"60 and 30, none automatic", Section("weight=\"60\"") + Section("weight=\"30\""), 0, false},
      {"60 and 30 and an automatic one", Section("weight=\"60\"") + Section("weight=\"30\"") + Section(""), 10, true},
      {"thirds at two digits total 100", Section("weight=\"33.33\"") + Section("weight=\"33.33\"") + Section("weight=\"33.34\""),
       0, true},
      {"excluded automatic section raises the others' share; its custom weight still counts",
       Section("weight=\"30\" enabled=\"0\"") + Section("enabled=\"0\"") + Section("") + Section("weight=\"20\""), 80, true},
      {"an excluded custom weight pushes the sum over 100",
       Section("weight=\"70\" enabled=\"0\"") + Section("weight=\"40\"") + Section(""), 60, false},
      {"deleted sections count nowhere", Section("weight=\"90\" deleted=\"1\"") + Section("weight=\"100\""), 0, true},
      {"no sections", "", 0, true},
  };
  for (const TCase& c : cases) {
    const TXMLNode root = Root(c.Sections);
    EXPECT_DOUBLE_EQ(AutoWeight(root), c.Auto) << c.Name;
    EXPECT_EQ(SectionWeightsAreValid(root), c.Valid) << c.Name;
  }
  try {
    ValidateSectionWeights(Root(Section("weight=\"60\"") + Section("weight=\"50\"")));
    FAIL() << "60 and 50 were accepted";
  } catch (const EInvalidSectionWeights& error) {
    // The message is compared in full, including the two spaces after the first sentence, so any
    // change of wording has to be made here too.
    EXPECT_EQ(std::string(error.what()),
              "The section weights must total 100%.  Please adjust the weight for at least one section to total 100% "
              "and try again.");
  }
}

TEST(QuestionnaireWeights, TheWeightControlsFollowTheRadioButtonsAndWriteRoundedWeights) {
  const TXMLNode root = Root(Section("weight=\"50\"") + Section("") + Section("") + Section("weight=\"20\" enabled=\"0\""));
  // These nodes refer to the elements inside root, so what the panel saves to one of them counts
  // the next time root is shown.
  const std::vector<TXMLNode> sections = QuestionnaireSections(root);
  TSectionWeightPanel panel;
  panel.Show(root, sections[1]);
  EXPECT_TRUE(panel.Visible);
  EXPECT_TRUE(panel.AutoChecked);
  EXPECT_FALSE(panel.FieldEnabled);
  // The excluded section's 20 is not taken off here: 100 - 50 leaves 50 for two automatic
  // sections, which is 25 each.
  EXPECT_DOUBLE_EQ(panel.FieldValue, 25);
  EXPECT_FALSE(panel.Modified) << "showing is no change";
  panel.ClickCustom();
  EXPECT_TRUE(panel.FieldEnabled);
  EXPECT_DOUBLE_EQ(panel.FieldMaximum, 30) << "100 - 50 - the excluded section's 20";
  EXPECT_TRUE(panel.Modified);
  panel.SetFieldValue(12.345);
  panel.Save(sections[1]);
  // The value is rounded to the survey's two digits when it is written, so 12.345 becomes 12.35.
  EXPECT_EQ(sections[1].GetAttribute("weight"), "12.35");
  panel.Show(root, sections[0]);
  EXPECT_TRUE(panel.CustomChecked);
  EXPECT_DOUBLE_EQ(panel.FieldValue, 50);
  panel.ClickAutomatic();
  // The document still says 50 for this section, but the panel must work as if that were gone. The
  // other custom weight, 12.35, leaves 87.65 for two automatic sections, and half of it is
  // rounded. The excluded 20 again plays no part.
  EXPECT_DOUBLE_EQ(panel.FieldValue, RoundSurveyValue(2, (100 - 12.35) / 2)) << "this section counted as automatic";
  EXPECT_EQ(sections[0].GetAttribute("weight"), "50") << "the document changes only when the panel is written";
  panel.Save(sections[0]);
  // An automatic weight is stored as no attribute at all, which is how the share and the sum check
  // recognise it.
  EXPECT_FALSE(sections[0].HasAttribute("weight"));
  // Only sections have a weight, so any state left from the last section must be cleared when a
  // question is shown.
  panel.Show(root, LoadQuestionnaireXML("<eq:question xmlns:eq=\"quarnel-questionnaire-1.0\"/>"));
  EXPECT_FALSE(panel.Visible);
  EXPECT_FALSE(panel.AutoChecked || panel.CustomChecked || panel.FieldEnabled);
}

TEST(QuestionnaireWeights, ACustomWeightWithNothingLeftIsDisabled) {
  const TXMLNode root = Root(Section("weight=\"60\"") + Section("weight=\"40\"") + Section(""));
  TSectionWeightPanel panel;
  panel.Show(root, QuestionnaireSections(root)[2]);
  panel.ClickCustom();
  // The other two sections use up 60 + 40 = 100, so the highest value allowed is 0 and there is
  // nothing to type, even though custom is chosen.
  EXPECT_DOUBLE_EQ(panel.FieldMaximum, 0);
  EXPECT_FALSE(panel.FieldEnabled);
}

TEST(QuestionnaireWeights, OldQuestionWeightsMigrateAndEvaluatorWeightsAreTidied) {
  const TXMLNode root = Root(
      "<eq:section name=\"a\"><eq:weights><eq:weight eventattendeeid=\"500\" value=\"50\"/>"
      "<eq:weight eventattendeeid=\"501\" value=\"20\"/><eq:weight eventattendeeid=\"502\" value=\"30\"/></eq:weights>"
      "<eq:question questionid=\"1\" maxscore=\"5\"/><eq:question questionid=\"2\" maxscore=\"5\" weight=\"3\"/>"
      "<eq:table questionid=\"3\" maxscore=\"5\"/></eq:section><eq:section name=\"b\"/>");
  MigrateQuestionWeights(root);
  // A question without a weight takes its maximum score, here 5, while question 2 keeps the weight
  // it already has.
  EXPECT_EQ(GetNodeText(root, ".//eq:question[@questionid='1']/@weight"), "5");
  EXPECT_EQ(GetNodeText(root, ".//eq:question[@questionid='2']/@weight"), "3");
  // A missing attribute is read as an empty text, so this shows that the table got no weight.
  EXPECT_EQ(GetNodeText(root, ".//eq:table/@weight"), "") << "only questions migrate";

  // 500 evaluates; 501 only responds; 502 is disabled.
  const TXMLNode attendees = LoadQuestionnaireXML(
      "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:questionnaireattendee eventattendeeid=\"500\" isenabled=\"1\"><qn:permissions permissionroleid=\"8\"/>"
      "<qn:permissionset permissionsetid=\"1\"/></qn:questionnaireattendee>"
      "<qn:questionnaireattendee eventattendeeid=\"501\" isenabled=\"1\"/>"
      "<qn:questionnaireattendee eventattendeeid=\"502\" isenabled=\"0\"/></qn:questionnaireattendees>");
  // A weight stays only for an attendee who is enabled and may evaluate, so 501 fails for want of
  // the permission and 502 because it is disabled.
  PruneEvaluatorWeights(root, attendees);
  EXPECT_EQ(root.SelectNodes(".//eq:weight[@eventattendeeid='501' or @eventattendeeid='502']").Count(), 0);

  const TXMLNode dialog = Root("<eq:section name=\"a\"/><eq:section name=\"b\"><eq:weights>"
                               "<eq:weight eventattendeeid=\"500\" value=\"0\"/></eq:weights></eq:section>");
  // The dialog's state replaces the survey's in both directions. Section a still had the weight of
  // 500 and must lose it, and section b had none and must gain one, even though its value is 0.
  TakeOverEvaluatorWeights(root, dialog);
  const std::vector<TXMLNode> sections = QuestionnaireSections(root);
  EXPECT_TRUE(ChildElementsNamed(sections[0], "eq:weights").empty()) << "the dialog's section had none";
  // The count is asserted first because the next check reads the section's first child.
  ASSERT_EQ(ChildElementsNamed(sections[1], "eq:weights").size(), 1u);
  EXPECT_EQ(sections[1].FirstChild().NodeName(), "eq:weights") << "evaluator weights come first in a section";
}

}  // namespace
