// The contract properties dialog offscreen against the stand-in: the read-only banner by state,
// area and unlock right; the tab protocol (a tab's message keeps its page, Back keeps the fields,
// a type change reloads the fields locked, an unlocked area stays unlocked on later tabs); Cancel
// leaving the caller's contract as it was; the parties tab's first owner; the note editor's line
// breaks and empty note; a note refused in a state that locks notes.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/contracts/UnitContractAttendeesEditing.h"
#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/ui/UnitContractAttendeesGridHelper.h"
#include "client/contracts/ui/UnitFormQVContractPropertiesWizard.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesAttendees.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesGeneral.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesNotes.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitFramePageControlTreeView.h"
#include "platform/browser/HeadlessBrowser.h"
#include "client/schemas/ui/UnitFrameQVSchemaInstancePropertyPanel.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitNextPropertyPanel.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "tests/TestPaths.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

// Shared fixture for the dialog tests. SetUp swaps process-wide settings (the XSL folder, the
// debug flag, the permissions cache if there is none yet, and the two hooks of the locked banner)
// and TearDown puts them back, so nothing set here leaks into the next test. Definitions and Types
// are fetched afresh for each test, and MayUnlock steers the unlock right.
class ContractPropertiesDialog : public TSuppliersServiceTest {
protected:
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    // The rights of the stand-in's users decide the contract roles the parties tab offers.
    StartWithRights();
    RegisterContractDataObjects();
    // The contract's document revisions, as the program's start-up registers them.
    RegisterContractDocumentDataObjects();
    // The old folder is kept before it is overwritten, because TearDown has nothing else to
    // restore it from.
    FXslRoot = GXslRootFolder;
    GXslRootFolder = test_paths::SourceDir() + "/xslroot/en/";
    FSavedDebugXml = GDebugXml;
    // The sheets under the source tree are plain text, which the debug setting allows for.
    GDebugXml = true;
    // A cache that already exists is used as it is. FOwnCache notes that this fixture made one, so
    // TearDown finalizes its own cache and leaves an existing one in place.
    if (!GQVPermissionsCache) {
      InitializeQVPermissionsCache();
      FOwnCache = true;
    }
    // The administration object is gone when SetUp ends, so the definitions and types the tests
    // work with are copied out of it.
    std::unique_ptr<TQVContractAdministration> administration = TQVContractAdministration::Create();
    RequestDataObject(*GQuarnelServer, *administration);
    Definitions = TQVSchemaFieldDefinitions::CreateCopy(administration->GetFieldDefinitions());
    Types = TQVContractTypes::CreateCopy(administration->GetContractTypes());
    // The signed-in user of the tests. The tests below look for the id 42 again as the owner of a
    // new contract and as the author of a new note.
    Me = TQVDataObjectFactory::CreateObjectFromXML<TQVUser>(
        "<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"42\" firstname=\"Tess\" lastname=\"Tester\" companyid=\"420\" "
        "companyname=\"Buyer Ltd\" permissionusertypeid=\"0\"/>",
        true);
    // Both accessors give the stored std::function itself, so assigning to the call's result
    // replaces the hook. The old functions have to be read first.
    FSavedUser = TFrameQVContractPropertiesLocked::CurrentUser();
    FSavedUnlock = TFrameQVContractPropertiesLocked::HasUnlockPermission();
    TFrameQVContractPropertiesLocked::CurrentUser() = [this]() -> TQVUser& { return *Me; };
    // The lambda reads MayUnlock at each call, not now, so a test can change the right after SetUp
    // and even between two cases.
    TFrameQVContractPropertiesLocked::HasUnlockPermission() = [this] { return MayUnlock; };
  }
  void TearDown() override {
    // Both replacement hooks capture this fixture, so they must be gone before it is destroyed.
    // Left in place, the next call would reach through a dangling pointer.
    TFrameQVContractPropertiesLocked::CurrentUser() = FSavedUser;
    TFrameQVContractPropertiesLocked::HasUnlockPermission() = FSavedUnlock;
    if (FOwnCache) FinalizeQVPermissionsCache();
    GXslRootFolder = FXslRoot;
    GDebugXml = FSavedDebugXml;
    TSuppliersServiceTest::TearDown();
  }

  // Builds a fresh dialog that the caller owns. The factory hands it a HeadlessBrowser wherever it
  // needs a browser, so the HTML pages can be read without a window on screen.
  std::unique_ptr<TFormQVContractPropertiesWizard> Dialog() {
    return std::make_unique<TFormQVContractPropertiesWizard>(nullptr,
                                                             [](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  }
  // Loads a contract by setting its ID on an empty object and then requesting that object, so the
  // ID has to be in place before the request.
  std::unique_ptr<TQVContract> SampleContract(const std::string& id) {
    std::unique_ptr<TQVContract> contract = TQVContract::Create();
    contract->GetContractID().SetAsString(id);
    RequestDataObject(*GQuarnelServer, *contract);
    return contract;
  }
  // Runs the call and returns the text of the exception it throws, or an empty string when it
  // returns normally. Comparing with "" therefore checks that nothing was thrown. Something not
  // derived from std::exception passes through to the test.
  static std::string ErrorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const std::exception& error) {
      return error.what();
    }
    return {};
  }
  // Picks a type by its displayed name, which makes the combo box signal the change to the dialog.
  // findText gives -1 for an unknown name; the assertion then leaves this helper but not the
  // calling test, which runs on with the old selection.
  static void SelectType(TFrameQVContractPropertiesGeneral& general, const std::string& name) {
    const int index = general.ComboBoxContractType->findText(QString::fromStdString(name));
    ASSERT_GE(index, 0) << name;
    general.ComboBoxContractType->setCurrentIndex(index);
  }

  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVContractTypes> Types;
  // The CurrentUser hook returns a reference to this object, so it must live until TearDown has
  // put the old hook back.
  std::unique_ptr<TQVUser> Me;
  // Off unless a test turns it on. It should be set before the banner or dialog under test is
  // built, since they ask the hook for it.
  bool MayUnlock = false;

