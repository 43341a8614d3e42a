// What a respondent receives never shows a private item: every page of the response editor, the
// survey preview and the workbook a respondent answers offline, each rendered over a survey whose
// private question and private section both hold an attachment question. Private texts, numbers
// and question ids all carry "SECRET" or the 90x ids, so that any trace of them is seen.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/questionnaires/UnitEventQuestionnaireExporter.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/UnitQuestionnaireResponseEditor.h"
#include "platform/sheet/Workbook.h"
#include "platform/xml/XmlXslt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/SourceStyleSheetsTest.h"

namespace {

// Questions 901 and 902 are private themselves inside an open section. Questions 903 and 904 have
// no private mark of their own and must be hidden because their section is private. The open
// questions 1 and 2 stand around the private ones, so a page that leaves out the private items
// still has something to show. No other value contains 901 to 904, so a plain text search is
// enough to find a leak.
const char* const PrivateSurvey = R"(<qn:questionnaire xmlns:qn="quarnel-node-2.2" eventquestionnaireid="77" name="Open survey"
    duedatetime="2099-12-20T17:00:00">
  <eq:questionnaire xmlns:eq="quarnel-questionnaire-1.0" name="Open survey">
    <eq:sections>
      <eq:section name="Open part" number="1">
        <eq:question questionid="1" number="1.1" type="smalltext" required="1"><eq:name><![CDATA[<p>Company name</p>]]></eq:name></eq:question>
        <eq:question questionid="901" number="SECRET.1" type="attachment" private="1"><eq:name><![CDATA[SECRET files of the buyer]]></eq:name></eq:question>
        <eq:question questionid="902" number="SECRET.2" type="longtext" private="1" allowattachments="1" allowcomment="1"><eq:name><![CDATA[SECRET remarks]]></eq:name></eq:question>
        <eq:question questionid="2" number="1.2" type="attachment"><eq:name><![CDATA[Your certificates]]></eq:name></eq:question>
      </eq:section>
      <eq:section name="SECRET assessment" number="SECRET" private="1">
        <eq:question questionid="903" number="SECRET.3" type="attachment"><eq:name><![CDATA[SECRET audit report]]></eq:name></eq:question>
        <eq:question questionid="904" number="SECRET.4" type="smalltext" allowattachments="1"><eq:name><![CDATA[SECRET past performance]]></eq:name></eq:question>
      </eq:section>
    </eq:sections>
  </eq:questionnaire>
</qn:questionnaire>)";

// The response is empty, so anything found in the output comes from the survey and not from stored
// answers.
const char* const Record = R"(<qn:questionnaireattendee xmlns:qn="quarnel-node-2.2" eventquestionnaireattendeeid="1" publishtypeid="0" respondentid="1">
  <eq:response xmlns:eq="quarnel-questionnaire-1.0"/>
</qn:questionnaireattendee>)";

class PrivateItems : public TSourceStyleSheetsTest {};

// Builds the editor's model for the survey and record above. The two kinds of user differ in the
// Administrator option alone, so differences between their pages come from that option.
TQuestionnaireResponseEditorModel Respondent(bool admin = false) {
  TQuestionnaireResponseEditorModel::TOptions options;
  options.Administrator = admin;
  options.MaySpreadsheet = true;
  return TQuestionnaireResponseEditorModel(PrivateSurvey, Record, options);
}

// Returns the position that RenderPage takes as its page number, or -1 when no node has the name.
// Page 0 is the survey as a whole.
int NodeNamed(const TQuestionnaireResponseEditorModel& model, const std::string& name) {
  for (size_t i = 0; i < model.Nodes().size(); ++i)
    if (model.Nodes()[i].Element.GetAttribute("name") == name) return static_cast<int>(i);
  return -1;
}

