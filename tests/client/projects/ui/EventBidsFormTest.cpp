// The bid list driven as the main window's command drives it, against the stand-in's bid project
// 610: bids made, edited and deleted in the window reach the service only with Finish and are
// seen on reload; publishing saves first and round-trips the project's flag; a resealed project
// refuses its bid actions.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitEventBids.h"
#include "client/projects/ui/UnitFormAttendeeBids.h"
#include "client/projects/ui/UnitFormBidProperties.h"
#include "client/projects/ui/UnitFormExcelBidImport.h"
#include "client/projects/ui/UnitFormEventBids.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitStringGrid.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tests/TestFolders.h"

namespace {

using namespace permission_test;
using projects_test::ErrorOf;

// Gives the part of a message constant that the user sees, the text after the first '|'. Without a
// '|', find gives npos, npos + 1 wraps to 0 and the text comes back whole.
std::string Plain(const char* literal) {
  const std::string text = literal;
  return text.substr(text.find('|') + 1);
}

// Runs the bid list against a world whose user holds the rights the list asks for. Tests script
// the dialogs in advance, act through the form's handlers and then fetch the project again to see
// what the service kept.
class EventBidsForm : public ::testing::Test {
protected:
  void SetUp() override {
    // Sub-modules 0 and 5 define the list's rights 117, 118 and 618 too.
    std::string definitions = DefinitionsXml();
    for (const char* sub : {"0", "5"}) {
      // This text has to match the opening tag in DefinitionsXml() character for character. If it
      // does not, find returns npos and nothing is inserted.
      const std::string head = std::string("permissionsubmoduleid=\"") + sub + "\" name=\"Sub " + sub + "\">";
      std::string extra;
      for (int e = 10; e < 20; ++e)
        extra += "<qn:permission enum=\"" + IntToStr(e) + "\" name=\"X" + IntToStr(e) + "\"/>";
      // The new rights go right behind the matched tag, and the search resumes one character past
      // the match. The same tag is therefore not found twice, while a further sub-module with the
      // same head gets the rights too.
      for (size_t at = definitions.find(head); at != std::string::npos; at = definitions.find(head, at + 1))
        definitions.insert(at + head.size(), extra);
    }
    SaveDataFile(definitions, GDataFolder + "permissions.ini");
    // The signed-in user holds every project and subdomain right; bidders may bid (1205).
    World.Service->SetAnswer("permissionroles",
                             RolesXml({{1, 0, 0, {{0, 0xFFFFFFFFu}, {5, 0xFFFFFFFFu}}}, {11, 1, 1, {{11, Bits({4})}}}}));
    World.Service->SetAnswer("permissions", PermissionsXml(7, 0, 1, 42));
  }
  void TearDown() override {
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  // The project as the main window's command asks for it.
  TXMLNode Project() {
    // The request starts from a node with little more than the id. The event type has to be there
    // as well, because RequestEventForBids decides by it whether to ask the service at all.
    const TXMLNode node = LoadXML("<qn:event " + std::string(QnNamespaceDeclaration) + " internaleventid=\"610\" eventtype=\"0\"/>");
    const TXMLNode event = RequestEventForBids(*GQuarnelServer, node);
    EnsureQnSelection(event);
    // Qualified bidders, as the bid dialog offers its lots to.
    // The sample's bidders (role 7) take this world's bidder role; the buyer keeps his own.
    for (const TXMLNode& attendee : event.SelectNodes("qn:attendees/qn:attendee[qn:permissions/@permissionroleid = '7']")) {
      // The old permissions node is removed before the new one is appended, so role 7 does not
      // remain beside role 11.
      attendee.RemoveChild(attendee.SelectSingleNode("qn:permissions"));
      attendee.SetAttribute("isenabled", "1");
      AppendNodeCopy(LoadXML(PermissionsXml(610, 1, 11, StrToIntDef(attendee.GetAttribute("userid"), 0))), attendee);
    }
    return event;
  }
  // The condition is placed as it stands inside the bid's XPath predicate, so it may combine
  // attributes with "and". No match gives a node that tests as false, which is how the tests check
  // that a bid is absent. The node must come from Project(), which has set up the qn: prefix.
  TXMLNode StoredBid(const TXMLNode& event, const std::string& condition) {
    return SelectNode(event, "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[" + condition + "]");
  }
  // Sets the entry and calls the change handler, so that the dependent controls follow. A missing
  // text ends only this function, not the script that called it.
  static void Choose(TComboBox* box, const std::string& text) {
    const int index = box->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << text;
    box->SetItemIndex(index);
    if (box->OnChange) box->OnChange(box);
  }
  // Finds a row by lot and company, or gives -1. Indexes move when bids are added, deleted or
  // sorted, so callers look a row up again after such a step. If a company has several rows for a
  // lot, the first one is returned.
  static int RowOf(TFormEventBids& form, const std::string& caption, const std::string& company) {
    for (int i = 0; i < form.ListView->ItemCount(); ++i) {
      TListItem* item = form.ListView->Items(i);
      if (item->Caption() == caption && item->SubItem(0) == company) return i;
    }
    return -1;
  }
  // Selects exactly one row and refreshes the actions, whose enabled state depends on the
  // selection. With -1 from RowOf no row matches, so the list ends up with nothing selected.
  static void SelectOnly(TFormEventBids& form, int row) {
    for (int i = 0; i < form.ListView->ItemCount(); ++i) form.ListView->Items(i)->SetSelected(i == row);
    form.UpdateActions();
  }
  // The bid dialog's script: bidder, lot (when given) and amount, then Finish.
  void ExpectBidDialog(const std::string& bidder, const std::string& lot, double amount) {
    // The values are captured by copy, because the script runs when the dialog opens and this
    // function has returned by then. The bidder is chosen before the lot, as the choice of bidder
    // fills the lot list. An empty name leaves the dialog's own choice alone, which is what
    // editing an existing bid needs.
    Prompt.ExpectModal("TFormBidProperties", [bidder, lot, amount](IModalForm& modal) {
      auto& dialog = dynamic_cast<TFormBidProperties&>(modal);
      if (!bidder.empty()) Choose(dialog.ComboBoxBidder, bidder);
      if (!lot.empty()) Choose(dialog.ComboBoxLot, lot);
      dialog.EditBidAmount->SetValue(amount);
      dialog.ActionSubmitBid->Execute();
      return mrNone;
    });
  }

  TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  // Built from Prompt, so it must stay below it: it is then created after the prompt and destroyed
  // before it.
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(EventBidsForm, BidsMadeEditedAndDeletedReachTheServiceWithFinishAndAreSeenOnReload) {
  TFormEventBids form;
  Prompt.ExpectModal("TFormEventBids", [&](IModalForm&) -> TModalResult {
    // ASSERT macros leave a function with a plain return, which a lambda returning TModalResult
    // does not allow. The checks therefore sit in an inner lambda without a result. A failed
    // ASSERT ends the inner one, and the outer one still returns its modal result.
    [&] {
    EXPECT_EQ(form.Caption(), "Bid Management");
    EXPECT_EQ(form.LabelTitle->text().toStdString(), "Project Bids");
    EXPECT_EQ(form.LabelDescriptionTitle->text().toStdString(), Plain(SDescriptionPreliminaryBid));
    EXPECT_EQ(form.ActionPreliminaryBids->Caption(), "&Preliminary Bids...");
    EXPECT_EQ(form.ListView->ItemCount(), 8) << "every bid but the Lumora lot's";
    EXPECT_EQ(form.ListView->Items(0)->Caption(), "Lot 1: Folding cartons");
    const int northwind = RowOf(form, "Lot 1: Folding cartons", "Northwind Packaging");
    ASSERT_GE(northwind, 0);
    EXPECT_EQ(form.ListView->Items(northwind)->SubItem(2), "$200.00");
    EXPECT_EQ(form.ListView->Items(RowOf(form, "Lot 3: Pallet wrap", "Northwind Packaging"))->SubItem(2), "10.00 EUR")
        << "5 at rate 2";
    EXPECT_TRUE(form.ActionCreateNewBid->Enabled());
    EXPECT_FALSE(form.ActionBidProperties->Enabled());
    EXPECT_FALSE(form.ActionUnsealBids->isVisible()) << "the bid project starts unsealed";
    EXPECT_TRUE(form.ActionUploadExcelBid->isVisible()) << "the project takes spreadsheet bids";

    // A new bid: the only selected row.
    ExpectBidDialog("Lakeside Films", "Lot 6: Labels", 42);
    // The dialog opens inside this call and is answered by the script queued just before it.
    form.ActionCreateNewBidExecute();
    ASSERT_EQ(form.ListView->ItemCount(), 9);
    const int added = RowOf(form, "Lot 6: Labels", "Lakeside Films");
    ASSERT_GE(added, 0);
    EXPECT_EQ(form.ListView->SelectedIndexes(), std::vector<int>{added});
    EXPECT_EQ(form.ListView->Items(added)->SubItem(2), "$42.00");
    // The new row is the last one, so the rows before it have not moved and the index in northwind
    // is still right for the edit below.
    EXPECT_EQ(added, form.ListView->ItemCount() - 1) << "sorted in by lot";

    // Editing Northwind's bid on lot 1.
    SelectOnly(form, northwind);
    ASSERT_TRUE(form.ActionBidProperties->Enabled());
    ExpectBidDialog("", "", 190);
    form.ActionBidPropertiesExecute();
    EXPECT_EQ(form.ListView->Items(RowOf(form, "Lot 1: Folding cartons", "Northwind Packaging"))->SubItem(2), "$190.00");

    // Deleting Credit Pack's bid, once cancelled, then confirmed.
    SelectOnly(form, RowOf(form, "Lot 1: Folding cartons", "Credit Pack Ltd."));
    // The two rounds separate the answer from the action: Cancel leaves 9 rows, OK leaves 8.
    Prompt.ExpectMessageDlg(Plain(SPromptDeleteBid), mrCancel);
    form.ActionDeleteBidExecute();
    EXPECT_EQ(form.ListView->ItemCount(), 9);
    Prompt.ExpectMessageDlg(Plain(SPromptDeleteBid), mrOk);
    form.ActionDeleteBidExecute();
    EXPECT_EQ(form.ListView->ItemCount(), 8);
    EXPECT_LT(RowOf(form, "Lot 1: Folding cartons", "Credit Pack Ltd."), 0);

    // Sorting by amount, then again for descending order.
    form.ListViewColumnClick(3);
    EXPECT_EQ(form.ListView->Items(0)->SubItem(2), "$0.00");
    form.ListViewColumnClick(3);
    EXPECT_EQ(form.ListView->Items(0)->SubItem(2), "$220.00");
    form.ListViewColumnClick(0);
    form.show();
    form.grab().save(QString::fromStdString(TestOutputPath("bidmgmt-window.png")));
    EXPECT_TRUE(World.RequestsOf("update").empty()) << "nothing is sent before Finish";
    form.ActionFinishExecute();
    }();
    // The result is left to Finish, which ran inside the script. Execute must report true below
    // although mrNone is returned here.
    return mrNone;
  });
  ASSERT_TRUE(form.Execute(Project().Xml()));
  // The window only gathers the changes. Sending them is the caller's step, so without this line
  // the reload below would show the old bids.
  PostEventBidChanges(*GQuarnelServer, form.GetChangesXML());

  const TXMLNode again = Project();
  const TXMLNode added = StoredBid(again, "@internallotid = '616'");
  ASSERT_TRUE(added);
  EXPECT_EQ(added.GetAttribute("eventattendeeid"), "73");
  EXPECT_EQ(added.GetAttribute("bidamount"), "42");
  // The bids that were there before have ids such as b1 and b7. An integer id therefore shows that
  // the service assigned it.
  EXPECT_TRUE(IsIntegerText(added.GetAttribute("bidid"))) << "the service numbered the new bid";
  // The mark belongs to the window's own bookkeeping of unsaved bids and must not end up in the
  // stored project.
  EXPECT_FALSE(added.HasAttribute("modified"));
  // Bid b1 is Northwind's on lot 1, edited from 200 to 190 above, and b7 is the one deleted from
  // Credit Pack.
  EXPECT_EQ(StoredBid(again, "@bidid = 'b1'").GetAttribute("bidamount"), "190");
  EXPECT_FALSE(StoredBid(again, "@bidid = 'b7'")) << "the deleted bid left the history";
  // The package lots got the package bids of the bidders on all of their lots.
  EXPECT_TRUE(StoredBid(again, "@internallotid = '617' and @eventattendeeid = '73'"));
  EXPECT_FALSE(StoredBid(again, "@internallotid = '617' and @eventattendeeid = '74'"));
  EXPECT_TRUE(StoredBid(again, "@internallotid = '614' and @eventattendeeid = '71'"));
}

// Publishing is tested with an unsaved bid in the list, since that is what makes the order matter:
// the service can only publish bids it already has.
TEST_F(EventBidsForm, PublishingSavesFirstAndRoundTripsTheProjectsFlag) {
  TFormEventBids form;
  Prompt.ExpectModal("TFormEventBids", [&](IModalForm&) -> TModalResult {
    [&] {
    EXPECT_EQ(form.ActionPublishBids->Caption(), "Publis&h Bids");
    ExpectBidDialog("Harbor Box Co.", "Lot 6: Labels", 30);
    form.ActionCreateNewBidExecute();
    ASSERT_GE(RowOf(form, "Lot 6: Labels", "Harbor Box Co."), 0);

    Prompt.ExpectMessageDlg(Plain(SPromptBeforePublishBids), mrCancel);
    form.ActionPublishBidsExecute();
    // Cancel holds back the pending bid too, not just the publishing.
    EXPECT_TRUE(World.RequestsOf("update").empty()) << "Cancel sends nothing";

    Prompt.ExpectMessageDlg(Plain(SPromptBeforePublishBids), mrOk);
    Prompt.ExpectMessageDlg(Plain(SPromptAfterPublish), mrOk);
    form.ActionPublishBidsExecute();
    const std::vector<std::string> updates = World.RequestsOf("update");
    // One click gives two requests, the changes first and the publishing second. The cancelled
    // attempt added none, so the indexes below start with this click.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_NE(updates[0].find("bidhistory"), std::string::npos) << "the changes are saved first";
    EXPECT_NE(updates[1].find("publishbids"), std::string::npos);
    EXPECT_EQ(GetAttribute(form.Bids().EventNode(), "havebidspublished"), "1") << "the project was fetched again";
    EXPECT_EQ(form.ActionPublishBids->Caption(), "Unpublis&h Bids");
    const int saved = RowOf(form, "Lot 6: Labels", "Harbor Box Co.");
    ASSERT_GE(saved, 0) << "the saved bid came back from the service";
    // The row colour separates the two states: 0xEEFFEE marks an unpublished bid, so a published
    // one must have another colour.
    EXPECT_NE(form.RowColor(saved), 0xEEFFEE);
    // The project was loaded again after the save, so no bid may still count as unsaved. Otherwise
    // it would be sent a second time with the next save.
    EXPECT_EQ(form.Bids().EventNode().SelectNodes("//qn:bid[@modified]").Count(), 0);

    Prompt.ExpectMessageDlg(Plain(SPromptBeforeUnpublishBids), mrOk);
    Prompt.ExpectMessageDlg(Plain(SPromptAfterUnpublish), mrOk);
    // The same action serves both directions. The project is now published, so this click asks the
    // other question and takes the flag back.
    form.ActionPublishBidsExecute();
    EXPECT_EQ(form.ActionPublishBids->Caption(), "Publis&h Bids");
    EXPECT_EQ(form.RowColor(RowOf(form, "Lot 6: Labels", "Harbor Box Co.")), 0xEEFFEE)
        << "an unpublished bid is drawn on light green";
    form.show();
    form.grab().save(QString::fromStdString(TestOutputPath("bidmgmt-unpublished.png")));
    }();
    return mrCancel;
  });
  // Cancel makes Execute report false, but publishing had already saved the new bid. The reload
  // below therefore still finds it on lot 616, with the flag back at 0.
  EXPECT_FALSE(form.Execute(Project().Xml()));
  const TXMLNode again = Project();
  EXPECT_EQ(again.GetAttribute("havebidspublished"), "0");
  EXPECT_EQ(StoredBid(again, "@internallotid = '616'").GetAttribute("ispublished"), "0");
  EXPECT_EQ(StoredBid(again, "@bidid = 'b1'").GetAttribute("ispublished"), "0");
}

TEST_F(EventBidsForm, AResealedProjectRefusesItsBidActionsUntilUnsealed) {
  TFormEventBids form;
  // Load fills the window without running it as a dialog, so this test needs no modal script and
  // can call the handlers directly.
  form.Load(Project().Xml());
  ASSERT_TRUE(form.ActionResealBids->isVisible()) << "the subdomain seals projects";
  Prompt.ExpectMessageDlg(Plain(SPromptReseal), mrOk);
  form.ActionResealBidsExecute();
  EXPECT_TRUE(form.ActionUnsealBids->isVisible());
  EXPECT_FALSE(form.ActionResealBids->isVisible());
  // Sealing hides the amounts in the rows, while the rows themselves stay in the list.
  for (int i = 0; i < form.ListView->ItemCount(); ++i) EXPECT_EQ(form.ListView->Items(i)->SubItem(2), "--- sealed ---");

  // The state is the service's: a new window sees the project sealed.
  TFormEventBids again;
  again.Load(Project().Xml());
  EXPECT_TRUE(again.Bids().IsSealed());
  // Spreadsheet bids are switched on so that the seal is the reason left for refusing the upload
  // case below.
  again.Bids().EventNode().SetAttribute("allowexcelbids", "1");
  // A bid is selected so that the properties case is not turned down for want of a row.
  SelectOnly(again, 0);
  struct TCase {
    void (TFormEventBids::*Run)();
    const char* Message;
  } cases[] = {
      {&TFormEventBids::ActionCreateNewBidExecute, SErrorCannotCreateBidsWhileSealed},
      {&TFormEventBids::ActionBidPropertiesExecute, SErrorCannotEditBidsWhileSealed},
      {&TFormEventBids::ActionPreliminaryBidsExecute, SErrorCannotEditPreliminaryBidsWhileSealed},
      {&TFormEventBids::ActionUploadExcelBidExecute, SErrorCannotSubmitExcelBidsWhileSealed},
      {&TFormEventBids::ActionPublishBidsExecute, SErrorCannotPublishBidsWhileSealed},
  };
  // The handlers are called straight through the member pointers, whatever state their actions are
  // in, so the refusal has to come from the handler itself. No prompt is queued, so a handler that
  // asked before refusing would be caught in TearDown.
  for (const TCase& c : cases) EXPECT_EQ(ErrorOf([&] { (again.*c.Run)(); }), Plain(c.Message));

  Prompt.ExpectMessageDlg(Plain(SPromptUnseal), mrOk);
  again.ActionUnsealBidsExecute();
  EXPECT_FALSE(again.Bids().IsSealed());
  EXPECT_EQ(again.ListView->Items(0)->SubItem(2), "$200.00");
  // A third window on a newly fetched project shows that the unsealing reached the service and is
  // not just the state of the window that did it.
  TFormEventBids third;
  third.Load(Project().Xml());
  EXPECT_FALSE(third.Bids().IsSealed());
}

TEST_F(EventBidsForm, WithoutTheRightsEveryBidActionIsRefused) {
  // Replaces the answer from SetUp with the same role holding no rights. It has to come before the
  // form loads, so that the window starts out without them.
  World.Service->SetAnswer("permissionroles", RolesXml({{1, 0, 0, {{0, 0}, {5, 0}}}}));
  TFormEventBids form;
  form.Load(Project().Xml());
  SelectOnly(form, 0);
  struct TCase {
    void (TFormEventBids::*Run)();
    const char* Message;
  } cases[] = {
      {&TFormEventBids::ActionCreateNewBidExecute, SErrorNotAuthorizedToCreateBids},
      {&TFormEventBids::ActionBidPropertiesExecute, SErrorNotAuthorizedToEditBids},
      {&TFormEventBids::ActionDeleteBidExecute, SErrorNotAuthorizedToDeleteBids},
      {&TFormEventBids::ActionPublishBidsExecute, SErrorNotAuthorizedToPublishBids},
      {&TFormEventBids::ActionUnsealBidsExecute, SErrorNotAuthorizedToUnseal},
      {&TFormEventBids::ActionResealBidsExecute, SErrorNotAuthorizedToReseal},
  };
  // As in the sealed case, the handlers are called directly. Each one must refuse with its own
  // message, so a right checked in the wrong place shows up as a wrong text.
  for (const TCase& c : cases) EXPECT_EQ(ErrorOf([&] { (form.*c.Run)(); }), Plain(c.Message));
  EXPECT_EQ(form.ListView->ItemCount(), 8) << "nothing changed";
}

TEST_F(EventBidsForm, PreliminaryBidsTypedInTheGridJoinTheList) {
  TFormEventBids form;
  form.Load(Project().Xml());
  ASSERT_TRUE(form.ActionPreliminaryBids->Enabled());
  // This script uses EXPECT only, because it returns a value and has no inner lambda for ASSERT.
  // It keeps going after a failed check.
  Prompt.ExpectModal("TFormAttendeeBids", [](IModalForm& modal) -> TModalResult {
    auto& grid = dynamic_cast<TFormAttendeeBids&>(modal);
    const int index = grid.ComboBoxAttendee->findText("Lakeside Films");
    EXPECT_GE(index, 0);
    grid.ComboBoxAttendee->SetItemIndex(index);
    grid.ComboBoxAttendee->OnChange(grid.ComboBoxAttendee);
    int labels = -1;
    // Row 0 holds the headings, so the search starts at 1. If no row names the lot, labels stays
    // -1 and the check below fails.
    for (int row = 1; row < grid.Grid->RowCount(); ++row)
      if (grid.Grid->CellText(0, row).find("Labels") != std::string::npos) labels = row;
    EXPECT_GT(labels, 0);
    grid.Grid->SetCell(2, labels);
    for (char ch : std::string("55")) {
      // The target is looked up again for each key, because the first one may open an editor in
      // the cell. With no editor the key goes to the grid, and once there is one the next key goes
      // to it, which gives 55 and not 5.
      QWidget* target = grid.Grid->indexWidget(grid.Grid->currentIndex());
      QKeyEvent press(QEvent::KeyPress, QChar(ch).unicode(), Qt::NoModifier, QString(QChar(ch)));
      QApplication::sendEvent(target ? target : grid.Grid, &press);
    }
    // Leaving the cell hands the typed amount over to the grid. The target row is 1, or 2 if the
    // lot itself is in row 1, so the move always goes to a different cell.
    grid.Grid->SetCell(2, labels == 1 ? 2 : 1);
    grid.ActionFinish->Execute();
    return mrNone;
  });
  form.ActionPreliminaryBidsExecute();
  const int row = RowOf(form, "Lot 6: Labels", "Lakeside Films");
  ASSERT_GE(row, 0) << "the grid's bid is listed";
  EXPECT_EQ(form.ListView->Items(row)->SubItem(2), "$55.00");
  const TXMLNode changes = LoadXML(form.GetChangesXML());
  EnsureQnSelection(changes);
  // Lot 616 and attendee 73 are the ids behind the two names chosen in the grid. The bid is
  // checked in the changes because nothing has been posted in this test.
  EXPECT_TRUE(SelectNode(changes, "qn:bid[@internallotid = '616'][@eventattendeeid = '73']"));
}

TEST_F(EventBidsForm, SpreadsheetBidsAreTakenInAndTheWorkbooksGoUpOnFinish) {
  // Lot 1 (C4) repeats Northwind's latest bid, lot 6 (C8) is new.
  const std::string file = (sheettest::ScratchFolder() / "bidmgmt-upload.xlsx").string();
  TSheetWorkbook book;
  book.Sheet(0).SetName("Bids");
  // Column and row count from 0 here, so (2, 3) is cell C4 and (2, 7) is C8.
  book.Sheet(0).SetNumber(2, 3, 200);
  book.Sheet(0).SetNumber(2, 7, 33);
  book.SaveToFile(file);
  // Queues the script for one import dialog. nothingNew is captured by copy because it is a
  // parameter, gone by the time the dialog opens. The file name lives in the test itself and can
  // be taken by reference.
  const auto expectImport = [&](bool nothingNew) {
    Prompt.ExpectModal("TFormExcelBidImport", [&, nothingNew](IModalForm& modal) -> TModalResult {
      auto& import = dynamic_cast<TFormExcelBidImport&>(modal);
      // Queued before the click, since the button asks for the file while the click is being
      // handled.
      Prompt.ExpectFileName(file);
      import.ButtonExcelFile->click();
      // Entries name the company and the user.
      const int index = import.ComboBoxBidder->findText("Northwind Packaging", Qt::MatchStartsWith);
      EXPECT_GE(index, 0);
      import.ComboBoxBidder->setCurrentIndex(index);
      import.ComboBoxBidderChange();
      import.ActionList->UpdateActions();
      EXPECT_TRUE(import.ActionFinish->Enabled());
      import.ActionFinish->Execute();
      // Queued only after Finish has run, because the message is asked by the upload action once
      // the import dialog has returned.
      if (nothingNew) Prompt.ExpectMessageDlg(Plain(SMessageImportNoBids), mrOk);
      return mrNone;
    });
  };
  const TXMLNode event = Project();
  event.SetAttribute("allowexcelbids", "1");
  TFormEventBids form;
  Prompt.ExpectModal("TFormEventBids", [&](IModalForm&) -> TModalResult {
    [&] {
      ASSERT_TRUE(form.ActionUploadExcelBid->isVisible());
      expectImport(false);
      form.ActionUploadExcelBidExecute();
      const int row = RowOf(form, "Lot 6: Labels", "Northwind Packaging");
      ASSERT_GE(row, 0);
      EXPECT_EQ(form.ListView->Items(row)->SubItem(2), "$33.00");
      // Eight bids at the start plus the one on lot 6 make 9. The 200 in C4 equals Northwind's
      // latest bid on lot 1 and is not taken as a new one.
      EXPECT_EQ(form.ListView->ItemCount(), 9) << "the repeated amount on lot 1 adds no bid";
      // The same workbook again holds nothing new: said so, and kept for Finish all the same.
      expectImport(true);
      form.ActionUploadExcelBidExecute();
      // Two imports have been made by now, and the second one has to use the map fetched for the
      // first.
      EXPECT_EQ(World.RequestsOf("excelbidcells").size(), 1u) << "the cell map is fetched once";
      EXPECT_TRUE(World.RequestsOf("submitbids").empty()) << "nothing goes up before Finish";
      form.ActionFinishExecute();
    }();
    return mrNone;
  });
  ASSERT_TRUE(form.Execute(event.Xml()));
  // The workbooks are counted before PostEventBidChanges is called, so it is the window's Finish
  // that sends them. Two are expected, since the second import adds a workbook even though it
  // added no bid.
  const std::vector<std::string> uploads = World.RequestsOf("submitbids");
  ASSERT_EQ(uploads.size(), 2u);
  for (const std::string& upload : uploads) EXPECT_EQ(GetAttribute(LoadXML(upload), "isbidmanagement"), "true");
  // The bid read from the workbook travels with the other changes, apart from the upload of the
  // workbook itself.
  PostEventBidChanges(*GQuarnelServer, form.GetChangesXML());
  const TXMLNode stored = StoredBid(Project(), "@internallotid = '616' and @eventattendeeid = '71'");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored.GetAttribute("bidamount"), "33");
}

// Event type 9 is turned down on the strength of the node passed in. The empty request log shows
// that the check comes before anything is sent, so the refusal costs no round trip.
TEST_F(EventBidsForm, ADutchProjectIsRefusedBeforeAnyRequest) {
  const TXMLNode dutch = LoadXML("<qn:event " + std::string(QnNamespaceDeclaration) + " internaleventid=\"610\" eventtype=\"9\"/>");
  EXPECT_EQ(ErrorOf([&] { RequestEventForBids(*GQuarnelServer, dutch); }), Plain(SLiveEventBidsNotAvailable));
  EXPECT_TRUE(World.RequestsOf("event").empty());
}

}  // namespace
