// The package: its parts, content types and relationships, the archive it writes, replacing
// an existing document safely, and a package read back by python-docx.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/contractdocs/UnitDocxFile.h"
#include "platform/os/OsError.h"
#include "tests/client/contractdocs/DocxTestSupport.h"
#include "tests/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using docx_test::InnerLines;
using Lines = std::vector<std::string>;

// Ends with a slash, and the short type such as "header" is appended to it.
const std::string kRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Ends with a dot. Override adds the part's type and "+xml" to it.
const std::string kWordType = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

struct TEntry {
  std::string Name;
  // No libzip method is expected to be -1 for a deflated entry, so an entry that was never filled
  // in can't pass for one.
  int Method = -1;
  std::string Content;
};

// The entries of a zip archive, in archive order, read with libzip.
std::vector<TEntry> ReadArchive(const fs::path& path) {
  std::vector<TEntry> entries;
  int error = 0;
  // ZIP_CHECKCONS makes opening fail when the archive's central directory and its local headers
  // disagree, so every caller checks the structure as well as the contents.
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    ADD_FAILURE() << "not a zip archive: " << path << " (" << error << ")";
    // The failure is recorded but not fatal, and the empty list then also fails the size checks of
    // the callers.
    return entries;
  }
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    // The fields are filled in the order TEntry declares them. The name is copied here because
    // libzip owns the original, which is gone after zip_close. The content gets its full size
    // first, so zip_fread can write straight into it.
    TEntry entry{stat.name, stat.comp_method, std::string(stat.size, '\0')};
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    // zip_fread returns the number of bytes read, or -1 on an error, so a short read fails the
    // test too.
    EXPECT_EQ(zip_fread(file, entry.Content.data(), stat.size),
              static_cast<zip_int64_t>(stat.size));
    zip_fclose(file);
    entries.push_back(std::move(entry));
  }
  zip_close(archive);
  return entries;
}

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps the bytes as they are, since the result is compared with the part's XML in
  // full.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DocxPackage : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string and
    // holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "docxtest.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
  }
  void TearDown() override { fs::remove_all(Folder); }
  // The names in the folder, but for those given.
  Lines FolderNames() const {
    Lines names;
    for (const auto& entry : fs::directory_iterator(Folder))
      names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no particular order, so they are sorted to make them
    // comparable with a fixed list. Subfolders appear by name but aren't entered.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Two headers and two footers, in the order the assembly adds them.
  void AddHeadersAndFooters() {
    // Both files are created before the loop body runs, and a braced list is evaluated from left
    // to right, so they get Index 1 and then 2. Index 1 becomes the default header and 2 the first
    // page's. The relationship id is what links the reference in the section to the part.
    for (auto* header : {File.HeaderFiles.AddFile(), File.HeaderFiles.AddFile()})
      File.DocumentFile.Document().Body()->SectionProperties()->AddHeaderReference(
          header->Index == 1 ? "default" : "first", header->Relationship->GetId());
    // The footers have to come after the headers, because the ids are handed out in the order of
    // the calls. The tests expect rId3 and rId4 for headers, rId5 and rId6 for footers.
    for (auto* footer : {File.FooterFiles.AddFile(), File.FooterFiles.AddFile()})
      File.DocumentFile.Document().Body()->SectionProperties()->AddFooterReference(
          footer->Index == 1 ? "default" : "first", footer->Relationship->GetId());
  }

  fs::path Folder;
  // A new document for each test, so the numbering of headers, footers and relationship ids starts
  // afresh.
  TDocxFile File;
};

// Returns a list of one line, so that Concat can join it with longer lists.
Lines Relationship(const std::string& id, const std::string& type, const std::string& target) {
  return {"<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipTypes + type + "\" Target=\"" +
          target + "\"/>"};
}

