// HTML character references to UTF-8, the escaping of run texts, and the reader that decodes
// with them.

#include <gtest/gtest.h>

#include <string>

#include "client/contractdocs/UnitConvertEntities.h"
#include "client/contractdocs/UnitFastXMLReaderUTF8.h"

namespace {

TEST(ConvertEntities, ReferencesBecomeUTF8) {
  const struct {
    std::string Text;
    std::string Expected;
  } cases[] = {
      {"caf&eacute;", "caf\xC3\xA9"},
      {"&Eacute;t&eacute;", "\xC3\x89t\xC3\xA9"},
      {"&EACUTE;", "&EACUTE;"},  // names are case-sensitive
      {"caf&#233;", "caf\xC3\xA9"},  // the same bytes as the named reference
      {"&#0233;&eacute;", "\xC3\xA9\xC3\xA9"},
      {"&amp;lt;", "&lt;"},  // decoded once, not twice
      {"A & B", "A & B"},
      {"A &amp; B", "A & B"},
      {"A &AMP; B", "A & B"},
      {"&euro;", "&euro;"},
      {"&nbsp;&lt;&gt;&quot;", "\xC2\xA0<>\""},
      {"&apos;", "&apos;"},  // not an HTML 4.01 name
      {"&yuml;&OElig;&diams;&hellip;", "\xC3\xBF\xC5\x92\xE2\x99\xA6\xE2\x80\xA6"},
      {"&#128512;", "\xF0\x9F\x98\x80"},  // above U+FFFF: the whole character
      {"&#1;", "&#1;"},                   // characters XML forbids stay as written
      {"&#0;", "&#0;"},
      {"&#55296;", "&#55296;"},
      {"&#65535;", "&#65535;"},
      {"&#1114112;", "&#1114112;"},
      {"&#99999999999999999999;", "&#99999999999999999999;"},
      {"&#9;&#10;", "\t\n"},
      {"&#x41;", "&#x41;"},  // hexadecimal references are not decoded
      {"&#;", "&#;"},
      {"a &b &eacute;", "a &b \xC3\xA9"},  // the "&" inside a failed name is still tried
      {"&eacute", "&eacute"},              // no ";" at all
      {"&#38;lt;", "&lt;"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertEntitiesToUTF8(c.Text), c.Expected) << c.Text;
}

TEST(ConvertEntities, TheTableHoldsTheHtml401NamesButNotEuro) {
  const struct {
    const char* Name;
    int CodePoint;
  } cases[] = {{"nbsp", 160}, {"yuml", 255},   {"quot", 34},   {"amp", 38},    {"Omega", 937},
               {"sigmaf", 962}, {"thetasym", 977}, {"alefsym", 8501}, {"rArr", 8658},
               {"rlm", 8207}, {"rsaquo", 8250}, {"loz", 9674},  {"diams", 9830}, {"euro", -1},
               {"Nbsp", -1},  {"apos", -1}};
  for (const auto& c : cases) EXPECT_EQ(FindEntityCodePoint(c.Name), c.CodePoint) << c.Name;
}

TEST(ConvertEntities, EscapingForXMLTouchesOnlyAmpersandAndAngles) {
  EXPECT_EQ(EscapeTextForXML("a<b & c>d"), "a&lt;b &amp; c&gt;d");
  EXPECT_EQ(EscapeTextForXML("&lt;"), "&amp;lt;");
  EXPECT_EQ(EscapeTextForXML("\"it's\" caf\xC3\xA9"), "\"it's\" caf\xC3\xA9");
}

TEST(ConvertEntities, TheReaderDecodesTextsAndAttributesWithHtmlNames) {
  TFastXMLReaderUTF8 reader;
  reader.LoadFromString(
      "<p title=\"caf&eacute; &amp;lt;\">Gr&uuml;&szlig;e &amp; &euro;&#128512;</p>");
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.GetAttribute("title"), "caf\xC3\xA9 &lt;");
  ASSERT_TRUE(reader.Read());
  ASSERT_EQ(reader.NodeType(), fxText);
  EXPECT_EQ(reader.ReadElementText(), "Gr\xC3\xBC\xC3\x9F" "e & &euro;\xF0\x9F\x98\x80");
}

}  // namespace