private:
  std::string FXslRoot;
  bool FSavedDebugXml = false;
  bool FOwnCache = false;
  std::function<TQVUser&()> FSavedUser;
  std::function<bool()> FSavedUnlock;
};

TEST_F(ContractPropertiesDialog, TheBannerSaysWhyAnAreaIsReadOnlyAndOffersUnlockWithTheRight) {
  const std::string approval = "This information cannot be edited while the contract is in its current state (Approval).";
  // Each row gives the area, the unlock right, whether the banner shows and whether its unlock
  // button shows. For this state, areas 0, 2, 4 and 6 expect a banner and 1, 3, 5 and 7 do not.
  // The two rows for area 0 differ only in the right: {0, false, true, false} has a banner without
  // the button, {0, true, true, true} has both.
  struct TCase {
    int Area;
    bool MayUnlock;
    bool Shown;
    bool UnlockShown;
  } cases[] = {
      {0, false, true, false}, {0, true, true, true},   {1, true, false, false}, {2, false, true, false},
      {3, true, false, false}, {4, true, true, true},   {5, true, false, false}, {6, true, true, true},
      {7, false, false, false},
  };
  // A sample contract in Approval.
  std::unique_ptr<TQVContract> contract = SampleContract("7002");
  // The table and the texts below hold for state 2 alone, so the test stops here if the sample
  // data has another state.
  ASSERT_EQ(contract->GetContractStateID().GetState(), 2);
  for (const TCase& c : cases) {
    SCOPED_TRACE("area " + std::to_string(c.Area) + (c.MayUnlock ? " with 312" : ""));
    MayUnlock = c.MayUnlock;
    TFrameQVContractPropertiesLocked banner;
    banner.SetLocked(true);
    banner.Bind(*contract, c.Area);
    // isHidden reports the widget's own flag. isVisible would also depend on every ancestor being
    // visible, which is not what the buttons are tested for.
    EXPECT_EQ(!banner.isHidden(), c.Shown);
    if (c.Shown) EXPECT_EQ(!banner.ButtonUnlock->isHidden(), c.UnlockShown);
    EXPECT_TRUE(banner.ButtonLock->isHidden());
    EXPECT_EQ(banner.IsEditable(), !c.Shown);
    // Without a banner there is no text to compare and no lock to lift; a row without the right
    // stops further down, before the click on the unlock button.
    if (!c.Shown) continue;
    EXPECT_EQ(banner.LabelLocked->text().toStdString(), approval);
    EXPECT_EQ(ErrorOf([&] { banner.CheckEditable(); }), "This feature cannot be edited in its current state (Approval)");
    if (!c.MayUnlock) continue;
    // The flag starts as the opposite of the value expected, so a callback that is not called
    // fails the check. Unlocking must turn it to false, and locking again must turn it back to
    // true.
    bool told = true;
    banner.OnLockChanged = [&](TFrameQVContractPropertiesLocked*, bool locked) { told = locked; };
    banner.ButtonUnlock->click();
    EXPECT_FALSE(told);
    EXPECT_EQ(banner.LabelLocked->text().toStdString(), "You have unlocked this area of the contract for editing.");
    EXPECT_FALSE(banner.ButtonLock->isHidden());
    EXPECT_TRUE(banner.ButtonUnlock->isHidden());
    EXPECT_TRUE(banner.IsEditable());
    EXPECT_EQ(ErrorOf([&] { banner.CheckEditable(); }), "");
    banner.ButtonLock->click();
    EXPECT_TRUE(told);
    EXPECT_FALSE(banner.IsEditable());
  }
}

