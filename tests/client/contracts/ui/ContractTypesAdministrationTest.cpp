// Contract administration's Contract Fields and Contract Types pages with the type editor and the
// Contract Field dialog, against the stand-in over HTTPS: a type with two sections and fields
// laid out in the editor, saved with the administration and read back in a new session; the
// close question's three answers; a field a type places refused when deleted; the fields list
// and the dialog's result put into the collection.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <cstdlib>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/ui/UnitContractPropertyPanelBindings.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFormQVContractAdministrationFields.h"
#include "client/contracts/ui/UnitFormQVContractFieldDefinitionProperties.h"
#include "client/contracts/ui/UnitFormQVContractTypeEditor.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationContractTypes.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationFields.h"
#include "client/contracts/ui/UnitFrameQVContractFieldDefinitionsTreeView.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/ui/UnitFrameQVContractPropertyPanel.h"
#include "client/schemas/ui/UnitFrameQVSchemaTreeView.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/TestPaths.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

// Factory for the frames' BrowserFactory slots. The pages are rendered into a HeadlessBrowser,
// whose HTML the tests then read back with PreviewHtml or Html. The parent widget is ignored, and
// the caller owns the browser.
std::unique_ptr<IWebBrowser> Headless(QWidget*) { return std::make_unique<HeadlessBrowser>(); }

// Answers yes whatever permission number is asked, so a refusal in these tests comes from the
// service or from a rule of the window and not from a missing right.
bool Everything(int) { return true; }

// Under ROAD_SCREENSHOTS the window is shown and saved there as NAME.png.
void ShotWindow(QWidget& window, const std::string& name) {
  // getenv gives null when the variable is not set, so an ordinary test run leaves here without
  // showing a window.
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  window.show();
  // The window has just been shown. The rounds of event handling let it lay out and paint before
  // it is grabbed, and the fixed count keeps the test from waiting on an event that does not come.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  window.hide();
}

