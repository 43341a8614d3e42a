// The drop check of the sample's surveys. The survey module has no data objects: its windows read
// the survey, the template and the attendee records straight from their elements. So every
// attribute the stand-in sends for them is listed here with the source that reads it, and that
// source must name it; an attribute read by nothing is a finding, listed apart.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using SampleQuestionnaireReaders = projects_test::TDataObjectTest;

// Every "element/@attribute" below the node, the element by its qualified name.
void Collect(const TXMLNode& element, std::set<std::string>& sent) {
  // The set keeps each pair of element and attribute once, however many elements carry it, so one
  // entry in the list covers every occurrence.
  for (const TXMLNode& attribute : element.Attributes()) {
    const std::string name = attribute.NodeName();
    // Namespace declarations appear among the attributes but carry no survey data. Both forms are
    // skipped, the plain one and those with a prefix, where rfind with position 0 tests only the
    // start of the name.
    if (name != "xmlns" && name.rfind("xmlns:", 0) != 0) sent.insert(element.NodeName() + "/@" + name);
  }
  // The walk goes down through child elements only. Text and other nodes have no attributes to
  // report.
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) Collect(child, sent);
}

// Reads a file of the source tree as it is, byte for byte. A file that cannot be opened gives an
// empty text, which the test below reports with the path.
std::string Source(const std::string& path) {
  std::ifstream in(SourceDir() + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The paths are relative to the root of the source tree. When a source is renamed or split, its
// path has to change here, or the entries that point to it fail.
constexpr const char* Document = "client/questionnaires/UnitQuestionnaireDocument.cpp";
constexpr const char* Editor = "client/questionnaires/UnitQuestionnaireEditor.cpp";
constexpr const char* Questions = "client/questionnaires/UnitQuestionnaireMultipleQuestions.cpp";
constexpr const char* Tree = "client/questionnaires/UnitQuestionnaireSurveyTree.cpp";
constexpr const char* Weights = "client/questionnaires/UnitQuestionnaireWeights.cpp";
constexpr const char* OptionSets = "client/questionnaires/UnitQuestionnaireOptionSets.cpp";
constexpr const char* Panel = "client/questionnaires/UnitQuestionnairePanel.cpp";
constexpr const char* Requests = "client/questionnaires/UnitQuestionnaireRequests.cpp";
constexpr const char* Commands = "client/shell/UnitQuestionnaireCommandEntryPoints.cpp";
// The two style sheets name an attribute with an @ in front, not in quotes, which is why the check
// accepts both forms.
constexpr const char* Page = "xslroot/en/questionnaire/questionnaire.xsl";
constexpr const char* NodePage = "xslroot/en/default/questionnaire.xsl";
constexpr const char* Permissions = "client/core/UnitQuarnelPermissions.cpp";
constexpr const char* Tables = "client/questionnaires/UnitQuestionnaireTables.cpp";
constexpr const char* ScoreRanges = "client/questionnaires/UnitQuestionnaireScoreRanges.cpp";
constexpr const char* Responses = "client/questionnaires/UnitQuestionnaireResponseEditor.cpp";
constexpr const char* Evaluator = "client/questionnaires/UnitQuestionnaireEvaluator.cpp";
constexpr const char* Properties = "client/questionnaires/UnitQuestionnaireProperties.cpp";

// Who reads each attribute the sample sends.
const std::map<std::string, const char*> Readers = {
    {"qn:questionnaire/@eventquestionnaireid", Editor},
    {"qn:questionnaire/@internaleventid", Commands},
    {"qn:questionnaire/@publishtypeid", Editor},
    {"qn:questionnaire/@name", Editor},
    {"qn:questionnaire/@significantdigits", Document},
    {"qn:questionnaire/@duedatetime", NodePage},
    {"qn:questionnairetemplate/@eventquestionnairetemplateid", Editor},
    {"qn:questionnairetemplate/@name", Editor},
    {"eq:questionnaire/@name", Document},
    {"eq:optionset/@optionsetid", OptionSets},
    {"eq:optionset/@name", OptionSets},
    {"eq:option/@optionid", OptionSets},
    {"eq:option/@name", OptionSets},
    {"eq:option/@defaultscore", OptionSets},
    {"eq:option/@deleted", Document},
    {"eq:section/@name", Tree},
    {"eq:section/@number", Document},
    {"eq:section/@private", Document},
    {"eq:section/@weight", Weights},
    {"eq:question/@questionid", Document},
    {"eq:question/@number", Document},
    {"eq:question/@type", Tree},
    {"eq:question/@optionsetid", Questions},
    {"eq:question/@form", Questions},
    {"eq:question/@required", Tree},
    {"eq:question/@canscore", Tree},
    {"eq:question/@canautoscore", Tree},
    {"eq:question/@maxlength", Questions},
    {"eq:question/@private", Document},
    {"eq:question/@weight", Weights},
    {"eq:question/@maxscore", Weights},
    {"eq:question/@minvalue", Questions},
    {"eq:question/@significantdigits", Questions},
    {"eq:question/@units", Questions},
    {"eq:question/@deleted", Document},
    {"eq:question/@enabled", Document},
    {"eq:question/@parentquestionid", Document},
    {"eq:question/@allowattachments", Questions},
    {"eq:question/@showinresponsesreporting", Panel},
    {"eq:score/@optionid", OptionSets},
    {"eq:score/@score", OptionSets},
    {"eq:table/@questionid", Document},
    {"eq:table/@number", Document},
    {"eq:table/@canscore", Tree},
    {"eq:table/@canautoscore", Tree},
    {"eq:table/@rowheaders", Tables},
    {"eq:table/@columnheaders", Tables},
    {"eq:table/@rowheaderwidth", Tables},
    {"eq:row/@text", Page},
    {"eq:column/@text", Page},
    {"eq:column/@width", Tables},
    {"eq:cell/@row", Tables},
    {"eq:cell/@col", Tables},
    {"eq:cell/@questionid", Document},
    {"eq:cell/@type", Tree},
    {"eq:cell/@significantdigits", Panel},
    {"eq:cell/@minvalue", Panel},
    {"eq:cell/@maxvalue", Panel},
    {"eq:cell/@canscore", Panel},
    {"eq:cell/@canautoscore", Panel},
    {"eq:cell/@maxscore", Panel},
    {"eq:scorerange/@id", ScoreRanges},
    {"eq:scorerange/@min", ScoreRanges},
    {"eq:scorerange/@max", ScoreRanges},
    {"eq:scorerange/@score", ScoreRanges},
    {"eq:scorerange/@adjustminup", ScoreRanges},
    {"qn:questionnaireattendees/@eventquestionnaireid", Requests},
    {"qn:questionnaireattendee/@eventattendeeid", Document},
    {"qn:questionnaireattendee/@isenabled", Document},
    {"qn:questionnaireattendee/@publishtypeid", Document},
    {"qn:permissions/@permissionroleid", Permissions},
    {"qn:questionnaireattendee/@eventquestionnaireattendeeid", Responses},
    {"qn:questionnaireattendee/@revision", Responses},
    {"qn:questionnaireattendee/@revisiondatetime", Responses},
    {"qn:questionnaire/@description", Properties},
    {"qn:questionnaire/@eventquestionnairetemplateid", Properties},
    {"qn:questionnaire/@evaluatorduedatetime", Evaluator},
    {"qn:questionnaire/@forceevaluatorduedatetime", Evaluator},
    {"qn:questionnaire/@responseunlockdatetime", Evaluator},
    {"qn:questionnaireattendee/@respondentid", Evaluator},
    {"qn:questionnaireattendee/@isowner", Properties},
};

// Sent, and read by nothing yet: what builds on them is still to come.
const std::map<std::string, std::string> ReadByNothing = {
};

// The check runs in both directions. Each attribute sent must have a source that names it, and
// each entry in the lists must still be sent. So adding an attribute to the sample calls for a new
// entry, and removing one calls for taking its entry out.
TEST_F(SampleQuestionnaireReaders, EveryAttributeOfTheSampleSurveysHasItsReader) {
  permission_test::TSignedInWorld world;
  std::set<std::string> sent;
  // The survey, its template and its attendees go into one set, since they share element names and
  // one list of readers covers them all.
  Collect(RequestQuestionnaire(*GQuarnelServer, "5"), sent);
  Collect(RequestQuestionnaireTemplate(*GQuarnelServer, "9001"), sent);
  Collect(RequestQuestionnaireAttendees(*GQuarnelServer, "5"), sent);
  // A near-empty answer stops the test here, before it reports a failure for almost every entry in
  // the list.
  ASSERT_GT(sent.size(), 20u);

  // Holds the text of each source by its path, so a file that reads many attributes is loaded only
  // once.
  std::map<std::string, std::string> sources;
  for (const std::string& field : sent) {
    const auto reader = Readers.find(field);
    if (reader == Readers.end()) {
      // An attribute without a reader passes only if it is listed as read by nothing. That list is
      // empty at present, so each unlisted attribute fails here. The loop then goes on and reports
      // the others too.
      EXPECT_EQ(ReadByNothing.count(field), 1u) << field << " is sent, and nothing reads it";
      continue;
    }
    // The reader names the attribute: in code as a quoted name, in a style sheet after an @.
    const std::string attribute = field.substr(field.find("/@") + 2);
    // The lookup adds an empty text for a path not met before, and the reference lets the next
    // line fill that same entry.
    std::string& text = sources[reader->second];
    if (text.empty()) text = Source(reader->second);
    // Without its text every attribute of this source would seem unread, so the test stops with
    // the path as the reason.
    ASSERT_FALSE(text.empty()) << reader->second;
    // Only the part after "/@" is looked up: for "eq:cell/@row" the source must contain row in
    // double quotes or @row. The element is not part of the search, so choosing the right source
    // for an entry is up to whoever adds it.
    EXPECT_TRUE(text.find("\"" + attribute + "\"") != std::string::npos ||
                text.find("@" + attribute) != std::string::npos)
        << reader->second << " does not read " << field;
  }
  // Each entry of either list is still sent: the lists name only what is there.
  for (const auto& [field, reader] : Readers) EXPECT_EQ(sent.count(field), 1u) << field;
  // This catches an entry that outlives its attribute. While the list is empty the loop does
  // nothing.
  for (const auto& [field, reader] : ReadByNothing) EXPECT_EQ(sent.count(field), 1u) << field;
}

}  // namespace
