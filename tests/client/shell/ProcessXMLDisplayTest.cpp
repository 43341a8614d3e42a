// The display post-processor: each processing rule, the three passes, update-only processing, the
// escaping of text that comes from the service, and pushing values into a shown page.

#include <gtest/gtest.h>

#include <exception>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/Streams.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/os/Versions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Zone 9 has a name that no system knows and a usable second name, so it tests the fall-back to
// name2. Zone 4 has an ampersand in its display text, which must come out escaped. Id 77, used in
// the rules below, is left out of the list on purpose: it stands for an unlisted zone.
const char* LocaleXml =
    "<qn:locale xmlns:qn=\"quarnel-node-2.2\"><qn:timezones>"
    "<qn:timezone timezoneid=\"1\" display=\"(UTC) Coordinated Universal Time\" name=\"UTC\"/>"
    "<qn:timezone timezoneid=\"3\" display=\"(UTC+01:00) Amsterdam, Berlin\" name=\"W. Europe Standard Time\"/>"
    "<qn:timezone timezoneid=\"4\" display=\"(UTC-05:00) Eastern Time (US &amp; Canada)\" "
    "name=\"Eastern Standard Time\"/>"
    "<qn:timezone timezoneid=\"9\" display=\"Second name\" name=\"No Such Zone\" name2=\"Asia/Tokyo\"/>"
    "</qn:timezones></qn:locale>";

// The formats are set in code so that the expected texts don't depend on the machine's regional
// settings. Single m, d and h give unpadded numbers, as in 1/15/2024 7:00:00 AM.
TFormatSettings UsSettings() {
  TFormatSettings s;
  s.DecimalSeparator = '.';
  s.ThousandSeparator = ',';
  s.DateSeparator = '/';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "m/d/yyyy";
  s.LongDateFormat = "dddd, mmmm d, yyyy";
  s.LongTimeFormat = "h:nn:ss AMPM";
  return s;
}

// Makes the input of the decompress rule by running its two steps backwards: the text is
// compressed first, then written as six-bit characters that can stand in an attribute or element
// text.
std::string Packed(const std::string& text) { return EncodeSixBitText(CompressString(text, false)); }

// The format settings and the local time zone are process-wide state, so the fixture changes both
// for the length of one test and puts them back. A test that needs other settings opens a further
// TFormatSettingsScope inside its own body.
class ProcessXMLDisplayTest : public ::testing::Test {
protected:
  // New York is chosen as the local zone because it differs from UTC and has daylight time: noon
  // UTC is 7:00 AM in January and 8:00 AM in July. A rule that forgot to convert, or took the
  // wrong offset for the season, would show a different hour.
  ProcessXMLDisplayTest() : FSettings(UsSettings()) {
    FSavedZone = GetLocalTimeZone();
    SetLocalTimeZone("America/New_York");
    FLocale = LoadXML(LocaleXml);
    FDisplay = std::make_unique<TProcessXMLDisplay>(FLocale);
  }
  // The zone is put back by hand, while the format settings come back when FSettings is destroyed
  // after this body.
  ~ProcessXMLDisplayTest() override { SetLocalTimeZone(FSavedZone); }

  std::string Process(const std::string& text, bool updateOnly = false) {
    return FDisplay->ProcessText(text, updateOnly);
  }

  TFormatSettingsScope FSettings;
  std::string FSavedZone;
  TXMLNode FLocale;
  std::unique_ptr<TProcessXMLDisplay> FDisplay;
};

// The inputs are near misses: qn:processor, qn:elements and a qn:param outside an element begin
// like processed tags or belong to them, but must not be taken for them. Line breaks, single
// quotes, an unclosed tag and the two bytes of a UTF-8 letter check that the text isn't parsed and
// written anew.
TEST_F(ProcessXMLDisplayTest, TextWithoutProcessingElementsComesOutByteForByte) {
  for (const std::string text :
       {std::string(), std::string("plain"), std::string("<html>\r\n<p a='1'>x &amp; y</p><broken <qn:processor/>"),
        std::string("<qn:elements>\n\t<qn:param name=\"x\">1</qn:param></qn:elements>\xc3\xa9")}) {
    EXPECT_EQ(Process(text), text);
  }
}

// One rule with its input and the bare value it gives; the test adds the markup around both. Name
// becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct TRuleCase {
  const char* Name;
  std::string Input;
  std::string Expected;
};

// Joins the fixture with the parameter interface, so the rules run under the same zone, formats
// and locale as the plain tests.
class ProcessRuleTest : public ProcessXMLDisplayTest, public ::testing::WithParamInterface<TRuleCase> {};

// The content goes in as it is, so a caller can nest params or other elements in it and must write
// literal markup already escaped.
std::string P(const std::string& type, const std::string& content) {
  return "<qn:process type=\"" + type + "\">" + content + "</qn:process>";
}
// As in P, nothing is escaped here. Calling it twice with the same name gives duplicate params,
// and the first one counts.
std::string Param(const std::string& name, const std::string& value) {
  return "<qn:param name=\"" + name + "\">" + value + "</qn:param>";
}

