// The company search frame offscreen against the stand-in service: the fields it offers, when
// the save actions work, and saved searches created, listed and changed over real HTTP.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "client/suppliers/ui/UnitCompanySearchGridHelper.h"
#include "client/suppliers/ui/UnitFrameQVCompanySearchGrid.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitNextGrid.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"
#include "tests/client/shell/ui/SearchGridTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/TestFolders.h"

namespace {

// Feeds hand-written field definitions and schemas to the search frame and checks the fields, grid
// rows and action states that result. The fixture owns the definitions, the schemas and the frame,
// but leaves Initialize to the individual tests because its last argument decides whether the save
// actions show. Searches get into the grid either through cell edits or by loading a saved one,
// and leave it through the execute and save actions. What was saved is judged from a list
// requested anew from the service, not from the frame's own state.
template <class T>
std::unique_ptr<T> Make(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(xml, true);
}

// The display name is the field name with "The " in front, so "Region" is shown as "The Region"
// and an assertion can tell which of the two a caption was built from. The name and inner go into
// the XML unescaped, so they must already be valid there.
std::string Definition(int id, int type, const std::string& name, bool deleted = false, const std::string& inner = {}) {
  return "<qn:schemafielddefinition schemafielddefinitionid=\"" + IntToStr(id) + "\" schemafieldtypeid=\"" +
         IntToStr(type) + "\" fieldname=\"" + name + "\" displayname=\"The " + name + "\" isdeleted=\"" +
         (deleted ? "1" : "0") + "\">" + inner + "</qn:schemafielddefinition>";
}

// Keeps the context's order, so comparing the result with a list checks the sequence of the fields
// as well as their names.
std::vector<std::string> FieldNames(const TSearchContext& context) {
  std::vector<std::string> names;
  for (int i = 0; i < context.Fields().Count(); ++i) names.push_back(context.Fields().FieldAt(i).GetName());
  return names;
}

class CompanySearchGrid : public TSuppliersServiceTest {
protected:
  // Each definition stands for a different case: plain text, deleted, tree, dropdown with one
  // deleted option, attachment and check box. The expected field lists and indexes in the tests
  // depend on this set and its order.
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    Definitions = Make<TQVSchemaFieldDefinitions>(
        std::string("<qn:schemafielddefinitions ") + Qn + ">" + Definition(1, sftShortText, "Region") +
        Definition(2, sftShortText, "Retired", true) + Definition(3, sftTree, "Category") +
        Definition(4, sftDropdownBox, "Tier", false,
                   "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"41\" optionvalue=\"Gold\"/>"
                   "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"42\" optionvalue=\"Old\" isdeleted=\"1\"/>") +
        Definition(5, sftAttachment, "Insurance") + Definition(6, sftCheckBox, "Audited") +
        "</qn:schemafielddefinitions>");
    // The deleted schema sits between two live ones, so the expected fields show that it is
    // skipped while 7 and 9 keep their order.
    Schemas = Make<TQVSchemas>(std::string("<qn:schemas ") + Qn +
                               " schematypeid=\"1\"><qn:schema schemaid=\"7\" name=\"Quality\" schematypeid=\"1\"/>"
                               "<qn:schema schemaid=\"8\" name=\"Gone\" schematypeid=\"1\" isdeleted=\"1\"/>"
                               "<qn:schema schemaid=\"9\" name=\"Safety\" schematypeid=\"1\"/></qn:schemas>");
    Frame = std::make_unique<TFrameQVCompanySearchGrid>();
    Grid = Frame->FrameSearchGrid->Grid;
  }
  // The frame goes before the base class tears down and while the definitions and schemas, handed
  // to it as raw pointers, still exist. Grid dangles from here on.
  void TearDown() override {
    Frame.reset();
    TSuppliersServiceTest::TearDown();
  }

