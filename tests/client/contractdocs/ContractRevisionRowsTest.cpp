// The Document tab's revisions and the Attachments tab's attachments without a service: the order
// of the grid's rows with their link rows, numbers of new revisions, the deletion and final-flag
// rules, the comparison checks, names taken from file names, links and the rights of the user.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitContractDocumentChecklist.h"
#include "client/contractdocs/UnitContractDocumentRevisionRows.h"
#include "client/contracts/UnitContractAttachments.h"
#include "client/contracts/UnitQVContract.h"
#include "client/core/UnitQVPermissions.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

// Contracts are built here from XML alone, so the rules run on plain objects with no server behind
// them. Revision writes one revision element, ContractWith wraps such elements in contract 1, and
// Texts reduces the grid to one short string per row for comparison.
class ContractRevisionRows : public dataobject_test::TDataObjectTest {
protected:
  // Overriding SetUp replaces the base version, so that one is called explicitly, and first,
  // before the types are registered.
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterContractDocumentDataObjects();
    RegisterContractDataObjects();
  }

  // The flags are written only when set, so a missing attribute has to read as false. The library
  // id is the revision id with a 9 appended: Revision("2", 1, 1) gives version 1.1, library id 29
  // and the file name r2.docx.
  static std::string Revision(const std::string& id, int major, int minor, bool deleted = false, bool final = false) {
    return "<qn:contractdocumentrevision contractdocumentrevisionid=\"" + id + "\" contractid=\"1\" majorversionnumber=\"" +
           std::to_string(major) + "\" minorversionnumber=\"" + std::to_string(minor) + "\"" +
           (deleted ? " isdeleted=\"1\"" : "") + (final ? " isfinalrevision=\"1\"" : "") +
           "><qn:librarydocumentrevision librarydocumentrevisionid=\"" + id + "9\" filename=\"r" + id +
           ".docx\" revisedbyfirstname=\"Tess\" revisedbylastname=\"Tester\"/></qn:contractdocumentrevision>";
  }

  // The extra XML goes in front of the revisions as a sibling element; tests use it to add
  // attachments or parties to the same contract.
  std::unique_ptr<TQVContract> ContractWith(const std::string& revisions, const std::string& extra = "") {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(
        permission_test::WithQn("<qn:contract contractid=\"1\" name=\"Supply\">" + extra +
                                "<qn:contractdocumentrevisions contractid=\"1\">" + revisions +
                                "</qn:contractdocumentrevisions></qn:contract>"),
        true);
  }

  // Column 2 holds the version text, indented for minor revisions. Link rows are written as
  // "link", so an expected list shows both the order and where each group ends.
  static std::vector<std::string> Texts(const TContractDocumentRevisionRows& rows) {
    std::vector<std::string> texts;
    for (int i = 0; i < rows.Count(); ++i) texts.push_back(rows.Row(i).IsLink ? "link" : rows.RowTexts(i)[2]);
    return texts;
  }
};