// Letters count like spreadsheet columns: 28 is 26 + 2, so AB, and 702 is 26 x 26 + 26, so ZZ.
// Times without a zone are shown in New York: 03:00 UTC on 15 January is 22:00 the evening before,
// so 1/14/2024. In the timedifftext rules 02:00 and 00:00 are 7200 seconds apart, over 3600 but
// within 86400, so the second case wins; 27:46:40 is 100000 seconds, past both, so the else text
// is given.
const TRuleCase RuleCases[] = {
    {"LetterOf28", P("numbertoletter", "28"), "AB"},
    {"LetterOfText", P("numbertoletter", "x"), "A"},
    {"LetterOf26And27", P("numbertoletter", "26") + P("numbertoletter", "27") + P("numbertoletter", "702"),
     "ZAAZZ"},
    {"LetterOfNestedText", P("numbertoletter", "<b> 3 </b>"), "C"},
    {"MoneySymbolBefore", P("money", Param("amount", "1234.5") + Param("scale", "2") + Param("currency", "S") +
                                         Param("beforeamount", "1")),
     "S1,234.50"},
    {"MoneySymbolAfter", P("money", Param("amount", "1234.5") + Param("currency", "S")), "1,234.50S"},
    {"MoneyCodeAfterABlank", P("money", Param("amount", "1234.5") + Param("currencycode", "EUR")), "1,234.50 EUR"},
    {"MoneyExchangeRate", P("money", Param("amount", "10") + Param("exchangerate", "1.5") + Param("scale", "3")),
     "15.00"},
    // 3 x 1.123456789 is 3.370370367: shown to 8 decimals, as every amount in a lot's currency.
    {"MoneyExchangeRateToEightDecimals",
     P("money", Param("amount", "3") + Param("exchangerate", "1.123456789") + Param("scale", "10")), "3.37037037"},
    {"MoneyBadAmount", P("money", Param("amount", "ten")), ""},
    {"MoneySymbolEscaped", P("money", Param("amount", "1") + Param("currency", "&lt;b&gt;") + Param("beforeamount", "1")),
     "&lt;b&gt;1.00"},
    {"FormatNumberMask", P("formatnumber", Param("amount", "3.14159") + Param("format", "0.000")), "3.142"},
    {"FormatNumberDigits", P("formatnumber", Param("amount", "3.14159") + Param("significantdigits", "1")), "3.1"},
    {"FormatNumberDefault", P("formatnumber", Param("amount", "2")), "2.00"},
    {"FormatNumberBad", P("formatnumber", Param("amount", "")), ""},
    {"TimeWithOffset", P("time", Param("datetime", "2024-01-15T12:00:00") + Param("timezoneoffset", "-300")),
     "7:00:00 AM"},
    {"TimeInListedZone", P("time", Param("datetime", "2024-07-01T12:00:00") + Param("timezoneid", "3")),
     "2:00:00 PM"},
    {"TimeInZoneOfSecondName", P("time", Param("datetime", "2024-07-01T12:00:00") + Param("timezoneid", "9")),
     "9:00:00 PM"},
    {"TimeInUnlistedZoneIsLocal", P("time", Param("datetime", "2024-07-01T12:00:00") + Param("timezoneid", "77")),
     "8:00:00 AM"},
    {"DateFromNodeText", P("date", "2024-01-15T03:00:00"), "1/14/2024"},
    {"DateFromEmptyNodeText", P("date", ""), ""},
    {"LongDate", P("longdate", Param("datetime", "2024-01-15T12:00:00") + Param("timezoneid", "1")),
     "Monday, January 15, 2024"},
    {"DateTime", P("datetime", Param("datetime", "2024-01-15T12:00:00") + Param("timezoneid", "1")),
     "1/15/2024 12:00:00 PM"},
    {"ShortDateTime", P("shortdatetime", Param("datetime", "2024-01-15T18:05:00") + Param("timezoneid", "1")),
     "1/15 6:05 PM"},
    {"VeryShortDate", P("veryshortdate", Param("datetime", "2024-01-15T12:00:00") + Param("timezoneid", "1")),
     "1/15"},
    {"CustomDateTime", P("customdatetime", Param("datetime", "2024-01-15T12:00:00") + Param("timezoneid", "1") +
                                               Param("format", "yyyy-mm-dd hh:nn")),
     "2024-01-15 12:00"},
    {"DateFloat", P("datefloat", Param("datetime", "2024-01-15T12:00:00") + Param("timezoneid", "1")), "45306.5"},
    {"TimeZoneDisplayEscaped", P("timezone", Param("timezoneid", "4")), "(UTC-05:00) Eastern Time (US &amp; Canada)"},
    {"TimeZoneDisplayOfLocal", P("timezonedisplay", Param("timezoneid", "77")), "(UTC-05:00) Eastern Standard Time"},
    {"TimeZoneNameDaylight", P("timezonename", Param("timezoneid", "4") + Param("datetime", "2024-07-01T12:00:00")),
     "Eastern Daylight Time"},
    {"TimeZoneNameStandard", P("timezonename", Param("timezoneid", "4") + Param("datetime", "2024-01-01T12:00:00")),
     "Eastern Standard Time"},
    {"TimeZoneNameWithoutMoment", P("timezonename", Param("timezoneid", "3")), "W. Europe Standard Time"},
    {"TimeZoneNameWithoutDaylight", P("timezonename", Param("timezoneid", "1") + Param("datetime", "2024-07-01T12:00:00")),
     "UTC"},
    {"TimeDiffTextSecondCase",
     P("timedifftext", Param("starttime", "2024-01-01T02:00:00") + Param("endtime", "2024-01-01T00:00:00") +
                           "<qn:case maxdifference=\"3600\">soon</qn:case><qn:case maxdifference=\"86400\">today "
                           "&lt;b&gt;</qn:case><qn:else>later</qn:else>"),
     "today &lt;b&gt;"},
    {"TimeDiffTextElse",
     P("timedifftext", Param("starttime", "2024-01-02T03:46:40") + Param("endtime", "2024-01-01T00:00:00") +
                           "<qn:case maxdifference=\"3600\">soon</qn:case><qn:case maxdifference=\"86400\">today</qn:case>"
                           "<qn:else>later</qn:else>"),
     "later"},
    {"TimeDiffTextBadMaximumGivesDefault",
     P("timedifftext", Param("starttime", "2024-01-01T02:00:00") + Param("endtime", "2024-01-01T00:00:00") +
                           "<qn:case maxdifference=\"soon\">x</qn:case>"),
     "2024-01-01T02:00:00\r\n2024-01-01T00:00:00\r\nx"},
    {"TimeDiffMissingEndGivesDefault", P("timediff", Param("starttime", "2024-01-01T00:00:00")), "2024-01-01T00:00:00"},
    {"JavaScript", P("javascript", "it\\'s"), "' + it's + '"},
    {"DesktopJavaScript", P("desktopjavascript", "alert(1)"), "<script language=\"javascript\">alert(1)</script>"},
    {"StringReplaceIgnoresCaseAndEscapes",
     P("stringreplace", Param("source", "Hello World world") + Param("find", "WORLD") + Param("replace", "&lt;i&gt;")),
     "Hello &lt;i&gt; &lt;i&gt;"},
    {"ParamLineBreaksAndFirstOccurrence",
     P("stringreplace", Param("Source", "a\r\nb") + Param("source", "ignored") + Param("find", "A B") +
                            Param("replace", "ok")),
     "ok"},
    {"NestedProcessInParam",
     P("stringreplace", Param("source", P("numbertoletter", "28") + "-x") + Param("find", "x") + Param("replace", "y")),
     "AB-y"},
    {"NoTypeTextIsEscaped", "<qn:process> a &lt;script&gt; </qn:process>", "a &lt;script&gt;"},
    {"UnknownTypeIsTheDefault", P("nosuchtype", "&lt;b&gt;"), "&lt;b&gt;"},
    {"HtmlModeKeepsMarkup", "<qn:process html=\"true\"><b>x</b></qn:process>",
     "<qn:process html=\"true\">\r\n<b>x</b>\r\n</qn:process>"},
    {"DecompressEscaped", P("decompress", Param("value", Packed("<p>Hi &amp; there</p>"))),
     "&lt;p&gt;Hi &amp;amp; there&lt;/p&gt;"},
    {"DecompressUnescaped", P("decompress", Param("value", Packed("<p>Hi</p>")) + Param("escape", "false")), "<p>Hi</p>"},
    {"DecompressInnerText", P("decompress", Packed("<p>Hi &amp;\r\n  there</p>") + Param("innertext", "true")),
     "Hi &amp; there"},
    {"DecompressInnerTextCut",
     P("decompress", Param("value", Packed("<p>Hi &amp; there</p>")) + Param("innertext", "true") + Param("maxlength", "5")),
     "Hi..."},
    {"ValuesAreTrimmed", "[" + P("numbertoletter", "\r\n 2 \r\n") + "]", "[B]"},
};

