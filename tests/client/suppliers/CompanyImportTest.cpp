// The company import without widgets: the batch built from import files, the option checks, the
// duplicates chosen and the batch rebuilt, and the upload in slices with its duplicates.
#include "client/suppliers/UnitCompanyImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/schemas/UnitFrameQVImportSchemaField.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Drives the import from text lines to the finished upload in memory, with a fake service in the
// server's place. Lines go through TQVImportListModel and TCompanyImportBuilder into the fixture's
// Batch, and the tests read the result back as XML nodes, so they check the stored attributes
// themselves. The duplicates and upload tests start from ready batches instead and follow the
// flags and ids that the service writes into a slice. SetUp puts the namespace declaration into a
// global and registers the object classes before the first object is made; TearDown puts the old
// value back.
constexpr const char* ImportQn = "xmlns:qn=\"quarnel-node-2.2\"";

// The cast is to a reference, so an object with another parser class throws std::bad_cast here and
// does not yield an empty node. The node is a handle into the object's own document: TFakeService
// writes through it and the upload sees the change.
TXMLNode BatchNode(const TQVDataObject& object) {
  return dynamic_cast<const TQVDataParserMSXML&>(object.Parser()).GetNode();
}

// Looks at direct children only and keeps document order. The name is compared as text with its
// prefix, so it matches as long as the document uses "qn:" itself.
std::vector<TXMLNode> ChildrenNamed(const TXMLNode& node, const std::string& name) {
  std::vector<TXMLNode> found;
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) found.push_back(child);
  return found;
}

// A company without a qn:users element, or with an empty one, gives an empty vector and no
// failure; Shape relies on that for companies imported alone.
std::vector<TXMLNode> UsersIn(const TXMLNode& company) {
  std::vector<TXMLNode> users;
  for (const TXMLNode& holder : ChildrenNamed(company, "qn:users"))
    for (const TXMLNode& user : ChildrenNamed(holder, "qn:user")) users.push_back(user);
  return users;
}

class CompanyImport : public ::testing::Test {
protected:
  void SetUp() override {
    // Saved before the next line overwrites it, since the variable is global and outlives this
    // fixture object.
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = ImportQn;
    // SetUp runs before every test, so both registrations are repeated within one process and have
    // to tolerate that.
    RegisterSchemaDataObjects();
    RegisterCompanyDataObjects();
    Batch = TQVImportCompanies::Create();
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSaved; }

  // The file's lines through the import list (header mapped by caption), each row through the
  // builder; the invalid rows' messages.
  std::vector<std::string> Import(const std::vector<std::string>& lines, TCompanyImportSettings settings,
                                  const std::vector<TQVSchema*>& profiles = {}) {
    // A new model per call keeps the column mapping and field list of an earlier call out of this
    // one. It is a member, so a test can still look at the field list after the import.
    Model = std::make_unique<TQVImportListModel>();
    // The fields depend on the import type and the profiles, and they have to exist before
    // AutoMapColumns can match the header's captions to them.
    BuildCompanyImportFieldList(Model->FieldList(), settings.ImportType, profiles, Definitions.get());
    // The settings were passed by value, so these pointers stay in this call's copy and the
    // caller's settings are left as they were.
    settings.Fields = &Model->FieldList();
    settings.Definitions = Definitions.get();
    settings.Profiles = profiles;
    Model->SetRecords(lines, 1, ",", "\"");
    // Needs both the field list and the records: it pairs the header's captions with the fields,
    // which is why a test may give its columns in any order.
    Model->AutoMapColumns();
    // The builder writes into the fixture's Batch. The table test imports several files into the
    // same Batch and expects only the latest companies, so a new run has to drop those of the run
    // before.
    TCompanyImportBuilder builder(*Batch, settings);
    builder.Begin();
    // The messages number the rows after the header: "Record #1" is lines[1]. A refused row adds a
    // message and the rows after it are still imported.
    const TQVImportOutcome outcome =
        Model->ImportRows([&](TFrameQVImportRecord& record, bool&) { builder.ImportRecord(record); }, {});
    // Closes the run that Begin opened; the tests read the batch only after this call.
    builder.End();
    return outcome.Messages;
  }
  // "Name: first last, ..." per company of the batch.
  std::vector<std::string> Shape() const {
    std::vector<std::string> shape;
    for (const TXMLNode& company : ChildrenNamed(BatchNode(*Batch), "qn:importcompany")) {
      // The colon is added even without users, so a company alone reads "Birch Ltd:". Users follow
      // with a space before each name and nothing else between them, as in "Acme: Ann Ash Bob
      // Birch".
      std::string text = company.GetAttribute("name") + ":";
      for (const TXMLNode& user : UsersIn(company))
        text += " " + user.GetAttribute("firstname") + " " + user.GetAttribute("lastname");
      shape.push_back(text);
    }
    return shape;
  }

