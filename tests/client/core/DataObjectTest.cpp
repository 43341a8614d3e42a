// Data objects over their elements: constructors, typed attribute access through the parser,
// modified flags, keys, deep comparison, request and update texts, parser-type checks.

#include <gtest/gtest.h>

#include <regex>

#include "DataObjectTestSupport.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVSharedDataObjects.h"

using namespace dataobject_test;

namespace {

// The loaded texts and the expected ones share this declaration, because GetXML writes it on the
// outermost element and the comparisons are made character by character.
const std::string kQN = "xmlns:qn=\"quarnel-node-2.2\"";

// Returns the very node the object works on, not a copy. Writing to it changes the object's data
// but goes past the parser, and with it past the modified flag.
TXMLNode NodeOf(const TQVDataObject& object) { return AsMSXMLParser(object.Parser())->GetNode(); }

// The XML with the qn declaration only where it first appears (an element copied in from another
// document repeats it).
std::string Canonical(std::string xml) {
  const size_t first = xml.find(kQN);
  // Searching for the declaration with its leading space from first + 1 skips the one to be kept,
  // whose space lies before first. After an erase the following text has moved up to at, so the
  // search goes on from the same position. The extra 1 in the erased length is that space.
  for (size_t at = xml.find(" " + kQN, first + 1); first != std::string::npos && at != std::string::npos;
       at = xml.find(" " + kQN, at))
    xml.erase(at, kQN.size() + 1);
  return xml;
}

class DataObjectTest : public TDataObjectTest {};

// ---- Constructors --------------------------------------------------------------------------------

TEST_F(DataObjectTest, CreateMakesAnEmptyElementInAFreeThreadedDocumentOfItsOwn) {
  auto lot = TTestLot::Create();
  EXPECT_EQ(lot->GetXML(), "<qn:lot " + kQN + "/>");
  EXPECT_EQ(lot->GetParserType(), ptFreeThreadedMSXML);
  const TXMLNode node = NodeOf(*lot);
  // The parent is the document node, so the new element is a root and not a loose node.
  EXPECT_EQ(node.ParentNode().NodeType(), NODE_DOCUMENT);
  EXPECT_TRUE(node.OwnerDocument().FreeThreaded());
  EXPECT_EQ(node.OwnerDocument().SelectionNamespaces(), kNamespaces);
}

TEST_F(DataObjectTest, NamespaceDeclarationsComeFromTheNamespaceList) {
  // The prefix before the colon is looked up in the namespace list. A name without a prefix needs
  // no declaration and gives an empty text, while an unknown prefix is an error.
  EXPECT_EQ(TQVDataObjectFactory::GetNamespaceDeclaration("nav:node"), "xmlns:nav=\"loftnine-navigation-1.0\"");
  EXPECT_EQ(TQVDataObjectFactory::GetNamespaceDeclaration("plain"), "");
  EXPECT_EQ(ErrorOf([] { TTestForeign::Create(); }),
            "The namespace \"zz\" is not defined within GQVDataObjectXMLNamespaces.");
  // "q" must not match the declaration of "qn".
  EXPECT_EQ(ErrorOf([] { TQVDataObjectFactory::GetNamespaceDeclaration("q:x"); }),
            "The namespace \"q\" is not defined within GQVDataObjectXMLNamespaces.");

  auto parser = TQVDataObjectFactory::CreateParserFromName("plain", ptMSXML);
  EXPECT_EQ(parser->GetXML(), "<plain/>");
  EXPECT_EQ(parser->GetParserType(), ptMSXML);
}

TEST_F(DataObjectTest, AFailedCreateFromParserFreesTheParserOnce) {
  // The counter is static and outlives a single test, so it is reset before the count is used.
  TCountedParser::Freed = 0;
  auto wrongName = std::make_unique<TCountedParser>(LoadXML("<qn:lots " + kQN + "/>", true));
  EXPECT_EQ(ErrorOf([&] { TTestLot::CreateFromParser(std::move(wrongName)); }), "Invalid data for object");
  // The parser was moved into the call, which owns it even when it fails. A count of 0 would be a
  // leak, and 2 a double free.
  EXPECT_EQ(TCountedParser::Freed, 1);

  // A class without an element name fails with the abstract-method error.
  auto anyName = std::make_unique<TCountedParser>(LoadXML("<qn:lot " + kQN + "/>", true));
  EXPECT_EQ(ErrorOf([&] { TQVDataObject::ClassInfo.CreateFromParser(std::move(anyName)); }), "Abstract Error");
  EXPECT_EQ(TCountedParser::Freed, 2);

  // The check is exact: letter case and prefix count.
  EXPECT_EQ(ErrorOf([] { Load<TTestLot>("<qn:Lot " + kQN + "/>"); }), "Invalid data for object");
  EXPECT_EQ(ErrorOf([] { Load<TTestLot>("<lot/>"); }), "Invalid data for object");
}

TEST_F(DataObjectTest, AParserGivesItsDocumentTheSelectionNamespaces) {
  // Loaded without namespaces, the document gets them when a parser wraps one of its nodes.
  const TXMLNode root = LoadXML("<qn:lot " + kQN + "><nav:link xmlns:nav=\"loftnine-navigation-1.0\"/></qn:lot>");
  EXPECT_EQ(root.OwnerDocument().SelectionNamespaces(), "");
  auto lot = TQVDataObjectFactory::CreateObjectFromNode<TTestLot>(root, false);
  EXPECT_EQ(lot->GetParserType(), ptMSXML);
  EXPECT_EQ(root.OwnerDocument().SelectionNamespaces(), kNamespaces);
  // The path uses the prefix nav, which the XPath search can resolve only through the selection
  // namespaces the parser has just set.
  auto link = TQVDataObjectFactory::FindParser(lot->Parser(), "nav:link");
  EXPECT_EQ(link->GetNodeName(), "nav:link");
}

TEST_F(DataObjectTest, CreateChildFindsTheFirstChildOrAppendsOne) {
  auto lot = Load<TTestLot>("<qn:lot " + kQN + "><qn:item itemid=\"1\"/><qn:item itemid=\"2\"/></qn:lot>");
  // Without a path, the first child with the element name of the class is taken. Each call makes a
  // new object, but all of them stand on the same element, so a change through one is seen by the
  // others.
  auto first = TTestItem::CreateChild(*lot);
  EXPECT_EQ(Attr(*first, "itemid"), "1");
  EXPECT_TRUE(TTestItem::CreateChild(*lot)->IsSameNode(*first));
  // A path may choose among several children; here the predicate skips the first item.
  EXPECT_EQ(Attr(*TTestItem::CreateChildAt(*lot, "qn:item[@itemid = '2']"), "itemid"), "2");

  auto empty = Load<TTestLot>("<qn:lot " + kQN + "/>");
  // With no child to find, the first call appends one. The second call finds it, so the XML holds
  // a single item.
  auto created = TTestItem::CreateChild(*empty);
  auto again = TTestItem::CreateChild(*empty);
  EXPECT_TRUE(again->IsSameNode(*created));
  EXPECT_EQ(empty->GetXML(), "<qn:lot " + kQN + "><qn:item/></qn:lot>");
  // Same prefix as the parent: the parent's namespace.
  EXPECT_EQ(NodeOf(*created).NamespaceURI(), "quarnel-node-2.2");
  EXPECT_EQ(created->GetParserType(), empty->GetParserType());
}

TEST_F(DataObjectTest, CreateNewChildAlwaysAppendsAndLetsTheClassCopyKeys) {
  // The false asks for a document that is not free-threaded, so the check of the children's parser
  // type below can tell inheritance from a default.
  auto lot = TQVDataObjectFactory::CreateObjectFromXML<TTestLot>("<qn:lot " + kQN + " lotid=\"7\"/>", false);
  auto a = TTestItem::CreateNewChild(*lot);
  auto b = TTestItem::CreateNewChild(*lot);
  EXPECT_FALSE(a->IsSameNode(*b));
  EXPECT_EQ(Attr(*a, "lotid"), "7");
  EXPECT_EQ(Attr(*b, "lotid"), "7");
  EXPECT_EQ(a->GetParserType(), ptMSXML);  // the parent's type

  // Under a path that is created once and then found.
  auto c = TTestItem::CreateNewChildAt(*lot, "qn:items");
  auto d = TTestItem::CreateNewChildAt(*lot, "qn:items");
  // The new items carry modified="1" because copying lotid into them is a recorded change. The
  // qn:items element on the way is made without a flag, and only once for both calls.
  EXPECT_EQ(lot->GetXML(), "<qn:lot " + kQN +
                               " lotid=\"7\"><qn:item lotid=\"7\" modified=\"1\"/><qn:item lotid=\"7\" "
                               "modified=\"1\"/><qn:items><qn:item lotid=\"7\" modified=\"1\"/><qn:item "
                               "lotid=\"7\" modified=\"1\"/></qn:items></qn:lot>");
}

TEST_F(DataObjectTest, CreateCopyClonesIntoTheSameDocumentWithoutParent) {
  auto lot = Load<TTestLot>("<qn:lot " + kQN + "><qn:item itemid=\"1\" name=\"Bolt\"/></qn:lot>");
  auto item = TTestItem::CreateChild(*lot);
  auto copy = TTestItem::CreateCopy(*item);
  EXPECT_EQ(copy->GetXML(), item->GetXML());
  EXPECT_FALSE(copy->IsSameNode(*item));
  EXPECT_FALSE(NodeOf(*copy).ParentNode());
  // The copy is outside the tree but belongs to the same document. ChangeKeyValue relies on this
  // when it rewrites the key in a copy and its original.
  EXPECT_EQ(NodeOf(*copy).OwnerDocument(), NodeOf(*lot).OwnerDocument());
  copy->GetName().SetAsString("Nut");
  EXPECT_EQ(Attr(*item, "name"), "Bolt");

  // Exactly the same class: neither another class nor a subclass.
  EXPECT_EQ(ErrorOf([&] { TTestLot::ClassInfo.CreateCopy(*item); }), "Cannot create object from a different class.");
  // A subclass object on the same element name is refused too, since copying it as its base class
  // would lose its class.
  auto special = TQVDataObjectFactory::CreateObjectFromXML<TTestSpecialItem>("<qn:item " + kQN + "/>", true);
  EXPECT_EQ(ErrorOf([&] { TTestItem::CreateCopy(*special); }), "Cannot create object from a different class.");
  // Asking the object for its class and copying through that works whatever the static type is.
  EXPECT_NE(special->ClassType().CreateCopy(*special), nullptr);
}

// ---- SetXML and Replace ----------------------------------------------------------------------------

TEST_F(DataObjectTest, SetXMLOfAChildReplacesItInTheParentsDocument) {
  auto lot = Load<TTestLot>("<qn:lot " + kQN + "><qn:item itemid=\"1\"/><qn:other/></qn:lot>");
  auto item = TTestItem::CreateChild(*lot);
  // The reference is taken before SetXML and read after it, so it shows that a property looks its
  // value up through the parser and does not hold on to the old node.
  TQVStringProperty& name = item->GetName();
  item->SetXML("<qn:item " + kQN + " itemid=\"1\" name=\"New\"/>");
  // The new element was parsed in a document of its own and brings its declaration along, so the
  // text is reduced to one declaration before it is compared.
  EXPECT_EQ(Canonical(lot->GetXML()), "<qn:lot " + kQN + "><qn:item itemid=\"1\" name=\"New\"/><qn:other/></qn:lot>");
  // Properties made before keep following the parser.
  EXPECT_EQ(name.GetAsString(), "New");
  item->GetName().SetAsString("Newer");
  EXPECT_NE(lot->GetXML().find("name=\"Newer\""), std::string::npos);
}

TEST_F(DataObjectTest, SetXMLOfAStandAloneObjectLeavesTheOldDocumentAlone) {
  auto lot = Load<TTestLot>("<qn:lot " + kQN + " name=\"Old\"/>");
  // This handle keeps the old element within reach after the object has moved on to a new
  // document.
  const TXMLNode oldNode = NodeOf(*lot);
  lot->SetXML("<qn:lot " + kQN + " name=\"New\"/>");
  EXPECT_EQ(oldNode.Xml(), "<qn:lot " + kQN + " name=\"Old\"/>");
  EXPECT_EQ(lot->GetName().GetAsString(), "New");
  EXPECT_TRUE(NodeOf(*lot).OwnerDocument().FreeThreaded());

  // The text is parsed before the old data is given up, so malformed XML raises an error and the
  // object stays as it was.
  const std::string before = lot->GetXML();
  EXPECT_EQ(ErrorOf([&] { lot->SetXML("<qn:lot " + kQN + ">"); }).rfind("Cannot load XML: ", 0), 0u);
  EXPECT_EQ(lot->GetXML(), before);
}

TEST_F(DataObjectTest, ReplaceTakesOverTheOtherElement) {
  auto source = Load<TTestItem>("<qn:item " + kQN + " itemid=\"9\"/>");
  auto standAlone = Load<TTestItem>("<qn:item " + kQN + " itemid=\"1\"/>");
  // An object without a parent element simply moves over to the source's node. Both now share one
  // element, and a change through either shows in both.
  standAlone->Replace(*source);
  EXPECT_TRUE(standAlone->IsSameNode(*source));

  auto lot = Load<TTestLot>("<qn:lot " + kQN + "><qn:item itemid=\"1\"/></qn:lot>");
  auto child = TTestItem::CreateChild(*lot);
  // An object inside a tree behaves differently: a copy of the source goes into the parent's
  // document in place of the old element, so the two stay independent.
  child->Replace(*source);
  EXPECT_FALSE(child->IsSameNode(*source));
  EXPECT_EQ(Canonical(lot->GetXML()), "<qn:lot " + kQN + "><qn:item itemid=\"9\"/></qn:lot>");

  EXPECT_EQ(ErrorOf([&] { lot->Replace(*source); }), "Cannot replace object data from a different class.");

  // Clears what the object had cached.
  auto exception = Load<TQVException>("<qn:exception " + kQN + "/>");
  // Reading the strings builds and caches the objects below the exception. If Replace kept them,
  // the last check would still see 0 strings and not 1.
  EXPECT_EQ(exception->GetExceptionData().GetStrings().Count(), 0);
  auto other = Load<TQVException>("<qn:exception " + kQN +
                                  "><qn:exceptiondata><qn:string value=\"x\"/></qn:exceptiondata></qn:exception>");
  exception->Replace(*other);
  EXPECT_EQ(exception->GetExceptionData().GetStrings().Count(), 1);
}

TEST_F(DataObjectTest, DetachTakesTheElementOutButKeepsItUsable) {
  auto lot = Load<TTestLot>("<qn:lot " + kQN + "><qn:item itemid=\"1\"/></qn:lot>");
  auto item = TTestItem::CreateChild(*lot);
  // The element leaves its parent, but the object still holds it and can go on reading and
  // writing.
  item->Detach();
  EXPECT_EQ(lot->GetXML(), "<qn:lot " + kQN + "/>");
  item->GetName().SetAsString("Loose");
  EXPECT_EQ(Attr(*item, "name"), "Loose");
}

TEST_F(DataObjectTest, AnObjectWhoseParserWasFreedRefusesWork) {
  auto lot = Load<TTestLot>("<qn:lot " + kQN + "/>");
  // The object itself lives on without a parser. Its calls have to raise this error instead of
  // reaching through a null pointer.
  lot->FreeParser();
  EXPECT_EQ(ErrorOf([&] { lot->GetXML(); }), "The data object's parser has been freed");
  EXPECT_EQ(ErrorOf([&] { lot->GetName(); }), "The data object's parser has been freed");
}

// ---- Attribute access and modified flags -----------------------------------------------------------

TEST_F(DataObjectTest, OnlyAChangedTextIsWrittenAndFlagged) {
  auto lot = Load<TTestLot>("<qn:lot " + kQN + " name=\"A\"><qn:item/></qn:lot>");
  TQVDataParser& parser = lot->Parser();
  parser.SetAttribute("name", "A");
  // Writing the same text again leaves no trace at all: the attribute modified is not even
  // created.
  EXPECT_FALSE(HasAttr(*lot, "modified"));
  EXPECT_FALSE(lot->IsModified());

  parser.SetAttribute("name", "B");
  // The flag is stored in the element as an attribute, so it travels with the XML and survives
  // reloading.
  EXPECT_EQ(Attr(*lot, "modified"), "1");
  EXPECT_TRUE(lot->IsModified());

  lot->SetModified(false);
  // Clearing the flag writes "0" and does not remove the attribute, so an element once changed can
  // still be told from an untouched one.
  EXPECT_EQ(Attr(*lot, "modified"), "0");
  EXPECT_FALSE(lot->IsModified());

  // The empty text removes the attribute, which is a change.
  parser.SetAttribute("name", "");
  EXPECT_FALSE(HasAttr(*lot, "name"));
  EXPECT_TRUE(lot->IsModified());

  // A child's change flags only the child.
  lot->SetModified(false);
  auto item = TTestItem::CreateChild(*lot);
  item->GetName().SetAsString("x");
  EXPECT_TRUE(item->IsModified());
  EXPECT_FALSE(lot->IsModified());

  // Changes through the free helpers set no flag.
  item->SetModified(false);
  SetAttribute(NodeOf(*item), "name", "y");
  EXPECT_FALSE(item->IsModified());
}

// One read of the attribute v: how it is stored, whether a default may step in, and the value or
// error text that must come out.
struct TReadCase {
  // Selects the getter in the test body; besides these, "text" stands for the untyped one.
  const char* Kind;  // "int", "float", "bool", "date"
  const char* Stored;  // nullptr: absent
  bool UseDefault;
  const char* Expected;  // the value as text, or the error message
  // The decimal separator of the user's settings during the read. The stored form uses a dot
  // whatever this is.
  char Separator;
};

class ParserReadTest : public DataObjectTest, public ::testing::WithParamInterface<TReadCase> {};

TEST_P(ParserReadTest, ReadsTheTypedValue) {
  const TReadCase& c = GetParam();
  TFormatSettings settings = FormatSettings();
  settings.DecimalSeparator = c.Separator;
  // The thousand separator takes the other character, because a setting with both alike would make
  // numbers ambiguous.
  settings.ThousandSeparator = c.Separator == ',' ? '.' : ',';
  TFormatSettingsScope scope(settings);
  // A null Stored leaves the attribute out altogether, while "" writes v="", so absent and empty
  // are separate cases.
  auto lot = Load<TTestLot>("<qn:lot " + kQN + (c.Stored ? std::string(" v=\"") + c.Stored + "\"" : "") + "/>");
  const TQVDataParser& p = lot->Parser();
  const std::string kind = c.Kind;
  std::string value;
  // The kinds exclude each other, so one getter runs per case. ErrorOf gives an empty text when
  // nothing is raised, and then the value is compared in its place.
  const std::string error = ErrorOf([&] {
    if (kind == "int") value = IntToStr(p.GetAttributeAsInteger("v", c.UseDefault, 5));
    if (kind == "float") value = FloatToStrDot(p.GetAttributeAsFloat("v", c.UseDefault, 2.5));
    if (kind == "bool") value = p.GetAttributeAsBoolean("v", c.UseDefault, true) ? "true" : "false";
    if (kind == "date") value = DateTimeToISO(p.GetAttributeAsDateTime("v", c.UseDefault, EncodeDate(2001, 2, 3)));
    if (kind == "text") value = p.GetAttribute("v", c.UseDefault, "dflt");
  });
  EXPECT_EQ(error.empty() ? value : error, c.Expected);
}

// A default replaces an absent or empty text but never a malformed one: "4.5" as an integer raises
// an error even with a default at hand. Any integer other than 0 is true, while the word "true" is
// an error. Dates are lenient: an unreadable one gives 1899-12-30, day zero of the date type, and
// not the default.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ParserReadTest,
    ::testing::Values(TReadCase{"text", nullptr, false, "", '.'}, TReadCase{"text", nullptr, true, "dflt", '.'},
                      TReadCase{"text", "", true, "dflt", '.'}, TReadCase{"text", "a b", true, "a b", '.'},
                      TReadCase{"int", "42", false, "42", '.'}, TReadCase{"int", "-7", true, "-7", '.'},
                      TReadCase{"int", nullptr, true, "5", '.'},
                      TReadCase{"int", nullptr, false, "'' is not a valid integer value", '.'},
                      TReadCase{"int", "4.5", true, "'4.5' is not a valid integer value", '.'},
                      TReadCase{"float", "1.5", false, "1.5", '.'}, TReadCase{"float", "1.5", false, "1.5", ','},
                      TReadCase{"float", "1E20", false, "1E20", ','}, TReadCase{"float", nullptr, true, "2.5", ','},
                      TReadCase{"float", nullptr, false, "'' is not a valid floating point value", '.'},
                      TReadCase{"float", "abc", true, "'abc' is not a valid floating point value", '.'},
                      TReadCase{"bool", "1", false, "true", '.'}, TReadCase{"bool", "2", false, "true", '.'},
                      TReadCase{"bool", "0", true, "false", '.'}, TReadCase{"bool", nullptr, true, "true", '.'},
                      TReadCase{"bool", "true", true, "'true' is not a valid integer value", '.'},
                      TReadCase{"date", "2010-01-02T13:04:05", false, "2010-01-02T13:04:05", '.'},
                      TReadCase{"date", "garbage", true, "1899-12-30T00:00:00", '.'},
                      TReadCase{"date", nullptr, false, "1899-12-30T00:00:00", '.'},
                      TReadCase{"date", nullptr, true, "2001-02-03T00:00:00", '.'}));

