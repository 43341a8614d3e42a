// Charts inside a page swapped for images of themselves around an export and put back exactly,
// with no image file left behind; and the short-lived notice that tells why a contract moved.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/shell/ui/UnitWebBrowserObjectToImageConverter.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitAlertWindow.h"

namespace {

// Runs a table of small pages through FindObjectElements. An object nested in another belongs to
// the outer one, "<objection>" is no object element, a missing width or height reads as 0, and a
// tag that never ends yields nothing.
TEST(ChartObjects, TheOuterObjectElementsOfAPageAreFoundWithTheirSize) {
  const struct {
    const char* Html;
    std::vector<std::pair<int, int>> Sizes;
  } cases[] = {
      {"<p>No charts</p>", {}},
      {"<OBJECT width=\"400\" height='300'><param name=a></OBJECT>", {{400, 300}}},
      {"<object width=10 height=20><object width=1 height=2></object></object><objection>", {{10, 20}}},
      {"<object class=x><embed></object><p>text</p><object width=\"5\">", {{0, 0}, {5, 0}}},
      {"<object", {}},
  };
  for (const auto& c : cases) {
    const std::vector<TPageObjectElement> found = FindObjectElements(c.Html);
    // Must stop the test on a mismatch, since the loop below indexes the expected sizes by the
    // number found.
    ASSERT_EQ(found.size(), c.Sizes.size()) << c.Html;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].Width, c.Sizes[i].first) << c.Html;
      EXPECT_EQ(found[i].Height, c.Sizes[i].second) << c.Html;
      // Start is an offset into the markup as given, so the seven characters there are compared in
      // both spellings used by the table.
      EXPECT_EQ(std::string(c.Html).compare(found[i].Start, 7, "<object") == 0 ||
                    std::string(c.Html).compare(found[i].Start, 7, "<OBJECT") == 0,
                true);
    }
  }
}

