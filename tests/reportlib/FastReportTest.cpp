// FastReport templates: the report data sets over the database's data sources, and the run of a
// template with master and detail bands.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "ReportTestSupport.h"
#include "reportlib/UnitFastReport.h"

namespace {

// The master band runs over Orders and the detail band over Orders_Items, the data set linking the
// two tables. The entities are decoded by the XML parser, so &#34; puts real quotes around field
// names and &#38; a bare ampersand into the title. The script and the picture are here to turn up
// in NotDrawn.
const char* const MasterDetailTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.0" ScriptText.Text="begin&#13;&#10;end.">
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="ReportTitle1" Height="30" Top="0">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="300" Height="20" Font.Name="Arial" Font.Size="14" Font.Style="1" Text="Orders &#38; items"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="20" DataSetName="Orders">
      <TfrxMemoView Name="Memo2" Left="10" Width="200" Height="18" Text="Order [Orders.&#34;Name&#34;]"/>
      <TfrxPictureView Name="Picture1" Left="300" Width="40" Height="18"/>
    </TfrxMasterData>
    <TfrxDetailData Name="DetailData1" Height="18" DataSetName="Orders_Items">
      <TfrxMemoView Name="Memo3" Left="40" Width="200" Height="18" Text="- [Orders_Items.&#34;What&#34;]"/>
    </TfrxDetailData>
    <TfrxPageFooter Name="PageFooter1" Height="20">
      <TfrxMemoView Name="Memo4" Left="0" Width="100" Height="18" Text="End"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>
)";

// Gives each test its own database file with two orders and three items, already loaded and
// opened.
class FastReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string database = Folder.File("report.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    // Ann gets one item and Bob two, so a detail band that ignored its master record would print a
    // different list. The private_ForeignKeys row ties Items.order_id to Orders.id, the link
    // behind Orders_Items.
    sqlite3_exec(db,
                 "CREATE TABLE Orders(id INTEGER, Name TEXT);"
                 "INSERT INTO Orders VALUES(1,'Ann'),(2,'Bob');"
                 "CREATE TABLE Items(order_id INTEGER, What TEXT);"
                 "INSERT INTO Items VALUES(1,'nail'),(2,'screw'),(2,'bolt');"
                 "CREATE TABLE private_ForeignKeys(tablename TEXT, fieldname TEXT,"
                 " foreigntablename TEXT, foreignfieldname TEXT);"
                 "INSERT INTO private_ForeignKeys VALUES('Items','order_id','Orders','id');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The order matters: the tables come from the file, the detail data sets build on the loaded
    // tables, and opening comes last.
    Database.SetDatabaseFile(database);
    Database.LoadTables();
    Database.BuildDetailDataSets();
    Database.OpenDataSets();
  }
  // Declared before Database, so it is destroyed after it.
  report_test::TTempFolder Folder;
  TSQLiteDataModule Database;
};

// Three names and not six after the second call show that attaching replaces or skips what is
// already there. The lower-case lookup shows that Find ignores case.
TEST_F(FastReportTest, AttachingTwiceLeavesOneDataSetPerDataSource) {
  TFastReportDataModule module;
  module.AttachDatabase(Database);
  module.AttachDatabase(Database);
  std::vector<std::string> names;
  for (const TFastReportDataSet& dataSet : module.DataSets()) names.push_back(dataSet.UserName);
  EXPECT_EQ(names, (std::vector<std::string>{"Orders", "Items", "Orders_Items"}));
  ASSERT_NE(module.Find("orders_items"), nullptr);
}

TEST_F(FastReportTest, MasterAndDetailBandsRepeatPerRecord) {
  const std::string file = Folder.File("report.fr3");
  report_test::WriteFile(file, MasterDetailTemplate);
  TFastReportDataModule module;
  module.AttachDatabase(Database);
  ASSERT_TRUE(module.LoadFromFile(file));
  const std::string html = module.PrepareHtml();
  // The title appears first, then each order directly followed by its own items, then the footer.
  // The ampersand is expected in escaped form because this is HTML.
  const char* order[] = {"Orders &amp; items", "Order Ann", "- nail", "Order Bob", "- screw", "- bolt", "End"};
  size_t at = 0;
  for (const char* text : order) {
    // Searching on from the previous hit checks the sequence as well as the presence: "- screw"
    // printed before "Order Bob" would not be found.
    const size_t found = html.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << "\n" << html;
    at = found;
  }
  // Comes from Font.Style="1" on the title memo, the one memo that sets a style.
  EXPECT_NE(html.find("font-weight:bold"), std::string::npos);
  // The comparison is exact, so the picture must be listed once although its band is printed for
  // two orders. A script that does nothing is still reported.
  EXPECT_EQ(module.NotDrawn(), (std::vector<std::string>{"script", "TfrxPictureView Picture1"}));
}

TEST_F(FastReportTest, MissingTemplateGivesAnEmptyReportAndOtherFilesAreRefused) {
  TFastReportDataModule module;
  module.AttachDatabase(Database);
  // A missing file is an ordinary outcome, reported by false and an empty report that can still be
  // prepared. A file that exists but has another root element raises an exception instead.
  EXPECT_FALSE(module.LoadFromFile(Folder.File("missing.fr3")));
  EXPECT_TRUE(module.FileName().empty());
  EXPECT_TRUE(module.Bands().empty());
  EXPECT_EQ(module.PrepareHtml(), "<html><body>\n</body></html>\n");
  report_test::WriteFile(Folder.File("other.fr3"), "<Workbook/>");
  EXPECT_THROW(module.LoadFromFile(Folder.File("other.fr3")), EReportDataSetError);
}

}  // namespace

#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>

#include "ReportWindowTestSupport.h"
#include "reportlib/ui/UnitReportPreviewWindow.h"

namespace {

// Qt needs the application object before any widget is made, hence the call at the top. The
// preview receives finished HTML, so "Order Bob" in its text shows that the database rows came
// through.
TEST_F(FastReportTest, PreviewShowsThePageAndSavesAPdf) {
  report_test::EnsureApplication();
  TFastReportDataModule module;
  module.AttachDatabase(Database);
  const std::string file = Folder.File("report.fr3");
  report_test::WriteFile(file, MasterDetailTemplate);
  ASSERT_TRUE(module.LoadFromFile(file));
  TFormReportPreview preview(module.PrepareHtml(), module.NotDrawn());
  EXPECT_TRUE(preview.Page()->toPlainText().contains(QStringLiteral("Order Bob")));
  const QString pdf = QString::fromStdString(Folder.File("out.pdf"));
  EXPECT_TRUE(preview.SaveAsPdf(pdf));
  EXPECT_GT(QFileInfo(pdf).size(), 0);
  // Saves a picture only on request; the variable's value is the start of the file name, to which
  // ".preview.png" is added.
  if (qEnvironmentVariableIsSet("TABULARY_SHOT")) {
    preview.show();
    preview.grab().save(qEnvironmentVariable("TABULARY_SHOT") + QStringLiteral(".preview.png"));
  }
}

}  // namespace
