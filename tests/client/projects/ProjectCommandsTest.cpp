// The project messages and project cloning commands against the stand-in service: saved,
// asked for again, and the change is there.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/projects/UnitCloneEvent.h"
#include "client/projects/UnitEventMessages.h"
#include "client/projects/UnitProjectCommands.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using namespace permission_test;

// The dialog as a user drives it: a script edits the list each time the dialog is shown.
class TScriptedMessagesDialog : public IEventMessagesDialog {
public:
  // Receives the list and how often the dialog has been shown, counting from 1. Returning true
  // stands for OK and false for cancel.
  std::function<bool(TEventMessages& list, int showing)> Script;
  TEventMessages List;
  int Shown = 0;
  bool Execute(const std::string& xml) override {
    List.Load(xml);
    return Script(List, ++Shown);
  }
  // Unlike Execute, this does not load anything, so the edits made at the first showing are still
  // in the list.
  bool ExecuteAgain() override { return Script(List, ++Shown); }
  std::string GetXML() override { return List.GetXML(); }
};

// Accepts whatever it is shown. Name and Parts are set by the test beforehand and go into the
// request with a fixed start of 09:00 local time on 2 November 2026.
class TScriptedCloneDialog : public ICloneEventDialog {
public:
  TCloneEventParts Parts;
  std::string Name = "Steel tender again";
  TCloneEvent Clone;
  bool Execute(const std::string& xml) override {
    Clone.Load(xml);
    return true;
  }
  std::string GetCloneXML() override {
    return Clone.GetCloneXML(Name, EncodeDate(2026, 11, 2) + EncodeTime(9, 0, 0, 0), Parts);
  }
};

// Tells whether an id is a plain number without throwing, so an empty or odd id fails the check
// and does not abort the test.
bool IsIntegerText(const std::string& text) {
  int value = 0;
  return TryStrToInt(text, value);
}

class ProjectCommands : public ::testing::Test {
protected:
  void SetUp() override { SetLocalTimeZone("Europe/Berlin"); }
  void TearDown() override { SetLocalTimeZone(""); }
  TQuarnelServer& Session() { return *GQuarnelServer; }
  // Sends a request directly, past the commands under test. An empty answer is returned as it is,
  // and any other is first prepared for selecting with the qn prefix.
  TXMLNode Ask(const std::string& request) {
    const TXMLNode answer = Session().ParseReply(Session().SendRequest(request));
    if (answer) EnsureQnSelection(answer);
    return answer;
  }
  // Asks the service anew on each call, so it shows what is stored and not what a dialog still
  // holds.
  std::vector<std::string> StoredTexts(const std::string& projectId) {
    std::vector<std::string> texts;
    for (const TXMLNode& message : Ask(EventMessagesRequest(projectId)).SelectNodes("qn:message"))
      texts.push_back(message.GetAttribute("messagetext"));
    return texts;
  }
  TSignedInWorld World;
};

}  // namespace

TEST_F(ProjectCommands, MessagesAreStoredAndReadBack) {
  ASSERT_EQ(StoredTexts("101").size(), 3u) << "the sample project's messages";
  TScriptedMessagesDialog dialog;
  // The script makes all three kinds of change in one showing: a message added, number 1 deleted
  // and number 2 rewritten. They travel in one update.
  dialog.Script = [](TEventMessages& list, int) {
    list.WriteMessage({}, "Extended by one hour", NowUTC());
    list.DeleteMessages({list.Root().SelectSingleNode("qn:message[@messageid = '1']")});
    list.WriteMessage(list.Root().SelectSingleNode("qn:message[@messageid = '2']"), "Lot L2 closed", NowUTC());
    return true;
  };
  EXPECT_TRUE(EditProjectMessages(Session(), "101", dialog, {}));

  const TXMLNode stored = Ask(EventMessagesRequest("101"));
  EXPECT_FALSE(stored.SelectSingleNode("qn:message[@messageid = '1']")) << "the deleted message went";
  EXPECT_EQ(GetAttribute(stored.SelectSingleNode("qn:message[@messageid = '2']"), "messagetext"), "Lot L2 closed");
  const TXMLNode added = stored.SelectSingleNode("qn:message[@messagetext = 'Extended by one hour']");
  ASSERT_TRUE(added);
  EXPECT_TRUE(IsIntegerText(added.GetAttribute("messageid"))) << "the new message got an id";
  EXPECT_EQ(added.GetAttribute("modified"), "") << "the edit flags are not stored";
  // Three messages, less the deleted one and plus the new one, make three again.
  EXPECT_EQ(stored.SelectNodes("qn:message").Length(), 3);

  // A project without messages answers an empty list; cancelling sends nothing.
  EXPECT_TRUE(StoredTexts("102").empty());
  // The edit above has already sent an update. Clearing the record makes the check below speak of
  // the cancelled dialog alone.
  World.Service->ClearRequests();
  dialog.Script = [](TEventMessages&, int) { return false; };
  EXPECT_FALSE(EditProjectMessages(Session(), "102", dialog, {}));
  EXPECT_TRUE(World.RequestsOf("update").empty());
}