// The paragraph around the input shows that the value replaces the whole element with its tags,
// and that the text on both sides stays.
TEST_P(ProcessRuleTest, GivesTheValue) {
  EXPECT_EQ(Process("<p>" + GetParam().Input + "</p>"), "<p>" + GetParam().Expected + "</p>");
}

// The lambda names the tests after the rules, so a failure reads as the rule's name instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Rules, ProcessRuleTest, ::testing::ValuesIn(RuleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The expected texts come from the same functions the rules rely on, so this checks that the right
// parameters reach them in the right order, not how a duration or version is worded.
TEST_F(ProcessXMLDisplayTest, TimeDifferenceAndVersion) {
  EXPECT_EQ(Process(P("timediff", Param("starttime", "2024-01-01T00:00:00") + Param("endtime", "2024-01-03T00:05:07"))),
            FormatDurationBetweenISO("2024-01-01T00:00:00", "2024-01-03T00:05:07"));
  EXPECT_EQ(Process("<qn:process type=\"versionnumber\"/>"), GetProgramVersion());
}

TEST_F(ProcessXMLDisplayTest, VeryShortDateFollowsTheShortFormatsOrder) {
  // Both the format and the separator are changed: the day comes first because dd stands before
  // mm, and the point comes from DateSeparator. The month still shows as 1, not 01, although the
  // format has mm.
  TFormatSettings s = UsSettings();
  s.ShortDateFormat = "dd.mm.yyyy";
  s.DateSeparator = '.';
  // This scope lies inside the fixture's and ends first, so the fixture's settings are back before
  // its own are undone.
  TFormatSettingsScope scope(s);
  EXPECT_EQ(Process(P("veryshortdate", Param("datetime", "2024-01-15T12:00:00") + Param("timezoneid", "1"))), "15.1");
}

TEST_F(ProcessXMLDisplayTest, FormulaGivesTheWexelAmountAgainstTheContextProject) {
  // The formula applies to attendee 7 and lot 20, so both ids have to match for it to be found.
  // The two formulas undo each other, adding or taking off 10, which makes it visible which one
  // was used.
  TXMLNode project = LoadXML(
      "<qn:event xmlns:qn=\"quarnel-node-2.2\"><qn:wexelformulas><qn:formulas>"
      "<qn:formula postfixformula=\"%BidAmount% 10 +\" inverseformula=\"%BidAmount% 10 - \">"
      "<qn:bidder eventattendeeid=\"7\"><qn:apply internallotid=\"20\"/></qn:bidder></qn:formula>"
      "</qn:formulas></qn:wexelformulas></qn:event>");
  // XPath selections on this document need the qn prefix bound to its namespace before the display
  // searches it for formulas.
  SetNodeSelectionNamespaces(project, "xmlns:qn=\"quarnel-node-2.2\"");
  // The formula rule takes its formulas from this document, not from the processed text, so it has
  // to be set before the first Process call.
  FDisplay->SetContextDocument(project);
  const std::string params = Param("eventattendeeid", "7") + Param("internallotid", "20");
  // The inverse formula is used: 110 - 10 = 100. The other one would give 120.
  EXPECT_EQ(Process(P("formula", Param("amount", "110") + params)), "100");
  // An attendee id that isn't a number means no formula, and the amount comes back unchanged.
  EXPECT_EQ(Process(P("formula", Param("amount", "110") + Param("eventattendeeid", "x"))), "110");
  // An empty amount raises here, while money and formatnumber turn an unreadable amount into an
  // empty text.
  EXPECT_THROW(Process(P("formula", Param("amount", "") + params)), EConvertError);
}

