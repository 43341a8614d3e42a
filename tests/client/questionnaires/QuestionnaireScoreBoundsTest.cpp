// A scoreable item without minscore or maxscore is scored from 0 to 10, as the editor shows it:
// every page that prints an item's score range or maximum reads absent bounds so, and stored
// bounds (a negative minimum too) as they are.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/xml/XmlXslt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/SourceStyleSheetsTest.h"

namespace {

// Renders one small survey through five questionnaire style sheets and looks for fixed pieces of
// text in the resulting HTML. Render loads the survey and runs one sheet over its sections; the
// test walks a table that pairs sheet names with the text they must show. Question 1 stores no
// bounds and question 2 stores -2 and 5, so a single page shows both the assumed and the stored
// range.
const char* const BoundsSurvey = R"(<qn:questionnaire xmlns:qn="quarnel-node-2.2" eventquestionnaireid="7" name="Bounds">
  <eq:questionnaire xmlns:eq="quarnel-questionnaire-1.0" name="Bounds">
    <qn:attendees><qn:attendee eventattendeeid="601" firstname="Ann" lastname="Doe"/><qn:attendee eventattendeeid="500" firstname="Eva" lastname="Luator"/></qn:attendees>
    <eq:sections>
      <eq:section name="Main" number="1" selected="true">
        <eq:question questionid="1" number="1.1" type="longtext" canscore="1" selected="true" name="Unbounded"/>
        <eq:question questionid="2" number="1.2" type="longtext" canscore="1" minscore="-2" maxscore="5" selected="true" name="Bounded"/>
      </eq:section>
    </eq:sections>
  </eq:questionnaire>
</qn:questionnaire>)";

class ScoreBounds : public TSourceStyleSheetsTest {};

// The transform starts at the sections node, while the whole questionnaire goes in as a parameter.
// The survey is loaded afresh on each call, so no case sees a document used by another.
std::string Render(const std::string& sheet) {
  const TXMLNode questionnaire = QuestionnaireRoot(LoadQuestionnaireXML(BoundsSurvey));
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + "questionnaire/" + sheet).CreateProcessor();
  processor.AddParameter("Questionnaire", TXSLValue(questionnaire));
  processor.AddParameter("QuestionnaireTemplateName", "Bounds");
  return processor.Transform(questionnaire.SelectSingleNode("eq:sections"));
}

TEST_F(ScoreBounds, PagesReadAbsentBoundsAsZeroAndTen) {
  struct TCase {
    const char* Sheet;
    std::vector<std::string> Shown;
  };
  // The summary total of 15 is the assumed 10 plus the stored 5; a sheet that counted an absent
  // maximum as nothing would print 5. Line breaks inside a fragment are part of the match.
  const std::vector<TCase> cases = {
      {"EvaluatorPreview.xsl", {"Scored from 0 to 10", "Scored from -2 to 5"}},
      {"EvaluatorScores.xsl", {"Score from 0 to 10", "Score from -2 to 5"}},
      {"EvaluatorSummary.xsl", {"<td>1.1</td>\n<td>10</td>", "<td>1.2</td>\n<td>5</td>", "<td>Total</td>\n<td>15</td>"}},
      {"SurveyReport.xsl", {"<td>0 to 10</td>", "<td>-2 to 5</td>"}},
      {"SurveyDetails.xsl", {"<td>10</td>\n</tr>", "<td>5</td>\n</tr>"}},
  };
  for (const TCase& c : cases) {
    const std::string html = Render(c.Sheet);
    for (const std::string& shown : c.Shown) EXPECT_NE(html.find(shown), std::string::npos) << c.Sheet << ": " << shown << "\n" << html;
  }
}

}  // namespace