TEST_F(DataObjectTest, TypedWritesUseTheWireForms) {
  TFormatSettings settings = FormatSettings();
  // A comma as the user's separator would show up in the written texts if the settings had any
  // influence on them.
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  TFormatSettingsScope scope(settings);
  auto lot = Load<TTestLot>("<qn:lot " + kQN + "/>");
  TQVDataParser& p = lot->Parser();
  struct {
    double Value;
    const char* Text;
  } floats[] = {{1.5, "1.5"},          {1e20, "1E20"},    {0.1 + 0.2, "0.3"},
                {1.0 / 3, "0.333333333333333"}, {-1.5e-7, "-1.5E-7"}, {123456789012345678.0, "1.23456789012346E17"},
                {0, "0"}};
  // Values are written with up to 15 significant digits and no trailing zeros. So 0.1 + 0.2, whose
  // shortest exact text is 0.30000000000000004, becomes "0.3", and 123456789012345678 becomes
  // "1.23456789012346E17". Exponents have no plus sign.
  for (const auto& f : floats) {
    p.SetAttributeAsFloat("f", f.Value);
    EXPECT_EQ(Attr(*lot, "f"), f.Text) << f.Text;
  }
  p.SetAttributeAsInteger("i", -5);
  EXPECT_EQ(Attr(*lot, "i"), "-5");
  p.SetAttributeAsDateTime("d", EncodeDateTime(2010, 1, 2, 13, 4, 5, 0));
  EXPECT_EQ(Attr(*lot, "d"), "2010-01-02T13:04:05");
  p.SetAttributeAsBoolean("b", true);
  EXPECT_EQ(Attr(*lot, "b"), "1");
  p.SetAttributeAsBoolean("b", false);
  EXPECT_EQ(Attr(*lot, "b"), "0");

  // A value whose 15-digit text is unchanged is no change, though its shortest text would be.
  auto same = Load<TTestLot>("<qn:lot " + kQN + " amount=\"0.3\"/>");
  same->Parser().SetAttributeAsFloat("amount", 0.1 + 0.2);
  EXPECT_FALSE(same->IsModified());
}

