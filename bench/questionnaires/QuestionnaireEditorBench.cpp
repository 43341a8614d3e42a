// The survey editor on a survey of 2 000 questions (20 sections of 100, every fifth with a
// sub-question, a custom type on every third).
//
// BM_OpenSurvey: what opening costs the editor: the text parsed, the tree built and numbered, the
// type list filled, the root shown in the panel, and the first page rendered (the preview of the
// whole survey). BM_OpenAnchor: a bare libxml2 parse of the same text and one libxslt render of
// the same style sheet over it. Goal: open within 3x the anchor.
//
// BM_SelectNext: moving the selection to the next question: the panel written back into the
// question it leaves, the next one loaded, and its page rendered. BM_RenderAnchor: that
// question's page rendered by libxml2 and libxslt alone (the same sheet, compiled once, with a
// root template of the anchor's own that applies templates to the question, which the anchor
// hands over as a parameter beside the questionnaire). Before timing the anchor's pages must be
// the editor's pages, byte for byte. Goal: select within 1.5x.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <libxslt/variables.h>
#include <libxslt/xsltInternals.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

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

// ---- The select anchor: libxml2 and libxslt alone ---------------------------------------------

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// A global of the transformation holding one node, as a parameter would.
void SetNodeGlobal(xsltTransformContextPtr ctxt, const char* name, const char* uri, xmlNodePtr node) {
  if (ctxt->globalVars == nullptr) ctxt->globalVars = xmlHashCreate(4);
  auto* elem = static_cast<xsltStackElemPtr>(xmlMalloc(sizeof(xsltStackElem)));
  std::memset(elem, 0, sizeof(xsltStackElem));
  elem->context = ctxt;
  elem->name = xmlDictLookup(ctxt->dict, X(name), -1);
  elem->nameURI = uri ? xmlDictLookup(ctxt->dict, X(uri), -1) : nullptr;
  elem->computed = 1;
  elem->value = xmlXPathNewNodeSet(node);
  xmlHashAddEntry2(ctxt->globalVars, elem->name, elem->nameURI, elem);
}

struct TRenderAnchor {
  static constexpr const char* StartUri = "urn:anchor-start";

