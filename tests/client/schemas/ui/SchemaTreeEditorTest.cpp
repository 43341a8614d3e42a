// The schema page and field tree editor and its import dialog, driven as a user drives them
// through the scripted prompt against the stand-in: loading, deleting, flags, visibility rules,
// moves, drops and imports, with nodes found by their element.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFormSchemaImportTemplate.h"
#include "client/schemas/ui/UnitFormSchemaVisibilityRules.h"
#include "client/schemas/ui/UnitFrameSchemas.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/schemas/CompanySearchTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tests/TestFolders.h"

namespace {

// Each test opens a TFrameSchemas on a schema id, selects tree nodes or list rows, calls the
// action methods directly and reads the outcome back from the tree captions, the list of unplaced
// definitions and the schema XML behind the nodes. A definition is either placed in the tree or
// offered in the list, so the list counts below rise and fall as fields are deleted, included or
// imported. Dialogs are answered through Prompt, where a test queues an answer before it runs the
// action that asks. The schema type and the named XML cache are globals, so the fixture resets
// them around the tests.
class SchemaTreeEditor : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeSchemaUtilities();
    // The type decides what a frame loads and shows, so a value left at 1 by another test would
    // change the definitions, labels and actions seen here.
    GSchemaAid->SetSchemaType(0);
    // Some tests count requests, and a reply cached by an earlier test would keep a request from
    // being sent.
    GNamedXMLCache->Clear();
  }
  void TearDown() override {
    GSchemaAid->SetSchemaType(0);
    // The two checks cover both directions: an answer queued but never asked for, and a prompt
    // that came without a queued answer. A test therefore needs no assertion of its own to show
    // that an action stayed silent.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty()) << (Prompt.Unexpected.empty() ? "" : Prompt.Unexpected.front());
  }
  // The frame has no parent widget, so the returned pointer owns it. Both ids are set before Load,
  // which builds its requests from them. An empty schemaId starts a new schema instead of fetching
  // one. Browsers come from the factory, which supplies headless ones.
  std::unique_ptr<TFrameSchemas> Frame(const std::string& schemaId) {
    auto frame = std::make_unique<TFrameSchemas>(nullptr, [](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    frame->resize(520, 640);
    frame->SetSubdomainID("7");
    frame->SetSchemaID(schemaId);
    frame->Load();
    return frame;
  }
  // The tree as captions: "General[ContractNumber*,ScopeOfWork]".
  static std::string Tree(const TFrameSchemas& frame) {
    std::string text;
    TTreeNode* root = frame.RootNode();
    for (int p = 0; root != nullptr && p < root->Count(); ++p) {
      TTreeNode* page = root->Item(p);
      // The separating space is left out only while the text is still empty. A page without fields
      // keeps its brackets, so two pages can read "New Page[AutoRenewal] New Page[]".
      text += (text.empty() ? "" : " ") + page->Text() + "[";
      for (int f = 0; f < page->Count(); ++f) text += (f ? "," : "") + page->Item(f)->Text();
      text += "]";
    }
    return text;
  }
  static std::vector<std::string> List(const TFrameSchemas& frame) {
    std::vector<std::string> captions;
    for (int i = 0; i < frame.ListView->ItemCount(); ++i) captions.push_back(frame.ListView->Items(i)->Caption());
    return captions;
  }
  // Replaces the selection rather than adding to it. Captions must match in full, including the
  // "*" of a required definition, and one that matches no row is passed over silently. Rows are
  // selected in list order, whatever the order of captions.
  static void SelectList(TFrameSchemas& frame, const std::vector<std::string>& captions) {
    frame.ListView->clearSelection();
    for (int i = 0; i < frame.ListView->ItemCount(); ++i)
      for (const std::string& caption : captions)
        if (frame.ListView->Items(i)->Caption() == caption) frame.ListView->Items(i)->SetSelected(true);
  }
  static TTreeNode* Page(TFrameSchemas& frame, int index) { return frame.RootNode()->Item(index); }
  // The page elements of the edited schema, deleted ones too.
  static std::vector<TXMLNode> Pages(TFrameSchemas& frame) {
    // Reads the XML rather than the tree, so a test can still inspect the flags on an element
    // after its deletion.
    return ChildElementsNamed(frame.Layout().Schema, "qn:schemapage");
  }
  static void Shot(QWidget& widget, const std::string& name) {
    // The widget is shown and pending events are run first, so that it is laid out before it is
    // grabbed. No assertion reads the picture.
    widget.show();
    QApplication::processEvents();
    widget.grab().save(QString::fromStdString(TestOutputPath("i45-" + name + ".png")));
  }

  company_search_test::TCompanySearchWorld World;
  TScriptedQuarnelPrompt Prompt;
  // Scope holds a reference to Prompt, so it must be declared after it: members are built in this
  // order and destroyed in reverse.
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(SchemaTreeEditor, LoadsANewAndAnExistingSchema) {
  auto fresh = Frame("");
  EXPECT_EQ(Tree(*fresh), "");
  EXPECT_EQ(fresh->RootNode()->Text(), "Custom Wizard Pages");
  EXPECT_FALSE(fresh->HasFields());
  EXPECT_FALSE(fresh->Modified());
  const TXMLNode schema = LoadXML(fresh->GetSchemaXml());
  // The new element is marked modified from the start, although Modified() on the frame is still
  // false. The two are separate: one sits in the XML, the other reports edits made in the frame.
  EXPECT_EQ(schema.GetAttribute("modified"), "true");
  EXPECT_EQ(schema.GetAttribute("subdomainid"), "7");
  EXPECT_EQ(schema.GetAttribute("schematypeid"), "0");
  // Nothing is placed yet, so all 13 definitions are offered. Schema 2 below places two of them
  // and leaves 11.
  EXPECT_EQ(List(*fresh).size(), 13u);
  EXPECT_EQ(List(*fresh).front(), "ContractNumber*");
  EXPECT_TRUE(World.RequestsOf("schema").empty());
  // The request is compared as one string, so a change in attribute order or spacing fails here
  // too.
  EXPECT_EQ(World.RequestsOf("schemafielddefinitions").front(),
            "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" subdomainid=\"7\" schematypeid=\"0\" "
            "getglobalfields=\"0\" />");

  auto existing = Frame("2");
  EXPECT_EQ(Tree(*existing), "General[ContractNumber*,ScopeOfWork]");
  EXPECT_TRUE(existing->HasFields());
  EXPECT_EQ(List(*existing).size(), 11u) << "placed definitions are not listed";
  EXPECT_EQ(existing->SubdomainID(), "7");
  EXPECT_TRUE(Page(*existing, 0)->Expanded());
  EXPECT_EQ(Page(*existing, 0)->ImageIndex(), skPageExpanded);
  EXPECT_EQ(Page(*existing, 0)->Item(1)->ImageIndex(), FieldImageBase + 1);
  Shot(*existing, "schema-tree-editor");
}

TEST_F(SchemaTreeEditor, DeletesSavedAndUnsavedPagesAndFields) {
  auto frame = Frame("2");
  frame->ActionNewExecute();
  TTreeNode* added = Page(*frame, 1);
  EXPECT_EQ(added->Text(), "New Page");
  EXPECT_TRUE(frame->Modified());
  SelectList(*frame, {"AutoRenewal", "PaymentTerms"});
  // Brings the actions' enabled state up to date with the new list selection before it is read.
  frame->UpdateActions();
  ASSERT_TRUE(frame->ActionIncludeFields->Enabled());
  // No line selects a target page: ActionNewExecute left the new page as the place where included
  // fields go. The two fields leave the list, 11 - 2 = 9.
  frame->ActionIncludeFieldsExecute();
  EXPECT_EQ(Tree(*frame), "General[ContractNumber*,ScopeOfWork] New Page[AutoRenewal,PaymentTerms]");
  EXPECT_EQ(List(*frame).size(), 9u);

  // Cancel keeps everything; OK removes the unsaved page and frees its definitions.
  frame->TreeView->SetSelected(Page(*frame, 1));
  Prompt.ExpectMessageDlg("Are you sure you want to delete \"New Page\"?", mrCancel);
  frame->ActionDeleteExecute();
  EXPECT_EQ(Tree(*frame), "General[ContractNumber*,ScopeOfWork] New Page[AutoRenewal,PaymentTerms]");
  // Only the page name is given this time, although the question is the same as above: the
  // expected text needs to be just a part of the message.
  Prompt.ExpectMessageDlg("New Page", mrOk);
  frame->ActionDeleteExecute();
  EXPECT_EQ(Tree(*frame), "General[ContractNumber*,ScopeOfWork]");
  // A page that was never saved leaves the XML altogether, so one page element remains, and its
  // two definitions return to the list, 9 + 2 = 11.
  EXPECT_EQ(ChildElementsNamed(LoadXML(frame->GetSchemaXml()), "qn:schemapage").size(), 1u);
  EXPECT_EQ(List(*frame).size(), 11u);

  // A saved field stays flagged; a saved page too; HasFields goes with the last field.
  frame->TreeView->SetSelected(Page(*frame, 0)->Item(1));
  Prompt.ExpectMessageDlg("ScopeOfWork", mrOk);
  frame->ActionDeleteExecute();
  // The deleted field is still found at index 1, because a saved element keeps its place in the
  // XML and only gains the two deletion marks.
  const TXMLNode field = ChildElementsNamed(Pages(*frame).front(), "qn:schemafield")[1];
  EXPECT_EQ(field.GetAttribute("schemafieldid"), "212");
  EXPECT_EQ(field.GetAttribute("isdeleted"), "1");
  EXPECT_EQ(field.GetAttribute("deleted"), "true");
  EXPECT_EQ(List(*frame).size(), 12u);
  EXPECT_TRUE(frame->HasFields());
  frame->TreeView->SetSelected(Page(*frame, 0));
  Prompt.ExpectMessageDlg("General", mrOk);
  frame->ActionDeleteExecute();
  EXPECT_EQ(Pages(*frame).front().GetAttribute("deleted"), "true");
  // Deleting the page also takes ContractNumber, its last live field, so all 13 definitions are
  // free again.
  EXPECT_FALSE(frame->HasFields());
  EXPECT_EQ(List(*frame).size(), 13u);
}

TEST_F(SchemaTreeEditor, RequiredFlagsAndTheMoveActions) {
  auto frame = Frame("1");
  TTreeNode* first = Page(*frame, 0)->Item(0);
  frame->TreeView->SetSelected(first);
  EXPECT_TRUE(frame->ActionRequired->Checked()) << "isrequired is 1";
  EXPECT_FALSE(frame->ActionMoveUp->Enabled()) << "first field of the first page";
  EXPECT_TRUE(frame->ActionMoveDown->Enabled());
  frame->TreeView->SetSelected(Page(*frame, 1));
  EXPECT_FALSE(frame->ActionMoveDown->Enabled()) << "the last page";
  TTreeNode* last = Page(*frame, 1)->Item(Page(*frame, 1)->Count() - 1);
  frame->TreeView->SetSelected(last);
  EXPECT_FALSE(frame->ActionMoveDown->Enabled()) << "the last node";

  // A field whose own flag is 0 but whose definition is required for the type.
  TTreeNode* notice = Page(*frame, 0)->Item(2);
  frame->TreeView->SetSelected(notice);
  EXPECT_EQ(notice->Text(), "NoticeDays");
  // The field's own flag wins over the definition's, both for the check mark and for the "*" in
  // the caption.
  EXPECT_FALSE(frame->ActionRequired->Checked());
  // Each run flips the flag, and the caption, the isrequired attribute and the action's image must
  // change with it.
  frame->ActionRequiredExecute();
  EXPECT_EQ(notice->Text(), "NoticeDays*");
  EXPECT_EQ(GetTreeNodeXml(notice).GetAttribute("isrequired"), "1");
  EXPECT_EQ(frame->ActionRequired->ImageIndex(), 9);
  frame->ActionRequiredExecute();
  EXPECT_EQ(notice->Text(), "NoticeDays");
  EXPECT_EQ(GetTreeNodeXml(notice).GetAttribute("isrequired"), "0");

  // Moving the first field of the second page up: last on the first page, and still selected.
  const TXMLNode scope = GetTreeNodeXml(Page(*frame, 1)->Item(0));
  frame->TreeView->SetSelected(Page(*frame, 1)->Item(0));
  frame->ActionMoveExecute(true);
  // The first page held six fields, at indexes 0 to 5, so the newcomer lands at 6. Its row number
  // is 6 as well, and schemapageid changes to that of the page it joined.
  EXPECT_EQ(Page(*frame, 0)->Item(6)->Text(), "ScopeOfWork");
  EXPECT_EQ(GetTreeNodeXml(frame->TreeView->Selected()), scope);
  EXPECT_EQ(scope.GetAttribute("rownumber"), "6");
  EXPECT_EQ(scope.GetAttribute("schemapageid"), "11");
  EXPECT_TRUE(frame->Modified());
}

TEST_F(SchemaTreeEditor, TwoPagesOfOneNameKeepTheirOwnSelectionAndState) {
  auto frame = Frame("");
  frame->ActionNewExecute();
  frame->ActionNewExecute();
  // Both captions read "New Page", so only the element can tell later which page was moved.
  const TXMLNode second = GetTreeNodeXml(Page(*frame, 1));
  SelectList(*frame, {"AutoRenewal"});
  frame->TreeView->SetSelected(Page(*frame, 1));
  frame->ActionIncludeFieldsExecute();
  // Gives the two pages different expansion states, so that a state kept by position or by caption
  // instead of by element would show after the move.
  Page(*frame, 0)->Collapse(false);
  frame->TreeView->SetSelected(Page(*frame, 1));
  frame->ActionMoveExecute(true);
  EXPECT_EQ(Tree(*frame), "New Page[AutoRenewal] New Page[]");
  EXPECT_EQ(GetTreeNodeXml(frame->TreeView->Selected()), second) << "the moved page, not the first of that caption";
  EXPECT_TRUE(Page(*frame, 0)->Expanded());
  EXPECT_FALSE(Page(*frame, 1)->Expanded()) << "the collapsed page stays collapsed";
  EXPECT_EQ(second.GetAttribute("sortorder"), "0");
}

TEST_F(SchemaTreeEditor, DropsOnFieldsAndPagesOnly) {
  auto frame = Frame("2");
  TTreeNode* contract = Page(*frame, 0)->Item(0);
  EXPECT_FALSE(frame->AcceptsDrop(frame->ListView, frame->RootNode()));
  EXPECT_FALSE(frame->AcceptsDrop(frame->LabelTitle, contract)) << "from another control";
  EXPECT_TRUE(frame->AcceptsDrop(frame->ListView, contract));
  SelectList(*frame, {"AutoRenewal", "PaymentTerms", "GoverningLaw"});
  // Rows are selected but the root is no target, so the drop does nothing and the list keeps its
  // 11 rows.
  frame->DropListSelection(frame->RootNode());
  EXPECT_EQ(List(*frame).size(), 11u);
  // Each row is inserted directly after the target, which reverses their order: AutoRenewal goes
  // in behind ContractNumber, then PaymentTerms between those two, then GoverningLaw in front of
  // PaymentTerms.
  frame->DropListSelection(contract);
  EXPECT_EQ(Tree(*frame), "General[ContractNumber*,GoverningLaw,PaymentTerms,AutoRenewal,ScopeOfWork]");
  EXPECT_EQ(frame->TreeView->Selected()->Text(), "GoverningLaw") << "the last inserted";
  std::string rows;
  // The row numbers are joined in document order, so "01234" shows both that numbering has no gaps
  // and that the elements stand in the order shown.
  for (const TXMLNode& field : ChildElementsNamed(Pages(*frame).front(), "qn:schemafield"))
    rows += field.GetAttribute("rownumber");
  EXPECT_EQ(rows, "01234");
  EXPECT_EQ(List(*frame).size(), 8u);
  // A field dragged on its page goes last.
  frame->DropTreeField(Page(*frame, 0)->Item(0), Page(*frame, 0));
  EXPECT_EQ(Tree(*frame), "General[GoverningLaw,PaymentTerms,AutoRenewal,ScopeOfWork,ContractNumber*]");
  EXPECT_EQ(frame->TreeView->Selected()->Text(), "ContractNumber*");
}

TEST_F(SchemaTreeEditor, DragsArmOnASelectedFieldAndPagesRenameInPlace) {
  auto frame = Frame("2");
  // The frame has to be shown and laid out before visualItemRect can give the clicks a usable
  // position.
  frame->show();
  QApplication::processEvents();
  QWidget* viewport = frame->TreeView->viewport();
  // Events go to the viewport, which is where an item view receives its mouse input and whose
  // coordinates visualItemRect uses. The release reports no button held, as a real one does.
  auto click = [&](TTreeNode* node) {
    const QPoint at = frame->TreeView->visualItemRect(node).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
  };
  TTreeNode* field = Page(*frame, 0)->Item(1);
  click(field);
  EXPECT_FALSE(frame->TreeDragArmed()) << "a first press only selects";
  EXPECT_EQ(frame->TreeView->Selected(), field);
  click(field);
  EXPECT_TRUE(frame->TreeDragArmed());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(viewport, &leave);
  EXPECT_FALSE(frame->TreeDragArmed()) << "leaving the tree disarms";
  // Two clicks, because the second press on a selected node is what arms a drag for a field.
  click(Page(*frame, 0));
  click(Page(*frame, 0));
  EXPECT_FALSE(frame->TreeDragArmed()) << "pages are not dragged";

  // Only pages take a new caption.
  frame->RenameNode(Page(*frame, 0), "Basics");
  EXPECT_EQ(GetTreeNodeXml(Page(*frame, 0)).GetAttribute("name"), "Basics");
  EXPECT_EQ(GetTreeNodeXml(Page(*frame, 0)).GetAttribute("modified"), "true");
  // The call is ignored for a field: its caption stays, and the missing editable flag below keeps
  // the user from starting such an edit in the tree.
  frame->RenameNode(field, "Other");
  EXPECT_EQ(field->Text(), "ScopeOfWork");
  EXPECT_FALSE(Page(*frame, 0)->Item(0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(frame->Modified());
}

TEST_F(SchemaTreeEditor, ImportsIntoANewPageThroughTheDialog) {
  auto frame = Frame("2");
  frame->TreeView->SetSelected(Page(*frame, 0)->Item(1));
  // The handler runs while ActionImportPageExecute is waiting on the dialog, and what it returns
  // becomes the dialog's result.
  Prompt.ExpectModal("TFormSchemaImportTemplate", [&](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormSchemaImportTemplate&>(modal);
    EXPECT_EQ(dialog.ComboBoxSchema->count(), 1) << "own subdomain, not the target";
    EXPECT_EQ(dialog.ComboBoxSchema->itemText(0).toStdString(), "Standard contract");
    EXPECT_EQ(dialog.LabelName->text().toStdString(), "Contract Type");
    EXPECT_TRUE(dialog.RadioButtonCurrentPage->isChecked());
    // OK stays disabled until a row is chosen.
    EXPECT_FALSE(dialog.ButtonOK->isEnabled());
    EXPECT_EQ(dialog.Rows().size(), 6u);
    EXPECT_EQ(dialog.Rows()[0].State, isAlreadyPresent) << "ContractNumber is on the target";
    // Choosing all rows skips the one already present. Of six rows, one is present and one is
    // toggled off again, which leaves the four fields imported below.
    dialog.SetAllRows(isChosen);
    dialog.ToggleRow(1);  // PaymentTerms out again
    EXPECT_EQ(dialog.Rows()[0].State, isAlreadyPresent);
    EXPECT_TRUE(dialog.ButtonOK->isEnabled());
    dialog.RadioButtonNewPage->setChecked(true);
    Shot(dialog, "schema-import-dialog");
    return mrOk;
  });
  frame->ActionImportPageExecute();
  EXPECT_EQ(Tree(*frame), "General[ContractNumber*,ScopeOfWork] Terms[NoticeDays,ExpiryDate,GoverningLaw,AutoRenewal]");
  // The first imported field is selected, whereas a drop from the list selects the last one
  // inserted.
  EXPECT_EQ(frame->TreeView->Selected()->Text(), "NoticeDays");
  const TXMLNode page = GetTreeNodeXml(Page(*frame, 1));
  // The page and its fields carry no ids of their own, since they are new to the target schema and
  // not yet saved; only schemaid names the target.
  EXPECT_FALSE(page.HasAttribute("schemapageid"));
  EXPECT_EQ(page.GetAttribute("schemaid"), "2");
  std::string rows;
  for (const TXMLNode& field : ChildElementsNamed(page, "qn:schemafield")) {
    rows += field.GetAttribute("rownumber");
    EXPECT_FALSE(field.HasAttribute("schemafieldid"));
  }
  // Imported rows count from 1 here, unlike the rows after a drop, which count from 0.
  EXPECT_EQ(rows, "1234");
  EXPECT_EQ(List(*frame).size(), 7u);
  EXPECT_TRUE(frame->Modified());
  EXPECT_EQ(World.RequestsOf("schemas").size(), 1u);
  EXPECT_EQ(World.RequestsOf("schema").size(), 2u) << "the edited schema, then the source";
  EXPECT_FALSE(GNamedXMLCache->Contains("local.schemaid.1")) << "the dialog's cache entries go with it";

  // Cancel changes nothing.
  const std::string before = frame->GetSchemaXml();
  Prompt.ExpectModal("TFormSchemaImportTemplate", [](IModalForm&) { return mrCancel; });
  frame->ActionImportPageExecute();
  EXPECT_EQ(frame->GetSchemaXml(), before);
}

TEST_F(SchemaTreeEditor, ImportWithoutSourcesRaises) {
  // Schema 1 is the only source the dialog offers for schema 2, so marking it deleted leaves
  // nothing to import from.
  World.Service->Store().Transaction([&] {
    World.Service->Store().ApplyUpdate(LoadXML("<qn:schema xmlns:qn=\"quarnel-node-2.2\" schemaid=\"1\" isdeleted=\"1\"/>"), "42");
  });
  auto frame = Frame("2");
  // No dialog is queued, so TearDown would also report one that opened before the exception.
  EXPECT_THROW(frame->ActionImportPageExecute(), EQuarnelError);
  EXPECT_FALSE(frame->Modified());
}

TEST_F(SchemaTreeEditor, VisibilityRulesOfAProfilePage) {
  // Must come before the frame is built and loaded, because the labels, the rule actions and the
  // definitions depend on the type.
  GSchemaAid->SetSchemaType(1);
  auto frame = Frame("");
  EXPECT_TRUE(frame->ActionEditRule->isVisible());
  EXPECT_EQ(frame->LabelTitle->text().toStdString(), "Company Profile Pages and Custom Fields");
  EXPECT_NE(frame->LabelDescription->text().toStdString().find("When a user adds a profile,"), std::string::npos);
  frame->ActionNewExecute();
  TTreeNode* page = Page(*frame, 0);
  // The rule is written straight to the page element, without the frame's knowledge, so
  // UpdateActions is needed before the rule and its actions are read.
  TSchemaLayout::SetRule(GetTreeNodeXml(page), "1");
  frame->UpdateActions();
  ASSERT_TRUE(frame->CurrentRule());
  EXPECT_EQ(frame->CurrentRule().GetAttribute("name"), "Large diverse suppliers");
  EXPECT_TRUE(frame->ActionClearRule->Enabled());

  Prompt.ExpectModal("TFormSchemaVisibilityRules", [](IModalForm& modal) {
    EXPECT_EQ(dynamic_cast<TFormSchemaVisibilityRules&>(modal).Caption(), "Page Visibility Rules");
    return mrCancel;
  });
  frame->ActionEditRuleExecute();
  EXPECT_EQ(GetTreeNodeXml(page).GetAttribute("ruleid"), "1");

  Prompt.ExpectModal("TFormSchemaVisibilityRules", [](IModalForm& modal) {
    // Runs the form's own OK action with nothing changed in it, which must leave the page on the
    // same rule.
    dynamic_cast<TFormSchemaVisibilityRules&>(modal).ActionOK->Execute();
    return mrNone;
  });
  frame->ActionEditRuleExecute();
  EXPECT_EQ(GetTreeNodeXml(page).GetAttribute("ruleid"), "1");
  EXPECT_EQ(frame->CurrentRuleId(), "1");

  frame->ActionClearRuleExecute();
  // Clearing removes the attribute itself rather than leaving it empty.
  EXPECT_FALSE(GetTreeNodeXml(page).HasAttribute("ruleid"));
  EXPECT_FALSE(frame->ActionClearRule->Enabled());
  EXPECT_EQ(World.RequestsOf("searchrules").size(), 1u) << "the saved rules come from the cache after the first";
}

}  // namespace