  bool Edit(int column, int row, const std::string& value) { return EditSearchGridCell(Grid, column, row, value); }
  // Fills a clause row that must already exist; row 0 holds the root group, so the first clause is
  // row 1. A failed ASSERT leaves only this helper, and the calling test carries on.
  void NameClause(int row, const std::string& op, const std::string& value) {
    ASSERT_TRUE(Edit(TFrameSearchGrid::ColumnFieldName, row, "Company Name"));
    ASSERT_TRUE(Edit(TFrameSearchGrid::ColumnOperator, row, op));
    ASSERT_TRUE(Edit(TFrameSearchGrid::ColumnValue, row, value));
  }
  // The signed-in user's saved searches as the service lists them.
  std::unique_ptr<TQVCompanySavedSearches> Reload() {
    auto list = TQVCompanySavedSearches::Create();
    // The user id is the request's only criterion, and a new list is built per call so that
    // nothing from an earlier reply can remain.
    list->GetUserID().SetAsString("42");
    RequestDataObject(*GQuarnelServer, *list);
    return list;
  }
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVSchemas> Schemas;
  std::unique_ptr<TFrameQVCompanySearchGrid> Frame;
  // Belongs to Frame, not to the fixture.
  TNextGrid* Grid = nullptr;
};

// Two live schemas with two statuses each, plus the company name, make the five fields of the
// first context.
TEST_F(CompanySearchGrid, TheContextsOfferProfileStatusesThenCompanyNameThenCustomFields) {
  Frame->Initialize(Definitions.get(), Schemas.get(), true);
  const TSearchContextList& contexts = Frame->FrameSearchGrid->Mediator().Contexts();
  ASSERT_EQ(contexts.Count(), 2);
  EXPECT_EQ(contexts.ContextAt(0).Name(), "Company");
  EXPECT_EQ(FieldNames(contexts.ContextAt(0)),
            (std::vector<std::string>{"Profile: Quality Completion Status", "Profile: Quality Review Status",
                                      "Profile: Safety Completion Status", "Profile: Safety Review Status",
                                      "Company Name"}));
  auto* review = dynamic_cast<TSearchFieldOptionListSingleNoBlank*>(&contexts.ContextAt(0).Fields().FieldAt(1));
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(review->OptionCaptions(), (std::vector<std::string>{"Verified", "Unverified", "Rejected"}));
  // Six definitions lose Retired and Category, and Insurance yields two fields, a file name and an
  // expiration date: 6 - 2 + 1 = 5.
  EXPECT_EQ(contexts.ContextAt(1).Name(), "Custom Fields");
  // Field names, no prefix, no deleted definitions or options, nothing for a tree field.
  EXPECT_EQ(FieldNames(contexts.ContextAt(1)),
            (std::vector<std::string>{"Region", "Tier", "Insurance File Name", "Insurance Expiration Date", "Audited"}));
  auto* tier = dynamic_cast<TSearchFieldOptionListSingle*>(&contexts.ContextAt(1).Fields().FieldAt(1));
  ASSERT_NE(tier, nullptr);
  EXPECT_EQ(tier->OptionCaptions(), (std::vector<std::string>{"Gold"}));
  // The root and its child groups match all.
  EXPECT_EQ(Frame->FrameSearchGrid->Mediator().RootGroup().Operator(), ggoMatchAll);
  EXPECT_EQ(Grid->Cell(TFrameSearchGrid::ColumnSearchGroup, 0), "(match all)");
}

// Uses the helper without the company frame. Only the tree field drops out here and the attachment
// still counts twice, so 6 - 1 + 1 = 6 fields.
TEST_F(CompanySearchGrid, TheBaseHelperOptionsChangeCaptionsAndKeepDeletedFields) {
  TFrameSearchGrid grid;
  TFrameSearchGridHelper helper(grid);
  helper.Definitions = Definitions.get();
  helper.BuildEmptySearch();
  const TSearchContext& custom = helper.Search()->Contexts().ContextAt(0);
  EXPECT_EQ(FieldNames(custom),
            (std::vector<std::string>{"Custom Field: The Region", "Custom Field: The Retired", "Custom Field: The Tier",
                                      "Custom Field: The Insurance File Name",
                                      "Custom Field: The Insurance Expiration Date", "Custom Field: The Audited"}));
  // Tier is at index 2 because Retired now precedes it, and both Gold and the deleted Old are
  // counted. A field of another type would make the reference cast throw and fail the test.
  EXPECT_EQ(dynamic_cast<const TSearchFieldOptionListSingle&>(custom.Fields().FieldAt(2)).OptionCount(), 2);
  EXPECT_EQ(helper.Search()->RootGroup().Operator(), ggoMatchAny);
}

