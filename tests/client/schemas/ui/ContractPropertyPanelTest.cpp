// The schema and field-definition inspector offscreen over the sample subdomain's contract field
// definitions: the rows per object, the field name following the display name, field-type
// changes and what they carry over, default values per type, the options list and its refills
// of the default choices, Modified and SaveAll.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/schemas/UnitContractFieldDefinitionRules.h"
#include "client/schemas/ui/UnitFrameQVContractPropertyPanel.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/schemas/SchemaTestSupport.h"

using namespace schema_test;

namespace {

// Drives a contract inspector frame, without showing it, over field definitions and schemas parsed
// from XML fixtures anew for each test. Edit opens a definition in the frame. EditRow and CheckRow
// then pass a change to the inspector's OnEdit handler and apply it to the row if it was accepted.
// Edits gather in the helper's working definition and reach the stored one at SaveAll, so the
// tests compare both sides around that call. Changes made directly to a stored definition must
// come before it is opened.
class ContractInspector : public ::testing::Test {
public:
  void SetUp() override {
    Definitions =
        TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(Fixture("schemafielddefinitions.xml"), true);
    Schemas = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemas>(Fixture("schemas.xml"), true);
    Frame.FieldDefinitions = Definitions.get();
    Frame.resize(480, 640);
  }
  // The id must exist in the fixture, because the found pointer is dereferenced at once.
  TQVSchemaFieldDefinition& Definition(const char* id) { return *Definitions->FindByID(id); }
  TNextInspectorHelperContractFieldDefinition* Edit(const char* id) { return Frame.EditFieldDefinition(Definition(id)); }
  // "Section/Row" captions in grid order.
  std::vector<std::string> Rows() {
    std::vector<std::string> result;
    for (int i = 0; i < Frame.NextInspector->Count(); ++i) {
      TNxInspectorItem* item = Frame.NextInspector->Item(i);
      // A level-0 item gives its bare caption and a deeper one gets two leading spaces, so the
      // flat list still shows which rows belong to a category.
      result.push_back(item->Level() == 0 ? item->Caption() : "  " + item->Caption());
    }
    return result;
  }
  // Returns the first item with exactly this caption at whatever level, or nullptr, which the
  // type-change test uses to prove that a row is gone. Tests look rows up again after each edit
  // instead of keeping the pointer, since a type change alters the set of rows.
  TNxInspectorItem* Row(const std::string& caption) {
    for (int i = 0; i < Frame.NextInspector->Count(); ++i)
      if (Frame.NextInspector->Item(i)->Caption() == caption) return Frame.NextInspector->Item(i);
    return nullptr;
  }
  // A cell edit as the grid's editor commits it.
  void EditRow(const std::string& caption, const std::string& value) {
    TNxInspectorItem* item = Row(caption);
    // A failed ASSERT leaves only this helper; the calling test runs on, so the caption is printed
    // to show which edit failed.
    ASSERT_NE(item, nullptr) << caption;
    bool accept = true;
    Frame.NextInspector->OnEdit(Frame.NextInspector, item, accept, value);
    // The handler runs first and can refuse through accept; only an accepted value is written to
    // the item.
    if (accept) item->ApplyEdit(value);
  }
  void CheckRow(const std::string& caption, bool checked) {
    TNxInspectorItem* item = Row(caption);
    ASSERT_NE(item, nullptr) << caption;
    bool accept = true;
    // The handler gets the state as the text "True" or "False", while the item itself takes the
    // boolean.
    Frame.NextInspector->OnEdit(Frame.NextInspector, item, accept, checked ? "True" : "False");
    if (accept) item->ApplyCheck(checked);
  }
  std::vector<std::string> Choices(const std::string& caption) {
    // The cast gives null for a missing row as well as for one that is no combo box, so both end
    // in the marker text and a readable mismatch.
    auto* combo = dynamic_cast<TNxComboBoxItem*>(Row(caption));
    return combo ? combo->Lines() : std::vector<std::string>{"<no combo>"};
  }

