// The download and publish dialogs over a project's attachments: who sees what, the selection
// they return and the pending publish changes with the workflow refusal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/projects/UnitProjectAttachments.h"
#include "client/projects/ui/UnitFormMultipleAttachments.h"
#include "client/projects/ui/UnitFormPublishAttachments.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::ErrorOf;

// Drives the download dialog and the publish dialog over one fixed attachment list, without a
// modal run. Each test loads the XML, selects rows by caption, lets SetActions recompute the
// buttons or calls an execute method, and reads the outcome from GetAttachmentXML. Rows come
// sorted by name whatever the document order, so the row indexes used below depend on that sort.
// The download list also depends on the global GPermissionUserType, which has to be set before the
// list is loaded.
const std::string Attachments =
    "<qn:attachments xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:attachment attachmentid=\"1\" name=\"Terms\" filename=\"terms.pdf\" description=\"a&lt;br /&gt;b\" "
    "filesize=\"120\" isprivate=\"0\" ispublished=\"1\" selected=\"true\"/>"
    "<qn:attachment attachmentid=\"2\" name=\"drawing\" filename=\"d.dwg\" isprivate=\"0\" ispublished=\"0\"/>"
    "<qn:attachment attachmentid=\"3\" name=\"Internal\" filename=\"i.doc\" isprivate=\"1\" ispublished=\"1\"/>"
    "<qn:attachment attachmentid=\"4\" name=\"Annex\" filename=\"annex.xls\" isprivate=\"0\" ispublished=\"1\"/>"
    "</qn:attachments>";

// Only the first activity ties up an attachment: type 3 with object id 1 blocks Terms. The second
// names object 4, which is Annex's id, but under type 2, and Annex can still be unpublished; a
// matching id alone is not enough.
const std::string Workflow =
    "<qn:eventworkflow xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:workflowactivity workflowactivitytypeid=\"3\" workflowactivityobjectid=\"1\" name=\"Review\"/>"
    "<qn:workflowactivity workflowactivitytypeid=\"2\" workflowactivityobjectid=\"4\" name=\"Other\"/>"
    "</qn:eventworkflow>";