TEST_F(ContractRevisionRows, GroupsFollowTheirMajorNumberWithALinkRowAndNewNumbersCountDeletedRevisions) {
  // Stored out of order, with a deleted 3.0.
  auto contract = ContractWith(Revision("4", 2, 0) + Revision("2", 1, 1) + Revision("5", 3, 0, true) + Revision("1", 1, 0));
  TContractDocumentRevisionRows rows;
  rows.Load(TContractDocumentRevisionRules::RevisionsOf(*contract));
  // The deleted 3.0 gets neither a row nor a link row, while 1.0 and 1.1 share the link row at
  // index 2.
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"1.0", "    1.1", "link", "2.0", "link"}));
  EXPECT_EQ(rows.RowTexts(2)[3], "upload new revision...");
  EXPECT_EQ(rows.RowTexts(1)[5], "Tess Tester");
  // A link row uploads under the group's major revision.
  EXPECT_EQ(rows.GroupRevision(2)->GetMajorVersionNumber().GetAsInteger(), 1);
  EXPECT_EQ(rows.GroupRevision(4)->GetMajorVersionNumber().GetAsInteger(), 2);
  // Link rows are never selected revisions.
  EXPECT_EQ(rows.RevisionsOf({2, 3, 4}).size(), 1u);

  TQVContractDocumentRevisions& revisions = TContractDocumentRevisionRules::RevisionsOf(*contract);
  // The deleted 3.0 still uses up its number, so the next major revision is 4.0 and not a second
  // 3.0.
  TQVContractDocumentRevision& major = revisions.AddMajorRevision();
  EXPECT_EQ(TContractDocumentRevisionRows::RevisionText(major), "4.0");
  // Numbered within the group of the revision passed in: 1.0 already has 1.1, so this becomes 1.2.
  TQVContractDocumentRevision& minor = revisions.AddMinorRevision(*rows.Row(0).Revision);
  // Add returns the index of the new row. 1.2 goes in before its group's link row, at index 2, and
  // makes six rows of five; 4.0 then lands at index 6 and brings its own link row at 7.
  EXPECT_EQ(rows.Add(minor), 2);
  EXPECT_EQ(rows.Add(major), 6);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"1.0", "    1.1", "    1.2", "link", "2.0", "link", "4.0", "link"}));
}

TEST_F(ContractRevisionRows, AMajorRevisionGoesOnlyAfterItsMinorOnesAndTakesItsLinkRow) {
  auto contract = ContractWith(Revision("1", 1, 0) + Revision("2", 1, 1));
  TContractDocumentRevisionRows rows;
  rows.Load(TContractDocumentRevisionRules::RevisionsOf(*contract));
  // Both revisions are taken from the rows before anything is deleted, because row indexes shift
  // with each deletion while the revisions stay in the contract's list.
  TQVContractDocumentRevision& major = *rows.Row(0).Revision;
  TQVContractDocumentRevision& minor = *rows.Row(1).Revision;
  try {
    // Refused because 1.1 still exists. The unchanged count of three rows afterwards shows that
    // the refusal comes before the grid is touched.
    TContractDocumentRevisionRules::Delete(*contract, rows, major);
    ADD_FAILURE() << "a major revision with minor ones was deleted";
  } catch (const EQuarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("has minor revisions associated with it"), std::string::npos) << error.what();
  }
  EXPECT_EQ(rows.Count(), 3);
  // Minor before major is the order the rule demands. Flagging 1.1 as deleted is enough to free
  // 1.0, although 1.1 remains in the contract's list.
  TContractDocumentRevisionRules::Delete(*contract, rows, minor);
  TContractDocumentRevisionRules::Delete(*contract, rows, major);
  EXPECT_EQ(rows.Count(), 0) << "the link row goes with its major revision";
  // Stored revisions stay in the list, flagged; a new one leaves it.
  TQVContractDocumentRevisionList& list = TContractDocumentRevisionRules::RevisionsOf(*contract).GetList();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.GetItem(0).GetIsDeleted().GetAsBoolean());
  EXPECT_TRUE(list.GetItem(1).GetIsDeleted().GetAsBoolean());
  TQVContractDocumentRevision& added = TContractDocumentRevisionRules::RevisionsOf(*contract).AddMajorRevision();
  rows.Add(added);
  // This revision was never stored, so there is nothing to flag for a later save. It leaves the
  // list, which goes from three entries back to two.
  TContractDocumentRevisionRules::Delete(*contract, rows, added);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(ContractRevisionRows, AtMostOneRevisionIsFinalAndFlaggingItAgainClearsIt) {
  auto contract = ContractWith(Revision("1", 1, 0) + Revision("2", 1, 1, false, true) + Revision("3", 2, 0));
  TQVContractDocumentRevisionList& list = TContractDocumentRevisionRules::RevisionsOf(*contract).GetList();
  // Index 2 is revision 2.0; the one flagged final at the start is 1.1, at index 1.
  TQVContractDocumentRevision& second = list.GetItem(2);
  // Setting the flag on 2.0 must also clear it on 1.1, or the contract would have two final
  // revisions.
  TContractDocumentRevisionRules::ToggleFinal(*contract, second);
  EXPECT_FALSE(list.GetItem(1).GetIsFinalRevision().GetAsBoolean());
  EXPECT_TRUE(second.GetIsFinalRevision().GetAsBoolean());
  // The same call on the revision that is already final takes the flag away and hands it to no
  // other, so GetFinalRevision returns null.
  TContractDocumentRevisionRules::ToggleFinal(*contract, second);
  EXPECT_EQ(TContractDocumentRevisionRules::RevisionsOf(*contract).GetFinalRevision(), nullptr);
}

