// The award wizard's model: which bidders are rows, the footer total with hidden bidders, rows
// written into the details, amounts read on a "," locale and their sort order, the summary's
// suggestions and recorded values, attachments added, removed and renamed, opening a document,
// and the note editor's working copy.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/projects/UnitAwardManagement.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;
using permission_test::TPerm;
using permission_test::TRole;

// 1205 is bit 16 of sub-module 11.
constexpr uint32_t QualifiedBit = 1u << 4;

// The texts are pasted into the XML without escaping, so names must not hold quotation marks or
// markup characters. The nested permissions carry the role id that Roles() looks up later, and 900
// + id passes a different number for each attendee, such as 902 for attendee 2.
std::string AwardAttendee(int id, const char* company, const char* first, const char* last, int role) {
  return "<qn:eventattendee eventattendeeid=\"" + IntToStr(id) + "\" companyname=\"" + company + "\" firstname=\"" +
         first + "\" lastname=\"" + last + "\">" +
         permission_test::PermissionsXml(id, PermissionModuleOfSubModule(11), role, 900 + id, {}, false, false) +
         "</qn:eventattendee>";
}

// Both strings are pasted in as they are. attributes follows directly on the closing quotation
// mark of internaleventid, so a non-empty value must start with a space.
std::unique_ptr<TQVProject> AwardProject(const std::string& inner, const std::string& attributes = "") {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVProject>(
      "<qn:event " + Qn + " internaleventid=\"101\"" + attributes + ">" + inner + "</qn:event>", true);
}

// Supplies a project with bidders and the roles its attendees refer to. A model reaches the roles
// through Roles(), which hands out pointers owned by FRoles, so the models must not outlive the
// fixture; as locals of the test bodies they don't.
class AwardModel : public TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    // Roles 10 and 20 share the 1205 bit and differ in the third field, 0 against 1. Roles 20 and
    // 30 share that field and differ in the bit. Each pair therefore isolates one of the two
    // conditions for being a default row.
    const int module = PermissionModuleOfSubModule(11);
    // 10: a buyer's role; 20: qualified bidders; 30: bidders without 1205.
    for (const TRole& r : {TRole{10, module, 0, {{11, QualifiedBit}}}, TRole{20, module, 1, {{11, QualifiedBit}}},
                           TRole{30, module, 1, {{11, 0}}}})
      FRoles[IntToStr(r.Id)] = TQVDataObjectFactory::CreateObjectFromXML<TQVPermissionRole>(
          permission_test::WithQn(permission_test::RoleXml(r)), true);
  }
  // A role id that is not in FRoles gives nullptr instead of an error; attendee 5 with role 99
  // takes that path. The lambda captures this, so it is valid only while the fixture lives.
  TAttendeeRoleLookup Roles() {
    return [this](TQVEventAttendee& a) -> TQVPermissionRole* {
      auto found = FRoles.find(a.GetPermissions().GetPermissionRoleID().GetAsString());
      return found == FRoles.end() ? nullptr : found->second.get();
    };
  }
  // Buyer 1; qualified 2 (Zeta) and 4 (alpha, awarded 100); unqualified 3 (awarded 500).
  std::unique_ptr<TQVProject> Bidders() {
    // The order of the attendees matters, because the comparison test picks them by position:
    // index 3 is attendee 4. The two details add up to 600, of which 500 belong to attendee 3, who
    // is hidden by default.
    return AwardProject("<qn:eventattendees>" + AwardAttendee(1, "Buyer", "Bea", "Buyer", 10) + AwardAttendee(2, "Zeta", "Zed", "Z", 20) +
                   AwardAttendee(3, "Mid", "Max", "M", 30) + AwardAttendee(4, "alpha", "Al", "A", 20) + AwardAttendee(5, "Gone", "G", "G", 99) +
                   "</qn:eventattendees><qn:eventaward eventawardid=\"7\"><qn:eventawarddetails eventawardid=\"7\">"
                   "<qn:eventawarddetail eventawarddetailid=\"70\" eventawardid=\"7\" eventattendeeid=\"3\" awardamount=\"500\"/>"
                   "<qn:eventawarddetail eventawarddetailid=\"71\" eventawardid=\"7\" eventattendeeid=\"4\" awardamount=\"100\" comment=\"ok\"/>"
                   "</qn:eventawarddetails></qn:eventaward>");
  }
  // The ids are joined without a separator, so "24" means attendee 2 and then attendee 4. That is
  // unambiguous while the ids have one digit, and it checks the order as well as the members.
  static std::string Ids(const std::vector<TQVEventAttendee*>& attendees) {
    std::string ids;
    for (TQVEventAttendee* a : attendees) ids += a->GetEventAttendeeID().GetAsString();
    return ids;
  }
  // Owns the roles, keyed by the role id as text, the form in which Roles() reads it from an
  // attendee's permissions.
  std::map<std::string, std::unique_ptr<TQVPermissionRole>> FRoles;
};

}  // namespace

