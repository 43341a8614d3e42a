// The wizard's timeline without widgets: rows sorted by date and time, New, Apply, Delete and
// Cancel, the shown date with and without the time, and the installation's catalogue.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitEventSetupTimeline.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/TestPaths.h"

namespace {

using projects_test::Qn;

// Runs TEventSetupTimeline over a document with three entries and checks its rows, its selection
// and the document's XML side by side. The timeline works on the document's own elements: Load
// turns them into sorted rows, while Apply, NewEntry and DeleteOrCancel change rows and elements
// together. The time zone and the clock are fixed, so the expected dates do not depend on the
// machine or the day of the run.
class EventSetupTimeline : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    // Must come before Load, because the rows are built from local dates and the stored times are
    // UTC.
    SetLocalTimeZone("Europe/Berlin");
    // The entries stand in the order Log in, Award, Review, which is not their date order, so an
    // unsorted list would fail the first test.
    Document.LoadEventXML(
        "<qn:event " + Qn + " internaleventid=\"-1\"><qn:timeline>"
        "<qn:entry name=\"Log in\" completiondate=\"2026-03-10T08:30:00\" displaytime=\"1\" description=\"a&lt;br /&gt;b\"/>"
        "<qn:entry name=\"Award\" completiondate=\"2026-03-01T23:30:00\" displaytime=\"0\"/>"
        "<qn:entry name=\"Review\" completiondate=\"2026-03-05T09:00:00\" displaytime=\"0\"/>"
        "</qn:timeline></qn:event>");
    // The fraction 0.75 is 18:00, yet a new entry is expected at noon: only the day of this clock
    // may reach it.
    Timeline.Now = [] { return EncodeDate(2026, 4, 1) + 0.75; };
    Timeline.Changed = [this] { ++ChangedCount; };
    Timeline.Load();
  }
  void TearDown() override {
    // The zone is set for the whole process, so it is put back before the base class cleans up;
    // later tests would otherwise run on Berlin time.
    SetLocalTimeZone("");
    TDataObjectTest::TearDown();
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const TTimelineRow& row : Timeline.Rows()) captions.push_back(row.Caption);
    return captions;
  }
  TEventSetupDocument Document;
  // Declared after Document because it is constructed from it, and members are initialised in the
  // order of their declaration.
  TEventSetupTimeline Timeline{Document};
  int ChangedCount = 0;
};

TEST_F(EventSetupTimeline, RowsSortByLocalDateAndShowTheTimeOnlyWhenAsked) {
  // 23:30 UTC on 1 March is 00:30 local on 2 March.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Award", "Review", "Log in"}));
  EXPECT_EQ(Timeline.Rows()[0].ShownDate, DateToStr(EncodeDate(2026, 3, 2)));
  // 08:30 UTC on 10 March is 09:30 in Berlin, one hour ahead in winter time, hence 9.5 / 24 of a
  // day. This entry has displaytime 1, so the time follows the date.
  EXPECT_EQ(Timeline.Rows()[2].ShownDate, DateToStr(EncodeDate(2026, 3, 10)) + " " + TimeToStr(EncodeDate(2026, 3, 10) + 9.5 / 24));
  EXPECT_EQ(Timeline.Selected(), -1);
  EXPECT_FALSE(Timeline.EditingEnabled());
  ASSERT_TRUE(Timeline.Select(2));
  const TTimelineEditorValues shown = Timeline.Shown();
  EXPECT_EQ(shown.Name, "Log in");
  EXPECT_TRUE(shown.DisplayTime);
  // The stored line break element is shown as a newline in the editor; Apply turns it back.
  EXPECT_EQ(shown.Description, "a\nb");
  // The time is a fraction of a day, so it is compared with a tolerance; 1e-6 of a day is just
  // under a tenth of a second.
  EXPECT_NEAR(shown.Time, 9.5 / 24, 1e-6);
}

TEST_F(EventSetupTimeline, ApplyStoresTheTimeEvenHiddenAndResorts) {
  ASSERT_TRUE(Timeline.Select(0));  // Award
  TTimelineEditorValues values = Timeline.Shown();
  Timeline.SetEdited();
  EXPECT_FALSE(Timeline.Select(1));  // unapplied changes hold the selection
  EXPECT_TRUE(Timeline.CanApply("Award"));
  EXPECT_FALSE(Timeline.CanApply(""));
  values.Date = EncodeDate(2026, 3, 20);
  // 14:00 local on 20 March is still winter time, one hour ahead of UTC, so 13:00 is stored. It is
  // stored in full although DisplayTime is off and the row shows the date alone.
  values.Time = 14.0 / 24;
  values.DisplayTime = false;
  // The pair of carriage return and newline must become one break element, not two.
  values.Description = "one\r\ntwo";
  Timeline.Apply(values);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Review", "Log in", "Award"}));
  // The selection follows the entry and not the position: Award moves from row 0 to row 2, since
  // 20 March sorts after 10 March.
  EXPECT_EQ(Timeline.Selected(), 2);
  const TXMLNode& entry = Timeline.Rows()[2].Entry;
  EXPECT_EQ(GetAttribute(entry, "completiondate"), "2026-03-20T13:00:00");
  EXPECT_EQ(GetAttribute(entry, "displaytime"), "0");
  EXPECT_EQ(GetAttribute(entry, "description"), "one<br />two");
  EXPECT_EQ(GetAttribute(entry, "modified"), "true");
  EXPECT_EQ(Timeline.Rows()[2].ShownDate, DateToStr(EncodeDate(2026, 3, 20)));
  // The callback has been connected since before Load, so 1 is the total over loading, selecting,
  // editing and applying.
  EXPECT_EQ(ChangedCount, 1);
}

