// The contract document's HTML: which clauses appear, resolved clause numbers and contract
// fields with their errors and warnings, escaping of placed values, the header table, and one
// document written to .docx.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "client/contractdocs/UnitContractToDocxConverter.h"
#include "client/contractdocs/UnitDocxFile.h"
#include "client/contractdocs/UnitDocxNumbering.h"
#include "client/contractdocs/UnitHtmlToDocx.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "tests/client/contractdocs/ClauseTreeTestSupport.h"
#include "tests/client/contractdocs/HtmlToDocxTestSupport.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/TestFolders.h"

namespace {

using namespace clause_tree_test;

// Builds small templates in memory, turns them into clause HTML or a .docx file and checks the
// result, reading files back through python-docx or LibreOffice. The fixture's Build keeps the
// template and selection in members and initializes the shared converter, so later calls such as
// SaveToFile and ApplyNumbering work on what the last Build left. Template properties changed
// after Build still reach the saved file, and TextStyles is set before a save. WrittenContract
// extends the fixture with one larger document that two tests examine from different sides.
std::string Span(const std::string& cls, const std::string& content = "x") {
  return "<span class=\"" + cls + "\">" + content + "</span>";
}

// Holds one contract with its field definitions, and the template, selection and converter of the
// latest Build. Everything is made in memory, so no service is involved.
class ContractAssembly : public dataobject_test::TDataObjectTest {
protected:
  // The base SetUp runs first, then the schema classes are registered, and after that the XML is
  // parsed into objects.
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterSchemaDataObjects();
    // The party Gone is marked deleted and must not appear among the party names, which leaves
    // "Acme, Beta". Field 11 has a value, 12 has an empty one and 14 holds a date, while 13 and 15
    // have none; the field cases further down depend on these differences. The name decodes to
    // Supply <A&B>, so it has to be escaped again in the HTML.
    FContract = TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(
        permission_test::WithQn(
            "<qn:contract contractid=\"5\" received=\"1\" name=\"Supply &lt;A&amp;B&gt;\" schemainstanceid=\"6\">"
            "<qn:contractparties><qn:contractparty contractpartyid=\"1\" name=\"Acme\" permissionusertypeid=\"0\">"
            "<qn:contractpartyattendee contractpartyattendeeid=\"1\" firstname=\"Dana\" lastname=\"Whitfield\" "
            "isowner=\"1\"/></qn:contractparty>"
            "<qn:contractparty contractpartyid=\"2\" name=\"Gone\" permissionusertypeid=\"0\" isdeleted=\"1\"/>"
            "<qn:contractparty contractpartyid=\"3\" name=\"Beta\" permissionusertypeid=\"0\"/></qn:contractparties>"
            "<qn:schemainstance schemainstanceid=\"6\" received=\"1\">"
            "<qn:schemainstancevalue schemafielddefinitionid=\"11\" schemafieldtypeid=\"0\" shorttextvalue=\"Net 30\"/>"
            "<qn:schemainstancevalue schemafielddefinitionid=\"12\" schemafieldtypeid=\"0\" shorttextvalue=\"\"/>"
            "<qn:schemainstancevalue schemafielddefinitionid=\"14\" schemafieldtypeid=\"7\" "
            "datevalue=\"2024-03-05T00:00:00\"/></qn:schemainstance></qn:contract>"),
        true);
    // Definition 15 is named contractname, the fixed field ContractName in lower case, so a lookup
    // that ignored case for fixed names would be noticed.
    FDefinitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
        permission_test::WithQn(
            "<qn:schemafielddefinitions>"
            "<qn:schemafielddefinition schemafielddefinitionid=\"11\" schemafieldtypeid=\"0\" fieldname=\"Terms\"/>"
            "<qn:schemafielddefinition schemafielddefinitionid=\"12\" schemafieldtypeid=\"0\" fieldname=\"Blank\"/>"
            "<qn:schemafielddefinition schemafielddefinitionid=\"13\" schemafieldtypeid=\"0\" fieldname=\"Unset\"/>"
            "<qn:schemafielddefinition schemafielddefinitionid=\"14\" schemafieldtypeid=\"7\" fieldname=\"Start\"/>"
            "<qn:schemafielddefinition schemafielddefinitionid=\"15\" schemafieldtypeid=\"0\" "
            "fieldname=\"contractname\"/></qn:schemafielddefinitions>"),
        true);
  }

  // Builds the document of a template; the selection is made over it.
  std::string Build(std::unique_ptr<TQVContractDocumentTemplate> documentTemplate,
                    void (*choose)(TContractDocumentVariationSelection&) = nullptr) {
    // The selection and converter receive raw pointers, so the template is moved into a member
    // where it stays alive for saves and edits after Build returns.
    FTemplate = std::move(documentTemplate);
    FSelection = std::make_unique<TContractDocumentVariationSelection>(FContract.get(), FTemplate.get(),
                                                                       FDefinitions.get());
    // Choices are made before the HTML is built, because a clause that still lacks one ends the
    // build with an exception.
    if (choose) choose(*FSelection);
    // No contract type is given here, as the template is passed directly.
    FConverter.Initialize(FContract.get(), nullptr, FTemplate.get(), FDefinitions.get(), FSelection.get());
    std::string html;
    FConverter.BuildHtml(html);
    return html;
  }
  // Joins the warnings with a line break after each, so one string comparison checks their number,
  // order and wording together.
  std::string Warnings() {
    std::string text;
    for (const std::string& w : FConverter.Validation.Warnings) text += w + "\n";
    return text;
  }

  // Members are destroyed from the bottom up: the converter goes first, then the selection, and
  // the template, definitions and contract they point to go last. Keep this order when adding
  // members.
  std::unique_ptr<TQVContract> FContract;
  std::unique_ptr<TQVSchemaFieldDefinitions> FDefinitions;
  std::unique_ptr<TQVContractDocumentTemplate> FTemplate;
  std::unique_ptr<TContractDocumentVariationSelection> FSelection;
  TContractToDocxConverter FConverter;
};