TEST_F(AwardModel, RowsAreBiddersQualifiedUnlessAllAreAskedFor) {
  auto project = Bidders();
  TAwardDetailsModel model(*project, Roles(), {});
  // The buyer and the attendee whose role is unknown are never rows.
  EXPECT_EQ(Ids(model.RowAttendees(false)), "24");
  // Attendee 3 joins at its place in the project's list. The rows are not sorted by company here,
  // which would put alpha first.
  EXPECT_EQ(Ids(model.RowAttendees(true)), "234");
  EXPECT_EQ(model.RoleName(*model.RowAttendees(true)[1]), "Role 30");

  // Without a bidder there are no rows, and the footer shows dashes instead of a zero amount.
  auto buyers = AwardProject("<qn:eventattendees>" + AwardAttendee(1, "Buyer", "Bea", "Buyer", 10) + "</qn:eventattendees>");
  TAwardDetailsModel none(*buyers, Roles(), {});
  EXPECT_TRUE(none.RowAttendees(false).empty());
  EXPECT_EQ(none.FooterTotal({}, false), "---");
}

TEST_F(AwardModel, FooterCountsHiddenBiddersOnce) {
  auto project = Bidders();
  TAwardDetailsModel model(*project, Roles(), {});
  // With showAll false the rows hold only alpha's 100, and the hidden 500 of attendee 3 must be
  // added. With showAll true the 500 is already among the rows, and adding it again would give
  // 1,100.
  for (bool showAll : {false, true}) {
    std::vector<TAwardDetailRow> rows;
    for (TQVEventAttendee* a : model.RowAttendees(showAll)) rows.push_back(model.LoadRow(*a));
    EXPECT_EQ(model.FooterTotal(rows, showAll), model.FormatAmount(600)) << showAll;
  }
  // An unticked row's default zero is not an amount; it reads in the project's currency.
  TAwardDetailRow row = model.LoadRow(*project->GetAttendees().GetList().FindByKeyAs<TQVEventAttendee>("2"));
  EXPECT_FALSE(row.Ticked);
  TCurrencyFormatData dollars;
  dollars.CurrencySymbol = "$";
  dollars.SymbolBeforeAmount = true;
  dollars.SignificantDigits = 2;
  // The format is fixed when the model is built, so a second model on the same project is needed
  // to see amounts in dollars. Attendee 2 has no award detail and shows the default zero; attendee
  // 4 shows the stored 100.
  TAwardDetailsModel inDollars(*project, Roles(), dollars);
  EXPECT_EQ(inDollars.LoadRow(*project->GetAttendees().GetList().FindByKeyAs<TQVEventAttendee>("2")).AmountText,
            "$0.00");
  EXPECT_EQ(inDollars.LoadRow(*project->GetAttendees().GetList().FindByKeyAs<TQVEventAttendee>("4")).AmountText,
            "$100.00");
}

