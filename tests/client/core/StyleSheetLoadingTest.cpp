// Style sheets loaded with their includes and imports resolved, through the template cache.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/xml/XmlDom.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlXslt.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

// Ends in a slash because the tests append sheet names to it directly.
const std::string XslFolder = SourceDir() + "/tests/client/core/data/xsl/";

// Gives each test an empty template cache and plain-XML reading, then puts the process-wide state
// back. Without the clearing, a sheet compiled by one test could be served from the cache to the
// next, and the counts and the "one"/"two" results below would depend on test order.
class StyleSheetLoadingTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;  // the fixtures are plain XML
    // The cache is a process-wide global that may already exist. FOwnsCache records whether this
    // fixture made it, so that TearDown destroys no cache that was there before.
    if (GMSXMLCache == nullptr) {
      GMSXMLCache = std::make_unique<TMSXMLCache>(true, true);
      FOwnsCache = true;
    }
    GMSXMLCache->ClearTemplates();
  }
  void TearDown() override {
    // Clearing has to come before the reset, which leaves GMSXMLCache null. A cache that existed
    // earlier is emptied too, but stays in place.
    GMSXMLCache->ClearTemplates();
    if (FOwnsCache) GMSXMLCache.reset();
    GDebugXml = FSavedDebugXml;
  }

  // Transforms the input with a fresh processor and strips trailing line breaks, so the expected
  // strings need not carry the line end that a serializer may write.
  static std::string Run(const TXSLTemplate& sheet, const std::string& input) {
    TXMLDocument doc = TXMLDocument::Create();
    doc.LoadXML(input);
    std::string out = sheet.CreateProcessor().Transform(doc);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // The top-level xsl elements of a resolved root as "local-name[@name|@match|@mode]" lines.
  static std::string Outline(const TXMLNode& root) {
    std::string out;
    // Comments and text between the elements are skipped. The attributes are printed in the fixed
    // order below, whatever their order in the sheet, so mode="m" match="a" still gives "template
    // match=a mode=m".
    for (TXMLNode c = root.FirstChild(); !c.IsEmpty(); c = c.NextSibling()) {
      if (c.NodeType() != NODE_ELEMENT) continue;
      out += c.BaseName();
      for (const char* a : {"name", "match", "mode", "method"})
        if (c.HasAttribute(a)) out += std::string(" ") + a + "=" + c.GetAttribute(a);
      out += "\n";
    }
    return out;
  }

  bool FSavedDebugXml = false;
  bool FOwnsCache = false;
};

TEST_F(StyleSheetLoadingTest, IncludesTakeTheirPlaceAndImportsYieldToTheImportingSheet) {
  TXMLNode root = LoadStylesheetResolved(XslFolder + "main.xsl");
  // The include's content (with the nested include of parts/ resolved beside it) stands exactly
  // where the include stood; the import adds only what main.xsl lacks, at the import's place.
  EXPECT_EQ(Outline(root),
            "output method=xml\n"
            "param name=Title\n"
            "template match=/\n"
            "template name=first\n"
            "template name=included-a\n"
            "template name=nested\n"
            "template name=included-b\n"
            "template match=item\n"
            "param name=Extra\n"
            "template match=item mode=alt\n"
            "template name=imported\n"
            "template name=last\n");

  // The outline proves the structure only. This run shows that the merged sheet also compiles,
  // that the unmoded and the alt templates both reach the two items, and that the values of Title
  // and Extra arrive in the output.
  EXPECT_EQ(Run(GetStylesheet(XslFolder + "main.xsl"), "<r><item id=\"1\"/><item id=\"2\"/></r>"),
            "<page><first/><main-item>1</main-item><main-item>2</main-item>"
            "<alt-item>1</alt-item><alt-item>2</alt-item><nested/><imported/>"
            "<title>main</title><extra>from import</extra></page>");
}

TEST_F(StyleSheetLoadingTest, ImportedOutputIsAddedWhenTheImportingSheetHasNone) {
  // Both sheets are built in memory and the imported root is handed over directly, so the href "x"
  // is a placeholder that names no file.
  TXMLDocument importing = TXMLDocument::Create();
  importing.LoadXML(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:import href=\"x\"/><xsl:template match=\"a\" mode=\"m\"/></xsl:stylesheet>");
  TXMLDocument imported = TXMLDocument::Create();
  imported.LoadXML(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:output method=\"html\"/><!-- note --><xsl:template match=\"a\" mode=\"m\"/>"
      "<xsl:template match=\"a\"/><xsl:template match=\"a\" mode=\"n\"/>"
      "<xsl:template match='say \"hi\"'/></xsl:stylesheet>");
  TXMLNode root = importing.DocumentElement();
  // The third argument is the xsl:import element, which marks where the imported content goes. The
  // template for a in mode m exists on both sides, so only the importing sheet's own one remains,
  // and it comes last because it stood after the import. The import element itself is gone, or the
  // outline would list it.
  MergeImportedStylesheet(root, imported.DocumentElement(), root.FirstChild());
  // A match with a double quote is compared as a value, never spliced into an expression.
  EXPECT_EQ(Outline(root),
            "output method=html\n"
            "template match=a\n"
            "template match=a mode=n\n"
            "template match=say \"hi\"\n"
            "template match=a mode=m\n");
  // Outline skips comments, so this is checked apart: the imported note still stands between
  // xsl:output and the first template.
  EXPECT_EQ(root.FirstChild().NextSibling().NodeType(), NODE_COMMENT);
}