TEST_F(ProcessXMLDisplayTest, FailingNumberConversionsAndDecompressionRaise) {
  // A bad offset isn't read as zero or as local time: the error leaves Process, and the caller
  // gets no page.
  EXPECT_THROW(Process(P("time", Param("datetime", "2024-01-15T12:00:00") + Param("timezoneoffset", "x"))),
               EConvertError);
  // A container header naming no known method.
  std::string raw = DecodeSixBitText(Packed(std::string(200, 'x') + "<p>long enough to be compressed</p>"));
  // The check comes before the header is changed, because replace needs its position to lie within
  // the text.
  ASSERT_GT(raw.size(), 21u);
  // Overwrites three bytes in place, so the length of the container stays the same and only the
  // method's name is wrong.
  raw.replace(5, 3, "ZZZ");
  // The damaged bytes are encoded again, so the six-bit decoding succeeds and the error comes from
  // the decompression.
  EXPECT_THROW(Process(P("decompress", Param("value", EncodeSixBitText(raw)))), ECompressError);
}

TEST_F(ProcessXMLDisplayTest, ElementsKeepTheirTagsInTextModeAndAreReplacedInHtmlMode) {
  // Without html="true" the tags stay around the new value, so a later update can still find the
  // element by its name.
  EXPECT_EQ(Process("<div><qn:element name=\"d\" type=\"date\">2024-01-15T12:00:00</qn:element></div>"),
            "<div><qn:element name=\"d\" type=\"date\">1/15/2024</qn:element></div>");
  // Decoded text from the service stays text.
  EXPECT_EQ(Process("<qn:element name=\"t\">&lt;img src=x onerror=alert(1)&gt;</qn:element>"),
            "<qn:element name=\"t\">&lt;img src=x onerror=alert(1)&gt;</qn:element>");
  // In html mode without a type the tags stay too, and the markup is set on lines of its own
  // between them.
  EXPECT_EQ(Process("<qn:element name=\"h\" html=\"true\"><b>bold</b></qn:element>"),
            "<qn:element name=\"h\" html=\"true\">\r\n<b>bold</b>\r\n</qn:element>");
  // In html mode with a type the value takes the place of the whole element, tags included.
  EXPECT_EQ(Process("<qn:element name=\"h\" html=\"true\" type=\"numbertoletter\">2</qn:element>"), "B");
  // An empty element keeps its one tag and the value follows it. The value is A because
  // numbertoletter gives A for text that isn't a number, here the empty text.
  EXPECT_EQ(Process("x<qn:element name=\"e\" type=\"numbertoletter\"/>y"),
            "x<qn:element name=\"e\" type=\"numbertoletter\"/>Ay");
  // qn:outerHTMLelement behaves like an element in html mode without needing the attribute: markup
  // without a type keeps its tags, and a typed value replaces them.
  EXPECT_EQ(Process("<qn:outerHTMLelement name=\"o\"><i>x</i></qn:outerHTMLelement>|"
                    "<qn:outerHTMLelement name=\"o\" type=\"numbertoletter\">3</qn:outerHTMLelement>"),
            "<qn:outerHTMLelement name=\"o\">\r\n<i>x</i>\r\n</qn:outerHTMLelement>|C");
  // A qn:process inside an element is filled by the first pass.
  EXPECT_EQ(Process("<qn:element name=\"n\" html=\"true\"><qn:process type=\"numbertoletter\">4</qn:process></qn:element>"),
            "<qn:element name=\"n\" html=\"true\">D</qn:element>");
  // An element without its end tag reaches to the end of the text.
  EXPECT_EQ(Process("a<qn:process type=\"numbertoletter\">3</p>"), "aC");
}

TEST_F(ProcessXMLDisplayTest, UpdateOnlyLeavesElementsWithoutAlwaysUpdate) {
  // The four elements have the same type and content, so they differ just in their kind and in
  // alwaysupdate.
  const std::string text =
      "<qn:element name=\"a\" type=\"numbertoletter\">2</qn:element>"
      "<qn:element name=\"b\" type=\"numbertoletter\" alwaysupdate=\"true\">2</qn:element>"
      "<qn:outerHTMLelement name=\"c\" type=\"numbertoletter\">2</qn:outerHTMLelement>"
      "<qn:process type=\"numbertoletter\">2</qn:process>";
  // The first and third elements come out untouched, b is filled inside its tags, and the
  // qn:process is replaced even without the attribute, since update-only processing holds back the
  // two named kinds alone.
  EXPECT_EQ(Process(text, true),
            "<qn:element name=\"a\" type=\"numbertoletter\">2</qn:element>"
            "<qn:element name=\"b\" type=\"numbertoletter\" alwaysupdate=\"true\">B</qn:element>"
            "<qn:outerHTMLelement name=\"c\" type=\"numbertoletter\">2</qn:outerHTMLelement>B");
}