  // Created empty by SetUp and filled by Import. Shape and the tests read it directly.
  std::unique_ptr<TQVImportCompanies> Batch;
  // Null unless a test sets it before calling Import, which hands the pointer to both the field
  // list and the settings. Being declared before Model, it is destroyed after it.
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVImportListModel> Model;

private:
  std::string FSaved;
};

// The captions have to equal those of the import fields, because the mapping goes by caption.
// Seven columns mean six commas in a row, so a row with only a company is "Birch Ltd,,,,,,".
const char* Header = "Company Name,Keywords,First Name,Last Name,Email Address,Phone,Notes";

TEST_F(CompanyImport, RowsMakeCompaniesAndUsersAsTheFileSays) {
  // Shape holds what Shape() returns after the import and Errors the messages in row order. A
  // refused row must show up in Errors and be absent from Shape.
  struct TCase {
    const char* Name;
    int Type;
    int NameGeneration;
    std::vector<std::string> Rows;
    std::vector<std::string> Shape;
    std::vector<std::string> Errors;
  };
  // A row joins the company of the row before it when the names match without regard to case, and
  // the first spelling stays: Acme, ACME, acme give one "Acme". A name is not looked up further
  // back, so Acme, Birch Ltd, Acme give three companies. A refused row leaves nothing behind:
  // "Acme" with just a phone does not even create the company.
  const TCase cases[] = {
      {"names differing in case make one company",
       citCompaniesAndUsers, 0,
       {"Acme,steel,Ann,Ash,ann@acme.example,,", "ACME,,Bob,Birch,,,", "acme,,Cy,Cole,,,"},
       {"Acme: Ann Ash Bob Birch Cy Cole"},
       {}},
      {"a company named again after another is a new one",
       citCompaniesAndUsers, 0,
       {"Acme,,Ann,Ash,,,", "Birch Ltd,,Bob,Birch,,,", "Acme,,Cy,Cole,,,"},
       {"Acme: Ann Ash", "Birch Ltd: Bob Birch", "Acme: Cy Cole"},
       {}},
      {"a phone alone is an incomplete user; no user fields make a company alone; empty lines are skipped",
       citCompaniesAndUsers, 0,
       {"Acme,,,,,+44 1,", "", "Birch Ltd,,,,,,"},
       {"Birch Ltd:"},
       {"Record #1: The user information is incomplete for this record.  First name and last name are required "
        "for all records containing any user information."}},
      {"names from addresses need the address",
       citCompaniesAndUsers, 1,
       {"Acme,,Ann,Ash,,,", "Birch Ltd,,Bob,Birch,bob@birch.example,,"},
       {"Birch Ltd: Bob Birch"},
       {"Record #1: The user information is incomplete for this record.  First name, last name, and e-mail "
        "address are required for all records containing any user information."}},
      {"a bad address is reported with its row",
       citCompaniesAndUsers, 0,
       {"Acme,,Ann,Ash,ann at acme,,", "Birch Ltd,,Bob,Birch,bob@birch.example,,"},
       {"Birch Ltd: Bob Birch"},
       {"Record #1: The e-mail address \"ann at acme\" is not valid."}},
      {"a missing company name",
       citCompaniesOnly, 0,
       {",steel,,,,,", "Birch Ltd,,,,,,"},
       {"Birch Ltd:"},
       {"Record #1: No value is specified for the required field \"Company Name\"."}},
      {"users into a company keep the earlier rows' users past a bad row",
       citUsersIntoCompany, 0,
       {",,Ann,Ash,ann@acme.example,,", ",,Bob,,,,", ",,Cy,Cole,cy@acme.example,,"},
       {"Nordwerk: Ann Ash Cy Cole"},
       {"Record #2: No value is specified for the required field \"Last Name\"."}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> lines{Header};
    lines.insert(lines.end(), c.Rows.begin(), c.Rows.end());
    // One set of settings serves all cases. CompanyId and CompanyName matter to the import into an
    // existing company, whose rows leave the name column empty; there the company reads "Nordwerk"
    // from here.
    TCompanyImportSettings settings;
    settings.ImportType = c.Type;
    settings.UserNameGenerationType = c.NameGeneration;
    settings.RoleId = "15";
    settings.SubdomainId = "7";
    settings.CompanyId = "9201";
    settings.CompanyName = "Nordwerk";
    // Import comes first because Shape reads the batch that it fills.
    EXPECT_EQ(Import(lines, settings), c.Errors);
    EXPECT_EQ(Shape(), c.Shape);
  }
}

TEST_F(CompanyImport, ACompanyRowCarriesEveryMappedValue) {
  // ImportType keeps its default, which has to let both the company's and the user's columns
  // through for this row.
  TCompanyImportSettings settings;
  settings.CompanyType = 1;
  settings.RoleId = "15";
  settings.SubdomainId = "7";
  // Columns in another order than the fields, one ignored.
  EXPECT_TRUE(Import({"Notes,Email Address,Company Name,Spare,Last Name,First Name,Phone,Keywords",
                      "\"Key account, since 2019\",ann@acme.example,Acme,x,Ash,Ann,+44 20 1,steel coil"},
                     settings)
                  .empty());
  const std::vector<TXMLNode> companies = ChildrenNamed(BatchNode(*Batch), "qn:importcompany");
  ASSERT_EQ(companies.size(), 1u);
  const TXMLNode company = companies[0];
  EXPECT_EQ(company.GetAttribute("name"), "Acme");
  EXPECT_EQ(company.GetAttribute("keywords"), "steel coil");
  EXPECT_EQ(company.GetAttribute("permissionusertypeid"), "1");
  EXPECT_EQ(company.GetAttribute("isenabled"), "1");
  const std::vector<TXMLNode> users = UsersIn(company);
  ASSERT_EQ(users.size(), 1u);
  const TXMLNode user = users[0];
  // Compared with the company's own attribute and not with a literal, because the id is made
  // during the import. What counts is that the user points to its company.
  EXPECT_EQ(user.GetAttribute("companyid"), company.GetAttribute("companyid"));
  EXPECT_EQ(user.GetAttribute("companyname"), "Acme");
  EXPECT_EQ(user.GetAttribute("email"), "ann@acme.example");
  EXPECT_EQ(user.GetAttribute("telephone"), "+44 20 1");
  // The value was quoted in the file; its comma belongs to the text and must not start a new
  // column.
  EXPECT_EQ(user.GetAttribute("notes"), "Key account, since 2019");
  // Starts at "0", so a service may report the user as a duplicate. A user sent again after being
  // chosen needs "1", as TFakeService shows.
  EXPECT_EQ(user.GetAttribute("allowduplicates"), "0");
  EXPECT_EQ(user.GetAttribute("permissionusertypeid"), "1");
  // The "qn" prefix has to be known to the node's document before an XPath expression can use it.
  EnsureQnSelection(user);
  const TXMLNode permissions = user.SelectSingleNode("qn:permissions");
  ASSERT_TRUE(permissions);
  // The permission ties the role to the subdomain: objectid is SubdomainId and permissionroleid is
  // RoleId.
  EXPECT_EQ(permissions.GetAttribute("objectid"), "7");
  EXPECT_EQ(permissions.GetAttribute("permissionroleid"), "15");
}

TEST_F(CompanyImport, ProfileFieldsAndTickedProfilesReachTheCompany) {
  // Has to be set before Import, which passes the pointer on. Definition 501 supplies the caption
  // "DUNS" that the second column is mapped by.
  Definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      std::string("<qn:schemafielddefinitions ") + ImportQn +
          "><qn:schemafielddefinition schemafielddefinitionid=\"501\" schemafieldtypeid=\"0\" fieldname=\"DUNS\"/>"
          "</qn:schemafielddefinitions>",
      true);
  auto schemas = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemas>(
      std::string("<qn:schemas ") + ImportQn +
          "><qn:schema schemaid=\"21\" name=\"Quality\"><qn:schemapage><qn:schemafield schemafielddefinitionid=\"501\"/>"
          "</qn:schemapage></qn:schema></qn:schemas>",
      true);
  // Points into the list that schemas owns, so schemas has to stay alive while the import uses the
  // profile.
  TQVSchema* quality = &schemas->GetList().GetItem(0);
  TCompanyImportSettings settings;
  settings.ImportType = citCompaniesOnly;
  settings.UserId = "42";
  settings.MayReview = true;
  EXPECT_TRUE(Import({"Company Name,DUNS", "Acme,123456789"}, settings, {quality}).empty());
  ASSERT_EQ(Model->FieldList().Count(), 3);  // name, keywords, the profile field
  const TXMLNode company = ChildrenNamed(BatchNode(*Batch), "qn:importcompany").at(0);
  EnsureQnSelection(company);
  // Searches by definition id and accepts any element name, so the test does not depend on how a
  // value element is called.
  const TXMLNode value = company.SelectSingleNode(".//qn:schemainstance//*[@schemafielddefinitionid = \"501\"]");
  ASSERT_TRUE(value) << company.Xml();
  // Looks for the digits anywhere in the element's XML, whichever attribute or text holds them.
  EXPECT_NE(value.Xml().find("123456789"), std::string::npos);
  // The instance and the company carry the same id; that is the link between the company and its
  // profile values.
  EXPECT_EQ(company.SelectSingleNode("qn:schemainstance").GetAttribute("schemainstanceid"),
            company.GetAttribute("schemainstanceid"));
  const TXMLNode profile = company.SelectSingleNode("qn:companyprofiles/qn:companyprofile");
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile.GetAttribute("schemaid"), "21");
  EXPECT_EQ(profile.GetAttribute("profilestatusid"), "4");
  EXPECT_EQ(profile.GetAttribute("completionstatusid"), "2");
  EXPECT_EQ(profile.GetAttribute("reviewstatusid"), "0");
  // Comes from settings.UserId: the importing user counts as the one who submitted the profile.
  EXPECT_EQ(profile.GetAttribute("submittedby"), "42");
  // One profile field was imported, so exactly one review value is expected.
  EXPECT_EQ(company.SelectNodes(".//qn:schemainstancereviewvalue[@reviewstatusid = \"0\"]").Count(), 1);
}

