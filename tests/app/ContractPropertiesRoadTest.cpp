// The contract properties road as the sample buyer walks it in the composed program over the
// stand-in's sample data: "&New Contract..." opens "Contract Properties" with the buyer as owner;
// the type, name and description are filled in, Atlas Freight joins as a party through the
// company picker, a note is written in "Contract Note", Finish sends the contract and the grid
// shows it in My Contracts' Inbox; a second session finds the contract with its party and note.
// "&Edit Contract..." on a sample contract removes an attendee and adds a party, and a second
// session reads both changes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QThread>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/ui/UnitContractAttendeesGridHelper.h"
#include "client/contracts/ui/UnitFormQVContractPropertiesWizard.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesAttendees.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesGeneral.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesNotes.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "platform/http/HttpClient.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace {

// Drives the contract properties wizard through the real main window against an HTTPS local
// service, then opens the window a second time and reads the result back from that service. SetUp
// prepares the certificate, the service and its connection answer, and OpenContractTab builds on
// them, so a session begins with that call and ends with Close(). Modal windows are answered by
// callbacks queued in Prompt before the action that opens them is executed; Prompt.Done() then
// shows that the queued answers were used. The static helpers read the grid, work the company
// picker and look up contracts and parties for the checks.
constexpr const char* NewName = "Harbor Box Co. - pallet wrap 2027";