// ---- Keys ------------------------------------------------------------------------------------------

TEST_F(DataObjectTest, IsNewGivesANewObjectATemporaryKey) {
  auto lot = Load<TTestLot>("<qn:lot " + kQN + "/>");
  // The question has a side effect: an object without a key gets a temporary one written to its
  // element, which also flags it as modified.
  EXPECT_TRUE(lot->IsNew());
  EXPECT_EQ(Attr(*lot, "lotid"), "00000001-0000-4000-8000-000000000000");
  EXPECT_TRUE(lot->IsModified());
  EXPECT_TRUE(lot->IsNew());
  // The second IsNew recognized the temporary key and made no other one, so the counter moved only
  // once.
  EXPECT_EQ(FNextID, 1);

  EXPECT_FALSE(Load<TTestLot>("<qn:lot " + kQN + " lotid=\"42\"/>")->IsNew());
  // A class that has no key property cannot be new. That differs from the next class, which does
  // not answer the question of its key at all and so fails.
  EXPECT_FALSE(Load<TQVString>("<qn:string " + kQN + "/>")->IsNew());
  EXPECT_EQ(ErrorOf([&] { Load<TTestKeyless>("<qn:keyless " + kQN + "/>")->IsNew(); }), "Abstract Error");
}

TEST_F(DataObjectTest, ChangeKeyValueRewritesEveryReferenceInTheDocument) {
  const std::string temp = "00000001-0000-4000-8000-000000000000";
  // Holds the same temporary text under lotid at two depths and once under itemid. References are
  // matched by attribute name and value together, so the itemid stays, as does the lotid with
  // another value.
  auto lots = Load<TTestItems>("<qn:items " + kQN + "><qn:lot lotid=\"" + temp + "\"/><qn:item lotid=\"" + temp +
                               "\"><qn:sub lotid=\"" + temp + "\"/></qn:item><qn:item lotid=\"other\"/>" +
                               "<qn:item itemid=\"" + temp + "\"/></qn:items>");
  auto lot = TTestLot::CreateChild(*lots);
  lot->ChangeKeyValue(lot->GetLotID(), "123");
  EXPECT_EQ(lots->GetXML(), "<qn:items " + kQN +
                                "><qn:lot lotid=\"123\"/><qn:item lotid=\"123\"><qn:sub lotid=\"123\"/></qn:item>"
                                "<qn:item lotid=\"other\"/><qn:item itemid=\"" + temp + "\"/></qn:items>");
  // Taking over the final key is not an edit, so the flag must not be set by it.
  EXPECT_FALSE(lot->IsModified());

  // Values are compared as texts, whatever characters they hold.
  auto quoted = Load<TTestItems>("<qn:items " + kQN + "><qn:lot lotid='a\"b]'/><qn:item lotid='a\"b]'/></qn:items>");
  // The key holds a double quote and a bracket, characters that would break a path with the value
  // pasted into it.
  auto quotedLot = TTestLot::CreateChild(*quoted);
  quotedLot->ChangeKeyValue(quotedLot->GetLotID(), "5");
  EXPECT_EQ(quoted->GetXML(), "<qn:items " + kQN + "><qn:lot lotid=\"5\"/><qn:item lotid=\"5\"/></qn:items>");

  // An empty key gets a temporary one first, which is then replaced.
  auto fresh = Load<TTestLot>("<qn:lot " + kQN + "/>");
  fresh->ChangeKeyValue(fresh->GetLotID(), "77");
  EXPECT_EQ(Attr(*fresh, "lotid"), "77");

  // A copy lies outside the document tree but shares the document, and its key with the original:
  // both are rewritten.
  auto copy = TTestLot::CreateCopy(*lot);
  // Searching only the tree would miss the copy, and searching only the copy would miss the
  // original.
  copy->ChangeKeyValue(copy->GetLotID(), "124");
  EXPECT_EQ(Attr(*copy, "lotid"), "124");
  EXPECT_EQ(Attr(*lot, "lotid"), "124");
  EXPECT_FALSE(copy->IsModified());
}