// Fixture that plays the caller of the administration windows. It owns the three collections the
// windows are opened on, so a test can compare three things: the window's working copy, the
// caller's collections, and what the service returns after Reconnect and LoadAdministration.
class ContractTypesAdministration : public TSuppliersServiceTest {
protected:
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    RegisterSearchDataObjects();
    RegisterContractSearchDataObjects();
    StartWithRights();
    InitializeQVPermissionsCache();
    // The folder is a global of the whole process. The old value is kept for TearDown, as later
    // tests would otherwise read their style sheets from this one.
    FXslRoot = GXslRootFolder;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    FieldDefinitions = TQVSchemaFieldDefinitions::Create();
    // Schema type 0 is set on the collection itself. The dialog test relies on it when it expects
    // a new field to carry the same 0.
    FieldDefinitions->GetSchemaTypeID().SetAsInteger(0);
    ContractTypes = TQVContractTypes::Create();
    ApprovalRules = TQVContractApprovalRules::Create();
    LoadAdministration();
  }
  // The global folder and the permissions cache are put back before the base class takes down what
  // its own SetUp built.
  void TearDown() override {
    GXslRootFolder = FXslRoot;
    FinalizeQVPermissionsCache();
    TSuppliersServiceTest::TearDown();
  }

  // The three collections as the contract tab holds them.
  void LoadAdministration() {
    // One request brings all three collections. Their content is copied over as XML, because the
    // administration object is gone when this method ends. The fixture's collection objects stay
    // the same ones, so the method can be called again after Reconnect to refill them.
    std::unique_ptr<TQVContractAdministration> administration = TQVContractAdministration::Create();
    RequestDataObject(*GQuarnelServer, *administration);
    FieldDefinitions->SetXML(administration->GetFieldDefinitions().GetXML());
    ContractTypes->SetXML(administration->GetContractTypes().GetXML());
    ApprovalRules->SetXML(administration->GetApprovalRules().GetXML());
  }

  // The window with every page, its browsers headless.
  std::unique_ptr<TFormQVContractAdministration> OpenWindow() {
    auto form = std::make_unique<TFormQVContractAdministration>();
    // The permission check and the browser factories are set before Open, so they are in place
    // when it fills the pages. The window writes a saved answer back into the collections passed
    // here. They belong to the fixture and so outlive the window a test holds.
    form->HasPermission = Everything;
    form->FrameFields->BrowserFactory = Headless;
    form->FrameContractTypes->BrowserFactory = Headless;
    form->Open(*FieldDefinitions, *ContractTypes, *ApprovalRules);
    return form;
  }

  static TTreeNode* NodeOf(TTreeNodeHelper* helper) { return helper ? helper->Node() : nullptr; }

  // Selects the rows whose first column equals one of the names exactly. A name that is not listed
  // is passed over silently and shows up later as a field missing from the layout. The outer loop
  // runs over the rows, so they are selected in list order, whatever the order of the names.
  static void SelectAvailable(TFormQVContractTypeEditor& editor, const std::vector<std::string>& names) {
    QTreeWidget& list = *editor.FrameAvailableFields->TreeView;
    // setSelected adds to what is already selected, so rows left over from an earlier call would
    // otherwise be placed along with the new ones.
    list.clearSelection();
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      for (const std::string& name : names)
        if (list.topLevelItem(i)->text(0).toStdString() == name) list.topLevelItem(i)->setSelected(true);
  }

  // Types a value into a row of the inspector as the user would.
  static void Type(TFrameQVContractInspector& inspector, TQVProperty& property, const std::string& value) {
    // The row is looked up by the property object and not by its caption. The inspector must
    // therefore already show the tree node that owns the property, or no row is found.
    TNextPropertyHelper* row = inspector.Helper()->FindHelper(property);
    // A failed ASSERT returns from this helper only. The calling test goes on, with the failure
    // recorded.
    ASSERT_NE(row, nullptr) << property.GetName();
    row->Item()->SetAsString(value);
  }

  // The editor laid out with a new type: "Consulting agreement" with "Scope" (ContractNumber) and
  // "Payment" (AnnualValue, PaymentTerms).
  static void LayOutConsultingAgreement(TFormQVContractTypeEditor& editor) {
    TFrameQVSchemaTreeView& tree = *editor.FrameSchemaTreeView;
    ASSERT_NE(tree.TreeView->Selected(), nullptr) << "the type itself is selected";
    Type(*editor.FrameInspector, editor.ContractType().GetName(), "Consulting agreement");
    // NewSection leaves the new section selected in the tree. That is how the next line gets hold
    // of it, and it is also why the inspector shows the section's name row.
    editor.NewSection();
    auto* scope = dynamic_cast<TTreeNodeHelperSchemaPage*>(tree.SelectedHelper());
    ASSERT_NE(scope, nullptr);
    Type(*editor.FrameInspector, scope->Page().GetName(), "Scope");
    SelectAvailable(editor, {"ContractNumber"});
    // The included fields go into the section selected in the tree, so the section is selected
    // again right before the call. Without this, the result would depend on where the steps before
    // it left the selection.
    tree.TreeView->SetSelected(scope->Node());
    editor.IncludeSelectedFields(nullptr);
    editor.NewSection();
    auto* payment = dynamic_cast<TTreeNodeHelperSchemaPage*>(tree.SelectedHelper());
    ASSERT_NE(payment, nullptr);
    Type(*editor.FrameInspector, payment->Page().GetName(), "Payment");
    // Two rows are selected at once and placed by a single call. The test that reads the type back
    // expects them in this order.
    SelectAvailable(editor, {"AnnualValue", "PaymentTerms"});
    tree.TreeView->SetSelected(payment->Node());
    editor.IncludeSelectedFields(nullptr);
  }

  // The sections of a stored type, each with the definition ids it places, in order.
  static std::vector<std::pair<std::string, std::vector<std::string>>> Layout(TQVContractType& type) {
    // The result pairs each section name with definition ids as text. The agreement laid out above
    // gives {"Scope", {"101"}} and {"Payment", {"107", "104"}}.
    std::vector<std::pair<std::string, std::vector<std::string>>> layout;
    TQVSchemaPageList& pages = type.GetSchema().GetPages();
    for (int p = 0; p < pages.Count(); ++p) {
      TQVSchemaPage& page = pages.GetItem(p);
      // A deleted section or field can still be in its list with a flag set, so both loops look at
      // the flag. Counting the items alone would report things the user has removed.
      if (page.GetIsDeleted().GetAsBoolean()) continue;
      std::vector<std::string> fields;
      for (int f = 0; f < page.GetFields().Count(); ++f)
        if (!page.GetFields().GetItem(f).GetIsDeleted().GetAsBoolean())
          fields.push_back(page.GetFields().GetItem(f).GetSchemaFieldDefinitionID().GetAsString());
      layout.emplace_back(page.GetName().GetAsString(), fields);
    }
    return layout;
  }

  // Returns the first listed type of that name, or null. The pointer leads into ContractTypes,
  // which keeps ownership, so a type is looked up anew once LoadAdministration has refilled the
  // collection.
  TQVContractType* StoredType(const std::string& name) {
    for (TQVContractType* type : ListedContractTypes(*ContractTypes))
      if (type->GetName().GetAsString() == name) return type;
    return nullptr;
  }

  // These are the caller's collections and not the window's working copies. An edit in an
  // administration window must not be visible here before it has been saved.
  std::unique_ptr<TQVSchemaFieldDefinitions> FieldDefinitions;
  std::unique_ptr<TQVContractTypes> ContractTypes;
  std::unique_ptr<TQVContractApprovalRules> ApprovalRules;
  std::string FXslRoot;
};

