// The loaded report database: which data sets a database gives, how details follow their
// masters, and the databases it refuses.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "ReportTestSupport.h"
#include "reportlib/UnitSQLiteDataModule.h"
#include "reportlib/UnitSQLiteDatabaseWriter.h"

namespace {

using report_test::ReportXML;
using report_test::TTempFolder;
using report_test::WriteFile;

// The name and children are pasted in unescaped, so callers pass text that is already valid XML.
std::string Table(const std::string& name, const std::string& children) {
  return "<Table name=\"" + name + "\">" + children + "</Table>";
}

// The element belongs inside the table that holds the referring field, which makes that table the
// detail and the foreign table its master. Key("orderid", "Orders", "id") inside Lines gives the
// detail Orders_Lines with the master fields "orderid=id".
std::string Key(const std::string& field, const std::string& table, const std::string& foreignField) {
  return "<ForeignKey field=\"" + field + "\" foreigntable=\"" + table + "\" foreignfield=\"" +
         foreignField + "\"/>";
}

std::string IntField(const std::string& name) { return "<Field name=\"" + name + "\" type=\"integer\"/>"; }

class DataModuleTest : public ::testing::Test {
protected:
  // Converts the XML and loads the database as the library does.
  TSQLiteDataModule& Load(const std::string& definitions, const std::string& data = "") {
    // The two file names are fixed, so a second Load in one test replaces the database of the
    // first.
    WriteFile(FFolder.File("data.xml"), ReportXML(definitions, data));
    CreateSQLiteDatabaseFromXMLFile(FFolder.File("data.xml"), FFolder.File("report.db"), false, '.');
    return LoadFile(FFolder.File("report.db"));
  }
  TSQLiteDataModule& LoadFile(const std::string& file) {
    // The assignment destroys the module of an earlier call, so references to that module or its
    // data sets end here. A test has to finish with one module before it loads the next.
    FModule = std::make_unique<TSQLiteDataModule>();
    FModule->SetDatabaseFile(file);
    // Details are derived from the loaded tables, so they are built after LoadTables, and opening
    // comes last so that tables and details open together.
    FModule->LoadTables();
    FModule->BuildDetailDataSets();
    FModule->OpenDataSets();
    return *FModule;
  }
  // The data set names in list order.
  static std::string Names(const TSQLiteDataModule& module) {
    std::string names;
    for (const TSQLiteDataSet* dataSet : module.DataSets()) {
      if (!names.empty()) names += ",";
      names += dataSet->Name();
    }
    return names;
  }
  // One field of every visible record.
  static std::string Column(const TSQLiteDataSet& dataSet, const char* field) {
    auto& ds = const_cast<TSQLiteDataSet&>(dataSet);
    // Walking a master also moves the details that follow it, so the record is put back
    // afterwards. Column(orders, "id") visits 1, 2 and 3 and returns to 1, which is why the
    // details read next still belong to order 1. A negative number means there is no record to
    // return to.
    const int keep = ds.RecNo();
    std::string values;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      if (!values.empty()) values += ",";
      values += ds.FieldByName(field).AsString();
    }
    if (keep >= 0) ds.MoveTo(keep);
    return values;
  }

  // Declared before the module so that it is destroyed after it: the module lets go of the
  // database before the folder is removed.
  TTempFolder FFolder;
  std::unique_ptr<TSQLiteDataModule> FModule;
};

// The private prefix is matched with its case and its underscore: "private_cache" is left out,
// while "Private_x" and "privatecache" count as ordinary names. Component and field lookups, in
// contrast, ignore case.
TEST_F(DataModuleTest, PrivateTablesGiveNoDataSetsButOtherCasesDo) {
  TSQLiteDataModule& onlyPrivate = Load(Table("private_cache", IntField("a")));
  EXPECT_EQ(Names(onlyPrivate), "");
  EXPECT_EQ(onlyPrivate.ComponentCount(), 0);

  TSQLiteDataModule& module = Load(Table("private_cache", IntField("a")) + Table("Private_x", IntField("a")), "<Private_x a=\"5\"/>");
  EXPECT_EQ(Names(module), "Private_x");
  ASSERT_NE(module.FindComponent("datasourceprivate_x"), nullptr);
  EXPECT_EQ(Column(*module.FindDataSet("PRIVATE_X"), "A"), "5");
  EXPECT_TRUE(TSQLiteDataModule::IsPrivateTable("private_"));
  EXPECT_FALSE(TSQLiteDataModule::IsPrivateTable("privatecache"));
}