TEST_F(ContractPropertiesDialog, ANewContractWalksThePagesWithEachTabsMessageKeepingItsPage) {
  std::unique_ptr<TFormQVContractPropertiesWizard> dialog = Dialog();
  // A null contract asks the dialog to start a new one, which the test then reaches through
  // GetContract().
  dialog->Prepare(nullptr, *Types, *Definitions);
  TFrameQVContractPropertiesGeneral& general = *dialog->FrameGeneral;
  EXPECT_EQ(dialog->ActivePageIndex(), cppGeneral);
  EXPECT_FALSE(dialog->ActionBack->Enabled());
  EXPECT_TRUE(dialog->ActionNext->Enabled());
  // The page list: required pages drawn in maroon, every page incomplete for a new contract.
  for (int i = 0; i < ContractPropertiesPageCount; ++i) {
    TTreeNode* node = dialog->FrameTreeView->NodeOfPage(dialog->Sheet(i));
    ASSERT_NE(node, nullptr);
    // Two booleans are compared, so the check fails for a required page that is not maroon and
    // equally for an optional page that is.
    EXPECT_EQ(node->foreground(0).color() == QColor(128, 0, 0), TFormQVContractPropertiesWizard::PageRequired(i)) << i;
  }
  EXPECT_EQ(dialog->FrameTreeView->NodeOfPage(dialog->Sheet(cppFields))->StateIndex(),
            TFramePageControlTreeView::StateIncompletePage);
  // The user's company is the first party, the user its owner.
  TQVContractPartyAttendee* owner = dialog->GetContract().GetOwner();
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->GetUserID().GetAsString(), "42");

  // The checks run in order: with name and type both missing the name is reported, and the type
  // comes up only once a name is there. Each failure throws before the page changes.
  EXPECT_EQ(ErrorOf([&] { dialog->ActionNextExecute(); }), "Please enter a contract name.");
  EXPECT_EQ(dialog->ActivePageIndex(), cppGeneral);
  general.EditContractName->setText("Pallets 2027");
  EXPECT_EQ(ErrorOf([&] { dialog->ActionNextExecute(); }), "Please enter a contract type.");
  SelectType(general, "Master services agreement");
  general.MemoContractDescription->setPlainText("Line one\nLine two\nLine three");
  dialog->ActionNextExecute();
  EXPECT_EQ(dialog->ActivePageIndex(), cppAttendees);
  // The memo's two newlines are stored as two break tags, because the description is kept as
  // markup and not as plain text.
  EXPECT_EQ(dialog->GetContract().GetDescription().GetAsString(), "Line one<br />Line two<br />Line three");
  // The combo box is searched by name, but the contract stores the ID of the chosen type.
  EXPECT_EQ(dialog->GetContract().GetContractTypeID().GetAsString(), "7101");
  // The grid is a tree: the user's company is the one top-level row and its owner is a child of
  // that row.
  EXPECT_EQ(dialog->FrameAttendees->Grid->topLevelItemCount(), 1);
  EXPECT_EQ(dialog->FrameAttendees->Grid->topLevelItem(0)->child(0)->text(TContractAttendeesGridHelper::colAccess).toStdString(),
            "Contract Owner (Owner)");
  dialog->ActionNextExecute();
  EXPECT_EQ(dialog->ActivePageIndex(), cppFields);
  EXPECT_TRUE(dialog->ActionBack->Enabled());
  // The index only counts steps. Running from cppFields up to, but not including, the last page
  // index gives one Next for each page still ahead, so the walk ends on the last page, where Next
  // is disabled.
  for (int i = cppFields; i < ContractPropertiesPageCount - 1; ++i) dialog->ActionNextExecute();
  EXPECT_EQ(dialog->ActivePageIndex(), cppNotes);
  EXPECT_FALSE(dialog->ActionNext->Enabled());
  EXPECT_NE(dialog->FrameNotes->ViewHtml().find("There are no notes"), std::string::npos);
  dialog->ActionFinishExecute();
  EXPECT_EQ(dialog->ModalResult(), mrOk);
  EXPECT_TRUE(dialog->GetContract().IsModified());
  EXPECT_EQ(dialog->GetContract().GetName().GetAsString(), "Pallets 2027");
}

