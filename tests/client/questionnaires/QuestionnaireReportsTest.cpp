// The reports of survey response management without widgets: the effective weights of evaluators
// and sections, the report data document for a choice of attendees and questions, the table data
// of the custom reports, and a custom report database built by the report library and read back
// with Python's sqlite3.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitEventCustomReports.h"
#include "client/projects/UnitProjectExportEntryPoints.h"
#include "client/questionnaires/UnitQuestionnaireReports.h"
#include "client/questionnaires/UnitQuestionnaireResponseManagement.h"
#include "platform/os/Folders.h"
#include "platform/xml/XmlXslt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/questionnaires/SurveyPermissionsTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"

namespace {

namespace fs = std::filesystem;

using survey_test::Permissions;

// Builds one attendee's record with permissions and content inserted as raw XML. The record's own
// id is the attendee id with a 9 in front, 9500 for attendee 500, so code that confuses the two
// ids finds nothing. The qn prefix is not declared here; the caller's enclosing element has to do
// that.
std::string Record(const std::string& attendee, const std::string& permissions, const std::string& content = {},
                   const std::string& enabled = "1") {
  return "<qn:questionnaireattendee eventquestionnaireattendeeid=\"9" + attendee + "\" eventattendeeid=\"" + attendee +
         "\" isenabled=\"" + enabled + "\" publishtypeid=\"2\" respondentid=\"1\">" + permissions + content +
         "</qn:questionnaireattendee>";
}

// An unchecked attendee has no selected attribute at all, rather than one saying false. As with
// Record, the caller supplies the element that declares qn.
std::string Attendee(const std::string& id, const std::string& first, bool checked) {
  return "<qn:attendee eventattendeeid=\"" + id + "\" firstname=\"" + first + "\" lastname=\"Doe\" companyname=\"" + first +
         " Co\"" + (checked ? " selected=\"true\"" : "") + "/>";
}

// Wraps section markup into a whole survey document and returns the inner eq:questionnaire, which
// is what the weight functions work on.
TXMLNode Questionnaire(const std::string& sections, int digits = 2) {
  return QuestionnaireRoot(LoadQuestionnaireXML(
      "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" significantdigits=\"" + IntToStr(digits) +
      "\"><eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\" name=\"S\"><eq:optionsets/><eq:sections>" + sections +
      "</eq:sections></eq:questionnaire></qn:questionnaire>"));
}

// id=weight pairs of a section's effective evaluator weights, "+" marking automatic ones.
std::string EvaluatorWeights(const TXMLNode& section) {
  std::string text;
  // A section without an effectiveweights element and one with an empty element both give an empty
  // text, so a test that cares about the difference must look for the element itself.
  for (const TXMLNode& weight : section.SelectNodes("eq:effectiveweights/eq:effectiveweight")) {
    if (!text.empty()) text += " ";
    text += weight.GetAttribute("eventattendeeid") + "=" + weight.GetAttribute("weight") +
            (weight.GetAttribute("auto") == "true" ? "+" : "");
  }
  return text;
}

std::string SectionWeights(const TXMLNode& questionnaire) {
  std::string text;
  // All sections are listed, including those left out of the report, so that a weight of 0 becomes
  // visible.
  for (const TXMLNode& section : questionnaire.SelectNodes("eq:sections/eq:section")) {
    const TXMLNode effective = section.SelectSingleNode("eq:effectiveweights");
    if (!text.empty()) text += " ";
    text += section.GetAttribute("name") + "=" + effective.GetAttribute("sectionweight") +
            (effective.GetAttribute("auto") == "true" ? "+" : "");
  }
  return text;
}

// Signs in to the sample world and points the style sheet folder at the source tree, so the
// reports run with the installed sheets. The folder is a global, hence the saved copy that
// TearDown puts back.
class SurveyReports : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedXsl = GXslRootFolder;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
  }
  void TearDown() override { GXslRootFolder = FSavedXsl; }
  // The sample subdomain's roles come from the stand-in.
  permission_test::TSignedInWorld World;
  std::string FSavedXsl;
};