// Each road on a fresh stand-in over HTTPS with a certificate made for it; both sessions of a
// road reach the same store.
class ContractPropertiesRoad : public road_test::TRoad {
protected:
  // The order matters: the CA file has to be in place before a client connects, and the service
  // has to run before its host can be written into the connection answer.
  void SetUp() override {
    TRoad::SetUp();
    FCertificate = MakeTestCertificate();
    // The current CA file is read before it is replaced, so that TearDown can put the same one
    // back for tests that run later in the process.
    FCAFile = HttpCAFile();
    SetHttpCAFile(FCertificate.CertFile);
    TLocalServiceOptions options;
    options.CertFile = FCertificate.CertFile;
    options.KeyFile = FCertificate.KeyFile;
    Service = StartTestService(true, options);
    TXMLNode answer =
        LoadXML(road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(Service->Host(), "Local", "SSL")));
    // contract_road::AnswerConnectionAsAdministrator sets the same attribute value to make the
    // buyer an administrator; here the connection itself is saved with "SSL".
    answer.SetAttribute("permissionusertypeid", "0");
    Service->SetAnswer("connection", answer.Xml());
  }
  // Undoes SetUp from the client inwards: the base road ends first, then the service stops, and
  // the certificate folder goes last, when neither the service nor the CA setting refers to it.
  void TearDown() override {
    TRoad::TearDown();
    Service.reset();
    SetHttpCAFile(FCAFile);
    std::filesystem::remove_all(FCertificate.Folder);
  }

  // Selects the first connection under the tree's root and then the contract tab. The frame
  // belongs to the window, so the returned reference is good for the current session and has to be
  // fetched again after Close().
  TFrameContractManagement& OpenContractTab() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Contract Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameContractManagement*>(Window->ContractManagementFrame());
    // ASSERT_* needs a function that returns void, so a missing frame is thrown instead;
    // GoogleTest reports the exception as a failure of the running test.
    if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
    // Refreshes the enabled states, which the tests read from the actions directly after this
    // call.
    tab->UpdateActions();
    return *tab;
  }

  // Gives the names in row order and leaves out rows the grid hides, so a contract that is loaded
  // but filtered away does not count as shown.
  static std::vector<std::string> GridNames(TFrameContractManagement& tab) {
    TContractGridModel& grid = tab.FrameContractGrid->Model();
    std::vector<std::string> names;
    for (int row = 0; row < grid.RowCount(); ++row)
      if (grid.RowVisible(row)) names.push_back(grid.Cell(grid.ColumnByTag(cgcName), row));
    return names;
  }

  // The picker's companies chosen by name and its OK clicked, as the user does.
  static TModalResult PickCompanies(IModalForm& modal, const std::vector<std::string>& names) {
    // The cast to a reference throws std::bad_cast when another window was opened, so a wrong
    // modal cannot be mistaken for the picker.
    TFrameCompaniesAndUsers& frame = *dynamic_cast<TFormCompaniesAndUsers&>(modal).Frame;
    auto* list = frame.ListViewCompanies;
    list->selectionModel()->clearSelection();
    for (const std::string& name : names) {
      // Stays -1 when no row carries the name. Placeholder rows are tested first, so RowXml is
      // asked just for rows that hold a company; with duplicate names the last one wins.
      int row = -1;
      for (int i = 0; i < frame.Rows().Count(); ++i)
        if (!frame.Rows().IsPlaceholder(i) && frame.Rows().RowXml(i).GetAttribute("name") == name) row = i;
      EXPECT_GE(row, 0) << name;
      // EXPECT_GE records the failure but goes on, so the picker is cancelled here before
      // index(-1, 0) could be selected.
      if (row < 0) return mrCancel;
      // Select adds to what is already chosen, so several names build up one selection; that is
      // why the selection was cleared before the loop.
      list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QCoreApplication::processEvents();
    frame.window()->show();
    for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
    // The OK rule's update queues the load of the selection, which the loop runs before a click.
    TActionList::UpdateShownLists();
    QCoreApplication::processEvents();
    // The second update comes after the queued load has run, so the enabled state read next
    // reflects the chosen companies.
    TActionList::UpdateShownLists();
    // Clicking a disabled button does nothing in Qt. Without this check the callback would answer
    // mrOk although the picker had accepted nothing.
    if (!frame.ButtonOK->isEnabled()) return mrCancel;
    frame.ButtonOK->click();
    return mrOk;
  }

  // Under ROAD_SCREENSHOTS the window is shown at its size and saved there.
  static void Shot(QWidget& window, const std::string& name) {
    const char* folder = std::getenv("ROAD_SCREENSHOTS");
    if (!folder) return;
    window.show();
    // Ten rounds of 50 ms give the window about half a second to lay out and paint before it is
    // grabbed.
    for (int i = 0; i < 10; ++i) {
      QApplication::processEvents();
      QThread::msleep(50);
    }
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name));
  }

  // A party marked as deleted is passed over, so null means "absent or removed". The pointer leads
  // into the contract's own list and must not outlive it.
  static TQVContractParty* PartyNamed(TQVContract& contract, const std::string& name) {
    TQVContractPartyList& parties = contract.GetParties().GetList();
    for (int i = 0; i < parties.Count(); ++i)
      if (parties.GetItem(i).GetName().GetAsString() == name && !parties.GetItem(i).GetIsDeleted().GetAsBoolean())
        return &parties.GetItem(i);
    return nullptr;
  }

  // The contract of that name in the grid's list, fetched in full.
  std::unique_ptr<TLocalService> Service;
  TTestCertificate FCertificate;
  // Holds the CA file that was set before the test, from SetUp until TearDown.
  std::string FCAFile;

  // Takes the first contract with the name and requests its full data in place, because the checks
  // read parties and notes as well as the name. A null list or an unknown name gives null. The
  // pointer refers to an entry of the grid's list.
  static TQVContract* ListedContract(TFrameContractManagement& tab, const std::string& name) {
    TQVContractList* list = tab.FrameContractGrid->Model().ContractList();
    for (int i = 0; list && i < list->Count(); ++i)
      if (list->GetItem(i).GetName().GetAsString() == name) {
        RequestDataObject(*GQuarnelServer, list->GetItem(i));
        return &list->GetItem(i);
      }
    return nullptr;
  }
};