// Follows the markup through ConvertObjects and RestoreObjects on one page, then repeats both
// calls on a page that has nothing to convert.
TEST(ChartObjects, TheSwapGivesImagesForTheExportAndPutsThePageBackExactly) {
  HeadlessBrowser browser;
  browser.LoadHTML("<html><body><h1>Dashboard</h1><object id=\"pie\" width=\"320\" height=\"200\"><param name=\"v\" "
                   "value=\"1\"></object><p>Between</p><object width=\"150\" height=\"90\"></object></body></html>",
                   "");
  const std::string before = browser.GetBodyHTML();
  std::vector<std::string> files;
  {
    // The inner block ends the converter's life before the files are looked for again.
    TWebBrowserObjectToImageConverter converter(browser);
    converter.ConvertObjects();
    const std::string converted = browser.GetBodyHTML();
    EXPECT_EQ(converted.find("<object"), std::string::npos) << converted;
    // Two records are required here because the first is read by index further down.
    ASSERT_EQ(converter.Records().size(), 2u);
    for (const TWebBrowserConvertedObjectRecord& record : converter.Records()) {
      EXPECT_TRUE(std::filesystem::exists(record.FileName)) << record.FileName;
      EXPECT_NE(converted.find("src=\"" + record.FileName + "\""), std::string::npos) << converted;
      // The names are copied out, as the records are gone once the converter is destroyed.
      files.push_back(record.FileName);
    }
    // The image takes over the object's size, 320 by 200, so the exported page keeps its layout.
    EXPECT_NE(converted.find("width=\"320\" height=\"200\""), std::string::npos);
    // Each record keeps the markup it replaced, and the records follow the order of the page.
    EXPECT_NE(converter.Records()[0].ObjectHTML.find("id=\"pie\""), std::string::npos);
    converter.RestoreObjects();
    // Compared as whole strings: a lost attribute or a changed space would fail as well.
    EXPECT_EQ(browser.GetBodyHTML(), before);
  }
  for (const std::string& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << "freed with the converter: " << file;

  // A page without charts is left alone and no file is written.
  browser.LoadHTML("<html><body><p>Plain</p></body></html>", "");
  const std::string plain = browser.GetBodyHTML();
  TWebBrowserObjectToImageConverter none(browser);
  none.ConvertObjects();
  EXPECT_TRUE(none.Records().empty());
  none.RestoreObjects();
  EXPECT_EQ(browser.GetBodyHTML(), plain);
}

// Here the swap is made in a copy of the markup handed to the callback. The browser's document is
// compared both during the export and after it.
TEST(ChartObjects, AnExportGetsTheSwappedMarkupWhileThePageItselfStaysUntouched) {
  HeadlessBrowser browser;
  browser.LoadHTML("<html><head><title>Scores</title></head><body><p>Scores</p><object width=\"200\" height=\"100\">"
                   "<object width=\"1\" height=\"1\"></object></object><table><tr><td><object width=\"40\" "
                   "height=\"30\"></object></td></tr></table></body></html>",
                   "");
  const std::string document = browser.GetDocumentHTML();
  std::vector<std::string> files;
  // The checks sit inside the callback, so this flag is what makes the test fail if the callback
  // is not called.
  bool ran = false;
  WithPageObjectsAsImagesForExport(browser, nullptr, [&](const TExportPage& page) {
    ran = true;
    EXPECT_EQ(browser.GetDocumentHTML(), document) << "nothing is written into the page";
    EXPECT_EQ(page.Html.find("<object"), std::string::npos) << page.Html;
    EXPECT_NE(page.Html.find("<title>Scores</title>"), std::string::npos) << "the whole document: " << page.Html;
    // The page has three object elements, but the one of 1 by 1 lies inside the first and goes
    // with it, leaving two pictures.
    ASSERT_EQ(page.PictureFiles.size(), 2u) << "one picture per outer object";
    EXPECT_NE(page.Html.find("<img src=\"" + page.PictureFiles[0] + "\" width=\"200\" height=\"100\" />"), std::string::npos)
        << page.Html;
    // The table cell's tags are part of the search text, so the picture must stand exactly where
    // the object stood.
    EXPECT_NE(page.Html.find("<td><img src=\"" + page.PictureFiles[1] + "\" width=\"40\" height=\"30\" /></td>"),
              std::string::npos)
        << page.Html;
    for (const std::string& file : page.PictureFiles) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    // Copied for the check after the call; the pictures exist while the callback runs and are
    // expected to be gone afterwards.
    files = page.PictureFiles;
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(browser.GetDocumentHTML(), document);
  for (const std::string& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << "removed after the export: " << file;

  // An export that fails still removes the pictures.
  files.clear();
  EXPECT_THROW(WithPageObjectsAsImagesForExport(browser, nullptr,
                                                [&](const TExportPage& page) {
                                                  // The names are taken before the throw, or there
                                                  // would be nothing to check afterwards. The
                                                  // exception itself has to reach the caller with its
                                                  // type unchanged.
                                                  files = page.PictureFiles;
                                                  throw std::runtime_error("no room");
                                                }),
               std::runtime_error);
  // Without this count an empty list would let the loop below pass without checking a file.
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

TEST(ContractNotices, ANoticeShowsItsTextAndClosesItselfAfterItsDelay) {
  // QPointer turns null when the window is deleted, which is how the test sees the notice free
  // itself. The empty caption is shown as "Message", and the delay is 100 ms.
  QPointer<TAlertWindow> plain = TAlertWindowHelper::ShowAlert("The contract \"A\" has been moved.", "", {}, "", 100);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->LabelCaption->text().toStdString(), "Message");
  EXPECT_EQ(plain->LabelText->text().toStdString(), "The contract \"A\" has been moved.");
  EXPECT_TRUE(plain->LabelOptions->isHidden()) << "no options link without a handler";
  EXPECT_FALSE(plain->isModal());
  // Outlives the handler's use of it: the handler holds a reference and runs only from the signal
  // emitted below.
  bool clicked = false;
  QPointer<TAlertWindow> withOptions =
      TAlertWindowHelper::ShowAlert("Text", "Filters", [&] { clicked = true; }, "Edit filters", 0);
  EXPECT_EQ(withOptions->LabelCaption->text().toStdString(), "Filters");
  EXPECT_FALSE(withOptions->LabelOptions->isHidden());
  EXPECT_NE(withOptions->LabelOptions->text().toStdString().find("Edit filters"), std::string::npos);
  // Emits the label's signal directly, so the handler is reached without having to aim a mouse
  // click at the link.
  emit withOptions->LabelOptions->linkActivated("options");
  EXPECT_TRUE(clicked);
  QElapsedTimer timer;
  timer.start();
  // Waits for the 100 ms notice but gives up after three seconds, so a notice that stays open
  // fails the test instead of hanging it.
  while (plain && timer.elapsed() < 3000) {
    QApplication::processEvents();
    // processEvents does not by itself carry out a deleteLater made outside a running event loop,
    // so the deferred deletions are sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(10);
  }
  EXPECT_FALSE(plain) << "the notice closed and freed itself";
  // Checked with ASSERT because the pointer is used next; it also shows that following the link
  // did not close the notice.
  ASSERT_TRUE(withOptions) << "a notice without a delay stays";
  withOptions->close();
  // close() leaves the deletion pending, so it is carried out here before the pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(withOptions);
}

}  // namespace