TEST_F(CompanySearchGrid, SaveWorksOnlyWithALoadedSavedSearch) {
  Frame->Initialize(Definitions.get(), Schemas.get(), true);
  EXPECT_TRUE(Frame->ActionSaveSearchAs->Visible());
  EXPECT_FALSE(Frame->ActionSaveSearch->Enabled());
  auto saved = TQVCompanySavedSearch::Create();
  saved->GetName().SetAsString("Mine");
  // The clause names no field, yet the grid shows it as "Company Name"; operator 6 appears as
  // "contains".
  saved->GetSearch().SetXML(std::string("<qn:companysearch ") + Qn +
                            "><qn:searchclausegroup><qn:searchclauses><qn:companysearchclause operator=\"6\" "
                            "value=\"Ac\"/></qn:searchclauses></qn:searchclausegroup></qn:companysearch>");
  Frame->LoadSavedSearch(*saved);
  Frame->ActionSaveSearch->Update();
  EXPECT_TRUE(Frame->ActionSaveSearch->Enabled());
  EXPECT_EQ(Grid->Cell(TFrameSearchGrid::ColumnFieldName, 1), "Company Name");
  EXPECT_EQ(Grid->Cell(TFrameSearchGrid::ColumnOperator, 1), "contains");
  EXPECT_EQ(Grid->Cell(TFrameSearchGrid::ColumnValue, 1), "Ac");

  // The same criteria loaded as a bare search drop the link to the saved one, so there is nothing
  // left for Save to write to.
  Frame->LoadSearch(saved->GetSearch());
  EXPECT_EQ(Frame->SavedSearch(), nullptr);
  EXPECT_FALSE(Frame->ActionSaveSearch->Enabled());
  EXPECT_FALSE(Frame->ActionSaveSearch->Execute());

  TFrameQVCompanySearchGrid readOnly;
  readOnly.Initialize(Definitions.get(), Schemas.get(), false);
  EXPECT_FALSE(readOnly.ActionSaveSearchAs->Visible());
  EXPECT_FALSE(readOnly.ActionSaveSearch->Visible());
}

TEST_F(CompanySearchGrid, ExecuteHandsOverTheGridsSearch) {
  Frame->Initialize(Definitions.get(), Schemas.get(), true);
  NameClause(1, "starts with", "Ac");
  TQVCompanySearch* executed = nullptr;
  // Keeps the address rather than a copy, so the test can check that the handler receives the
  // frame's own search object.
  Frame->OnExecuteSearch = [&](TFrameQVCompanySearchGrid*, TQVCompanySearch& search) { executed = &search; };
  ASSERT_TRUE(Frame->ActionExecuteSearch->Execute());
  ASSERT_EQ(executed, &Frame->CompanySearch());
  TQVCustomSearchClause& clause = executed->RootGroup().Clauses().GetClause(0);
  // "Company Name" is written as field 0 and "starts with" as operator 8.
  EXPECT_EQ(clause.Parser().GetAttribute("companysearchfield"), "0");
  EXPECT_EQ(clause.Parser().GetAttribute("operator"), "8");
  EXPECT_EQ(executed->RootGroup().GetOperator(), sgoAnd);

  // A grid that fails validation executes nothing.
  executed = nullptr;
  // The first clause gets an operator without a value, then a second clause is added and left
  // unfilled. The exception leaves Execute before the handler runs, which is why the pointer was
  // cleared beforehand.
  ASSERT_TRUE(Edit(TFrameSearchGrid::ColumnOperator, 1, "is blank"));
  Grid->SelectCell(TFrameSearchGrid::ColumnSearchGroup, 0);
  Frame->FrameSearchGrid->AddClause();
  EXPECT_THROW(Frame->ActionExecuteSearch->Execute(), ESearchGridError);
  EXPECT_EQ(executed, nullptr);
}