TEST_F(ContractTypesAdministration, ATypeWithTwoSectionsAndFieldsIsSavedAndReadBackInANewSession) {
  std::unique_ptr<TFormQVContractAdministration> form = OpenWindow();
  // ASSERT and not EXPECT, because the lines below read the tabs by index.
  ASSERT_EQ(form->PageControl->count(), 3);
  EXPECT_EQ(form->PageControl->tabText(0).toStdString(), "Contract &Fields");
  EXPECT_EQ(form->PageControl->tabText(1).toStdString(), "Contract &Types");
  EXPECT_EQ(form->PageControl->tabText(2).toStdString(), "&Approvals");
  form->PageControl->setCurrentWidget(form->TabSheetContractTypes);
  TFrameQVContractAdministrationContractTypes& page = *form->FrameContractTypes;
  // The supply agreement has no place of its own and stands first.
  EXPECT_EQ(page.Captions(), (std::vector<std::string>{"Supply agreement", "Master services agreement",
                                                       "Non-disclosure agreement", "Framework purchase agreement"}));

  // The editor, run as New runs it.
  page.EditType = [](TQVContractType* type, TQVContractTypes& types, TQVSchemaFieldDefinitions& definitions,
                     std::string& resultXml) {
    EXPECT_EQ(type, nullptr);
    TFormQVContractTypeEditor editor;
    editor.HasPermission = Everything;
    editor.FrameDetails->BrowserFactory = Headless;
    editor.Open(type, types, definitions);
    LayOutConsultingAgreement(editor);
    const std::vector<std::string> available = editor.FrameAvailableFields->Captions();
    for (const char* placed : {"ContractNumber", "AnnualValue", "PaymentTerms"})
      EXPECT_EQ(std::count(available.begin(), available.end(), placed), 0) << placed << " is placed, not offered";
    // The layout ended with PaymentTerms being included, and the details page is expected to show
    // that field without a further click in the tree.
    editor.PageControlRight->setCurrentWidget(editor.TabSheetDetails);
    EXPECT_NE(editor.FrameDetails->Html().find("Payment terms"), std::string::npos)
        << "the selected field's details";
    // The editor was never shown modally, so its finish action is called directly and the outcome
    // is read from ModalResult.
    editor.ActionFinishExecute();
    EXPECT_EQ(editor.ModalResult(), mrOk);
    resultXml = editor.ContractType().GetXML();
    return true;
  };
  page.ActionNew->Execute();
  EXPECT_TRUE(page.Modified());
  // Four sample types and the new one. The check is an ASSERT so that back() has something to
  // return.
  ASSERT_EQ(page.Captions().size(), 5u);
  EXPECT_EQ(page.Captions().back(), "Consulting agreement");
  EXPECT_NE(page.PreviewHtml().find("Scope"), std::string::npos) << page.PreviewHtml();
  // Up to this point the new type exists in the window alone. Finishing sends it to the service
  // and then hands the result to the caller's collections, which is what the next lines look for.
  form->ActionFinishExecute();
  TQVContractType* saved = StoredType("Consulting agreement");
  ASSERT_NE(saved, nullptr) << "the caller's types took the answer";
  EXPECT_FALSE(saved->IsNew()) << "with the service's id";

  // A new session reads the type from the service.
  Reconnect();
  LoadAdministration();
  TQVContractType* again = StoredType("Consulting agreement");
  ASSERT_NE(again, nullptr);
  // The new type was added at the end of a list of five, and its stored place is 5.
  EXPECT_EQ(again->GetSortOrder().GetAsInteger(), 5);
  // The type itself is requested before its layout is read, so the sections and fields compared
  // below come from the service's answer for this one type.
  RequestDataObject(*GQuarnelServer, *again);
  using TLayout = std::vector<std::pair<std::string, std::vector<std::string>>>;
  // 101 is ContractNumber, 107 AnnualValue and 104 PaymentTerms. Having 107 before 104 shows that
  // the order of placing was stored and not an order by id.
  EXPECT_EQ(Layout(*again), (TLayout{{"Scope", {"101"}}, {"Payment", {"107", "104"}}}));
}