TEST_F(DataModuleTest, ChainsGiveNestedDetailsThatFollowTheirMasters) {
  TSQLiteDataModule& module =
      Load(Table("Orders", IntField("id")) +
               Table("Lines", IntField("id") + IntField("orderid") + Key("orderid", "Orders", "id")) +
               Table("Notes", IntField("lineid") + "<Field name=\"text\" type=\"string\"/>" + Key("lineid", "Lines", "id")),
           "<Orders id=\"1\"/><Orders id=\"2\"/><Orders id=\"3\"/>"
           "<Lines id=\"10\" orderid=\"1\"/><Lines id=\"11\" orderid=\"1\"/><Lines id=\"12\" orderid=\"2\"/>"
           "<Notes lineid=\"10\" text=\"a\"/><Notes lineid=\"12\" text=\"b\"/><Notes lineid=\"12\" text=\"c\"/>");
  // Table data sets come first, in table order. The details follow, depth first from each table:
  // Orders gives Orders_Lines and then Orders_Lines_Notes before Lines gives Lines_Notes.
  EXPECT_EQ(Names(module), "Orders,Lines,Notes,Orders_Lines,Orders_Lines_Notes,Lines_Notes");
  for (const TSQLiteDataSet* dataSet : module.DataSets()) {
    auto* source = dynamic_cast<TSQLiteDataSource*>(module.FindComponent("DataSource" + dataSet->Name()));
    ASSERT_NE(source, nullptr) << dataSet->Name();
    EXPECT_EQ(&source->DataSet(), dataSet);
  }
  // Six data sets with one data source each.
  EXPECT_EQ(module.ComponentCount(), 12);

  TSQLiteDataSet& orders = *module.FindDataSet("orders");
  TSQLiteDataSet& orderLines = *module.FindDataSet("ORDERS_LINES");
  TSQLiteDataSet& orderLineNotes = *module.FindDataSet("Orders_Lines_Notes");
  EXPECT_EQ(orderLines.MasterFields(), "orderid=id");
  EXPECT_EQ(orderLines.Master(), &orders);
  EXPECT_EQ(Column(orders, "id"), "1,2,3");
  EXPECT_EQ(Column(orderLines, "id"), "10,11");
  EXPECT_EQ(Column(orderLineNotes, "text"), "a");
  orderLines.Next();
  EXPECT_EQ(Column(orderLineNotes, "text"), "");
  orders.Next();
  EXPECT_EQ(Column(orderLines, "id"), "12");
  EXPECT_EQ(Column(orderLineNotes, "text"), "b,c");
  // Order 3 has no lines. The empty detail stands at its end, its own detail is empty too, and a
  // field read there gives null instead of raising an error.
  orders.Last();
  EXPECT_EQ(orderLines.RecordCount(), 0);
  EXPECT_TRUE(orderLines.Eof());
  EXPECT_EQ(orderLineNotes.RecordCount(), 0);
  EXPECT_TRUE(orderLineNotes.FieldByName("text").IsNull());
  // Lines_Notes follows the table data set Lines.
  EXPECT_EQ(Column(*module.FindDataSet("Lines_Notes"), "text"), "a");
  // The plain table data set has no master and keeps showing all three notes, wherever the masters
  // stand.
  EXPECT_EQ(Column(*module.FindDataSet("Notes"), "text"), "a,b,c");
}