TEST_F(SurveyReports, EvaluatorWeightsShareTheRestAndScaleTheCheckedOnesToAHundred) {
  struct TEvaluator {
    const char* Id;
    // No weight and a weight of "0" are different things: without one the evaluator shares what
    // the others leave of a hundred, with "0" the evaluator counts for nothing.
    const char* Weight;  // nullptr: none
    bool Checked;
  };
  struct TCase {
    const char* Name;
    std::vector<TEvaluator> Evaluators;
    int Digits;
    std::string Expected;
  };
  // First row: P has 50, Q and V share the other 50 at 25 each. Of these P and Q are checked, 75
  // together, so P becomes 50/75 = 66.67 and Q 25/75 = 33.33. Scaling only goes up: 60 and 50 make
  // 110 and stay as they are. Rounding is done per weight and not evened out, so three thirds add
  // up to 99.99, and 2.5 with 97.5 become 3 and 98.
  const TCase cases[] = {
      {"P 50 and Q, V without weight, P and Q checked",
       {{"1", "50", true}, {"2", nullptr, true}, {"3", nullptr, false}}, 2, "1=66.67 2=33.33+"},
      {"all checked, none weighted", {{"1", nullptr, true}, {"2", nullptr, true}, {"3", nullptr, true}}, 2,
       "1=33.33+ 2=33.33+ 3=33.33+"},
      {"the same to whole numbers", {{"1", nullptr, true}, {"2", nullptr, true}, {"3", nullptr, true}}, 0,
       "1=33+ 2=33+ 3=33+"},
      {"explicit weights over a hundred stay", {{"1", "60", true}, {"2", "50", true}, {"3", nullptr, false}}, 2,
       "1=60 2=50"},
      {"zero weight stays zero", {{"1", "0", true}, {"2", nullptr, true}, {"3", nullptr, true}}, 2, "1=0 2=50+ 3=50+"},
      {"an unchecked evaluator's share is scaled away", {{"1", nullptr, true}, {"2", nullptr, false}}, 2, "1=100+"},
      {"no evaluator checked", {{"1", "40", false}, {"2", nullptr, false}}, 2, ""},
      {"ties round away from zero", {{"1", "12.25", true}, {"2", "87.75", true}}, 1, "1=12.3 2=87.8"},
      {"ties to whole numbers", {{"1", "2.5", true}, {"2", "97.5", true}}, 0, "1=3 2=98"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Attendee 8 is checked too but only responds, so that id must not turn up in any of the
    // expected weights.
    std::string weights, attendees = "<qn:attendees xmlns:qn=\"quarnel-node-2.2\">" + Attendee("8", "Res", true),
                         records = "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\">" + Record("8", Permissions({1301}));
    for (const TEvaluator& e : c.Evaluators) {
      // The weight element is written only when there is a weight; its absence is what makes the
      // evaluator an automatic one.
      if (e.Weight) weights += std::string("<eq:weight eventattendeeid=\"") + e.Id + "\" value=\"" + e.Weight + "\"/>";
      attendees += Attendee(e.Id, std::string("E") + e.Id, e.Checked);
      // A disabled evaluator still counts among those sharing the rest.
      records += Record(e.Id, Permissions({905}), {}, e.Checked ? "1" : "0");
    }
    // X has a reported question and Empty has none, which decides whether the evaluator step gives
    // the section any weights.
    const TXMLNode questionnaire = Questionnaire("<eq:section name=\"X\" number=\"1\"><eq:weights>" + weights +
                                                     "</eq:weights><eq:question questionid=\"1\" selected=\"true\"/></eq:section>"
                                                     "<eq:section name=\"Empty\" number=\"2\"/>",
                                                 c.Digits);
    ComputeEvaluatorWeights(questionnaire, LoadQuestionnaireXML(attendees + "</qn:attendees>"),
                            LoadQuestionnaireXML(records + "</qn:questionnaireattendees>"), c.Digits);
    const TXMLNode section = questionnaire.SelectSingleNode("eq:sections/eq:section[@name = 'X']");
    // Makes the case without checked evaluators meaningful: its empty text must come from an empty
    // element, not from a missing one.
    ASSERT_TRUE(section.SelectSingleNode("eq:effectiveweights"));
    EXPECT_EQ(EvaluatorWeights(section), c.Expected);
    EXPECT_FALSE(questionnaire.SelectSingleNode("eq:sections/eq:section[@name = 'Empty']/eq:effectiveweights"))
        << "a section without questions gets its weights from the section step";
  }
}

TEST_F(SurveyReports, SectionWeightsFollowCustomAndAutomaticWeightsOfTheReportedSections) {
  // One reported item worth 10 points, the building block of most cases; sections made only of it
  // have equal automatic sums.
  const std::string scored = "<eq:question selected=\"true\" canscore=\"1\" maxscore=\"10\"/>";
  struct TCase {
    const char* Name;
    std::string Sections;
    int Digits;
    std::string Expected;
  };
  // Worked example: X and Z claim 60 and 20, which leaves 20 for Y. Z has no reported question and
  // drops to 0, though its 20 still reduced what was left for Y. The remaining 60 and 20 are
  // scaled by 100/80 to 75 and 25. Several automatic sections split the rest by their item sums: 5
  // against 15 gives 25 and 75. With 70 and 50 claimed nothing is left to share, so C keeps its
  // plain item sum of 10.
  const TCase cases[] = {
      {"the worked example",
       "<eq:section name=\"X\" weight=\"60\">" + scored + "</eq:section>"
       "<eq:section name=\"Y\"><eq:question selected=\"true\" canscore=\"1\" maxscore=\"10\"/>"
       "<eq:question selected=\"true\" canautoscore=\"1\" maxscore=\"30\"/></eq:section>"
       "<eq:section name=\"Z\" weight=\"20\"><eq:question canscore=\"1\" maxscore=\"10\"/></eq:section>",
       2, "X=75 Y=25+ Z=0"},
      {"custom weight 0 counts for nothing",
       "<eq:section name=\"A\" weight=\"0\">" + scored + "</eq:section><eq:section name=\"B\">" + scored + "</eq:section>",
       2, "A=0 B=100+"},
      {"custom weights over a hundred leave automatic sums alone",
       "<eq:section name=\"A\" weight=\"70\">" + scored + "</eq:section><eq:section name=\"B\" weight=\"50\">" + scored +
           "</eq:section><eq:section name=\"C\">" + scored + "</eq:section>",
       2, "A=70 B=50 C=10+"},
      {"an item's weight before its maximum",
       "<eq:section name=\"A\"><eq:question selected=\"true\" canscore=\"1\" weight=\"5\" maxscore=\"10\"/></eq:section>"
       "<eq:section name=\"B\"><eq:question selected=\"true\" canscore=\"1\" maxscore=\"15\"/>"
       "<eq:question selected=\"true\" canscore=\"0\" maxscore=\"99\"/></eq:section>",
       2, "A=25+ B=75+"},
      {"thirds rounded to the digits",
       "<eq:section name=\"A\">" + scored + "</eq:section><eq:section name=\"B\">" + scored +
           "</eq:section><eq:section name=\"C\">" + scored + "</eq:section>",
       1, "A=33.3+ B=33.3+ C=33.3+"},
      {"a tie rounded away from zero",
       "<eq:section name=\"A\" weight=\"12.5\">" + scored + "</eq:section><eq:section name=\"B\" weight=\"87.5\">" + scored +
           "</eq:section>",
       0, "A=13 B=88"},
      {"custom weights under a hundred scaled up",
       "<eq:section name=\"A\" weight=\"30\">" + scored + "</eq:section><eq:section name=\"B\" weight=\"10\">" + scored +
           "</eq:section>",
       2, "A=75 B=25"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TXMLNode questionnaire = Questionnaire(c.Sections, c.Digits);
    // Needs no evaluator step before it: sections that have no effectiveweights element yet
    // receive one here.
    ComputeSectionWeights(questionnaire, c.Digits);
    EXPECT_EQ(SectionWeights(questionnaire), c.Expected);
  }
}

TEST_F(SurveyReports, WeightsThatAreNotNumbersRaise) {
  const std::string attendees = "<qn:attendees xmlns:qn=\"quarnel-node-2.2\">" + Attendee("1", "E", true) + "</qn:attendees>";
  const std::string records =
      "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\">" + Record("1", Permissions({905})) + "</qn:questionnaireattendees>";
  const TXMLNode badWeight = Questionnaire(
      "<eq:section name=\"A\"><eq:weights><eq:weight eventattendeeid=\"1\" value=\"ten\"/></eq:weights>"
      "<eq:question selected=\"true\"/></eq:section>");
  // The evaluator is checked and has the evaluating permission, so the text "ten" is really read
  // as a weight instead of being passed over.
  EXPECT_ANY_THROW(
      ComputeEvaluatorWeights(badWeight, LoadQuestionnaireXML(attendees), LoadQuestionnaireXML(records), 2));
  // The second section shows that an item's maximum is parsed even when its own weight takes
  // precedence over it.
  for (const char* sections :
       {"<eq:section name=\"A\" weight=\"heavy\"><eq:question selected=\"true\" canscore=\"1\" maxscore=\"1\"/></eq:section>",
        "<eq:section name=\"A\"><eq:question selected=\"true\" canscore=\"1\" weight=\"5\" maxscore=\"x\"/></eq:section>"}) {
    SCOPED_TRACE(sections);
    EXPECT_ANY_THROW(ComputeSectionWeights(Questionnaire(sections), 2));
  }
}

// ---- The report data ------------------------------------------------------------------------

TSurveyReportSource Source(const TXMLNode& survey, const TXMLNode& attendees, const TXMLNode& records,
                           std::initializer_list<const char*> checked) {
  // Copies handles, not documents. The marks set below therefore stay on the fixture's attendees,
  // and a second call on the same fixture adds to them, while its Checked list holds only the ids
  // of that call.
  TSurveyReportSource source{survey, attendees, records, {}};
  for (const char* id : checked) {
    // Checked keeps the order of the ids given, which the report data follow for both attendees
    // and answers.
    source.Checked.push_back(FindQuestionnaireAttendee(records, id));
    ProjectAttendee(attendees, id).SetAttribute("selected", "true");
  }
  return source;
}

struct TFixture {
  TXMLNode Survey, Attendees, Records;
};

// Two respondents (601 Ann, 602 Bob), two evaluators (500 Eva, 501 Max); a section with a text
// question, a numeric one, an unchecked and a deleted one and a table; a deleted section.
TFixture Fixture() {
  TFixture f;
  // Only evaluator 500 has a weight, 25, so 501 is left with the automatic 75. Question 4 and the
  // second section are selected as well as deleted, to show that deletion wins. Cell 51 has a name
  // made of two HTML paragraphs for the flattening test.
  f.Survey = LoadQuestionnaireXML(
      "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"7\" name=\"Report\" significantdigits=\"2\">"
      "<eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\" name=\"Report\"><eq:optionsets/><eq:sections>"
      "<eq:section name=\"Main\" number=\"1\" selected=\"true\">"
      "<eq:weights><eq:weight eventattendeeid=\"500\" value=\"25\"/></eq:weights>"
      "<eq:question questionid=\"1\" number=\"1.1\" type=\"longtext\" canscore=\"1\" maxscore=\"10\" selected=\"true\"/>"
      "<eq:question questionid=\"2\" number=\"1.2\" type=\"number\" canscore=\"0\" selected=\"true\"/>"
      "<eq:question questionid=\"3\" number=\"1.3\" type=\"smalltext\"/>"
      "<eq:question questionid=\"4\" number=\"1.4\" deleted=\"1\" selected=\"true\"/>"
      "<eq:table questionid=\"5\" number=\"1.5\" selected=\"true\"><eq:cells>"
      "<eq:cell questionid=\"51\" row=\"1\" col=\"1\" type=\"statement\"><eq:name><![CDATA[<p>Cost</p><p>per ton</p>]]></eq:name></eq:cell>"
      "<eq:cell questionid=\"52\" row=\"1\" col=\"2\" type=\"number\"/></eq:cells></eq:table>"
      "</eq:section>"
      "<eq:section name=\"Gone\" number=\"2\" deleted=\"1\"><eq:question questionid=\"9\" selected=\"true\"/></eq:section>"
      "</eq:sections></eq:questionnaire></qn:questionnaire>");
  // Nobody is selected here; Source or the model does the checking for each test.
  f.Attendees = LoadQuestionnaireXML(
      "<qn:attendees xmlns:qn=\"quarnel-node-2.2\">" + Attendee("500", "Eva", false) + Attendee("501", "Max", false) +
      Attendee("601", "Ann", false) + Attendee("602", "Bob", false) + "</qn:attendees>");
  const std::string eq = " xmlns:eq=\"quarnel-questionnaire-1.0\"";
  // Evaluator 500 scores both respondents, 501 only Ann, so Bob has a gap. Bob also answers only
  // question 2, which gives reports an unanswered question to deal with. Ann's answer to question
  // 3 belongs to a question nobody checked.
  f.Records = LoadQuestionnaireXML(
      "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\">" +
      Record("500", Permissions({905}),
             "<eq:evaluation" + eq + "><eq:question questionid=\"1\"><eq:evalscore eventattendeeid=\"601\" score=\"8\" "
             "comment=\"Good\"/><eq:evalscore eventattendeeid=\"602\" score=\"4\"/></eq:question></eq:evaluation>") +
      Record("501", Permissions({905}),
             "<eq:evaluation" + eq + "><eq:question questionid=\"1\"><eq:evalscore eventattendeeid=\"601\" score=\"6\"/>"
             "</eq:question></eq:evaluation>") +
      Record("601", Permissions({1301}),
             "<eq:response" + eq + "><eq:answer questionid=\"1\" text=\"Ann's text\" comment=\"note\"/>"
             "<eq:answer questionid=\"2\" text=\"3\" comment=\"approx\"/><eq:answer questionid=\"52\" text=\"7\"/>"
             "<eq:answer questionid=\"3\" text=\"unchecked\"/></eq:response>") +
      Record("602", Permissions({1301}), "<eq:response" + eq + "><eq:answer questionid=\"2\" text=\"5\"/></eq:response>") +
      "</qn:questionnaireattendees>");
  UnpackRecordDocuments(f.Records);
  return f;
}

// The fixture's survey unlocked for responses, with every right, every row and every node checked.
std::unique_ptr<TQuestionnaireResponseManagementModel> EveryRowChecked(const TFixture& f) {
  // The fixture is const, but its members are handles, so this does change its survey. A moment
  // long past means responses are already open when the model is built.
  f.Survey.SetAttribute("responseunlockdatetime", "2000-01-02T00:00:00");
  TSurveyResponseData data{f.Survey, f.Attendees, f.Records,
                           "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"7\"/>"};
  TQuestionnaireResponseManagementModel::TOptions options;
  // Both permission callbacks say yes to everything, so what a test sees missing is due to the
  // checks and never to rights.
  options.SubdomainPermission = [](int) { return true; };
  options.ObjectPermission = [](int, int) { return true; };
  auto model = std::make_unique<TQuestionnaireResponseManagementModel>(std::move(data), options);
  // Rows and nodes are checked separately; the report data are limited by both choices.
  model->CheckAllRows(true);
  model->CheckAllNodes(true);
  return model;
}

// "question: respondent(text|comment)[evaluator:score/comment ...]" per answer, in document order
// (a table's own answers follow its cells).
std::string Answers(const TXMLNode& root) {
  std::string text;
  for (const TXMLNode& answer : root.SelectNodes(".//eq:answer")) {
    if (!text.empty()) text += " ";
    // The question's id is taken from the parent element, so the text also proves that each answer
    // was placed under the right question or cell.
    text += answer.ParentNode().GetAttribute("questionid") + ":" + answer.GetAttribute("eventattendeeid") + "(" +
            answer.GetAttribute("text") + "|" + answer.GetAttribute("comment") + ")";
    for (const TXMLNode& score : answer.SelectNodes("eq:evalscore"))
      text += "[" + score.GetAttribute("eventattendeeid") + ":" + score.GetAttribute("score") + "/" +
              score.GetAttribute("comment") + "]";
  }
  return text;
}

TEST_F(SurveyReports, ReportDataHoldTheCheckedQuestionsAnswersScoresAndWeights) {
  struct TCase {
    const char* Name;
    std::initializer_list<const char*> Checked;
    bool IncludeAnswers;
    std::string Answers;
    std::string Weights;
  };
  // Respondents appear in check order under every question, so Bob precedes Ann. Someone without
  // an answer still gets an empty one, as in "1:602(|)". Without answers, Ann's text and all
  // answer comments go, yet the 3 and the 7 stay because they belong to number items. A table's
  // own answers come after those of its cells.
  const TCase cases[] = {
      {"Bob before Ann, both evaluators, with answers",
       {"602", "500", "601", "501"},
       true,
       "1:602(|)[500:4/] 1:601(Ann's text|note)[500:8/Good][501:6/] 2:602(5|) 2:601(3|approx) 51:602(|) 51:601(|) "
       "52:602(|) 52:601(7|) 5:602(|) 5:601(|)",
       "500=25 501=75+"},
      {"without answers the texts go but the numbers stay",
       {"601", "501"},
       false,
       "1:601(|)[501:6/] 2:601(3|) 51:601(|) 52:601(7|) 5:601(|)",
       "501=100+"},
      {"no evaluator checked", {"601"}, true, "1:601(Ann's text|note) 2:601(3|approx) 51:601(|) 52:601(7|) 5:601(|)", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Built anew for each case, as Source leaves its selected marks on the attendees.
    const TFixture f = Fixture();
    const TXMLNode root = BuildSurveyReportData(Source(f.Survey, f.Attendees, f.Records, c.Checked), c.IncludeAnswers, false);
    EXPECT_EQ(root.NodeName(), "eq:questionnaire");
    std::string numbers;
    // Only direct children of the section are listed, so the table appears as 1.5 and its cells do
    // not.
    for (const TXMLNode& item : root.SelectNodes("eq:sections/eq:section/*[@questionid]")) numbers += item.GetAttribute("number") + " ";
    EXPECT_EQ(numbers, "1.1 1.2 1.5 ") << "unchecked and deleted items go, and the deleted section";
    EXPECT_EQ(root.SelectNodes("eq:sections/eq:section").Length(), 1);
    EXPECT_EQ(Answers(root), c.Answers);
    const TXMLNode section = root.SelectSingleNode("eq:sections/eq:section");
    // 500 has 25 in the section, 501 the other 75; the only one checked gets all.
    EXPECT_EQ(EvaluatorWeights(section), c.Weights);
    // There is just one section left, and it takes the whole hundred.
    EXPECT_EQ(section.SelectSingleNode("eq:effectiveweights").GetAttribute("sectionweight"), "100");
    std::string attendees;
    for (const TXMLNode& a : root.SelectNodes("qn:attendees/qn:attendee")) attendees += a.GetAttribute("eventattendeeid") + " ";
    std::string expected;
    for (const char* id : c.Checked) expected += std::string(id) + " ";
    EXPECT_EQ(attendees, expected) << "the checked attendees in check order";
    // The report is built on a copy; answers or weights found in the survey itself would be
    // carried into the next report.
    EXPECT_TRUE(f.Survey.SelectNodes(".//eq:answer | .//eq:effectiveweights").Empty()) << "the survey stays as it was";
  }
}

TEST_F(SurveyReports, ExportsFlattenStatementsAndNameCollectedAttachments) {
  const TFixture f = Fixture();
  const TXMLNode response = f.Records.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = '601']/eq:response");
  const TXMLNode answer = response.SelectSingleNode("eq:answer[@questionid = '1']");
  for (const char* id : {"31", "32"}) {
    // An element has to come from the document it is inserted into, so the answer's own document
    // creates it.
    const TXMLNode attachment = answer.AppendChild(
        answer.OwnerDocument().CreateElement("eq:attachment", QuestionnaireEqNamespaceURI));
    attachment.SetAttribute("eventquestionnaireattachmentid", id);
    attachment.SetAttribute("fileid", "{ABC-" + std::string(id) + "}");
    // Both attachments get the same name, folder included, which forces the collecting step to cut
    // the folder off and to tell the two files apart.
    attachment.SetAttribute("filename", "C:\\docs\\plan.pdf");
  }
  const TSurveyReportSource source = Source(f.Survey, f.Attendees, f.Records, {"601"});
  // Exporting takes two builds. The first shows which attachments the report contains, collecting
  // gives these their unique names, and the second build receives the collection to write the
  // names next to the answers.
  const TXMLNode collected = CollectReportAttachments(BuildSurveyReportData(source, true, false), source.Checked);
  std::string names;
  for (const TXMLNode& a : collected.SelectNodes("eq:attachment")) names += a.GetAttribute("filename") + " ";
  // The first file keeps its plain name and only the repeated one gets a prefix.
  EXPECT_EQ(names, "plan.pdf 2-plan.pdf ");

  const TXMLNode root = BuildSurveyReportData(source, true, true, collected);
  EXPECT_EQ(root.SelectSingleNode(".//eq:cell[@questionid = '51']/eq:name").Text(), HtmlToSingleLine("<p>Cost</p><p>per ton</p>"));
  std::string exported;
  // The answers must name the files exactly as the archive will, or links in the exported sheet
  // would lead nowhere.
  for (const TXMLNode& a : root.SelectNodes(".//eq:answer/eq:attachment")) exported += a.GetAttribute("exportfilename") + " ";
  EXPECT_EQ(exported, "plan.pdf 2-plan.pdf ");
  EXPECT_EQ(BuildSurveyReportData(source, true, false).SelectSingleNode(".//eq:cell[@questionid = '51']/eq:name").Text(),
            "<p>Cost</p><p>per ton</p>")
      << "only exports flatten";

  const TXMLNode request = LoadQuestionnaireXML(ReportArchiveRequest("<root/>", "Report", 2, collected));
  EXPECT_EQ(request.GetAttribute("name"), "Report");
  EXPECT_EQ(request.GetAttribute("protocol"), "2");
  ASSERT_TRUE(request.SelectSingleNode("qn:excelfile"));
  // The sheet is XML inside XML; as a CDATA section it reaches the receiver as one text instead of
  // becoming part of the request.
  EXPECT_EQ(request.SelectSingleNode("qn:excelfile").FirstChild().NodeType(), NODE_CDATA_SECTION);
  EXPECT_EQ(request.SelectSingleNode("qn:excelfile").Text(), "<root/>");
  std::string files;
  for (const TXMLNode& file : request.SelectNodes("qn:file"))
    files += file.GetAttribute("attachmentid") + ":" + file.GetAttribute("fileid") + ":" + file.GetAttribute("filename") + ":" +
             file.GetAttribute("isquestionnaireattachment") + " ";
  // The braces around the file ids are gone here: "{ABC-31}" is sent as "ABC-31".
  EXPECT_EQ(files, "31:ABC-31:plan.pdf:true 32:ABC-32:2-plan.pdf:true ");
}

TEST_F(SurveyReports, InstalledReportSheetsShowTheWeightedScores) {
  const TFixture f = Fixture();
  // This report is built without answer texts, in line with the IncludeAnswers flag checked for
  // the first report below.
  const TXMLNode root = BuildSurveyReportData(Source(f.Survey, f.Attendees, f.Records, {"601", "602", "500", "501"}), false, false);
  TReportParameters parameters;
  parameters.SignificantDigits = 2;
  parameters.TotalScore = 50;
  // A comma instead of a point makes it visible that the sheet uses the parameter: the 32.5 points
  // must come out as "32,5".
  parameters.DecimalSeparator = ",";
  const std::vector<TResponseReport> reports = ResponseReports(LoadXML(ReadDataFile(SourceDir() + "/data/xsl.ini", false)));
  // Fatal, because both entries are accessed by index from here on.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].Name, "Weighted Scores");
  EXPECT_FALSE(reports[0].IncludeAnswers);
  EXPECT_TRUE(reports[1].IncludeAnswers);
  // Ann: 500 gave 8 at 25 %, 501 gave 6 at 75 %: 6.5 of 10, 65 % of the only scored item; 32.5 of 50.
  const std::string scores = TransformReport(GetStylesheet(reports[0].StyleSheet), root, parameters);
  EXPECT_NE(scores.find("65%"), std::string::npos) << scores;
  EXPECT_NE(scores.find("32,5"), std::string::npos) << scores;
  // Bob: 4 at 25 %: 1 of 10; 5 of 50.
  EXPECT_NE(scores.find(">5<"), std::string::npos) << scores;
  EXPECT_EQ(scores.find("gr:graph"), std::string::npos) << "no chart without a folder for it";
  // The chart depends on this parameter alone: the same data and the same sheet now produce the
  // graph element.
  parameters.GraphImagesPath = "/tmp/graphs/";
  EXPECT_NE(TransformReport(GetStylesheet(reports[0].StyleSheet), root, parameters).find("gr:graph"), std::string::npos);

  const std::string responses = TransformReport(
      GetStylesheet(reports[1].StyleSheet),
      BuildSurveyReportData(Source(f.Survey, f.Attendees, f.Records, {"601", "500"}), true, false), parameters);
  // The first text comes from a respondent's answer, the "Good" below from an evaluator's comment,
  // so the sheet shows both sides.
  EXPECT_NE(responses.find("Ann's text"), std::string::npos) << responses;
  EXPECT_NE(responses.find("Good"), std::string::npos);
}

// ---- Custom reports -------------------------------------------------------------------------

TEST_F(SurveyReports, TablesBecomeQuestionsOfTheirOwnAndOfEachCell) {
  // Table 3 has the same type in all cells, once given as form instead of type, while table 4
  // mixes two. Question 2 is disabled and the second section deleted, and neither should reach the
  // reports.
  const TXMLNode survey = LoadQuestionnaireXML(
      "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\"><eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\">"
      "<eq:optionsets/><eq:sections><eq:section number=\"1\" name=\"S\">"
      "<eq:question questionid=\"1\" number=\"1.1\" form=\"radio\"><eq:name><![CDATA[<p>Pick <b>one</b></p>]]></eq:name></eq:question>"
      "<eq:question questionid=\"2\" number=\"1.2\" enabled=\"0\"/>"
      "<eq:table questionid=\"3\" number=\"1.3\" name=\"Prices\" weight=\"5\"><eq:rows><eq:row text=\"Steel\"/><eq:row text=\"Iron\"/></eq:rows>"
      "<eq:columns><eq:column text=\"Now\"/><eq:column text=\"Later\"/></eq:columns><eq:cells>"
      "<eq:cell questionid=\"31\" row=\"1\" col=\"1\" type=\"smalltext\"/><eq:cell questionid=\"32\" row=\"1\" col=\"2\" type=\"smalltext\"/>"
      "<eq:cell questionid=\"33\" row=\"2\" col=\"1\" type=\"smalltext\" required=\"1\"/><eq:cell questionid=\"34\" row=\"2\" col=\"2\" form=\"smalltext\"/>"
      "</eq:cells></eq:table>"
      "<eq:table questionid=\"4\" number=\"1.4\" name=\"Mixed\"><eq:cells><eq:cell questionid=\"41\" row=\"1\" col=\"1\" type=\"smalltext\"/>"
      "<eq:cell questionid=\"42\" row=\"1\" col=\"3\" type=\"number\"/></eq:cells></eq:table>"
      "</eq:section><eq:section number=\"2\" deleted=\"1\"/></eq:sections></eq:questionnaire></qn:questionnaire>");
  const TXMLNode prepared = PrepareSurveyForReports(survey);
  const TXMLNode section = QuestionnaireRoot(prepared).SelectSingleNode("eq:sections/eq:section");
  std::vector<std::string> questions;
  for (const TXMLNode& q : section.SelectNodes("eq:question"))
    questions.push_back(q.GetAttribute("number") + "|" + q.GetAttribute("name") + "|" + q.GetAttribute("type") + "|" +
                        q.GetAttribute("questionid") + "|" + q.GetAttribute("sectionnumber") + "|" + q.GetAttribute("weight"));
  // Cell numbers join a letter for the column to the row's number: row 1, column 2 is B1, and row
  // 1, column 3 is C1. The name in brackets gives the column's text first, then the row's, and
  // stays blank where the table has none. A table takes its cells' type if they share one,
  // otherwise a caption for varied types. Each cell question also inherits the table's weight.
  EXPECT_EQ(questions, (std::vector<std::string>{
                           "1.1|Pick one|radio|1|1|",
                           "1.3|Prices|smalltext|3|1|5",
                           "1.3.A1|Prices (Now, Steel)|smalltext|31|1|5",
                           "1.3.B1|Prices (Later, Steel)|smalltext|32|1|5",
                           "1.3.A2|Prices (Now, Iron)|smalltext|33|1|5",
                           "1.3.B2|Prices (Later, Iron)|smalltext|34|1|5",
                           "1.4|Mixed|" + Translate(ReportsNamespace, SVariedTypeCaption) + "|4|1|",
                           "1.4.A1|Mixed (, )|smalltext|41|1|",
                           "1.4.C1|Mixed (, )|number|42|1|",
                       }));
  EXPECT_FALSE(section.SelectSingleNode("eq:question/eq:name")) << "the names are plain attributes";
  const TXMLNode table = section.SelectSingleNode("eq:table[@questionid = '3']");
  ASSERT_TRUE(table) << "the table stays after its questions";
  // One required cell, 33, makes the whole table required; table 4 has none and gets an explicit 0
  // instead of no attribute.
  EXPECT_EQ(table.GetAttribute("required"), "1");
  EXPECT_EQ(section.SelectSingleNode("eq:table[@questionid = '4']").GetAttribute("required"), "0");
  // The cell carries both ids, so a row made from it can be joined to the table's question and to
  // the question made from the cell.
  EXPECT_EQ(table.SelectSingleNode("eq:cells/eq:cell[@questionid = '33']").GetAttribute("tablequestionid"), "3");
  EXPECT_EQ(table.SelectSingleNode("eq:cells/eq:cell[@questionid = '33']").GetAttribute("cellquestionid"), "33");
  // Cell 34 is not required itself; the 1 reaches it by way of the table, which took it from cell
  // 33.
  EXPECT_EQ(section.SelectSingleNode("eq:question[@questionid = '34']").GetAttribute("required"), "1")
      << "a cell question starts from the table's attributes";
  EXPECT_EQ(section.SelectSingleNode("eq:question[@questionid = '34']").GetAttribute("form"), "smalltext");
  EXPECT_EQ(QuestionnaireRoot(prepared).SelectNodes("eq:sections/eq:section").Length(), 1);
  EXPECT_EQ(section.GetAttribute("sectionnumber"), "1");
}

TEST_F(SurveyReports, RecordsBecomeRowsWithOptionNamesAndScoresOfTheirOwn) {
  // Three options are defined; the answers below also refer to a number 9 that is not among them.
  const TXMLNode survey = LoadQuestionnaireXML(
      "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\"><eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\">"
      "<eq:optionsets><eq:optionset optionsetid=\"4\"><eq:option optionid=\"1\" name=\"Gloves\"/><eq:option optionid=\"2\" name=\"Helmet\"/>"
      "<eq:option optionid=\"3\" name=\"Boots\"/></eq:optionset></eq:optionsets><eq:sections><eq:section number=\"1\">"
      "<eq:question questionid=\"1\" form=\"check\" optionsetid=\"4\"/></eq:section></eq:sections></eq:questionnaire></qn:questionnaire>");
  // Each evaluation and response declares the eq prefix itself, since the root around them
  // declares only qn.
  const std::string eq = " xmlns:eq=\"quarnel-questionnaire-1.0\"";
  const std::string records =
      "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:questionnaireattendee eventattendeeid=\"500\"><eq:evaluation" + eq + "><eq:question questionid=\"1\">"
      "<eq:evalscore eventattendeeid=\"601\" score=\"3\"/></eq:question></eq:evaluation></qn:questionnaireattendee>"
      "<qn:questionnaireattendee eventattendeeid=\"501\"><eq:evaluation" + eq + "><eq:question questionid=\"1\">"
      "<eq:evalscore eventattendeeid=\"601\" score=\"5\"/></eq:question></eq:evaluation></qn:questionnaireattendee>"
      "<qn:questionnaireattendee eventattendeeid=\"601\"><eq:response" + eq + "><eq:answer questionid=\"1\">"
      "<eq:value optionid=\"3\"/><eq:value optionid=\"9\"/><eq:value optionid=\"1\"/><eq:attachment filename=\"a.pdf\"/></eq:answer>"
      "<eq:answer questionid=\"1\" text=\"kept\"><eq:value optionid=\"9\"/></eq:answer></eq:response></qn:questionnaireattendee>"
      "</qn:questionnaireattendees>";
  const TXMLNode prepared = PrepareRecordsForReports(records, survey);
  const TXMLNode first = prepared.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = '500']");
  const TXMLNode second = prepared.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = '501']");
  // The two evaluators are treated differently, so each is checked on its own before the loop
  // looks at what they have in common.
  EXPECT_FALSE(first.SelectSingleNode("eq:evaluation")) << "the first evaluation goes";
  ASSERT_TRUE(second.SelectSingleNode("eq:evaluation")) << "later ones stay, without their scores";
  EXPECT_FALSE(second.SelectSingleNode("eq:evaluation//eq:evalscore"));
  // A question left inside an evaluation is marked with its evaluator, which tells it apart from
  // the survey's own questions.
  EXPECT_EQ(second.SelectSingleNode("eq:evaluation/eq:question").GetAttribute("eventattendeeid"), "501");
  for (const auto& [record, score] : {std::pair{first, "3"}, std::pair{second, "5"}}) {
    // The scores move out of the evaluation into an element of their own, so they outlast the
    // removal of the first evaluation. Each must then carry what its position used to tell: the
    // evaluator and the question.
    const TXMLNode moved = record.SelectSingleNode("qn:evaluationquestions/eq:evalscore");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved.GetAttribute("score"), score);
    EXPECT_EQ(moved.GetAttribute("evaluatorid"), record.GetAttribute("eventattendeeid"));
    EXPECT_EQ(moved.GetAttribute("questionid"), "1");
    EXPECT_EQ(moved.GetAttribute("eventattendeeid"), "601") << "the respondent stays";
  }
  const TXMLNodeList answers = prepared.SelectNodes(".//eq:answer");
  ASSERT_EQ(answers.Length(), 2);
  // Names follow the order in which the values were given, 3 before 1, and not the order of the
  // option set. The unknown 9 between them is skipped without leaving an empty entry.
  EXPECT_EQ(answers[0].GetAttribute("text"), "Boots; Gloves");
  EXPECT_EQ(answers[0].GetAttribute("eventattendeeid"), "601");
  EXPECT_EQ(answers[1].GetAttribute("text"), "kept") << "no option found, nothing written";
  const TXMLNode attachment = answers[0].SelectSingleNode("eq:attachment");
  // The attachment repeats the respondent and the question, so it can become a row of its own
  // without its parent answer.
  EXPECT_EQ(attachment.GetAttribute("eventattendeeid") + "/" + attachment.GetAttribute("questionid"), "601/1");
  // The answer's own text declares the prefix, so it can be parsed apart from the document around
  // it.
  EXPECT_NE(answers[0].Xml().find("xmlns:eq=\"quarnel-questionnaire-1.0\""), std::string::npos);
}

