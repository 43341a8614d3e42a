// The import models: line splitting, file decoding, the list view's mapping and records, and the
// XML the older import frame builds.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/shell/UnitFrameImportData.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "client/shell/UnitImportFiles.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestFolders.h"

namespace {

using TValues = std::vector<std::string>;

// Gives the message of the exception or a fixed text, so that a missing failure shows up plainly
// in the comparison.
template <class F>
std::string MessageOf(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no failure)";
}

// One line with its delimiter and qualifier, and the fields expected with and without trimming.
struct TSplitCase {
  const char* Line;
  const char* Delimiter;
  const char* Qualifier;
  TValues Trimmed;
  TValues Untrimmed;
};

TEST(ImportSplitLine, Cases) {
  // Inside a qualified field the delimiter is plain text and a doubled qualifier stands for one.
  // Text after the closing qualifier is joined on, so "ab"cd becomes abcd, and an unclosed field
  // takes the rest of the line. An empty field in the middle is kept, but a trailing delimiter
  // adds none. An empty delimiter or an empty line gives no fields, and an empty qualifier makes
  // quotes ordinary characters.
  const TSplitCase cases[] = {
      {"a,b,c", ",", "\"", {"a", "b", "c"}, {"a", "b", "c"}},
      {"\"a,b\",c", ",", "\"", {"a,b", "c"}, {"a,b", "c"}},
      {"\"say \"\"hi\"\"\",x", ",", "\"", {"say \"hi\"", "x"}, {"say \"hi\"", "x"}},
      {"\"ab\"cd,e", ",", "\"", {"abcd", "e"}, {"abcd", "e"}},
      {"a,b,", ",", "\"", {"a", "b"}, {"a", "b"}},
      {"a,,b", ",", "\"", {"a", "", "b"}, {"a", "", "b"}},
      {" a , b ", ",", "\"", {"a", "b"}, {" a ", " b "}},
      {"a\tb", "\t", "", {"a", "b"}, {"a", "b"}},
      {"'x;y';z", ";", "'", {"x;y", "z"}, {"x;y", "z"}},
      {"\"a,b\",c", ",", "", {"\"a", "b\"", "c"}, {"\"a", "b\"", "c"}},
      {"a||b||c", "||", "\"", {"a", "b", "c"}, {"a", "b", "c"}},
      {"a,b", "", "\"", {}, {}},
      {"", ",", "\"", {}, {}},
      {"\"open, never closed", ",", "\"", {"open, never closed"}, {"open, never closed"}},
      {"Grüße,ça", ",", "\"", {"Grüße", "ça"}, {"Grüße", "ça"}},
  };
  for (const TSplitCase& c : cases) {
    // Trimming is the default. The two results differ only for the line with spaces around its
    // fields.
    EXPECT_EQ(SplitLine(c.Line, c.Delimiter, c.Qualifier), c.Trimmed) << c.Line;
    EXPECT_EQ(SplitLine(c.Line, c.Delimiter, c.Qualifier, false), c.Untrimmed) << c.Line;
  }
}

// ---- Decoding ----------------------------------------------------------------------------------------