// ---- Comparison ------------------------------------------------------------------------------------

struct TCompareCase {
  // The element that counts as right. The messages depend on the direction, as "not found in
  // expected" and "not found in actual" show.
  const char* Expected;
  const char* Actual;
  const char* Error;  // "" when equal; else the message, or its beginning when it ends in "..."
  // Tells the two exception types apart: true for a difference among the children, false for one
  // on the root element or for no difference.
  bool ChildMismatch;
};

class CompareTest : public DataObjectTest, public ::testing::WithParamInterface<TCompareCase> {};

TEST_P(CompareTest, ComparesElementsDeeply) {
  const TCompareCase& c = GetParam();
  auto expected = Load<TTestLot>(c.Expected);
  auto actual = Load<TTestLot>(c.Actual);
  std::string message;
  bool childMismatch = false;
  try {
    // Compare returns true or raises an exception. Exceptions of other types are not caught here
    // and fail the test.
    EXPECT_TRUE(TQVDataObject::Compare(*expected, *actual));
  } catch (const EChildNodeMismatchException& e) {
    message = e.what();
    childMismatch = true;
  } catch (const ERootNodeMismatchException& e) {
    message = e.what();
  }
  std::string wanted = c.Error;
  // The last three characters decide how to compare. For "Expected <..." the dots are cut off and
  // only the first 10 characters of the message count, which spares the table the long XML that
  // follows.
  if (wanted.size() > 3 && wanted.compare(wanted.size() - 3, 3, "...") == 0) {
    wanted.resize(wanted.size() - 3);
    EXPECT_EQ(message.substr(0, wanted.size()), wanted);
  } else {
    EXPECT_EQ(message, wanted);
  }
  EXPECT_EQ(childMismatch, c.ChildMismatch);
}