// The stylesheet gets the whole questionnaire as a parameter, private parts included, while pick
// chooses the node to transform. Hiding private items is therefore left to the stylesheet, and
// that is what this rendering puts to the test.
std::string PreviewSheet(const std::function<TXMLNode(const TXMLNode&)>& pick) {
  const TXMLNode questionnaire = QuestionnaireRoot(LoadQuestionnaireXML(PrivateSurvey));
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + "questionnaire/questionnaire.xsl").CreateProcessor();
  processor.AddParameter("Questionnaire", TXSLValue(questionnaire));
  return processor.Transform(pick(questionnaire));
}

// Collects the sheet names and the raw text of the cells of all sheets, so a private text is found
// wherever in the workbook it was written.
std::string WorkbookText() {
  TSheetWorkbook book;
  TEventQuestionnaireExporter().BuildWorkbook(PrivateSurvey, "77", "1", book);
  std::string text;
  for (int i = 0; i < book.SheetCount(); ++i) {
    const TSheetWorksheet& sheet = book.Sheet(i);
    text += sheet.Name() + "\n";
    for (const auto& [at, cell] : sheet.Cells()) text += SheetCellRawText(cell) + "\n";
  }
  return text;
}

void ExpectNoPrivateTrace(const std::string& label, const std::string& text) {
  // An empty rendering would pass the searches below without proving anything, so it counts as a
  // failure.
  EXPECT_FALSE(text.empty()) << label;
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << label << "\n" << text;
  // The ids are searched apart from the texts, since a form field or a cell could refer to a
  // private question by its id without showing its wording.
  for (const char* id : {"901", "902", "903", "904"}) EXPECT_EQ(text.find(id), std::string::npos) << label << " shows question " << id;
}

TEST_F(PrivateItems, NothingARespondentReceivesShowsThem) {
  struct TCase {
    const char* Label;
    std::function<std::string()> Render;
  };
  // Each case holds a function, so the rendering takes place in the loop below and its label names
  // the page that failed. The second argument of RenderPage chooses between the edit page (true)
  // and the preview (false).
  const std::vector<TCase> cases = {
      {"response edit page of the survey", [] { const auto m = Respondent(); return m.RenderPage(0, true); }},
      {"response edit page of the open section",
       [] { const auto m = Respondent(); return m.RenderPage(NodeNamed(m, "Open part"), true); }},
      {"response preview page of the survey", [] { const auto m = Respondent(); return m.RenderPage(0, false); }},
      {"response preview page of the open section",
       [] { const auto m = Respondent(); return m.RenderPage(NodeNamed(m, "Open part"), false); }},
      {"survey preview of the survey", [] { return PreviewSheet([](const TXMLNode& q) { return q.SelectSingleNode("eq:sections"); }); }},
      {"survey preview of the open section",
       [] { return PreviewSheet([](const TXMLNode& q) { return q.SelectSingleNode("eq:sections/eq:section[@number='1']"); }); }},
      {"workbook to answer offline", [] { return WorkbookText(); }},
  };
  for (const TCase& c : cases) ExpectNoPrivateTrace(c.Label, c.Render());
}

TEST_F(PrivateItems, TheRespondentMayAttachFilesOnlyToOpenQuestionsAndAdministratorsToAll) {
  const auto respondent = Respondent();
  const std::string page = respondent.RenderPage(0, true);
  // Question 2 is the open attachment question, and its id is the value sent by the page's action.
  // That the private ids are missing from this same page is covered by the test above.
  EXPECT_NE(page.find("name=\"ActionValue\" value=\"2\""), std::string::npos) << page;
  const auto admin = Respondent(true);
  const std::string all = admin.RenderPage(0, true);
  // The administrator's page must offer all five. Questions 902 and 904 are text questions,
  // included because they have allowattachments="1". Question 1 takes no attachments and is left
  // out of the list.
  for (const char* id : {"2", "901", "902", "903", "904"})
    EXPECT_NE(all.find(std::string("name=\"ActionValue\" value=\"") + id + "\""), std::string::npos) << id << "\n" << all;
}

}  // namespace