// The three passes one after the other, as the reference for the one pass.
class TThreePassDisplay : public TProcessXMLDisplay {
public:
  using TProcessXMLDisplay::TProcessXMLDisplay;
  // Makes the base class's ProcessThreePasses callable from a test.
  std::string ThreePasses(std::string_view text, bool updateOnly) { return ProcessThreePasses(text, updateOnly); }
};

// No expected texts are written here: whatever the three passes give is right by definition,
// however odd the markup. Whether a single value is correct is left to the rule cases above.
TEST_F(ProcessXMLDisplayTest, OnePassGivesWhatTheThreePassesGive) {
  // Its value is B. It is put beside or inside the other kinds to show that text after an odd
  // region is still processed.
  const std::string n2 = P("numbertoletter", "2");
  const std::string texts[] = {
      // All three kinds side by side, and nested in each other.
      "<p>" + n2 + "</p><qn:element name=\"a\" type=\"numbertoletter\">3</qn:element>"
      "<qn:outerHTMLelement name=\"o\"><qn:element name=\"i\" alwaysupdate=\"true\" type=\"numbertoletter\">4"
      "</qn:element>" + P("numbertoletter", "5") + "</qn:outerHTMLelement>",
      "<qn:element name=\"a\" alwaysupdate=\"true\">x" + n2 + "y</qn:element>",
      "<qn:element name=\"m\" type=\"money\"><qn:param name=\"amount\">" + P("numbertoletter", "1") +
          "</qn:param></qn:element>",
      "<qn:element name=\"x\" html=\"true\"><qn:element name=\"y\">t</qn:element>" + n2 + "</qn:element>",
      "<qn:outerHTMLelement name=\"o\" alwaysupdate=\"true\"><qn:outerHTMLelement name=\"p\">a</qn:outerHTMLelement>"
      "</qn:outerHTMLelement>",
      // Regions that reach over the end tag of another kind.
      "<qn:element name=\"a\"><qn:process>x</qn:element>y</qn:process>z</qn:element>",
      "<qn:outerHTMLelement name=\"o\"><qn:element name=\"e\" html=\"true\">a</qn:outerHTMLelement>b</qn:element>c"
      "</qn:outerHTMLelement>",
      // Stray end tags, elements without their end, empty elements.
      "</qn:process>a</qn:element><qn:element name=\"e\">b</qn:element></qn:outerHTMLelement>" + n2,
      "<qn:element name=\"e\">abc" + n2,
      "<qn:outerHTMLelement name=\"o\">" + n2,
      "<qn:element name=\"e\" type=\"numbertoletter\"/>x<qn:outerHTMLelement type=\"numbertoletter\"/>" + n2,
      // Values that bring markup of a later pass, and tags a later pass bounds differently.
      "<qn:process html=\"true\"><qn:element name=\"z\" type=\"numbertoletter\">2</qn:element></qn:process>",
      "<qn:element name=\"z\" html=\"true\"><qn:outerHTMLelement type=\"numbertoletter\">2</qn:outerHTMLelement>"
      "</qn:element>",
      "<qn:element name=\"a<qn:process>\">x</qn:element>" + n2,
      "<qn:element" + n2 + " name=\"x\">y</qn:element>",
      n2 + "<qn:process type=\"numbertoletter\"",
      "<qn:processes>" + n2 + "<qn:elements/><qn:element-x>",
  };
  TThreePassDisplay display(FLocale);
  for (const std::string& text : texts) {
    // Update-only changes which elements are replaced, and so what a nested or overlapping region
    // holds, so both ways are compared for each text.
    for (const bool updateOnly : {false, true}) {
      EXPECT_EQ(display.ProcessText(text, updateOnly), display.ThreePasses(text, updateOnly))
          << text << (updateOnly ? " (update only)" : "");
    }
  }
}

// An element read where it stands against the same element read through the fast reader.
class TReadingDisplay : public TProcessXMLDisplay {
public:
  using TProcessXMLDisplay::TProcessXMLDisplay;
  // False where the in-place reading leaves the element to the reader.
  bool InPlace(std::string_view xml, bool html, std::string& value) {
    // Three results are possible: true with the value, true with an error message in place of the
    // value, or false when the element is left to the reader. After false the value means nothing.
    return Outcome([&] { return ProcessInPlace(xml, html, 0, value); }, value);
  }
  std::string WithReader(std::string_view xml, bool html) {
    std::string value;
    // The lambda returns true merely to fit Outcome, whose result is not needed here; the value or
    // the error message is in the string either way.
    Outcome([&] { value = ProcessWithReader(xml, html, 0); return true; }, value);
    return value;
  }
  // A page through the one pass and through the three passes.
  std::string OnePass(std::string_view text) {
    std::string value;
    // An error that ends the page becomes its message, so a page that fails in one way must fail
    // with the same message in the other.
    Outcome([&] { value = ProcessText(text, false); return true; }, value);
    return value;
  }
  std::string ThreePasses(std::string_view text) {
    std::string value;
    Outcome([&] { value = ProcessThreePasses(text, false); return true; }, value);
    return value;
  }

private:
  // A raised error counts as its message.
  template <typename F>
  static bool Outcome(F&& read, std::string& value) {
    // The lambda and this function write to the same string. If the reading raises halfway, the
    // message overwrites what was written so far, so two failures compare equal when their
    // messages do. Types not derived from std::exception pass through and end the test.
    try {
      return read();
    } catch (const std::exception& error) {
      value = std::string("raised: ") + error.what();
      return true;
    }
  }
};