// The order of attributes and of children does not matter, and neither do the modified flag and
// namespace declarations. An attribute must be present on both sides. The number of children is
// checked before their content, and a child with no equal counterpart is reported as not found,
// not as a difference in its attribute.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    ::testing::Values(
        TCompareCase{"<qn:lot xmlns:qn='q' a='1' b='2' modified='1'><qn:item x='1'/><qn:item x='2'/></qn:lot>",
                     "<qn:lot xmlns:qn='q' b='2' a='1' modified='0'><qn:item x='2'/><qn:item x='1'/></qn:lot>", "",
                     false},
        TCompareCase{"<qn:lot xmlns:qn='q' xmlns:nav='n' a='1'/>", "<qn:lot xmlns:qn='q' a='1'/>", "", false},
        TCompareCase{"<qn:lot xmlns:qn='q' a='1'/>", "<qn:lot xmlns:qn='q' a='1' c='3'/>",
                     "c attribute was not found in expected", false},
        TCompareCase{"<qn:lot xmlns:qn='q' a='1' c='3'/>", "<qn:lot xmlns:qn='q' a='1'/>",
                     "c attribute was not found in actual", false},
        TCompareCase{"<qn:lot xmlns:qn='q' a='1'/>", "<qn:lot xmlns:qn='q' a='2'/>",
                     "Expected <1> but was <2> for a attribute", false},
        TCompareCase{"<qn:lot xmlns:qn='q'><qn:a/></qn:lot>", "<qn:lot xmlns:qn='q'><qn:a/><qn:b/></qn:lot>",
                     "Child node length mismatch. Expected <...", true},
        TCompareCase{"<qn:lot xmlns:qn='q'><qn:a y='1'/></qn:lot>", "<qn:lot xmlns:qn='q'><qn:a y='2'/></qn:lot>",
                     "Expected <<qn:a xmlns:qn=\"q\" y=\"1\"/>> but not found in <...", true},
        TCompareCase{"<qn:lot xmlns:qn='q'><qn:a/></qn:lot>", "<qn:lot xmlns:qn='q'><qn:b/></qn:lot>",
                     "Expected <<qn:a xmlns:qn=\"q\"/>> but not found in <...", true}));

