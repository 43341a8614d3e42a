// The survey workbook: the exporter's layout read back by the project's reader and by xlrd, a
// filled workbook imported into a response (.xls and .xlsx), the revision warning and the
// messages of tampered workbooks.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "client/questionnaires/UnitEventQuestionnaireExportSurvey.h"
#include "client/questionnaires/UnitEventQuestionnaireExporter.h"
#include "client/questionnaires/UnitEventQuestionnaireImporter.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/sheet/Workbook.h"
#include "tests/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Every kind of answer on one section, a table with cells of several kinds, a private section, a
// section whose name is cut and items that are left out.
const char* const EveryKindSurvey = R"(<eq:questionnaire xmlns:eq="quarnel-questionnaire-1.0" name="Every kind">
  <eq:optionsets>
    <eq:optionset optionsetid="1" name="Answer"><eq:option optionid="11" name="Yes, with changes"/><eq:option optionid="12" name="No"/><eq:option optionid="13" name="Old" deleted="1"/></eq:optionset>
    <eq:optionset optionsetid="2" name="Letters"><eq:option optionid="21" name="A"/><eq:option optionid="22" name="B"/><eq:option optionid="23" name="C"/></eq:optionset>
  </eq:optionsets>
  <eq:sections>
    <eq:section name="Costs: 2024/25" number="1">
      <eq:question questionid="1" number="1.1" type="smalltext" required="1" maxlength="50" allowcomment="1" name="Company &lt;b&gt;name&lt;/b&gt;"/>
      <eq:question questionid="2" number="1.2" type="longtext"><eq:name><![CDATA[<p>Describe</p>]]></eq:name></eq:question>
      <eq:question questionid="3" number="1.3" type="number" required="1" minvalue="1" maxvalue="100" significantdigits="2" units="kg" name="Weight"/>
      <eq:question questionid="4" number="1.4" optionsetid="1" form="dropdown" name="Agree?"/>
      <eq:question questionid="5" number="1.5" optionsetid="1" form="radio" name="Radio"/>
      <eq:question questionid="6" number="1.6" optionsetid="2" form="check" name="Letters"/>
      <eq:question questionid="7" number="1.7" type="statement" name="Read this"/>
      <eq:question questionid="8" number="1.8" type="attachment" allowcomment="1" name="Attach"/>
      <eq:question questionid="9" number="1.9" type="comment" name="Remarks"/>
      <eq:question questionid="40" number="1.x" type="smalltext" enabled="0" name="Off"/>
      <eq:question questionid="41" number="1.y" type="smalltext" deleted="1" name="Gone"/>
      <eq:question questionid="42" number="1.z" type="smalltext" private="1" name="Ours"/>
      <eq:table questionid="20" number="1.10" name="Grid">
        <eq:rows><eq:row text="First"/><eq:row text="Second"/></eq:rows>
        <eq:columns><eq:column text="Text"/><eq:column text="Number"/><eq:column text="Pick"/></eq:columns>
        <eq:cells>
          <eq:cell row="1" col="1" questionid="21" type="smalltext"/>
          <eq:cell row="1" col="2" questionid="22" type="number"/>
          <eq:cell row="1" col="3" questionid="25" optionsetid="2" form="check"/>
          <eq:cell row="2" col="1" questionid="23" optionsetid="1" form="dropdown"/>
          <eq:cell row="2" col="2" questionid="24" type="statement" name="Fixed text"/>
          <eq:cell row="2" col="3" questionid="26" optionsetid="1" form="dropdown"/>
        </eq:cells>
      </eq:table>
    </eq:section>
    <eq:section name="Private" number="A" private="1"><eq:question questionid="50" type="smalltext" name="x"/></eq:section>
    <eq:section name="Abcdefghijklmnopqrstuvwxyz01" number="3" private="0">
      <eq:question questionid="30" number="3.1" optionsetid="2" form="check" name="Again"/>
    </eq:section>
  </eq:sections>
</eq:questionnaire>)";

