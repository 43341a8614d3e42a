// "Data Classes Test" driven as a developer drives it, and the "Object Oriented Test" command
// through the entry point the module installs, against the stand-in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/projects/UnitMediatorQVDataObjectTest.h"
#include "client/projects/UnitQVLot.h"
#include "client/projects/UnitQVProject.h"
#include "client/projects/ui/UnitFormQVDataObjectTest.h"
#include "client/projects/ui/UnitProjectEntryPoints.h"
#include "client/shell/UnitProjectCommandEntryPoints.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/MemoryClipboard.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tests/TestFolders.h"

namespace {

using namespace projects_test;

// Builds a project with two lots that differ in canopen: 81 can open and 82 cannot. The tests pass
// different ids, 903 and 904, and the id is repeated on the lots so that they belong to the
// project around them.
std::string TestFormProjectXml(const std::string& id) {
  return "<qn:event " + Qn + " internaleventid=\"" + id + "\" eventid=\"T-" + id + "\" name=\"Steel\"><qn:lots>"
         "<qn:lot internallotid=\"81\" internaleventid=\"" + id + "\" lotid=\"1\" name=\"Coils\" canopen=\"1\"/>"
         "<qn:lot internallotid=\"82\" internaleventid=\"" + id + "\" lotid=\"2\" name=\"Sheets\" canopen=\"0\"/>"
         "</qn:lots></qn:event>";
}

// Adds a clipboard in memory and a scripted prompt to the base fixture. The test's own forms are
// locals, so they are gone before the clipboard they point to.
class DataObjectTestForm : public TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    SetPacketKey(LocalServiceTestPacketKey());
    // The project classes are registered before a test builds a project from XML or asks the
    // service for one.
    RegisterProjectDataObjects();
  }
  void TearDown() override {
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    TDataObjectTest::TearDown();
  }
  // Flattens the list to one string for each row, number, name and can-open text, such as "1 Coils
  // Yes", so that a whole list can be compared at once and in order.
  static std::vector<std::string> Rows(TFormQVDataObjectTest& form) {
    std::vector<std::string> rows;
    for (int i = 0; i < form.ListView->ItemCount(); ++i) {
      TListItem* item = form.ListView->Items(i);
      rows.push_back(item->Caption() + " " + item->SubItem(0) + " " + item->SubItem(1));
    }
    return rows;
  }
  // Clears the selection first, so the given rows are the entire selection and not an addition to
  // the last one. The indexes must be valid rows.
  static void SelectRows(TFormQVDataObjectTest& form, std::initializer_list<int> rows) {
    for (int i = 0; i < form.ListView->ItemCount(); ++i) form.ListView->Items(i)->SetSelected(false);
    for (int row : rows) form.ListView->Items(row)->SetSelected(true);
  }

  TMemoryClipboard Desktop;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(DataObjectTestForm, RowsActionsAndClipboard) {
  auto project = TQVDataObjectFactory::CreateObjectFromXML<TQVProject>(TestFormProjectXml("903"), true);
  TFormQVDataObjectTest form(nullptr, &Desktop);
  // The form works on this project object itself. The last check of the test relies on that when
  // it reads an edited number back from project.
  form.Load(*project);
  EXPECT_EQ(form.Caption(), "Data Classes Test");
  EXPECT_EQ(Rows(form), (std::vector<std::string>{"1 Coils Yes", "2 Sheets No"}));
  EXPECT_FALSE(form.ActionCut->Enabled());
  EXPECT_FALSE(form.ActionCopy->Enabled());
  EXPECT_FALSE(form.ActionCanOpen->Enabled());
  EXPECT_FALSE(form.ActionPaste->Enabled()) << "the clipboard is empty";

  SelectRows(form, {0});
  EXPECT_TRUE(form.ActionCut->Enabled());
  // The check mark is the conjunction over the selected lots: Yes alone is checked, Yes with No is
  // not. Executing the action in the mixed state turns both to Yes, after which it is checked
  // again.
  EXPECT_TRUE(form.ActionCanOpen->Checked());
  SelectRows(form, {0, 1});
  EXPECT_FALSE(form.ActionCanOpen->Checked()) << "not every selected lot can open";
  form.ActionCanOpen->Execute();
  EXPECT_EQ(Rows(form), (std::vector<std::string>{"1 Coils Yes", "2 Sheets Yes"}));
  EXPECT_TRUE(form.ActionCanOpen->Checked());

  // Cut the second lot and paste it back: it is replaced, not doubled.
  SelectRows(form, {1});
  form.ActionCut->Execute();
  // Cutting only marks the row. The lot stays in the list until the paste, which is why the paste
  // has to replace it and then drop the mark.
  EXPECT_TRUE(form.RowIsCut(1));
  EXPECT_FALSE(form.RowIsCut(0));
  form.ActionList->UpdateActions();
  EXPECT_TRUE(form.ActionPaste->Enabled());
  EXPECT_TRUE(form.ActionClearClipboard->Enabled());
  form.ActionPaste->Execute();
  EXPECT_EQ(Rows(form), (std::vector<std::string>{"1 Coils Yes", "2 Sheets Yes"}));
  EXPECT_FALSE(form.RowIsCut(1));
  // Copy adds a renumbered lot.
  SelectRows(form, {0});
  form.ActionCopy->Execute();
  form.ActionPaste->Execute();
  // The copy of lot 1 takes number 3, since 1 and 2 are in use, and keeps the name and the
  // can-open state.
  EXPECT_EQ(Rows(form), (std::vector<std::string>{"1 Coils Yes", "2 Sheets Yes", "3 Coils Yes"}));
  EXPECT_EQ(form.ListView->SelectedCount(), 0) << "refilled rows start unselected, as the model does";
  form.ActionClearClipboard->Execute();
  form.ActionList->UpdateActions();
  EXPECT_FALSE(form.ActionPaste->Enabled());

  // An edited caption is the lot's number.
  std::string text = "9";
  // The edit handler is called directly with the new text, in place of typing in the row. Row 2 is
  // the pasted copy, whose number goes from 3 to 9.
  form.ListView->OnEdited(form.ListView, form.ListView->Items(2), text);
  EXPECT_EQ(project->GetLots().GetList().GetItem(2).GetLotID().GetAsInteger(), 9);

  form.resize(520, 300);
  form.show();
  // Lets the resize and the show take effect before the picture is taken.
  QApplication::processEvents();
  EXPECT_TRUE(form.grab().save(QString::fromStdString(TestOutputPath("cmd74-dataobjecttest.png"))));
  form.hide();
}