  TNamespaceScope Namespaces;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVSchemas> Schemas;
  // Declared last and therefore destroyed first, while the definitions behind its raw
  // FieldDefinitions pointer still exist.
  TFrameQVContractInspector Frame;
};

TEST_F(ContractInspector, RowsPerObject) {
  struct Case {
    const char* Id;
    std::vector<std::string> Rows;
    bool Options;
  };
  const std::vector<std::string> general = {"General Properties", "  Display Name", "  Field Name", "  Field Type"};
  // Takes the extra captions by value and indents them in place, so the expected lists use the
  // same two-space form that Rows() produces.
  const auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> rows = general;
    rows.push_back("Additional Properties");
    for (std::string& row : extra) rows.push_back("  " + row);
    return rows;
  };
  const Case cases[] = {
      {"101", with({"Minimum Length", "Maximum Length", "Default Value", "Required"}), false},
      {"103", with({"Default Value"}), false},
      {"104", with({"Default Value", "Required"}), true},
      {"106", with({"Minimum Value", "Maximum Value", "Numeric Format", "Default Value", "Required"}), false},
      {"108", with({"Default Value", "Required"}), false},
      {"110", with({"Required"}), true},
      {"113", with({"Sequence Format", "Starting Value"}), false},
  };
  // One frame serves all cases in turn, so rows or an options list left over from the previous
  // definition would also fail the comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Id);
    Edit(c.Id);
    EXPECT_EQ(Rows(), c.Rows);
    EXPECT_EQ(Frame.OptionsVisible(), c.Options);
    EXPECT_TRUE(Row("Field Name")->ReadOnly());
    // Opening a definition fills the rows without counting as an edit.
    EXPECT_FALSE(Frame.Modified());
  }
  // A stored integer field shows no type choice but the numeric rows.
  Edit("106");
  EXPECT_EQ(Row("Field Type")->AsString(), "");
  // The nine choices include no integer entry, so there is no caption the type cell of 106 could
  // show.
  EXPECT_EQ(Choices("Field Type"), (std::vector<std::string>{"Short Text", "Long Text", "Check Box", "Radio Group",
                                                              "Dropdown Box", "Numeric", "Date / Time", "Check List",
                                                              "Sequence"}));
  Edit("113");
  EXPECT_EQ(Choices("Sequence Format"),
            (std::vector<std::string>{"'Contract '00000", "'C-'00000", "'C-'00000'-NDA'"}));

  Frame.EditSection(Schemas->GetList().GetItem(0).GetPages().GetItem(0));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Display Properties", "  Name", "  Expanded"}));
  EXPECT_EQ(Row("Name")->AsString(), "Terms");
  EXPECT_FALSE(Frame.OptionsVisible());
  // A schema has no rows of its own, and those of the section opened just before must be cleared
  // too.
  Frame.EditSchema(Schemas->GetList().GetItem(0));
  EXPECT_TRUE(Rows().empty());

  std::unique_ptr<TQVSchemaField> field = TQVSchemaField::Create();
  // A schema field is an object the inspector does not edit, and Bind refuses it with an exception
  // rather than showing an empty grid.
  EXPECT_THROW(Frame.Bind(*field), EQuarnelError);
}

TEST_F(ContractInspector, FieldNameFollowsTheDisplayNameAndReachesTheDefinitionOnSave) {
  Edit("101");
  // Unchanged text: no counter against itself.
  EditRow("Display Name", "Contract number");
  EXPECT_EQ(Row("Field Name")->AsString(), "ContractNumber");
  EditRow("Display Name", "2nd scope of work");
  // A name may not start with a digit, so "A" goes in front; the letter after the digit and the
  // first letter of each word become capitals and the spaces go: "2nd scope of work" gives
  // A2NdScopeOfWork.
  EXPECT_EQ(Row("Field Name")->AsString(), "A2NdScopeOfWork");
  EditRow("Display Name", "Scope of work");
  EXPECT_EQ(Row("Field Name")->AsString(), "ScopeOfWork1");  // 102 has the name
  EXPECT_TRUE(Frame.Modified());
  // The row already shows the new name, but the stored definition keeps the old one until SaveAll.
  EXPECT_EQ(Definition("101").GetFieldName().GetAsString(), "ContractNumber");
  Frame.SaveAll();
  EXPECT_FALSE(Frame.Modified());
  EXPECT_EQ(Definition("101").GetFieldName().GetAsString(), "ScopeOfWork1");
  EXPECT_EQ(Definition("101").GetDisplayName().GetAsString(), "Scope of work");
  // A limit that was never edited must come through the save unchanged.
  EXPECT_EQ(Definition("101").GetMinimum().GetAsFloat(), 3);

  // A copy edited outside the collection does not clash with the stored definition.
  std::unique_ptr<TQVSchemaFieldDefinition> copy =
      TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinition>(Definition("102").GetXML(), true);
  Frame.EditFieldDefinition(*copy);
  // The text that gave 101 a counter gives none here, because the copy comes from 102, which owns
  // the name.
  EditRow("Display Name", "Scope of work");
  EXPECT_EQ(Row("Field Name")->AsString(), "ScopeOfWork");
}