// The close box after an edit on Contract Types: Cancel keeps the window and its edits, No
// sends nothing, Yes saves.
TEST_F(ContractTypesAdministration, TheCloseQuestionKeepsDiscardsOrSavesTheEdits) {
  // One row of the table: the answer given to the question, what ShowModal then returns, and
  // whether an update may reach the service. mrNone as the result means that the window did not
  // close.
  struct TCase {
    TModalResult Answer;
    TModalResult Result;
    bool Saved;
  };
  // The saving case has to come last. It changes the order of the types on the service, while the
  // two cases before it expect to find the supply agreement still in first place.
  for (const TCase& c : {TCase{mrCancel, mrNone, false}, TCase{mrNo, mrCancel, false}, TCase{mrYes, mrOk, true}}) {
    SCOPED_TRACE(static_cast<int>(c.Answer));
    LoadAdministration();
    std::unique_ptr<TFormQVContractAdministration> form = OpenWindow();
    // The count of requests runs on through the cases, so each case compares with its own starting
    // value.
    const int updates = Requests("updatedataobject");
    // The lambda acts as the user while ShowModal is running. Its return value is what the window
    // is closed with, and that in turn raises the save question scripted below.
    Prompt.ExpectModal("TFormQVContractAdministration", [&](IModalForm&) -> TModalResult {
      form->PageControl->setCurrentWidget(form->TabSheetContractTypes);
      // Moves the selected first type down by one. "Supply agreement" goes from first to second
      // place, which leaves "Master services agreement" in front.
      form->FrameContractTypes->MoveSelected(1);
      return mrCancel;  // the close box
    });
    Prompt.ExpectMessageDlg("Would you like to save your changes?", c.Answer);
    EXPECT_EQ(form->ShowModal(), c.Result);
    EXPECT_EQ(Requests("updatedataobject") > updates, c.Saved);
    if (c.Answer == mrCancel)
      EXPECT_EQ(form->FrameContractTypes->Captions().front(), "Master services agreement") << "the edit is still there";
    // The order is read again over a new session, so the last check sees what the service stored
    // and not what the window or the fixture still holds.
    Reconnect();
    LoadAdministration();
    EXPECT_EQ(ListedContractTypes(*ContractTypes).front()->GetName().GetAsString(),
              c.Saved ? "Master services agreement" : "Supply agreement");
  }
}

// The type editor's close box asks to save only what differs from the type it opened: looking at
// every node of the sample non-disclosure agreement asks nothing, a typed name does.
TEST_F(ContractTypesAdministration, TheTypeEditorAsksToSaveOnlyAfterAChange) {
  TQVContractType* nda = StoredType("Non-disclosure agreement");
  ASSERT_NE(nda, nullptr);
  // The first round only looks and the second types a name. Both open a new editor on the same
  // stored type, so nothing carries over from one to the other.
  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit);
    TFormQVContractTypeEditor editor;
    editor.HasPermission = Everything;
    editor.FrameDetails->BrowserFactory = Headless;
    editor.Open(nda, *ContractTypes, *FieldDefinitions);
    Prompt.ExpectModal("TFormQVContractTypeEditor", [&](IModalForm&) -> TModalResult {
      TFrameQVSchemaTreeView& tree = *editor.FrameSchemaTreeView;
      // Selecting a node fills the inspector with its values. Walking through the whole tree shows
      // that filling rows is not mistaken for an edit.
      for (TTreeNode* node = tree.TreeView->GetFirstNode(); node; node = node->GetNext()) tree.TreeView->SetSelected(node);
      // Back to the first node, which is the type itself. Type finds the name row only while the
      // inspector shows that node.
      tree.TreeView->SetSelected(tree.TreeView->GetFirstNode());
      if (edit) Type(*editor.FrameInspector, editor.ContractType().GetName(), "Mutual non-disclosure agreement");
      return mrCancel;  // the close box
    });
    // Scripted for the edited round alone. If the question came up in the other round, it would
    // land in Prompt.Unexpected, which is checked below.
    if (edit) Prompt.ExpectMessageDlg("Would you like to save your changes?", mrCancel);
    EXPECT_EQ(editor.ShowModal(), edit ? mrNone : mrCancel) << "Cancel on the question keeps the editor open";
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    EXPECT_TRUE(Prompt.Unexpected.empty()) << (Prompt.Unexpected.empty() ? "" : Prompt.Unexpected.front());
  }
}