// The inner braces hold the first session, so its frame reference goes out of scope once the
// window is closed and the second session cannot use it by mistake.
TEST_F(ContractPropertiesRoad, ANewContractIsSentWithItsPartyAndNoteAndSeenInTheNextSession) {
  {
    TFrameContractManagement& tab = OpenContractTab();
    ASSERT_TRUE(tab.ActionNewContract->Enabled()) << "the buyer may create contracts";
    // This callback runs later, inside ActionNewContract->Execute(). It returns a value, so it
    // uses EXPECT_* with explicit returns where going on would be pointless.
    Prompt.ExpectModal("TFormQVContractPropertiesWizard", [&](IModalForm& modal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVContractPropertiesWizard&>(modal);
      dialog.resize(1000, 680);
      EXPECT_EQ(dialog.windowTitle().toStdString(), "Contract Properties");
      TFrameQVContractPropertiesGeneral& general = *dialog.FrameGeneral;
      // findText gives -1 for an unknown caption, which would leave no type chosen; the type id
      // checked in the second session would then differ.
      general.ComboBoxContractType->setCurrentIndex(general.ComboBoxContractType->findText("Master services agreement"));
      general.EditContractName->setText(NewName);
      general.MemoContractDescription->setPlainText("Stretch and pallet wrap.\nRegion: Iberia.");
      Shot(dialog, "contract-properties-general.png");
      dialog.ActionNext->Execute();
      EXPECT_EQ(dialog.ActivePageIndex(), cppAttendees);

      // The buyer is the owner; Atlas Freight joins through the company picker.
      TFrameQVContractPropertiesAttendees& attendees = *dialog.FrameAttendees;
      EXPECT_EQ(attendees.Grid->topLevelItemCount(), 1);
      // The next line dereferences item 0, and the EXPECT_EQ above does not stop the callback.
      if (attendees.Grid->topLevelItemCount() != 1) return mrCancel;
      EXPECT_EQ(attendees.Grid->topLevelItem(0)->text(TContractAttendeesGridHelper::colPartyName).toStdString(), "Buyer Ltd");
      Prompt.ExpectModal("TFormCompaniesAndUsers",
                         [&](IModalForm& picker) { return PickCompanies(picker, {"Atlas Freight"}); });
      attendees.ActionAddParty->Execute();
      EXPECT_EQ(attendees.Grid->topLevelItemCount(), 2);
      EXPECT_EQ(attendees.Grid->topLevelItem(1)->text(TContractAttendeesGridHelper::colLocation).toStdString(), "External");
      Shot(dialog, "contract-properties-attendees.png");
      // Executes Next once for each step from the attendees page to the notes page. If a page
      // refuses to be left, the check after the loop finds a different active page.
      for (int page = cppAttendees; page < cppNotes; ++page) {
        dialog.ActionNext->Execute();
        if (dialog.ActivePageIndex() == cppFields) Shot(dialog, "contract-properties-fields.png");
        if (dialog.ActivePageIndex() == cppTriggers) Shot(dialog, "contract-properties-triggers.png");
        if (dialog.ActivePageIndex() == cppDocuments) Shot(dialog, "contract-properties-document.png");
      }
      EXPECT_EQ(dialog.ActivePageIndex(), cppNotes);

      Prompt.ExpectModal("TFormQVContractNoteEditor", [&](IModalForm& editorModal) -> TModalResult {
        auto& editor = dynamic_cast<TFormQVContractNoteEditor&>(editorModal);
        editor.MemoNotes->setPlainText("Kick-off agreed.\nLegal to review by Friday.");
        Shot(editor, "contract-note.png");
        editor.ActionFinish->Execute();
        // Returns the result the editor set itself when Finish ran, so a refused Finish is not
        // turned into an OK.
        return editor.ModalResult();
      });
      dialog.FrameNotes->ActionAddNote->Execute();
      EXPECT_NE(dialog.FrameNotes->ViewHtml().find("Legal to review by Friday."), std::string::npos);
      Shot(dialog, "contract-properties-notes.png");
      dialog.ActionFinish->Execute();
      return dialog.ModalResult();
    });
    tab.ActionNewContract->Execute();
    ASSERT_TRUE(Prompt.Done());
    // The user is a party: My Contracts' Inbox shows it, selected.
    EXPECT_EQ(tab.FrameTreeView->TreeView->Selected()->Text(), "Inbox");
    EXPECT_TRUE(tab.FrameTreeView->IsUnderMyContracts());
    const std::vector<std::string> names = GridNames(tab);
    EXPECT_NE(std::find(names.begin(), names.end(), NewName), names.end());
    TQVContract* selected = tab.FrameContractGrid->Model().SelectedContract();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->GetName().GetAsString(), NewName);
    EXPECT_FALSE(selected->IsNew()) << "the service gave it its id";
    Window->close();
    Close();
  }

  // A second session finds it with its party, owner and note.
  TFrameContractManagement& again = OpenContractTab();
  // The Inbox is selected explicitly here, since this session starts without the selection that
  // creating the contract made.
  ASSERT_TRUE(again.FrameTreeView->SelectMyContractsInbox());
  TQVContract* contract = ListedContract(again, NewName);
  ASSERT_NE(contract, nullptr);
  // The line break typed as "\n" in the memo comes back as "<br />"; the note below is stored in
  // the same way.
  EXPECT_EQ(contract->GetDescription().GetAsString(), "Stretch and pallet wrap.<br />Region: Iberia.");
  EXPECT_EQ(contract->GetContractTypeID().GetAsString(), "7101");
  ASSERT_NE(PartyNamed(*contract, "Atlas Freight"), nullptr);
  ASSERT_NE(contract->GetOwner(), nullptr);
  EXPECT_EQ(contract->GetOwner()->GetUserID().GetAsString(), "42");
  EXPECT_EQ(contract->GetOwner()->GetPermissions().GetPermissionRoleID().GetAsString(), "10");
  TQVContractNoteList& notes = contract->GetNotes().GetList();
  // Exactly one note also shows that Finish did not send it twice.
  ASSERT_EQ(notes.Count(), 1);
  EXPECT_EQ(notes.GetItem(0).GetNotes().GetAsString(), "Kick-off agreed.<br />Legal to review by Friday.");
  EXPECT_EQ(notes.GetItem(0).GetUserID().GetAsString(), "42");
}