TEST_F(AwardModel, SavingRowsMarksUntickedDeletedAndTickingAgainMakesANewDetail) {
  auto project = Bidders();
  TAwardDetailsModel model(*project, Roles(), {});
  // Set explicitly so that the result does not depend on the locale of the machine: in "$ 1,250.5"
  // the comma is then skipped as grouping and the point starts the fraction, which gives 1250.5.
  model.SetDecimalSeparator('.');
  TQVEventAttendee& zeta = *project->GetAttendees().GetList().FindByKeyAs<TQVEventAttendee>("2");
  TQVEventAttendee& alpha = *project->GetAttendees().GetList().FindByKeyAs<TQVEventAttendee>("4");
  TQVEventAwardDetails& details = project->GetAward().GetDetails();

  // An amount typed into an unticked row is saved with the row ticked; a cleared amount of a
  // ticked row clears awardamount.
  model.SaveRows({{&zeta, true, "$ 1,250.5", "new"}, {&alpha, true, "", "kept"}});
  TQVEventAwardDetail* z = details.FindByAttendee(2, false);
  ASSERT_NE(z, nullptr);
  EXPECT_DOUBLE_EQ(z->GetAwardAmount().GetAsFloat(), 1250.5);
  // Attendee 2 had no detail before. The one made by SaveRows must carry the id of the award it
  // belongs to.
  EXPECT_EQ(z->GetEventAwardID().GetAsString(), "7");
  EXPECT_EQ(z->GetComment().GetAsString(), "new");
  // The detail is still found, so the row stays awarded, but its amount is unset, which is
  // different from an amount of 0.
  EXPECT_FALSE(details.FindByAttendee(4, false)->GetAwardAmount().HasValue());

  model.SaveRows({{&alpha, false, "", ""}});
  // The second argument of FindByAttendee decides whether deleted details count. Detail 71 is now
  // marked deleted but still in the list, so it is skipped here and found below, where true is
  // passed.
  EXPECT_EQ(details.FindByAttendee(4, false), nullptr);
  model.SaveRows({{&alpha, true, "40", ""}});
  TQVEventAwardDetail* again = details.FindByAttendee(4, false);
  ASSERT_NE(again, nullptr);
  // Ticking the row again does not revive detail 71. A new detail with its own id is added beside
  // the deleted one, so the list now holds two for attendee 4.
  EXPECT_NE(again->GetEventAwardDetailID().GetAsString(), "71");
  // With deleted details included, the search meets the older detail 71 before the new one.
  TQVEventAwardDetail* first = details.FindByAttendee(4, true);
  EXPECT_EQ(first->GetEventAwardDetailID().GetAsString(), "71");
  EXPECT_TRUE(first->GetIsDeleted().GetAsBoolean());
  // The hidden bidder's detail is untouched.
  EXPECT_DOUBLE_EQ(details.FindByAttendee(3, false)->GetAwardAmount().GetAsFloat(), 500);
}

// With "," as the decimal separator a point is skipped, so "1.234,50 EUR" reads as 1234.5. The
// minus sign is dropped too: "-75" gives 75. Text without digits gives 0, and hasDigits tells that
// apart from an entered zero.
TEST_F(AwardModel, AmountsOnACommaLocale) {
  struct TCase {
    const char* Text;
    bool HasDigits;
    double Amount;
  } cases[] = {
      {"1.234,50 EUR", true, 1234.5}, {"-75", true, 75}, {"EUR", false, 0}, {"", false, 0}, {",5", true, 0.5},
  };
  for (const TCase& c : cases) {
    // Starts as the opposite of the expected value, so the check below passes only if the parser
    // really sets it.
    bool hasDigits = !c.HasDigits;
    EXPECT_DOUBLE_EQ(static_cast<double>(ParseAwardAmount(c.Text, ',', hasDigits)), c.Amount) << c.Text;
    EXPECT_EQ(hasDigits, c.HasDigits) << c.Text;
  }
  // Typing 1.234,50 key by key: the "." and a second "," are refused.
  std::string typed;
  // The filter judges a key by the text accepted so far, so typed grows only by allowed keys. The
  // space and the letters of "EUR" are refused as well.
  for (char ch : std::string("1.234,5,0 EUR"))
    if (AwardAmountKeyAllowed(typed, ch, ',')) typed += ch;
  EXPECT_EQ(typed, "1234,50");
}

// 10.2 and 10.9 compare as equal because fractions do not count. A difference of 1e12 does not fit
// a 32-bit int, so narrowing it directly could turn the order round.
TEST_F(AwardModel, AmountOrderIgnoresFractionsAndKeepsTheSignOfHugeDifferences) {
  struct TCase {
    Extended A, B;
    int Sign;
  } cases[] = {{10.2, 10.9, 0}, {11, 10, 1}, {1e12, 0, 1}, {0, 1e12, -1}, {-1e12, 1e12, -1}};
  for (const TCase& c : cases) {
    const int result = CompareAwardAmounts(c.A, c.B);
    // Only the sign is compared, since a comparison function may return any positive or negative
    // number.
    EXPECT_EQ((result > 0) - (result < 0), c.Sign) << static_cast<double>(c.A) << " " << static_cast<double>(c.B);
  }
  auto project = Bidders();
  TQVEventAttendeeList& list = project->GetAttendees().GetList();
  // The letter case must not count: by character code "Z" would come before "a", and alpha would
  // sort after Zeta.
  EXPECT_LT(TAwardDetailsModel::CompareCompany(list.GetItem(3), list.GetItem(1)), 0);  // alpha < Zeta
  EXPECT_LT(TAwardDetailsModel::CompareAttendee(list.GetItem(3), list.GetItem(0)), 0);  // Al < Bea
}

