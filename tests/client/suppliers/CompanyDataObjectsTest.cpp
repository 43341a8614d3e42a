// Company and profile data objects: validation order, linked temporary ids, the company-id
// lists, merge checks, the comparison export, profile status texts and locking.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstanceReviews.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/TestFolders.h"
#include "tests/client/suppliers/SupplierTestTexts.h"

namespace {

// The rest of the element follows the namespace declaration directly, so it must begin with a
// blank before attributes or with > before children, and must close the element itself. For
// example, rest " name=\"Acme\"/>" completes a childless qn:company.
template <class T>
std::unique_ptr<T> Make(const std::string& element, const std::string& rest) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>("<" + element + " " + Qn + rest, true);
}

class CompanyObjects : public ::testing::Test {
protected:
  void SetUp() override {
    // The namespace text is a global that other tests share, so the old value is kept here and put
    // back in TearDown.
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = Qn;
    // Company objects contain schema instances and reviews, so both groups of types are registered
    // before a test creates its first object.
    RegisterSchemaDataObjects();
    RegisterCompanyDataObjects();
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSaved; }

private:
  std::string FSaved;
};

TEST_F(CompanyObjects, CompanyValidationStopsAtTheFirstFailureInOrder) {
  struct TCase {
    const char* Xml;
    const char* Error;  // empty: valid
  };
  // A missing and an empty name give the same error, and the user type is checked after the name.
  // Users are compared with the company's type last: in a company of type 0 the first user passes
  // and the second, of type 1, causes the error.
  const TCase cases[] = {
      {" permissionusertypeid=\"1\"/>", SErrorNoCompanyName},
      {" name=\"\"/>", SErrorNoCompanyName},
      {" name=\"Acme\"/>", SErrorNoPermissionUserType},
      {" name=\"Acme\" permissionusertypeid=\"1\"/>", ""},
      {" name=\"Acme\" permissionusertypeid=\"0\"><qn:users><qn:user userid=\"1\" permissionusertypeid=\"0\"/>"
       "<qn:user userid=\"2\" permissionusertypeid=\"1\"/></qn:users></qn:company>",
       SErrorContainsBidders},
      {" name=\"Acme\" permissionusertypeid=\"1\"><qn:users><qn:user userid=\"1\" permissionusertypeid=\"0\"/>"
       "</qn:users></qn:company>",
       SErrorContainsBuyers},
      {" name=\"Acme\" permissionusertypeid=\"1\"><qn:users><qn:user userid=\"1\" permissionusertypeid=\"1\"/>"
       "</qn:users></qn:company>",
       ""},
  };
  for (const TCase& c : cases) {
    auto company = Make<TQVCompany>("qn:company", c.Xml);
    const std::string error = ErrorOf([&] { company->Validate(); });
    // The expected text is translated by the same object, so the test does not depend on the
    // current language. An empty entry stands for no exception and is compared untranslated.
    EXPECT_EQ(error, std::string(c.Error).empty() ? "" : company->Translate(c.Error)) << c.Xml;
  }
}

TEST_F(CompanyObjects, ValidatingAddsTheUsersChildWithTheCompanyID) {
  auto company = Make<TQVCompany>("qn:company", " companyid=\"12\" name=\"Acme\" permissionusertypeid=\"1\"/>");
  // Validate also changes the object: the source has no users element, and the XML written
  // afterwards has one that carries companyid 12. Code that compares XML before and after
  // validating must expect this.
  EXPECT_TRUE(company->Validate());
  const TXMLNode element = LoadXML(company->GetXML());
  EnsureQnSelection(element);
  const TXMLNode users = element.SelectSingleNode("qn:users");
  ASSERT_TRUE(users);
  EXPECT_EQ(users.GetAttribute("companyid"), "12");
}