TEST_F(CompanyImport, OptionsAreCheckedBeforeTheFileIsRead) {
  const TCompanyImportRole assignable{"15", "Supplier", true};
  const TCompanyImportRole refused{"1", "Administrator", false};
  struct TCase {
    int Type;
    // Null stands for no role selected, which is accepted for companies only and refused when
    // users are imported.
    const TCompanyImportRole* Role;
    const char* Error;
  };
  const TCase cases[] = {
      {citNone, &assignable, "Please select one of the radio buttons to specify the format of the import."},
      {citCompaniesAndUsers, nullptr, "Please specify a user type."},
      {citUsersIntoCompany, nullptr, "Please specify a user type."},
      {citCompaniesOnly, nullptr, ""},
      {citCompaniesAndUsers, &assignable, ""},
      // The role box is off for companies only, yet the role left in it still counts.
      {citCompaniesOnly, &refused,
       "You do not have the necessary permissions to assign this role.  Please select a different role."},
  };
  for (const TCase& c : cases) {
    // Stays empty when nothing is thrown, so an accepted combination is compared with "" and a
    // refused one with its message.
    std::string error;
    try {
      ValidateCompanyImportOptions(c.Type, c.Role);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.Error) << c.Type;
  }
  // Four roles for two filters: role 1 has another user type and role 14 is deleted, which leaves
  // 15 and 16 for user type 1.
  const TXMLNode roles = LoadXML(
      std::string("<qn:permissionroles ") + ImportQn +
      "><qn:permissionrole permissionroleid=\"1\" name=\"Admin\"><qn:permissionset permissionusertypeid=\"0\"/>"
      "</qn:permissionrole><qn:permissionrole permissionroleid=\"14\" name=\"Old\" isdeleted=\"1\">"
      "<qn:permissionset permissionusertypeid=\"1\"/></qn:permissionrole>"
      "<qn:permissionrole permissionroleid=\"15\" name=\"Supplier\"><qn:permissionset permissionusertypeid=\"1\"/>"
      "</qn:permissionrole><qn:permissionrole permissionroleid=\"16\" name=\"Guest\">"
      "<qn:permissionset permissionusertypeid=\"1\"/></qn:permissionrole></qn:permissionroles>");
  // Refuses role 15 only. Such a role stays in the list, marked as not assignable.
  const auto mayGive = [](const TXMLNode& role) { return role.GetAttribute("permissionroleid") != "15"; };
  const std::vector<TCompanyImportRole> bidders = CompanyImportRoles(roles, 1, mayGive);
  ASSERT_EQ(bidders.size(), 2u);
  EXPECT_EQ(bidders[0].Name, "Supplier");
  EXPECT_FALSE(bidders[0].Assignable);
  // The previous role stays only when it may be given; else the first that may.
  EXPECT_EQ(ChooseCompanyImportRole(bidders, "15"), 1);
  EXPECT_EQ(ChooseCompanyImportRole(bidders, "16"), 1);
  // With no role that may be given there is nothing to preselect, and the answer is -1 although
  // the list still has two entries.
  EXPECT_EQ(ChooseCompanyImportRole(CompanyImportRoles(roles, 1, [](const TXMLNode&) { return false; }), ""), -1);
}

