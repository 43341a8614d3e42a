// The supplier network window over the stand-in's network: a search fills the results grid and
// the status bar, the three actions follow the rows, the details page shows the one selected
// company (fetched once), and importing with nothing ticked says so.

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include "client/core/UnitQuarnelDataFiles.h"
#include "client/suppliers/UnitQVSupplierNetwork.h"
#include "client/suppliers/ui/UnitFormQVSupplierNetwork.h"
#include "client/suppliers/ui/UnitFrameQVCompanySearchGrid.h"
#include "client/suppliers/ui/UnitFrameQVSupplierNetworkResultsGrid.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"
#include "tests/client/core/DataObjectReadCheck.h"
#include "tests/client/shell/ui/SearchGridClickSupport.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

// Each test gets a new window over the service that the base fixture starts. Search and Select
// drive it as a user would, and the tests then read the window's model, actions and details page,
// and count the requests the service received.
class SupplierNetworkWindow : public TSuppliersServiceTest {
protected:
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    RegisterSupplierNetworkDataObjects();
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    // The source tree's style sheets are plain text.
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    // The window is given a factory for its browsers. This one ignores the parent widget and
    // returns a headless browser, so the tests can read the details page through Html() without a
    // real browser control.
    Form = std::make_unique<TFormQVSupplierNetwork>(nullptr, [](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    Form->SetUp(nullptr);
  }
  void TearDown() override {
    // The window goes first, while the session and service it was built on are still there; the
    // base class ends its part last.
    Form.reset();
    GDebugXml = FSavedDebugXml;
    TSuppliersServiceTest::TearDown();
  }
  // A search of the grid's criteria with one company-name clause ("" for none).
  void Search(const std::string& contains) {
    auto search = TQVCompanySearch::Create();
    if (!contains.empty()) {
      search->SetXML(std::string("<qn:companysearch ") + Qn +
                     "><qn:searchclausegroup><qn:companysearchclause companysearchfield=\"0\" operator=\"6\" value=\"" +
                     contains + "\"/></qn:searchclausegroup></qn:companysearch>");
    }
    Form->RunSearch(Form->FrameSearchGrid, *search);
  }
  // The given rows replace the earlier selection, so an empty list clears it.
  void Select(std::initializer_list<int> rows) {
    QTableView& grid = *Form->FrameResultsGrid->Grid;
    // One change, as a drag over the rows makes it.
    QItemSelection selection;
    // Columns 0 to 2 are enough to name a row, because the Rows flag below widens the selection to
    // the full row. Collecting the ranges first makes the view report one change, not one for each
    // row.
    for (int row : rows) selection.select(grid.model()->index(row, 0), grid.model()->index(row, 2));
    grid.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  std::unique_ptr<TFormQVSupplierNetwork> Form;
  bool FSavedDebugXml = false;
};

TEST_F(SupplierNetworkWindow, ASearchFillsTheGridAndTheDetailsShowTheOneSelectedCompany) {
  EXPECT_FALSE(Form->ActionImportCheckedSuppliers->Enabled()) << "no rows before a search";
  Search("");
  EXPECT_EQ(Form->StatusText(), "300 results found");
  EXPECT_TRUE(Form->ActionCheckAllSuppliers->Enabled());
  EXPECT_TRUE(Form->ActionUncheckAllSuppliers->Enabled());
  EXPECT_TRUE(Form->ActionImportCheckedSuppliers->Enabled());
  TSupplierNetworkResultsModel& model = Form->FrameResultsGrid->Model();
  ASSERT_EQ(model.RowCount(), 300);
  // Nordwerk was imported already; the columns are the network's profile fields.
  int nordwerk = -1;
  // The row is looked up by name, so the test does not depend on the order of the results; -1
  // stands for not found.
  for (int row = 0; row < model.RowCount(); ++row)
    if (model.RowCompany(row).GetName().GetAsString() == "Nordwerk Components GmbH") nordwerk = row;
  // This must stop the test, since a row of -1 would be used as an index next.
  ASSERT_GE(nordwerk, 0);
  EXPECT_EQ(model.Row(nordwerk).State, snsImported);
  EXPECT_GE(model.ColumnByTag(8801), 0);
  EXPECT_EQ(model.Column(model.ColumnByTag(8801)).Header, "Country");

  // The service's log runs from its start, so fetches are checked as a difference from this count:
  // still the same with two rows selected, one more with a single row.
  const int before = Requests("requestdataobject");
  Select({0, 1});
  EXPECT_EQ(Requests("requestdataobject"), before) << "two rows: nothing is fetched";
  EXPECT_EQ(Form->FrameDetails->Html().find("Contacts"), std::string::npos) << "and the page is empty";
  Select({1});
  EXPECT_EQ(Requests("requestdataobject"), before + 1);
  // The expected name comes from the model's own row 1, whichever company the search put there.
  const std::string name = model.RowCompany(1).GetName().GetAsString();
  EXPECT_NE(Form->FrameDetails->Html().find(name), std::string::npos);
  EXPECT_NE(Form->FrameDetails->Html().find("Contacts"), std::string::npos);
  EXPECT_NE(Form->FrameDetails->Html().find("@"), std::string::npos) << "the users' addresses";
  // Clearing first makes the next call a real change. Selecting row 1 while it is already selected
  // would signal nothing, and the check below would prove nothing.
  Select({});
  Select({1});
  EXPECT_EQ(Requests("requestdataobject"), before + 1) << "a received company is not fetched again";

  Form->resize(1400, 900);
  Form->show();
  // Pending layout and paint events are handled before the picture is taken. The picture is only
  // saved, not compared.
  QApplication::processEvents();
  Form->grab().save(QString::fromStdString(TestOutputPath("supplier-network.png")));
  Form->hide();

  // Nothing ticked: the import says so and opens nothing.
  std::string message;
  // If nothing is thrown, the message stays empty and the comparison below fails, so a silent
  // import is caught too.
  try {
    Form->ActionImportCheckedSuppliersExecute();
  } catch (const std::exception& error) {
    message = error.what();
  }
  EXPECT_EQ(message, "Please check the companies you would like to import and try again.");
  EXPECT_FALSE(Form->Result());
}

TEST_F(SupplierNetworkWindow, TheCompanyNameClauseIsWrittenWithClicksOnItsDropDowns) {
  Form->resize(1200, 800);
  Form->show();
  TFrameSearchGrid& search = *Form->FrameSearchGrid->FrameSearchGrid;
  // Rows count from 0, so two rows are needed for row 1 to exist.
  ASSERT_GE(search.Grid->RowCount(), 2);
  const int row = 1;
  bool chosen = false;
  const std::vector<std::string> fields =
      ChooseInSearchGridCell(search, TFrameSearchGrid::ColumnFieldName, row, "Company Name", chosen);
  // An empty list means the drop-down never opened, while a filled list with chosen false means
  // the entry was missing from it.
  ASSERT_FALSE(fields.empty()) << "the field cell's list did not open";
  ASSERT_TRUE(chosen) << "no Company Name field";
  const std::vector<std::string> operators =
      ChooseInSearchGridCell(search, TFrameSearchGrid::ColumnOperator, row, "contains", chosen);
  ASSERT_FALSE(operators.empty()) << "the operator cell's list did not open";
  ASSERT_TRUE(chosen);
  // The cell is what the user sees and the clause is what the search is built from, so both are
  // checked.
  EXPECT_EQ(search.Grid->Cell(TFrameSearchGrid::ColumnOperator, row), "contains");
  ASSERT_NE(search.RowClause(row), nullptr);
  EXPECT_EQ(search.RowClause(row)->FieldName(), "Company Name");
  EXPECT_EQ(search.RowClause(row)->OperatorCaption(), "contains");
}

TEST_F(SupplierNetworkWindow, ASearchThatFindsNothingTurnsTheActionsOff) {
  // A search with hits comes first, so the empty grid and disabled actions below are the work of
  // the second search and not the window's starting state.
  Search("castings");
  EXPECT_GT(Form->FrameResultsGrid->Model().RowCount(), 0);
  Search("no such supplier anywhere");
  EXPECT_EQ(Form->StatusText(), "0 results found");
  EXPECT_EQ(Form->FrameResultsGrid->Model().RowCount(), 0);
  EXPECT_FALSE(Form->ActionCheckAllSuppliers->Enabled());
  EXPECT_FALSE(Form->ActionUncheckAllSuppliers->Enabled());
  EXPECT_FALSE(Form->ActionImportCheckedSuppliers->Enabled());
}

// The network's companies as the program's data objects read them: a found company and a full
// one with its users and flattened profile values read whole, nothing dropped.
TEST_F(SupplierNetworkWindow, TheNetworksCompaniesReadWholeThroughTheirDataObjects) {
  TQVSchemaFieldDefinitions& definitions = Form->FieldDefinitions().GetFieldDefinitions();
  // Without definitions the loop over them would read no profile value at all.
  ASSERT_GT(definitions.GetDefinitions().Count(), 0);
  // The getters are called for their side effect of marking what was read, so their results are
  // dropped. Each object is added to the record along with its own getters.
  const auto readCompany = [&](TQVCompany& company, data_object_read::TReadObjects& read) {
    read.Add(company);
    company.GetCompanyID(), company.GetName(), company.GetPermissionUserTypeID(), company.GetIsEnabled();
    company.GetSchemaInstanceID(), company.GetReceived();
    TQVUsers& users = company.GetUsers();
    read.Add(users);
    users.GetCompanyID();
    for (int i = 0; i < users.GetUserList().Count(); ++i) data_object_read::Read(users.GetUserList().GetItem(i), read);
    TQVQuickSchemaInstance& quick = company.GetQuickSchemaInstance();
    read.Add(quick);
    quick.GetSchemaInstanceID(), quick.GetHasSafeFieldNames();
    // Profile values have no getter of their own; each is reached through its field definition, so
    // every definition is asked for.
    for (int i = 0; i < definitions.GetDefinitions().Count(); ++i)
      quick.GetValuePropertyForDefinition(definitions.GetDefinitions().GetItem(i));
  };
  auto full = TQVSupplierNetworkCompany::Create();
  // Only the company id is set before the request; the reply fills in the rest of the object.
  full->GetCompany().GetCompanyID().SetAsString("77003");
  RequestDataObject(*GQuarnelServer, *full);
  // The record starts from the element the object was parsed from, so it is made after the
  // request. The cast throws if the parser is of another kind.
  data_object_read::TReadObjects read(dynamic_cast<const TQVDataParserMSXML&>(full->Parser()).GetNode());
  read.Add(*full);
  readCompany(full->GetCompany(), read);
  // This shows that the loop over users had something to read.
  EXPECT_GT(full->GetCompany().GetUsers().GetUserList().Count(), 0);
  // Asked last, after all the getters have run. Comparing with an empty list, not a count, makes a
  // failure print the names of what was dropped.
  EXPECT_EQ(read.Dropped(), std::vector<std::string>{});
}

}  // namespace