TEST_F(ContractPropertiesDialog, AnAutoNameTypeNamesFromItsFieldWhichBecomesRequired) {
  std::unique_ptr<TFormQVContractPropertiesWizard> dialog = Dialog();
  dialog->Prepare(nullptr, *Types, *Definitions);
  TFrameQVContractPropertiesGeneral& general = *dialog->FrameGeneral;
  general.EditContractName->setText("typed");
  // setText does not send textEdited, which Qt keeps for a user's typing. It is sent by hand so
  // that the dialog takes "typed" as the user's own name and can bring it back later.
  emit general.EditContractName->textEdited("typed");
  SelectType(general, "Non-disclosure agreement");
  EXPECT_EQ(general.EditContractName->text().toStdString(), "(set automatically)");
  EXPECT_FALSE(general.EditContractName->isEnabled());
  // The type change rebuilt the fields with the naming field required.
  ASSERT_NE(dialog->FrameFields->TypeCopy(), nullptr);
  // The required flag is looked up in the type copy that the fields page holds, and not in the
  // Types list given to Prepare.
  EXPECT_TRUE(dialog->FrameFields->TypeCopy()->GetSchema().FindFieldByID("9621")->GetIsRequired().GetAsBoolean());
  // The tab passes although the name box is disabled and holds just a placeholder, since this type
  // takes its name from a field.
  EXPECT_TRUE(general.ValidateTab(true));
  // Saving must leave the name without a value. Otherwise the placeholder "(set automatically)"
  // would end up as the contract's name.
  general.SaveToContract();
  EXPECT_FALSE(dialog->GetContract().GetName().HasValue());
  // Back to a plain type: the typed name returns.
  SelectType(general, "Master services agreement");
  EXPECT_EQ(general.EditContractName->text().toStdString(), "typed");
  EXPECT_TRUE(general.EditContractName->isEnabled());
}

