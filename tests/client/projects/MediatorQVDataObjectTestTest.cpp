// The data-object test's model: selecting lots, can-open, and cutting, copying and pasting lots
// through the data-object clipboard, also between two program instances; the project sent to
// the stand-in and read back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVClipboard.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/projects/UnitMediatorQVDataObjectTest.h"
#include "client/projects/UnitQVLot.h"
#include "client/projects/UnitQVProject.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/MemoryClipboard.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;

// The fixture gives each test one project of three lots, a mediator working on it and an in-memory
// clipboard. Tests act through the mediator, then read numbers, names and order back through
// Lots().
class DataObjectTestMediator : public TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    // The clipboard's payload is enciphered with the program's key.
    SetPacketKey(LocalServiceTestPacketKey());
    // The data-object types are registered before the factory is asked for its first project.
    RegisterProjectDataObjects();
    // Lots 71, 72 and 73 carry the numbers 1, 2 and 3, and only Sheets starts closed. The tests
    // address them by position, so Lot(1) is Sheets until a paste moves it.
    Project = TQVDataObjectFactory::CreateObjectFromXML<TQVProject>(
        "<qn:event " + Qn + " internaleventid=\"901\"><qn:lots internaleventid=\"901\">"
        "<qn:lot internallotid=\"71\" internaleventid=\"901\" lotid=\"1\" name=\"Coils\" canopen=\"1\"/>"
        "<qn:lot internallotid=\"72\" internaleventid=\"901\" lotid=\"2\" name=\"Sheets\" canopen=\"0\"/>"
        "<qn:lot internallotid=\"73\" internaleventid=\"901\" lotid=\"3\" name=\"Bars\" canopen=\"1\"/>"
        "</qn:lots></qn:event>",
        true);
    Mediator = std::make_unique<TMediatorQVDataObjectTest>(*Project, Desktop);
  }
  TQVLot& Lot(int index) { return Mediator->Lots().GetItem(index); }
  // Each row joins number and name, as in "1 Coils", in list order, so one comparison checks
  // renumbering, content and position together.
  std::vector<std::string> Lots() {
    std::vector<std::string> rows;
    for (int i = 0; i < Mediator->Lots().Count(); ++i)
      rows.push_back(Lot(i).GetLotID().GetText() + " " + Lot(i).GetName().GetAsString());
    return rows;
  }
  // Replaces the selection instead of adding to it. The indexes are positions at the time of the
  // call, and a paste that removes cut lots shifts them.
  void Select(std::initializer_list<int> indexes) {
    Mediator->ClearSelection();
    for (int index : indexes) Mediator->SelectLot(Lot(index));
  }

  // Members are destroyed in reverse order, so the mediator goes first, before the project and the
  // clipboard it was built on. Keep it declared last.
  TMemoryClipboard Desktop;
  std::unique_ptr<TQVProject> Project;
  std::unique_ptr<TMediatorQVDataObjectTest> Mediator;
};

TEST_F(DataObjectTestMediator, SelectionAndCanOpen) {
  EXPECT_FALSE(Mediator->HasSelection());
  EXPECT_FALSE(Mediator->AllSelectedCanOpen()) << "nothing selected";
  Select({0, 2});
  EXPECT_TRUE(Mediator->AllSelectedCanOpen());
  // Sheets is closed, so adding it to the two open lots turns the answer to false: one closed lot
  // is enough.
  Mediator->SelectLot(Lot(1));
  Mediator->SelectLot(Lot(1));
  EXPECT_EQ(Mediator->Selection().size(), 3u) << "a lot is selected once";
  EXPECT_FALSE(Mediator->AllSelectedCanOpen());
  Mediator->SetSelectionCanOpen(true);
  EXPECT_TRUE(Lot(1).GetCanOpen().GetAsBoolean());
  // Sheets and Bars stay selected, so the next call closes these two and leaves Coils open.
  Mediator->UnselectLot(Lot(0));
  Mediator->SetSelectionCanOpen(false);
  EXPECT_TRUE(Lot(0).GetCanOpen().GetAsBoolean()) << "an unselected lot keeps its value";
  EXPECT_FALSE(Lot(2).GetCanOpen().GetAsBoolean());

  // Blanks around the number are accepted. Text that is no number throws, and the lot then still
  // has its 7.
  Mediator->SetLotNumber(Lot(0), " 7 ");
  EXPECT_EQ(Lot(0).GetLotID().GetAsInteger(), 7);
  EXPECT_THROW(Mediator->SetLotNumber(Lot(0), "seven"), EConvertError);
  EXPECT_EQ(Lot(0).GetLotID().GetAsInteger(), 7);
}