TEST_F(ContractRevisionRows, OnlyTwoWordDocumentsCanBeCompared) {
  auto contract = ContractWith("");
  TQVContractDocumentRevisions& revisions = TContractDocumentRevisionRules::RevisionsOf(*contract);
  // Adds a new major revision for each name, so the contract keeps growing from case to case. That
  // does not disturb the results, since CheckComparable is given just the selected revisions.
  const auto named = [&](const std::string& name) {
    TQVContractDocumentRevision& revision = revisions.AddMajorRevision();
    revision.GetLibraryDocumentRevision().GetFileName().SetAsString(name);
    return &revision;
  };
  struct TCase {
    std::vector<std::string> names;
    const char* refusal;  // nullptr: accepted
  };
  // The number of revisions and their file types are refused with different messages. "b.DOC"
  // shows that the extension is compared without regard to case, and "docx" that a name without a
  // dot has no extension, even if it spells one.
  const std::vector<TCase> cases = {
      {{"a.docx", "b.DOC"}, nullptr},
      {{"a.pdf", "b.docx"}, "Only Word documents can be compared."},
      {{"a.docx"}, "Please select two revisions to compare."},
      {{"a.docx", "b.docx", "c.docx"}, "Please select two revisions to compare."},
      {{"docx", "b.docx"}, "Only Word documents can be compared."},
  };
  for (const TCase& test : cases) {
    std::vector<TQVContractDocumentRevision*> selected;
    for (const std::string& name : test.names) selected.push_back(named(name));
    std::string refused;
    try {
      TContractDocumentRevisionRules::CheckComparable(selected);
    } catch (const EQuarnelError& error) {
      refused = error.what();
    }
    // An empty text means nothing was thrown. In a case that expects a refusal, the search in the
    // empty text fails, so a missing exception is caught as well as a wrong message.
    if (test.refusal)
      EXPECT_NE(refused.find(test.refusal), std::string::npos) << test.names.front() << ": " << refused;
    else
      EXPECT_EQ(refused, "") << test.names.front();
  }
}