TEST_F(DataObjectTest, NodeNamesMustMatch) {
  auto lot = Load<TTestLot>("<qn:lot " + kQN + "/>");
  auto item = Load<TTestItem>("<qn:item " + kQN + "/>");
  EXPECT_EQ(ErrorOf([&] { TQVDataObject::Compare(*lot, *item); }),
            "Expected <qn:lot> but was <qn:item> for the node name");
  // ErrorOf gives only the text, so the comparison runs once more to check the type of the
  // exception.
  EXPECT_THROW(TQVDataObject::Compare(*lot, *item), ERootNodeMismatchException);
}

// ---- Request and update texts ----------------------------------------------------------------------

TEST_F(DataObjectTest, RequestAndUpdateTextsAreTheElementsXML) {
  auto lot = Load<TTestLot>("<qn:lot " + kQN + " lotid=\"3\"><qn:item itemid=\"5\"/></qn:lot>");
  auto item = TTestItem::CreateChild(*lot);
  // The ampersand and the quotes must be escaped in the XML, or the text could not be parsed again
  // below.
  item->GetName().SetAsString("Bolt & \"Nut\"");
  // The qn declaration is written on the item although only its parent had it, so that the element
  // can stand as a document of its own. The modified flag is part of what is sent.
  const std::string xml = "<qn:item " + kQN + " itemid=\"5\" name=\"Bolt &amp; &quot;Nut&quot;\" modified=\"1\"/>";
  EXPECT_EQ(item->GetRequestXML(), xml);
  EXPECT_EQ(item->GetUpdateXML(), xml);
  EXPECT_EQ(item->GetXML(), xml);
  // The text parses on its own and reads back the same.
  auto reloaded = Load<TTestItem>(item->GetUpdateXML());
  EXPECT_EQ(reloaded->GetName().GetAsString(), "Bolt & \"Nut\"");
  EXPECT_TRUE(reloaded->IsModified());
}