TEST_F(AwardModel, SummarySuggestions) {
  TCurrencyFormatData dollars{"$", "USD $", true, 2};
  struct TCase {
    const char* Attributes;
    const char* Inner;
    const char* Original;
    std::string Savings;
    std::string Variance;
  } cases[] = {
      // Lots priced in another currency: no original value can be derived.
      {"", "<qn:eventsettings><qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/></qn:eventsettings>"
           "<qn:lots><qn:lot currencyid=\"2\"/></qn:lots>",
       "Multiple Currencies", "---", "---"},
      // Without originalvalue there are no savings, whatever the award holds.
      {" implementedsavings=\"30\"",
       "<qn:lots><qn:lot><qn:items><qn:item originalprice=\"2.5\" quantity=\"4\"/></qn:items></qn:lot></qn:lots>"
       "<qn:eventaward eventawardid=\"7\" totalaward=\"4\"/>",
       "$10.00", "---", "---"},
      {" originalvalue=\"100\" implementedsavings=\"30\" projectedsavings=\"20\"",
       "<qn:eventaward eventawardid=\"7\" totalaward=\"60\"/>", "---", "$40.00", "$10.00"},
  };
  // In the second case 2.5 × 4 gives the original value of $10.00. In the third the savings are
  // 100 − 60 = $40.00, taken from the original value and the total award and not from the recorded
  // implementedsavings of 30.
  for (const TCase& c : cases) {
    auto project = AwardProject(c.Inner, c.Attributes);
    TAwardSummaryModel model(*project, dollars);
    EXPECT_EQ(model.OriginalValueSuggestion("---"), c.Original) << c.Attributes;
    EXPECT_EQ(model.ImplementedSavingsSuggestion(), c.Savings) << c.Attributes;
    EXPECT_EQ(model.SavingsVarianceText(), c.Variance) << c.Attributes;
  }
  // Emptying the total award falls back to the details' total.
  auto project = AwardProject(" ", " originalvalue=\"100\"");
  // The details add up to 25 while the award itself records 60. The two differ on purpose, so that
  // the results below show which of them was used.
  project->GetAward().GetDetails().NewDetail().GetAwardAmount().SetAsFloat(25);
  project->GetAward().GetTotalAward().SetAsFloat(60);
  TAwardSummaryModel model(*project, dollars);
  EXPECT_EQ(model.TotalAwardSuggestion(), "$25.00");
  // An empty optional clears the property instead of storing 0. The savings then rest on the
  // details, 100 − 25 = 75; with the recorded total they would have been 40.
  TAwardSummaryModel::WriteFloat(project->GetAward().GetTotalAward(), std::nullopt);
  EXPECT_FALSE(project->GetAward().GetTotalAward().HasValue());
  EXPECT_EQ(model.ImplementedSavingsSuggestion(), "$75.00");
}

TEST_F(AwardModel, ContractLengthAddsTheSettingAndEmptyingKeepsIt) {
  auto project = AwardProject("");
  TAwardSummaryModel model(*project, {});
  // Without a contractlength setting the result is an empty optional, not a length of 0.
  EXPECT_FALSE(model.ReadContractLength());
  model.WriteContractLength(24);
  TQVEventSetting* setting = project->GetSettings().FindByName("contractlength");
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->GetSettingValue().GetAsString(), "24");
  EXPECT_EQ(setting->GetApplicationTypeID().GetAsInteger(), 3);
  EXPECT_EQ(model.ReadContractLength(), 24);
  model.WriteContractLength(std::nullopt);
  // Emptying the length blanks the value of the existing setting and neither removes it nor adds a
  // second one. The pointer fetched before the write still shows the change, so it is the same
  // object.
  EXPECT_EQ(project->GetSettings().GetList().Count(), 1);
  EXPECT_EQ(setting->GetSettingValue().GetAsString(), "");
  // The blank setting stays in the project, so it must still pass validation.
  EXPECT_TRUE(setting->Validate());
}