// Deleting a field that the sample master services agreement places: the service refuses, the
// window stays open with the deletion, and nothing changed on the service.
TEST_F(ContractTypesAdministration, DeletingAFieldATypePlacesIsRefused) {
  std::unique_ptr<TFormQVContractAdministration> form = OpenWindow();
  TFrameQVContractAdministrationFields& page = *form->FrameFields;
  QTreeWidget& list = *page.FrameTreeView->TreeView;
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    if (list.topLevelItem(i)->text(0) == "ExpiryDate") list.setCurrentItem(list.topLevelItem(i));
  // The loop above changes nothing when no row matches, so this makes sure the intended field is
  // selected before it is deleted.
  ASSERT_EQ(page.FrameTreeView->SelectedDefinition()->GetFieldName().GetAsString(), "ExpiryDate");
  EXPECT_NE(page.PreviewHtml().find("Date / Time"), std::string::npos);
  Prompt.ExpectMessageDlg(
      "Deleting a field definition will delete all information already entered for the field definition in all "
      "contracts.\r\nAre you sure you want to delete the selected field?",
      mrOk);
  page.ActionDeleteExecute();
  EXPECT_TRUE(page.Modified());
  EXPECT_TRUE(FieldDefinitions->FindByID("108")) << "the caller's collection is untouched";
  // The field stays in the working collection with its flag set, and so the save has something to
  // tell the service about.
  EXPECT_TRUE(form->WorkingFieldDefinitions().FindByID("108")->GetIsDeleted().GetAsBoolean()) << "a stored field is flagged";
  try {
    // Save is called directly, so the service's refusal reaches the test as an exception. The next
    // test covers the way a user gets to see it, as a message.
    form->Save();
    FAIL() << "the service took the deletion";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("\"Expiry date\" cannot be deleted because the contract type \"Master "
                                             "services agreement\" uses it"),
              std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(form->WorkingFieldDefinitions().FindByID("108")->GetIsDeleted().GetAsBoolean()) << "the edit stays";
  Reconnect();
  LoadAdministration();
  ASSERT_NE(FieldDefinitions->FindByID("108"), nullptr);
  // A deleted definition can remain in the collection with its flag set. Finding the field is
  // therefore not enough, and the flag is checked as well.
  EXPECT_FALSE(FieldDefinitions->FindByID("108")->GetIsDeleted().GetAsBoolean());
}

// Manage Fields from the type editor sends the fields before its window closes: the service's
// refusal is shown while the window is still open with the deletion, and nothing was stored.
TEST_F(ContractTypesAdministration, ARefusedManageFieldsSaveKeepsItsWindowOpenWithTheEdit) {
  TQVContractType* agreement = StoredType("Master services agreement");
  ASSERT_NE(agreement, nullptr);
  TFormQVContractTypeEditor editor;
  editor.HasPermission = Everything;
  editor.FrameDetails->BrowserFactory = Headless;
  editor.Open(agreement, *ContractTypes, *FieldDefinitions);
  // A QPointer clears itself when its object is destroyed. A plain pointer would dangle in the
  // prompt hook if the window had already gone.
  QPointer<TFormQVContractAdministrationFields> fields;  // null once the window is gone
  Prompt.ExpectModal("TFormQVContractAdministrationFields", [&](IModalForm& form) -> TModalResult {
    fields = dynamic_cast<TFormQVContractAdministrationFields*>(&form);
    QTreeWidget& list = *fields->FrameFields->FrameTreeView->TreeView;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      if (list.topLevelItem(i)->text(0) == "ExpiryDate") list.setCurrentItem(list.topLevelItem(i));
    fields->FrameFields->ActionDeleteExecute();
    return mrOk;
  });
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected field?", mrOk);
  bool openWithTheDeletion = false;
  // The hook runs while a prompt is being answered, the one moment at which the window can be seen
  // behind the refusal. Other prompts, such as the delete question, are passed over by their text.
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    if (call.Text.find("cannot be deleted") == std::string::npos || !fields) return;
    TQVSchemaFieldDefinition* expiry = fields->Definitions()->FindByID("108");
    openWithTheDeletion = fields->IsModal() && expiry && expiry->GetIsDeleted().GetAsBoolean();
  };
  // Only a part of the service's message is given here. The test above checks the longer text,
  // which also names the contract type.
  Prompt.ExpectMessageDlg("\"Expiry date\" cannot be deleted", mrOk);
  editor.ActionManageFields->Execute();
  // The hook captures local variables of this test by reference, so it must be gone before they
  // are.
  Prompt.OnPrompt = nullptr;
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_TRUE(openWithTheDeletion) << "the window had closed before its save failed";
  ASSERT_NE(FieldDefinitions->FindByID("108"), nullptr);
  EXPECT_FALSE(FieldDefinitions->FindByID("108")->GetIsDeleted().GetAsBoolean()) << "the editor's fields are as they were";
}