Lines Override(const std::string& partName, const std::string& type) {
  return {"<Override PartName=\"" + partName + "\" ContentType=\"" + kWordType + type + "+xml\"/>"};
}

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The lists of types and relationships have to follow the parts the document has at the time of
// writing. Adding headers and footers lengthens two of them and leaves the package's relationships
// alone, since these point just to the main document.
TEST_F(DocxPackage, ContentTypesAndRelationshipsWithAndWithoutHeadersAndFooters) {
  const Lines defaults = {
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>",
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"};
  const Lines threeOverrides = Concat({defaults, Override("/word/document.xml", "document.main"),
                                       Override("/word/numbering.xml", "numbering"),
                                       Override("/word/styles.xml", "styles")});
  const Lines packageRelationships = Relationship("rId1", "officeDocument", "/word/document.xml");
  // Numbering and styles take the first two ids, so the first header gets rId3.
  const Lines twoRelationships = Concat({Relationship("rId1", "numbering", "/word/numbering.xml"),
                                         Relationship("rId2", "styles", "/word/styles.xml")});

  EXPECT_EQ(InnerLines(File.ContentTypesFile), threeOverrides);
  EXPECT_EQ(InnerLines(File.PackageRelationshipsFile), packageRelationships);
  EXPECT_EQ(InnerLines(File.DocumentRelationshipsFile), twoRelationships);

  // The same three parts were written just above, so this also shows that parts added after a
  // write get into the next one.
  AddHeadersAndFooters();
  EXPECT_EQ(InnerLines(File.ContentTypesFile),
            Concat({threeOverrides, Override("/word/header1.xml", "header"),
                    Override("/word/header2.xml", "header"), Override("/word/footer1.xml", "footer"),
                    Override("/word/footer2.xml", "footer")}));
  EXPECT_EQ(InnerLines(File.PackageRelationshipsFile), packageRelationships);
  EXPECT_EQ(InnerLines(File.DocumentRelationshipsFile),
            Concat({twoRelationships, Relationship("rId3", "header", "/word/header1.xml"),
                    Relationship("rId4", "header", "/word/header2.xml"),
                    Relationship("rId5", "footer", "/word/footer1.xml"),
                    Relationship("rId6", "footer", "/word/footer2.xml")}));

  // These are the roots of the first three parts, in package order. The loop below checks the
  // declaration of all parts but the root of these alone.
  const Lines roots = {
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">",
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">",
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"};
  const std::vector<const TDocxInternalFile*> parts = File.Parts();
  // Six parts are always there, and two headers and two footers make ten.
  ASSERT_EQ(parts.size(), 10u);
  for (size_t i = 0; i < parts.size(); ++i) {
    const Lines lines = docx_test::XmlLines(parts[i]->GetXML());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], docx_test::kXmlDeclaration) << parts[i]->GetFileName();
    if (i < roots.size()) {
      EXPECT_EQ(lines[1], roots[i]);
    }
  }
  // Items counts from zero while Index counts from one, so Items(1) is header2.xml. The header is
  // still empty, which is why its root closes itself.
  EXPECT_EQ(docx_test::XmlLines(File.HeaderFiles.Items(1).GetXML())[1],
            "<w:hdr " + docx_test::kDeclareW + "/>");
}

// AddFile returns null when the default of the file's extension already gives its type, and
// otherwise the override it has added.
TEST_F(DocxPackage, AnOverrideOnlyForATypeThatDiffersFromItsExtensionsDefault) {
  TDocxContentTypes& types = File.ContentTypesFile.ContentTypes();
  // The content types part is itself "application/xml" with the extension "xml".
  EXPECT_EQ(types.AddFile(File.ContentTypesFile), nullptr);
  // If this later default counted, "application/xml" would differ from it and the next call would
  // return an override instead of null.
  types.AddDefault("XML", "text/xml");  // the first default of an extension counts
  EXPECT_EQ(types.AddFile(File.ContentTypesFile), nullptr);
  // A relationships part is "application/xml" too, unlike the default of "rels".
  TDocxContentTypesOverride* relationships = types.AddFile(File.PackageRelationshipsFile);
  // The default for "rels" is the relationships type, and the part reports "application/xml", so
  // an override is needed. ASSERT guards the pointer used below.
  ASSERT_NE(relationships, nullptr);
  EXPECT_EQ(relationships->GetAttribute("PartName"), "/_rels/.rels");
  EXPECT_EQ(relationships->GetAttribute("ContentType"), "application/xml");
  // Backslashes become slashes and a leading slash is added. A name that already has one is left
  // as it is, so it doesn't get a second.
  EXPECT_EQ(DocxPartName("word\\media\\a.xml"), "/word/media/a.xml");
  EXPECT_EQ(DocxPartName("/word/a.xml"), "/word/a.xml");
}

// The archive must hold the same bytes GetXML returns now, after saving. That also requires
// writing a part again to give the same text.
TEST_F(DocxPackage, TheArchiveHoldsThePartsInPackageOrderDeflated) {
  AddHeadersAndFooters();
  const fs::path target = Folder / "contract.docx";
  File.SaveToFile(target.string());
  const std::vector<TEntry> entries = ReadArchive(target);
  const Lines names = {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                       "word/numbering.xml", "word/styles.xml", "word/document.xml",
                       "word/header1.xml", "word/header2.xml", "word/footer1.xml",
                       "word/footer2.xml"};
  // The sizes must agree before the loop, which uses one index for the entries, the names and the
  // parts.
  ASSERT_EQ(entries.size(), names.size());
  const std::vector<const TDocxInternalFile*> parts = File.Parts();
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].Name, names[i]);
    EXPECT_EQ(entries[i].Method, ZIP_CM_DEFLATE) << names[i];
    EXPECT_EQ(entries[i].Content, parts[i]->GetXML()) << names[i];
  }
  // Nothing but the document may be in the folder, so whatever else saving created there has to be
  // gone by the end.
  EXPECT_EQ(FolderNames(), Lines{"contract.docx"});

  File.SaveToFolder(Folder.string());
  // The parts land in subfolders that didn't exist before the call. The indexes 2 and 0 follow the
  // package order listed above.
  EXPECT_EQ(ReadFile(Folder / "word" / "_rels" / "document.xml.rels"), parts[2]->GetXML());
  EXPECT_EQ(ReadFile(Folder / "[Content_Types].xml"), parts[0]->GetXML());
}

