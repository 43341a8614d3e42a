// The questionnaire document through its one reader: numbering, identifiers, what counts as
// deleted or excluded, rounding and the attendee record, over a table of small surveys.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"

namespace {

// Wraps the given sections and option sets in a complete document. The digits go on the outer
// element, and the attribute is left out altogether when they are empty, so that the default can
// be tested as well.
std::string Survey(const std::string& sections, const std::string& optionSets = {}, const std::string& digits = {}) {
  return "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\"" +
         (digits.empty() ? std::string() : " significantdigits=\"" + digits + "\"") +
         "><eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:optionsets>" + optionSets +
         "</eq:optionsets><eq:sections>" + sections + "</eq:sections></eq:questionnaire></qn:questionnaire>";
}

// questionid (or section name) -> number after renumbering.
std::map<std::string, std::string> Numbers(const std::string& xml) {
  // Numbers are written into the document itself, so they are read back from the same root after
  // renumbering.
  const TXMLNode root = QuestionnaireRoot(LoadQuestionnaireXML(xml));
  RenumberQuestionnaire(root);
  std::map<std::string, std::string> numbers;
  for (const TXMLNode& node : root.SelectNodes(".//eq:section | .//eq:question | .//eq:table")) {
    const std::string key = node.NodeName() == "eq:section" ? node.GetAttribute("name") : node.GetAttribute("questionid");
    // If two elements share a key, the later one in the document replaces the earlier. The test
    // with doubled identifiers therefore cannot look at the shared one.
    numbers[key] = node.GetAttribute("number");
  }
  return numbers;
}

// Public and private elements count separately, with digits and with letters. In the first case
// questions 1 and 3 become 1.1 and 1.2 although the private 1.a stands between them, and section
// S3 becomes 2 because the private S2 took A. Excluded and deleted elements keep whatever number
// they had, so the same number can occur twice.
TEST(QuestionnaireDocument, NumbersFollowPrivacyExclusionAndDeletion) {
  struct TCase {
    const char* Name;
    std::string Xml;
    std::map<std::string, std::string> Expected;
  } cases[] = {
      {"public, private and public sections with mixed questions and a sub-question",
       Survey("<eq:section name=\"S1\"><eq:question questionid=\"1\"/><eq:question questionid=\"2\" private=\"1\"/>"
              "<eq:question questionid=\"3\"/><eq:question questionid=\"4\" parentquestionid=\"3\"/></eq:section>"
              "<eq:section name=\"S2\" private=\"1\"><eq:question questionid=\"5\"/><eq:table questionid=\"6\"/></eq:section>"
              "<eq:section name=\"S3\"><eq:question questionid=\"7\"/></eq:section>"),
       {{"S1", "1"}, {"1", "1.1"}, {"2", "1.a"}, {"3", "1.2"}, {"4", "1.2.1"}, {"S2", "A"}, {"5", "A.a"}, {"6", "A.b"},
        {"S3", "2"}, {"7", "2.1"}}},
      {"an unchecked section keeps its number and the next takes the one it had",
       Survey("<eq:section name=\"S1\"/><eq:section name=\"S2\" enabled=\"0\" number=\"2\"/><eq:section name=\"S3\"/>"),
       {{"S1", "1"}, {"S2", "2"}, {"S3", "2"}}},
      {"deleted and excluded items use up no counter value",
       Survey("<eq:section name=\"S1\"><eq:question questionid=\"1\"/><eq:question questionid=\"2\" deleted=\"1\" number=\"old\"/>"
              "<eq:question questionid=\"3\" enabled=\"0\" number=\"x\"/><eq:question questionid=\"4\"/></eq:section>"),
       {{"S1", "1"}, {"1", "1.1"}, {"2", "old"}, {"3", "x"}, {"4", "1.2"}}},
      {"sub-items nest to any depth, private ones take letters, a private section's all do",
       Survey("<eq:section name=\"S1\"><eq:table questionid=\"1\"/><eq:question questionid=\"2\" parentquestionid=\"1\" private=\"1\"/>"
              "<eq:question questionid=\"3\" parentquestionid=\"1\"/><eq:question questionid=\"4\" parentquestionid=\"3\"/></eq:section>"
              "<eq:section name=\"S2\" private=\"1\"><eq:question questionid=\"5\"/><eq:question questionid=\"6\" parentquestionid=\"5\"/></eq:section>"),
       {{"S1", "1"}, {"1", "1.1"}, {"2", "1.1.a"}, {"3", "1.1.1"}, {"4", "1.1.1.1"}, {"S2", "A"}, {"5", "A.a"}, {"6", "A.a.a"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::map<std::string, std::string> numbers = Numbers(c.Xml);
    // Only the expected keys are looked up. A key that is missing makes at() throw, which fails
    // the test.
    for (const auto& [key, number] : c.Expected) EXPECT_EQ(numbers.at(key), number) << c.Name << ": " << key;
  }
}

TEST(QuestionnaireDocument, ADamagedDocumentWhoseItemsAreTheirOwnParentsIsNumberedOnce) {
  // Two items share an identifier and the second names it as its parent: no endless descent.
  const std::map<std::string, std::string> numbers = Numbers(
      Survey("<eq:section name=\"S\"><eq:question questionid=\"7\"/><eq:question questionid=\"8\" parentquestionid=\"7\"/>"
             "<eq:question questionid=\"7\" parentquestionid=\"8\"/></eq:section>"));
  // The first 7 is 1.1 and 8 below it is 1.1.1. The second 7 names 8 as its parent, which closes
  // the circle; the descent has to stop there. Only 8 is checked, because both others share one
  // key in the map.
  EXPECT_EQ(numbers.at("8"), "1.1.1");
}

TEST(QuestionnaireDocument, TheLargestIdentifierHasNoSuccessor) {
  // 2147483647 is the largest 32-bit signed integer. Adding one would overflow, so both ways of
  // getting a new identifier must throw and not return a negative number.
  const TXMLNode root = QuestionnaireRoot(LoadQuestionnaireXML(
      Survey("<eq:section name=\"S\"><eq:question questionid=\"2147483647\"/></eq:section>",
             "<eq:optionset optionsetid=\"2147483647\"/>")));
  TQuestionIdAllocator ids;
  EXPECT_THROW(ids.Next(root), EQuestionnaireError);
  EXPECT_THROW(NextOptionSetId(root), EQuestionnaireError);
}

TEST(QuestionnaireDocument, TwentySevenPrivateSectionsCountOnWithTwoLetters) {
  std::string sections;
  // Sections 1 to 26 use up A to Z, and the 27th goes on with AA, as spreadsheet columns do.
  for (int i = 1; i <= 27; ++i) sections += "<eq:section name=\"S" + std::to_string(i) + "\" private=\"1\"/>";
  const std::map<std::string, std::string> numbers = Numbers(Survey(sections));
  EXPECT_EQ(numbers.at("S26"), "Z");
  EXPECT_EQ(numbers.at("S27"), "AA");
}

TEST(QuestionnaireDocument, IdentifiersCountDeletedElementsAndGoOnWithinOneWindow) {
  // A new id is one above the highest found. In the second case that is the cell's 12 and not the
  // deleted table's 9, hence 13. The text "abc" counts as 0 and so leads to 1, whereas a survey
  // without any items starts at 0. Option sets start at 1 even when there are none.
  struct TCase {
    const char* Name;
    std::string Xml;
    int FirstQuestionId;
    int OptionSetId;
  } cases[] = {
      {"an empty survey", Survey(""), 0, 1},
      {"questions, a deleted table and a cell",
       Survey("<eq:section name=\"S\"><eq:question questionid=\"4\"/><eq:table questionid=\"9\" deleted=\"1\"><eq:cells>"
              "<eq:cell questionid=\"12\"/></eq:cells></eq:table></eq:section>"),
       13, 1},
      {"non-integer identifiers count as 0 and a deleted option set still counts",
       Survey("<eq:section name=\"S\"><eq:question questionid=\"abc\"/></eq:section>",
              "<eq:optionset optionsetid=\"3\" deleted=\"1\"/><eq:optionset optionsetid=\"x\"/>"),
       1, 4},
  };
  for (const TCase& c : cases) {
    const TXMLNode root = QuestionnaireRoot(LoadQuestionnaireXML(c.Xml));
    // A new allocator for each case, because it remembers the last id it gave and would carry that
    // over to the next survey.
    TQuestionIdAllocator ids;
    EXPECT_EQ(ids.Next(root), c.FirstQuestionId) << c.Name;
    // Nothing was added to the document in between, so the second id comes from the allocator's
    // own count and not from another search. This lets a caller take several ids before inserting
    // the elements.
    EXPECT_EQ(ids.Next(root), c.FirstQuestionId + 1) << c.Name << ": the window counts on";
    EXPECT_EQ(NextOptionSetId(root), c.OptionSetId) << c.Name;
  }
  const TXMLNode set = LoadQuestionnaireXML(
      "<eq:optionset xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:option optionid=\"5\" deleted=\"1\"/></eq:optionset>");
  // Reusing the id of a deleted option could make existing references to it point to the new one,
  // so 5 still counts.
  EXPECT_EQ(NextOptionId(set), 6) << "the only option is deleted but still counts";
  EXPECT_EQ(NextOptionId(LoadQuestionnaireXML("<eq:optionset xmlns:eq=\"quarnel-questionnaire-1.0\"/>")), 1);
}

TEST(QuestionnaireDocument, ReadersSkipDeletedAndExcludedElementsAndReadDefaults) {
  // Section S1 has a normal, an excluded and a deleted question, and the survey has one section of
  // each kind as well, so every reader below can be checked for what it leaves out.
  const TXMLNode wrapper = LoadQuestionnaireXML(Survey(
      "<eq:section name=\"S1\"><eq:question questionid=\"1\" units=\"kg\"><eq:name><![CDATA[<b>Weight</b>]]></eq:name></eq:question>"
      "<eq:question questionid=\"2\" name=\"Old text\" enabled=\"0\"/><eq:question questionid=\"3\" deleted=\"1\"/></eq:section>"
      "<eq:section name=\"S2\" deleted=\"1\"/><eq:section name=\"S3\" enabled=\"0\"/>",
      "", "3"));
  const TXMLNode root = QuestionnaireRoot(wrapper);
  EXPECT_EQ(QuestionnaireSections(root).size(), 1u);
  EXPECT_EQ(QuestionnaireSections(root, true).size(), 2u) << "excluded sections on request, deleted never";
  const TXMLNode section = QuestionnaireSections(root).front();
  EXPECT_EQ(SectionTopItems(section).size(), 1u);
  // This reader counts the excluded question 2 as well and leaves out only the deleted one. That
  // differs from SectionTopItems, which skips excluded items unless asked.
  EXPECT_EQ(SectionQuestions(root).size(), 2u);
  const TXMLNode first = SectionTopItems(section).front();
  // The text comes from the name element, with its markup kept as plain characters by the CDATA
  // section.
  EXPECT_EQ(QuestionText(first), "<b>Weight</b>");
  EXPECT_EQ(QuestionText(SectionTopItems(section, true)[1]), "Old text") << "below 7.02 the text is the attribute";
  SetAttribute(first, "units", "");
  EXPECT_FALSE(first.HasAttribute("units")) << "an empty value removes the attribute";
  // A missing attribute reads as an empty string, so callers cannot tell it from an empty one and
  // need not check for it first.
  EXPECT_EQ(GetAttribute(first, "units"), "");
  // The digits stand on the outermost element and are found from a question deep inside the
  // document.
  EXPECT_EQ(SurveySignificantDigits(first), 3) << "the survey's digits, not a question's own";
  // Digits that are not a number fall back to 2.
  EXPECT_EQ(SurveySignificantDigits(QuestionnaireRoot(LoadQuestionnaireXML(Survey("", "", "x")))), 2);
}

TEST(QuestionnaireDocument, RoundsHalfAwayFromZeroToTheSurveysDigits) {
  struct TCase {
    int Digits;
    double Value;
    const char* Text;
  } cases[] = {{2, 2.345, "2.35"}, {2, -2.345, "-2.35"}, {0, 0.5, "1"}, {0, -0.5, "-1"}, {1, 33.333, "33.3"},
               {3, 1.0005, "1.001"}};
  // The value 1.0005 is stored in binary as slightly less than that, so rounding the stored value
  // exactly would give 1.000. The expected 1.001 follows the decimal notation. For 0.5 with no
  // digits the result is 1, where rounding half to even would give 0.
  for (const TCase& c : cases) EXPECT_EQ(SurveyNumberText(c.Digits, c.Value), c.Text) << c.Value;
}

TEST(QuestionnaireDocument, ATemplateLosesDeletedElementsAndEvaluatorWeights) {
  const TXMLNode root = QuestionnaireRoot(LoadQuestionnaireXML(
      Survey("<eq:section name=\"S\"><eq:weights><eq:weight eventattendeeid=\"1\" value=\"50\"/></eq:weights>"
             "<eq:question questionid=\"1\"/><eq:question questionid=\"2\" deleted=\"1\"/></eq:section>"
             "<eq:section name=\"T\" deleted=\"1\"/>",
             "<eq:optionset optionsetid=\"1\"><eq:option optionid=\"1\" deleted=\"1\"/></eq:optionset>")));
  // Works on the document in place and reaches every level: a question, a whole section and an
  // option inside a set are marked as deleted here. Only question 1 is left.
  RemoveDeletedAndWeights(root);
  EXPECT_EQ(root.SelectNodes(".//*[@deleted]").Count(), 0);
  EXPECT_EQ(root.SelectNodes(".//eq:weights").Count(), 0);
  EXPECT_EQ(root.SelectNodes(".//eq:question").Count(), 1);
}

TEST(QuestionnaireDocument, AttendeeRecordsReadTheirStateAndAreFoundOnlyWhenEnabled) {
  const TXMLNode attendees = LoadQuestionnaireXML(
      "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:questionnaireattendee eventattendeeid=\"7\" isenabled=\"0\" publishtypeid=\"2\"/>"
      "<qn:questionnaireattendee eventattendeeid=\"8\" isenabled=\"1\" publishtypeid=\"3\"/>"
      "<qn:questionnaireattendee eventattendeeid='9\"' isenabled=\"1\" publishtypeid=\"9\"/>"
      "</qn:questionnaireattendees>");
  // Attendee 7 has a record, but it is not enabled, so the search gives the same empty result as
  // for an unknown attendee.
  EXPECT_FALSE(FindQuestionnaireAttendee(attendees, "7"));
  EXPECT_EQ(AttendeeResponseState(FindQuestionnaireAttendee(attendees, "8")), qrsOpened);
  const TXMLNode quoted = FindQuestionnaireAttendee(attendees, "9\"");
  ASSERT_TRUE(quoted) << "an identifier with a quote reaches XPath only as a literal";
  EXPECT_EQ(AttendeeResponseState(quoted), qrsNotStarted) << "an unknown state reads as not started";
  // The whole text is compared as one identifier. Its quotes and its "or" do not become part of
  // the XPath condition, so no attendee matches.
  EXPECT_FALSE(FindQuestionnaireAttendee(attendees, "8\" or \"1\"=\"1"));
}

TEST(QuestionnaireDocument, ADocumentWithoutItsQuestionnaireIsRefusedClearly) {
  // The outer element alone is not enough. The error comes right at the start, so later code can
  // rely on having a root.
  EXPECT_THROW(QuestionnaireRoot(LoadQuestionnaireXML("<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\"/>")),
               EQuestionnaireError);
  const TXMLNode empty = QuestionnaireRoot(LoadQuestionnaireXML(EmptySurveyXml()));
  // A new survey already has both containers, with the option sets before the sections, so code
  // that adds to them need not create them first.
  EXPECT_EQ(empty.Xml().find("<eq:optionsets/><eq:sections/>") != std::string::npos, true);
  // The root is the inner element for a template too; only its parent tells a template from a
  // survey.
  EXPECT_EQ(QuestionnaireRoot(LoadQuestionnaireXML(EmptyTemplateXml())).ParentNode().NodeName(),
            "qn:questionnairetemplate");
}

}  // namespace