TEST_F(ProjectCommands, AFailedUpdateKeepsTheEditsAndOpensTheDialogAgain) {
  TScriptedMessagesDialog dialog;
  std::vector<std::string> errors;
  // The first showing writes a message and accepts, and its update fails. The second finds the
  // message still there and accepts again, which succeeds.
  dialog.Script = [&](TEventMessages& list, int showing) {
    if (showing == 1) {
      list.WriteMessage({}, "Kept through the failure", NowUTC());
      // The error is queued from inside the script, when the messages have already been fetched,
      // so it meets the update and not the request that fills the dialog.
      World.Service->PushStatusHead(TLocalService::ErrorHead("The database is busy."));
    } else {
      EXPECT_TRUE(list.Modified()) << "opened again on the edited list";
      EXPECT_EQ(list.ShownMessages().front().GetAttribute("messagetext"), "Kept through the failure");
    }
    return true;
  };
  EXPECT_TRUE(EditProjectMessages(Session(), "101", dialog,
                                  [&](const std::exception& error) { errors.push_back(error.what()); }));
  EXPECT_EQ(dialog.Shown, 2);
  ASSERT_EQ(errors.size(), 1u);
  // The service's text is searched for within the message, which leaves room for other words
  // around it.
  EXPECT_NE(errors[0].find("The database is busy."), std::string::npos) << errors[0];
  const std::vector<std::string> texts = StoredTexts("101");
  // Exactly one means that the failed attempt stored nothing and the second did not add the
  // message twice.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Kept through the failure"), 1);
}

TEST_F(ProjectCommands, ACloneIsStoredWithThePartsItsFlagsName) {
  Ask(EventMessagesRequest("101"));
  const TXMLNode source = Ask("<qn:event " + std::string(QnNamespaceDeclaration) + " internaleventid=\"101\"/>");
  ASSERT_TRUE(source);
  TScriptedCloneDialog dialog;
  // Without attendees the dependencies also switch off bids and survey responses, which is why the
  // stored clone is expected to have no bid history.
  dialog.Parts.Attendees = false;
  dialog.Parts.ApplyDependencies();
  const TXMLNode clone = CloneProject(Session(), source, dialog);
  ASSERT_TRUE(clone);
  const std::string id = clone.GetAttribute("internaleventid");
  EXPECT_TRUE(IsIntegerText(id));
  // A new id shows that the clone was stored as a project of its own and did not overwrite its
  // source.
  EXPECT_NE(id, "101");
  EXPECT_EQ(clone.GetAttribute("name"), "Steel tender again");

  // Current Projects lists it; the project holds its lots and no attendees; its messages came along.
  const TXMLNode current = Ask("<qn:currentevents " + std::string(QnNamespaceDeclaration) + "/>");
  EXPECT_TRUE(current.SelectSingleNode("qn:event[@internaleventid = " + XPathStringLiteral(id) + "]"));
  EXPECT_TRUE(current.SelectSingleNode("qn:event[@internaleventid = '101']")) << "the source stays";
  const TXMLNode project = Ask("<qn:event " + std::string(QnNamespaceDeclaration) + " internaleventid=\"" + id + "\"/>");
  EXPECT_EQ(project.GetAttribute("name"), "Steel tender again");
  // In November Berlin is one hour ahead of UTC, so the dialog's 09:00 is stored as 08:00.
  EXPECT_EQ(project.GetAttribute("starttime"), "2026-11-02T08:00:00") << "the new start, in UTC";
  EXPECT_EQ(project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot").Length(), 3);
  EXPECT_FALSE(project.SelectSingleNode("qn:attendees"));
  EXPECT_FALSE(project.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory")) << "bids were not asked for";
  // Ids above 3 show that the clone's lots are new ones and not the source's lots listed a second
  // time.
  for (const TXMLNode& lot : project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot"))
    EXPECT_GT(StrToInt(lot.GetAttribute("internallotid")), 3) << "lots of its own";
  // The source is asked for again after cloning, since lots moved instead of copied would pass the
  // checks on the clone.
  EXPECT_EQ(Ask("<qn:event " + std::string(QnNamespaceDeclaration) + " internaleventid=\"101\"/>")
                .SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")
                .Length(),
            3)
      << "the source keeps its lots";
  EXPECT_EQ(StoredTexts(id).size(), 3u);
}

TEST_F(ProjectCommands, CloneRefusalsAndCancel) {
  TScriptedCloneDialog dialog;
  // A project of this event type cannot be cloned. The command finds that out from the source node
  // itself, so no update goes out.
  const TXMLNode dutch = QnElement("<qn:event internaleventid=\"101\" eventtype=\"9\" name=\"Dutch\"/>");
  EXPECT_THROW(CloneProject(Session(), dutch, dialog), ECloneEventError);
  EXPECT_TRUE(World.RequestsOf("update").empty()) << "refused before any request";

  // A dialog that is always cancelled. CloneProject then returns an empty node, which reads as
  // false, and sends no update.
  struct TCancel : ICloneEventDialog {
    bool Execute(const std::string&) override { return false; }
    std::string GetCloneXML() override { return {}; }
  } cancel;
  EXPECT_FALSE(CloneProject(Session(), QnElement("<qn:event internaleventid=\"101\" name=\"P\"/>"), cancel));
  EXPECT_TRUE(World.RequestsOf("update").empty());

  // A source the service does not know is refused by the service and nothing is listed.
  const size_t before = Ask("<qn:currentevents " + std::string(QnNamespaceDeclaration) + "/>").SelectNodes("qn:event").Length();
  // This source passes the local checks and fails only at the service, so any exception type is
  // accepted here, unlike the refusal above.
  EXPECT_THROW(CloneProject(Session(), QnElement("<qn:event internaleventid=\"777\" name=\"Gone\"/>"), dialog),
               std::exception);
  EXPECT_EQ(Ask("<qn:currentevents " + std::string(QnNamespaceDeclaration) + "/>").SelectNodes("qn:event").Length(),
            before);
}