TEST_F(DataObjectTestMediator, CutAndPasteIntoTheSameProjectReplacesTheLots) {
  Select({0, 1});
  Mediator->Cut();
  EXPECT_TRUE(Mediator->CutPending());
  EXPECT_TRUE(Mediator->IsMarkedCut(Lot(0)));
  EXPECT_FALSE(Mediator->IsMarkedCut(Lot(2)));
  ASSERT_TRUE(Mediator->HasClipboardData());
  Mediator->Paste();
  // Coils and Sheets leave their places and return at the end, so Bars moves up from 3 to 1 and
  // the pasted lots take 2 and 3.
  EXPECT_EQ(Lots(), (std::vector<std::string>{"1 Bars", "2 Coils", "3 Sheets"}));
  EXPECT_FALSE(Mediator->CutPending());
  EXPECT_FALSE(Mediator->HasSelection());
  // The pasted lots are new lots of this project inside its lot list.
  for (int i : {1, 2}) {
    // The pasted lots do not keep the ids 71 and 72. They hold temporary ids but already belong to
    // event 901.
    EXPECT_TRUE(Lot(i).GetInternalLotID().IsTemporaryID()) << i;
    EXPECT_EQ(Lot(i).GetInternalEventID().GetAsInteger(), 901);
  }
  EXPECT_EQ(Project->GetXML().find("qn:lotgroup"), std::string::npos);
  // The XML is parsed again to prove that the cut originals are gone from what the project writes
  // out, not just from the list: three lots, not five.
  const TXMLNode element = LoadXML(Project->GetXML());
  EnsureQnSelection(element);
  EXPECT_EQ(element.SelectNodes("qn:lots/qn:lot").Length(), 3);
  // A second paste of the same data is a copy: the cut is used up.
  Mediator->Paste();
  // Three lots and the two pasted again make five, since nothing is removed this time.
  EXPECT_EQ(Lots().size(), 5u);
}

TEST_F(DataObjectTestMediator, CopyAddsRenumberedLots) {
  Select({1});
  Mediator->Copy();
  EXPECT_FALSE(Mediator->CutPending());
  Mediator->Paste();
  // The copy is appended with the next number, 4, and the numbers before it do not move.
  EXPECT_EQ(Lots(), (std::vector<std::string>{"1 Coils", "2 Sheets", "3 Bars", "4 Sheets"}));
  EXPECT_EQ(Lot(1).GetInternalLotID().GetText(), "72") << "the original stays";
  // A cut then a copy: the copy wins, nothing is removed.
  Select({0});
  Mediator->Cut();
  Mediator->Copy();
  Mediator->Paste();
  EXPECT_EQ(Lots().size(), 5u);
  // Coils joins the four lots already there as number 5, and its original stays because the copy
  // ended the cut.
  EXPECT_EQ(Lots().back(), "5 Coils");
}

TEST_F(DataObjectTestMediator, AnotherInstancesDataPastesAsACopy) {
  auto other = TQVDataObjectFactory::CreateObjectFromXML<TQVProject>(
      "<qn:event " + Qn + " internaleventid=\"202\"><qn:lots>"
      "<qn:lot internallotid=\"9\" lotid=\"1\" name=\"Pipes\"/></qn:lots></qn:event>",
      true);
  // Both mediators share one desktop clipboard but have separate projects, which is how two
  // program instances meet.
  TMediatorQVDataObjectTest otherInstance(*other, Desktop);
  otherInstance.SelectLot(otherInstance.Lots().GetItem(0));
  otherInstance.Cut();
  // This instance also had a cut pending; the clipboard no longer holds its data.
  Select({0});
  Mediator->Cut();
  // The clipboard holds one block, so this second cut overwrites the Coils just cut by this
  // instance. Without it the paste would bring Coils back instead of Pipes.
  otherInstance.Cut();
  Mediator->Paste();
  EXPECT_EQ(Lots(), (std::vector<std::string>{"1 Coils", "2 Sheets", "3 Bars", "4 Pipes"}));
  // The lot came from event 202 and takes the id of the project that receives it.
  EXPECT_EQ(Lot(3).GetInternalEventID().GetAsInteger(), 901);
  EXPECT_EQ(other->GetLots().GetList().Count(), 1) << "the other project is untouched";
}

TEST_F(DataObjectTestMediator, ClearClipboardEndsTheCut) {
  Select({0});
  Mediator->Cut();
  Mediator->ClearClipboard();
  EXPECT_FALSE(Mediator->HasClipboardData());
  EXPECT_FALSE(Mediator->CutPending());
  EXPECT_FALSE(Mediator->IsMarkedCut(Lot(0)));
  Mediator->Paste();
  EXPECT_EQ(Lots().size(), 3u) << "nothing to paste";
}

// OK in the test form sends the project; the stand-in keeps it, and a fresh request shows it.
TEST_F(DataObjectTestMediator, TheSentProjectComesBackFromTheStandIn) {
  permission_test::TSignedInWorld world;
  // The project sent holds one added lot, the copy of Coils, and one changed lot, Sheets, now
  // open. The read-back checks both.
  Select({0});
  Mediator->Copy();
  Mediator->Paste();
  Select({1});
  Mediator->SetSelectionCanOpen(true);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *Project));
  EXPECT_EQ(world.RequestsOf("updatedataobject").size(), 1u);

  // The fresh project knows nothing but its id, so whatever the reader shows afterwards must have
  // come from the service.
  auto fresh = TQVProject::Create();
  fresh->GetInternalEventID().SetAsString("901");
  TMediatorQVDataObjectTest reader(*fresh, Desktop);
  reader.RefreshFromServer(*GQuarnelServer);
  TQVLotList& lots = reader.Lots();
  ASSERT_EQ(lots.Count(), 4);
  EXPECT_EQ(lots.GetItem(3).GetName().GetAsString(), "Coils");
  EXPECT_EQ(lots.GetItem(3).GetLotID().GetAsInteger(), 4);
  EXPECT_FALSE(lots.GetItem(3).GetInternalLotID().IsTemporaryID()) << "the service gave the new lot its id";
  EXPECT_TRUE(lots.GetItem(1).GetCanOpen().GetAsBoolean());
}

}  // namespace