class AttachmentDialogs : public ::testing::Test {
protected:
  void TearDown() override {
    // The user type is a global, so a test that set it to 0 would otherwise pass that on to the
    // next one.
    GPermissionUserType = 1;
    // No test here scripts a prompt, so a message box raised along the way shows up as a failure.
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  static std::vector<std::string> Captions(TListView* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->ItemCount(); ++i) texts.push_back(list->Items(i)->Caption());
    return texts;
  }
  // Sets every row on or off, so rows not named lose their selection and an empty list clears it
  // all. A name without a row is passed over silently. The actions are not refreshed here; a test
  // that checks them calls SetActions afterwards.
  static void Select(TListView* list, std::initializer_list<std::string> names) {
    for (int i = 0; i < list->ItemCount(); ++i) {
      bool on = false;
      for (const std::string& name : names) on = on || list->Items(i)->Caption() == name;
      list->Items(i)->SetSelected(on);
    }
  }
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(AttachmentDialogs, DownloadListsByUserTypeAndMarksOnlyTheChosenOnes) {
  struct TCase {
    int UserType;
    std::vector<std::string> Names;
  };
  // User type 1 does not get the unpublished "drawing", type 0 does, and the private "Internal" is
  // shown to neither. The expected order also pins a sort that ignores case: by character code
  // "drawing" would come after "Terms".
  for (const TCase& c : {TCase{1, {"Annex", "Terms"}}, TCase{0, {"Annex", "drawing", "Terms"}}}) {
    GPermissionUserType = c.UserType;
    auto form = CreateForm<TFormMultipleAttachments>();
    form->Load(Attachments, false);
    EXPECT_EQ(Captions(form->ListViewAttachments), c.Names) << "user type " << c.UserType;
  }
  GPermissionUserType = 0;
  auto form = CreateForm<TFormMultipleAttachments>();
  form->Load(Attachments, false);
  EXPECT_EQ(form->ListViewAttachments->Items(2)->SubItem(1), "ab") << "the description without its line breaks";
  // Terms arrives with selected="true", yet that mark selects no row: with nothing chosen, Finish
  // and Select None stay disabled.
  EXPECT_FALSE(form->ActionFinish->Enabled());
  EXPECT_FALSE(form->ActionSelectNone->Enabled());
  EXPECT_TRUE(form->ActionSelectAll->Enabled());
  Select(form->ListViewAttachments, {"drawing"});
  form->SetActions();
  EXPECT_TRUE(form->ActionFinish->Enabled());
  form->ActionFinishExecute();
  const TXMLNode result = LoadXML(form->GetAttachmentXML());
  EnsureQnSelection(result);
  const TXMLNodeList selected = result.SelectNodes("qn:attachment[@selected = \"true\"]");
  ASSERT_EQ(selected.Length(), 1) << "the earlier mark on Terms is gone";
  EXPECT_EQ(selected.Item(0).GetAttribute("attachmentid"), "2");

  // The list is already ascending by column 0, so sorting by it again reverses it. Moving to
  // column 1 starts ascending once more; the file names annex.xls, d.dwg and terms.pdf run in the
  // same order as the captions.
  form->SortByColumn(0);
  EXPECT_EQ(Captions(form->ListViewAttachments), (std::vector<std::string>{"Terms", "drawing", "Annex"}));
  form->SortByColumn(1);
  EXPECT_EQ(Captions(form->ListViewAttachments), (std::vector<std::string>{"Annex", "drawing", "Terms"}));
}

TEST_F(AttachmentDialogs, PublishEnablingFollowsTheSelection) {
  auto form = CreateForm<TFormPublishAttachments>();
  form->Load(Attachments, LoadXML(Workflow));
  EXPECT_EQ(Captions(form->ListViewAttachments), (std::vector<std::string>{"Annex", "drawing", "Terms"}))
      << "private attachments never appear";
  struct TCase {
    std::initializer_list<std::string> Names;
    bool Publish, Unpublish;
  };
  // Publish needs a selection of unpublished rows only, Unpublish one of published rows only, so a
  // mixed selection enables neither. Removing the pending status needs just some selection, even
  // when nothing is pending.
  for (const TCase& c : {TCase{{}, false, false}, TCase{{"drawing"}, true, false}, TCase{{"Terms"}, false, true},
                         TCase{{"drawing", "Terms"}, false, false}}) {
    Select(form->ListViewAttachments, c.Names);
    form->SetActions();
    EXPECT_EQ(form->ActionPublish->Enabled(), c.Publish) << c.Names.size();
    EXPECT_EQ(form->ActionUnpublish->Enabled(), c.Unpublish) << c.Names.size();
    EXPECT_EQ(form->ActionRemoveModifiedStatus->Enabled(), c.Names.size() > 0);
  }
}

TEST_F(AttachmentDialogs, AnAttachmentAnActivityUsesIsNeverUnpublished) {
  auto form = CreateForm<TFormPublishAttachments>();
  form->Load(Attachments, LoadXML(Workflow));
  Select(form->ListViewAttachments, {"Annex", "Terms"});
  // The refusal covers the whole selection: Annex could be unpublished by itself, but together
  // with Terms it gets no modifiedstatus either.
  EXPECT_EQ(ErrorOf([&] { form->SetModifiedPublishStatus(false); }),
            "You cannot unpublish \"Terms\" because it is being used by the activity, \"Review\".");
  const TXMLNode result = LoadXML(form->GetAttachmentXML());
  EnsureQnSelection(result);
  EXPECT_FALSE(NodeExists(result, "qn:attachment[@modifiedstatus]")) << "nothing of the selection changed";

  Select(form->ListViewAttachments, {"Annex"});
  form->SetModifiedPublishStatus(false);
  EXPECT_EQ(form->ListViewAttachments->Items(0)->SubItem(2), "Will be unpublished");
  EXPECT_TRUE(form->ActionFinish->Enabled());
  // Until Finish the change is only pending and shown in the row; finishing turns it into the
  // attachment's ispublished, here from 1 to 0.
  form->ActionFinishExecute();
  const TXMLNode finished = LoadXML(form->GetAttachmentXML());
  EnsureQnSelection(finished);
  EXPECT_EQ(finished.SelectSingleNode("qn:attachment[@attachmentid = \"4\"]").GetAttribute("ispublished"), "0");
}

TEST_F(AttachmentDialogs, ARemovedPendingChangeLeavesThePublishStateAlone) {
  auto form = CreateForm<TFormPublishAttachments>();
  // An empty node stands for a project without a workflow, and the dialog has to load with it.
  form->Load(Attachments, TXMLNode());
  Select(form->ListViewAttachments, {"drawing"});
  form->SetModifiedPublishStatus(true);
  EXPECT_TRUE(form->ActionFinish->Enabled());
  Select(form->ListViewAttachments, {"drawing"});
  form->ActionRemoveModifiedStatusExecute();
  // The removed change was the only one pending, so there is nothing left to finish.
  EXPECT_FALSE(form->ActionFinish->Enabled());
  const TXMLNode result = LoadXML(form->GetAttachmentXML());
  EnsureQnSelection(result);
  EXPECT_EQ(result.SelectSingleNode("qn:attachment[@attachmentid = \"2\"]").GetAttribute("ispublished"), "0");
}

}  // namespace
