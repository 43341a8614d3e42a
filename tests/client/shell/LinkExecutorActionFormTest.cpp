// The page's "ActionForm": read and cleared only on pages this browser rendered; actions with whole
// numbers, tree targets with contexts read by the grammar and written again, everything else
// refused.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/shell/UnitPageActionForm.h"
#include "platform/browser/HeadlessBrowser.h"

namespace {

// Checks how a page's hidden form becomes a command. ReadActionForm takes the name and data
// strings out of the browser, and ParsePageAction sorts such a pair into a kind, an optional
// number and an XPath. The reading test uses pages shown in a HeadlessBrowser, while the parsing
// tests use tables of accepted and refused strings. The last test runs written paths through
// SelectNode on a small document, so that the quoting is judged by the node found and not only by
// the text.
const char* FormPage =
    "<html><body><form name=\"ActionForm\"><input type=\"hidden\" name=\"ActionName\" value=\"\"/>"
    "<input type=\"hidden\" name=\"ActionData\" value=\"\"/></form></body></html>";

TEST(ActionFormTest, IsReadAndClearedOnlyOnPagesOfThisBrowser) {
  HeadlessBrowser browser;
  browser.LoadHTML(FormPage, "");
  browser.SetFormFieldValue(ActionFormName, "ActionName", "ActionEditQuestionnaire");
  browser.SetFormFieldValue(ActionFormName, "ActionData", "42");
  // One call does both jobs: the request keeps its own values while the inputs on the page are
  // blank afterwards.
  std::optional<TPageActionRequest> request = ReadActionForm(browser);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->Name, "ActionEditQuestionnaire");
  EXPECT_EQ(request->Data, "42");
  EXPECT_EQ(browser.GetFormFieldValue(ActionFormName, "ActionName"), "");
  EXPECT_EQ(browser.GetFormFieldValue(ActionFormName, "ActionData"), "");

  browser.LoadHTML("<html><body><p>no form</p></body></html>", "");
  EXPECT_FALSE(ReadActionForm(browser).has_value());

  // The same markup now arrives through Navigate instead of LoadHTML, so the origin of the page is
  // the only reason left for getting no request.
  browser.SetNavigationFilter([](const std::string&) { return true; });
  browser.SetPageContent("https://service.example/", FormPage);
  browser.Navigate("https://service.example/");
  EXPECT_FALSE(ReadActionForm(browser).has_value());
}

struct TParseCase {
  const char* Name;
  const char* Data;
  TPageActionKind Kind;
  // Expected number of an action; unset means the data was empty, which is different from 0.
  std::optional<int> Tag;
  const char* Path;
};

TEST(ActionFormTest, ReadsWhatThePageAsksFor) {
  // In the row starting "x=1&amp;", the data splits at "&amp;", the pair named context is picked
  // out, and its predicate is written again with even spacing and double quotes. An "event" target
  // adds no step of its own: its context is the whole path, and without a context the path is
  // empty.
  const TParseCase cases[] = {
      {"", "", TPageActionKind::pakNone, std::nullopt, ""},
      {"loaded", "", TPageActionKind::pakLoaded, std::nullopt, ""},
      {"ActionEditQuestionnaire", "42", TPageActionKind::pakAction, 42, ""},
      {"ActionRefresh", "", TPageActionKind::pakAction, std::nullopt, ""},
      {"attachment", "context=@attachmentid='7'", TPageActionKind::pakTreeTarget, std::nullopt,
       "qn:attachment[@attachmentid=\"7\"]"},
      {"attachment", "x=1&amp;context=@a = 7 and @b=\"it's\"", TPageActionKind::pakTreeTarget, std::nullopt,
       "qn:attachment[@a=7 and @b=\"it's\"]"},
      {"lot", "context=@internallotid=-1.5", TPageActionKind::pakTreeTarget, std::nullopt,
       "qn:lot[@internallotid=-1.5]"},
      {"element", "", TPageActionKind::pakTreeTarget, std::nullopt, "qn:element"},
      {"event", "", TPageActionKind::pakTreeTarget, std::nullopt, ""},
      {"event", "context=qn:lots/qn:lot[@internallotid=5]", TPageActionKind::pakTreeTarget, std::nullopt,
       "qn:lots/qn:lot[@internallotid=5]"},
  };
  for (const TParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Data);
    const TPageAction action = ParsePageAction(c.Name, c.Data);
    EXPECT_EQ(action.Kind, c.Kind);
    EXPECT_EQ(action.Tag, c.Tag);
    EXPECT_EQ(action.Path, c.Path);
  }
}

