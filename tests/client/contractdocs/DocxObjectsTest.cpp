// The element model: attribute order and omission, empty and hidden content, namespace
// declarations on the root, escaping, and the part's first line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/contractdocs/UnitDocxFile.h"
#include "tests/client/contractdocs/DocxTestSupport.h"

namespace {

using docx_test::InnerLines;
using docx_test::XmlLines;

// An element of the "w" family that never hides, to hold the cases.
class TTestElement : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "x"; }
};

// A second namespace family, declared as default namespace.
class TTestForeign : public TDocxObject {
public:
  std::string GetElementName() const override { return "foreign"; }
  // Only the URI is overridden, no prefix, so the element is written as plain <foreign/> and its
  // declaration on the root is a bare xmlns.
  std::string GetNamespaceURI() const override { return "urn:test:foreign"; }
};

class TTestRoot : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "root"; }
};

class TTestFile : public TDocxInternalFileOf<TTestRoot> {
public:
  std::string GetFileName() const override { return "test.xml"; }
};

// Writes the element alone, without a file around it, so the lines hold neither the XML
// declaration nor an xmlns.
std::vector<std::string> Written(TDocxObject& element) {
  TFastXMLWriter writer;
  element.WriteXml(writer);
  return XmlLines(writer.GetXML());
}

TEST(DocxObjects, QualifiedNamesKeepNamesThatHaveAPrefix) {
  // The prefix is put in front only when it is not empty and the name has no colon; otherwise
  // "xmlns:r" would come out as "w:xmlns:r".
  EXPECT_EQ(MakeQualifiedName("val", "w"), "w:val");
  EXPECT_EQ(MakeQualifiedName("xmlns:r", "w"), "xmlns:r");
  EXPECT_EQ(MakeQualifiedName("xml:space", "w"), "xml:space");
  EXPECT_EQ(MakeQualifiedName("r:id", "w"), "r:id");
  EXPECT_EQ(MakeQualifiedName("Id", ""), "Id");
}

TEST(DocxObjects, AnEmptiedAttributeIsLeftOutAndKeepsItsPlace) {
  auto element = TDocxObject::New<TTestElement>();
  element->SetAttribute("a", "1");
  element->SetAttribute("b", "2");
  element->SetAttribute("c", "3");
  // Emptying is no removal: the property stays in the list with its position, which is why "a"
  // comes back in front of "b" and the count is still 3.
  element->SetAttribute("a", "");
  EXPECT_EQ(Written(*element), std::vector<std::string>{"<w:x w:b=\"2\" w:c=\"3\"/>"});
  element->SetAttribute("a", "4");
  EXPECT_EQ(Written(*element), std::vector<std::string>{"<w:x w:a=\"4\" w:b=\"2\" w:c=\"3\"/>"});
  EXPECT_EQ(element->Properties().Count(), 3);
}

// Look-ups match the qualified name: a name that carries its own prefix matches as it stands,
// and a property keeps the prefix it was made with when the list's prefix changes later.
TEST(DocxObjects, PropertyLookUpsMatchQualifiedNames) {
  TDocxPropertyList list("w");
  list.GetProperty("val").SetValue("1");
  list.GetProperty("xmlns:r").SetValue("urn:r");
  list.GetProperty("w:val").SetValue("2");  // the same property as "val"
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ValueOf("val"), "2");
  EXPECT_EQ(list.ValueOf("xmlns:r"), "urn:r");
  // A bare name gets the list's prefix before it is compared, so "r" looks for w:r and does not
  // meet xmlns:r. Partial names and names without the colon do not match either.
  EXPECT_EQ(list.FindProperty("r"), nullptr);
  EXPECT_EQ(list.FindProperty("va"), nullptr);
  EXPECT_EQ(list.FindProperty("wval"), nullptr);

  list.SetPrefix("m");
  EXPECT_EQ(list.FindProperty("val"), nullptr);  // now m:val
  EXPECT_EQ(list.ValueOf("w:val"), "2");
  // No m:val exists yet, so this makes a third property beside w:val, which keeps its value.
  list.GetProperty("val").SetValue("3");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ValueOf("m:val"), "3");
}