TEST_F(CompanyObjects, TheCustomFieldRecordAndReviewLinkByID) {
  // The counter lives inside the callback, which makes the temporary ids predictable: TEMP-1,
  // TEMP-2 and so on. Ids are handed out in the order they are requested, so the custom field
  // record must ask first to get TEMP-1.
  SetTemporaryIDSource([n = 0]() mutable { return "TEMP-" + std::to_string(++n); });
  auto fresh = Make<TQVCompany>("qn:company", " name=\"New\"/>");
  EXPECT_EQ(fresh->GetSchemaInstance().GetSchemaInstanceID().GetAsString(), "TEMP-1");
  EXPECT_EQ(fresh->GetSchemaInstanceID().GetText(), "TEMP-1");
  EXPECT_EQ(fresh->GetReview().GetSchemaInstanceID().GetText(), "TEMP-1");
  // The review's own id is compared for equality on both sides instead of with a fixed number, so
  // the link is tested without fixing how many ids were drawn before it.
  EXPECT_EQ(fresh->GetSchemaInstanceReviewID().GetText(), fresh->GetReview().GetSchemaInstanceReviewID().GetText());
  EXPECT_EQ(fresh->GetQuickSchemaInstance().GetSchemaInstanceID().GetText(), "TEMP-1");
  EXPECT_TRUE(fresh->GetQuickSchemaInstance().GetHasSafeFieldNames().GetAsBoolean());

  // Ids that are already stored win over temporary ones. The company's 81 reaches both the record
  // and the review, and 82 becomes the review's own id.
  auto stored = Make<TQVCompany>("qn:company", " name=\"Old\" schemainstanceid=\"81\" schemainstancereviewid=\"82\"/>");
  EXPECT_EQ(stored->GetReview().GetSchemaInstanceReviewID().GetText(), "82");
  EXPECT_EQ(stored->GetSchemaInstance().GetSchemaInstanceID().GetText(), "81");
  EXPECT_EQ(stored->GetReview().GetSchemaInstanceID().GetText(), "81");
  EXPECT_EQ(stored->GetSchemaInstanceID().GetText(), "81");
  // The id source is global, so it is cleared for later tests. A failed EXPECT still reaches this
  // line, but an ASSERT added above could skip it.
  SetTemporaryIDSource({});
}

TEST_F(CompanyObjects, CompanyIDListsAcceptOnlyIntegers) {
  struct TCase {
    const char* Ids;
    const char* Bad;  // empty: valid
  };
  // Commas and blanks both separate ids, so "1, 2 3" is three valid ones, and an empty list is
  // accepted. Quotes keep a blank inside one item, which makes 4 5 a single entry that is not an
  // integer and is quoted in the message.
  const TCase cases[] = {{"", ""}, {"1, 2 3", ""}, {"1,two,3", "two"}, {"\"4 5\",6", "4 5"}};
  for (const TCase& c : cases) {
    // The attribute is written in single quotes because one of the lists contains double quotes.
    auto companies = Make<TQVCompanies>("qn:companies", std::string(" companyids='") + c.Ids + "'/>");
    auto comparison = Make<TQVCompanyComparison>("qn:companycomparison", std::string(" companyids='") + c.Ids + "'/>");
    const std::string expected =
        std::string(c.Bad).empty() ? "" : Format(companies->Translate(SErrorInvalidCompanyIDs), {std::string(c.Bad)});
    EXPECT_EQ(ErrorOf([&] { companies->Validate(); }), expected) << c.Ids;
    EXPECT_EQ(ErrorOf([&] { comparison->Validate(); }), expected) << c.Ids;
  }
}

