// Documents shaped to exhaust the parser: many attributes, amplifying entities, and the large
// text nodes genuine answers carry.

#include <gtest/gtest.h>
#include <unistd.h>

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
  struct TCase {
    const char* What;
    std::string Text;
    bool AsFile;
    std::string Expected;
  };
  const TCase cases[] = {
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
  for (const TCase& c : cases) EXPECT_EQ(LoadError(c.Text, c.AsFile), c.Expected) << c.What;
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

// Where libxml2's HTML parser reads a start tag, the check counts its attributes; where the
// parser reads a comment, instruction, end tag or raw text, no quote in it may hide a tag.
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
      {"comment ended by --!>", "<!-- '\" --!>" + tag, refused},
      {"instruction ends at the first >", "<?pi '>" + tag + "'", refused},
      {"end tag ends at the first >", "</a '>" + tag + "'", refused},
      {"document type without an external id", "<!doctype x 'a>" + tag + "'", refused},
      {"after a script's end tag", "<script>var s = '</script>" + tag + "'", refused},
      {"after a script ended by any non-name character", "<script>'</script\"x\">" + tag + "'", refused},
      {"an element named like script", "<scripts>'" + tag + "'</scripts>", refused},
      // Without its recovery option the parser ends raw text at any end tag; with it at one
      // that starts with the element's name.
      {"a style ended by any end tag", "<style>'</x>" + tag + "'</style>", refused},
      {"a script ended by a longer end tag", "<script>'</scriptx>" + tag + "'", refused},
      {"a self-closed style holds no raw text", "<style/>" + tag, refused},
      // The parser reads a name in pieces of 100 characters, each one attribute.
      {"one long attribute name", "<p " + std::string(100 * 10001 + 1, 'a') + ">", refused},
      {"a long element name", "<p" + std::string(100 * 10001, 'a') + ">", refused},
      {"10 000 attributes", "<p" + HtmlAttributes(10000) + ">", ""},
      {"many attributes inside a comment", "<!--" + tag + "-->", ""},
      {"inside a script", "<script>" + tag + "</script><p>", ""},
      {"inside a style", "<STYLE>" + tag + "</style >", ""},
      {"inside a quoted value", "<a title=\"" + tag + "\">", ""},
      {"inside external-id literals", "<!DOCTYPE html PUBLIC \"a>" + tag + "\" 'b>'><p>", ""},
      {"words of text", std::string("<p>") + HtmlAttributes(20000) + "</p>", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(HtmlMarkupRefusal(c.Html), c.Expected) << c.What;
}

// With its recovery option too, the parser reads an end tag at the very start of raw text as
// markup, and it may close the element (here the row closes the style).
TEST(XmlHostileInput, AnEndTagOpeningRawTextEndsItForTheRecoveringCensus) {
  using xmldom_detail::TMarkupSyntax;
  for (const char* opening : {"<tr><style></tr>", "<script></x>", "<style\n\xFF\xFF td></tr>\n"}) {
    const std::string html = std::string(opening) + "<td" + HtmlAttributes(3) + ">";
    EXPECT_EQ(xmldom_detail::CensusOfMarkup(html, false, TMarkupSyntax::HtmlRecovering).MostAttributes, 3u) << opening;
  }
  // Later in the raw text only the element's own end tag ends it.
  EXPECT_EQ(xmldom_detail::CensusOfMarkup("<style>a</tr><td a b c>", false, TMarkupSyntax::HtmlRecovering).MostAttributes,
            0u);
}

}  // namespace
