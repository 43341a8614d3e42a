/*
 * Feeds each shared case to a fresh headless browser and compares the string it returns with the
 * expected one. A separate test follows one range pointer through a body replacement and then past
 * the end of its browser's scope.
 */
#include <gtest/gtest.h>

#include "platform/browser/HeadlessBrowser.h"
#include "tests/platform/browser/TextRangeCases.h"

namespace {

class HeadlessTextRange : public ::testing::TestWithParam<text_range_cases::TCase> {};

TEST_P(HeadlessTextRange, AnswersAsTheWebEngineBrowser) {
  const auto& c = GetParam();
  HeadlessBrowser browser;
  browser.LoadHTML(std::string("<html><head></head><body>") + c.Body + "</body></html>", "");
  auto setClipboard = [&](const std::string& text, const std::string& html) { browser.SetClipboard(text, html); };
  EXPECT_EQ(c.Run(browser, setClipboard), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessTextRange, ::testing::ValuesIn(text_range_cases::Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HeadlessTextRangeLifetime, ANewDocumentInvalidatesRangesAndARangeMayOutliveItsBrowser) {
  std::unique_ptr<ITextRange> range;
  {
    HeadlessBrowser browser;
    browser.LoadHTML("<html><body><p>one</p></body></html>", "");
    range = browser.CreateTextRange(TTextRangeSource::trBody);
    ASSERT_TRUE(range->IsValid());
    browser.SetBodyHTML("<p>two</p>");
    EXPECT_FALSE(range->IsValid());
    EXPECT_FALSE(range->FindText("two", 100, 0));
    range->PasteHTML("x");
    EXPECT_EQ(browser.GetBodyHTML(), "<p>two</p>");
    // The range taken before SetBodyHTML is already invalid, so a fresh one on the new body is
    // needed for the checks after the scope to show the effect of destroying the browser.
    range = browser.CreateTextRange(TTextRangeSource::trBody);
  }
  EXPECT_FALSE(range->IsValid());
  EXPECT_EQ(range->Text(), "");
}

}  // namespace