TEST_F(CompanyImport, ProfileTypesSortAndKeepTheirTicks) {
  auto schemas = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemas>(
      std::string("<qn:schemas ") + ImportQn +
          "><qn:schema schemaid=\"1\" name=\"safety\" sortorder=\"2\"/><qn:schema schemaid=\"2\" name=\"Quality\" "
          "sortorder=\"1\"/><qn:schema schemaid=\"3\" name=\"Gone\" isdeleted=\"1\"/>"
          "<qn:schema schemaid=\"4\" name=\"Finance\" sortorder=\"2\"/></qn:schemas>",
      true);
  TCompanyImportProfileChoice choice;
  choice.SetSchemas(schemas.get());
  std::vector<std::string> names;
  // Sorted by sortorder, then by name: Quality has 1, Finance and safety share 2, and Finance
  // comes first although it is last in the XML. The deleted schema is left out.
  for (int i = 0; i < choice.Count(); ++i) names.push_back(choice.Schema(i).GetName().GetAsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Quality", "Finance", "safety"}));
  // Ticked in reverse order on purpose of the check below: TickedSchemas follows the list, so
  // Quality at index 0 comes first.
  choice.Toggle(2);
  choice.Toggle(0);
  ASSERT_EQ(choice.TickedSchemas().size(), 2u);
  EXPECT_EQ(choice.TickedSchemas()[0]->GetName().GetAsString(), "Quality");
  // Setting the schemas again, as a reload would, must not lose the ticks.
  choice.SetSchemas(schemas.get());
  EXPECT_TRUE(choice.Ticked(0));
  EXPECT_TRUE(choice.Ticked(2));
  choice.SetSchemas(nullptr);
  EXPECT_EQ(choice.Count(), 0);
}

// ---- Duplicates ---------------------------------------------------------------------------------

std::unique_ptr<TQVImportCompanies> DuplicatesBatch() {
  // One new company with a braced temporary id and two users, and one stored company, 9201, with
  // one user. All three users are already flagged as duplicates, so each gets a row in the list.
  return TQVDataObjectFactory::CreateObjectFromXML<TQVImportCompanies>(
      std::string("<qn:importcompanies ") + ImportQn +
          " importintocategoryid=\"3\">"
          "<qn:importcompany companyid=\"{T1}\" name=\"New Co\" keywords=\"k\"><qn:users companyid=\"{T1}\">"
          "<qn:user userid=\"{U1}\" firstname=\"Ann\" lastname=\"Ash\" companyname=\"New Co\" email=\"ann@x.example\" "
          "isduplicate=\"1\" duplicateuserid=\"601\" allowduplicates=\"0\"/>"
          "<qn:user userid=\"{U2}\" firstname=\"bob\" lastname=\"Birch\" companyname=\"New Co\" email=\"bob@x.example\" "
          "isduplicate=\"1\" duplicateuserid=\"602\" allowduplicates=\"0\"/></qn:users></qn:importcompany>"
          "<qn:importcompany companyid=\"9201\" name=\"Nordwerk\" permissionusertypeid=\"1\"><qn:users companyid=\"9201\">"
          "<qn:user userid=\"{U3}\" firstname=\"Cy\" lastname=\"Cole\" companyname=\"Nordwerk\" email=\"cy@x.example\" "
          "isduplicate=\"1\" duplicateuserid=\"603\" allowduplicates=\"0\"/></qn:users></qn:importcompany>"
          "</qn:importcompanies>",
      true);
}

TEST_F(CompanyImport, TheTickedDuplicatesAreSentAgain) {
  auto input = DuplicatesBatch();
  TCompanyImportDuplicates duplicates;
  duplicates.SetInput(*input);
  ASSERT_EQ(duplicates.Count(), 3);
  EXPECT_EQ(duplicates.Caption(0), "Ann Ash (New Co)");
  EXPECT_EQ(duplicates.Email(2), "cy@x.example");

  // Nothing ticked: the result holds no company.
  duplicates.Rebuild();
  // Rebuild leaves out a company none of whose users is ticked, so a caller can tell that there is
  // nothing to send.
  EXPECT_FALSE(duplicates.ResultHasCompany());

  // Column 0 descending. A comparison by character code would put "bob" before "Cy", since small
  // letters have the higher codes; the expected order has Cy first.
  duplicates.Sort(0, false);
  EXPECT_EQ(duplicates.Caption(0), "Cy Cole (Nordwerk)");
  EXPECT_EQ(duplicates.Caption(1), "bob Birch (New Co)");  // without regard to case
  duplicates.Toggle(1);                                     // Bob
  duplicates.Toggle(0);                                     // Cy
  // The ticks were set by position in the sorted list, yet they belong to the users. The result is
  // built from them only here, so it has to run again after ticks change.
  duplicates.Rebuild();
  ASSERT_TRUE(duplicates.ResultHasCompany());
  const TXMLNode result = BatchNode(*duplicates.Result());
  EXPECT_EQ(result.GetAttribute("importintocategoryid"), "3");
  const std::vector<TXMLNode> companies = ChildrenNamed(result, "qn:importcompany");
  // The companies keep the order of the input: New Co comes first although Cy of Nordwerk leads
  // the sorted list.
  ASSERT_EQ(companies.size(), 2u);
  // The new company whole, with only the ticked user.
  EXPECT_EQ(companies[0].GetAttribute("keywords"), "k");
  ASSERT_EQ(UsersIn(companies[0]).size(), 1u);
  EXPECT_EQ(UsersIn(companies[0])[0].GetAttribute("firstname"), "bob");
  // The existing one as its id and users only, not modified.
  EXPECT_EQ(companies[1].GetAttribute("companyid"), "9201");
  EXPECT_FALSE(companies[1].HasAttribute("name"));
  EXPECT_EQ(companies[1].GetAttribute("modified"), "0");
  ASSERT_EQ(UsersIn(companies[1]).size(), 1u);

  // A rebuild replaces the earlier result and does not add to it, so the two companies from before
  // are gone.
  duplicates.SetAllTicked(false);
  duplicates.Rebuild();
  EXPECT_FALSE(duplicates.ResultHasCompany());
  EXPECT_THROW(duplicates.Sort(3, true), EQuarnelError);
}

// ---- Upload -------------------------------------------------------------------------------------

// A batch of n new bidder companies, one user each; users whose address starts with "dup" are
// duplicates of user 900 + n.
std::unique_ptr<TQVImportCompanies> NewCompanies(int count, const std::set<int>& duplicates = {}) {
  std::string xml = std::string("<qn:importcompanies ") + ImportQn + ">";
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    const std::string email = (duplicates.count(i) ? "dup" : "user") + n + "@x.example";
    xml += "<qn:importcompany companyid=\"{C" + n + "}\" name=\"Company " + n +
           "\" permissionusertypeid=\"1\"><qn:users companyid=\"{C" + n + "}\"><qn:user userid=\"{U" + n +
           "}\" firstname=\"F\" lastname=\"L" + n + "\" email=\"" + email +
           "\" allowduplicates=\"0\"/></qn:users></qn:importcompany>";
  }
  return TQVDataObjectFactory::CreateObjectFromXML<TQVImportCompanies>(xml + "</qn:importcompanies>", true);
}

