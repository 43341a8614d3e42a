// The schema-instance inspector over the sample subdomain's contract schema, field definitions
// and instance (the stand-in's fixtures): rows per field type, captions of required fields, the
// pages and fields shown, values added by a bind, saving per type and the bind's errors.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "client/schemas/ui/UnitFrameQVSchemaInstancePropertyPanel.h"
#include "client/shell/ui/UnitNextPropertyPanelItems.h"
#include "platform/ui/UiTypes.h"
#include "tests/client/schemas/SchemaTestSupport.h"
#include "tests/TestFolders.h"

using namespace schema_test;

namespace {

// Binds the schema-instance inspector frame to a sample schema, its field definitions and an
// instance, then checks rows, captions and saved values. Data flows from the instance into rows at
// Bind, is edited through the rows and goes back at SaveAll. Tests therefore change the schema or
// the instance before Bind and look at the values after SaveAll. Most cases first hide two fields
// that have no row kind, since Bind raises an error on them. The helpers find rows by caption and
// values by definition id.
class SchemaInstanceInspector : public ::testing::Test {
public:
  // Builds fresh data objects from the fixtures. One test calls it again for each of its cases, so
  // it has to replace everything a case may have changed.
  void SetUp() override {
    Schemas = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemas>(Fixture("schemas.xml"), true);
    Definitions =
        TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(Fixture("schemafielddefinitions.xml"), true);
    Instance = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaInstance>(Fixture("schemainstance.xml"), true);
    ASSERT_GT(Schemas->GetList().Count(), 0);
    Frame.resize(640, 720);
  }
  // The tests work on the first schema of the fixture; SetUp asserts that there is one.
  TQVSchema& Schema() { return Schemas->GetList().GetItem(0); }
  TQVSchemaField& Field(const char* id) { return *Schema().FindFieldByID(id); }
  TQVSchemaPage& Page(int index) { return Schema().GetPages().GetItem(index); }
  // The statement and attachment placements of the sample have no row kind; most cases leave
  // them out.
  void HideFieldsWithoutRows() {
    Field("124").GetIsVisible().SetAsBoolean(false);
    Field("125").GetIsVisible().SetAsBoolean(false);
  }
  // Reads the members at the time of the call, so a test can put another Instance in place first
  // and bind that.
  void Bind() { Frame.Bind(*Instance, &Schema(), Definitions.get()); }
  // The row whose caption starts with the display name and ":".
  TNxInspectorItem* Row(const std::string& displayName) {
    for (int i = 0; i < Frame.Inspector->Count(); ++i) {
      TNxInspectorItem* item = Frame.Inspector->Item(i);
      // Including the colon keeps a name from matching a longer one that begins alike, while a
      // required row such as "Contract number: *" is still found.
      if (item->Caption().rfind(displayName + ":", 0) == 0) return item;
    }
    // A null result is also how tests state that a field has no row.
    return nullptr;
  }
  // The top-level items are the schema's pages, and the fields' rows lie below them.
  std::vector<std::string> Sections() {
    std::vector<std::string> result;
    for (int i = 0; i < Frame.Inspector->TopLevelCount(); ++i) result.push_back(Frame.Inspector->TopLevelItem(i)->Caption());
    return result;
  }
  // Dereferences the lookup result, so it is only for definitions known to have a value in the
  // instance.
  TQVSchemaInstanceValue& ValueOf(const char* definitionId) { return *Instance->FindValueByDefinitionID(definitionId); }
  // Gives an option row's children with their state, for example "Net 30 [x]" for a ticked one and
  // "Net 60 [ ]" for an unticked one.
  static std::vector<std::string> ChildCaptions(TNxInspectorItem* row) {
    std::vector<std::string> result;
    for (int i = 0; i < row->Count(); ++i)
      result.push_back(row->Child(i)->Caption() + (row->Child(i)->AsBoolean() ? " [x]" : " [ ]"));
    return result;
  }