// The lambda initialises a static, so the folder is made once per process and shared by the tests;
// a file saved again under the same name replaces the earlier one. mkdtemp writes the unique
// suffix over the XXXXXX in place, which is why the pattern is a mutable string and not a literal.
fs::path Scratch() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "surveyxls.XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  return folder;
}

// Saves the survey with questionnaire id 5 and the given revision. Both end up in the reference
// sheet (A4 and A5 in the layout test), and the import tests pass the same pair, or another
// revision, to Import to get a matching or a stale workbook.
fs::path ExportEveryKind(const std::string& name, const std::string& revision = "7") {
  TSheetWorkbook book;
  TEventQuestionnaireExporter().BuildWorkbook(EveryKindSurvey, "5", revision, book);
  const fs::path file = Scratch() / name;
  book.SaveToXlsFile(file.string());
  return file;
}

// Gives the zero-based position, or -1 when no sheet has exactly this name.
int SheetIndex(const TSheetWorkbook& book, const std::string& name) {
  for (int i = 0; i < book.SheetCount(); ++i)
    if (book.Sheet(i).Name() == name) return i;
  return -1;
}

// questionid -> "text|comment|optionid,optionid" of a response.
std::map<std::string, std::string> Answers(const TXMLNode& response) {
  // The two bars are written even when the parts are empty: "||21,23" is an answer without text or
  // comment that chose options 21 and 23, and "||" one left blank. Two answers with the same
  // questionid would collapse into the later one.
  std::map<std::string, std::string> answers;
  for (const TXMLNode& answer : ChildElementsNamed(response, "eq:answer")) {
    std::string values;
    for (const TXMLNode& value : ChildElementsNamed(answer, "eq:value"))
      values += (values.empty() ? "" : ",") + value.GetAttribute("optionid");
    answers[answer.GetAttribute("questionid")] =
        answer.GetAttribute("text") + "|" + answer.GetAttribute("comment") + "|" + values;
  }
  return answers;
}

// Runs the script on the file and returns what it printed. stderr is joined to the output, so a
// Python traceback shows up in the message of the failing test. The script file is reused by later
// calls, which works because pclose waits for the interpreter to end first.
std::string RunPython(const std::string& script, const fs::path& file) {
  const fs::path scriptFile = Scratch() / "read.py";
  // The temporary stream closes at the end of this statement, so the script is fully on disk
  // before the interpreter starts.
  std::ofstream(scriptFile) << script;
  const std::string command = "/usr/bin/python3 '" + scriptFile.string() + "' '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  size_t n;
  while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // A pipe that could not be opened skips the read loop and counts as -1, so it fails here just
  // like a script that exits with an error. It has to be an EXPECT: the fatal ASSERT forms return
  // without a value and do not compile in a function that returns a string.
  EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << output;
  return output;
}