TEST_F(DocxPackage, SavingReplacesAnExistingDocumentAndKeepsItsPermissions) {
  const fs::path target = Folder / "contract.docx";
  { std::ofstream(target) << "old"; }
  // Mode 0640 is chosen so that a file created with the common default of 0644 would fail the
  // check below.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  File.SaveToFile(target.string());
  // Without headers and footers there are six parts. Reading them also shows that "old" is gone,
  // since that text is no archive.
  EXPECT_EQ(ReadArchive(target).size(), 6u);
  // The mask leaves the nine read, write and execute bits to compare.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderNames(), Lines{"contract.docx"});
}

// Two obstacles, a file locked by someone else and a folder that has the target's name, have to
// end in the same error and leave everything as it was.
TEST_F(DocxPackage, ADocumentThatCannotBeReplacedIsKeptAndNothingIsLeftBehind) {
  const fs::path locked = Folder / "locked.docx";
  { std::ofstream(locked) << "old"; }
  const int fd = ::open(locked.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A flock lock belongs to the open file description. A second open of the same file conflicts
  // with it even inside one process, so the test needs no helper process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const fs::path folderTarget = Folder / "folder.docx";
  fs::create_directory(folderTarget);
  // A folder with something in it can't be replaced by a rename or removed with rmdir, unlike an
  // empty one.
  fs::create_directory(folderTarget / "inside");

  for (const fs::path& target : {locked, folderTarget}) {
    try {
      // Control reaches the next line just when saving raised nothing. An exception of another
      // type isn't caught here and fails the test by itself.
      File.SaveToFile(target.string());
      ADD_FAILURE() << "saved over " << target;
    } catch (const EDocxError& error) {
      EXPECT_EQ(std::string(error.what()),
                "The file \"" + target.string() +
                    "\" already exists and cannot be modified.  Please ensure that the file is "
                    "not open and that you have permission to modify this file.");
    }
  }
  ::close(fd);
  EXPECT_EQ(ReadFile(locked), "old");
  EXPECT_TRUE(fs::exists(folderTarget / "inside"));
  EXPECT_EQ(FolderNames(), (Lines{"folder.docx", "locked.docx"}));
}

// With no existing file to protect, the error is the system's own and not EDocxError. The missing
// folder isn't created, so the parent stays empty.
TEST_F(DocxPackage, SavingIntoAMissingFolderFailsWithTheSystemError) {
  const fs::path target = Folder / "missing" / "contract.docx";
  EXPECT_THROW(File.SaveToFile(target.string()), EOSError);
  EXPECT_TRUE(FolderNames().empty());
}

// ---- Read back by python-docx -----------------------------------------------------------------

Lines ReadWithPythonDocx(const fs::path& file) {
  const std::string script =
      SourceDir() + "/tests/client/contractdocs/read_docx.py";
  // Error output is merged into the standard output, so a Python traceback appears in the failure
  // message when the exit status isn't zero.
  const std::string command = "/usr/bin/python3 '" + script + "' '" + file.string() + "' 2>&1";
  Lines lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return lines;
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // The pipe is read to its end before it is closed, so the script can't block on a full pipe, and
  // pclose then gives its exit status.
  EXPECT_EQ(pclose(pipe), 0) << output;
  std::istringstream in(output);
  // Splitting on the line feed gives no extra line after the last one, and tabs inside a line are
  // kept for the comparison.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// With no font styles and no character style the run gets no properties worth writing, which
// python-docx reports as None for bold, italic and underline.
void AddText(TDocxObject& paragraph, const std::string& text, int fontStyles = 0,
             const std::string& characterStyle = "") {
  TDocxDocumentTextRun* run = TDocxDocumentTextRun::AddTextRun(paragraph);
  run->GetRunProperties()->SetFontStyles(fontStyles);
  if (!characterStyle.empty()) run->GetRunProperties()->GetStyle()->SetVal(characterStyle);
  run->SetText(text);
}

// The other tests compare the XML with the expectations of this code base. This one has an
// independent reader open the package, so parts, relationships, styles and numbering have to fit
// together.
TEST_F(DocxPackage, PythonDocxReadsTheModelBack) {
  TTextStyles styles;
  TTextStyle& body = styles.Add();
  body.Name = "Body";
  body.FontName = "Arial";
  body.Size = 10;
  // The default style comes back twice, as the character style "Body" and as the paragraph style
  // "BodyParagraph" named "Body". "Clause" comes back as a character style alone.
  body.IsDefault = true;
  TTextStyle& clause = styles.Add();
  clause.Name = "Clause";
  clause.Styles = tsUnderline;
  File.SetTextStyles(styles);

  TDocxDocumentBody& content = *File.DocumentFile.Document().Body();
  TDocxDocumentParagraph* first = content.AddParagraph();
  first->GetParagraphProperties()->SetAlignment(daCenter);
  AddText(*first, "Caf\xC3\xA9 & <co> ", tsBold | tsUnderline);
  AddText(*first, "clause", 0, "Clause");
  auto* bullet = content.AddParagraph<TDocxDocumentListParagraph>();
  bullet->SetLevel(0);
  // The bullet's number already exists in the numbering part and has the id 1, so the item reads
  // back as "0/1", level and number.
  bullet->SetNumberID(File.NumberingFile.Numbering().BulletNumber->GetNumberID());
  AddText(*bullet, "item");
  auto* numbered = content.AddParagraph<TDocxDocumentListParagraph>();
  numbered->SetLevel(2);
  // AddNumber makes a new number, here with the id 3, so this item reads "2/3". Its own number
  // keeps its count apart from other lists.
  numbered->SetNumberID(File.NumberingFile.Numbering().AddNumber()->GetNumberID());
  AddText(*numbered, "third");

  TDocxDocumentTable* table = content.AddTable();
  // The id is taken from the styles part, so the table's reference and the style's definition
  // can't drift apart.
  table->GetTableProperties()->GetStyle()->SetVal(
      File.StylesFile.Styles().GetDefaultTableStyle()->GetStyleId());
  TDocxDocumentTableRow* row = table->AddRow();
  TDocxDocumentTableCell* spanning = row->AddCell();
  // Reads back as "restart" in row 0 and as "continue" with an empty text in row 1, where "C"
  // therefore stands second.
  spanning->GetCellProperties()->SetRowSpan(2);
  AddText(*spanning->AddParagraph(), "A");
  AddText(*row->AddCell()->AddParagraph(), "B");
  AddText(*table->AddRow()->AddCell()->AddParagraph(), "C");

  AddHeadersAndFooters();
  AddText(*File.HeaderFiles.Items(0).Header().AddParagraph(), "Head");
  AddText(*File.HeaderFiles.Items(1).Header().AddParagraph(), "First head");
  // The page number sits in a field, and python-docx doesn't count runs inside a simple field as
  // the paragraph's own. The footer therefore reads back as an empty paragraph with no run line.
  File.FooterFiles.Items(0).Footer().AddParagraph()->AddChild<TDocxDocumentFieldPageNumber>();
  AddText(*File.FooterFiles.Items(1).Footer().AddParagraph(), "First foot", tsItalic);

  const fs::path target = Folder / "contract.docx";
  File.SaveToFile(target.string());
  const Lines facts = ReadWithPythonDocx(target);
  EXPECT_EQ(facts,
            (Lines{"p\t\t\tCENTER (1)\tCaf\xC3\xA9 & <co> clause",
                   "r\tCaf\xC3\xA9 & <co> \tTrue\tNone\tTrue\t\tNone",
                   "r\tclause\tNone\tNone\tNone\tClause\tNone",
                   "p\tListParagraph\t0/1\tNone\titem",
                   "r\titem\tNone\tNone\tNone\t\tNone",
                   "p\tListParagraph\t2/3\tNone\tthird",
                   "r\tthird\tNone\tNone\tNone\t\tNone",
                   "row\t0\trestart:1:A\t:1:B",
                   "row\t1\tcontinue:1:\t:1:C",
                   "sectPr",
                   "style\tCHARACTER (2)\tBody\tBody",
                   "style\tCHARACTER (2)\tClause\tClause",
                   "style\tPARAGRAPH (1)\tBodyParagraph\tBody",
                   "style\tPARAGRAPH (1)\tListParagraph\tList Paragraph",
                   "style\tTABLE (3)\tDefaultTableStyle\tDefaultTableStyle",
                   "num\t1\t0", "num\t2\t1", "num\t3\t2", "abstractNum\t3",
                   "section\t0\tTrue",
                   "header.p\t\t\tNone\tHead", "header.r\tHead\tNone\tNone\tNone\t\tNone",
                   "first_page_header.p\t\t\tNone\tFirst head",
                   "first_page_header.r\tFirst head\tNone\tNone\tNone\t\tNone",
                   "footer.p\t\t\tNone\t",
                   "first_page_footer.p\t\t\tNone\tFirst foot",
                   "first_page_footer.r\tFirst foot\tNone\tTrue\tNone\t\tNone"}));
}

}  // namespace