TEST_F(ContractInspector, TypeChangesCarryLimitsDefaultRequiredAndOptions) {
  TQVSchemaFieldDefinition& definition = Definition("101");
  // Set before Edit, since the working definition is taken from the stored one when it is opened.
  definition.GetDefaultValue().SetAsString("C-");
  Edit("101");
  EditRow("Field Type", "Long Text");
  TQVSchemaFieldDefinition* working = Frame.Helper()->WorkingDefinition();
  EXPECT_EQ(working->GetMinimum().GetAsFloat(), 3);
  EXPECT_EQ(working->GetMaximum().GetAsFloat(), 20);
  EXPECT_EQ(working->GetDefaultValue().GetAsString(), "C-");
  EXPECT_TRUE(working->GetIsRequiredForSchemaType().GetAsBoolean());
  // The id must survive a type change for the edits to still belong to the stored definition.
  EXPECT_EQ(working->GetSchemaFieldDefinitionID().GetText(), "101");

  EditRow("Field Type", "Numeric");
  // Fetched again after the type change, as the earlier pointer need not be the current working
  // definition.
  working = Frame.Helper()->WorkingDefinition();
  // Between the two text types the limits 3 and 20 and the default "C-" were kept; as text lengths
  // and text they mean nothing to a number and are dropped, while Required stays.
  EXPECT_FALSE(working->GetMinimum().HasValue());
  EXPECT_FALSE(working->GetDefaultValue().HasValue());
  EXPECT_TRUE(working->GetIsRequiredForSchemaType().GetAsBoolean());
  EXPECT_EQ(Row("Required")->AsBoolean(), true);

  EditRow("Field Type", "Check Box");
  // The flag has no value at all here, which is different from a stored false.
  EXPECT_FALSE(Frame.Helper()->WorkingDefinition()->GetIsRequiredForSchemaType().HasValue());
  EXPECT_EQ(Row("Required"), nullptr);

  Frame.SaveAll();
  EXPECT_EQ(definition.GetSchemaFieldTypeID().GetAsInteger(), sftCheckBox);
  EXPECT_FALSE(definition.GetMinimum().HasValue());

  // Options, deleted ones too, survive Dropdown -> Check List -> Dropdown.
  Edit("105");
  EXPECT_TRUE(Frame.OptionsVisible());
  EXPECT_EQ(Frame.FrameOptions->Captions(), (std::vector<std::string>{"England and Wales", "New York", "Ontario"}));
  EditRow("Field Type", "Check List");
  EXPECT_TRUE(Frame.OptionsVisible());
  EditRow("Field Type", "Dropdown Box");
  // Four options against three captions: the deleted one is still carried along but is not offered
  // as a default.
  EXPECT_EQ(Frame.Helper()->WorkingDefinition()->GetOptions().Count(), 4);
  EXPECT_EQ(Choices("Default Value"), (std::vector<std::string>{"England and Wales", "New York", "Ontario"}));
  EditRow("Field Type", "Date / Time");
  EXPECT_FALSE(Frame.OptionsVisible());
}

TEST_F(ContractInspector, DefaultValuesKeepTheirWireFormsPerType) {
  struct Case {
    const char* Id;
    const char* Stored;
    const char* Typed;  // nullptr: saved untouched
    // A nullptr here means that the definition must have no default after the save, not an empty
    // one.
    const char* Saved;
  };
  const Case cases[] = {
      {"107", "2.5", nullptr, "2.5"},
      {"107", "2.5", "1234.75", "1234.75"},
      {"108", "2026-03-01T17:45:00Z", nullptr, "2026-03-01T17:45:00Z"},
      {"108", "2026-03-01T17:45:00Z", "3/5/2026", "2026-03-05T00:00:00"},
      {"105", "1012", nullptr, "1012"},
      {"101", "abc", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Id) + " " + c.Stored);
    TQVSchemaFieldDefinition& definition = Definition(c.Id);
    definition.GetDefaultValue().SetAsString(c.Stored);
    Frame.EditFieldDefinition(definition);
    // An untouched row must save exactly what was stored, so the time and the "Z" of the date
    // survive. A typed 3/5/2026 is read month first and saved as 2026-03-05T00:00:00.
    if (c.Typed) EditRow("Default Value", c.Typed);
    Frame.SaveAll();
    if (c.Saved) EXPECT_EQ(definition.GetDefaultValue().GetAsString(), c.Saved);
    else EXPECT_FALSE(definition.GetDefaultValue().HasValue());
  }
  Frame.EditFieldDefinition(Definition("105"));
  // The loop left 1012 stored, which is an option's id; the row shows that option's text.
  EXPECT_EQ(Row("Default Value")->AsString(), "New York");
  // The forms older definitions held are read: the option's text, a short date.
  Definition("105").GetDefaultValue().SetAsString("Ontario");
  Frame.EditFieldDefinition(Definition("105"));
  EXPECT_EQ(Row("Default Value")->AsString(), "Ontario");
  Definition("108").GetDefaultValue().SetAsString("3/1/2026");
  Frame.EditFieldDefinition(Definition("108"));
  EXPECT_EQ(Row("Default Value")->AsDateTime(), EncodeDate(2026, 3, 1));
  // A check box: "1" checked, unchecking writes "0".
  Definition("103").GetDefaultValue().SetAsString("1");
  Frame.EditFieldDefinition(Definition("103"));
  EXPECT_TRUE(Row("Default Value")->AsBoolean());
  CheckRow("Default Value", false);
  Frame.SaveAll();
  EXPECT_EQ(Definition("103").GetDefaultValue().GetAsString(), "0");
}