// Blanks at the ends don't count in the comparison, as the two ways of reading may leave different
// ones and a value is trimmed before it goes into a page.
std::string TrimmedValue(std::string value) { return Trim(value); }

TEST_F(ProcessXMLDisplayTest, ElementsReadInPlaceGiveWhatTheReaderGives) {
  // This element declares the qn prefix itself, while those made by P don't. Both forms must be
  // read alike.
  const std::string money = "<qn:process xmlns:qn=\"quarnel-node-2.2\" type=\"money\">" + Param("amount", "13.5") +
                            Param("currencycode", "EUR") + "</qn:process>";
  const std::string shapes[] = {
      money,
      "<qn:process xmlns:qn=\"quarnel-node-2.2\" type=\"date\">2024-06-11T12:00:00</qn:process>",
      // Decoded names, values and types; names in any case; the first of a name counts.
      "<qn:process type=\" StringReplace \"><qn:param name=\"SOURCE\">a &amp; b &lt;c&gt;</qn:param>"
      "<qn:param name=\"s&#111;urce\">no</qn:param><qn:param name=\"find\">&amp;</qn:param>"
      "<qn:param name=\"replace\">and</qn:param></qn:process>",
      "<qn:process type=\"str&#105;ngreplace\"><qn:param name=\"source\">x</qn:param></qn:process>",
      // Texts in pieces: CDATA (empty too), comments, other elements, line breaks, blanks.
      P("stringreplace", "<qn:param name=\"source\"> a<![CDATA[<b>&amp;]]><!-- c --><i>d</i>\r\n e\n</qn:param>"
                         "<qn:param name=\"find\"><![CDATA[]]>D</qn:param><qn:param name=\"replace\">Q</qn:param>"),
      P("stringreplace", "<qn:param name=\"source\">one</x>two</qn:param><qn:param name=\"find\">o</qn:param>"),
      P("numbertoletter", "<![CDATA[ 27 ]]>"),
      P("numbertoletter", "\r\n\t 28 \r\n"),
      P("numbertoletter", "<b>2</b>9"),
      P("decompress", Packed("<p>Hi &amp; there</p>") + Param("innertext", "true")),
      P("decompress", Param("value", Packed("<p>x</p>")) + Param("escape", "false")),
      // Params that are empty, have no name, or are written oddly.
      P("money", "<qn:param name=\"amount\"/>" + Param("currency", "$")),
      P("money", Param("amount", "5") + "<qn:param>7</qn:param><qn:param name = \"scale\">3</qn:param>"),
      P("money", Param("amount", " 1234.5 ") + Param("scale", "") + Param("currency", "&lt;S&gt;") +
                     Param("beforeamount", "1")),
      P("money", "text first" + Param("amount", "2")),
      P("formatnumber", Param("amount", "3.14159") + Param("format", "0.000")),
      P("time", Param("datetime", "2024-01-15T12:00:00") + Param("timezoneoffset", "x")),
      P("time", Param("datetime", "2024-07-01T12:00:00") + Param("timezoneid", "3")),
      P("timedifftext", Param("starttime", "2024-01-01T02:00:00") + Param("endtime", "2024-01-01T00:00:00") +
                            "<qn:case maxdifference=\"3600\">soon</qn:case><qn:else>later</qn:else>"),
      P("timediff", Param("starttime", "2024-01-01T00:00:00")),
      P("nosuchtype", "&lt;b&gt; <i>x</i>"),
      // The attributes as the reader finds them: html decoded, a type inside another value.
      "<qn:process html=\"&#116;rue\" type=\"numbertoletter\">3</qn:process>",
      "<qn:process title=' type=\"numbertoletter\"' type=\"money\">4</qn:process>",
      "<qn:outerHTMLelement name=\"o\" type=\"numbertoletter\">3</qn:outerHTMLelement>",
      "<qn:element name=\"e\" type=\"date\"/>",
      "<qn:process type=\"versionnumber\"/>",
      // Text before the element, and elements cut short.
      "x" + P("numbertoletter", "2"),
      "<qn:process type=\"numbertoletter\">3</p>",
      "<qn:process type=\"stringreplace\"><qn:param name=\"source\">a<!-- open",
      "<qn:process type=\"stringreplace\"><qn:param name=\"source\">a</qn:param><",
      "<qn:process type=\"numbertoletter\"",
      "<!-- c --><qn:process type=\"numbertoletter\">2</qn:process>",
  };
  TReadingDisplay display(FLocale);
  for (const std::string& xml : shapes) {
    // The html flag is passed in apart from the element's own attribute, so each shape is read in
    // both modes whatever its markup says.
    for (const bool html : {false, true}) {
      std::string value;
      // Falling back to the reader would make the comparison below pointless, so these shapes must
      // be handled in place.
      ASSERT_TRUE(display.InPlace(xml, html, value)) << xml;
      EXPECT_EQ(TrimmedValue(value), TrimmedValue(display.WithReader(xml, html))) << xml << (html ? " (html)" : "");
    }
  }
  // Left to the reader: no type (the markup or text as it stands; a type written with spaces
  // around "=" is none), and a processing element nested in a parameter (the reader bounds it).
  for (const std::string& xml : {std::string("<qn:process>a <b>c</b></qn:process>"),
                                 std::string("<qn:process type = \"money\">4</qn:process>"),
                                 P("stringreplace", Param("source", P("numbertoletter", "28") + "-x"))}) {
    std::string value;
    // False is the required answer here: an in-place value for one of these would be a guess at
    // something the reader decides.
    EXPECT_FALSE(display.InPlace(xml, false, value)) << xml;
  }
  // Through the usual entry the fallback happens unseen: the inner element gives AB, the source
  // becomes AB-x, and replacing x by y gives AB-y.
  EXPECT_EQ(display.ProcessElement(P("stringreplace", Param("source", P("numbertoletter", "28") + "-x") +
                                                         Param("find", "x") + Param("replace", "y"))),
            "AB-y");

  // Random mixtures of the pieces above.
  const std::string pieces[] = {Param("source", "a&amp;b"), Param("source", " x "), Param("", "v"),
                                Param("currencycode", "E&amp;R"), Param("amount", "\r\n 7 "), Param("Source", "c\r\nd"), Param("find", "B"),
                                Param("replace", "<![CDATA[&x]]>"), Param("amount", "12.5"),
                                Param("currency", "&#8364;"), Param("scale", "3"), "<qn:param name=\"value\"/>",
                                " loose text ", "<!-- note -->", "<![CDATA[ 3 ]]>", "<b>b</b>", "</b>", "<br/>",
                                "<qn:param name=\"find\"><i>b</i>", "&lt;&gt;", "\r\n", "<?pi x?>"};
  const char* types[] = {"stringreplace", "money", "numbertoletter", "decompress", "formatnumber", "date"};
  // The fixed seed repeats the same mixtures on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(89);
  // The type goes round with the index, so each of the six is tried 500 times.
  for (int i = 0; i < 3000; ++i) {
    std::string content;
    // Zero pieces is allowed and gives an element with empty content.
    const int count = std::uniform_int_distribution<int>(0, 6)(rng);
    // The upper bound of the distribution is inclusive, hence the minus one. Pieces may repeat,
    // which gives duplicate params, and may leave tags open or close tags that were not opened.
    for (int k = 0; k < count; ++k) content += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(rng)];
    const std::string xml = P(types[i % std::size(types)], content);
    std::string value;
    ASSERT_TRUE(display.InPlace(xml, i % 2 == 1, value)) << xml;
    ASSERT_EQ(TrimmedValue(value), TrimmedValue(display.WithReader(xml, i % 2 == 1))) << xml;
    // In a page, where the plainly written ones are read in one look.
    const std::string page = "<td>" + xml + "</td>" + xml.substr(0, xml.size() / 2);
    ASSERT_EQ(display.OnePass(page), display.ThreePasses(page)) << page;
  }
}