  TRenderAnchor() {
    // The sheet with a root template above all others that applies templates to $a:start.
    xmlDocPtr sheetDoc = xmlReadFile(SheetPath().c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOCDATA);
    xmlNodePtr root = xmlDocGetRootElement(sheetDoc);
    xmlNewNs(root, X(StartUri), X("anchorstart"));
    xmlChar* excluded = xmlGetNoNsProp(root, X("exclude-result-prefixes"));
    const std::string prefixes = (excluded ? std::string(reinterpret_cast<const char*>(excluded)) + " " : "") + "anchorstart";
    xmlFree(excluded);
    xmlSetProp(root, X("exclude-result-prefixes"), X(prefixes.c_str()));
    xmlNodePtr param = xmlNewChild(root, root->ns, X("param"), nullptr);
    xmlNewProp(param, X("name"), X("anchorstart:node"));
    xmlNodePtr rootTemplate = xmlNewChild(root, root->ns, X("template"), nullptr);
    xmlNewProp(rootTemplate, X("match"), X("/"));
    xmlNewProp(rootTemplate, X("priority"), X("1000000"));
    xmlNodePtr apply = xmlNewChild(rootTemplate, root->ns, X("apply-templates"), nullptr);
    xmlNewProp(apply, X("select"), X("$anchorstart:node"));
    Sheet = xsltParseStylesheetDoc(sheetDoc);
    Doc = xmlReadMemory(Text().data(), static_cast<int>(Text().size()), nullptr, nullptr, XML_PARSE_NONET);
    // The questionnaire and its questions in document order, as the editor's tree lists them.
    for (xmlNodePtr n = xmlDocGetRootElement(Doc)->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), "questionnaire") == 0) Questionnaire = n;
    Collect(Questionnaire);
    Number();
  }
  // The numbers the sheet shows, as the editor's tree gives them: sections 1, 2, ...; their
  // top-level questions 1.1, 1.2, ...; a sub-question its parent's number and its own place.
  void Number() {
    int section = 0;
    std::map<std::string, std::string> numbers;
    std::map<std::string, int> subCounts;
    int top = 0;
    xmlNodePtr current = nullptr;
    for (xmlNodePtr question : Questions) {
      if (question->parent != current) {
        current = question->parent;
        xmlSetProp(current, X("number"), X(std::to_string(++section).c_str()));
        top = 0;
      }
      xmlChar* id = xmlGetProp(question, X("questionid"));
      xmlChar* parent = xmlGetProp(question, X("parentquestionid"));
      std::string number;
      if (parent == nullptr) number = std::to_string(section) + "." + std::to_string(++top);
      else number = numbers[reinterpret_cast<const char*>(parent)] + "." + std::to_string(++subCounts[reinterpret_cast<const char*>(parent)]);
      numbers[reinterpret_cast<const char*>(id)] = number;
      xmlSetProp(question, X("number"), X(number.c_str()));
      xmlFree(id);
      xmlFree(parent);
    }
  }
  ~TRenderAnchor() {
    xsltFreeStylesheet(Sheet);
    xmlFreeDoc(Doc);
  }
  void Collect(xmlNodePtr node) {
    for (xmlNodePtr n = node->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (std::strcmp(reinterpret_cast<const char*>(n->name), "question") == 0) Questions.push_back(n);
      else if (std::strcmp(reinterpret_cast<const char*>(n->name), "optionsets") != 0) Collect(n);
    }
  }

  std::string Render(xmlNodePtr question) const {
    xsltTransformContextPtr ctxt = xsltNewTransformContext(Sheet, Doc);
    SetNodeGlobal(ctxt, "Questionnaire", nullptr, Questionnaire);
    SetNodeGlobal(ctxt, "node", StartUri, question);
    xmlDocPtr out = xsltApplyStylesheetUser(Sheet, Doc, nullptr, nullptr, nullptr, ctxt);
    std::string html;
    xmlChar* text = nullptr;
    int size = 0;
    if (out && xsltSaveResultToString(&text, &size, out, Sheet) == 0 && text)
      html.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    xmlFree(text);
    xmlFreeDoc(out);
    xsltFreeTransformContext(ctxt);
    return html;
  }

  xsltStylesheetPtr Sheet = nullptr;
  xmlDocPtr Doc = nullptr;
  xmlNodePtr Questionnaire = nullptr;
  std::vector<xmlNodePtr> Questions;
};

// Once before timing: the anchor renders every tenth question as the editor does.
bool SamePages(benchmark::State& state, const TRenderAnchor& anchor) {
  static const std::string verdict = [&anchor] {
    TOpenSurvey s;
    if (s.Questions.size() != anchor.Questions.size()) return std::string("the anchor found other questions");
    for (size_t i = 0; i < s.Questions.size(); i += 10) {
      const std::string editor = Render(s.Root, s.Questions[i]->Element), bare = anchor.Render(anchor.Questions[i]);
      if (editor.empty() || editor != bare) {
        size_t at = 0;
        while (at < editor.size() && at < bare.size() && editor[at] == bare[at]) ++at;
        return "question " + std::to_string(i + 1) + ": the anchor's page differs at byte " + std::to_string(at) +
               ": \"" + editor.substr(at, 60) + "\" against \"" + bare.substr(at, 60) + "\"";
      }
    }
    return std::string();
  }();
  if (!verdict.empty()) state.SkipWithError(verdict.c_str());
  return verdict.empty();
}

const TRenderAnchor& Anchor() {
  static const TRenderAnchor anchor;
  return anchor;
}

void BM_RenderAnchor(benchmark::State& state) {
  const TRenderAnchor& anchor = Anchor();
  if (!SamePages(state, anchor)) return;
  size_t at = 0;
  for (auto _ : state) {
    at = (at + 1) % anchor.Questions.size();
    const std::string html = anchor.Render(anchor.Questions[at]);
    benchmark::DoNotOptimize(html.size());
  }
}

void BM_SelectNext(benchmark::State& state) {
  if (!SamePages(state, Anchor())) return;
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

BENCHMARK(BM_OpenSurvey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectNext)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