TEST_F(EventSetupTimeline, NewTwiceReusesTheBlankRowAndDeleteDropsIt) {
  Timeline.NewEntry();
  // The second call finds the blank row of the first and adds nothing, so there are four rows and
  // four elements, not five.
  Timeline.NewEntry();
  ASSERT_EQ(Timeline.Rows().size(), 4u);
  EXPECT_EQ(Document.EventXML().SelectNodes("qn:timeline/qn:entry").Length(), 4);
  // Noon local on 1 April (summer time) is 10:00 UTC; it sorts after the March entries.
  EXPECT_EQ(Timeline.Selected(), 3);
  EXPECT_EQ(GetAttribute(Timeline.Rows()[3].Entry, "completiondate"), "2026-04-01T10:00:00");
  EXPECT_TRUE(Timeline.Edited());
  EXPECT_TRUE(Timeline.IsNew());
  EXPECT_FALSE(Timeline.CanNew());
  // A new row counts as edited, but there are no stored values to go back to. The button therefore
  // offers Delete, whereas an edited existing row offers Cancel.
  EXPECT_EQ(Timeline.DeleteCaption(), SCaptionTimelineDelete);
  Timeline.DeleteOrCancel();
  EXPECT_EQ(Timeline.Rows().size(), 3u);
  EXPECT_EQ(Timeline.Selected(), 2);  // the row before
  EXPECT_EQ(Document.EventXML().SelectNodes("qn:timeline/qn:entry").Length(), 3);
  EXPECT_FALSE(Timeline.Edited());
}

TEST_F(EventSetupTimeline, CancelRestoresTheStoredValuesAndDeleteSelectsTheSamePosition) {
  ASSERT_TRUE(Timeline.Select(1));  // Review
  Timeline.SetEdited();
  EXPECT_EQ(Timeline.DeleteCaption(), SCaptionTimelineCancel);
  // The same call does two things, depending on the state. With unapplied edits it restores the
  // stored values and keeps all three rows; called again with nothing edited, it removes the row.
  Timeline.DeleteOrCancel();
  EXPECT_EQ(Timeline.Rows().size(), 3u);
  EXPECT_FALSE(Timeline.Edited());
  EXPECT_EQ(Timeline.Shown().Name, "Review");
  EXPECT_EQ(Timeline.DeleteCaption(), SCaptionTimelineDelete);
  Timeline.DeleteOrCancel();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Award", "Log in"}));
  // Log in moves up into the place of the deleted Review, so index 1 stays selected.
  EXPECT_EQ(Timeline.Selected(), 1);
  EXPECT_EQ(Document.EventXML().SelectNodes("qn:timeline/qn:entry").Length(), 2);
  // Entering again lists what the document holds, nothing selected.
  Timeline.Load();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Award", "Log in"}));
}

TEST_F(EventSetupTimeline, MissingTimelineIsCreated) {
  TEventSetupDocument document;
  document.LoadEventXML("<qn:event " + Qn + " internaleventid=\"-1\"/>");
  TEventSetupTimeline timeline(document);
  // Load adds the missing qn:timeline element to the document itself, although there is no entry
  // to list.
  timeline.Load();
  EXPECT_TRUE(timeline.Rows().empty());
  EXPECT_TRUE(document.EventXML().SelectSingleNode("qn:timeline"));
}

TEST_F(EventSetupTimeline, InstalledCatalogueOffersNamesPrefixesAndDescriptions) {
  // The source tree holds the plain form of the data file.
  const bool savedDebugXml = GDebugXml;
  GDebugXml = true;
  // Puts the flag back in its destructor, so that it is also restored when an ASSERT leaves the
  // test early or the load throws.
  struct TRestore {
    bool Value;
    ~TRestore() { GDebugXml = Value; }
  } restore{savedDebugXml};
  const TXMLNode catalogue = LoadTimelineCatalogue(SourceDir() + "/data/timeline.ini");
  Timeline.SetCatalogue(catalogue);
  const std::vector<std::string> names = Timeline.CatalogueNames();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "Review the project package");
  EXPECT_EQ(Timeline.CataloguePrefixes().front(), "By");
  const std::optional<std::string> description = Timeline.CatalogueDescription("Review the project package");
  ASSERT_TRUE(description);
  EXPECT_EQ(*description, "Read the project package, its terms and all attachments.\nSend your questions through the forum.");
  EXPECT_FALSE(Timeline.CatalogueDescription("My own step"));
  // Quotes, brackets and slashes have a meaning in XPath. Here they are just a name the catalogue
  // does not hold, so the result is empty and no exception is raised.
  EXPECT_FALSE(Timeline.CatalogueDescription("\"] | //*[\""));
  EXPECT_THROW(LoadTimelineCatalogue("/nonexistent/timeline.ini"), std::exception);
}

}  // namespace