// ---- Parser types ----------------------------------------------------------------------------------

TEST_F(DataObjectTest, OperationsRejectParserTypesThatDoNotExist) {
  // A parser that is not of the MSXML kind, for reaching the branches that refuse unknown parser
  // types.
  TAlienParser alien(LoadXML("<qn:lot " + kQN + " a=\"1\"/>"));
  auto lot = Load<TTestLot>("<qn:lot " + kQN + "/>");
  const struct {
    const char* Name;
    std::function<void()> Call;
    const char* Message;
  } cases[] = {
      {"GetParserClass", [] { TQVDataObjectFactory::GetParserClass(2); }, "Parser type not supported"},
      {"CreateParserFromName", [] { TQVDataObjectFactory::CreateParserFromName("qn:lot", 2); },
       "This parser type is not supported when creating parsers from name."},
      {"CloneParser", [&] { TQVDataObjectFactory::CloneParser(alien); }, "Parser type not supported"},
      {"CreateCopy", [&] { TQVDataParserMSXML::CreateCopy(alien); }, "Cannot create from specified parser type"},
      {"FindParser", [&] { TQVDataObjectFactory::FindParser(alien, "x"); }, "Cannot search based on parser type"},
      {"CreateChildParser", [&] { TQVDataObjectFactory::CreateChildParser(alien, "", "qn:x"); },
       "Cannot create new object based on parser type"},
      {"CreateListParser", [&] { TQVDataObjectFactory::CreateListParser(alien, "x", TTestItem::ClassInfo); },
       "Parser type not supported"},
      {"Compare", [&] { TQVDataParser::Compare(lot->Parser(), alien); }, "Incompatible parsers cannot be compared."},
      {"Compare first", [&] { TQVDataParser::Compare(alien, lot->Parser()); },
       "Incompatible parsers cannot be compared."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.Call), c.Message) << c.Name;

  // Assigning from another kind of parser goes through its XML text.
  lot->Parser().Assign(alien);
  EXPECT_EQ(lot->GetXML(), "<qn:lot " + kQN + " a=\"1\"/>");
  EXPECT_FALSE(lot->Parser().IsSameNode(alien));
}