// Drops carriage returns and line feeds and keeps all other characters, spaces included, so
// expected HTML can be written without the line breaks the builder puts between tags.
std::string Squash(std::string html) {
  std::string out;
  for (char c : html)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

TEST_F(ContractAssembly, TheClauseTreeAsDivs) {
  // A template without clauses still yields the root div, and an empty document is neither an
  // error nor a warning.
  EXPECT_EQ(Squash(Build(Template({}))), "<div class=\"ContractClauseDocumentRoot\"></div>");
  EXPECT_TRUE(FConverter.Validation.Errors.empty() && FConverter.Validation.Warnings.empty());

  // The page break becomes an empty div and the clause under it disappears with its text. The last
  // entry has no text and leaves no div at all. The second text clause overrides the flags, which
  // are carried into its div as 0 instead of the 1 that the first clause shows.
  const std::string html = Squash(Build(Template({
      TextClause("1", "<p>One</p>"),
      Entry("pb", "contractclausetypeid=\"2\"", {TextClause("hidden", "under the break")}),
      TextClause("2", "two", {}, "contractclausetypeid=\"0\" indented=\"0\" numbered=\"0\""),
      Entry("none", "contractclausetypeid=\"0\""),
  })));
  EXPECT_EQ(html,
            "<div class=\"ContractClauseDocumentRoot\">"
            "<div class=\"ContractClause\" indented=\"1\" numbered=\"1\"><p>One</p></div>"
            "<div class=\"ContractClausePageBreak\"></div>"
            "<div class=\"ContractClause\" indented=\"0\" numbered=\"0\">two</div></div>");
}

// Setting the variation of "opt" to null also removes "inner" below it. The reference to "inner"
// then has no number to show: its span is replaced by underscores and a warning is recorded. The
// clause "ref" stands second in the template but gets "I.", because an excluded clause uses up no
// number. Its reference span keeps its full class, including the extra word.
TEST_F(ContractAssembly, AnExcludedClauseTakesItsSubtreeAndItsReferencesWarn) {
  const std::string html = Build(
      Template({TextClause("opt", "x", {TextClause("inner", "y")}, "contractclausetypeid=\"0\" isoptional=\"1\""),
                TextClause("ref", Span("mce_ClauseReference_inner") + Span("mce_ClauseReference_ref other"))}),
      [](TContractDocumentVariationSelection& s) { s.GetClauseSelections().FindByClauseID("opt")->SetSelectedVariation(nullptr); });
  EXPECT_EQ(html.find("ContractClause\" indented=\"1\" numbered=\"1\">\r\nx"), std::string::npos);
  EXPECT_NE(html.find("__________<span class=\"mce_ClauseReference_ref other\">I.</span>"), std::string::npos) << html;
  EXPECT_EQ(Warnings(), "The clause reference \"inner\" is undefined.\n");

  // The same template with a fresh selection: nobody has decided on the optional clause, so the
  // build must throw instead of silently including or dropping it.
  TContractDocumentVariationSelection unchosen(FContract.get(), FTemplate.get(), FDefinitions.get());
  FConverter.Initialize(FContract.get(), nullptr, FTemplate.get(), FDefinitions.get(), &unchosen);
  std::string again;
  EXPECT_THROW(FConverter.BuildHtml(again), EContractToDocxConverterError) << "a missing choice ends the build";
}

// A resolved field keeps its span, with the full class, around the new content; an unresolved one
// loses the span and leaves underscores. Only a name without a definition is an error and makes
// the result invalid. A value that is missing or blank gives a warning and leaves the document
// valid.
TEST_F(ContractAssembly, ContractFieldsResolveOrReport) {
  // Error and Warning hold the first message expected of each kind, with an empty string for none.
  // In the cases, custom names match in any case, so TERMS finds Terms. Fixed names must match
  // exactly: contractname misses ContractName, falls through to definition 15 and is reported as
  // having no value. Both remaining parties count as internal, which is why ExternalParties is
  // blank.
  struct TCase {
    const char* Name;
    std::string Class;
    const char* Placed;  // the span's new content, or the underscores
    const char* Error;
    const char* Warning;
  } cases[] = {
      {"fixed name, escaped", "mce_ContractField_ContractName more", "Supply &lt;A&amp;B&gt;", "", ""},
      {"fixed names compare exactly", "mce_ContractField_contractname", "__________", "",
       "The value for field \"contractname\" has not been defined for this contract."},
      {"parties", "mce_ContractField_InternalParties", "Acme, Beta", "", ""},
      {"no external party", "mce_ContractField_ExternalParties", "__________", "",
       "The value for field \"ExternalParties\" is blank."},
      {"owner", "mce_ContractField_ContractOwner", "Dana Whitfield", "", ""},
      {"custom field, any case", "mce_ContractField_TERMS", "Net 30", "", ""},
      {"a date", "mce_ContractField_Start", "March 5, 2024", "", ""},
      {"no such field", "mce_ContractField_Nope", "__________", "The contract field \"Nope\" does not exist.", ""},
      {"no value", "mce_ContractField_Unset", "__________", "",
       "The value for field \"Unset\" has not been defined for this contract."},
      {"blank value", "mce_ContractField_Blank", "__________", "", "The value for field \"Blank\" is blank."},
  };
  for (const TCase& c : cases) {
    // The same converter serves all the cases, so messages of the previous build must be gone by
    // the next. The case after "Nope", for example, expects no error.
    const std::string html = Build(Template({TextClause("1", Span(c.Class))}));
    // Underscores are looked for bare, while a real value is looked for inside its span, so a
    // value placed without the span would fail.
    const std::string placed = std::string(c.Placed) == "__________"
                                   ? std::string("__________")
                                   : "<span class=\"" + c.Class + "\">" + c.Placed + "</span>";
    EXPECT_NE(html.find(placed), std::string::npos) << c.Name << "\n" << html;
    EXPECT_EQ(FConverter.Validation.Errors.empty() ? "" : FConverter.Validation.Errors[0], c.Error) << c.Name;
    EXPECT_EQ(FConverter.Validation.Warnings.empty() ? "" : FConverter.Validation.Warnings[0], c.Warning) << c.Name;
    EXPECT_EQ(FConverter.Validation.IsValid(), std::string(c.Error).empty()) << c.Name;
  }
}

TEST_F(ContractAssembly, AClauseInsideItselfEndsTheBuildWithItsName) {
  auto documentTemplate = Template({TextClause("loop", "x", {TextClause("loop", "y")})});
  FTemplate = std::move(documentTemplate);
  // Constructing the selection is harmless even with this template; the clauses are walked when
  // GetClauseSelections is first called, and there the repeated id is found. Neither a contract
  // nor definitions are needed to get that far.
  TContractDocumentVariationSelection selection(nullptr, FTemplate.get(), nullptr);
  EXPECT_THROW(selection.GetClauseSelections(), EContractClauseVariationSelectionError);
}

TEST_F(ContractAssembly, TheHeaderTableAndTwoSaves) {
  std::string html;
  // Works before any Build, since the three parts are passed in directly. Blank parts still get
  // their cell, which keeps the centre text in the middle column.
  FConverter.BuildHeaderFooterHtml("", "<b>Centre</b>", "", html);
  EXPECT_EQ(Squash(html),
            "<table class=\"ContractHeaderFooter\"><tr>"
            "<td class=\"ContractHeaderFooter\" style=\"text-align: left\"></td>"
            "<td class=\"ContractHeaderFooter\" style=\"text-align: center\"><b>Centre</b></td>"
            "<td class=\"ContractHeaderFooter\" style=\"text-align: right\"></td></tr></table>");

  Build(Template({TextClause("1", "<p>One</p>")}));
  // The header is set after Build and still reaches the file, so header text is read from the
  // template when saving.
  FTemplate->GetProperties().GetHeaderCenter().SetAsString("<p>Centre</p>");
  FConverter.TextStyles = TQVTextStyles::Create();  // no service: an empty style list
  const TScratchFolder scratch0("contract-assembly-test");
  const auto folder = scratch0.Path() / "contract-assembly-test";
  std::filesystem::create_directories(folder);
  const std::string first = (folder / "one.docx").string();
  const std::string second = (folder / "two.docx").string();
  FConverter.SaveToFile(first);
  // The sole clause is marked deleted between the two saves. Identical facts from both files show
  // that the second save did not walk the template again.
  FTemplate->GetRootClause().GetSubClauses().GetList().GetItem(0).GetClause().GetIsDeleted().SetAsBoolean(true);
  FConverter.SaveToFile(second);
  const std::vector<std::string> facts = docx_test::PythonDocxFacts(first);
  EXPECT_EQ(docx_test::PythonDocxFacts(second), facts) << "the cached text is written again";
  std::string all;
  for (const std::string& line : facts) all += line + "\n";
  EXPECT_NE(all.find("One"), std::string::npos) << all;
  EXPECT_NE(all.find("Centre"), std::string::npos) << "the centre-only header\n" << all;
  // The converter remembers the path of the latest save, not the first.
  EXPECT_EQ(FConverter.FileName, second);
  std::filesystem::remove_all(folder);
}

// The runs of a clause hold its text and nothing the assembly put around it: text typed into an
// empty clause (no paragraph of its own) and a paragraph's text alike, read back by python-docx.
TEST_F(ContractAssembly, AClausesRunsHoldOnlyItsText) {
  Build(Template({TextClause("1", "Typed text"), TextClause("2", "<p>One</p>")}));
  FConverter.TextStyles = TQVTextStyles::Create();  // no service: an empty style list
  const TScratchFolder scratch("contract-assembly-runs");
  const std::string file = (scratch.Path() / "runs.docx").string();
  FConverter.SaveToFile(file);
  std::vector<std::string> runs;
  // Facts about runs start with "r" and a tab, followed by the run's text up to the next tab. For
  // "r\tOne\t..." the second tab is at 5, so 5 - 2 = 3 characters are taken from position 2. With
  // no second tab, substr stops at the end of the line.
  for (const std::string& line : docx_test::PythonDocxFacts(file))
    if (line.rfind("r\t", 0) == 0) runs.push_back(line.substr(2, line.find('\t', 2) - 2));
  EXPECT_EQ(runs, (std::vector<std::string>{"Typed text", "One"}));
}

// Applies the template's numbering levels to a converted document and checks that they change the
// definition used for clauses, while bullets and lists written in the text stay as they were.
TEST_F(ContractAssembly, TheTemplatesLevelsGoIntoTheNumberedDefinitions) {
  Build(Template({TextClause("1", "<p>One</p>")}));
  TQVContractDocumentTemplateNumberingLevels& levels = FTemplate->GetProperties().GetNumberingLevels();
  // Levels count from 1 in the template and from 0 in the document. Level 3 with two preceding
  // levels therefore becomes "%1.%2.%3." at index 2.
  levels.FindByLevel(3)->GetIncludePrecedingLevelCount().SetAsInteger(2);
  // With level 9 gone from the template, index 8 of the document has nothing to take over and must
  // keep its text.
  levels.GetList().Remove(*levels.FindByLevel(9));
  docx_test::RegisterAllHtmlNodeClasses();
  THtmlToDocxConverter converter;
  // A list written in a clause's text keeps its own numbering.
  converter.ConvertHtml("<p>x</p><ol><li>a<ol><li>b</li></ol></li></ol>");
  TDocxNumbering& numbering = converter.GetDocxFile().NumberingFile.Numbering();
  ASSERT_NE(numbering.FindNumber(3), nullptr);
  TDocxAbstractNumberBase* list = numbering.FindNumber(3)->AbstractNumber;
  auto* numbered = dynamic_cast<TDocxAbstractNumber*>(numbering.NumberedNumber->AbstractNumber);
  ASSERT_NE(numbered, nullptr);
  // These texts are read before ApplyNumbering, since they serve as the reference for what must
  // not change. An absent level is recorded as an empty string, so its absence is compared too.
  const std::string untouched = numbered->FindLevel(8) ? numbered->FindLevel(8)->GetLevelText()->GetAttribute("val") : "";
  const std::string bullet = numbering.BulletNumber->AbstractNumber->FindLevel(0)->GetLevelText()->GetAttribute("val");
  // Reads the levels as they stand now, including the edits made after Build.
  FConverter.ApplyNumbering(converter.GetDocxFile());
  struct TCase {
    int Ilvl;
    const char* Format;
    const char* Text;
  } cases[] = {{0, "upperRoman", "%1."}, {1, "upperLetter", "%2."}, {2, "decimal", "%1.%2.%3."}, {7, "lowerLetter", "(%8)"}};
  for (const TCase& c : cases) {
    TDocxNumberLevel* level = numbered->FindLevel(c.Ilvl);
    ASSERT_NE(level, nullptr) << c.Ilvl;
    EXPECT_EQ(level->GetNumberFormat()->GetAttribute("val"), c.Format) << c.Ilvl;
    EXPECT_EQ(level->GetLevelText()->GetAttribute("val"), c.Text) << c.Ilvl;
  }
  EXPECT_EQ(numbered->FindLevel(8) ? numbered->FindLevel(8)->GetLevelText()->GetAttribute("val") : "", untouched);
  EXPECT_EQ(numbering.BulletNumber->AbstractNumber->FindLevel(0)->GetLevelText()->GetAttribute("val"), bullet);
  // The list from the text stays decimal with its own placeholder at each depth, such as "%2." at
  // index 1, even though the template uses Roman numerals and letters there.
  for (int ilvl : {0, 1, 2}) {
    EXPECT_EQ(list->FindLevel(ilvl)->GetNumberFormat()->GetAttribute("val"), "decimal") << ilvl;
    EXPECT_EQ(list->FindLevel(ilvl)->GetLevelText()->GetAttribute("val"), "%" + std::to_string(ilvl + 1) + ".") << ilvl;
  }
}

TEST_F(ContractAssembly, FileNameFieldsShowTheWrittenFilesName) {
  // The spans contain placeholder words, "name" and "n", which must be replaced in the written
  // file.
  const std::string field = "<span class=\"mce_DocumentField_FileName\">name</span>";
  const std::string page = "<span class=\"mce_DocumentField_PageNumber\">n</span>";
  docx_test::RegisterAllHtmlNodeClasses();
  Build(Template({TextClause("1", "<p>File " + field + " page " + page + "</p>")}));
  // One footer text ends up in two footer parts, so the file name field is expected once in the
  // body and twice in footers.
  FTemplate->GetProperties().GetFooterCenter().SetAsString("<p>" + field + "</p>");
  FConverter.TextStyles = TQVTextStyles::Create();
  const TScratchFolder scratch1("contract-assembly-filename-test");
  const auto folder = scratch1.Path() / "contract-assembly-filename-test";
  std::filesystem::create_directories(folder);
  const std::string target = (folder / "Supply deal 2.docx").string();
  FConverter.SaveToFile(target);
  std::vector<std::string> fields = docx_test::PythonDocxFacts(target, "--fields");
  // Sorted so that the comparison does not depend on the order in which the fields are reported.
  std::sort(fields.begin(), fields.end());
  // The columns are the part, the field instruction and the text shown. The file name appears
  // without its folder, and the page field shows 1.
  const std::vector<std::string> expected = {
      "field\t/word/document.xml\tFILENAME \\* MERGEFORMAT\tSupply deal 2.docx",
      "field\t/word/document.xml\tPAGE \\* MERGEFORMAT\t1",
      "field\t/word/footer1.xml\tFILENAME \\* MERGEFORMAT\tSupply deal 2.docx",
      "field\t/word/footer2.xml\tFILENAME \\* MERGEFORMAT\tSupply deal 2.docx",
  };
  EXPECT_EQ(fields, expected);
  std::filesystem::remove_all(folder);
}

// A document field inserted into a header or footer third, as the editor page stores it (the
// page's own class first), is a real field of the header and the footer, never its bracketed text.
TEST_F(ContractAssembly, DocumentFieldsOfTheEditorPageInHeadersAndFootersAreFields) {
  docx_test::RegisterAllHtmlNodeClasses();
  const struct {
    const char* Field;
    const char* Display;
    const char* Instruction;
  } cases[] = {{"PageNumber", "Page Number", "PAGE"}, {"Date", "Date", "DATE"}, {"FileName", "File Name", "FILENAME"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    // Each case builds afresh, then sets the header and footer, which are read at the save.
    Build(Template({TextClause("1", "<p>Body</p>")}));
    // The field class comes second, after the editor's own, so code that looked only at the start
    // of the class attribute would miss it.
    const std::string stored = std::string("<p>Page <span class=\"mceNonEditable mce_DocumentField_") + c.Field +
                               "\" contenteditable=\"false\">[" + c.Display + "]</span></p>";
    FTemplate->GetProperties().GetHeaderLeft().SetAsString(stored);
    FTemplate->GetProperties().GetFooterRight().SetAsString(stored);
    FConverter.TextStyles = TQVTextStyles::Create();
    const TScratchFolder scratch("contract-header-fields-test");
    const std::string target = (scratch.Path() / "Header fields.docx").string();
    FConverter.SaveToFile(target);
    int inHeaders = 0;
    int inFooters = 0;
    std::string all;
    for (const std::string& line : docx_test::PythonDocxFacts(target, "--fields")) {
      all += line + "\n";
      // Splits a line at its tabs: "field", the part, the instruction, the shown text. Index 1 is
      // then a path like /word/footer1.xml and index 2 an instruction like "PAGE \* MERGEFORMAT".
      const std::vector<std::string> parts = [&line] {
        std::vector<std::string> out;
        std::stringstream in(line);
        for (std::string part; std::getline(in, part, '\t');) out.push_back(part);
        return out;
      }();
      // Lines too short to hold an instruction are skipped. The space after the name makes it
      // match as a whole word, so PAGE does not match a longer instruction that begins with the
      // same letters.
      if (parts.size() < 3 || parts[2].rfind(std::string(c.Instruction) + " ", 0) != 0) continue;
      // The comparison adds 1 when the part's path begins with the header or footer prefix, and 0
      // otherwise.
      inHeaders += parts[1].find("/word/header") == 0;
      inFooters += parts[1].find("/word/footer") == 0;
    }
    EXPECT_GT(inHeaders, 0) << all;
    EXPECT_GT(inFooters, 0) << all;
    std::string text;
    // Reads the file a second time for its text: the field could be present and the bracketed
    // label still be left beside it.
    for (const std::string& line : docx_test::PythonDocxFacts(target)) text += line + "\n";
    EXPECT_EQ(text.find(std::string("[") + c.Display + "]"), std::string::npos) << text;
  }
}

// A contract as the program writes it: numbered clauses (the template's upper-case Roman first
// level), a sub-clause, a clause text with an ordered list of its own and a bullet list, a table
// whose first row spans it, bold text, a page break, text styles and a centred footer.
class WrittenContract : public ContractAssembly {
protected:
  void SetUp() override {
    ContractAssembly::SetUp();
    docx_test::RegisterAllHtmlNodeClasses();
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    Folder = std::filesystem::temp_directory_path() / ("written-contract-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
  }
  // Undoes SetUp in reverse: the folder goes first, then the base fixture is torn down.
  void TearDown() override {
    std::filesystem::remove_all(Folder);
    ContractAssembly::TearDown();
  }
  // Builds the document, saves it and returns its path; the file lasts until TearDown removes the
  // folder. The page break between the clauses takes no number, so the second text clause is II,
  // and the sub-clause of the first is A.
  std::filesystem::path Write() {
    Build(Template({
        TextClause("1", "<p>Scope of the works</p><ol><li>first step</li><li>second step</li></ol>",
                   {TextClause("11", "<p>Sites <b>named</b> below</p><ul><li>north yard</li><li>south yard</li></ul>")}),
        Entry("pb", "contractclausetypeid=\"2\""),
        TextClause("2", "<p>Prices</p><table><tr><td colspan=\"2\">Price list</td></tr>"
                        "<tr><td>Steel</td><td>12</td></tr></table>"),
    }));
    FTemplate->GetProperties().GetFooterCenter().SetAsString("<p>Page <span class=\"mce_DocumentField_PageNumber\">1</span></p>");
    // Real styles are used here instead of an empty list, one of them the default with a font and
    // size, so the written file has style definitions to check.
    FConverter.TextStyles = TQVDataObjectFactory::CreateObjectFromXML<TQVTextStyles>(
        permission_test::WithQn("<qn:textstyles><qn:textstyle name=\"Body\" fontname=\"Liberation Serif\" size=\"11\" "
                                "isdefault=\"1\"/><qn:textstyle name=\"Note\" isitalic=\"1\"/></qn:textstyles>"),
        true);
    const std::filesystem::path target = Folder / "contract.docx";
    FConverter.SaveToFile(target.string());
    return target;
  }
  std::filesystem::path Folder;
};

TEST_F(WrittenContract, ItsPartsFollowTheSchemaAndDefineWhatTheyUse) {
  // Comparing with an empty list, instead of testing for emptiness, makes gtest print the faults
  // when there are any.
  EXPECT_EQ(docx_test::DocxFaults(Write()), std::vector<std::string>{});
}

// LibreOffice lays the document out: the clause numbers of the template, the text's own list
// numbers, the bullets, the table's spanning row, and the page break.
TEST_F(WrittenContract, LibreOfficeShowsTheNumbersBulletsAndPages) {
  // No text means LibreOffice could not be used, and the test is skipped, not failed.
  const std::optional<std::string> text = LibreOfficeText(Write());
  if (!text) GTEST_SKIP() << "LibreOffice is not installed";
  const auto line = [&](const std::string& pattern) { return std::regex_search(*text, std::regex(pattern)); };
  EXPECT_TRUE(line("I\\.\\s+Scope of the works")) << *text;
  // The pattern ties the number to the start of a line, so the tail of another number cannot
  // match. The list counts 1 and 2 on its own, although the clause around it is numbered in Roman.
  EXPECT_TRUE(line("\\n\\s*1\\.\\s+first step")) << *text;
  EXPECT_TRUE(line("\\n\\s*2\\.\\s+second step")) << *text;
  // The bullet character of the Symbol font, as LibreOffice maps it.
  EXPECT_TRUE(line("\\n\\s*(\xC2\xB7|\xE2\x80\xA2)\\s+north yard")) << *text;
  // The sub-clause takes the template's second level, an upper-case letter, and the bold word
  // joins the surrounding text without a gap.
  EXPECT_TRUE(line("\\n\\s*A\\.\\s+Sites named below")) << *text;
  EXPECT_TRUE(line("II\\.\\s+Prices")) << *text;
  EXPECT_TRUE(line("Price list")) << *text;
  EXPECT_TRUE(line("Steel\\s+12")) << *text;
  // Two pages: the clause after the break starts the second.
  EXPECT_EQ(std::count(text->begin(), text->end(), '\f'), 2) << *text;
  // Takes what follows the first form feed. Finding the second clause there shows that the break
  // falls in front of it.
  const std::string second = text->substr(text->find('\f') + 1);
  EXPECT_NE(second.find("Prices"), std::string::npos) << *text;
}

}  // namespace
