// The project-fields frame offscreen against the stand-in: the sample subdomain's project schema
// requested on load, leaving an invalid object refused with its message, fields made required by
// their definitions, new fields with new definitions, and removing pages and fields.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/admin/ui/UnitFrameQVSchemaEditor.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/admin/AdminTestSupport.h"
#include "tests/TestPaths.h"

namespace {

// Loads project schema 3 into the schema editor frame and checks that the tree, the inspector and
// the data objects behind them stay in step. The field definitions come from an answer file read
// by Fixture(), which gives an empty string if the file cannot be opened, while the frame fetches
// the schema itself in Load. A test selects a node by its caption, types into an inspector row
// through EditRow, and then checks the node texts, the objects or the refusal. Moving the
// selection validates the object being left, so expected messages are queued before the move.
std::string Fixture(const std::string& name) {
  std::ifstream in(SourceDir() + "/tools/localservice/data/answers/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SchemaEditorFrame : public ::testing::Test {
public:
  void SetUp() override {
    Schema = TQVSchema::Create();
    // Only the id is set; the pages are filled in when the frame loads the schema.
    Schema->GetSchemaID().SetAsString("3");
    Definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
        Fixture("schemafielddefinitions-project.xml"), true);
    Frame.resize(720, 480);
    Frame.Load(*Schema, *Definitions);
  }
  TTreeView* Tree() { return Frame.FrameSchemaTreeView->TreeView; }
  // Goes through the whole tree, not just the top level. Captions carry position and name, as in
  // "1.1. CostCentre", so a renamed or moved node has to be looked up by its new text. A miss is
  // recorded as a failure and gives nullptr.
  TTreeNode* NodeOf(const std::string& text) {
    for (TTreeNode* node = Tree()->GetFirstNode(); node; node = node->GetNext())
      if (node->Text() == text) return node;
    ADD_FAILURE() << "no node " << text;
    return nullptr;
  }
  // The id must belong to a field the schema still finds, since the result is dereferenced
  // unchecked. A field removed by the editor no longer qualifies.
  TQVSchemaField& Field(const char* id) { return *Schema->FindFieldByID(id); }
  // Searches the rows of the object now selected; nullptr means that object has no such property.
  TNxInspectorItem* Row(const std::string& caption) {
    TNextInspector* grid = Frame.FrameInspector->NextInspector;
    for (int i = 0; i < grid->Count(); ++i)
      if (grid->Item(i)->Caption() == caption) return grid->Item(i);
    return nullptr;
  }
  // Imitates typing: the inspector's OnEdit handler sees the text first and can refuse it through
  // accept, and only an accepted value is applied. The ASSERT leaves this helper but not the
  // calling test.
  void EditRow(const std::string& caption, const std::string& value) {
    TNxInspectorItem* item = Row(caption);
    ASSERT_NE(item, nullptr) << caption;
    bool accept = true;
    TNextInspector* grid = Frame.FrameInspector->NextInspector;
    grid->OnEdit(grid, item, accept, value);
    if (accept) item->ApplyEdit(value);
  }

  admin_test::TAdminWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope PromptScope{Prompt};
  std::unique_ptr<TQVSchema> Schema;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  // Declared last so that it is destroyed first: Load was given references to Schema and
  // Definitions.
  TFrameQVSchemaEditor Frame;
};

TEST_F(SchemaEditorFrame, LoadsTheStoredSchemaAndShowsTheSelection) {
  EXPECT_EQ(Tree()->GetFirstNode()->Text(), "Project details");
  EXPECT_EQ(Schema->GetPages().Count(), 2);
  // After loading, neither command has a field or section to work on, so both start disabled.
  EXPECT_FALSE(Frame.ActionNewField->Enabled());
  EXPECT_FALSE(Frame.ActionRemove->Enabled());

  Tree()->SetSelected(NodeOf("1.1. CostCentre"));
  EXPECT_NE(Row("Display Name"), nullptr);
  EXPECT_EQ(Row("Display Name")->AsString(), "Cost centre");
  EXPECT_TRUE(Frame.ActionNewField->Enabled());
  EXPECT_TRUE(Frame.ActionRemove->Enabled());
  Tree()->SetSelected(NodeOf("1. Budget"));
  EXPECT_EQ(Row("Name")->AsString(), "Budget");
  Tree()->SetSelected(NodeOf("Project details"));
  EXPECT_FALSE(Frame.ActionRemove->Enabled());
  // Removal is guarded in the method too, not just by the disabled action, and it throws before
  // asking for confirmation.
  EXPECT_THROW(Frame.RemoveSelected(), EQuarnelError);
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(SchemaEditorFrame, LeavingAnInvalidObjectIsRefusedWithItsMessage) {
  Tree()->SetSelected(NodeOf("1.1. CostCentre"));
  EditRow("Display Name", "");
  Prompt.ExpectMessageDlg("Please specify a valid display name.", mrOk);
  // SetSelected reports the refusal by returning false, and the next line checks that the old node
  // is still selected.
  EXPECT_FALSE(Tree()->SetSelected(NodeOf("1. Budget")));
  EXPECT_EQ(Tree()->Selected(), NodeOf("1.1. CostCentre"));
  EditRow("Display Name", "Cost center");
  // The same move succeeds once the name is valid, and it leaves the Budget section selected for
  // the next part.
  EXPECT_TRUE(Tree()->SetSelected(NodeOf("1. Budget")));
  // The node left shows the name it was given.
  EXPECT_NE(NodeOf("1.1. CostCenter"), nullptr);

  // A section without a name does not let go either.
  EditRow("Name", "");
  Prompt.ExpectMessageDlg("Please specify a name for this section.", mrOk);
  EXPECT_FALSE(Tree()->SetSelected(NodeOf("Project details")));
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(SchemaEditorFrame, CheckedFieldsTakeRequiredFromTheirDefinition) {
  // Both fields start with the opposite of what their definitions say. Validate must turn 311 on
  // and 312 off, so a version that only ever sets the flag would fail.
  Field("311").GetIsRequired().SetAsBoolean(false);
  Field("312").GetIsRequired().SetAsBoolean(true);
  Tree()->SetSelected(NodeOf("1.1. CostCentre"));
  EXPECT_TRUE(Frame.Validate());
  EXPECT_TRUE(Field("311").GetIsRequired().GetAsBoolean());
  Tree()->SetSelected(NodeOf("1.2. Budget"));
  EXPECT_TRUE(Frame.Validate());
  EXPECT_FALSE(Field("312").GetIsRequired().GetAsBoolean());
}

TEST_F(SchemaEditorFrame, NewFieldsGoLastIntoThePageWithANewShortTextDefinition) {
  // Serves as the old count and also as the index of the definition that gets appended.
  const int before = Definitions->GetDefinitions().Count();
  Tree()->SetSelected(NodeOf("1.2. Budget"));
  Frame.NewField();
  ASSERT_EQ(Definitions->GetDefinitions().Count(), before + 1);
  TQVSchemaFieldDefinition& created = Definitions->GetDefinitions().GetItem(before);
  EXPECT_EQ(created.GetSchemaFieldTypeID().GetAsInteger(), sftShortText);
  EXPECT_EQ(created.GetSchemaTypeID().GetAsInteger(), stSourcingProject);
  TTreeNode* selected = Tree()->Selected();
  ASSERT_EQ(selected->Parent(), NodeOf("1. Budget"));
  // The index counts from zero: the section has four stored fields, so the new one is fifth,
  // although the second one was selected when it was added.
  EXPECT_EQ(selected->Index(), 4);
  auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(Frame.FrameSchemaTreeView->NodeHelper(selected));
  ASSERT_NE(field, nullptr);
  // The field in the tree and the definition are joined by this id alone, even before either has
  // been saved.
  EXPECT_EQ(field->Field().GetSchemaFieldDefinitionID().GetText(), created.GetSchemaFieldDefinitionID().GetText());
  // Compares addresses: the inspector edits the definition object itself, so typing below changes
  // what created refers to.
  EXPECT_EQ(Frame.FrameInspector->Helper()->DataObject(), &created);

  // Typed in, it validates and gives way; removed while new, its definition goes with it.
  EditRow("Display Name", "Buyer code");
  EXPECT_TRUE(Frame.Validate());
  // The field name is made from the display name: "Buyer code" loses its space and becomes
  // "BuyerCode".
  EXPECT_EQ(created.GetFieldName().GetAsString(), "BuyerCode");
  Prompt.ExpectMessageDlg("remove the currently selected field", mrOk);
  Frame.RemoveSelected();
  // The definition is out of the list now, so created must not be read after this point.
  EXPECT_EQ(Definitions->GetDefinitions().Count(), before);
  EXPECT_EQ(NodeOf("1. Budget")->Count(), 4);

  // A stored field is flagged; its definition stays.
  Tree()->SetSelected(NodeOf("1.4. AwardBy"));
  // Cancel is tried first to show that the field is flagged only after the question is confirmed.
  Prompt.ExpectMessageDlg("remove the currently selected field", mrCancel);
  Frame.RemoveSelected();
  EXPECT_FALSE(Field("314").GetIsDeleted().GetAsBoolean());
  Prompt.ExpectMessageDlg("remove the currently selected field", mrOk);
  Frame.RemoveSelected();
  // The lookup by id passes over a field flagged as deleted, so the flag cannot be read through
  // Field() any more.
  EXPECT_EQ(Schema->FindFieldByID("314"), nullptr);
  EXPECT_NE(Definitions->FindByID("404"), nullptr);
  EXPECT_EQ(Definitions->GetDefinitions().Count(), before);
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(SchemaEditorFrame, SectionsAreAddedAndRemoved) {
  Tree()->SetSelected(NodeOf("1. Budget"));
  Frame.NewSection();
  TTreeNode* added = Tree()->Selected();
  // Index 2 is the third place, behind the two stored sections.
  ASSERT_EQ(added->Index(), 2);
  EXPECT_EQ(Schema->GetPages().Count(), 3);
  // A new section is removed from the schema; a stored one is flagged.
  Prompt.ExpectMessageDlg("remove the entire section", mrOk);
  Frame.RemoveSelected();
  EXPECT_EQ(Schema->GetPages().Count(), 2);
  Tree()->SetSelected(NodeOf("---. Internal"));
  Prompt.ExpectMessageDlg("remove the entire section", mrOk);
  Frame.RemoveSelected();
  // The count stays at two because the stored section is still in the schema with its flag, so
  // that the deletion can be sent. The tree leaves it out and shows one section.
  EXPECT_EQ(Schema->GetPages().Count(), 2);
  EXPECT_TRUE(Schema->GetPages().GetItem(1).GetIsDeleted().GetAsBoolean());
  EXPECT_EQ(Tree()->GetFirstNode()->Count(), 1);
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(SchemaEditorFrame, NewFieldAndDefinitionSavedTogetherShowOnReload) {
  Tree()->SetSelected(NodeOf("1.1. CostCentre"));
  Frame.NewField();
  EditRow("Display Name", "Buyer code");
  // Validation must run before the XML is taken, as it also gives the definition the name looked
  // up after the reload.
  ASSERT_TRUE(Frame.Validate());
  // The owner sends the schema with the definitions of its type in one update.
  std::unique_ptr<TQVSchemaAndFieldDefinitions> both =
      TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaAndFieldDefinitions>(
          "<qn:schemaandfielddefinitions xmlns:qn=\"quarnel-node-2.2\">" + Schema->GetXML() + Definitions->GetXML() +
              "</qn:schemaandfielddefinitions>",
          true);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *both));

  // Both objects are requested into new instances, so nothing checked below can come from the
  // edited ones.
  std::unique_ptr<TQVSchema> reloaded = TQVSchema::Create();
  reloaded->GetSchemaID().SetAsString("3");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *reloaded));
  std::unique_ptr<TQVSchemaFieldDefinitions> definitions = TQVSchemaFieldDefinitions::Create();
  definitions->GetSchemaTypeID().SetAsInteger(stSourcingProject);
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *definitions));
  TQVSchemaFieldDefinition* stored = definitions->FindByFieldName("BuyerCode");
  ASSERT_NE(stored, nullptr);
  // A stored definition no longer counts as new.
  EXPECT_FALSE(stored->IsNew());
  TQVSchemaPage& page = reloaded->GetPages().GetItem(0);
  TQVSchemaField* placed = page.FindFieldByDefinition(*stored);
  ASSERT_NE(placed, nullptr);
  // Row numbers count from one, so the field at index 4 gets row 5.
  EXPECT_EQ(placed->GetRowNumber().GetAsInteger(), 5);

  TFrameQVSchemaEditor shown;
  shown.Load(*reloaded, *definitions);
  // Section 0 and field 4 in the tree's counting appear as "1.5." in the caption.
  EXPECT_EQ(shown.FrameSchemaTreeView->TreeView->GetFirstNode()->Item(0)->Item(4)->Text(), "1.5. BuyerCode");
}

}  // namespace
