// Documents shaped to exhaust the parser: many attributes, amplifying entities, and the large
// text nodes genuine answers carry.

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <unistd.h>

#include <algorithm>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlDomInternal.h"
#include "platform/xml/XmlMarkupLimits.h"

namespace {

std::string ElementWithAttributes(int count, const std::string& prefix = "") {
  std::string xml = prefix + "<a";
  for (int i = 0; i < count; ++i) xml += " a" + std::to_string(i) + "=\"" + (i % 7 == 0 ? ">'" : "v") + "\"";
  return xml + "/>";
}

class TScratchFile {
public:
  explicit TScratchFile(const std::string& bytes) {
    char pattern[] = "/tmp/xmlhostileXXXXXX";
    const int fd = mkstemp(pattern);
    EXPECT_GE(fd, 0);
    close(fd);
    FPath = pattern;
    std::ofstream(FPath, std::ios::binary) << bytes;
  }
  ~TScratchFile() { std::remove(FPath.c_str()); }
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};

// UTF-16LE with a byte-order mark, for ASCII text.
std::string Utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// A text loaded as text or from a file, and the parse error expected ("" for none).
struct TLoadCase {
  const char* What;
  std::string Text;
  bool AsFile;
  std::string Expected;
};

std::string LoadError(const std::string& text, bool asFile) {
  TXMLDocument doc = TXMLDocument::Create();
  try {
    if (asFile) {
      TScratchFile file(text);
      doc.Load(file.Path());
    } else {
      doc.LoadXML(text);
    }
  } catch (const EXMLParseError& e) {
    return e.Reason();
  }
  return {};
}

TEST(XmlHostileInput, ElementsWithTooManyAttributesAreRefusedBeforeParsing) {
  const std::string refused = "An element has more than 10000 attributes.";
  const std::string many = ElementWithAttributes(200000);
  const TLoadCase cases[] = {
      {"text, 200 000 attributes", many, false, refused},
      {"file, 200 000 attributes", many, true, refused},
      {"UTF-16 file", Utf16le(ElementWithAttributes(10001)), true, refused},
      // Text is UTF-8 whatever its first bytes look like.
      {"text that starts like UTF-16", std::string("<\0", 2) + ElementWithAttributes(10001), false, refused},
      {"namespace declarations count",
       "<a" + [] { std::string s; for (int i = 0; i < 10001; ++i) s += " xmlns:p" + std::to_string(i) + "='u" + std::to_string(i) + "'"; return s; }() + "/>",
       false, refused},
      {"attribute defaults of the document type",
       "<!DOCTYPE a [" + [] { std::string s; for (int i = 0; i < 10001; ++i) s += "<!ATTLIST a d" + std::to_string(i) + " CDATA 'x'>"; return s; }() + "]><a/>",
       false, refused},
      {"nested inside other elements", "<r><s>" + ElementWithAttributes(10001) + "</s></r>", false, refused},
      // At the limit, and where quotes and brackets outside start tags must not be counted.
      {"10 000 attributes load", ElementWithAttributes(10000), false, ""},
      {"quotes in text, comments, CDATA and instructions",
       "<r>" + std::string(20000, '"') + "<!--" + std::string(20000, '\'') + "--><![CDATA[<b " +
           std::string(20000, '"') + "]]><?pi " + std::string(20000, '"') + "?>" + ElementWithAttributes(9000) + "</r>",
       false, ""},
      {"a file in Latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?>" + ElementWithAttributes(100), true, ""},
      {"a file in a stateful 7-bit encoding", "<?xml version='1.0' encoding='ISO-2022-JP'?><a/>", true,
       "The document's encoding is not supported."},
  };
  for (const TLoadCase& c : cases) EXPECT_EQ(LoadError(c.Text, c.AsFile), c.Expected) << c.What;
}

// Elements nested depth levels deep around inner.
std::string Nested(int depth, const std::string& inner = "") {
  std::string xml;
  xml.reserve(static_cast<std::size_t>(depth) * 7 + inner.size());
  for (int i = 0; i < depth; ++i) xml += "<a>";
  xml += inner;
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

// A hundred thousand levels overflowed the stack of the copy that appends an answer elsewhere;
// the check before the parse refuses more than 256 levels, whatever the parser options.
TEST(XmlHostileInput, DeeplyNestedElementsAreRefusedBeforeParsing) {
  const std::string refused = "Elements are nested more than 256 levels deep.";
  const TLoadCase cases[] = {
      {"255 levels", Nested(255), false, ""},
      {"256 levels", Nested(256), false, ""},
      {"256 levels of prefixed elements with attributes", [] {
         std::string xml = "<p:a xmlns:p='u'>";
         for (int i = 1; i < 256; ++i) xml += "<p:a x='/' y=\"&gt;\">";
         for (int i = 0; i < 256; ++i) xml += "</p:a>";
         return xml;
       }(), false, ""},
      {"257 levels", Nested(257), false, refused},
      {"257 levels in a file", Nested(257), true, refused},
      {"257 levels in a UTF-16 file", Utf16le(Nested(257)), true, refused},
      {"257 levels after a document type", "<!DOCTYPE a>" + Nested(257), false, refused},
      {"100 000 levels", Nested(100000), false, refused},
      {"100 000 levels in a file", Nested(100000), true, refused},
      // Tags that are no elements, and elements that close, do not add up.
      {"deep tags inside CDATA", "<r><![CDATA[" + Nested(100000) + "]]></r>", false, ""},
      {"deep tags inside a comment", "<r><!--" + Nested(100000) + "--></r>", false, ""},
      {"deep tags inside an instruction", "<r><?pi " + Nested(100000) + "?></r>", false, ""},
      {"empty elements", "<r>" + [] { std::string s; for (int i = 0; i < 100000; ++i) s += "<a x='1'/>"; return s; }() + "</r>", false, ""},
      {"siblings each 200 deep", "<r>" + Nested(200) + Nested(200) + Nested(200) + "</r>", false, ""},
  };
  for (const TLoadCase& c : cases) EXPECT_EQ(LoadError(c.Text, c.AsFile), c.Expected) << c.What;
  EXPECT_EQ(XmlFileMarkupRefusal(Nested(257)), refused);
  EXPECT_EQ(XmlFileMarkupRefusal(Nested(256)), "");
}

// Trees built by the program may be deeper than any parsed one; the copies of this layer recurse
// once per level, so they refuse a tree too deep for them instead of overflowing the stack.
TEST(XmlHostileInput, CopiesRefuseTreesTooDeepToWalk) {
  TXMLDocument doc = TXMLDocument::Create();
  doc.LoadXML("<r/>");
  TXMLNode deepest = doc.DocumentElement();
  for (int i = 0; i < 5000; ++i) deepest = deepest.AppendChild(doc.CreateElement("a"));
  const TXMLNode root = doc.DocumentElement();
  TXMLDocument other = TXMLDocument::Create();
  other.LoadXML("<o/>");
  EXPECT_THROW(other.DocumentElement().AppendChild(root), EXMLError);
  EXPECT_THROW(root.CloneNode(true), EXMLError);
  EXPECT_THROW(other.ImportNode(root, true), EXMLError);
  EXPECT_THROW(doc.CloneDocument(), EXMLError);
  EXPECT_EQ(other.DocumentElement().Xml(), "<o/>");
  // Shallow copies and serialisation do not recurse.
  EXPECT_EQ(root.CloneNode(false).Xml(), "<r/>");
  EXPECT_EQ(root.Xml(), "<r>" + Nested(4999, "<a/>") + "</r>");
  // A tree at the limit of a parsed document copies.
  TXMLDocument parsed = TXMLDocument::Create();
  parsed.LoadXML(Nested(256));
  EXPECT_EQ(other.DocumentElement().AppendChild(parsed.DocumentElement()).Xml(), Nested(255, "<a/>"));
}

TEST(XmlHostileInput, LargeTextNodesLoad) {
  const std::string payload(12 * 1024 * 1024, 'Q');
  const std::string xml = "<?xml version=\"1.0\"?><answer><attachment>" + payload + "</attachment></answer>";
  TXMLDocument doc = TXMLDocument::Create();
  doc.LoadXML(xml);
  EXPECT_EQ(doc.DocumentElement().FirstChild().Text().size(), payload.size());
  TScratchFile file(xml);
  TXMLDocument fromFile = TXMLDocument::Create();
  fromFile.Load(file.Path());
  EXPECT_EQ(fromFile.DocumentElement().FirstChild().Text().size(), payload.size());
}

TEST(XmlHostileInput, AmplifyingEntitiesAreRefused) {
  std::string xml = "<!DOCTYPE lolz [<!ENTITY lol0 \"lollollollollol\">";
  for (int i = 1; i <= 9; ++i) {
    xml += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) xml += "&lol" + std::to_string(i - 1) + ";";
    xml += "\">";
  }
  xml += "]><lolz>&lol9;</lolz>";
  TXMLDocument doc = TXMLDocument::Create();
  EXPECT_THROW(doc.LoadXML(xml), EXMLParseError);
  // The same in an attribute value.
  const std::size_t body = xml.find("<lolz>");
  EXPECT_THROW(doc.LoadXML(xml.substr(0, body) + "<lolz a=\"&lol9;\"/>"), EXMLParseError);
}

// Unquoted HTML attributes: " a0 a1=1 a2='v' ..." (count of them).
std::string HtmlAttributes(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const std::string name = " a" + std::to_string(i);
    s += i % 3 == 0 ? name : i % 3 == 1 ? name + "=" + std::to_string(i) : name + "='>'";
  }
  return s;
}