// Money is formatted without the mask engine; it must give the engine's text for every value.
TEST_F(ProcessXMLDisplayTest, MoneyGivesTheAmountMasksText) {
  // Many of these are hard to round: 1.005 and 2.675 have no exact binary form, -0.004 rounds to
  // zero and raises the question of the sign, and 9.995 carries into a new digit. Others are too
  // large or too small for a shortcut through 64-bit integers, such as 18446744073709551616, which
  // is 2 to the 64th.
  std::vector<std::string> amounts = {"0", "-0", "0.005", "0.015", "0.125", "1.005", "2.675", "-2.675",
                                      "0.0049999", "0.5", "9.995", "-0.004", "-0.005", "1234567.895",
                                      "999999999999.995", "99999999999999.5", "123456789012345678", "1e-25",
                                      "1e300", "18446744073709551616", "0.00000000000000000001"};
  std::mt19937 rng(11);
  for (int i = 0; i < 200; ++i) {
    // The upper bound doubles with each step, from 1 up to 2 to the 49th, so small and large
    // amounts both occur; a single wide range would give almost nothing but large ones. The 1 is
    // made 64 bits wide because shifting an int that far is undefined.
    const auto whole = std::uniform_int_distribution<uint64_t>(0, uint64_t(1) << (i % 50))(rng);
    // The number is appended without leading zeros, so 5 gives .5 and not .00005. The fraction has
    // one to five digits.
    const auto part = std::uniform_int_distribution<int>(0, 99999)(rng);
    amounts.push_back((i % 7 == 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(part));
  }
  // The two separators are swapped to show that they come from the settings. The amounts in the
  // data keep their point.
  TFormatSettings comma = UsSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  for (const TFormatSettings& settings : {UsSettings(), comma}) {
    // The scope must be open for both sides of the comparison, since the display and FormatFloat
    // each write with the settings in force.
    TFormatSettingsScope scope(settings);
    for (const std::string& amount : amounts) {
      // The scales run from below zero to 16, so the mask builder's treatment of unusual scales is
      // covered as well.
      for (const int scale : {-1, 0, 1, 2, 3, 5, 15, 16}) {
        for (const char* rate : {"", "1.0825"}) {
          const std::string xml = P("money", Param("amount", amount) + Param("scale", std::to_string(scale)) +
                                                 Param("exchangerate", rate));
          // An empty rate counts as 1 here, which says that an exchangerate param that is present
          // but empty must leave the amount as it is.
          const Extended value = ApplyExchangeRate(true, *rate ? XmlStrToFloat(rate) : 1, XmlStrToFloat(amount));
          // This line is reached 7072 times: 221 amounts, 8 scales, 2 rates and 2 settings. ASSERT
          // stops at the first difference, and the message names the combination.
          ASSERT_EQ(FDisplay->ProcessElement(xml), FormatFloat(BuildAmountFormatMask(scale, false), value))
              << amount << " scale " << scale << " rate " << rate;
        }
      }
    }
  }
}

TEST_F(ProcessXMLDisplayTest, StreamsAndWideTextGiveTheSameResult) {
  const std::string text = "<p>" + P("numbertoletter", "28") + "\xc3\xa9</p>";
  TStringStream input(text);
  std::unique_ptr<TMemoryStream> output = FDisplay->ProcessStream(input, false);
  // The result comes back rewound, so a caller can read it from the start without seeking.
  EXPECT_EQ(output->Position(), 0);
  // The length is taken from the stream, because the memory is a block of bytes that need not end
  // in a zero.
  EXPECT_EQ(std::string(output->Memory(), static_cast<size_t>(output->Size())), "<p>AB\xc3\xa9</p>");
  // The two bytes of the accented letter must survive the wide-text way too, neither split nor
  // turned into two letters.
  EXPECT_EQ(FDisplay->ProcessWideText(text, false), "<p>AB\xc3\xa9</p>");
}

// ---- Pushing into a shown page ------------------------------------------------------------------

class ProcessXMLDisplayWebBrowserTest : public ProcessXMLDisplayTest {
protected:
  // Two targets are known by id and one by name, as pushing has to find both kinds. FLocale is
  // already loaded, because the base constructor has finished when FPusher is made from it.
  ProcessXMLDisplayWebBrowserTest() : FPusher(FLocale) {
    FBrowser.LoadHTML("<html><body><span id=\"a\">old a</span><div name=\"b\">old b</div>"
                      "<p id=\"c\">old c</p></body></html>",
                      "");
  }

  // Reads the page as it is now, so a text taken before a push doesn't show what the push changed.
  std::string Body() { return FBrowser.GetBodyHTML(); }

  TProcessXMLDisplayWebBrowser FPusher;
  HeadlessBrowser FBrowser;
};

TEST_F(ProcessXMLDisplayWebBrowserTest, PushesTextHtmlAndOuterHtmlAndRunsScripts) {
  // The four elements and the script go in with one call. The element named missing has no target
  // in the page; it must be passed over without an error and without stopping what follows it.
  FPusher.UpdateBrowser(
      "<x><qn:element name=\"a\">&lt;b&gt;not bold&lt;/b&gt;</qn:element>"
      "<qn:element name=\"b\" html=\"true\"><b>bold</b></qn:element>"
      "<qn:outerHTMLelement name=\"c\"><p id=\"c\"><i>new c</i></p></qn:outerHTMLelement>"
      "<qn:element name=\"missing\">x</qn:element>"
      "<script>update(&quot;a&quot;);</script></x>",
      FBrowser, true);
  const std::string body = Body();
  // The pushed text shows its angle brackets as text. Were it set as markup, the page would hold a
  // real bold element.
  EXPECT_NE(body.find("<span id=\"a\">&lt;b&gt;not bold&lt;/b&gt;</span>"), std::string::npos) << body;
  EXPECT_NE(body.find("<b>bold</b>"), std::string::npos) << body;
  // Looking for the old text as well proves that the content was replaced and not added to.
  EXPECT_EQ(body.find("old b"), std::string::npos) << body;
  // The outer kind replaces the paragraph itself, so the new markup carries id c again; without it
  // a later push would not find its target.
  EXPECT_NE(body.find("<i>new c</i>"), std::string::npos) << body;
  EXPECT_EQ(body.find("old c"), std::string::npos) << body;
  ASSERT_EQ(FBrowser.Scripts().size(), 1u);
  // The script's text is decoded before it runs, so the two entities arrive as plain quotes.
  // Blanks at its end don't matter.
  EXPECT_EQ(TrimRight(FBrowser.Scripts()[0]), "update(\"a\");");
}

TEST_F(ProcessXMLDisplayWebBrowserTest, PartialUpdatesPushOnlyAlwaysUpdateElements) {
  // Both elements have a target in the page, so an old text that stays is due to the update rule
  // and not to a failed search.
  const std::string xml =
      "<qn:element name=\"a\" type=\"numbertoletter\">2</qn:element>"
      "<qn:element name=\"c\" type=\"numbertoletter\" alwaysupdate=\"true\">3</qn:element>";
  // With false as the last argument, a is left alone because it has no alwaysupdate, while c gets
  // its letter.
  FPusher.UpdateBrowser(xml, FBrowser, false);
  EXPECT_NE(Body().find("old a"), std::string::npos);
  EXPECT_NE(Body().find("<p id=\"c\">C</p>"), std::string::npos) << Body();
  // The same text with true reaches a as well, so the flag alone made the difference.
  FPusher.UpdateBrowser(xml, FBrowser, true);
  EXPECT_NE(Body().find("<span id=\"a\">B</span>"), std::string::npos) << Body();
}

TEST_F(ProcessXMLDisplayWebBrowserTest, OnlyChangedSkipsUnchangedValuesUntilTheCacheIsCleared) {
  // Has to be on before the first push, since that push must leave the value that later ones are
  // compared with.
  FPusher.SetOnlyChanged(true);
  const std::string xml = "<qn:element name=\"a\">same</qn:element>";
  FPusher.UpdateBrowser(xml, FBrowser, true);
  EXPECT_NE(Body().find(">same<"), std::string::npos);
  // Changes the page behind the pusher's back, so that its stored value and the page no longer
  // agree.
  FBrowser.SetElementContent("a", TElementContent::ecInnerText, "changed by the page");
  // The new value is compared with the last one pushed and not with the page, so the push is
  // skipped and the page's own change stays.
  FPusher.UpdateBrowser(xml, FBrowser, true);
  EXPECT_NE(Body().find("changed by the page"), std::string::npos);
  // With the stored values gone, the same text counts as changed and is pushed again. This is
  // needed whenever the page may hold something other than what was last pushed.
  FPusher.ClearCache();
  FPusher.UpdateBrowser(xml, FBrowser, true);
  EXPECT_NE(Body().find(">same<"), std::string::npos);
}

}  // namespace