TEST(ActionFormTest, RefusesWhatTheGrammarDoesNotDescribe) {
  // Text is refused whole, not trimmed to the part that parses. Pasted between brackets, the first
  // row would end the predicate early and add a second path after "|".
  const char* targets[][2] = {
      {"attachment", "context=@a='1'] | //*[@b='2'"},
      {"attachment", "context=1=1"},
      {"attachment", "context=@a=concat('x','y')"},
      {"attachment", "context=@a='1' or @b='2'"},
      {"attachment", "context=@a='unterminated"},
      {"attachment", "context=@a='1' and"},
      {"qn:attachment", ""},
      {"bad name", ""},
      {"x]|//*[y", ""},
      {"event", "context=//qn:lot"},
      {"event", "context=qn:lot[@a=1]/../.."},
      {"connection", "context=qn:lot[position()=1]"},
      // "&amp;" separates pairs, so this context ends inside its quotes.
      {"connections", "context=qn:connection[@name='Main &amp; backup']"},
  };
  for (const auto& t : targets) {
    SCOPED_TRACE(std::string(t[0]) + " " + t[1]);
    // ADD_FAILURE does not throw, so one wrongly accepted row still lets the remaining rows run.
    try {
      ParsePageAction(t[0], t[1]);
      ADD_FAILURE() << "accepted";
    } catch (const EPageActionRefused& e) {
      EXPECT_STREQ(e.what(), "This action is not available at this time.");
    }
  }
  // Action data is a whole number or nothing.
  EXPECT_THROW(ParsePageAction("ActionEditQuestionnaire", "42; drop"), EConvertError);
  // Bad data under an action name raises EConvertError, not the EPageActionRefused of the targets
  // above, so a caller has to expect both.
  EXPECT_THROW(ParsePageAction("ActionEditQuestionnaire", "x"), EConvertError);
}

TEST(ActionFormTest, WrittenPathsSelectExactlyTheValueAsked) {
  TXMLNode root = LoadXML(
      "<qn:event xmlns:qn=\"quarnel-node-2.2\"><qn:attachment attachmentid=\"a'b&quot;c\" treenodeid=\"1\"/>"
      "<qn:attachment attachmentid=\"7\" treenodeid=\"2\"/></qn:event>");
  // The paths below use the qn prefix, which must be bound before SelectNode can resolve it.
  SetNodeSelectionNamespaces(root, "xmlns:qn=\"quarnel-node-2.2\"");
  // The value holds both kinds of quote, and an XPath 1.0 literal has no escape for its own
  // delimiter, so simple quoting cannot express it.
  const std::string both = PredicatesToXPath({{"attachmentid", "a'b\"c", false}});
  EXPECT_EQ(SelectNode(root, "qn:attachment[" + both + "]").GetAttribute("treenodeid"), "1");
  const TPageAction action = ParsePageAction("attachment", "context=@attachmentid='7'");
  EXPECT_EQ(SelectNode(root, action.Path).GetAttribute("treenodeid"), "2");
  EXPECT_EQ(XPathStringLiteral("plain"), "\"plain\"");
  EXPECT_EQ(XPathStringLiteral("it's"), "\"it's\"");
}

}  // namespace