// A data folder holding the installation's table definitions, the report windows' stand-ins.
class SurveyCustomReports : public SurveyReports {
protected:
  void SetUp() override {
    // The base set-up comes first and its tear-down last, so the world and the style sheet folder
    // are in place for all that follows.
    SurveyReports::SetUp();
    FSavedDebugXml = GDebugXml;
    FSavedDataFolder = GDataFolder;
    GDebugXml = true;
    // Every test writes to a folder of its own, which TearDown deletes together with any database
    // made in it.
    FFolder = MakePrivateTempSubfolder("surveyreport-");
    GDataFolder = FFolder;
    // Folder and file name are joined without a separator, so FFolder has to end in one; the same
    // holds for the database path in the export test.
    fs::copy_file(SourceDir() + "/data/tabledefinitions.ini", FFolder + TableDefinitionsFileName);
    TCustomReportsUI ui;
    // Notes which root was asked for and then answers like a user who cancels, so a run ends at
    // the picker.
    ui.PickTemplate = [this](int root, std::string&) {
      Roots.push_back(root);
      return false;
    };
    ui.ShowWait = [](const std::string&, const std::string&) {};
    ui.HideWait = [] {};
    // Hands over the path a test put into Chosen; as long as that is empty, the dialog counts as
    // cancelled.
    ui.ChooseFile = [this](TFileDialogRequest& request) {
      request.FileName = Chosen;
      return !Chosen.empty();
    };
    SetCustomReportsUI(std::move(ui));
  }
  void TearDown() override {
    // The callbacks hold a pointer to this fixture, so they have to be gone before it is
    // destroyed.
    SetCustomReportsUI({});
    GDebugXml = FSavedDebugXml;
    GDataFolder = FSavedDataFolder;
    std::error_code ignored;
    // The form with an error code does not throw, so a file that cannot be deleted does not fail
    // the test or skip the base tear-down.
    fs::remove_all(FFolder, ignored);
    SurveyReports::TearDown();
  }
  // What Python's sqlite3 prints for the query, rows on lines, columns separated by "|".
  static std::string Query(const std::string& database, const std::string& sql) {
    // Both arguments go through the shell: the path may contain no single quote, and the query no
    // double quote, dollar sign or backtick. Reading with a separate SQLite client shows that the
    // file is a regular database. Error output is merged in, so a failed query shows its message
    // in the comparison.
    const std::string command = "python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
                                "print('\\n'.join('|'.join('' if v is None else str(v) for v in r) for r in c.execute(sys.argv[2])))\" '" +
                                database + "' \"" + sql + "\" 2>&1";
    std::string out;
    // If the command cannot be started the result stays empty, which no expected value matches.
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
      pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::vector<int> Roots;
  std::string Chosen;
  bool FSavedDebugXml = false;
  std::string FSavedDataFolder, FFolder;
};

TEST_F(SurveyCustomReports, TheSurveysReportDatabaseHoldsItsQuestionsAnswersAndScores) {
  const TFixture f = Fixture();
  std::string recordsText = "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"7\">";
  // The table data take the records as text, so they are put together again under a root that
  // names the survey's id; the fixture's own root has none.
  for (const TXMLNode& record : f.Records.SelectNodes("qn:questionnaireattendee")) recordsText += record.Xml();
  recordsText += "</qn:questionnaireattendees>";
  const std::string data = SurveyTableData(f.Survey, f.Attendees, recordsText);
  Chosen = FFolder + "survey.dat";
  // The builder comes from the built report library, so this covers the real path from XML to a
  // database file.
  ASSERT_TRUE(ExportSurveyReportDatabase(*CreateEventCustomReportsBuilder(BuiltPath("Tabulary")), data));
  ASSERT_TRUE(fs::exists(Chosen));
  EXPECT_EQ(Query(Chosen, "select eventquestionnaireid, name from Questionnaire"), "7|Report");
  // The filter leaves out rows that belong to an attendee, such as the questions of a later
  // evaluation, which PrepareRecordsForReports marks with one. The deleted question 1.4 is
  // missing, but 1.3 is present: the database follows the survey and not what is checked for a
  // report.
  EXPECT_EQ(Query(Chosen, "select number, type, sectionnumber from Question where eventattendeeid is null order by questionid"),
            "1.1|longtext|1\n1.2|number|1\n1.3|smalltext|1\n1.5|" + Translate(ReportsNamespace, SVariedTypeCaption) +
                "|1\n1.5.A1|statement|1\n1.5.B1|number|1");
  // The answer to question 3 is included for the same reason. Bob has a single row, as no empty
  // answers are added here.
  EXPECT_EQ(Query(Chosen, "select questionid, eventattendeeid, text from Answer order by eventattendeeid, questionid"),
            "1|601|Ann's text\n2|601|3\n3|601|unchecked\n52|601|7\n2|602|5");
  // The scores are stored as real numbers, so 8 is printed as 8.0. All three appear, including
  // those of evaluator 500, whose evaluation element was removed during preparation.
  EXPECT_EQ(Query(Chosen, "select evaluatorid, eventattendeeid, score from EvaluationScore order by evaluatorid, eventattendeeid"),
            "500|601|8.0\n500|602|4.0\n501|601|6.0");
  EXPECT_EQ(Query(Chosen, "select tablequestionid, cellquestionid, cellrow, cellcol from TableCell order by cellquestionid"),
            "5|51|1|1\n5|52|1|2");
  EXPECT_EQ(Query(Chosen, "select count(*) from Attendee"), "4");
  EXPECT_EQ(Query(Chosen, "select eventattendeeid, publishtypeid from QuestionnaireAttendee order by eventattendeeid"),
            "500|2\n501|2\n601|2\n602|2");

  // Running a report builds the database and asks for a template of the survey root; cancelling
  // the picker ends it without a message.
  EXPECT_FALSE(RunSurveyCustomReport(*CreateEventCustomReportsBuilder(BuiltPath("Tabulary")), data));
  // Comparing the whole list also proves that the picker was opened once only, and not during the
  // export before.
  EXPECT_EQ(Roots, std::vector<int>{CustomReportTemplateRoot(QuestionnaireReportContext)});
}

TEST_F(SurveyCustomReports, AFailedBuildSaysSoInTheSurveysWords) {
  try {
    // The library path leads nowhere, so the build cannot start. Creating the builder stands
    // inside the try as well, so the test holds whichever of the two calls raises the error.
    RunSurveyCustomReport(*CreateEventCustomReportsBuilder("/nonexistent-folder/libTabulary.so"),
                          "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\"/>");
    // Reached only if nothing was thrown; without it, a build that silently did nothing would
    // pass.
    FAIL() << "no error";
  } catch (const EQuarnelError& error) {
    // The whole message must be the survey's translated one, so no detail of the library's own
    // failure may be added to it.
    EXPECT_EQ(std::string(error.what()), Translate(ReportsNamespace, SCustomReportFailMessage));
  }
}

}  // namespace