// Wherever libxml2's HTML parser may read a start tag, the check counts its attributes: whether
// it reads one inside what looks like a comment or a style depends on the elements open there,
// so every "<" and letter counts, read the parser's way.
TEST(XmlHostileInput, HtmlTagsWithTooManyAttributesAreRefused) {
  const std::string refused = "An element has more than 10000 attributes.";
  const std::string tag = "<p" + HtmlAttributes(10001) + ">";
  struct TCase {
    const char* What;
    std::string Html;
    std::string Expected;
  };
  const TCase cases[] = {
      {"200 000 attributes", "<html><body><p" + HtmlAttributes(200000) + "></p></body></html>", refused},
      {"unquoted, bare and quoted attributes", tag, refused},
      {"upper-case tag after text", "text <P" + HtmlAttributes(10001) + ">", refused},
      {"quoted '>' and '<' inside values", "<p a='<' b=\"></p>\"" + HtmlAttributes(10001) + ">", refused},
      {"after a bogus run", "<p %\"  " + HtmlAttributes(10001) + ">", refused},
      {"after an unclosed end tag", "</a '>" + tag + "'", refused},
      {"in what looks like a comment", "<!--" + tag + "-->", refused},
      {"in a style an end tag leaves open", "<style></x><!--</style>" + tag + "-->", refused},
      {"in a script", "<script>var s = '" + tag + "'</script>", refused},
      // The parser reads a name in pieces of 100 characters, each one attribute.
      {"one long attribute name", "<p " + std::string(100 * 10001 + 1, 'a') + ">", refused},
      {"a long element name", "<p" + std::string(100 * 10001, 'a') + ">", refused},
      {"10 000 attributes", "<p" + HtmlAttributes(10000) + ">", ""},
      {"words of text", std::string("<p>") + HtmlAttributes(20000) + "</p>", ""},
      {"no letter after the '<'", "a < b" + HtmlAttributes(10001) + " <1" + HtmlAttributes(10001), ""},
      {"a tag ended by '/>'", "<p a/>" + HtmlAttributes(10001), ""},
      {"a tag ended by a NUL byte", std::string("<p a\0", 5) + HtmlAttributes(10001), ""},
      {"a bogus run up to '/>'", "<p a\"/>" + HtmlAttributes(10001), ""},
      {"digits after a name's hundred characters", "<p " + std::string(100, 'a') + "1 " + HtmlAttributes(9999) + ">", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(HtmlMarkupRefusal(c.Html), c.Expected) << c.What;
}

std::size_t GMostParsedAttributes = 0;

void CountAttributes(void* context, const xmlChar* name, const xmlChar** attributes) {
  std::size_t count = 0;
  for (const xmlChar** a = attributes; a != nullptr && *a != nullptr; a += 2) ++count;
  GMostParsedAttributes = std::max(GMostParsedAttributes, count);
  xmlSAX2StartElement(context, name, attributes);
}

// The most attributes libxml2's HTML parser reads on one tag with the given options.
std::size_t MostParsedAttributes(const std::string& html, int options) {
  GMostParsedAttributes = 0;
  htmlParserCtxtPtr parser = htmlNewParserCtxt();
  parser->sax->startElement = CountAttributes;
  htmlDocPtr doc = htmlCtxtReadMemory(parser, html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options);
  if (doc != nullptr) xmlFreeDoc(doc);
  htmlFreeParserCtxt(parser);
  return GMostParsedAttributes;
}

// One-byte text is counted through memchr, wider text unit by unit: both must count alike. Each
// byte widened to a 16-bit unit behind a byte-order mark gives the second path the same units.
TEST(XmlHostileInput, TheXmlCensusCountsBytesAsUnits) {
  const auto widened = [](const std::string& bytes) {
    std::string wide = "\xFF\xFE";
    for (char c : bytes) {
      wide += c;
      wide += '\0';
    }
    return wide;
  };
  const std::string documents[] = {
      "",
      "<",
      "<a",
      "<a b='1' c=\"2\"/>",
      "<a b='1>' c=\"'\" d='\"'>text</a>",
      "<a b='unclosed",
      "<a b=\"1\" c=\"2\"",
      "text only, no markup",
      "<!-- <a b='1' c='2' d='3'/> --><e f='1'/>",
      "<!-- unclosed <a b='1'/>",
      "<![CDATA[<a b='1' c='2'/>]]><e f='1' g='2'/>",
      "<![CDATA[ unclosed <a b='1'/>",
      "<?pi <a b='1' c='2'?><e f='1'/>",
      "<?xml version=\"1.0\"?><r a=\"1\"/>",
      "<!DOCTYPE r [<!ATTLIST r a CDATA 'x' b CDATA \"y\"><!-- ' --><?p '?>]><r/>",
      "<!DOCTYPE r SYSTEM 'r.dtd'><r a='1'/>",
      "<!DOCTYPE r [ unclosed",
      "<1a b='1'/><_c d='1' e='2'/><:f g='1'/>",
      "< a b='1'/>",
      "<\xC3\xA9l\xC3\xA9ment a='1' b='2' c='3'/>",
      "a ]]> b ?> c --> <d e='1'/>",
      "<a b='1'/><<c d='1' e='2' f='3' g='4'/>",
  };
  for (const std::string& xml : documents) {
    const auto bytes = xmldom_detail::CensusOfMarkup(xml, false, xmldom_detail::TMarkupSyntax::Xml);
    const auto units = xmldom_detail::CensusOfMarkup(widened(xml), true, xmldom_detail::TMarkupSyntax::Xml);
    EXPECT_EQ(bytes.MostAttributes, units.MostAttributes) << xml;
    EXPECT_EQ(bytes.HasDoctype, units.HasDoctype) << xml;
    EXPECT_TRUE(bytes.Readable && units.Readable) << xml;
  }
  EXPECT_EQ(xmldom_detail::CensusOfMarkup("<a b='1>' c=\"'\" d='\"'/>", false, xmldom_detail::TMarkupSyntax::Xml).MostAttributes,
            3u);
  EXPECT_TRUE(xmldom_detail::CensusOfMarkup("<!DOCTYPE r><r/>", false, xmldom_detail::TMarkupSyntax::Xml).HasDoctype);
}

// Documents where the parser reads a tag inside what an earlier check took for a comment or raw
// text, with each set of options the program parses with: the check counts at least as many
// attributes as the parser reads (the last two are the fuzzer's finds, reduced).
TEST(XmlHostileInput, TheHtmlCheckCountsEveryTagTheParserReads) {
  const int base = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
  const int optionSets[] = {base, base | HTML_PARSE_RECOVER | HTML_PARSE_NOIMPLIED, base | HTML_PARSE_RECOVER};
  const std::string documents[] = {
      "<style></x><!--</style><p a b c>-->",
      "<tr><style></tr><td a b c>",
      "<html><head><style>a</head><!--</style><p a b c>-->",
      "<script></x>'</script><p a b c>'",
      "<style x\"/><p a b c></style>",
      "<style></d><!--</html><r l m n",
      "<style\n><lilid< " + std::string(1, '\0') + "tml></b><!--</style><v d e f",
  };
  for (const std::string& html : documents) {
    const std::size_t counted = xmldom_detail::CensusOfMarkup(html, false, xmldom_detail::TMarkupSyntax::Html).MostAttributes;
    std::size_t mostParsed = 0;
    for (int options : optionSets) {
      const std::size_t parsed = MostParsedAttributes(html, options);
      EXPECT_LE(parsed, counted) << html << " with options " << options;
      mostParsed = std::max(mostParsed, parsed);
    }
    EXPECT_EQ(mostParsed, 3u) << html;  // the hidden tag is read
  }
}

}  // namespace