// The Contract Field dialog: a new field named from its display name and listed at its place; an
// empty display name refused; a stored field retyped keeps its id in a new object of its class.
TEST_F(ContractTypesAdministration, TheContractFieldDialogPutsItsResultIntoTheCollection) {
  TFrameQVContractFieldDefinitionsTreeView tree;
  // The tree works on the fixture's collection itself and not on a copy, so New and Edit show in
  // FieldDefinitions at once.
  tree.SetDefinitions(FieldDefinitions.get());
  const int before = FieldDefinitions->GetDefinitions().Count();
  tree.EditDialog = [](TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions& definitions, std::string& xml) {
    TFormQVContractFieldDefinitionProperties dialog;
    dialog.Open(definition, definitions);
    auto* helper = dynamic_cast<TNextInspectorHelperContractFieldDefinition*>(dialog.FrameInspector->Helper());
    EXPECT_NE(helper, nullptr);
    // An ASSERT cannot be used in a lambda that returns bool. Returning false ends the dialog as
    // not accepted, and the ASSERT on tree.New() then stops the test.
    if (!helper) return false;
    // Finishing is refused with an exception and the dialog stays usable. The lines below fill in
    // the name and finish the same dialog.
    EXPECT_THROW(dialog.ActionFinishExecute(), EQuarnelError) << "no display name yet";
    bool accept = true;
    helper->DisplayNameRow()->Item()->SetAsString("2nd Renewal date");
    // The edit handler is called as the inspector would call it after typing. Setting the row's
    // text alone would leave out the step under test, the field name made from the display name.
    dialog.FrameInspector->NextInspectorEdit(nullptr, helper->DisplayNameRow()->Item(), accept, "2nd Renewal date");
    // "2nd Renewal date" loses its spaces, each word gets a capital, the letter after the digit
    // does too, and an A goes in front of the leading digit.
    EXPECT_EQ(helper->FieldNameRow()->Item()->AsString(), "A2NdRenewalDate");
    dialog.ActionFinishExecute();
    xml = dialog.Definition()->GetXML();
    return true;
  };
  ASSERT_TRUE(tree.New());
  EXPECT_EQ(FieldDefinitions->GetDefinitions().Count(), before + 1);
  TQVSchemaFieldDefinition* added = tree.SelectedDefinition();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetFieldName().GetAsString(), "A2NdRenewalDate");
  EXPECT_EQ(added->GetSchemaTypeID().GetAsInteger(), 0);
  const std::vector<std::string> captions = tree.Captions();
  // The second character decides: the digit 2 sorts before letters, so the name comes ahead of one
  // like "AnnualValue".
  EXPECT_EQ(captions.front(), "A2NdRenewalDate") << "in the alphabetical order of field names";
  EXPECT_EQ(std::count(captions.begin(), captions.end(), "OldReference"), 0) << "a deleted field is never listed";

  // A stored field retyped as Check List: same id, a check-list object, the old one gone.
  tree.EditDialog = [](TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions& definitions, std::string& xml) {
    TFormQVContractFieldDefinitionProperties dialog;
    dialog.Open(definition, definitions);
    auto* helper = static_cast<TNextInspectorHelperContractFieldDefinition*>(dialog.FrameInspector->Helper());
    bool accept = true;
    dialog.FrameInspector->NextInspectorEdit(nullptr, helper->FieldTypeRow()->Item(), accept, "Check List");
    EXPECT_TRUE(dialog.FrameInspector->OptionsVisible());
    ShotWindow(dialog, "contract-field-dialog");
    dialog.ActionFinishExecute();
    xml = dialog.Definition()->GetXML();
    return true;
  };
  // "GoverningLaw" is the definition with id 105, which is looked up again after the edit.
  for (int i = 0; i < tree.TreeView->topLevelItemCount(); ++i)
    if (tree.TreeView->topLevelItem(i)->text(0) == "GoverningLaw") tree.TreeView->setCurrentItem(tree.TreeView->topLevelItem(i));
  ASSERT_TRUE(tree.Edit());
  TQVSchemaFieldDefinition* retyped = FieldDefinitions->FindByID("105");
  ASSERT_NE(retyped, nullptr);
  EXPECT_EQ(retyped->GetSchemaFieldTypeID().GetAsInteger(), 9);
  // ClassType gives a reference to the class object, so equal addresses mean the same class. A
  // check-list field needs another C++ class, and changing the type id on the old object would not
  // be enough. That is why the definition is fetched anew by its id.
  EXPECT_EQ(&retyped->ClassType(), &TQVSchemaFieldDefinitionFactory::GetClassForFieldType(9));
  // The one extra entry is the renewal date field from the first half of the test.
  EXPECT_EQ(FieldDefinitions->GetDefinitions().Count(), before + 1) << "replaced, not added";
}