// The name prompt is answered three ways: confirmed empty, cancelled, and confirmed with a name.
// Only the last may send an update.
TEST_F(CompanySearchGrid, SaveSearchAsRefusesAnEmptyNameAndListsANamedSearchOnReload) {
  Frame->Initialize(Definitions.get(), Schemas.get(), true);
  NameClause(1, "contains", "Acme");
  // Starts the request counts at zero, so the single update expected later belongs to the named
  // save.
  Service->ClearRequests();

  Prompt.ExpectInputQuery("Enter the name of the saved search:", true, "");
  try {
    Frame->ActionSaveSearchAs->Execute();
    ADD_FAILURE() << "an empty name was sent";
  } catch (const EQuarnelError& error) {
    EXPECT_STREQ(error.what(), "No name was specified for the search.  Please try again.");
  }
  EXPECT_EQ(Requests("updatedataobject"), 0);

  // Cancelling is not an error: nothing is thrown and nothing is sent.
  Prompt.ExpectInputQuery("Enter the name of the saved search:", false);
  Frame->ActionSaveSearchAs->Execute();
  EXPECT_EQ(Requests("updatedataobject"), 0);

  std::string createdId;
  Frame->OnSavedSearchCreated = [&](TFrameQVCompanySearchGrid*, TQVCompanySavedSearch& saved) {
    createdId = saved.GetCompanySavedSearchID().GetAsString();
  };
  Prompt.ExpectInputQuery("Enter the name of the saved search:", true, "Acme companies");
  ASSERT_TRUE(Frame->ActionSaveSearchAs->Execute());
  EXPECT_EQ(Requests("updatedataobject"), 1);
  // The service assigns the id, so the test asks only that it is a number and later compares it
  // with the listed one.
  int id = 0;
  EXPECT_TRUE(TryStrToInt(createdId, id)) << createdId;

  // The sample user's seeded search, then the new one.
  std::unique_ptr<TQVCompanySavedSearches> list = Reload();
  ASSERT_EQ(list->GetList().Count(), 2);
  EXPECT_EQ(list->GetList().GetItem(0).GetName().GetAsString(), "Preferred metal suppliers");
  // Refers into the list, which must therefore stay alive while saved is in use.
  TQVCompanySavedSearch& saved = list->GetList().GetItem(1);
  EXPECT_EQ(saved.GetName().GetAsString(), "Acme companies");
  EXPECT_EQ(saved.GetCompanySavedSearchID().GetAsString(), createdId);

  // Loaded, changed and saved, the search comes back changed.
  Frame->LoadSavedSearch(saved);
  ASSERT_TRUE(Edit(TFrameSearchGrid::ColumnValue, 1, "Globex"));
  // No name prompt is expected this time. The count stays at two below, which shows that the
  // existing entry was changed and no third one added.
  ASSERT_TRUE(Frame->ActionSaveSearch->Execute());
  std::unique_ptr<TQVCompanySavedSearches> again = Reload();
  ASSERT_EQ(again->GetList().Count(), 2);
  TQVCustomSearchClause& clause = again->GetList().GetItem(1).GetSearch().RootGroup().Clauses().GetClause(0);
  EXPECT_EQ(clause.Parser().GetAttribute("value"), "Globex");

  // Flagged deleted, it is no longer listed.
  TQVCompanySavedSearch& listed = again->GetList().GetItem(1);
  // Deletion is an ordinary update with the flag set; of the two searches only the seeded one
  // remains listed.
  listed.GetIsDeleted().SetAsBoolean(true);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, listed));
  EXPECT_EQ(Reload()->GetList().Count(), 1);

  // Another user's list does not show it.
  auto other = TQVCompanySavedSearches::Create();
  other->GetUserID().SetAsString("43");
  RequestDataObject(*GQuarnelServer, *other);
  EXPECT_EQ(other->GetList().Count(), 0);
}

// Row 0 is the root group, row 1 the name clause, row 2 the added group and row 3 that group's
// clause, hence the edits in row 3.
TEST_F(CompanySearchGrid, Screenshot) {
  Frame->Initialize(Definitions.get(), Schemas.get(), true);
  NameClause(1, "contains", "Acme");
  Grid->SelectCell(TFrameSearchGrid::ColumnSearchGroup, 0);
  Frame->FrameSearchGrid->AddGroup();
  ASSERT_TRUE(Edit(TFrameSearchGrid::ColumnFieldName, 3, "Profile: Quality Review Status"));
  ASSERT_TRUE(Edit(TFrameSearchGrid::ColumnOperator, 3, "equals"));
  ASSERT_TRUE(Edit(TFrameSearchGrid::ColumnValue, 3, "Verified"));
  Frame->resize(820, 260);
  Frame->show();
  // Lets pending layout and paint events run before the frame is grabbed. The test checks only
  // that the image could be saved, not what it shows.
  QCoreApplication::processEvents();
  EXPECT_TRUE(Frame->grab().save(QString::fromStdString(TestOutputPath("company-search-grid.png"))));
}

}  // namespace