TEST_F(StyleSheetLoadingTest, TemplatesAreCompiledOnceAndCachedByPath) {
  const int before = GMSXMLCache->TemplateCount();
  TXSLTemplate first = GetStylesheet(XslFolder + "main.xsl");
  // The key is the path in lower case: another spelling finds the same template.
  TXSLTemplate second = GetStylesheet(XslFolder + "MAIN.XSL");
  EXPECT_TRUE(first.IsSame(second));
  // Two requests add one entry, since the second spelling maps to the key of the first.
  EXPECT_EQ(GMSXMLCache->TemplateCount(), before + 1);

  // Later changes of the file do not reach the cached template.
  const TScratchFolder scratch0("quarnel-xsl-cache-test");
  std::filesystem::path dir = scratch0.Path() / "quarnel-xsl-cache-test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "sheet.xsl").string();
  // Replaces the whole sheet. The temporary stream is closed at the end of the statement, so the
  // text is on disk before the next GetStylesheet. Output method text keeps markup and an XML
  // declaration out of the result.
  auto write = [&](const char* text) {
    std::ofstream(path, std::ios::trunc) << "<xsl:stylesheet version=\"1.0\" "
                                            "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                            "<xsl:output method=\"text\"/><xsl:template match=\"/\">"
                                         << text << "</xsl:template></xsl:stylesheet>";
  };
  write("one");
  EXPECT_EQ(Run(GetStylesheet(path), "<r/>"), "one");
  write("two");
  // The file now says "two", but the path is still cached; only ClearTemplates below makes the
  // sheet be read again.
  EXPECT_EQ(Run(GetStylesheet(path), "<r/>"), "one");
  GMSXMLCache->ClearTemplates();
  EXPECT_EQ(Run(GetStylesheet(path), "<r/>"), "two");
  std::filesystem::remove_all(dir);
}

TEST_F(StyleSheetLoadingTest, ACycleEndsWithAClearErrorAndCachesNothing) {
  const int before = GMSXMLCache->TemplateCount();
  try {
    GetStylesheet(XslFolder + "cycle/a.xsl");
    FAIL() << "no error";
  } catch (const EStylesheetCycleError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("include or import each other in a circle"), std::string::npos);
    // The arrow after each name shows that the message gives the chain of sheets in the circle and
    // not just the one where it was noticed.
    EXPECT_NE(message.find("cycle/a.xsl -> "), std::string::npos) << message;
    EXPECT_NE(message.find("cycle/c.xsl -> "), std::string::npos) << message;
  }
  // A failed load must leave no entry behind, or a later request would be served from the cache
  // instead of raising the error.
  EXPECT_EQ(GMSXMLCache->TemplateCount(), before);

  // The same sheet reached on two paths is no cycle.
  EXPECT_EQ(Run(GetStylesheet(XslFolder + "cycle/diamond.xsl"), "<r/>"),
            "<d><nested/></d>");
}

TEST_F(StyleSheetLoadingTest, MissingSheetsAndReferencesWithoutHrefRaiseTheDataFileError) {
  // The last name fails on the requested sheet itself, while the others ask for sheets in the
  // cycle folder. The three end in the same exception type that ReadDataFile raises for a missing
  // file, and none adds a cache entry.
  for (const char* name : {"cycle/missing.xsl", "cycle/nohref.xsl", "no-such-sheet.xsl"}) {
    SCOPED_TRACE(name);
    const int before = GMSXMLCache->TemplateCount();
    EXPECT_THROW(GetStylesheet(XslFolder + name), EInOutError);
    EXPECT_EQ(GMSXMLCache->TemplateCount(), before);
  }
}

TEST_F(StyleSheetLoadingTest, PrefixesDeclaredOnAnIncludedRootKeepWorking) {
  // The count of 2 shows that qn: in the sheet's expressions still resolves to the namespace of
  // the input's two lots. The xmlns:qn on the result element comes from the namespaces in scope in
  // the sheet.
  EXPECT_EQ(Run(GetStylesheet(XslFolder + "ns/main.xsl"),
                "<qn:event xmlns:qn=\"quarnel-node-2.2\"><qn:lot/><qn:lot/></qn:event>"),
            "<found xmlns:qn=\"quarnel-node-2.2\">2</found>");
}

TEST_F(StyleSheetLoadingTest, AModedTransformStartsInTheModeThroughAWrapperSheet) {
  const std::string path = XslFolder + "moded.xsl";
  const std::string input =
      "<qn:resetpassword xmlns:qn=\"quarnel-node-2.2\" username=\"ann\" desktop=\"true\"/>";
  // The parameter has to be added before Transform. It turns desktop="true" of the input into
  // desktop="yes", which also shows that parameters get through the wrapper to the wrapped sheet.
  TXSLProcessor processor = GetStylesheetInMode(path, "preprocess").CreateProcessor();
  processor.AddParameter("Desktop", std::string("yes"));
  TXMLDocument doc = TXMLDocument::Create();
  doc.LoadXML(input);
  EXPECT_EQ(TrimRight(processor.Transform(doc)),
            "<qn:resetpassword xmlns:qn=\"quarnel-node-2.2\" username=\"ann\" desktop=\"yes\"/>");
  // Without the mode the same sheet renders its page; both templates are cached apart.
  EXPECT_EQ(Run(GetStylesheet(path), input), "<page xmlns:qn=\"quarnel-node-2.2\"/>");
  EXPECT_TRUE(GetStylesheetInMode(path, "preprocess").IsSame(GetStylesheetInMode(path, "preprocess")));
  // Unlike the path, the mode keeps its case in the cache key, because XSLT mode names are
  // case-sensitive.
  EXPECT_FALSE(GetStylesheetInMode(path, "preprocess").IsSame(GetStylesheetInMode(path, "Preprocess")));
  EXPECT_FALSE(GetStylesheetInMode(path, "preprocess").IsSame(GetStylesheet(path)));
}

}  // namespace