// The command the module installs: OK sends the copy, the project node takes it, and the
// service has it when asked again; Cancel sends nothing.
TEST_F(DataObjectTestForm, TheInstalledCommandSendsTheEditedCopy) {
  permission_test::TSignedInWorld world;
  InstallProjectCommandEntryPoints();
  const TProjectCommandEntryPoints points = GetProjectCommandEntryPoints();
  // An empty entry point could not be called below, so the test stops here if the module did not
  // install one.
  ASSERT_TRUE(points.DataObjectTest);
  TFakeNavigationTreeHost host;
  TQuarnelNavigationTree tree(host);
  TNavigationNode node(nullptr, nkEvent);
  node.Data().SetXmlNode(LoadXML(TestFormProjectXml("904")));

  Prompt.ExpectModal("TFormQVDataObjectTest", [](IModalForm& modal) {
    // The cast to a reference throws if another kind of dialog was opened, so the script cannot go
    // on with the wrong form.
    auto& form = dynamic_cast<TFormQVDataObjectTest&>(modal);
    SelectRows(form, {0});
    form.ActionCopy->Execute();
    form.ActionPaste->Execute();
    // The same edit is made in both runs and only the result differs, so what follows shows what
    // Cancel and OK do and not what the edit does.
    return mrCancel;
  });
  points.DataObjectTest(tree, node);
  EXPECT_TRUE(world.RequestsOf("updatedataobject").empty());
  // The path counts grandchildren, the lots under qn:lots, by position. With no prefix in it, the
  // newly parsed text needs no selection setup.
  EXPECT_EQ(LoadXML(node.Element().Xml()).SelectNodes("*/*").Length(), 2) << "the node is as it was";

  Prompt.ExpectModal("TFormQVDataObjectTest", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQVDataObjectTest&>(modal);
    SelectRows(form, {0});
    form.ActionCopy->Execute();
    form.ActionPaste->Execute();
    return mrOk;
  });
  points.DataObjectTest(tree, node);
  // The log covers both runs, so 1 means that OK sent a single request and that Cancel still
  // counts for none.
  EXPECT_EQ(world.RequestsOf("updatedataobject").size(), 1u);
  const TXMLNode element = node.Element();
  EnsureQnSelection(element);
  EXPECT_EQ(element.SelectNodes("qn:lots/qn:lot").Length(), 3) << "the project node took the copy";

  // Starts from an object that holds nothing but the id, so the three lots checked below can only
  // have come from the service.
  auto fresh = TQVProject::Create();
  fresh->GetInternalEventID().SetAsString("904");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *fresh));
  TQVLotList& lots = fresh->GetLots().GetList();
  ASSERT_EQ(lots.Count(), 3);
  EXPECT_EQ(lots.GetItem(2).GetName().GetAsString(), "Coils");
  EXPECT_EQ(lots.GetItem(2).GetLotID().GetAsInteger(), 3);
  // The entry points are shared by the whole program, so they are emptied again for the tests that
  // run after this one.
  SetProjectCommandEntryPoints({});
}

}  // namespace