namespace {

// Gives each test a folder for real files and an award with one library document and one external
// link. The openers are set through free functions and outlive a test, so TearDown has to reset
// them.
class AwardAttachments : public TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folders.
    Folder = std::filesystem::temp_directory_path() / ("award-" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(Folder);
    // The openers installed by a test capture its local variables by reference. Left in place,
    // they would refer to variables that no longer exist.
    SetAwardRevisionOpener({});
    SetAwardLinkOpener({});
    TDataObjectTest::TearDown();
  }
  // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
  // file. Code that reads the file or its size afterwards sees the whole content.
  std::string File(const std::string& name, const std::string& content) {
    const std::string path = (Folder / name).string();
    std::ofstream(path) << content;
    return path;
  }
  // Document 81 holds a library document and 82 a link with its own text and address, so the two
  // kinds can be told apart by id in the tests.
  std::unique_ptr<TQVProject> Stored() {
    return AwardProject(
        "<qn:eventaward eventawardid=\"7\"><qn:eventawarddocuments eventawardid=\"7\">"
        "<qn:eventawarddocument eventawarddocumentid=\"81\" eventawardid=\"7\" librarydocumentid=\"5\">"
        "<qn:librarydocument librarydocumentid=\"5\" name=\"stored\"/></qn:eventawarddocument>"
        "<qn:eventawarddocument eventawarddocumentid=\"82\" eventawardid=\"7\" externallinktext=\"Link\" "
        "externallinkurl=\"https://example.test/a\"/>"
        "</qn:eventawarddocuments></qn:eventaward>");
  }
  std::filesystem::path Folder;
};

}  // namespace

// The cut is at the first dot, not the last, so "Offer.final.pdf" becomes "Offer". A dot in first
// place does not count, as the name would otherwise be empty.
TEST_F(AwardAttachments, NamesAreCutAtTheFirstDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/x/Offer.final.pdf", "Offer"}, {"/tmp/x/.profile", ".profile"}, {"/tmp/x/README", "README"}};
  for (const auto& [path, name] : cases) EXPECT_EQ(AwardAttachmentName(path), name) << path;
}

TEST_F(AwardAttachments, AddedFileBecomesALibraryDocumentWithARevisionToUpload) {
  auto project = Stored();
  TQVEventAward& award = project->GetAward();
  const std::string path = File("Offer.final.pdf", "12345");
  TQVEventAwardDocument& document = AddAwardAttachmentFromFile(award, path);
  // The document has a temporary id until the service has stored it; the round-trip test checks
  // that a reloaded one no longer has it.
  EXPECT_TRUE(document.GetEventAwardDocumentID().IsTemporaryID());
  TQVLibraryDocument& library = document.GetLibraryDocument();
  EXPECT_EQ(library.GetName().GetAsString(), "Offer");
  // The link document and the library document inside it each hold the library id, and the two
  // must agree although the id is new.
  EXPECT_EQ(document.GetLibraryDocumentID().GetAsString(), library.GetLibraryDocumentID().GetAsString());
  TQVLibraryDocumentRevision* revision = library.GetCurrentRevision();
  ASSERT_NE(revision, nullptr);
  // The revision keeps the full file name, while the library document's name is cut. Its URL is
  // the local path for now, which is where the upload finds the file.
  EXPECT_EQ(revision->GetFileName().GetAsString(), "Offer.final.pdf");
  EXPECT_EQ(revision->GetURL().GetAsString(), path);
  EXPECT_EQ(revision->GetFileSize().GetAsInteger(), 5);
  EXPECT_TRUE(IsUploadFileAllowed(path));
  EXPECT_EQ(ListedAwardDocuments(award).size(), 3u);
}

TEST_F(AwardAttachments, RemovingNewAndStoredDocuments) {
  auto project = Stored();
  TQVEventAward& award = project->GetAward();
  TQVEventAwardDocument& added = AddAwardAttachmentFromFile(award, File("new.txt", "x"));
  // The id is copied first, because the reference added must not be used after the removal.
  const std::string addedId = added.GetEventAwardDocumentID().GetAsString();
  RemoveAwardDocument(award, added);
  // A document that was not yet saved disappears from the XML altogether. A stored one, such as 81
  // below, stays and is marked deleted, so that the deletion can be sent with the award.
  EXPECT_EQ(award.GetXML().find(addedId), std::string::npos);
  RemoveAwardDocument(award, FindAwardDocument(award, "81"));
  EXPECT_TRUE(FindAwardDocument(award, "81").GetIsDeleted().GetAsBoolean());
  const auto listed = ListedAwardDocuments(award);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->GetEventAwardDocumentID().GetAsString(), "82");
  // An unknown id raises an error here, unlike FindAwardNote, which returns nullptr.
  EXPECT_EQ(ErrorOf([&] { FindAwardDocument(award, "999"); }), "The specified event award attachment was not found.");
}

