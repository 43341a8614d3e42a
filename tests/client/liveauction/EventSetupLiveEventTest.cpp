// The project wizard's document with the live-auction module's live event: a Dutch project
// loads its live event from the stand-in and finishes as two elements; a project switched away
// from Dutch still carries its live event, flagged deleted.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/liveauction/UnitEventSetupLiveEvent.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

class EventSetupLiveEvent : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    InstallEventSetupLiveEvent();
  }
  void TearDown() override {
    SetEventSetupLiveEventFactory(nullptr);
    TDataObjectTest::TearDown();
  }
};

TEST_F(EventSetupLiveEvent, DutchProjectLoadsItsLiveEventAndFinishesAsTwoElements) {
  permission_test::TSignedInWorld world;
  TEventSetupDocument document;
  document.LoadEventXML("<qn:event " + projects_test::Qn +
                        " internaleventid=\"101\" eventtype=\"9\"><qn:liveevent2 liveeventid=\"301\"/></qn:event>");
  auto* live = dynamic_cast<TEventSetupLiveEvent*>(document.LiveEvent());
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->LiveEventID(), "301");
  EXPECT_EQ(live->Event().GetName().GetAsString(), "Steel tender auction") << "read from the service";

  const std::string xml = document.GetEventXML();
  const size_t second = xml.find("<qn:liveevent2", xml.find("</qn:event>"));
  ASSERT_NE(second, std::string::npos) << xml;
  EXPECT_EQ(xml.rfind("<qn:event", 0), 0u);

  // Switching to a reverse auction: two warnings, then the live event is flagged and still sent.
  document.SetSetupEventType(EventTypeDutch);
  TScriptedDocumentsPrompt prompt;
  prompt.ExpectMessageDlg("delete your current lot setup", mrOk).ExpectMessageDlg("CANNOT BE UNDONE", mrOk);
  ASSERT_TRUE(document.ApplySetupEventType(EventTypeReverse, false));
  EXPECT_TRUE(live->Event().GetIsDeleted().GetAsBoolean());
  const std::string switched = document.GetEventXML();
  EXPECT_NE(switched.find("<qn:liveevent2", switched.find("</qn:event>")), std::string::npos);
}

TEST_F(EventSetupLiveEvent, NewLiveEventBelongsToTheSessionsSubdomain) {
  TQuarnelServer session;
  session.SetSubdomainId("7");
  TEventSetupDocument document;
  document.SetServer(&session);
  document.LoadEventXML("<qn:event " + projects_test::Qn + "/>");
  ASSERT_TRUE(document.ApplySetupEventType(EventTypeDutch, true));
  auto* live = dynamic_cast<TEventSetupLiveEvent*>(document.LiveEvent());
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->LiveEventID(), "");
  EXPECT_EQ(live->Event().GetSubdomainID().GetAsString(), "7");
}

}  // namespace