TEST_F(ContractPropertiesDialog, UnlockingCarriesToLaterTabsAndATypeChangeReloadsTheFieldsLocked) {
  MayUnlock = true;
  std::unique_ptr<TQVContract> contract = SampleContract("7002");  // Approval: General and Fields locked
  std::unique_ptr<TFormQVContractPropertiesWizard> dialog = Dialog();
  dialog->Prepare(contract.get(), *Types, *Definitions);
  TFrameQVContractPropertiesGeneral& general = *dialog->FrameGeneral;
  EXPECT_FALSE(general.ComboBoxContractType->isEnabled());
  general.FrameLocked->ButtonUnlock->click();
  // A click in one tab's banner changes the dialog's own lock state, and that state is what later
  // tabs are loaded with.
  EXPECT_FALSE(dialog->Locked());
  EXPECT_TRUE(general.ComboBoxContractType->isEnabled());
  // Two steps, from General past the attendees to the fields.
  dialog->ActionNextExecute();
  dialog->ActionNextExecute();
  EXPECT_EQ(dialog->ActivePageIndex(), cppFields);
  EXPECT_FALSE(dialog->FrameFields->FrameLocked->Locked()) << "loaded with the dialog's state";
  EXPECT_TRUE(dialog->FrameFields->FrameInspector->isEnabled());
  dialog->ActionBackExecute();
  dialog->ActionBackExecute();
  // Picking a type on General reloads the fields page at once, without going forward to it. Its
  // lock comes back although the dialog was unlocked earlier.
  SelectType(general, "Master services agreement");
  EXPECT_TRUE(dialog->FrameFields->FrameLocked->Locked()) << "a type change reloads the fields locked";
}

TEST_F(ContractPropertiesDialog, CancelLeavesTheCallersContractAsItWas) {
  std::unique_ptr<TQVContract> contract = SampleContract("7001");
  // The whole contract is kept as text, so the comparison at the end notices a change in any part
  // that goes into the XML.
  const std::string before = contract->GetXML();
  std::unique_ptr<TFormQVContractPropertiesWizard> dialog = Dialog();
  dialog->Prepare(contract.get(), *Types, *Definitions);
  dialog->FrameGeneral->EditContractName->setText("Renamed");
  dialog->ActionNextExecute();
  TFrameQVContractPropertiesAttendees& attendees = *dialog->FrameAttendees;
  // The party is looked up in the dialog's contract and not in the caller's, because the removal
  // has to act on the dialog's working copy.
  TQVContractParty* northwind = dialog->GetContract().GetParties().FindPartyByCompany("5010", false);
  ASSERT_NE(northwind, nullptr);
  attendees.GridHelper().SelectObject(*northwind);
  attendees.Editor().Remove(*northwind);
  // Shows that the edit did reach the working copy. Without this, an unchanged contract after
  // Cancel would prove nothing.
  EXPECT_EQ(dialog->GetContract().GetName().GetAsString(), "Renamed");
  dialog->ActionCancel->Execute();
  EXPECT_EQ(dialog->ModalResult(), mrCancel);
  EXPECT_EQ(contract->GetXML(), before);
}

TEST_F(ContractPropertiesDialog, BackFromTheFieldsKeepsTheirValues) {
  std::unique_ptr<TQVContract> contract = SampleContract("7002");
  MayUnlock = true;
  std::unique_ptr<TFormQVContractPropertiesWizard> dialog = Dialog();
  dialog->Prepare(contract.get(), *Types, *Definitions);
  // This contract opens locked, so the area is unlocked first to make its fields editable.
  dialog->FrameGeneral->FrameLocked->ButtonUnlock->click();
  dialog->ActionNextExecute();
  dialog->ActionNextExecute();
  ASSERT_EQ(dialog->ActivePageIndex(), cppFields);
  TQVSchemaInstance& values = dialog->GetContract().GetSchemaInstance();
  TQVSchemaInstanceValue* number = values.FindValueByDefinitionID("101");
  ASSERT_NE(number, nullptr);
  // An edit in the inspector's row, as typing does.
  TFrameQVSchemaInstanceInspector& inspector = *dialog->FrameFields->FrameInspector;
  bool edited = false;
  const TNextPropertyHelperSchemaInstanceValueHelperList& helpers = inspector.Helper().ValueHelpers();
  // Looks for the inspector row of definition 101. A helper can be without a row, so Row() is
  // tested before it is used.
  for (int i = 0; i < helpers.Count(); ++i)
    if (helpers.Item(i).Field().GetSchemaFieldDefinitionID().GetAsString() == "101" && helpers.Item(i).Row()) {
      helpers.Item(i).Row()->SetAsString("NDA-77");
      edited = true;
    }
  // Stops the test if no row matched, so that a missing edit is not mistaken for a value lost on
  // the way back.
  ASSERT_TRUE(edited);
  // Back to General and forward again: leaving General rebuilds the fields from the contract.
  dialog->ActionBackExecute();
  dialog->ActionBackExecute();
  dialog->ActionNextExecute();
  dialog->ActionNextExecute();
  ASSERT_EQ(dialog->ActivePageIndex(), cppFields);
  // The value is looked up again because the pointer taken earlier dates from before the fields
  // were rebuilt.
  EXPECT_EQ(dialog->GetContract().GetSchemaInstance().FindValueByDefinitionID("101")->GetValueProperty()->GetText(), "NDA-77");
}