TEST_F(ContractPropertiesRoad, EditingASampleContractsPartiesIsSeenInTheNextSession) {
  const std::string sample = "Credit Pack Ltd. - label printing 2026";
  {
    TFrameContractManagement& tab = OpenContractTab();
    ASSERT_TRUE(tab.FrameTreeView->SelectAllContractsInbox());
    // The contract is picked by id here and by name in the second session; the name check at the
    // start of the callback ties the two together.
    ASSERT_TRUE(tab.FrameContractGrid->SelectContract("7004", false));
    tab.UpdateActions();
    ASSERT_TRUE(tab.ActionEditContract->Enabled()) << "the buyer may edit every contract";
    Prompt.ExpectModal("TFormQVContractPropertiesWizard", [&](IModalForm& modal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVContractPropertiesWizard&>(modal);
      EXPECT_EQ(dialog.FrameGeneral->EditContractName->text().toStdString(), sample);
      dialog.ActionNext->Execute();
      TFrameQVContractPropertiesAttendees& attendees = *dialog.FrameAttendees;
      // Looked up in the wizard's own contract, which is the object the attendees grid shows, so
      // that SelectObject can find it. The pointer is not used after the removal.
      TQVContractPartyAttendee* removed = dialog.GetContract().FindAttendeeByUser("504", false);
      EXPECT_NE(removed, nullptr);
      if (!removed) return mrCancel;
      attendees.GridHelper().SelectObject(*removed);
      attendees.UpdateActions();
      EXPECT_TRUE(attendees.ActionRemove->Enabled());
      // The question is queued before the removal is executed, because the dialog is answered
      // during that call.
      Prompt.ExpectMessageDlg("Are you sure you want to remove the attendee \"Cal Credit\"?", mrOk);
      attendees.ActionRemove->Execute();
      Prompt.ExpectModal("TFormCompaniesAndUsers", [&](IModalForm& picker) { return PickCompanies(picker, {"Atlas Freight"}); });
      attendees.ActionAddParty->Execute();
      Shot(dialog, "contract-properties-edit-attendees.png");
      dialog.ActionFinish->Execute();
      return dialog.ModalResult();
    });
    tab.ActionEditContract->Execute();
    ASSERT_TRUE(Prompt.Done());
    Close();
  }
  TFrameContractManagement& again = OpenContractTab();
  ASSERT_TRUE(again.FrameTreeView->SelectAllContractsInbox());
  // Read from a newly fetched contract, so the checks see what the service stored and not what the
  // first window held in memory.
  TQVContract* contract = ListedContract(again, sample);
  ASSERT_NE(contract, nullptr);
  EXPECT_EQ(contract->FindAttendeeByUser("504", false), nullptr) << "the removed attendee is gone";
  EXPECT_NE(PartyNamed(*contract, "Atlas Freight"), nullptr);
  EXPECT_NE(PartyNamed(*contract, "Credit Pack Ltd."), nullptr) << "its party stays";
}

}  // namespace