TEST_F(CompanyObjects, MergeChecksIdsBeforeCompaniesAndTypesLast) {
  struct TCase {
    const char* Master;
    const char* Slave;
    const char* Error;
  };
  // The rows follow the order of the checks: master id, slave id, equal ids, then the companies
  // themselves, then their types. In the fourth row the master is complete and the slave lacks a
  // name, so the error comes from validating the slave.
  const TCase cases[] = {
      {"", " companyid=\"2\"", SErrorNoMasterCompany},
      {" companyid=\"1\"", "", SErrorNoSlaveCompany},
      // The same id fails before either company is looked at (both are nameless here).
      {" companyid=\"1\"", " companyid=\"1\"", SErrorSameCompany},
      {" companyid=\"1\" name=\"A\" permissionusertypeid=\"0\"", " companyid=\"2\" permissionusertypeid=\"0\"",
       SErrorNoCompanyName},
      {" companyid=\"1\" name=\"A\" permissionusertypeid=\"0\"", " companyid=\"2\" name=\"B\" permissionusertypeid=\"1\"",
       SErrorDifferentTypes},
      {" companyid=\"1\" name=\"A\" permissionusertypeid=\"1\"", " companyid=\"2\" name=\"B\" permissionusertypeid=\"1\"",
       ""},
  };
  for (const TCase& c : cases) {
    // The merge element has no attributes, so the rest starts with > and goes straight to the two
    // child companies.
    auto merge = Make<TQVMergeCompanies>("qn:mergecompanies", std::string("><qn:mastercompany") + c.Master +
                                                                  "/><qn:slavecompany" + c.Slave +
                                                                  "/></qn:mergecompanies>");
    const std::string error = ErrorOf([&] { merge->Validate(); });
    // The missing name is reported by the slave company, so that object translates it, and the
    // merge object translates the other errors. The constants are wrapped in std::string because
    // comparing two char pointers would compare addresses, not text.
    const std::string expected = std::string(c.Error).empty()                  ? ""
                                 : std::string(c.Error) == SErrorNoCompanyName ? merge->GetSlaveCompany().Translate(c.Error)
                                                                               : merge->Translate(c.Error);
    EXPECT_EQ(error, expected) << c.Master << " / " << c.Slave;
  }
}

TEST_F(CompanyObjects, CategoriesAskForTheirChildrenByParentKey) {
  auto category = Make<TQVCompanyCategory>("qn:companycategory", " categoryid=\"5\"/>");
  // The child list takes its parent's id as the key to ask with: 5 for this category, and an empty
  // key for the root, which has no id of its own.
  EXPECT_EQ(category->GetCategories().GetCategoryID().GetText(), "5");
  auto root = Make<TQVCompanyCategoryRoot>("qn:companycategoryroot", "/>");
  EXPECT_EQ(root->ParentKey(), "");
  EXPECT_EQ(root->GetCategories().GetCategoryID().GetText(), "");
  EXPECT_EQ(TQVCompanyCategory::RootCategoryName(*root), "All Categories");
}

class ComparisonExport : public CompanyObjects {
protected:
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions(const std::string& inner) {
    return Make<TQVSchemaFieldDefinitions>("qn:schemafielddefinitions", " schematypeid=\"1\">" + inner +
                                                                             "</qn:schemafielddefinitions>");
  }
  // Type, name and deletion mark are the inputs that decide whether and where a column appears in
  // the export. The texts are inserted unescaped, so names must not contain XML special
  // characters.
  static std::string Definition(const char* id, int type, const char* name, bool deleted = false) {
    return std::string("<qn:schemafielddefinition schemafielddefinitionid=\"") + id + "\" schemafieldtypeid=\"" +
           std::to_string(type) + "\" fieldname=\"" + name + "\" isdeleted=\"" + (deleted ? "1" : "0") + "\"/>";
  }
};

TEST_F(ComparisonExport, WithoutFieldsOnlyNamesAreWrittenQuoted) {
  auto comparison = Make<TQVCompanyComparison>(
      "qn:companycomparison", "><qn:company companyid=\"1\" name='Say \"Hi\" Ltd'/><qn:company companyid=\"2\" name=\"B\"/>"
                              "</qn:companycomparison>");
  auto none = Definitions("");
  // Without columns the header is an empty line, and each company row is just its name with no
  // trailing comma. Quotes inside a value are doubled, so Say "Hi" Ltd is written as "Say ""Hi""
  // Ltd".
  EXPECT_EQ(comparison->GetCsvText(*none), "\r\n\"Say \"\"Hi\"\" Ltd\"\r\n\"B\"\r\n");
}