// The service as the upload sees it: new ids, duplicates by address, a failing slice on request.
struct TFakeService {
  int Slices = 0;
  // Zero means no failure: Slices is raised before the comparison, so the first call already
  // compares 1.
  int FailAt = 0;
  // Addresses in the order of creation. Its size also gives the next user id.
  std::vector<std::string> Created;
  void operator()(TQVImportCompanies& slice) {
    // Thrown before the slice is touched, so a failing slice creates no user, though it is counted
    // in Slices.
    if (++Slices == FailAt) throw EQuarnelError("The service is not available.");
    for (const TXMLNode& company : ChildrenNamed(BatchNode(slice), "qn:importcompany")) {
      company.SetAttribute("successful", "1");
      for (const TXMLNode& user : UsersIn(company)) {
        const std::string email = user.GetAttribute("email");
        // rfind with position 0 tests for a leading "dup". With allowduplicates "1" the same
        // address is created like any other, which lets a chosen duplicate through the second
        // time.
        if (email.rfind("dup", 0) == 0 && user.GetAttribute("allowduplicates") != "1") {
          user.SetAttribute("isduplicate", "1");
          user.SetAttribute("duplicateuserid", "9" + email.substr(3, email.find('@') - 3));
          continue;
        }
        // Taken before the address is added, so ids start at 7000 and rise by one per created
        // user.
        const std::string id = std::to_string(7000 + static_cast<int>(Created.size()));
        user.SetAttribute("userid", id);
        user.SetAttribute("isduplicate", "0");
        Created.push_back(email);
      }
    }
  }
};

