// The survey editor on a survey of 2 000 questions (20 sections of 100, every fifth with a
// sub-question, a custom type on every third).
//
// BM_OpenSurvey: what opening costs the editor: the text parsed, the tree built and numbered, the
// type list filled, the root shown in the panel, and the first page rendered (the preview of the
// whole survey). BM_OpenAnchor: a bare libxml2 parse of the same text and one libxslt render of
// the same style sheet over it. Goal: open within 3x the anchor.
//
// BM_SelectNext: moving the selection to the next question: the panel written back into the
// question it leaves, the next one loaded, and its page rendered. BM_RenderQuestion: rendering
// that question's page alone through the same compiled sheet. Goal: select within 1.5x.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <string>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnairePanel.h"
#include "client/questionnaires/UnitQuestionnaireSurveyTree.h"
#include "platform/xml/XmlXslt.h"
#include "tests/TestPaths.h"

namespace {

constexpr int SectionCount = 20;
constexpr int QuestionsPerSection = 100;

std::string SurveyText() {
  std::string xml =
      "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"1\" name=\"Large survey\" "
      "significantdigits=\"2\"><eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\" name=\"Large survey\">"
      "<eq:optionsets><eq:optionset optionsetid=\"1\" name=\"Yes / No\"><eq:option optionid=\"1\" name=\"Yes\" "
      "defaultscore=\"10\"/><eq:option optionid=\"2\" name=\"No\" defaultscore=\"0\"/></eq:optionset></eq:optionsets>"
      "<eq:sections>";
  int id = 0;
  for (int s = 0; s < SectionCount; ++s) {
    xml += "<eq:section name=\"Section " + std::to_string(s + 1) + "\">";
    for (int q = 0; q < QuestionsPerSection; ++q) {
      ++id;
      const bool sub = q % 5 == 4;
      xml += "<eq:question questionid=\"" + std::to_string(id) + "\"";
      if (sub) xml += " parentquestionid=\"" + std::to_string(id - 1) + "\"";
      xml += q % 3 == 0 ? " optionsetid=\"1\" form=\"radio\" canautoscore=\"1\"" : " type=\"smalltext\"";
      xml += " required=\"1\" canscore=\"1\" maxscore=\"10\"><eq:name><![CDATA[<p>Question <b>" + std::to_string(id) +
             "</b> about the supplier's delivery performance and quality system</p>]]></eq:name></eq:question>";
    }
    xml += "</eq:section>";
  }
  return xml + "</eq:sections></eq:questionnaire></qn:questionnaire>";
}

const std::string& Text() {
  static const std::string text = SurveyText();
  return text;
}

std::string SheetPath() { return SourceDir() + "/xslroot/en/questionnaire/questionnaire.xsl"; }

// The editor's rendering of a node: the compiled sheet (the program's cache holds it compiled
// once; the source tree's sheet is read as it stands) with the questionnaire as its parameter.
const TXSLTemplate& Sheet() {
  static const TXSLTemplate sheet = TXSLTemplate::Compile(LoadXMLFile(SheetPath()));
  return sheet;
}

std::string Render(const TXMLNode& questionnaire, const TXMLNode& node) {
  TXSLProcessor processor = Sheet().CreateProcessor();
  processor.AddParameter("Questionnaire", TXSLValue(questionnaire));
  return processor.Transform(node);
}

void BM_OpenSurvey(benchmark::State& state) {
  for (auto _ : state) {
    const TXMLNode wrapper = LoadQuestionnaireXML(Text());
    const TXMLNode root = QuestionnaireRoot(wrapper);
    TSurveyTree tree;
    tree.Build(root, wrapper.GetAttribute("name"));
    tree.Renumber();
    TQuestionPanel panel;
    panel.FillQuestionTypes(root);
    panel.Show(tree.Root()->Element, snkRoot, 2);
    const std::string html = Render(root, tree.Root()->Element);
    benchmark::DoNotOptimize(html.size());
  }
}

void BM_OpenAnchor(benchmark::State& state) {
  xsltStylesheetPtr sheet = xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(SheetPath().c_str()));
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(Text().data(), static_cast<int>(Text().size()), nullptr, nullptr, XML_PARSE_NONET);
    // The questionnaire as the sheet's parameter, the document as its context.
    const char* params[] = {"Questionnaire", "/*/*[local-name() = 'questionnaire']", nullptr};
    xmlDocPtr out = xsltApplyStylesheet(sheet, doc, params);
    xmlChar* html = nullptr;
    int size = 0;
    xsltSaveResultToString(&html, &size, out, sheet);
    benchmark::DoNotOptimize(size);
    xmlFree(html);
    xmlFreeDoc(out);
    xmlFreeDoc(doc);
  }
  xsltFreeStylesheet(sheet);
}

struct TOpenSurvey {
  TOpenSurvey() {
    Wrapper = LoadQuestionnaireXML(Text());
    Root = QuestionnaireRoot(Wrapper);
    Tree.Build(Root, "Large survey");
    Tree.Renumber();
    Panel.FillQuestionTypes(Root);
    for (TSurveyNode* node : Tree.Nodes())
      if (node->IsItem()) Questions.push_back(node);
  }
  TXMLNode Wrapper;
  TXMLNode Root;
  TSurveyTree Tree;
  TQuestionPanel Panel;
  std::vector<TSurveyNode*> Questions;
};

void BM_SelectNext(benchmark::State& state) {
  TOpenSurvey s;
  size_t at = 0;
  s.Panel.Show(s.Questions[0]->Element, s.Questions[0]->Kind, 2);
  std::string error;
  for (auto _ : state) {
    if (!s.Panel.Save(error, 8.3)) state.SkipWithError(error.c_str());
    s.Tree.RefreshNode(s.Questions[at], false);
    at = (at + 1) % s.Questions.size();
    TSurveyNode* next = s.Questions[at];
    s.Panel.Show(next->Element, next->Kind, 2);
    const std::string html = Render(s.Root, next->Element);
    benchmark::DoNotOptimize(html.size());
  }
}

void BM_RenderQuestion(benchmark::State& state) {
  TOpenSurvey s;
  size_t at = 0;
  for (auto _ : state) {
    at = (at + 1) % s.Questions.size();
    const std::string html = Render(s.Root, s.Questions[at]->Element);
    benchmark::DoNotOptimize(html.size());
  }
}

BENCHMARK(BM_OpenSurvey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectNext)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderQuestion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