TEST_F(DataObjectTest, ParserTypeOneParsesIntoFreeThreadedDocuments) {
  auto apartment = TQVDataObjectFactory::CreateParserFromXML("<qn:lot " + kQN + "/>", false);
  auto freeThreaded = TQVDataObjectFactory::CreateParserFromXML("<qn:lot " + kQN + "/>", true);
  EXPECT_EQ(apartment->GetParserType(), ptMSXML);
  EXPECT_EQ(freeThreaded->GetParserType(), ptFreeThreadedMSXML);
  // New XML means a new document, which must be made in the same threading model as the old one.
  // The parser type has to survive this step as well as cloning.
  apartment->SetXML("<qn:lot " + kQN + "/>");
  freeThreaded->SetXML("<qn:lot " + kQN + "/>");
  EXPECT_FALSE(AsMSXMLParser(*apartment)->GetNode().OwnerDocument().FreeThreaded());
  EXPECT_TRUE(AsMSXMLParser(*freeThreaded)->GetNode().OwnerDocument().FreeThreaded());
  EXPECT_EQ(TQVDataObjectFactory::CloneParser(*apartment)->GetParserType(), ptMSXML);
  EXPECT_EQ(TQVDataObjectFactory::CloneParser(*freeThreaded)->GetParserType(), ptFreeThreadedMSXML);
}

// ---- Class-level operations ------------------------------------------------------------------------

TEST_F(DataObjectTest, PermissionConstantsAreAnsweredByTheClass) {
  // TTestItem sets view and edit; its subclass sets create and inherits the rest.
  const TQVDataObjectClass& item = TTestItem::ClassInfo;
  const TQVDataObjectClass& special = TTestSpecialItem::ClassInfo;
  EXPECT_EQ(item.GetViewPermissionConsts(), (TPermissionConsts{600}));
  EXPECT_EQ(item.GetEditPermissionConsts(), (TPermissionConsts{601, 602}));
  // The class sets no list for deleting, so the one for editing answers: 601 and 602.
  EXPECT_EQ(item.GetDeletePermissionConsts(), (TPermissionConsts{601, 602}));
  EXPECT_EQ(item.GetCreatePermissionConsts(), TPermissionConsts{});
  EXPECT_EQ(special.GetCreatePermissionConsts(), (TPermissionConsts{603}));
  // Both steps combine here: the subclass sets neither list, so deleting falls back to editing,
  // which it inherits.
  EXPECT_EQ(special.GetDeletePermissionConsts(), (TPermissionConsts{601, 602}));
  // An operation that answers by the class it is asked of.
  EXPECT_EQ(item.GetObjectEditPermissionConsts(), (TPermissionConsts{1}));
  EXPECT_EQ(special.GetObjectEditPermissionConsts(), (TPermissionConsts{2}));
  // Deleting falls back to editing here too, and the fallback must ask the same class again: 2 for
  // the subclass, and not the 1 of its parent.
  EXPECT_EQ(special.GetObjectDeletePermissionConsts(), (TPermissionConsts{2}));
  EXPECT_EQ(TTestLot::ClassInfo.GetObjectDeletePermissionConsts(), TPermissionConsts{});

  // The same questions put to an object are answered by its class.
  auto object = Load<TTestSpecialItem>("<qn:item " + kQN + "/>");
  EXPECT_EQ(object->GetDeletePermissionConsts(), (TPermissionConsts{601, 602}));
  EXPECT_EQ(object->ClassName(), "TTestSpecialItem");
  EXPECT_TRUE(object->InheritsFrom(TTestItem::ClassInfo));
  EXPECT_FALSE(TTestItem::ClassInfo.InheritsFrom(TTestSpecialItem::ClassInfo));
  EXPECT_EQ(TQVDataObject::MakePermissionConsts({4, 5}), (TPermissionConsts{4, 5}));
}

TEST_F(DataObjectTest, TranslateUsesTheClassNameAsNamespace) {
  TTranslationScope translations;
  // The entry is registered for one class only. The same key asked through another class finds
  // nothing and gives the text after the bar.
  translations.Add("TTestLot", "_CErrorNoName", "No name", "Kein Name");
  auto lot = Load<TTestLot>("<qn:lot " + kQN + "/>");
  auto item = Load<TTestItem>("<qn:item " + kQN + "/>");
  EXPECT_EQ(lot->Translate("_CErrorNoName|No name"), "Kein Name");
  EXPECT_EQ(item->Translate("_CErrorNoName|No name"), "No name");
}

}  // namespace