TEST(DocxObjects, AttributeValuesAreEscaped) {
  auto element = TDocxObject::New<TTestElement>();
  // C3 A9 is U+00E9, which lies within U+00FF and so becomes &#233;.
  element->SetAttribute("a", "Caf\xC3\xA9 & \"Co\" <x>");
  element->SetAttribute("b", "\xE2\x82\xAC");  // beyond U+00FF: passes as UTF-8
  EXPECT_EQ(Written(*element),
            std::vector<std::string>{
                "<w:x w:a=\"Caf&#233; &amp; &quot;Co&quot; &lt;x&gt;\" w:b=\"\xE2\x82\xAC\"/>"});
}

TEST(DocxObjects, EmptyElementsAndElementsWithOnlyHiddenChildren) {
  auto bold = TDocxObject::New<TDocxDocumentTextRunFontStyleBold>();
  EXPECT_EQ(Written(*bold), std::vector<std::string>{"<w:b/>"});

  auto parent = TDocxObject::New<TTestElement>();
  parent->AddChild<TDocxDocumentParagraphPropertiesStyle>();  // no value: hidden
  // A hidden child still counts as a child: the element gets a start and an end tag rather than
  // <w:x/>.
  EXPECT_EQ(Written(*parent), (std::vector<std::string>{"<w:x>", "</w:x>"}));

  auto withText = TDocxObject::New<TTestElement>();
  withText->SetText("a<b");
  EXPECT_EQ(Written(*withText), (std::vector<std::string>{"<w:x>", "a&lt;b", "</w:x>"}));
}

TEST(DocxObjects, EachNamespaceIsDeclaredOnceOnTheRootInOrderOfFirstUse) {
  TTestFile file;
  TDocxObject& root = file.Root();
  root.AddChild<TTestElement>()->AddChild<TTestForeign>();
  root.AddChild<TTestForeign>();
  root.AddChild<TTestElement>();
  root.SetAttribute("a", "1");
  const std::vector<std::string> lines = XmlLines(file.GetXML());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], docx_test::kXmlDeclaration);
  // Declarations go ahead of the root's own attributes. w comes first because the root itself uses
  // it; the foreign namespace is first met two levels down and is still declared up here.
  EXPECT_EQ(lines[1], "<w:root " + docx_test::kDeclareW +
                          " xmlns=\"urn:test:foreign\" w:a=\"1\">");
  // Writing the file a second time must not add declarations to those of the first call.
  EXPECT_EQ(docx_test::CountOf(file.GetXML(), "xmlns"), 2);
  EXPECT_EQ(InnerLines(file),
            (std::vector<std::string>{"<w:x>", "<foreign/>", "</w:x>", "<foreign/>", "<w:x/>"}));
}

TEST(DocxObjects, ChildListsFindByClassAndDescendants) {
  auto run = TDocxObject::New<TDocxDocumentPageBreakTextRun>();
  // A page break is a line break: found by its base class.
  EXPECT_NE(run->FindChild<TDocxDocumentLineBreak>(), nullptr);
  EXPECT_EQ(run->Children().CountOf<TDocxDocumentLineBreak>(), 1);
  EXPECT_FALSE(run->HasChild<TDocxDocumentTextRunText>());
  // The run already holds its break at index 0, so the text made here is added at 1.
  TDocxDocumentTextRunText* text = run->GetTextElement();
  EXPECT_EQ(run->GetTextElement(), text);  // find-or-create makes it once
  EXPECT_EQ(run->Children().IndexOf(text), 1);
  run->Children().Move(1, 0);
  EXPECT_EQ(run->Children().IndexOf(text), 0);
  run->Children().Remove(text);
  EXPECT_EQ(run->Children().Count(), 1);
  // One child is left, so 5 is out of range and must raise instead of being ignored.
  EXPECT_THROW(run->Children().Delete(5), EListError);
}

TEST(DocxObjects, IntegerValuesAndMissingRelationshipTypes) {
  TDocxProperty property("sz", "w");
  property.SetInteger(20);
  EXPECT_EQ(property.AsInteger(), 20);
  property.SetValue("twenty");
  // Setting the text raised nothing: a bad number is noticed only when the value is read as an
  // integer.
  EXPECT_THROW(property.AsInteger(), EConvertError);

  TDocxContentTypesFile contentTypes;
  // Caught by hand because the message is checked too; EXPECT_THROW would only test the type.
  try {
    contentTypes.GetRelationshipType();
    FAIL() << "no exception";
  } catch (const EDocxError& error) {
    EXPECT_STREQ(error.what(),
                 "No relationship type has been defined for this file. Please override "
                 "GetRelationshipType().");
  }
}

}  // namespace