TEST_F(ComparisonExport, ColumnsAreSortedAndValuesFormattedByKind) {
  // Date output depends on shared format settings. The test changes a copy and applies it through
  // a scope object, so the result does not vary with the machine's regional settings.
  TFormatSettings settings = FormatSettings();
  settings.ShortDateFormat = "yyyy-mm-dd";
  settings.DateSeparator = '-';
  TFormatSettingsScope scope(settings);
  // The definitions are deliberately out of order. Aaa would sort first but is an attachment, and
  // Gone is deleted, so neither gets a column. Beta and beta tie when case is ignored, and their
  // ids are then compared as text, where "11" comes before "9".
  auto definitions = Definitions(Definition("9", sftShortText, "beta") + Definition("3", sftCheckBox, "Alpha") +
                                 Definition("11", sftShortText, "Beta") + Definition("4", sftAttachment, "Aaa") +
                                 Definition("5", sftShortText, "Gone", true) + Definition("6", sftDateTime, "Due"));
  // Values are found through attribute names built from the definition id, so Field_3 belongs to
  // Alpha. Company 2 has a value for that field alone, and its other cells must come out as empty
  // quoted texts, not be dropped.
  auto comparison = Make<TQVCompanyComparison>(
      "qn:companycomparison",
      "><qn:company companyid=\"1\" name=\"A\"><qn:quickschemainstance hassafefieldnames=\"1\" Field_3=\"1\" "
      "Field_9=\"x\" Field_11='q\"' Field_6=\"2026-03-04T00:00:00\"/></qn:company>"
      "<qn:company companyid=\"2\" name=\"B\"><qn:quickschemainstance hassafefieldnames=\"1\" Field_3=\"0\"/></qn:company>"
      "</qn:companycomparison>");
  const TScratchFolder scratch0("company-comparison-test");
  const std::string file = (scratch0.Path() / "company-comparison-test.csv").string();
  comparison->ExportToCsv(file, *definitions);
  // Alpha, then Beta (id 11) before beta (id 9) by the id text, then Due.
  EXPECT_EQ(ReadFile(file), ",\"Alpha\",\"Beta\",\"beta\",\"Due\"\r\n"
                            "\"A\",\"True\",\"q\"\"\",\"x\",\"" + definitions->FindByID("6")->FormatValue("2026-03-04T00:00:00") +
                            "\"\r\n\"B\",\"False\",\"\",\"\",\"\"\r\n");
  std::filesystem::remove(file);
  // A file that cannot be created must surface as EQuarnelError and not pass silently. The path
  // relies on the folder not existing.
  EXPECT_THROW(comparison->ExportToCsv("/nonexistent-folder/x.csv", *definitions), EQuarnelError);
}

// ---- Profiles ----------------------------------------------------------------------------------

class ProfileObjects : public CompanyObjects {
protected:
  // User 7 is the only one listed in the profile, so an attribute that refers to 7 can be turned
  // into a name and one that refers to 99 cannot.
  std::unique_ptr<TQVCompanyProfile> Profile(const std::string& attributes) {
    return Make<TQVCompanyProfile>(
        "qn:companyprofile", " companyprofileid=\"5\"" + attributes +
                                 "><qn:companyprofileusers><qn:user userid=\"7\" firstname=\"Ann\" lastname=\"Lee\" "
                                 "companyname=\"Acme\"/></qn:companyprofileusers></qn:companyprofile>");
  }
};