  // Declared first and so destroyed last: the scope covers the whole life of the data objects.
  // Frame comes last for the opposite reason, as it must go before the objects it is bound to.
  TNamespaceScope Namespaces;
  std::unique_ptr<TQVSchemas> Schemas;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVSchemaInstance> Instance;
  TFrameQVSchemaInstanceInspector Frame;
};

TEST_F(SchemaInstanceInspector, EachFieldTypeGetsItsRowKindStateAndCaption) {
  HideFieldsWithoutRows();
  Bind();
  EXPECT_TRUE(Frame.IsBound());
  EXPECT_EQ(Sections(), (std::vector<std::string>{"Terms", "Scope and value"}));
  EXPECT_TRUE(Frame.Inspector->TopLevelItem(0)->Bold());

  // The expected row of one field. IsKind tests the row's class, and an empty Shown means that the
  // text is not compared in the loop.
  struct Case {
    const char* DisplayName;
    std::function<bool(TNxInspectorItem*)> IsKind;
    bool Enabled;
    bool ReadOnly;
    std::string Shown;
  };
  // The argument is a typed null pointer that serves only to name the class T; it is never
  // dereferenced. The result is a predicate that holds for T and for classes derived from it.
  const auto is = [](auto* sample) {
    using T = std::remove_pointer_t<decltype(sample)>;
    return [](TNxInspectorItem* item) { return dynamic_cast<T*>(item) != nullptr; };
  };
  // The two option fields are read-only text rows, because the choice is made in their child rows.
  // The sequence is the only disabled row.
  const Case cases[] = {
      {"Contract number", is((TNxTextItem*)nullptr), true, false, "C-2026-014"},
      {"Payment terms", is((TNxTextItem*)nullptr), true, true, ""},
      {"Notice period (days)", is((TNxSpinItemEnhanced*)nullptr), true, false, "90"},
      {"Expiry date", is((TNxDateItem*)nullptr), true, false, ""},
      {"Governing law", is((TNxComboBoxItemEnhanced*)nullptr), true, false, "England and Wales"},
      {"Renews automatically", is((TNxCheckBoxItem*)nullptr), true, false, ""},
      {"Scope of work", is((TNxMemoItem*)nullptr), true, false, ""},
      {"Annual value", is((TNxSpinItemEnhanced*)nullptr), true, false, ""},
      {"Regions covered", is((TNxTextItem*)nullptr), true, true, ""},
      {"Contract sequence", is((TNxTextItem*)nullptr), false, false, "CT-0042"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.DisplayName);
    TNxInspectorItem* row = Row(c.DisplayName);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(c.IsKind(row));
    EXPECT_EQ(row->Enabled(), c.Enabled);
    EXPECT_EQ(row->ReadOnly(), c.ReadOnly);
    if (!c.Shown.empty()) EXPECT_EQ(row->AsString(), c.Shown);
  }
  // The amount has a mask with separators and two decimals, while the number of days uses the same
  // kind of row with no mask.
  EXPECT_EQ(dynamic_cast<TNxSpinItem*>(Row("Annual value"))->FormatMask(), "#,##0.00");
  EXPECT_EQ(dynamic_cast<TNxSpinItem*>(Row("Notice period (days)"))->FormatMask(), "");
  EXPECT_EQ(dynamic_cast<TNxMemoItem*>(Row("Scope of work"))->GetFullText(),
            "Supply of corrugated packaging to the three northern plants.");
  EXPECT_EQ(Row("Expiry date")->AsDateTime(), EncodeDate(2027, 6, 30));
  EXPECT_TRUE(Row("Renews automatically")->AsBoolean());
  // Option rows: the non-deleted options, in list order, locked open.
  EXPECT_EQ(ChildCaptions(Row("Payment terms")), (std::vector<std::string>{"Net 30 [x]", "Net 60 [ ]"}));
  // A single choice gets radio children and a multiple choice gets check boxes, though both parent
  // rows are of the same class.
  EXPECT_TRUE(dynamic_cast<TNxRadioItem*>(Row("Payment terms")->Child(0)));
  EXPECT_EQ(ChildCaptions(Row("Regions covered")),
            (std::vector<std::string>{"North America [x]", "Europe [x]", "Asia Pacific [ ]"}));
  EXPECT_TRUE(dynamic_cast<TNxCheckBoxItem*>(Row("Regions covered")->Child(0)));
  for (const char* name : {"Payment terms", "Regions covered"}) {
    EXPECT_TRUE(Row(name)->ExpandLock()) << name;
    EXPECT_TRUE(Row(name)->Expanded()) << name;
  }
  EXPECT_EQ(dynamic_cast<TNxComboBoxItem*>(Row("Governing law"))->Lines(),
            (std::vector<std::string>{"England and Wales", "New York", "Ontario"}));

  Frame.Inspector->ExpandAll();
  // Another row selected, so that the required caption shows its colour.
  Frame.Inspector->SetSelectedItem(Row("Expiry date"));
  Frame.show();
  EXPECT_TRUE(Frame.grab().save(QString::fromStdString(TestOutputPath("schinsp-inspector.png"))));
  Frame.hide();
}

TEST_F(SchemaInstanceInspector, RequiredCaptionsAreMaroonUntilHighlightingIsOff) {
  HideFieldsWithoutRows();
  // Marked as required so that the checks below show a disabled row stays unmarked even then.
  Field("126").GetIsRequired().SetAsBoolean(true);  // the sequence
  Bind();
  TNxInspectorItem* required = Row("Contract number");
  EXPECT_EQ(required->Caption(), "Contract number: *");
  EXPECT_EQ(required->FontColor(), clMaroon);
  EXPECT_EQ(Row("Payment terms")->Caption(), "Payment terms:");
  EXPECT_EQ(Row("Payment terms")->FontColor(), clWindowText);
  EXPECT_EQ(Row("Contract sequence")->Caption(), "Contract sequence:") << "a disabled row is never required";
  EXPECT_EQ(Row("Contract sequence")->FontColor(), clWindowText);

  // Switching the highlighting changes the existing rows in place: the pointer taken before the
  // call shows the new caption and colour.
  Frame.SetHighlightRequired(false);
  EXPECT_EQ(required->Caption(), "Contract number:");
  EXPECT_EQ(required->FontColor(), clWindowText);
  // A new bind keeps the choice.
  Bind();
  EXPECT_EQ(Row("Contract number")->Caption(), "Contract number:");
  Frame.SetHighlightRequired(true);
  EXPECT_EQ(Row("Contract number")->Caption(), "Contract number: *");
}

TEST_F(SchemaInstanceInspector, HiddenAndDeletedPagesAndFieldsGiveNoRows) {
  // Change alters the freshly loaded schema just before the bind; Sections and ScopeShown are what
  // the bind must then give.
  struct Case {
    const char* Name;
    std::function<void(SchemaInstanceInspector&)> Change;
    std::vector<std::string> Sections;
    bool ScopeShown;
  };
  // Scope of work is field 121 on the second page. Hiding or deleting the page removes its section
  // and the row, whereas hiding or deleting the field removes the row and leaves the section.
  const Case cases[] = {
      {"as stored", [](SchemaInstanceInspector&) {}, {"Terms", "Scope and value"}, true},
      {"hidden page", [](SchemaInstanceInspector& t) { t.Page(1).GetIsVisible().SetAsBoolean(false); }, {"Terms"}, false},
      {"deleted page", [](SchemaInstanceInspector& t) { t.Page(1).GetIsDeleted().SetAsBoolean(true); }, {"Terms"}, false},
      {"hidden field", [](SchemaInstanceInspector& t) { t.Field("121").GetIsVisible().SetAsBoolean(false); },
       {"Terms", "Scope and value"}, false},
      {"deleted field", [](SchemaInstanceInspector& t) { t.Field("121").GetIsDeleted().SetAsBoolean(true); },
       {"Terms", "Scope and value"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Reloads the fixtures so that one case's change does not carry over into the next.
    SetUp();
    HideFieldsWithoutRows();
    c.Change(*this);
    Bind();
    EXPECT_EQ(Sections(), c.Sections);
    EXPECT_EQ(Row("Scope of work") != nullptr, c.ScopeShown);
    // The hidden tree field and the deleted placement never show.
    EXPECT_EQ(Row("Category"), nullptr);
    EXPECT_EQ(Row("Old reference"), nullptr);
  }
}

TEST_F(SchemaInstanceInspector, SectionsOpenAsTheirPagesSay) {
  HideFieldsWithoutRows();
  // Only the first page is changed, so the second shows what the stored setting gives.
  Page(0).GetStartExpanded().SetAsBoolean(false);
  Bind();
  EXPECT_FALSE(Frame.Inspector->TopLevelItem(0)->Expanded());
  EXPECT_TRUE(Frame.Inspector->TopLevelItem(1)->Expanded());
  Frame.ExpandAll();
  EXPECT_TRUE(Frame.Inspector->TopLevelItem(0)->Expanded());
  Frame.CollapseAll();
  EXPECT_FALSE(Frame.Inspector->TopLevelItem(1)->Expanded());
}

TEST_F(SchemaInstanceInspector, ABindAddsTheMissingValuesWithTheirDefaults) {
  HideFieldsWithoutRows();
  // An instance with no values at all, so whatever is found after the bind was added by it.
  Instance = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaInstance>(
      "<qn:schemainstance xmlns:qn=\"quarnel-node-2.2\" schemainstanceid=\"502\" schemaid=\"1\"/>", true);
  Bind();
  // Ten definitions gain a value, as many as there are rows in the row-kind test; the four ids in
  // the next loop gain none.
  for (const char* id : {"101", "102", "103", "104", "105", "106", "107", "108", "110", "113"})
    EXPECT_NE(Instance->FindValueByDefinitionID(id), nullptr) << id;
  for (const char* id : {"109", "111", "112", "114"}) EXPECT_EQ(Instance->FindValueByDefinitionID(id), nullptr) << id;
  EXPECT_EQ(ValueOf("106").GetValueProperty()->GetText(), "30");
  // A choice is stored as the option's id. The default 1002 is the option shown as "Net 30", which
  // is why that child is ticked below.
  EXPECT_EQ(ValueOf("104").GetValueProperty()->GetText(), "1002");
  EXPECT_EQ(Row("Notice period (days)")->AsString(), "30");
  EXPECT_EQ(ChildCaptions(Row("Payment terms")), (std::vector<std::string>{"Net 30 [x]", "Net 60 [ ]"}));
  // An added value carries the id of the instance it was added to.
  EXPECT_EQ(ValueOf("106").GetSchemaInstanceID().GetText(), "502");
  // A second bind finds them rather than adding more.
  const int count = Instance->GetValues().Count();
  Bind();
  EXPECT_EQ(Instance->GetValues().Count(), count);
}

TEST_F(SchemaInstanceInspector, AFieldWhoseDefinitionIsMissingGetsNoRowAndNoValue) {
  HideFieldsWithoutRows();
  // Points the placement at a definition id that does not exist. The bind passes over this field
  // without an error, and the fields after it still get their rows.
  Field("111").GetSchemaFieldDefinitionID().SetAsString("999");
  const int count = Instance->GetValues().Count();
  Bind();
  EXPECT_EQ(Row("Contract number"), nullptr);
  EXPECT_EQ(Instance->GetValues().Count(), count);
  EXPECT_NE(Row("Payment terms"), nullptr);
}

TEST_F(SchemaInstanceInspector, SavingWritesEachTypeBack) {
  HideFieldsWithoutRows();
  // The cast relies on the fixture holding a long text for 102. The reference is taken before the
  // bind and still used after saving, which works because a bind keeps the values it finds.
  auto& longText = static_cast<TQVSchemaInstanceValueLongText&>(ValueOf("102"));
  // Both spellings of the tag become line breaks in the memo. Saving writes the one form "<br />",
  // so the upper-case tag comes back in lower case.
  longText.GetLongTextValue().SetAsString("Line one<br />Line two<BR />Line three");
  // A stored option that is no longer offered.
  static_cast<TQVSchemaInstanceValueOptionID&>(ValueOf("105")).GetSchemaFieldDefinitionOptionID().SetAsString("1014");
  Bind();

  EXPECT_EQ(dynamic_cast<TNxMemoItem*>(Row("Scope of work"))->GetFullText(), "Line one\r\nLine two\r\nLine three");
  // No line of the list matches the stored id 1014, so nothing is selected, and saving from that
  // state clears the value.
  EXPECT_EQ(dynamic_cast<TNxComboBoxItem*>(Row("Governing law"))->ItemIndex(), -1);

  // Radio: the second option; check list: untick the first, tick the third.
  dynamic_cast<TNxRadioItem*>(Row("Payment terms")->Child(1))->ApplyCheck(true);
  TNxInspectorItem* regions = Row("Regions covered");
  regions->Child(0)->ApplyCheck(false);
  regions->Child(2)->ApplyCheck(true);
  // Written straight into the disabled row to show that saving leaves the sequence's stored value
  // alone whatever the row holds.
  Row("Contract sequence")->SetAsString("typed over");
  Row("Notice period (days)")->SetAsInteger(45);
  Frame.SaveAll();

  EXPECT_EQ(longText.GetLongTextValue().GetAsString(), "Line one<br />Line two<br />Line three");
  EXPECT_FALSE(ValueOf("105").GetValueProperty()->HasValue()) << "the stale option is cleared";
  EXPECT_EQ(ValueOf("104").GetValueProperty()->GetText(), "1003");
  EXPECT_EQ(ValueOf("106").GetValueProperty()->GetText(), "45");
  EXPECT_EQ(ValueOf("113").GetValueProperty()->GetText(), "CT-0042") << "a sequence is never saved";

  auto& checkList = static_cast<TQVSchemaInstanceValueCheckList&>(ValueOf("110"));
  // Lists the stored option elements in order as id and state, with "+" for a live element and "-"
  // for one marked as deleted.
  const auto states = [&] {
    std::vector<std::string> result;
    TQVSchemaInstanceOptionValueList& values = checkList.GetOptionValues();
    for (int i = 0; i < values.Count(); ++i)
      result.push_back(values.GetItem(i).GetSchemaFieldDefinitionOptionID().GetText() +
                       (values.GetItem(i).GetIsDeleted().GetAsBoolean() ? "-" : "+"));
    return result;
  };
  // Unticking North America marks 1021 as deleted but keeps its element. Ticking Asia Pacific adds
  // 1023 at the end, behind 1024, so the order is that of the elements and not of the options.
  EXPECT_EQ(states(), (std::vector<std::string>{"1021-", "1022+", "1024-", "1023+"}));
  // Ticking again revives the element instead of adding a second one.
  regions->Child(0)->ApplyCheck(true);
  Frame.SaveAll();
  EXPECT_EQ(states(), (std::vector<std::string>{"1021+", "1022+", "1024-", "1023+"}));

  // No radio checked leaves the value cleared.
  for (int i = 0; i < Row("Payment terms")->Count(); ++i) Row("Payment terms")->Child(i)->SetAsBoolean(false);
  Frame.SaveAll();
  EXPECT_FALSE(ValueOf("104").GetValueProperty()->HasValue());
}

TEST_F(SchemaInstanceInspector, BindErrorsLeaveTheFrameAsItWas) {
  // SaveAll and Validate before any bind do nothing.
  const std::string before = Instance->GetXML();
  Frame.SaveAll();
  EXPECT_FALSE(Frame.Validate(false));
  EXPECT_EQ(Instance->GetXML(), before);

  // MessageOf gives the text of the error raised inside the call. A missing schema or missing
  // definitions are reported before any row is made, so the inspector is still empty afterwards.
  EXPECT_EQ(MessageOf([&] { Frame.Bind(*Instance, nullptr, Definitions.get()); }), "No schema has been specified.");
  EXPECT_EQ(MessageOf([&] { Frame.Bind(*Instance, &Schema(), nullptr); }), "No field definitions have been specified.");
  EXPECT_FALSE(Frame.IsBound());
  EXPECT_EQ(Frame.Inspector->Count(), 0);
  // A page is accepted by Bind's signature, but the frame has no inspector for that class, so the
  // error comes at run time.
  auto page = Make<TQVSchemaPage>("<qn:schemapage name=\"P\"/>");
  EXPECT_EQ(MessageOf([&] { Frame.Bind(*page, &Schema(), Definitions.get()); }), "invalid inspector class");
  EXPECT_FALSE(Frame.IsBound());

  // The sample's statement field has no row kind: the rows before it stay.
  EXPECT_EQ(MessageOf([&] { Bind(); }), "Unknown schema instance value helper class");
  EXPECT_FALSE(Frame.IsBound());
  EXPECT_NE(Row("Regions covered"), nullptr);
  EXPECT_EQ(Row("Contract sequence"), nullptr);
}

TEST_F(SchemaInstanceInspector, ValidateRaisesOrAnswersFalseAsAsked) {
  HideFieldsWithoutRows();
  Bind();
  EXPECT_TRUE(Frame.Validate(true));
  Row("Contract number")->SetAsString("");
  // Carries the emptied text into the instance, so that validation has a missing required value to
  // find.
  Frame.SaveAll();
  // With false the failure is only the return value; with true the same failure raises an error
  // that names the field.
  EXPECT_FALSE(Frame.Validate(false));
  EXPECT_EQ(MessageOf([&] { Frame.Validate(true); }), "A value is required for the field \"Contract number\".");
  // Removes the rows and their value helpers, yet the frame still counts as bound.
  Frame.Clear();
  EXPECT_TRUE(Frame.IsBound());
  EXPECT_EQ(Frame.Inspector->Count(), 0);
  EXPECT_EQ(Frame.Helper().ValueHelpers().Count(), 0);
}

TEST_F(SchemaInstanceInspector, AnEditTellsTheOwner) {
  HideFieldsWithoutRows();
  Bind();
  int changes = 0;
  QObject* sender = nullptr;
  Frame.OnValueChange = [&](QObject* s) {
    ++changes;
    sender = s;
  };
  // Calls the inspector's change handler directly, as an edit in a row would, without simulating
  // keystrokes.
  Frame.Inspector->OnChange(Frame.Inspector, Row("Contract number"), "x");
  EXPECT_EQ(changes, 1);
  // The owner is told of the frame as the sender, not of the inspector inside it.
  EXPECT_EQ(sender, &Frame);
}

}  // namespace