TEST_F(ContractRevisionRows, NamesComeFromFileNamesCutAtTheirFirstDot) {
  // The folder is cut off before the first dot is looked for; otherwise "/tmp/dir.v2/plan.pdf"
  // would give "dir" and not "plan". A name that starts with its dot leaves an empty result.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/tess/report.final.docx", "report"}, {"/tmp/README", "README"}, {"notes.txt", "notes"},
      {"/tmp/dir.v2/plan.pdf", "plan"},          {".hidden", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(TContractAttachments::NameFromFileName(path), name) << path;
}

TEST_F(ContractRevisionRows, APreviewFileKeepsLettersDigitsBlanksAndDots) {
  // Other characters are dropped, not replaced, so "2024/Q1" becomes "2024Q1". If nothing is left,
  // the name falls back to "Contract", and so does "..", although dots are kept. The umlaut takes
  // two bytes in UTF-8 and both must go, since one left over would be broken text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Supply: 2024/Q1", "Supply 2024Q1.docx"},
      {"?!/", "Contract.docx"},
      {"", "Contract.docx"},
      {"..", "Contract.docx"},
      {"Acme v1.2", "Acme v1.2.docx"},
      {"Lieferung M\xC3\xBCnchen", "Lieferung Mnchen.docx"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(TContractDocumentChecklist::PreviewFileName(name), file) << name;
}

TEST_F(ContractRevisionRows, LinksTakeOnlyWebAddresses) {
  auto contract = ContractWith("");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://docs.example/terms.pdf", true}, {"HTTP://docs.example", true}, {"  https://x.example  ", true},
      {"file:///etc/passwd", false},             {"javascript:alert(1)", false}, {"docs.example", false},
      {"https://", false},                        {"", false},
  };
  for (const auto& [url, taken] : cases) {
    bool added = true;
    try {
      TContractAttachments::AddLinkAttachment(*contract, "Terms", url);
    } catch (const EQuarnelError&) {
      added = false;
    }
    EXPECT_EQ(added, taken) << url;
  }
  // Three of the eight addresses are accepted, so the refused ones left no attachment behind. The
  // last accepted one is stored without its surrounding blanks.
  EXPECT_EQ(TContractAttachments::Listed(*contract).size(), 3u);
  EXPECT_EQ(TContractAttachments::Listed(*contract).back()->GetExternalLinkURL().GetAsString(), "https://x.example");
}

TEST_F(ContractRevisionRows, RemovingANewAttachmentLeavesNoTraceAndAStoredOneIsFlagged) {
  auto contract = ContractWith("",
                               "<qn:contractdocuments contractid=\"1\"><qn:contractdocument contractdocumentid=\"76001\" "
                               "contractid=\"1\" externallinktext=\"Terms\" externallinkurl=\"https://t.example\"/>"
                               "</qn:contractdocuments>");
  TQVContractDocument& added = TContractAttachments::AddLinkAttachment(*contract, "Prices", "https://p.example");
  // The new attachment was appended, so the front of the listing is still the stored one.
  TQVContractDocument& stored = *TContractAttachments::Listed(*contract).front();
  TContractAttachments::Remove(*contract, added);
  TContractAttachments::Remove(*contract, stored);
  EXPECT_TRUE(TContractAttachments::Listed(*contract).empty());
  // Listed leaves out flagged attachments, but the contract keeps the stored one so that a save
  // can report its deletion. The new one is gone even from the XML.
  ASSERT_EQ(contract->GetDocuments().GetList().Count(), 1);
  EXPECT_TRUE(contract->GetDocuments().GetList().GetItem(0).GetIsDeleted().GetAsBoolean());
  EXPECT_EQ(contract->GetXML().find("p.example"), std::string::npos);
}

TEST_F(ContractRevisionRows, ThePageShowsAllWithoutASelectionOneAloneOrTheChosenFew) {
  auto contract = ContractWith("");
  TQVContractDocument& a = TContractAttachments::AddLinkAttachment(*contract, "Alpha", "https://a.example");
  TQVContractDocument& b = TContractAttachments::AddLinkAttachment(*contract, "Beta", "https://b.example");
  TContractAttachments::AddLinkAttachment(*contract, "Gamma", "https://c.example");
  // An empty selection stands for the whole list, not for an empty page.
  std::unique_ptr<TQVDataObject> all = TContractAttachments::PageObject(*contract, {});
  EXPECT_EQ(all->ElementName(), "qn:contractdocuments");
  EXPECT_NE(all->GetXML().find("Gamma"), std::string::npos);
  // A single choice changes the kind of object: the page gets the attachment itself, not a list
  // with one entry.
  std::unique_ptr<TQVDataObject> one = TContractAttachments::PageObject(*contract, {&b});
  EXPECT_EQ(one->ElementName(), "qn:contractdocument");
  EXPECT_EQ(one->GetXML().find("Alpha"), std::string::npos);
  // Several chosen attachments come in a list again, holding those and leaving out the rest.
  std::unique_ptr<TQVDataObject> two = TContractAttachments::PageObject(*contract, {&a, &b});
  EXPECT_NE(two->GetXML().find("Alpha"), std::string::npos);
  EXPECT_NE(two->GetXML().find("Beta"), std::string::npos);
  EXPECT_EQ(two->GetXML().find("Gamma"), std::string::npos);
}

// Who may do what, by subdomain rights, object rights of the user's attendee and assignment.
TEST_F(ContractRevisionRows, RightsFollowTheSubdomainTheAttendeeAndTheAssignment) {
  // The attendee has user id 42, the same as access.UserId below; that match lets the attendee's
  // object rights count for the user.
  auto contract = ContractWith("",
                               "<qn:contractparties contractid=\"1\"><qn:contractparty contractpartyid=\"5\" contractid=\"1\" "
                               "companyid=\"7\"><qn:contractpartyattendee contractpartyattendeeid=\"9\" contractpartyid=\"5\" "
                               "userid=\"42\"/></qn:contractparty></qn:contractparties>");
  // The two lists hold the permission numbers granted in a case. The flags after assignee are the
  // expected answers, in the order in which the checks are called below.
  struct TCase {
    const char* name;
    std::vector<int> subdomain;
    std::vector<int> attendee;
    bool assignee;
    bool view, modify, revisions, viewDocuments, generate, upload, remove;
  };
  // Assignment alone opens the attachments and nothing else. Editing does not include viewing: 304
  // allows changes but neither view. Generating needs 308 and 1008 together, so 1008 by itself
  // gives nothing.
  const std::vector<TCase> cases = {
      {"nothing", {}, {}, false, false, false, false, false, false, false, false},
      {"assignee only", {}, {}, true, true, false, false, false, false, false, false},
      {"edit all", {304}, {}, false, false, true, true, false, false, true, true},
      {"view all", {303}, {}, false, true, false, false, true, false, false, false},
      {"attendee rights", {}, {1004, 1005, 1007, 1009}, false, true, true, false, true, false, true, false},
      {"generate needs 308", {}, {1008}, false, false, false, false, false, false, false, false},
      {"308 and 1008", {308}, {1008, 1006, 1010}, false, false, false, true, false, true, false, true},
  };
  for (const TCase& test : cases) {
    TContractAccess access;
    access.UserId = "42";
    access.HasPermission = [&](int permission) {
      return std::find(test.subdomain.begin(), test.subdomain.end(), permission) != test.subdomain.end();
    };
    // The permissions object is ignored, so the answer depends on the number alone. What is tested
    // is which numbers each rule asks for and how it combines the answers.
    access.HasObjectPermission = [&](TQVPermissions&, int permission) {
      return std::find(test.attendee.begin(), test.attendee.end(), permission) != test.attendee.end();
    };
    // The contract is shared by all cases, so the assignee is set anew in each; "77" is someone
    // other than the user.
    contract->GetAssigneeID().SetAsString(test.assignee ? "42" : "77");
    EXPECT_EQ(TContractAttachments::CanViewAttachments(access, *contract, false), test.view) << test.name;
    EXPECT_EQ(TContractAttachments::CanModifyAttachments(access, *contract), test.modify) << test.name;
    EXPECT_EQ(TContractAttachments::CanModifyRevisions(access, *contract), test.revisions) << test.name;
    EXPECT_EQ(TContractDocumentRevisionRules::CanViewRevisions(access, *contract), test.viewDocuments) << test.name;
    EXPECT_EQ(TContractDocumentRevisionRules::CanGenerateDocuments(access, *contract), test.generate) << test.name;
    EXPECT_EQ(TContractDocumentRevisionRules::CanUploadRevisions(access, *contract), test.upload) << test.name;
    EXPECT_EQ(TContractDocumentRevisionRules::CanDeleteRevisions(access, *contract), test.remove) << test.name;
  }
  // A deleted attendee of the user gives no rights.
  contract->GetParties().GetList().GetItem(0).GetAttendees().GetItem(0).GetIsDeleted().SetAsBoolean(true);
  TContractAccess access;
  access.UserId = "42";
  access.HasPermission = [](int) { return false; };
  // Every object right is granted here while the subdomain gives none and the assignee is someone
  // else. A refusal can then only come from the deleted attendee being passed over.
  access.HasObjectPermission = [](TQVPermissions&, int) { return true; };
  contract->GetAssigneeID().SetAsString("77");
  EXPECT_FALSE(TContractAttachments::CanViewAttachments(access, *contract, false));
  // The last argument chooses how a refusal is reported: false returns it as the result, true
  // throws.
  EXPECT_THROW(TContractAttachments::CanViewAttachments(access, *contract, true), EQuarnelError);
}

}  // namespace
