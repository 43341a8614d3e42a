// The survey the blank form is made of, read in one pass and through the DOM: the stand-in's
// surveys and texts with every kind of markup the pass reads give the same survey and the same
// workbook file both ways; texts the pass cannot vouch for are left to the DOM, which reads them,
// or refuses them, as before.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/questionnaires/UnitEventQuestionnaireExportSurvey.h"
#include "client/questionnaires/UnitEventQuestionnaireExporter.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/sheet/Workbook.h"
#include "tests/TestPaths.h"

namespace {

namespace fs = std::filesystem;

std::string TextOfFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The workbook of a survey as the .xls file's bytes.
std::string FormBytes(const TQuestionnaireExportSurvey& survey) {
  // The initializer runs once per process, so each call shares this folder and writes over the
  // same form.xls. mkdtemp replaces the six X's in place, which is why it gets the writable buffer
  // of a string and not a literal.
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "surveyread.XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  TSheetWorkbook book;
  // The two values passed beside the survey are the same in each call, so a difference between two
  // results can only come from the survey or from the writing itself.
  TEventQuestionnaireExporter().BuildWorkbook(survey, "5", "7", book);
  const fs::path file = folder / "form.xls";
  book.SaveToXlsFile(file.string());
  // The bytes are copied out before the next call overwrites the file, so two results can be
  // compared with each other in one expression.
  return TextOfFile(file);
}

// Read both ways: the pass takes the text, and the survey and its workbook are the DOM's.
void ExpectSameBothWays(const std::string& text, const std::string& what) {
  // Many texts run through this one helper, so the trace adds the name of the case to each failure
  // reported below.
  SCOPED_TRACE(what);
  TQuestionnaireExportSurvey fast;
  // A failed ASSERT returns from this helper only. A text the pass declines is reported and the
  // caller's loop goes on with the next case; falling back to the DOM does not count as success
  // here.
  ASSERT_TRUE(ReadQuestionnaireExportSurveyFast(text, fast));
  // The DOM's survey is the reference. This call is not guarded, so a text the DOM refuses throws
  // out of the helper and ends the whole test.
  const TQuestionnaireExportSurvey dom = ReadQuestionnaireExportSurveyDom(text);
  EXPECT_TRUE(fast == dom);
  // A second check next to operator==: a difference that the comparison of the surveys did not
  // cover, but that the exporter writes out, shows up in the bytes.
  EXPECT_EQ(FormBytes(fast), FormBytes(dom));
}

// The root declares the prefix eq, so the fragments passed in can use it without declaring it. The
// optionsets element stands before the sections and is written even when it is empty.
std::string SurveyText(const std::string& sections, const std::string& optionSets = "") {
  return "<eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:optionsets>" + optionSets +
         "</eq:optionsets><eq:sections>" + sections + "</eq:sections></eq:questionnaire>";
}

// The items go into a single section S with number 1. With empty items the result is still a
// complete survey, which the cases about prologs and trailing text build on.
std::string SectionText(const std::string& items, const std::string& optionSets = "") {
  return SurveyText("<eq:section name=\"S\" number=\"1\">" + items + "</eq:section>", optionSets);
}

TEST(QuestionnaireExportSurvey, StandInSurveysGiveTheSameWorkbookBothWays) {
  for (const char* name : {"questionnaire-5.xml", "questionnaire-6.xml", "questionnairetemplate-9001.xml"}) {
    const std::string text = TextOfFile(fs::path(SourceDir()) / "tools/localservice/data/answers" / name);
    // A missing file reads as empty text and is caught here with its name. This ASSERT stands in
    // the test body, so it also skips the remaining files and the check of the rewritten sample.
    ASSERT_FALSE(text.empty()) << name;
    ExpectSameBothWays(text, name);
  }
  // The sample survey as the response editor hands it over: written back by the DOM.
  ExpectSameBothWays(LoadQuestionnaireXML(TextOfFile(fs::path(SourceDir()) /
                                                   "tools/localservice/data/answers/questionnaire-5.xml"))
                         .Xml(),
                     "the sample written by the DOM");
}

// Each text here is one the pass must take by itself. When the pass learns to read more markup,
// its case belongs in this list and has to leave the list of declined texts in the next test.
TEST(QuestionnaireExportSurvey, MarkupThePassReadsAsTheDomDoes) {
  // Two sets carry the id 1, so a question with optionsetid 1 could get "Yes, & more" or
  // "Shadowed"; both readers have to settle on the same one. The option "Gone" has deleted="0",
  // which tells a reader that looks for the attribute from one that looks at its value.
  const std::string sets =
      "<eq:optionset optionsetid=\"1\"><eq:option name=\"Yes, &amp; more\"/><eq:option name=\"Gone\" deleted=\"0\"/>"
      "<eq:option name=\"No\"/></eq:optionset><eq:optionset optionsetid=\"1\"><eq:option name=\"Shadowed\"/>"
      "</eq:optionset><eq:optionset optionsetid=\"2\"><eq:option name=\"A\"/></eq:optionset>";
  // The rows are spread over two eq:rows elements, so R2 is found only by a reader that goes on
  // after the first one. Cell 22 has both a name attribute and an eq:name child, cell 23 is marked
  // deleted, and the row text R&#233;1 stands for "Ré1".
  const std::string table =
      "<eq:table questionid=\"20\" number=\"1.2\" required=\"1\" allowcomment=\"1\" name=\"Grid\">"
      "<eq:rows><eq:row text=\"R&#233;1\"/></eq:rows><eq:rows><eq:row text=\"R2\"/></eq:rows>"
      "<eq:columns><eq:column text=\"C1\"/><eq:column text=\"&lt;b&gt;C2&lt;/b&gt;\"/></eq:columns>"
      "<eq:cells><eq:cell row=\"1\" col=\"1\" questionid=\"21\" type=\"number\" minvalue=\"0\" maxvalue=\"5\"/>"
      "<eq:cell row=\"1\" col=\"2\" questionid=\"22\" type=\"statement\" name=\"attr\"><eq:name>From the "
      "name</eq:name></eq:cell><eq:cell row=\"2\" col=\"1\" questionid=\"23\" deleted=\"1\" optionsetid=\"1\" "
      "form=\"dropdown\"/><eq:cell row=\"2\" col=\"2\" questionid=\"24\" optionsetid=\"2\" form=\"check\"/></eq:cells>"
      "</eq:table>";
  // The references resolve before values are used: number "1&#46;1" reads as "1.1" and maxlength
  // "&#x35;0" as "50". XML turns a literal tab or line end in an attribute into a blank, with \r\n
  // counting as one, but keeps a character written as a reference: "one\r\ntwo" becomes "one two",
  // while "five&#10;six" keeps its line feed. In text and CDATA, \r\n and a lone \r become \n, and
  // &#13; stays a carriage return.
  const struct {
    const char* What;
    // A string and not a pointer, as most texts are put together at run time. In the case beyond
    // ASCII the literal is split between \xA9 and the following d: a hexadecimal escape takes in
    // every hex digit after it, so \xA9d would be read as one value too large for a char.
    std::string Text;
  } cases[] = {
      {"references in attributes",
       SectionText("<eq:question questionid=\"1\" number=\"1&#46;1\" type=\"smalltext\" maxlength=\"&#x35;0\" "
                  "name=\"A &amp; B &lt;i&gt;x&lt;/i&gt; &#233;&#x1F600; &quot;q&quot; &apos;s\"/>")},
      {"line ends and tabs in attributes",
       SectionText("<eq:question questionid=\"1\" type=\"longtext\" name=\"one\r\ntwo\rthree\nfour\tfive&#10;six&#13;"
                  "seven&#9;eight\r\n\"/>")},
      {"line ends in CDATA and text",
       SectionText("<eq:question questionid=\"1\"><eq:name><![CDATA[<p>a\r\nb\rc</p>]]></eq:name></eq:question>"
                  "<eq:question questionid=\"2\"><eq:name>x\r\ny &amp; z&#13;&lt;br&gt;</eq:name></eq:question>")},
      {"the first child of eq:name",
       SectionText("<eq:question questionid=\"1\"><eq:name>\n  <![CDATA[after blanks]]>\n</eq:name></eq:question>"
                  "<eq:question questionid=\"2\"><eq:name>&#32;&#10;<![CDATA[after a blank reference]]></eq:name>"
                  "</eq:question><eq:question questionid=\"3\"><eq:name>first<![CDATA[second]]></eq:name>"
                  "</eq:question><eq:question questionid=\"4\"><eq:name><![CDATA[one]]>two</eq:name></eq:question>"
                  "<eq:question questionid=\"5\" name=\"attr\"><eq:name/></eq:question>"
                  "<eq:question questionid=\"6\" name=\"attr\"><eq:name>  </eq:name></eq:question>"
                  "<eq:question questionid=\"7\" name=\"attr\"><eq:other/><eq:name>late</eq:name>"
                  "<eq:name>second</eq:name></eq:question>"
                  "<eq:question questionid=\"8\"><eq:name><![CDATA[]]></eq:name></eq:question>"
                  "<eq:question questionid=\"9\"><eq:name>text<!-- a comment after it --></eq:name></eq:question>")},
      {"quotes and blanks around the equals sign",
       SectionText("<eq:question questionid = '5' type =\n'number' minvalue='1' maxvalue=\"9\" units='\"kg\"'\n/>")},
      {"a wrapper, a declaration, comments and instructions",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!-- c -->\n<?pi data?>"
       "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" name=\"outer\"><qn:other/>" +
           SectionText("<!-- --><?pi x?><eq:question questionid=\"1\" name=\"Q\"/>") + SurveyText("<eq:section name=\"Second\"/>") +
           "</qn:questionnaire>\n<!-- after -->\n"},
      {"flags of sections and items",
       SurveyText("<eq:section name=\"deleted 0\" deleted=\"0\"/><eq:section name=\"enabled 1\" enabled=\"1\"/>"
              "<eq:section name=\"private 0\" number=\"2\" private=\"0\"><eq:question questionid=\"1\" deleted=\"0\" "
              "name=\"kept\"/><eq:question questionid=\"2\" enabled=\"1\" private=\"0\" name=\"kept\"/>"
              "<eq:question questionid=\"3\" enabled=\"0\"/><eq:question questionid=\"4\" private=\"1\"/>"
              "<eq:question questionid=\"5\" deleted=\"1\"/><eq:statement questionid=\"6\"/></eq:section>"
              "<eq:section name=\"private 1\" private=\"1\"/><eq:section name=\"private empty\" private=\"\"/>"
              "<eq:section name=\"plain\" number=\"3\"/>")},
      {"option sets and a table",
       SectionText("<eq:question questionid=\"1\" optionsetid=\"1\" form=\"radio\" name=\"R\"/>" + table +
                      "<eq:question questionid=\"30\" optionsetid=\"2\" form=\"check\"><eq:rows><eq:row text=\"no\"/>"
                      "</eq:rows></eq:question>",
                  sets)},
      {"other namespaces",
       SectionText("<x:note xmlns:x=\"urn:other\"><eq:question questionid=\"1\"/></x:note><note xmlns=\"urn:n\"><a/></note>"
                  "<eq:question questionid=\"2\" name=\"after\" xmlns:y=\"http://example.com/y\"><y:z/></eq:question>")},
      {"text beyond ASCII",
       SurveyText("<eq:section name=\"Qualit\xC3\xA4t \xE2\x80\x93 \xE5\x93\x81\xE8\xB3\xAA des mat\xC3\xA9riaux et proc\xC3\xA9"
              "d\xC3\xA9s\" number=\"12\"><eq:question questionid=\"1\"><eq:name><![CDATA[\xF0\x9F\x98\x80 "
              "\xC3\xBC]]></eq:name></eq:question></eq:section>")},
      {"a long question text",
       SectionText("<eq:question questionid=\"1\"><eq:name><![CDATA[<p>" + std::string(30000, 'x') +
                  "</p>]]></eq:name></eq:question><eq:question questionid=\"2\"><eq:name>" + std::string(30000, 'y') +
                  " &amp;</eq:name></eq:question>")},
  };
  for (const auto& c : cases) ExpectSameBothWays(c.Text, c.What);
}

// A false result from the pass does not mean the text is malformed, only that the pass does not
// answer for it. What counts is that the general reader then gives what the DOM gives, be it a
// survey or an error.
TEST(QuestionnaireExportSurvey, TextsThePassLeavesToTheDom) {
  // For the cases that write their root by hand, because SurveyText can only produce a closed and
  // matching one.
  const std::string eq = "xmlns:eq=\"quarnel-questionnaire-1.0\"";
  // The loop checks that the two readers agree, not which group a case belongs to, so the division
  // into well-formed and refused texts is for the reader only.
  const struct {
    const char* What;
    // Some neighbours differ by one character: XML allows a bare > in an attribute but not a bare
    // <, and the pass declines both. In the UTF-8 case, C3 opens a two-byte sequence and 28 is no
    // continuation byte, as those run from 80 to BF.
    std::string Text;
  } cases[] = {
      // Well-formed, read by the DOM.
      {"a document type", "<!DOCTYPE eq:questionnaire>" + SectionText("<eq:question questionid=\"1\"/>")},
      {"a declared encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + SectionText("")},
      {"xml:space", SectionText("<eq:question questionid=\"1\"><eq:name xml:space=\"preserve\"> </eq:name></eq:question>")},
      {"a prefixed attribute", SectionText("<eq:question questionid=\"1\" eq:name=\"x\"/>")},
      {"eq under another prefix",
       "<q:questionnaire xmlns:q=\"quarnel-questionnaire-1.0\"><q:sections><q:section name=\"S\"/></q:sections>"
       "</q:questionnaire>"},
      {"eq moved inside", SectionText("<eq:question xmlns:eq=\"urn:else\" questionid=\"1\"/>")},
      {"eq as the default namespace", SectionText("<section xmlns=\"quarnel-questionnaire-1.0\"/>")},
      {"a > in an attribute", SectionText("<eq:question questionid=\"1\" name=\"a > b\"/>")},
      {"a comment first in eq:name", SectionText("<eq:question questionid=\"1\"><eq:name><!--c-->t</eq:name></eq:question>")},
      {"an element first in eq:name", SectionText("<eq:question questionid=\"1\"><eq:name><b/>t</eq:name></eq:question>")},
      {"adjacent CDATA sections",
       SectionText("<eq:question questionid=\"1\"><eq:name><![CDATA[a]]><![CDATA[b]]></eq:name></eq:question>")},
      {"an uppercase hexadecimal marker", SectionText("<eq:question questionid=\"1\" name=\"&#X41;\"/>")},
      // Malformed or not a survey: refused by the DOM as before.
      {"a mismatched end tag", "<eq:questionnaire " + eq + "><eq:sections></eq:section></eq:questionnaire>"},
      {"an undeclared entity", SectionText("<eq:question questionid=\"1\" name=\"&nbsp;\"/>")},
      {"a reference to a control character", SectionText("<eq:question questionid=\"1\" name=\"&#1;\"/>")},
      {"a < in an attribute", SectionText("<eq:question questionid=\"1\" name=\"a < b\"/>")},
      {"a duplicate attribute", SectionText("<eq:question questionid=\"1\" questionid=\"2\"/>")},
      {"attributes without a blank between", SectionText("<eq:question questionid=\"1\"type=\"x\"/>")},
      {"two roots", SectionText("") + "<eq:questionnaire " + eq + "/>"},
      {"text after the root", SectionText("") + "x"},
      {"text before the root", "x" + SectionText("")},
      {"an undeclared prefix", SectionText("<p:question/>")},
      {"bytes that are no UTF-8", SectionText("<eq:question questionid=\"1\" name=\"\xC3\x28\"/>")},
      {"a control character", SectionText("<eq:question questionid=\"1\" name=\"\x01\"/>")},
      {"]]> in text", SectionText("<eq:question questionid=\"1\"><eq:name>a]]>b</eq:name></eq:question>")},
      {"-- in a comment", SectionText("<!-- a -- b -->")},
      {"unterminated markup", SectionText("") + "<!-- open"},
      {"an unclosed element", "<eq:questionnaire " + eq + "><eq:sections>"},
      {"a declaration not at the start", " <?xml version=\"1.0\"?>" + SectionText("")},
      {"no questionnaire", "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\"><qn:x/></qn:questionnaire>"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TQuestionnaireExportSurvey fast;
    // What a declined read leaves in the survey is not looked at, so nothing may be built on it.
    EXPECT_FALSE(ReadQuestionnaireExportSurveyFast(c.Text, fast));
    // An error stays empty when its reader does not throw. One comparison then covers both
    // outcomes: two successes give "" and "", two refusals the same message, and a reader that
    // alone refuses gives a message against "".
    std::string domError, readError;
    // A reader that throws never reaches its assignment, so its survey keeps the default state and
    // two refusals also compare equal as surveys.
    TQuestionnaireExportSurvey dom, read;
    try {
      dom = ReadQuestionnaireExportSurveyDom(c.Text);
    } catch (const std::exception& e) {
      domError = e.what();
    }
    // A try block of its own, so that a refusal by the DOM does not keep the general reader from
    // running.
    try {
      read = ReadQuestionnaireExportSurvey(c.Text);
    } catch (const std::exception& e) {
      readError = e.what();
    }
    // Only the message is compared; an exception of another type with the same text would pass.
    EXPECT_EQ(readError, domError);
    EXPECT_TRUE(read == dom);
  }
}

}  // namespace