TEST_F(CompanyImport, TwentyFiveCompaniesGoInThreeSlices) {
  TFakeService service;
  TCompanyImportUpload upload;
  // Captured by reference so that the counts end up in the local service that the test reads
  // below.
  upload.Send = [&](TQVImportCompanies& slice) { service(slice); };
  int chooserCalls = 0;
  upload.ChooseDuplicates = [&](const TQVImportCompanies&, std::unique_ptr<TQVImportCompanies>&) {
    ++chooserCalls;
    return false;
  };
  auto users = TQVUsers::Create();
  auto duplicated = TQVUsers::Create();
  EXPECT_TRUE(upload.Run(*NewCompanies(25), *users, *duplicated));
  EXPECT_EQ(service.Slices, 3);
  // Slices of ten, ten and five: 10 of 25 is 40 percent, 20 of 25 is 80, and the short last slice
  // completes 100.
  EXPECT_EQ(upload.Progress(), (std::vector<int>{40, 80, 100}));
  EXPECT_EQ(upload.SuccessCount(), 25);
  EXPECT_EQ(chooserCalls, 0) << "no duplicates, no dialog";
  EXPECT_EQ(duplicated->GetUserIDs().GetAsString(), "");
  const std::string ids = users->GetUserIDs().GetAsString();
  // 24 commas separate 25 ids, one for each created user.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), ','), 24);
}