namespace {

TEST_F(SurveyReports, ResponseManagementKeepsItsReportDataUntilAChangeOrAnotherFlag) {
  const TFixture f = Fixture();
  const auto held = EveryRowChecked(f);
  TQuestionnaireResponseManagementModel& model = *held;
  // Two respondents and two evaluators; the toggle further down has to change this number.
  ASSERT_EQ(model.Checked().size(), 4u);
  const TXMLNode first = model.ReportData(true, false);
  // The comparison asks for the same node, not for equal content, so a rebuilt document would fail
  // it.
  EXPECT_TRUE(model.ReportData(true, false) == first) << "kept for the same flag";
  const TXMLNode without = model.ReportData(false, false);
  EXPECT_FALSE(without == first) << "built again for the other flag";
  EXPECT_FALSE(model.ReportData(false, true) == without) << "an export always builds anew";
  // An ordinary report again and not an export, so that there are held data for the toggle to
  // drop.
  const TXMLNode exported = model.ReportData(true, false);
  EXPECT_TRUE(model.HasReportData());
  // A changed choice of attendees makes the held data wrong, so they are dropped at once and built
  // again only on the next request.
  model.ToggleRow(0);
  EXPECT_FALSE(model.HasReportData()) << "a change of the checks drops them";
  EXPECT_FALSE(model.ReportData(true, false) == exported);
  // Compared with the model's own count, so the rebuilt data must reflect the toggle whichever
  // attendee row 0 is.
  EXPECT_EQ(model.ReportData(true, false).SelectNodes("qn:attendees/qn:attendee").Length(),
            static_cast<int>(model.Checked().size()));
}

// The survey data workbook as a spreadsheet program reads it (openpyxl, apart from our reader):
// question texts are the text of their HTML, and numbers like "1.10" stay text as written.
TEST_F(SurveyReports, TheDataWorkbookHoldsQuestionTextsAndNumbersAsText) {
  const TFixture f = Fixture();
  // The question gets an HTML name with a tag and an entity. Set as text, the markup is stored
  // literally, and turning it into plain text is left to the report.
  const TXMLNode first = f.Survey.SelectSingleNode("eq:questionnaire/eq:sections/eq:section/eq:question[@questionid = '1']");
  first.AppendChild(f.Survey.OwnerDocument().CreateElement("eq:name", QuestionnaireEqNamespaceURI))
      .SetText("<p>Describe your <b>steel</b> &amp; pipes</p>");
  // Written to a numeric cell, "1.10" would come back as 1.1 and be confused with the first
  // question. The survey is changed before the model is built from it.
  f.Survey.SelectSingleNode("eq:questionnaire/eq:sections/eq:section/eq:question[@questionid = '2']").SetAttribute("number", "1.10");
  const auto held = EveryRowChecked(f);
  TQuestionnaireResponseManagementModel& model = *held;
  // The style sheet yields only an XML description of the workbook; WriteReportWorkbook then makes
  // the actual file from it.
  const std::string description =
      model.BuildReport(GetStylesheet(GXslRootFolder + AnswerComparisonExcelStylesheet), true, true, TReportParameters{});
  const fs::path file = sheettest::ScratchFolder() / "survey-data.xlsx";
  WriteReportWorkbook(description, file.string());
  const auto dump = sheettest::DumpWorkbook(file);
  EXPECT_EQ(sheettest::Get(dump, "0.name"), "Answers");
  struct TCase {
    const char* Cell;
    const char* Read;
  };
  // Each dumped cell reads "type|value", so the check covers the type as well: "text|1.10" fails
  // if the cell became a number.
  for (const TCase& c : {TCase{"0.cells.A3", "text|1.1"}, TCase{"0.cells.B3", "text|Describe your steel & pipes"},
                         TCase{"0.cells.A4", "text|1.10"}, TCase{"1.cells.A2", "text|1.1"}})
    EXPECT_EQ(sheettest::Get(dump, c.Cell), c.Read) << c.Cell;
  // A numeric question's answers and the scores stay numbers.
  EXPECT_EQ(sheettest::Get(dump, "1.cells.D2").rfind("number|", 0), 0u) << sheettest::Get(dump, "1.cells.D2");
}

}  // namespace
