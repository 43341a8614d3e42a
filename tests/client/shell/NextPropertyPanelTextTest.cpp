// The texts the inspector's HTML and long-text rows keep and show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/shell/UnitNextPropertyPanelText.h"

namespace {

TEST(NextInspectorTextTest, TypedTextIsEscapedAndWrappedAndComesBackUnwrapped) {
  struct TCase {
    std::string Typed;
    std::string Inner;
  };
  // The apostrophe stays as typed while the double quote is escaped. The two UTF-8 bytes C3 A9 are
  // one character, U+00E9, so they become the single reference &#233; and not one per byte.
  const std::vector<TCase> cases = {
      {"a<b", "a&lt;b"},
      {"Tom & Jerry's \"show\"", "Tom &amp; Jerry's &quot;show&quot;"},
      {"caf\xC3\xA9", "caf&#233;"},
  };
  for (const TCase& c : cases) {
    const std::string html = NxPlainTextHTML(c.Typed);
    EXPECT_EQ(html, std::string(NxPlainTextOpenTag) + c.Inner + NxPlainTextCloseTag);
    EXPECT_TRUE(NxIsPlainTextHTML(html));
    // Unwrapping strips only the tags and leaves the entities escaped; the cell text is what
    // decodes them back to the typed form.
    EXPECT_EQ(NxUnwrapPlainTextHTML(html), c.Inner);
    EXPECT_EQ(NxHTMLCellText(html), c.Typed);
  }
  // Empty text gets no wrapper, yet still counts as plain text.
  EXPECT_EQ(NxPlainTextHTML(""), "");
  EXPECT_TRUE(NxIsPlainTextHTML(""));
}

TEST(NextInspectorTextTest, FormattedHTMLIsNotPlainTextAndShowsItsTextNodesOneALine) {
  struct TCase {
    std::string HTML;
    bool PlainText;
    std::string Cell;
  };
  const std::vector<TCase> cases = {
      {"<p>One</p><p>Two &amp; more</p>", false, "One\r\nTwo & more"},
      {"  <b> bold </b>  ", false, "bold"},
      {"plain words", false, "plain words"},
      // The tag must open the value exactly.
      {" <nx:plaintext xmlns:nx=\"next-inspector-helper-1.0\">x</nx:plaintext>", false, "x"},
      {"<NX:PLAINTEXT xmlns:nx=\"next-inspector-helper-1.0\">x</NX:PLAINTEXT>", false, "x"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(NxIsPlainTextHTML(c.HTML), c.PlainText) << c.HTML;
    EXPECT_EQ(NxHTMLCellText(c.HTML), c.Cell) << c.HTML;
    // Without the exact wrapper the value comes back unchanged, outer spaces included.
    EXPECT_EQ(NxUnwrapPlainTextHTML(c.HTML), c.HTML);
  }
}

TEST(NextInspectorTextTest, ALongTextShowsEachLineBreakAsOneSpace) {
  // Each CR LF pair gives its own space, so the blank line before "three" leaves two.
  EXPECT_EQ(NxMemoCellText("one\r\ntwo\r\n\r\nthree"), "one two  three");
  EXPECT_EQ(NxMemoCellText("lone\nfeed"), "lone\nfeed");
}

}  // namespace