TEST_F(ContractPropertiesDialog, TheNoteEditorStoresLineBreaksAndRefusesAnEmptyNote) {
  std::unique_ptr<TQVContract> contract = SampleContract("7001");
  TFormQVContractNoteEditor editor;
  // A null note starts a new one. The editor fills in its author from the current user and its
  // contract ID from the contract given.
  editor.Prepare(nullptr, *contract);
  EXPECT_EQ(editor.GetNote().GetUserID().GetAsString(), "42");
  EXPECT_EQ(editor.GetNote().GetContractID().GetAsString(), "7001");
  EXPECT_FALSE(editor.ActionBack->Enabled());
  // The empty memo makes Finish throw before a modal result is set, so the editor stays open with
  // mrNone.
  EXPECT_EQ(ErrorOf([&] { editor.ActionFinishExecute(); }), "Please specify the contents of the note.");
  EXPECT_EQ(editor.ModalResult(), mrNone);
  editor.MemoNotes->setPlainText("one\ntwo\nthree");
  editor.ActionFinishExecute();
  EXPECT_EQ(editor.ModalResult(), mrOk);
  EXPECT_EQ(editor.GetNote().GetNotes().GetAsString(), "one<br />two<br />three");
  EXPECT_TRUE(editor.GetNote().GetNoteTime().HasValue());

  // Shown again: three lines, and the page shows them as three lines.
  TFormQVContractNoteEditor again;
  // Opening the stored note runs the conversion the other way: its break tags become newlines in
  // the memo.
  again.Prepare(&editor.GetNote(), *contract);
  EXPECT_EQ(again.MemoNotes->toPlainText().toStdString(), "one\ntwo\nthree");
  TQVContractNote& note = contract->GetNotes().AddNote();
  // The note goes into the contract by way of its XML, so the page shows a copy and not the
  // editor's own object.
  note.SetXML(editor.GetNote().GetXML());
  TFrameQVContractPropertiesNotes notes(nullptr, [](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  TContractPropertiesTabLoad load;
  load.Contract = contract.get();
  load.IsActivePage = true;
  notes.LoadContract(load);
  // The page writes the stored "<br />" as "<br>". Finding it in that form shows that the breaks
  // arrive as real tags and not as escaped text.
  EXPECT_NE(notes.ViewHtml().find("one<br>two<br>three"), std::string::npos) << notes.ViewHtml();
}

TEST_F(ContractPropertiesDialog, ANoteIsRefusedBeforeTheEditorOpensWhereTheStateLocksNotes) {
  std::unique_ptr<TQVContract> contract = SampleContract("7001");
  // The state is set on the loaded object just for this test, so the outcome does not depend on
  // the state the sample comes with.
  contract->GetContractStateID().SetState(0);
  TFrameQVContractPropertiesNotes notes(nullptr, [](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  TContractPropertiesTabLoad load;
  load.Contract = contract.get();
  notes.LoadContract(load);
  EXPECT_FALSE(notes.FrameLocked->isHidden());
  // The state's name is taken from the program's own display text, so the test does not fix its
  // wording.
  const std::string state = TQVContractStateProperty::StateDisplayText(0);
  EXPECT_EQ(ErrorOf([&] { notes.ActionAddNoteExecute(); }), "This feature cannot be edited in its current state (" + state + ")");
  // The sample contract comes with one note, so a count of 1 means that the refused action added
  // none.
  EXPECT_EQ(contract->GetNotes().GetList().Count(), 1);
}

}  // namespace