// A placed field in the editor: its definition greyed out except Required, which is the
// field's own, and Use as Contract Name for a text field.
TEST_F(ContractTypesAdministration, APlacedFieldShowsItsDefinitionReadOnlyButItsOwnRequiredFlag) {
  TQVContractType* nda = StoredType("Non-disclosure agreement");
  ASSERT_NE(nda, nullptr);
  TFormQVContractTypeEditor editor;
  editor.HasPermission = Everything;
  editor.FrameDetails->BrowserFactory = Headless;
  editor.Open(nda, *ContractTypes, *FieldDefinitions);
  TTreeNodeHelperSchemaField* field = editor.FrameSchemaTreeView->FindFieldNode(*FieldDefinitions->FindByID("101"));
  ASSERT_NE(field, nullptr);
  editor.FrameSchemaTreeView->TreeView->SetSelected(field->Node());
  auto* helper = dynamic_cast<TNextInspectorHelperSchemaField*>(editor.FrameInspector->Helper());
  ASSERT_NE(helper, nullptr);
  ASSERT_NE(helper->RequiredRow(), nullptr);
  EXPECT_TRUE(helper->RequiredRow()->Item()->Enabled());
  EXPECT_TRUE(helper->RequiredRow()->Item()->AsBoolean()) << "the field's own isrequired";
  ASSERT_NE(helper->UseAsContractNameRow(), nullptr);
  EXPECT_TRUE(helper->UseAsContractNameRow()->Item()->AsBoolean()) << "the type is named by its contract number";
  helper->RequiredRow()->Item()->SetAsBoolean(false);
  helper->UseAsContractNameRow()->Item()->SetAsBoolean(false);
  // The rows have been changed, and Commit has to succeed before the field and the type are read
  // for the new values.
  ASSERT_TRUE(editor.Commit());
  EXPECT_FALSE(field->Field().GetIsRequired().GetAsBoolean());
  EXPECT_FALSE(editor.ContractType().GetAutoNameSchemaFieldDefinitionID().HasValue()) << "unchecked: no name field";
  // The placed field and its definition each have a required flag of their own. Clearing the first
  // must not reach the definition, which other types can place too.
  EXPECT_TRUE(FieldDefinitions->FindByID("101")->GetIsRequiredForSchemaType().GetAsBoolean()) << "the definition unchanged";

  // Removing the field offers its definition again.
  Prompt.ExpectMessageDlg("Are you sure you want to remove the currently selected field?", mrOk);
  editor.RemoveSelected();
  const std::vector<std::string> available = editor.FrameAvailableFields->Captions();
  // Exactly one: the definition is back in the list and was not added twice.
  EXPECT_EQ(std::count(available.begin(), available.end(), "ContractNumber"), 1);
}

}  // namespace