// The survey read in one pass and through the DOM gives the same file, byte for byte.
TEST(QuestionnaireExport, EveryKindGivesTheSameFileWithoutTheDom) {
  TQuestionnaireExportSurvey fast;
  ASSERT_TRUE(ReadQuestionnaireExportSurveyFast(EveryKindSurvey, fast));
  std::string bytes[2];
  // Index 0 is the one-pass reading and index 1 the DOM reading; the two files are numbered the
  // same way.
  const TQuestionnaireExportSurvey surveys[2] = {fast, ReadQuestionnaireExportSurveyDom(EveryKindSurvey)};
  for (int i = 0; i < 2; ++i) {
    TSheetWorkbook book;
    TEventQuestionnaireExporter().BuildWorkbook(surveys[i], "5", "7", book);
    const fs::path file = Scratch() / ("both-" + std::to_string(i) + ".xls");
    book.SaveToXlsFile(file.string());
    std::ifstream in(file, std::ios::binary);
    bytes[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Two files that could not be read would both be empty and compare equal, so this check gives
  // the next one its meaning.
  EXPECT_FALSE(bytes[0].empty());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
  EXPECT_TRUE(bytes[0] == bytes[1]);
}

TEST(QuestionnaireExport, LayoutOfSectionTableAndReferenceSheets) {
  TSheetWorkbook book;
  // The checks run on the saved file read back, not on the workbook in memory, so a value lost in
  // writing or in reading fails here too.
  book.LoadFromFile(ExportEveryKind("layout.xls").string());
  std::vector<std::string> names;
  for (int i = 0; i < book.SheetCount(); ++i) names.push_back(book.Sheet(i).Name());
  // A section's table sheets stand between the section's sheet and its _REF sheet, and the private
  // section gets no sheet at all. The fixed positions 0 to 5 used below and in the import tests
  // rest on this order.
  EXPECT_EQ(names, (std::vector<std::string>{"Costs  2024 25", "Sheet for Question #1.10", "Sheet for Question #1.10_REF",
                                             "Costs  2024 25_REF", "3.Abcdefghijklmnopqrstuvwxy",
                                             "3.Abcdefghijklmnopqrstuvwxy_REF"}));
  const TSheetWorksheet& sheet = book.Sheet(0);
  const TSheetWorksheet& ref = book.Sheet(3);
  const TSheetWorksheet& table = book.Sheet(1);
  const TSheetWorksheet& tableRef = book.Sheet(2);
  // These are the three _REF sheets. Very hidden is stronger than hidden: Excel's own Unhide list
  // does not offer such a sheet.
  for (int i : {2, 3, 5}) EXPECT_TRUE(book.Sheet(i).VeryHidden()) << names[i];
  EXPECT_FALSE(sheet.Hidden());

  // Col and Row count from zero and the column comes first, so D5 is 3, 4. Address is just the
  // label shown on failure. The row numbers stored in the reference sheets count from zero as
  // well: D1 holds 11 for the table's link in sheet row 12, and the legend starts four further on,
  // at index 15, which is C16.
  struct TCell {
    const TSheetWorksheet* Sheet;
    const char* Address;
    int Col, Row;
    std::string Text;
  } cells[] = {
      {&sheet, "B2", 1, 1, "Question #"},
      {&sheet, "E2", 4, 1, "Comment"},
      {&sheet, "C3 plain question text", 2, 2, "Company name"},
      {&sheet, "B4", 1, 3, "1.2"},
      {&sheet, "D5 the minimum", 3, 4, "1"},
      {&sheet, "D10 attachment caption", 3, 9, "This is an attachment"},
      {&sheet, "D12 the table's link", 3, 11, "Sheet for Question #1.10"},
      {&sheet, "C16 first legend row (three rows after the last)", 2, 15, " denotes required fields"},
      {&ref, "A1", 0, 0, "1"},
      {&ref, "D1 last question row", 3, 0, "11"},
      {&ref, "E1", 4, 0, "1"},
      {&ref, "F1 full name", 5, 0, "Costs: 2024/25"},
      {&ref, "G1", 6, 0, "0"},
      {&ref, "A4", 0, 3, "5"},
      {&ref, "A5", 0, 4, "7"},
      {&ref, "C2", 2, 1, "<HEADER>"},
      {&ref, "D3", 3, 2, "<1>;<REQUIRED>;<SHORTTEXT>;"},
      {&ref, "E3", 4, 2, "<COMMENT>"},
      {&ref, "E4", 4, 3, "<NO COMMENT>"},
      {&ref, "D5", 3, 4, "<3>;<REQUIRED>;<NUMERICAL>;"},
      {&ref, "D8 check boxes 1 to 3", 3, 7, "<6>;<INDEX: 1>;<INDEX: 2>;<INDEX: 3>;"},
      {&ref, "D12", 3, 11, "<20>;<TABLE>;"},
      {&table, "A1", 0, 0, "Go back to Costs: 2024/25"},
      {&table, "E3 column heading", 4, 2, "Pick"},
      {&table, "B5 row heading", 1, 4, "Second"},
      {&table, "D5 statement in a table", 3, 4, "Fixed text"},
      {&table, "C10 legend on R + 8", 2, 9, " denotes a statement - no response required"},
      {&tableRef, "C1 K + 1", 2, 0, "4"},
      {&tableRef, "D1 R + 2", 3, 0, "4"},
      {&tableRef, "G1", 6, 0, "1"},
      {&tableRef, "E4", 4, 3, "<25>;<INDEX: 1>;<INDEX: 2>;<INDEX: 3>;"},
      {&book.Sheet(5), "D3 numbering starts again", 3, 2, "<30>;<INDEX: 1>;<INDEX: 2>;<INDEX: 3>;"},
      {&book.Sheet(5), "D1 of a section with one row", 3, 0, "2"},
  };
  for (const TCell& c : cells) EXPECT_EQ(c.Sheet->RawText(c.Col, c.Row), c.Text) << c.Sheet->Name() << " " << c.Address;
  // The nine questions shown take rows 3 to 11 and the table's link row 12, so index 12 (row 13)
  // is the first free one. A row for question 40, 41 or 42 would push the table down and fill it.
  EXPECT_EQ(sheet.RawText(1, 12), "") << "a disabled, deleted or private question has no row";

  // The three boxes are the options A, B and C of question 1.6, at row index 7. The boxes in the
  // table's cell belong to the table's own sheet and are not counted here.
  EXPECT_EQ(sheet.CheckBoxes().size(), 3u);
  EXPECT_EQ(sheet.CheckBoxes()[1].Caption, "B");
  EXPECT_EQ(sheet.CheckBoxes()[1].Row, 7);
  // The links go both ways: D12 leads to A1 of the table's sheet, and that A1 leads back to D12,
  // not to the top of the section. The sheet names contain spaces, so the locations need the
  // apostrophes.
  const TSheetHyperlink* toTable = sheet.Hyperlink(3, 11);
  ASSERT_NE(toTable, nullptr);
  EXPECT_EQ(toTable->Location, "'Sheet for Question #1.10'!$A$1");
  ASSERT_NE(table.Hyperlink(0, 0), nullptr);
  EXPECT_EQ(table.Hyperlink(0, 0)->Location, "'Costs  2024 25'!$D$12");
  ASSERT_NE(sheet.Hyperlink(3, 4), nullptr);
  EXPECT_EQ(sheet.Hyperlink(3, 4)->ScreenTip, "Minimum Value: 1\nMaximum Value: 100\nSignificant Figures: 2 digits");

  // Keyed by the first cell of the range, with the zero-based row raised by one: column 3, row 4
  // becomes "D5". Looking up a cell without a validation creates a default entry, so a missing one
  // shows up as wrong field values and not as a crash.
  std::map<std::string, TSheetValidation> validations;
  for (const TSheetValidation& v : sheet.Validations())
    validations[SheetColumnName(v.Range.FirstCol) + std::to_string(v.Range.FirstRow + 1)] = v;
  EXPECT_EQ(validations["D3"].Type, svtTextLength);
  EXPECT_EQ(validations["D3"].Formula1, "50");
  EXPECT_EQ(validations["D5"].Type, svtDecimal);
  EXPECT_EQ(validations["D5"].Operator, svoBetween);
  EXPECT_EQ(validations["D5"].Formula2, "100");
  // A comma separates the entries of an inline list, so the one inside "Yes, with changes" is
  // written as a semicolon; otherwise the drop-down would offer two entries. The deleted option
  // "Old" is left out.
  EXPECT_EQ(validations["D6"].ListItems, (std::vector<std::string>{"Yes; with changes", "No"}));
  EXPECT_TRUE(validations["D6"].ShowError);
}

TEST(QuestionnaireExport, IndependentReaderSeesCellsHiddenSheetsAndProtection) {
  // xlrd takes the row before the column, the reverse of RawText, so D3 is (2, 3) here. Cell
  // formats are loaded just because formatting_info is set. Its visibility is 0 for a visible
  // sheet and 2 for a very hidden one.
  const std::string out = RunPython(R"(import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for s in b.sheets():
    print("sheet", s.name, s.visibility)
s = b.sheet_by_index(0)
def locked(r, c):
    return b.xf_list[s.cell_xf_index(r, c)].protection.cell_locked
print("C3", s.cell_value(2, 2), locked(2, 2))
print("D3", repr(s.cell_value(2, 3)), locked(2, 3))
print("D5", s.cell_value(4, 3), b.format_map[b.xf_list[s.cell_xf_index(4, 3)].format_key].format_str)
print("D9", locked(8, 3), b.colour_map[b.xf_list[s.cell_xf_index(8, 3)].background.pattern_colour_index])
print("D3fill", b.colour_map[b.xf_list[s.cell_xf_index(2, 3)].background.pattern_colour_index])
)",
                                     ExportEveryKind("independent.xls"));
  // C3 holds question text and is locked, while the answer cell D3 is not. D5 shows the minimum 1
  // in a format made from the two significant digits and the unit kg. D9 belongs to the statement
  // 1.7, which takes no answer, so it is locked and filled dark.
  for (const char* line : {"sheet Costs  2024 25 0", "sheet Sheet for Question #1.10_REF 2", "sheet Costs  2024 25_REF 2",
                           "C3 Company name 1", "D3 '' 0", "D5 1.0 #.00\" (kg)\"", "D9 1 (51, 51, 51)",
                           "D3fill (255, 255, 0)"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// The visible sheets allow formatting and selecting (the enhanced protection's option word
// 0x441C) without being protected; the reference sheets carry no options. Read from the .xls's
// records and the .xlsx's sheet protection by independent readers.
TEST(QuestionnaireExport, VisibleSheetsCarryTheProtectionOptionsUnprotected) {
  const fs::path xls = ExportEveryKind("protection.xls");
  // The script walks the workbook stream record by record: a type and a size of two bytes each,
  // then the body. Sheet entries give each sheet's start offset and name, and a finding is
  // credited to the sheet with the greatest start at or before it. With sheets starting at 1000
  // and 5000, a record at 5200 belongs to the second.
  const std::string records = RunPython(R"(import sys, struct
from xlrd import compdoc
data = open(sys.argv[1], 'rb').read()
stream = compdoc.CompDoc(data).get_named_stream('Workbook')
pos, sheets, found = 0, [], []
while pos + 4 <= len(stream):
    rt, size = struct.unpack_from('<HH', stream, pos)
    body = stream[pos + 4:pos + 4 + size]
    if rt == 0x0085:
        cch, flags = body[6], body[7]
        name = body[8:8 + 2 * cch].decode('utf-16le') if flags & 1 else body[8:8 + cch].decode('latin-1')
        sheets.append((struct.unpack_from('<I', body, 0)[0], name))
    elif rt == 0x0867 and struct.unpack_from('<H', body, 12)[0] == 2:
        found.append((pos, 'options 0x%X' % struct.unpack_from('<I', body, 19)[0]))
    elif rt == 0x0012 and struct.unpack_from('<H', body, 0)[0]:
        found.append((pos, 'protected'))
    pos += 4 + size
for at, what in found:
    print('[%s] %s' % (max(s for s in sheets if s[0] <= at)[1], what))
)",
                                        xls);
  // The closing bracket and the line break belong to the match: without them a _REF sheet's name
  // or a longer option value beginning with the same digits could pass.
  for (const char* line : {"[Costs  2024 25] options 0x441C\n", "[Sheet for Question #1.10] options 0x441C\n"})
    EXPECT_NE(records.find(line), std::string::npos) << line << "\n" << records;
  // The script prints a line just for option records and for a set protection flag, so no "_REF]"
  // means that the reference sheets have neither.
  EXPECT_EQ(records.find("_REF]"), std::string::npos) << records;
  EXPECT_EQ(records.find("protected"), std::string::npos) << records;

  TSheetWorkbook book;
  TEventQuestionnaireExporter().BuildWorkbook(EveryKindSurvey, "5", "7", book);
  const fs::path xlsx = Scratch() / "protection.xlsx";
  // SaveToFile is given nothing but the path, so the extension decides the format; openpyxl below
  // reads .xlsx and not .xls.
  book.SaveToFile(xlsx.string());
  const std::string sheets = RunPython(R"(import sys, openpyxl
b = openpyxl.load_workbook(sys.argv[1])
for s in b.worksheets:
    p = s.protection
    print(s.title, 'sheet', p.sheet, 'format', p.formatCells, p.formatColumns, p.formatRows,
          'select', p.selectLockedCells, p.selectUnlockedCells)
)",
                                       xlsx);
  // In a sheet protection element a true flag forbids the action, so False for format and select
  // means allowed. The first False says that the sheet itself is not protected.
  EXPECT_NE(sheets.find("Costs  2024 25 sheet False format False False False select False False"), std::string::npos)
      << sheets;
  // True for the three format flags is what openpyxl reports when the file does not set them,
  // which is how a sheet without options looks.
  EXPECT_NE(sheets.find("Costs  2024 25_REF sheet False format True True True"), std::string::npos) << sheets;
}

// Fills the exported workbook as a respondent would and saves it under the name.
fs::path FillWorkbook(const fs::path& exported, const std::string& name) {
  TSheetWorkbook book;
  book.LoadFromFile(exported.string());
  // Cells are addressed column first, from zero: 3, 2 is D3, the answer to question 1.1, and 4, 2
  // is E3, its comment.
  TSheetWorksheet& sheet = book.Sheet(0);
  sheet.SetText(3, 2, "Acme");
  sheet.SetText(4, 2, "see note");
  sheet.SetText(3, 3, "long\ntext");
  sheet.SetNumber(3, 4, 12.5);
  // Typed as the drop-down shows it, with the semicolon. The importer has to match it to the
  // option named "Yes, with changes", id 11.
  sheet.SetText(3, 5, "Yes; with changes");
  sheet.SetText(3, 6, "No");
  // The index counts the boxes of the whole sheet. Question 1.6 has the sheet's only boxes, so 0
  // and 2 are A and C, options 21 and 23.
  sheet.CheckBoxList()[0].Checked = true;
  sheet.CheckBoxList()[2].Checked = true;
  // Row index 9 is the attachment question 1.8. The import drops this comment: the expected
  // response has no answer for question 8.
  sheet.SetText(4, 9, "a comment on an attachment");
  sheet.SetText(3, 10, "free remarks");
  TSheetWorksheet& table = book.Sheet(1);
  table.SetText(2, 3, "cell text");
  table.SetNumber(3, 3, 3);
  // The second box of the table's sheet is B of the cell with question 25, so option 22 is
  // expected.
  table.CheckBoxList()[1].Checked = true;
  table.SetText(2, 4, "No");
  const fs::path file = Scratch() / name;
  book.SaveToFile(file.string());
  return file;
}

TEST(QuestionnaireImport, FilledWorkbookRoundTripsEveryKind) {
  const fs::path exported = ExportEveryKind("roundtrip.xls");
  for (const std::string name : {"filled.xls", "filled.xlsx"}) {
    SCOPED_TRACE(name);
    const bool xlsx = name.ends_with("xlsx");
    int asked = 0;
    // The callback counts the question and then, by the comma operator, answers yes. The revision
    // matches the export, so it must not be called at all.
    TEventQuestionnaireImporter importer([&](const std::string&) { return ++asked, true; });
    const TXMLNode response = importer.Import(EveryKindSurvey, FillWorkbook(exported, name).string(), "5", "7");
    ASSERT_TRUE(response);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(response.NodeName(), "eq:response");
    // The whole map is compared, so an extra answer fails as much as a missing one. Questions 7
    // and 24 are statements and 8 is an attachment: they give no answer element. Questions 26 and
    // 30 were left blank and still give an empty one.
    std::map<std::string, std::string> expected = {
        {"1", "Acme|see note|"},
        {"2", "long\ntext||"},
        {"3", "12.5||"},
        {"4", "||11"},
        {"5", "||12"},
        {"6", xlsx ? "||" : "||21,23"},  // .xlsx files keep no check boxes
        {"9", "free remarks||"},
        {"21", "cell text||"},
        {"22", "3||"},
        {"25", xlsx ? "||" : "||22"},
        {"23", "||12"},
        {"26", "||"},
        {"30", "||"},
    };
    EXPECT_EQ(Answers(response), expected);
  }
}

TEST(QuestionnaireImport, AnotherExportWarnsAndNoStops) {
  const fs::path file = ExportEveryKind("stale.xls", "7");
  // The workbook carries revision 7 and the import asks for 8, so the warning comes in both
  // rounds. A no ends the import with an empty node and without an exception; a yes carries on to
  // a response.
  for (const bool yes : {false, true}) {
    std::string warning;
    TEventQuestionnaireImporter importer([&](const std::string& text) { return warning = text, yes; });
    const TXMLNode response = importer.Import(EveryKindSurvey, file.string(), "5", "8");
    EXPECT_NE(warning.find("older version of the exported document"), std::string::npos);
    EXPECT_EQ(static_cast<bool>(response), yes);
  }
}

TEST(QuestionnaireImport, TamperedWorkbooksGiveTheirMessages) {
  const fs::path exported = ExportEveryKind("tamper.xls");
  const std::string formatMessage = "The selected file is not in the expected format.";
  // Message needs to be just a part of the error's text. Warns tells whether the revision question
  // is expected before the error. The sheet numbers are those of the exported order: 0 the first
  // section, 1 its table, 3 the section's reference sheet, whose cell D4 holds the tag for D4 of
  // the visible sheet.
  struct TCase {
    const char* Name;
    std::function<void(TSheetWorkbook&)> Tamper;
    std::string Message;
    bool Warns;
  } cases[] = {
      {"missing reference sheet", [](TSheetWorkbook& b) { b.DeleteSheet(SheetIndex(b, "Costs  2024 25_REF")); },
       formatMessage, false},
      {"reference area that is no number", [](TSheetWorkbook& b) { b.Sheet(3).SetText(3, 0, "many"); }, formatMessage,
       false},
      {"text in a numeric cell", [](TSheetWorkbook& b) { b.Sheet(0).SetText(3, 4, "twelve"); },
       "The answer in cell D5 of the sheet \"Costs  2024 25\" (question 1.3) is not a number.", false},
      {"text in a numeric table cell", [](TSheetWorkbook& b) { b.Sheet(1).SetText(3, 3, "3 pieces"); },
       "The answer in cell D4 of the sheet \"Sheet for Question #1.10\" (question 22) is not a number.", false},
      {"tag moved to a question that does not exist",
       [](TSheetWorkbook& b) { b.Sheet(3).SetText(3, 3, "<999>;<LONGTEXT>;"); },
       "Cell D4 of the sheet \"Costs  2024 25\" belongs to no question of this survey.", false},
      {"a workbook of no export", [](TSheetWorkbook& b) { b.Clear(); b.Sheet(0).SetText(0, 0, "hello"); },
       formatMessage, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from the untouched export, so the changes do not add up even though they
    // are saved under one file name.
    TSheetWorkbook book;
    book.LoadFromFile(exported.string());
    c.Tamper(book);
    const fs::path file = Scratch() / "tampered.xls";
    book.SaveToFile(file.string());
    bool warned = false;
    // The assignment records the warning and also returns true. The consent matters: after a no,
    // Import would return an empty response without throwing, and the last case would not reach
    // its format message.
    TEventQuestionnaireImporter importer([&](const std::string&) { return warned = true; });
    try {
      importer.Import(EveryKindSurvey, file.string(), "5", "7");
      ADD_FAILURE() << "imported";
    } catch (const EQuestionnaireError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    // The last case has both: the warning is given first, and the format error follows once it is
    // accepted.
    EXPECT_EQ(warned, c.Warns);
  }
  // A file that is no workbook at all.
  const fs::path text = Scratch() / "notes.xls";
  // The temporary stream is closed at the end of the statement, so the text is on disk when Import
  // opens the file.
  std::ofstream(text) << "not a workbook";
  TEventQuestionnaireImporter importer([](const std::string&) { return true; });
  EXPECT_THROW(importer.Import(EveryKindSurvey, text.string(), "5", "7"), EQuestionnaireError);
}

// Sheet names hold at most 27 characters, which leaves room for "_REF" within Excel's limit of 31.
// A name of 27 is kept; one of 28 gets its section number in front and is cut, "3." plus 25
// characters. "12." leaves 24, counted in characters and not in bytes, so an é is one. Colon and
// slash, which Excel does not accept in sheet names, become spaces.
TEST(QuestionnaireExport, SectionNamesAndOptionRanges) {
  struct TCase {
    std::string Name, Number, SheetName;
  } names[] = {
      {"Abcdefghijklmnopqrstuvwxyz0", "3", "Abcdefghijklmnopqrstuvwxyz0"},
      {"Abcdefghijklmnopqrstuvwxyz01", "3", "3.Abcdefghijklmnopqrstuvwxy"},
      {"Costs: 2024/25", "1", "Costs  2024 25"},
      {"Qualité des matériaux et des procédés", "12", "12.Qualité des matériaux et"},
  };
  for (const TCase& c : names) {
    const TXMLNode section = LoadQuestionnaireXML("<eq:section xmlns:eq=\"quarnel-questionnaire-1.0\" name=\"" + c.Name +
                                                  "\" number=\"" + c.Number + "\"/>");
    EXPECT_EQ(QuestionnaireSectionSheetName(section), c.SheetName);
  }
  // Ten options of 25 characters do not fit a list: the drop-down refers to the option column,
  // the second set's rows after the first set's three.
  std::string options;
  // Each name is 24 equal letters and a digit. Ten of them make 250 characters and nine separators
  // bring the list to 259, over the 255 that Excel accepts for an inline list.
  for (int i = 0; i < 10; ++i)
    options += "<eq:option optionid=\"" + std::to_string(i) + "\" name=\"" + std::string(24, 'a' + i) + std::to_string(i) + "\"/>";
  const std::string survey =
      "<eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:optionsets>"
      "<eq:optionset optionsetid=\"1\"><eq:option optionid=\"1\" name=\"x\"/><eq:option optionid=\"2\" name=\"y\"/>"
      "<eq:option optionid=\"3\" name=\"z\"/></eq:optionset><eq:optionset optionsetid=\"2\">" + options +
      "</eq:optionset></eq:optionsets><eq:sections><eq:section name=\"S\" number=\"1\">"
      "<eq:question questionid=\"1\" optionsetid=\"2\" form=\"dropdown\"/></eq:section></eq:sections></eq:questionnaire>";
  TSheetWorkbook book;
  TEventQuestionnaireExporter().BuildWorkbook(survey, "5", "1", book);
  // Fatal, because the next line indexes the first validation.
  ASSERT_EQ(book.Sheet(0).Validations().size(), 1u);
  // The option column AA (index 26) lists the sets one after another from row 1. The first set's
  // three options take rows 1 to 3 although no question uses it, so the ten of the second set take
  // rows 4 to 13.
  EXPECT_EQ(book.Sheet(0).Validations()[0].Formula1, "$AA$4:$AA$13");
  EXPECT_TRUE(book.Sheet(0).ColumnHidden(26));
  EXPECT_EQ(book.Sheet(0).RawText(26, 3), std::string(24, 'a') + "0");
  // Sheet 1 is the reference sheet of "S". The one question is at row index 2, so the legend below
  // starts at index 6, the same distance of four as in the layout test, and it is written although
  // no question here is required.
  EXPECT_EQ(book.Sheet(1).RawText(3, 0), "2");
  EXPECT_EQ(book.Sheet(0).RawText(2, 6), " denotes required fields");
}

}  // namespace
