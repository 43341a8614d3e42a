/*
 * Runs tables of inputs through the mail text helpers: HTML to plain text, display names reduced
 * to ASCII, event dates in the event's own time zone, and address checks. Most cases are plain
 * calls with an expected result. The HTML converter can also be installed for the whole process,
 * so the test that does this clears the setting again at its end.
 */
#include "client/documents/UnitQuarnelEmailUtilities.h"

#include <gtest/gtest.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQuarnelTimeZones.h"

namespace {

// A paragraph brings a line break before and after it, a list item starts with "* ", and any text
// that is not empty ends with CR LF. Entities are decoded twice, so "&amp;amp;" ends as "&", and a
// run of non-breaking spaces shrinks to one blank. Unclosed tags are accepted.
TEST(HtmlToPlainText, Cases) {
  const struct {
    const char* Html;
    const char* Text;
  } cases[] = {
      {"<p>Hello</p><p>World</p>", "\r\nHello\r\n\r\nWorld\r\n"},
      {"<ul><li>One</li><li>Two</li></ul>", "\r\n* One\r\n* Two\r\n"},
      {"A<br/>B<br/><br/>C", "A\r\nB\r\n\r\nC\r\n"},
      {"Tom &amp;amp; Jerry&#160;&#160;go", "Tom & Jerry go\r\n"},
      {"<p>unclosed<br>line<li>item", "\r\nunclosed\r\nline\r\n* item\r\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Html);
    EXPECT_EQ(DocumentsHtmlToPlainText(c.Html), c.Text);
  }
}

TEST(HtmlToPlainText, ReplacesTheCoreStandIn) {
  SetHtmlToPlainText(DocumentsHtmlToPlainText);
  EXPECT_EQ(HtmlToPlainText("<p>Hello</p>"), "\r\nHello\r\n");
  SetHtmlToPlainText(nullptr);
}

// One character in gives one character out: accented letters lose their accent, ligatures become a
// single letter, and characters outside the accepted set become underscores. The count goes by
// characters and not bytes, so the euro sign and the Chinese character, three bytes each, give two
// underscores.
TEST(TransliterateDisplayName, Table) {
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"M\xC3\xBCller J\xC3\xB8rgen", "Muller Jorgen"},
      {"Tom & Jerry", "Tom _ Jerry"},
      {"a@b \"q\" |\\`", "a_b _q_ ___"},
      {"(O'Neil) +1, x.y-z_", "(O'Neil) +1, x.y-z_"},
      {"\xC3\x86\xC5\x92\xC5\xA0\xC5\xBD\xC5\xB8", "EESZY"},
      {"\xE2\x82\xAC\xE4\xB8\xAD", "__"},
      {"\xC3\x9E\xC3\xBE\xC3\xB0\xC3\x90", "PpdD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(TransliterateDisplayName(c.In), c.Out);
  }
}

class EventDates : public ::testing::Test {
protected:
  // The second zone has an unknown name and a known name2, which tests the fallback for the
  // offset.
  TXMLNode Definitions() {
    return LoadXML(
        "<qn:localedefinitions xmlns:qn=\"quarnel-node-2.2\"><qn:timezones>"
        "<qn:timezone timezoneid=\"1\" name=\"W. Europe Standard Time\" />"
        "<qn:timezone timezoneid=\"2\" name=\"No Such Zone\" name2=\"Eastern Standard Time\" />"
        "</qn:timezones></qn:localedefinitions>");
  }
};

TEST_F(EventDates, TwoZonesAcrossDaylightChange) {
  const TXMLNode definitions = Definitions();
  // 2026-03-29 is the European change; New York changed on 2026-03-08.
  TXMLNode event = LoadXML("<event timezoneid=\"1\" starttime=\"2026-03-28T12:00:00\" endtime=\"2026-03-30T12:00:00\" "
                           "formattedpreliminarybidduedate=\"old\" />");
  AddFormattedEventDates(event, definitions);
  // Noon UTC is 13:00 on 28 March in winter time and 14:00 on 30 March in summer time, so the
  // offset has to be found for each date separately.
  EXPECT_EQ(event.GetAttribute("formattedstarttime"),
            FormatZonedTime("W. Europe Standard Time", EncodeDateTime(2026, 3, 28, 13, 0, 0, 0)));
  EXPECT_EQ(event.GetAttribute("formattedendtime"),
            FormatZonedTime("W. Europe Standard Time", EncodeDateTime(2026, 3, 30, 14, 0, 0, 0)));
  // The event has no raw date for this attribute, so the old formatted text is removed instead of
  // being left to mislead.
  EXPECT_FALSE(event.HasAttribute("formattedpreliminarybidduedate"));

  TXMLNode other = LoadXML("<event timezoneid=\"2\" starttime=\"2026-03-28T12:00:00\" />");
  AddFormattedEventDates(other, definitions);
  // The offset comes from name2, four hours behind UTC at this date, while the text still shows
  // the zone's first name.
  EXPECT_EQ(other.GetAttribute("formattedstarttime"),
            FormatZonedTime("No Such Zone", EncodeDateTime(2026, 3, 28, 8, 0, 0, 0)));
}

TEST_F(EventDates, UnknownZoneUsesTheComputersZoneForBoth) {
  TXMLNode event = LoadXML("<event timezoneid=\"99\" starttime=\"2026-07-01T12:00:00\" />");
  AddFormattedEventDates(event, Definitions());
  // The expected text is computed from the computer's own zone, so the test holds wherever it
  // runs. Name and time must come from the same zone.
  auto local = TQuarnelTimeZone::Local();
  const TDateTime utc = EncodeDateTime(2026, 7, 1, 12, 0, 0, 0);
  EXPECT_EQ(event.GetAttribute("formattedstarttime"), FormatZonedTime(local->NameAt(utc), local->UTCToZone(utc)));
  AddFormattedEventDates(TXMLNode());  // nothing without a node
}

}  // namespace

#include "client/shell/UnitEmailAddresses.h"

namespace {

// Whichever separator comes first ends the address, and blanks around it are trimmed. Empty input
// gives an empty result.
TEST(EmailAddresses, FirstAddressOf) {
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {{"a@b.com, c@d.com", "a@b.com"},
               {"a@b.com;c@d.com", "a@b.com"},
               {"a@b.com;c@d.com,e@f.com", "a@b.com"},
               {"x@y.com,c@d.com;e@f.com", "x@y.com"},
               {"  a@b.com  ", "a@b.com"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(FirstAddressOf(c.In), c.Out) << c.In;
}

// A list takes everything a single address takes, plus semicolons with blanks after them and one
// semicolon at the end. An empty entry in the middle makes it invalid, and so does empty text. The
// domain needs a dot inside it but not at its end, and a plus sign is refused.
TEST(EmailAddresses, Checks) {
  const struct {
    const char* Text;
    bool Single;
    bool List;
  } cases[] = {
      {"jo.an-n'e_x@mail.example.com", true, true}, {"a@bcom", false, false}, {"a@b.com.", false, false},
      {"@b.com", false, false},  {"a@b.com@", false, false}, {"a@@b.com", false, false},
      {"a+b@c.com", false, false}, {"a b@c.com", false, false}, {"a@b.com; c@d.com", false, true},
      {"a@b.com;", false, true},  {"a@b.com;;c@d.com", false, false}, {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidEmailAddress(c.Text), c.Single) << c.Text;
    EXPECT_EQ(IsValidEmailAddressList(c.Text), c.List) << c.Text;
  }
}

}  // namespace