TEST_F(CompanyImport, DuplicatesAreChosenAndTheRestUseTheExistingUsers) {
  struct TCase {
    const char* Name;
    bool Confirm;
    std::vector<std::string> Ticked;  // e-mail addresses ticked in the dialog
    std::vector<std::string> Created;
    std::string UsersToUse;
  };
  // Users 1 and 3 get 7000 and 7001 in both cases. Cancelled, the duplicates give their existing
  // ids 92 and 94. With dup4 ticked it is created as 7002, and only 92 is still taken from an
  // existing user.
  const TCase cases[] = {
      {"cancelled: nothing more is sent, the existing users are used", false, {},
       {"user1@x.example", "user3@x.example"}, "7000,7001,92,94"},
      {"one ticked: it is created, the other's existing user is used", true, {"dup4@x.example"},
       {"user1@x.example", "user3@x.example", "dup4@x.example"}, "7000,7001,7002,92"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // New for each case, since the ids count from the service's own list.
    TFakeService service;
    TCompanyImportUpload upload;
    upload.Send = [&](TQVImportCompanies& slice) { service(slice); };
    upload.ChooseDuplicates = [&](const TQVImportCompanies& found, std::unique_ptr<TQVImportCompanies>& again) {
      TCompanyImportDuplicates dialog;
      dialog.SetInput(found);
      // Of the four users sent, only the two that the service flagged are offered.
      EXPECT_EQ(dialog.Count(), 2);
      for (int i = 0; i < dialog.Count(); ++i)
        for (const std::string& email : c.Ticked)
          if (dialog.Email(i) == email) dialog.SetTicked(i, true);
      dialog.Rebuild();
      if (!c.Confirm) return false;
      // The dialog owns its result and ends with this function, so the upload is given a copy of
      // its own. When cancelled, the pointer is left untouched.
      again = TQVImportCompanies::CreateCopy(*dialog.Result());
      return true;
    };
    auto users = TQVUsers::Create();
    auto duplicated = TQVUsers::Create();
    // Cancelling the choice is not a failure: Run still returns true.
    EXPECT_TRUE(upload.Run(*NewCompanies(4, {2, 4}), *users, *duplicated));
    EXPECT_EQ(service.Created, c.Created);
    // Both found duplicates are listed, even the one that was created after all.
    EXPECT_EQ(duplicated->GetUserIDs().GetAsString(), "92,94");
    EXPECT_EQ(users->GetUserIDs().GetAsString(), c.UsersToUse);
  }
}

TEST_F(CompanyImport, AFailingThirdSliceKeepsWhatWasSentAndSaysWhichFailed) {
  TFakeService service;
  service.FailAt = 3;
  TCompanyImportUpload upload;
  upload.Send = [&](TQVImportCompanies& slice) { service(slice); };
  auto users = TQVUsers::Create();
  auto duplicated = TQVUsers::Create();
  std::string error;
  try {
    upload.Run(*NewCompanies(25), *users, *duplicated);
  } catch (const ECompanyImportError& e) {
    error = e.what();
  }
  // The range names the slice's full ten places, so the third slice reads 21 to 30 with 25
  // companies as well.
  EXPECT_EQ(error,
            "The companies 21 to 30 could not be uploaded; the companies before them were imported.  The service is "
            "not available.");
  EXPECT_EQ(service.Created.size(), 20u);
  // Progress is recorded after a slice has succeeded, so the failed third one adds no entry.
  EXPECT_EQ(upload.Progress(), (std::vector<int>{40, 80}));
}

}  // namespace