// The data tells the possible links apart. With the master on order 1, a link by orderid shows the
// first line, whose altorderid is 2; a link by altorderid would show the second line with 1, and a
// link by both would show none.
TEST_F(DataModuleTest, TwoKeysToOneMasterGiveOneDetailLinkedByTheFirst) {
  TSQLiteDataModule& module =
      Load(Table("Orders", IntField("id")) +
               Table("Lines", IntField("orderid") + IntField("altorderid") + Key("orderid", "Orders", "id") +
                                  Key("altorderid", "Orders", "id")),
           "<Orders id=\"1\"/><Lines orderid=\"1\" altorderid=\"2\"/><Lines orderid=\"2\" altorderid=\"1\"/>");
  EXPECT_EQ(Names(module), "Orders,Lines,Orders_Lines");
  EXPECT_EQ(module.FindDataSet("Orders_Lines")->MasterFields(), "orderid=id");
  EXPECT_EQ(Column(*module.FindDataSet("Orders_Lines"), "altorderid"), "2");
}

// A and B refer to each other, so each is a detail of the other, but A_B_A would repeat A and is
// not made. E refers to itself, so even E_E would repeat its master and E stays alone.
TEST_F(DataModuleTest, CyclesStopBeforeATableAlreadyOnTheMasterPath) {
  TSQLiteDataModule& module =
      Load(Table("A", IntField("id") + IntField("bid") + Key("bid", "B", "id")) +
               Table("B", IntField("id") + IntField("aid") + Key("aid", "A", "id")) +
               Table("E", IntField("id") + IntField("boss") + Key("boss", "E", "id")),
           "<A id=\"1\" bid=\"7\"/><B id=\"7\" aid=\"1\"/><E id=\"1\"/><E id=\"2\" boss=\"1\"/>");
  EXPECT_EQ(Names(module), "A,B,E,A_B,B_A");
  EXPECT_EQ(Column(*module.FindDataSet("A_B"), "id"), "7");
  EXPECT_EQ(Column(*module.FindDataSet("B_A"), "id"), "1");
}

TEST_F(DataModuleTest, RefusesDatabasesItCannotName) {
  EXPECT_THROW(LoadFile(FFolder.File("missing.db")), ESQLiteError);

  struct TBadDatabase {
    const char* Sql;
    const char* Message;
  };
  // In the third case the second table takes the name that the data source of Orders needs. The
  // last two differ in the side that lacks the field: a missing detail field is reported under the
  // detail's name M_D, a missing master field under the master's name M.
  const TBadDatabase cases[] = {
      {"CREATE TABLE \"my table\" (a INTEGER);", "'my table' is not a valid component name"},
      {"CREATE TABLE \"9lives\" (a INTEGER);", "'9lives' is not a valid component name"},
      {"CREATE TABLE Orders (a INTEGER); CREATE TABLE DataSourceOrders (a INTEGER);",
       "A component named DataSourceOrders already exists"},
      {"CREATE TABLE M (id INTEGER); CREATE TABLE D (mid INTEGER); INSERT INTO private_ForeignKeys "
       "VALUES ('D', 'nosuch', 'M', 'id');",
       "M_D: Field 'nosuch' not found"},
      {"CREATE TABLE M (id INTEGER); CREATE TABLE D (mid INTEGER); INSERT INTO private_ForeignKeys "
       "VALUES ('D', 'mid', 'M', 'nosuch');",
       "M: Field 'nosuch' not found"},
  };
  int n = 0;
  for (const TBadDatabase& c : cases) {
    const std::string file = FFolder.File("bad" + std::to_string(n++) + ".db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The key table is created ahead of the case's own statements because some of them insert into
    // it.
    const std::string sql =
        "CREATE TABLE private_ForeignKeys (tablename varchar(255), fieldname varchar(255), "
        "foreigntablename varchar(255), foreignfieldname varchar(255)); " + std::string(c.Sql);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    try {
      LoadFile(file);
      // Records the failure without leaving the loop, so the remaining databases are still tried.
      ADD_FAILURE() << "loaded " << c.Sql;
    } catch (const EQuarnelError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

}  // namespace