TEST_F(ContractInspector, OptionEditsRefillTheDefaultChoicesAndRenumber) {
  TScriptedQuarnelPrompt prompt;
  // Puts the scripted prompt in place for this test; each answer must be queued before the action
  // that asks for it.
  TQuarnelPromptScope scope(prompt);
  TQVSchemaFieldDefinition& definition = Definition("105");
  definition.GetDefaultValue().SetAsString("1013");  // Ontario
  Frame.EditFieldDefinition(definition);
  TFrameQVContractFieldDefinitionOptions& options = *Frame.FrameOptions;
  EXPECT_TRUE(options.ActionAdd->Enabled());
  EXPECT_FALSE(options.ActionEdit->Enabled());

  prompt.ExpectInputQuery("Please specify the option's text:", true, "Quebec");
  options.ActionAddExecute();
  EXPECT_EQ(Choices("Default Value"), (std::vector<std::string>{"England and Wales", "New York", "Ontario", "Quebec"}));
  EXPECT_EQ(options.ListView->ItemIndex(), 3);
  // The added option is selected at index 3, the last place, so it cannot move further down.
  EXPECT_FALSE(options.ActionMoveDown->Enabled());

  options.ActionMoveUpExecute();
  EXPECT_EQ(options.Captions(), (std::vector<std::string>{"England and Wales", "New York", "Quebec", "Ontario"}));
  // The default choices follow the order of the list, not just its content.
  EXPECT_EQ(Choices("Default Value")[2], "Quebec");

  // Deleting the chosen default empties it; a stored option is flagged, the rest renumbered.
  options.ListView->SetItemIndex(3);
  prompt.ExpectMessageDlg("delete the selected option", mrCancel);
  options.ActionDeleteExecute();
  EXPECT_EQ(options.Captions().size(), 4u);
  prompt.ExpectMessageDlg("delete the selected option", mrOk);
  options.ActionDeleteExecute();
  EXPECT_EQ(Row("Default Value")->AsString(), "");
  TQVSchemaFieldDefinition& working = *Frame.Helper()->WorkingDefinition();
  std::vector<std::string> orders;
  for (int i = 0; i < working.GetOptions().Count(); ++i) {
    TQVSchemaFieldDefinitionOption& option = working.GetOptions().GetItem(i);
    // Gives the text, an "x" for a deleted option and the sort order, such as "Ontario x4".
    orders.push_back(option.GetOptionValue().GetAsString() + (option.GetIsDeleted().GetAsBoolean() ? " x" : " ") +
                     std::to_string(option.GetSortOrder().GetAsInteger()));
  }
  // The collection keeps its order, with Quebec last, while the sort orders hold the displayed
  // one: the live options count 1 to 3 and both deleted ones get 4, behind them.
  EXPECT_EQ(orders, (std::vector<std::string>{"England and Wales 1", "New York 2", "Ontario x4", "Bavaria x4",
                                              "Quebec 3"}));
  // A new option is dropped, not flagged.
  options.ListView->SetItemIndex(2);
  prompt.ExpectMessageDlg("delete the selected option", mrOk);
  options.ActionDeleteExecute();
  EXPECT_EQ(working.GetOptions().Count(), 4);
  Frame.SaveAll();
  // The default emptied by deleting Ontario is saved as no value.
  EXPECT_FALSE(definition.GetDefaultValue().HasValue());
  EXPECT_EQ(definition.GetOptions().Count(), 4);
  EXPECT_TRUE(prompt.Done());
}

TEST_F(ContractInspector, SaveAllWithoutHelperAndFocus) {
  // With nothing opened yet there is no helper, and SaveAll must cope with that.
  Frame.SaveAll();
  EXPECT_FALSE(Frame.Modified());
  EXPECT_EQ(Frame.Helper(), nullptr);
  // A type without a helper is refused by an exception, not by a null result.
  EXPECT_THROW(CreateContractFieldDefinitionTypeHelper(sftTree), EQuarnelError);
}

}  // namespace