TEST_F(AwardAttachments, RenamingAndCopying) {
  auto project = Stored();
  TQVEventAward& award = project->GetAward();
  // An empty name is refused and reported by the result. Otherwise the new name goes to the
  // library document's name for 81 and to the link text for 82.
  EXPECT_FALSE(RenameAwardDocument(FindAwardDocument(award, "81"), ""));
  EXPECT_TRUE(RenameAwardDocument(FindAwardDocument(award, "81"), "Contract"));
  EXPECT_TRUE(RenameAwardDocument(FindAwardDocument(award, "82"), "Site"));
  EXPECT_EQ(FindAwardDocument(award, "81").GetLibraryDocument().GetName().GetAsString(), "Contract");
  EXPECT_EQ(FindAwardDocument(award, "82").GetExternalLinkText().GetAsString(), "Site");
  const auto listed = ListedAwardDocuments(award);
  // The copy is a list of its own that keeps the document ids. The award still holds both
  // documents afterwards.
  auto copy = CopyAwardDocuments({listed[1]});
  ASSERT_EQ(copy->GetList().Count(), 1);
  EXPECT_EQ(copy->GetList().GetItem(0).GetEventAwardDocumentID().GetAsString(), "82");
  EXPECT_EQ(award.GetDocuments().GetList().Count(), 2);
}

TEST_F(AwardAttachments, OpeningInternalDocumentsAndOnlySafeLinks) {
  auto project = Stored();
  TQVEventAward& award = project->GetAward();
  std::string opened;
  SetAwardRevisionOpener([&](TQVLibraryDocument& d, bool view) {
    opened = d.GetName().GetAsString() + (view ? " view" : " save");
    return true;
  });
  SetAwardLinkOpener([&](const std::string& url) {
    opened = url;
    return true;
  });
  EXPECT_TRUE(OpenAwardDocumentOf(award, FindAwardDocument(award, "81"), true));
  EXPECT_EQ(opened, "stored view");
  // A link goes to the link opener with its address alone; the view flag matters only for library
  // documents.
  EXPECT_TRUE(OpenAwardDocumentOf(award, FindAwardDocument(award, "82"), false));
  EXPECT_EQ(opened, "https://example.test/a");

  const std::pair<const char*, bool> links[] = {{"http://a", true},           {"HTTPS://a", true},
                                                {"mailto:x@y", true},         {"file:///etc/passwd", false},
                                                {"javascript:alert(1)", false}, {"/bin/sh", false}, {"https://", false}};
  for (const auto& [url, allowed] : links) EXPECT_EQ(IsOpenableAwardLink(url), allowed) << url;
  FindAwardDocument(award, "82").GetExternalLinkURL().SetAsString("file:///etc/passwd");
  // Cleared because it still holds the address opened above. It must stay empty, which shows that
  // the refusal comes before the opener is called.
  opened.clear();
  EXPECT_FALSE(ErrorOf([&] { OpenAwardDocumentOf(award, FindAwardDocument(award, "82"), true); }).empty());
  EXPECT_EQ(opened, "");
}