TEST_F(ProfileObjects, StatusTextsJoinWordByAndOn) {
  TFormatSettings settings = FormatSettings();
  settings.ShortDateFormat = "yyyy-mm-dd";
  settings.DateSeparator = '-';
  TFormatSettingsScope scope(settings);
  auto dated = Profile(" revisiontime=\"2026-05-01T12:00:00\"");
  // The date part is built from the parsed revision time with the short date format set above, so
  // it follows the same settings as the status text.
  const std::string on = " on " + FormatDateTime("ddddd", dated->GetRevisionTime().GetAsDateTime());
  struct TCase {
    const char* Attributes;
    std::string Expected;
  };
  // A part that cannot be filled is left out together with its joining word: the unknown user 99
  // gives "Saved on ..." without "by", and a submission without a time has no "on". Status 2 names
  // the submitter, not the reviser, and status 5 or none at all gives an empty text.
  const TCase cases[] = {
      {"", ""},
      {" completionstatusid=\"0\" revisedby=\"7\" revisiontime=\"2026-05-01T12:00:00\"", "Assigned by Ann Lee (Acme)" + on},
      {" completionstatusid=\"1\" revisedby=\"99\" revisiontime=\"2026-05-01T12:00:00\"", "Saved" + on},
      {" completionstatusid=\"2\" submittedby=\"7\" revisedby=\"99\"", "Submitted by Ann Lee (Acme)"},
      {" completionstatusid=\"5\" submittedby=\"7\"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(Profile(c.Attributes)->GetStatusText(), c.Expected) << c.Attributes;
}

TEST_F(ProfileObjects, LockedOnlyWhenSubmittedAndLockedUponSubmission) {
  struct TCase {
    const char* Attributes;
    bool Locked;
  };
  // Both conditions are needed: status 2 alone or the lock mark alone leaves the profile open. The
  // last row shows that a missing mark counts as not locked.
  const TCase cases[] = {{" lockuponsubmission=\"1\" completionstatusid=\"1\"", false},
                         {" lockuponsubmission=\"1\" completionstatusid=\"2\"", true},
                         {" lockuponsubmission=\"0\" completionstatusid=\"2\"", false},
                         {" completionstatusid=\"2\"", false}};
  for (const TCase& c : cases) EXPECT_EQ(Profile(c.Attributes)->IsLocked(), c.Locked) << c.Attributes;
}

TEST_F(ProfileObjects, RequiredDefaultsAndShowsItsOwnTexts) {
  auto profile = Profile("");
  // The source has no isrequired attribute, so true is the default here. The display text belongs
  // to this field and follows its value.
  EXPECT_TRUE(profile->GetIsRequired().GetAsBoolean());
  EXPECT_EQ(profile->GetIsRequired().GetDisplayText(), "Required");
  profile->GetIsRequired().SetAsBoolean(false);
  EXPECT_EQ(profile->GetIsRequired().GetDisplayText(), "Not Required");
}

TEST_F(ProfileObjects, FindBySchemaIDTakesTheFirstAndAssignmentFillsTheProfile) {
  auto profiles = Make<TQVCompanyProfiles>(
      "qn:companyprofiles", " companyid=\"12\"><qn:companyprofile companyprofileid=\"1\" schemaid=\"4\"/>"
                            "<qn:companyprofile companyprofileid=\"2\" schemaid=\"4\"/></qn:companyprofiles>");
  // ASSERT guards the next line, which uses the pointer. Both profiles have schema 4 and the first
  // in the list is returned, while 40 finds nothing because ids are compared whole.
  ASSERT_NE(profiles->GetList().FindBySchemaID("4"), nullptr);
  EXPECT_EQ(profiles->GetList().FindBySchemaID("4")->GetCompanyProfileID().GetText(), "1");
  EXPECT_EQ(profiles->GetList().FindBySchemaID("40"), nullptr);

  // isrequired is 0, the opposite of a new profile's default, and the lock mark is 1, so the
  // checks below can succeed only if both values are copied from the schema.
  auto schema = Make<TQVSchema>("qn:schema", " schemaid=\"21\" name=\"Quality\" isrequired=\"0\" lockuponsubmission=\"1\"/>");
  auto user = Make<TQVUser>("qn:user", " userid=\"42\" firstname=\"Tess\" lastname=\"Tester\" companyname=\"Buyer\"/>");
  // The new profile is appended to the list, which grows from 2 to 3, and the returned reference
  // points to it. Its company id 12 comes from the list's own attribute, as neither the schema nor
  // the user carries one.
  TQVCompanyProfile& added = profiles->AddProfileForSchema(*schema, *user);
  EXPECT_EQ(profiles->GetList().Count(), 3);
  EXPECT_EQ(added.GetCompanyID().GetText(), "12");
  EXPECT_EQ(added.GetSchemaID().GetText(), "21");
  EXPECT_EQ(added.GetName().GetText(), "Quality");
  EXPECT_FALSE(added.GetIsRequired().GetAsBoolean());
  EXPECT_TRUE(added.GetLockUponSubmission().GetAsBoolean());
  EXPECT_EQ(added.GetCompletionStatusID().GetAsInteger(), pcsAssigned);
  EXPECT_EQ(added.GetReviewStatusID().GetAsInteger(), prsUnverified);
  // The time is set at the moment of assignment, so the test can check only that there is one.
  EXPECT_TRUE(added.GetRevisionTime().HasValue());
  EXPECT_EQ(added.GetRevisedBy().GetText(), "42");
  // rfind with position 0 tests whether the text starts with the given words. The date behind them
  // is that of the test run and is left unchecked.
  EXPECT_EQ(added.GetStatusText().rfind("Assigned by Tess Tester (Buyer) on ", 0), 0u);
}

}  // namespace