TEST(ImportFiles, DecodesEveryEncodingToUtf8) {
  // The UTF-16 texts contain zero bytes, so their lengths are given: two bytes of mark and four
  // characters of two bytes make 10. Input that is not valid UTF-8 is read as Windows-1252 as a
  // whole, where 80 is the euro sign and 93 and 94 are curly quotes.
  const std::pair<std::string, std::string> cases[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e", "Grüße"},                             // UTF-8
      {"\xEF\xBB\xBFName,Caf\xC3\xA9", "Name,Café"},                   // UTF-8 with mark
      {std::string("\xFF\xFE" "C\0a\0f\0\xE9\0", 10), "Café"},          // UTF-16 LE
      {std::string("\xFE\xFF\0C\0a\0f\0\xE9", 10), "Café"},             // UTF-16 BE
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // surrogate pair
      {"Caf\xE9 \x80 \x93x\x94", "Café € “x”"},                          // Windows-1252
      {"\xC3", "Ã"},                                                   // cut UTF-8 is 1252
      {"\xED\xA0\x80", "í\xC2\xA0€"},                           // an encoded surrogate too
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(DecodeImportText(bytes), text);
}

TEST(ImportFiles, TextFilesInThreeEncodingsGiveTheSameLines) {
  const TScratchFolder scratch0("import-encodings");
  const auto folder = scratch0.Path() / "import-encodings";
  std::filesystem::create_directories(folder);
  // The files also differ in their line ends, CR LF, LF or CR alone, and the last two have no end
  // after the final line. All must still give two lines.
  const std::pair<const char*, std::string> files[] = {
      {"utf8.csv", "Name,City\r\nM\xC3\xBCller,K\xC3\xB6ln\r\n"},
      {"bom.csv", "\xEF\xBB\xBFName,City\nM\xC3\xBCller,K\xC3\xB6ln\n"},
      {"utf16.csv", std::string("\xFF\xFEN\0a\0m\0e\0,\0C\0i\0t\0y\0\r\0\n\0M\0\xFC\0l\0l\0e\0r\0,\0K\0\xF6\0l\0n\0", 46)},
      {"cp1252.csv", "Name,City\rM\xFCller,K\xF6ln"},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = (folder / name).string();
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the file is read.
    std::ofstream(path, std::ios::binary) << bytes;
    TStringList lines;
    LoadImportLines(path, 0, lines);
    // Asserted, because the following lines index both entries.
    ASSERT_EQ(lines.Count(), 2) << name;
    EXPECT_EQ(lines[0], "Name,City") << name;
    EXPECT_EQ(lines[1], "Müller,Köln") << name;
  }
  TStringList lines;
  // Loading a missing file throws, whereas choosing one merely keeps the next step disabled, as
  // checked further down.
  EXPECT_THROW(LoadImportTextLines((folder / "missing.csv").string(), lines), EInOutError);
  // A text file has no worksheets to pick from, so the user can go straight on.
  const TImportFileChoice text = ChooseImportFile((folder / "utf8.csv").string());
  EXPECT_TRUE(text.NextEnabled);
  EXPECT_FALSE(text.WorksheetsEnabled);
  EXPECT_TRUE(text.Worksheets.empty());
  EXPECT_FALSE(ChooseImportFile((folder / "missing.csv").string()).NextEnabled);
  std::filesystem::remove_all(folder);
}

// ---- The list view's model -------------------------------------------------------------------------

class ImportListModelTest : public ::testing::Test {
protected:
  // The last argument marks a required field. "code" gets a default so that a record can have a
  // value no column supplies.
  void SetUp() override {
    Model.FieldList().AddField("name", "Company Name", true);
    Model.FieldList().AddField("city", "City", false);
    Model.FieldList().AddField("code", "Code", false)->DefaultValue = "X1";
  }
  TQVImportListModel Model;
};

TEST_F(ImportListModelTest, AutomaticMappingFollowsTheHeaderLine) {
  const TValues lines = {"company name,CITY", "", "Acme,Paris", "Bolt,Rome", ""};
  struct TCase {
    int StartIndex;
    int Rows;
    TValues Columns;
  };
  // Empty lines are dropped first: the lines are the header and two records.
  const TCase cases[] = {{0, 3, {"name", "city"}}, {1, 2, {"name", "city"}}, {2, 1, {"", ""}}};
  for (const TCase& c : cases) {
    // A fresh model for each case, so no mapping of the one before can be mistaken for an
    // automatic one.
    TQVImportListModel model;
    model.FieldList().AddField("name", "Company Name", true);
    model.FieldList().AddField("city", "City", false);
    model.SetRecords(lines, c.StartIndex, ",", "\"");
    ASSERT_EQ(model.Lines().size(), 3u);
    EXPECT_EQ(model.RowCount(), c.Rows) << c.StartIndex;
    ASSERT_EQ(model.ColumnCount(), 2);
    EXPECT_EQ((TValues{model.ColumnField(0), model.ColumnField(1)}), c.Columns) << c.StartIndex;
  }
  TQVImportListModel manual;
  manual.AutoMapHeader = false;
  manual.FieldList().AddField("name", "Company Name", true);
  manual.SetRecords(lines, 1, ",", "\"");
  // With automatic mapping off a matching header changes nothing, and an unmapped column is shown
  // as ignored.
  EXPECT_EQ(manual.ColumnField(0), "");
  EXPECT_EQ(manual.ColumnCaption(0), "< Ignore >");
}

TEST_F(ImportListModelTest, StartIndexAddsAndRemovesRowsAtTheTop) {
  Model.SetRecords({"Company Name,City", "Acme,Paris", "Bolt,Rome,Extra"}, 1, ",", "\"");
  Model.SetColumnField(1, "code");
  Model.Row(0).Filled = true;
  // The result is the change in the number of rows. Going from 1 to 3 takes away both rows, which
  // gives -2, and going back to 0 brings in three. An index equal to the line count is allowed and
  // leaves no rows.
  EXPECT_EQ(Model.SetStartIndex(3), -2);
  EXPECT_EQ(Model.RowCount(), 0);
  EXPECT_EQ(Model.SetStartIndex(0), 3);
  ASSERT_EQ(Model.RowCount(), 3);
  EXPECT_EQ(Model.Row(0).Values, (TValues{"Company Name", "City"}));
  // Rows keep their own number of values, so this one has three while the first has two.
  EXPECT_EQ(Model.Row(2).Values, (TValues{"Bolt", "Rome", "Extra"}));
  EXPECT_EQ(Model.ColumnField(1), "code");  // the mapping stays
  EXPECT_EQ(Model.SetStartIndex(1), -1);
  EXPECT_EQ(Model.Row(0).Values, (TValues{"Acme", "Paris"}));
  EXPECT_EQ(MessageOf([&] { Model.SetStartIndex(4); }),
            "Please specify a start index no less than zero and no more than the record count.");
  EXPECT_EQ(MessageOf([&] { Model.SetStartIndex(-1); }),
            "Please specify a start index no less than zero and no more than the record count.");
  // A refused index leaves the old one in force.
  EXPECT_EQ(Model.StartIndex(), 1);
}

TEST_F(ImportListModelTest, RebuildDropsMappingsOfMissingColumnsAndFields) {
  Model.AutoMapHeader = false;
  Model.SetRecords({"a,b,c"}, 0, ",", "\"");
  Model.SetColumnField(0, "city");
  Model.SetColumnField(2, "name");
  // The semicolon is no delimiter here, so the line splits into "a;b" and "c". Column 2 is gone
  // together with its mapping, while column 0 keeps "city".
  Model.SetRecords({"a;b,c"}, 0, ",", "\"");
  EXPECT_EQ(Model.ColumnCount(), 2);
  EXPECT_EQ(Model.ColumnField(0), "city");
  Model.FieldList().ClearFields();
  // The column still exists at this point, but its field does not, and that alone must end the
  // mapping.
  Model.DropStaleMappings();
  EXPECT_EQ(Model.ColumnField(0), "");
}

TEST_F(ImportListModelTest, ValidateMappingNamesTheField) {
  Model.AutoMapHeader = false;
  Model.SetRecords({"a,b,c"}, 0, ",", "\"");
  Model.SetColumnField(0, "city");
  // Field names match in either letter case, so this is "city" for the second time.
  Model.SetColumnField(2, "CITY");
  // The required name is missing as well at this point, so the check for duplicates comes first.
  EXPECT_EQ(MessageOf([&] { Model.ValidateMapping(); }),
            "The field \"City\" has been specified more than once.  All fields can only be specified once.  "
            "Please correct the error and try again.");
  Model.SetColumnField(2, "");
  EXPECT_EQ(MessageOf([&] { Model.ValidateMapping(); }),
            "The importation must specify the \"Company Name\" field.  Select the field type by clicking on the "
            "column header of each field.");
  Model.SetColumnField(1, "name");
  EXPECT_EQ(MessageOf([&] { Model.ValidateMapping(); }), "(no failure)");
}

TEST_F(ImportListModelTest, RecordsTakeMappedValuesAndDefaults) {
  // The header names the columns in a different order from the field list, so the values must
  // follow the mapping and not the order of the fields.
  Model.SetRecords({"City,Company Name", "Paris,Acme", "Rome", ",Bolt"}, 1, ",", "\"");
  const auto first = Model.BuildRecord(0);
  EXPECT_EQ(first->RowNumber, 0);
  EXPECT_EQ(first->GetValue("NAME"), "Acme");
  EXPECT_EQ(first->GetValue("city"), "Paris");
  EXPECT_EQ(first->GetValue("code"), "X1");  // no column: the default
  const auto second = Model.BuildRecord(1);
  // The line "Rome" has no second value, so the record gets no name field at all. The two fields
  // it does have are the city and the defaulted code.
  EXPECT_EQ(second->FindField("name"), nullptr);  // no value there
  EXPECT_EQ(second->Count(), 2);

  std::vector<int> progress;
  std::vector<std::string> handled;
  // The required fields are checked before the handler is called, so "Rome" never reaches it. A
  // row the handler turns down counts as invalid too, even without a reason.
  const TQVImportOutcome outcome = Model.ImportRows(
      [&](TFrameQVImportRecord& record, bool& accept) {
        handled.push_back(record.GetValue("name"));
        if (record.GetValue("name") == "Bolt") accept = false;
      },
      [&](int percent) { progress.push_back(percent); });
  EXPECT_EQ(handled, (TValues{"Acme", "Bolt"}));
  EXPECT_EQ(outcome.ValidCount, 1);
  EXPECT_EQ(outcome.InvalidCount, 2);
  // Record numbers in the messages start at 1 although rows are counted from 0.
  EXPECT_EQ(outcome.Messages, (TValues{"Record #2: No value is specified for the required field \"Company Name\".",
                                       "Record #3: No additional information provided."}));
  // Progress is reported from the rows already finished, rounded: 0, 1 and 2 of 3 give 0, 33 and
  // 67.
  EXPECT_EQ(progress, (std::vector<int>{0, 33, 67}));
}

TEST(ImportRecordField, EffectiveValue) {
  TFrameQVImportField field("f", "F", false);
  field.DefaultValue = "d";
  // An empty value falls back to the field's default, and a value of its own takes precedence.
  // With neither there is no value.
  EXPECT_EQ(TFrameQVImportRecordField(&field, "").EffectiveValue(), "d");
  EXPECT_EQ(TFrameQVImportRecordField(&field, "v").EffectiveValue(), "v");
  field.DefaultValue.clear();
  EXPECT_FALSE(TFrameQVImportRecordField(&field, "").HasValue());
}

// ---- The older frame's result ------------------------------------------------------------------------

class ImportFrameModelTest : public ::testing::Test {
protected:
  // Fields are later addressed by their order here: 0 is the name, 1 the weight, 2 the quantity.
  // The name may have 255 characters, and name and quantity are both required, but the quantity
  // brings a default.
  void SetUp() override {
    Model.Initialize("<op:itemgroups xmlns:op=\"urn:op\"/>", "op:itemgroup");
    Model.AddField("Item Name", "name", 255, true, false, "");
    Model.AddField("Weight", "weight", 0, false, true, "");
    Model.AddField("Quantity", "quantity", 0, true, true, "0");
  }
  // Replaces the lines and rebuilds the rows without touching the column mapping, which the test
  // across several files relies on.
  void Preview(TValues lines) {
    Model.Lines = std::move(lines);
    Model.RebuildPreview();
  }
  TFrameImportModel Model;
};

TEST_F(ImportFrameModelTest, CutsNamesToCharactersAndKeepsSpaces) {
  const std::string longName(300, 'x');
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "é";
  Preview({longName + ",1", wide + ",2", " spaced  ,3"});
  Model.SetColumnFieldIndex(0, 0);
  // The quantity is required and has no column, yet this passes because its default fills it in.
  Model.ValidateMapping();  // the quantity has a default
  Model.BuildResult();
  const TXMLNode result = Model.Result();
  ASSERT_EQ(result.ChildNodes().Length(), 3);
  EXPECT_EQ(result.FirstChild().GetAttribute("name"), std::string(255, 'x'));
  const std::string cut = result.FirstChild().NextSibling().GetAttribute("name");
  // The limit counts characters, not bytes: 255 times the two bytes of "é" make 510. The next
  // check shows that the last character is whole.
  EXPECT_EQ(cut.size(), 510u);
  EXPECT_EQ(cut.substr(508), "é");
  EXPECT_EQ(result.LastChild().GetAttribute("name"), " spaced  ");
  // The required quantity that no column gives: every row takes its default.
  for (TXMLNode row = result.FirstChild(); row; row = row.NextSibling()) {
    EXPECT_EQ(row.GetAttribute("quantity"), "0");
    EXPECT_FALSE(row.HasAttribute("invalid"));
  }
  EXPECT_NE(Model.GetResultXml().find("<op:itemgroup "), std::string::npos);
  // The result is also read back as XML, so the text form must be well-formed and hold all three
  // rows.
  EXPECT_EQ(LoadXML(Model.GetResultXml()).ChildNodes().Length(), 3);
}

TEST_F(ImportFrameModelTest, NumbersInTwoLocales) {
  struct TCase {
    char Decimal;
    char Thousands;
    const char* Text;
    const char* Written;
    bool Invalid;
  };
  // The decimal sign follows the locale and the number is written with a point and without
  // trailing zeros. A thousands separator makes the value invalid, and invalid text is kept as
  // typed so that the user can see it.
  const TCase cases[] = {{'.', ',', "12.50", "12.5", false},
                         {'.', ',', "1,000", "1,000", true},
                         {',', '.', "12,50", "12.5", false},
                         {',', '.', "1.000", "1.000", true},
                         {'.', ',', "abc", "abc", true}};
  for (const TCase& c : cases) {
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = c.Decimal;
    settings.ThousandSeparator = c.Thousands;
    // Declared inside the loop, so each case has its own separators in force while the result is
    // built.
    const TFormatSettingsScope scope(settings);
    Preview({std::string("Bolt;") + c.Text});
    // The rows need a second build with the semicolon, since a comma would cut "12,50" into two
    // columns.
    Model.Delimiter = ";";
    Model.RebuildPreview();
    Model.SetColumnFieldIndex(0, 0);
    Model.SetColumnFieldIndex(1, 2);
    Model.BuildResult();
    const TXMLNode row = Model.Result().FirstChild();
    EXPECT_EQ(row.GetAttribute("quantity"), c.Written) << c.Text;
    EXPECT_EQ(row.HasAttribute("invalid"), c.Invalid) << c.Text;
    // The model is shared by all cases, so the delimiter is put back for the next one.
    Model.Delimiter = ",";
  }
}

TEST_F(ImportFrameModelTest, MappingIsKeptByPositionAcrossFiles) {
  Preview({"a,b,c", "d,e"});
  EXPECT_EQ(Model.ColumnCount(), 3);
  // The widest row sets the column count, and shorter rows are filled up with empty values.
  EXPECT_EQ(Model.Row(1), (TValues{"d", "e", ""}));
  Model.SetColumnFieldIndex(0, 0);
  Model.SetColumnFieldIndex(2, 1);
  EXPECT_EQ(Model.ColumnCaption(2), "Weight");
  Model.ResetForNewFile();
  Preview({"x,y,z"});
  EXPECT_EQ(Model.ColumnFieldIndex(0), 0);
  EXPECT_EQ(Model.ColumnFieldIndex(2), 1);
  Model.ResetForNewFile();
  // Only two columns are left, so the mapping of the third is dropped for good, while the first
  // keeps its field.
  Preview({"x,y"});
  EXPECT_EQ(Model.ColumnCount(), 2);
  EXPECT_EQ(Model.ColumnFieldIndex(0), 0);
  Model.ResetForNewFile();
  Preview({"x,y,z"});
  EXPECT_EQ(Model.ColumnFieldIndex(2), -1);  // the dropped mapping does not come back
  Preview({});
  EXPECT_EQ(Model.ColumnCount(), 3);  // no row: the columns stay
  // The start row counts from 1, so 2 skips the header and leaves one row.
  Model.StartRow = 2;
  Preview({"header", "r1,r2"});
  EXPECT_EQ(Model.RowCount(), 1);
  EXPECT_EQ(Model.ColumnCaption(1), "< Ignore >");
}

TEST_F(ImportFrameModelTest, MappingChecksAndRequiredEmptyCells) {
  Preview({"a,b", ",c"});
  Model.SetColumnFieldIndex(0, 1);
  Model.SetColumnFieldIndex(1, 1);
  // The name has no column either, but the duplicate is reported first, as in the list view's
  // model.
  EXPECT_EQ(MessageOf([&] { Model.ValidateMapping(); }),
            "The field \"Weight\" has been specified more than once.  All fields can only be specified once.  "
            "Please correct the error and try again.");
  // An index of -1 takes the field off the column.
  Model.SetColumnFieldIndex(1, -1);
  EXPECT_EQ(MessageOf([&] { Model.ValidateMapping(); }),
            "The importation must specify the \"Item Name\" field.  Select the field type by clicking on the "
            "column header of each field.");
  // Clears the weight from the first column before the name is put there.
  Model.ResetColumnMapping();
  Model.SetColumnFieldIndex(0, 0);
  Model.BuildResult();
  EXPECT_FALSE(Model.Result().FirstChild().HasAttribute("invalid"));
  // A row with an empty required cell stays in the result and is marked, so the caller has to look
  // for the attribute.
  EXPECT_EQ(Model.Result().LastChild().GetAttribute("invalid"), "true");
}

}  // namespace