TEST_F(AwardAttachments, NoteLinesSubmitterAndApply) {
  auto project = AwardProject(
      "<qn:eventaward eventawardid=\"7\"><qn:eventawardnotes eventawardid=\"7\">"
      "<qn:eventawardnote eventawardnoteid=\"61\" eventawardid=\"7\" userid=\"2\" firstname=\"Other\" notes=\"a&lt;br /&gt;b\" "
      "notetime=\"2020-01-01 00:00:00\"/></qn:eventawardnotes></qn:eventaward>");
  TQVEventAward& award = project->GetAward();
  auto user = TQVDataObjectFactory::CreateObjectFromXML<TQVUser>(
      "<qn:user " + Qn + " userid=\"9\" firstname=\"Cur\" lastname=\"Rent\"/>", true);

  TQVEventAwardNote* stored = FindAwardNote(award, "61");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(FindAwardNote(award, "nope"), nullptr);
  TAwardNoteWorkingCopy copy;
  copy.Load(stored, award, user.get());
  // The editor works on plain line breaks. The stored "<br />" becomes "\n" on loading, and Finish
  // turns it back, with "\r\n" giving one "<br />" and not two.
  EXPECT_EQ(copy.Text(), "a\nb");
  copy.Finish("first\r\nsecond");
  ApplyAwardNote(award, stored, copy.Note());
  EXPECT_EQ(stored->GetNotes().GetAsString(), "first<br />second");
  // The note belonged to user 2 and now carries the id of the user passed to Load, so whoever
  // edits a note last becomes its submitter.
  EXPECT_EQ(stored->GetUserID().GetAsString(), "9");
  // Counted in days as Delphi date-times are, the stored 2020-01-01 is 43831, so a value above
  // 44000 shows that the time was renewed.
  EXPECT_GT(stored->GetNoteTime().GetAsUTCDateTime(), 44000.0);

  // A new note; an empty one fails validation and the award is untouched.
  copy.Load(nullptr, award, user.get());
  EXPECT_EQ(ErrorOf([&] { copy.Finish(""); }), "Please specify the contents of the note.");
  EXPECT_EQ(award.GetNotes().GetList().Count(), 1);
  // After the failed Finish the same working copy can be finished again without another Load.
  copy.Finish("one");
  // Passing nullptr as the stored note adds a new one to the award, which also receives the
  // award's id.
  TQVEventAwardNote& added = ApplyAwardNote(award, nullptr, copy.Note());
  EXPECT_EQ(award.GetNotes().GetList().Count(), 2);
  EXPECT_EQ(added.GetEventAwardID().GetAsString(), "7");
  EXPECT_EQ(added.GetNotes().GetAsString(), "one");
}

TEST_F(AwardAttachments, WizardEditsSavedAndReloadedFromTheService) {
  RegisterProjectDataObjects();
  permission_test::TSignedInWorld world;
  auto project = TQVProject::Create();
  project->GetInternalEventID().SetAsString("102");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *project));
  TQVEventAward& award = project->GetAward();
  TAwardSummaryModel summary(*project, {});
  summary.WriteContractLength(24);
  TAwardSummaryModel::WriteFloat(project->GetOriginalValue(), 90000);
  summary.MarkAwardModified();
  AddAwardAttachmentFromFile(award, File("Offer.final.pdf", "offer body"));
  TAwardNoteWorkingCopy copy;
  auto user = TQVDataObjectFactory::CreateObjectFromXML<TQVUser>("<qn:user " + Qn + " userid=\"42\"/>", true);
  copy.Load(nullptr, award, user.get());
  copy.Finish("two\nlines");
  ApplyAwardNote(award, nullptr, copy.Note());
  // The upload comes before the project is saved, because until then the new revision refers only
  // to a local path.
  UploadAwardDocumentFiles(award);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *project));

  // A second project object is filled from the service, so the checks cannot pass on values that
  // merely stayed in memory.
  auto reloaded = TQVProject::Create();
  reloaded->GetInternalEventID().SetAsString("102");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *reloaded));
  EXPECT_EQ(TAwardSummaryModel(*reloaded, {}).ReadContractLength(), 24);
  EXPECT_DOUBLE_EQ(reloaded->GetOriginalValue().GetAsFloat(), 90000);
  // Without this flag the test would pass if the document were missing, since the checks in the
  // loop would not run.
  bool found = false;
  for (TQVEventAwardDocument* document : ListedAwardDocuments(reloaded->GetAward()))
    if (document->GetDisplayNameProperty().GetAsString() == "Offer") {
      found = true;
      EXPECT_FALSE(document->GetEventAwardDocumentID().IsTemporaryID());
      ASSERT_NE(document->GetLibraryDocument().GetCurrentRevision(), nullptr);
      EXPECT_EQ(document->GetLibraryDocument().GetCurrentRevision()->GetFileName().GetAsString(), "Offer.final.pdf");
    }
  EXPECT_TRUE(found);
  // The new note was added last, so it is read from the end; the project may already have had
  // notes.
  TQVEventAwardNoteList& notes = reloaded->GetAward().GetNotes().GetList();
  EXPECT_EQ(dynamic_cast<TQVEventAwardNote&>(notes.GetItem(notes.Count() - 1)).GetNotes().GetAsString(),
            "two<br />lines");
}
