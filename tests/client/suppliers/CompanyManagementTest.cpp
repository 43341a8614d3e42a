// Company management without windows: the pages a user gets, the lock's answers, the
// Information page's fields, the Profiles page's enable rules and its requests and e-mails, and
// the attachment rules (offered fields, list rows, what the dialogs store and refuse, the
// current-revision toggle, the files still to upload).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/suppliers/UnitCompanyAttachments.h"
#include "client/suppliers/UnitCompanyManagement.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/suppliers/SupplierTestTexts.h"

namespace {

// Tests the rules behind the company management dialog by building companies, profiles and
// attachments from short XML strings and passing them to the functions that the pages use. Results
// are compared as values, as stored attributes or as the XML of a request. This fixture puts the
// namespace declaration into a global and registers the object classes, which has to happen before
// any object is parsed, and TearDown restores the global. The attachment tests build on it with a
// temporary folder, field definitions and schemas of their own.
class CompanyManagementModel : public ::testing::Test {
protected:
  void SetUp() override {
    // Saved before the next line replaces it; TearDown would otherwise restore the test's own
    // value.
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = Qn;
    RegisterSchemaDataObjects();
    RegisterCompanyDataObjects();
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSaved; }

  // The string is parsed as a document by itself, so its root element has to declare the "qn"
  // prefix; the callers put Qn there.
  template <class T>
  static std::unique_ptr<T> Make(const std::string& xml) {
    return TQVDataObjectFactory::CreateObjectFromXML<T>(xml, true);
  }
  // Both strings are pasted into the XML as they are, so special characters have to be escaped by
  // the caller. Empty attributes give a company without an id, which counts as new.
  static std::unique_ptr<TQVCompany> Company(const std::string& attributes, const std::string& inner = {}) {
    return Make<TQVCompany>(std::string("<qn:company ") + Qn + " " + attributes + ">" + inner + "</qn:company>");
  }

private:
  // The value of the global from before the test, held for TearDown.
  std::string FSaved;
};

TEST_F(CompanyManagementModel, PagesFollowTheCompanyAndTheProfilesRight) {
  using P = TCompanyPage;
  // Two independent rules meet here: the Overview page needs a stored company, and Profiles,
  // Triggers and Attachments need the right. Information is there in all four combinations.
  struct TCase {
    bool NewCompany, Rights;
    std::vector<P> Pages;
  } cases[] = {
      {false, true, {P::cpInformation, P::cpOverview, P::cpProfiles, P::cpTriggers, P::cpAttachments}},
      {true, true, {P::cpInformation, P::cpProfiles, P::cpTriggers, P::cpAttachments}},
      {false, false, {P::cpInformation, P::cpOverview}},
      {true, false, {P::cpInformation}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CompanyManagementPages(c.NewCompany, c.Rights), c.Pages) << c.NewCompany << c.Rights;
  // The arguments are the page left and the page chosen, so going from 0 to 2 validates.
  EXPECT_TRUE(TreeMoveValidates(0, 2));
  EXPECT_FALSE(TreeMoveValidates(2, 0)) << "an earlier page is reached without validating";
}

TEST_F(CompanyManagementModel, CaptionLockAndInformationFields) {
  // An empty name gives the caption of a new company, and the read-only mark is added after the
  // name.
  EXPECT_EQ(CompanyManagementCaption("", false), Text(SNewCompany));
  EXPECT_EQ(CompanyManagementCaption("Nordwerk", true), "Nordwerk -- " + Text(SReadOnly));
  // Each answer to the lock question maps to one outcome: edit, open read-only, or do not open.
  EXPECT_EQ(CompanyLockOutcome(lcLocked), TCompanyLockOutcome::Edit);
  EXPECT_EQ(CompanyLockOutcome(lcReadOnly), TCompanyLockOutcome::ReadOnly);
  EXPECT_EQ(CompanyLockOutcome(lcCancel), TCompanyLockOutcome::Cancel);

  // Without a companyid there is nothing to lock by, so the function returns its marker value; a
  // stored company is locked by its own id.
  auto fresh = Company("");
  EXPECT_EQ(CompanyLockApplicationID(*fresh), NoLockApplicationID) << "a new company is not locked";
  auto stored = Company("companyid=\"9201\"");
  EXPECT_EQ(CompanyLockApplicationID(*stored), 9201);

  // No type reads as Bidder and no isenabled as active; Finish then stores it true.
  TCompanyInformation info = ReadCompanyInformation(*stored);
  EXPECT_EQ(info.TypeIndex, 1);
  // The index is a position in a list and runs against the stored flag: 0 is active and is stored
  // as "1", while 1 is stored as false.
  EXPECT_EQ(info.ActiveIndex, 0);
  info.Name = "Nordwerk";
  // Writes the defaults as well as the edited name, so a type that was only assumed while reading
  // is now stored as "1".
  StoreCompanyInformation(*stored, info);
  EXPECT_EQ(stored->GetIsEnabled().GetText(), "1") << stored->GetXML();
  EXPECT_EQ(stored->GetPermissionUserTypeID().GetText(), "1");
  // Stores the opposite choices over the earlier ones, which shows that existing values are
  // replaced.
  info.ActiveIndex = 1;
  info.TypeIndex = 0;
  StoreCompanyInformation(*stored, info);
  EXPECT_FALSE(stored->GetIsEnabled().GetAsBoolean());
  EXPECT_EQ(stored->GetPermissionUserTypeID().GetAsInteger(), 0);
  // A blank name is the company's own refusal.
  info.Name = "";
  // Storing does not check anything: the blank name goes into the company, and only Validate
  // throws.
  StoreCompanyInformation(*stored, info);
  EXPECT_THROW(stored->Validate(), EQVCompanyError);
}

TEST_F(CompanyManagementModel, ProfileActionsFollowRightsSelectionAndStatus) {
  // The three stand in for the user's permission check: everything, just the permission to see
  // profiles, and everything except editing them.
  const auto all = [](int) { return true; };
  const auto viewer = [](int permission) { return permission == PermissionCompanyProfiles; };
  const auto reviewer = [](int permission) { return permission != PermissionEditProfiles; };
  // State and Expected are filled by position, so the rows depend on the order in which the two
  // structs declare their fields. A field added in the middle would shift the values after it.
  struct TCase {
    const char* Name;
    TProfilesState State;
    TProfilesEnables Expected;
  } cases[] = {
      {"editor, submitted locking profile",
       {true, false, all, true, true, 2, true, true, false},
       {true, true, true, true, false, true, true, true}},
      {"editor, saved locking profile",
       {true, false, all, true, true, 1, true, true, false},
       {true, false, true, true, true, false, true, true}},
      {"company without isenabled: no assigning",
       {true, false, all, false, true, 0, false, false, false},
       {false, false, true, true, false, false, true, false}},
      {"read-only dialog: view only",
       {true, true, all, true, true, 2, true, true, false},
       {false, false, true, false, false, false, false, true}},
      {"viewer", {true, false, viewer, true, true, 2, true, false, true}, {false, false, true, false, false, false, false, true}},
      {"reviewer without edit right",
       {true, false, reviewer, true, true, 2, false, false, false},
       {false, true, true, false, false, false, false, false}},
      {"nothing selected", {true, false, all, true, false, 0, false, true, false}, {true, false, false, false, false, false, false, true}},
      {"page inactive", {false, false, all, true, true, 2, true, true, true}, {}},
  };
  for (const TCase& c : cases) {
    // The rows differ in one or two conditions at a time. The submitted and the saved profile, for
    // example, swap which of the two lock buttons is visible, and only the submitted one can be
    // reviewed.
    const TProfilesEnables e = ProfilesEnables(c.State);
    const TProfilesEnables& x = c.Expected;
    // Both sides are turned into vectors so that one failed check prints all eight flags together
    // with the name of the case.
    EXPECT_EQ((std::vector<bool>{e.Assign, e.Review, e.View, e.Edit, e.LockVisible, e.UnlockVisible, e.Delete, e.Email}),
              (std::vector<bool>{x.Assign, x.Review, x.View, x.Edit, x.LockVisible, x.UnlockVisible, x.Delete, x.Email}))
        << c.Name;
  }
}

TEST_F(CompanyManagementModel, DeletingAndReassigningProfiles) {
  // Two stored profiles that differ in status: Quality is submitted, Safety is not.
  auto company = Company("companyid=\"9201\"",
                         "<qn:companyprofiles companyid=\"9201\">"
                         "<qn:companyprofile companyprofileid=\"301\" schemaid=\"21\" name=\"Quality\" completionstatusid=\"2\"/>"
                         "<qn:companyprofile companyprofileid=\"302\" schemaid=\"22\" name=\"Safety\" completionstatusid=\"0\"/>"
                         "</qn:companyprofiles>");
  TQVCompanyProfiles& profiles = company->GetProfiles();
  // The number of questions follows completionstatusid: 2 asks twice, 0 asks once.
  EXPECT_EQ(ProfileDeleteQuestions(profiles.GetList().GetItem(0)), 2) << "a submitted profile asks twice";
  EXPECT_EQ(ProfileDeleteQuestions(profiles.GetList().GetItem(1)), 1);
  // The profile has an id from the database, so removing it sets isdeleted and keeps it in the
  // list, where the deletion can still be sent.
  RemoveProfile(profiles, profiles.GetList().GetItem(1));
  ASSERT_EQ(profiles.GetList().Count(), 2) << "a stored profile stays, flagged";
  EXPECT_TRUE(profiles.GetList().GetItem(1).GetIsDeleted().GetAsBoolean());
  // The list for display leaves out the flagged profile, so it is one shorter than the stored
  // list.
  EXPECT_EQ(ShownProfiles(profiles).size(), 1u);

  // The deleted one's type may be assigned again; the new profile is added beside it, and a
  // new profile removed leaves the list.
  auto schemas = Make<TQVSchemas>(std::string("<qn:schemas ") + Qn + " schematypeid=\"1\">"
                                  "<qn:schema schemaid=\"23\" name=\"beta\"/>"
                                  "<qn:schema schemaid=\"22\" name=\"Safety\" sortorder=\"2\"/>"
                                  "<qn:schema schemaid=\"21\" name=\"Quality\" sortorder=\"1\"/>"
                                  "<qn:schema schemaid=\"24\" name=\"Alpha\" isdeleted=\"1\"/>"
                                  "<qn:schema schemaid=\"25\" name=\"alpha\"/></qn:schemas>");
  std::vector<std::string> offered;
  // Quality is out because a live profile uses schema 21, and "Alpha" because the schema is
  // deleted. Safety is offered since its profile is flagged. Schemas without a sortorder come
  // before the one with 2, and alpha and beta are then ordered by name.
  for (TQVSchema* schema : AssignableSchemas(schemas->GetList(), profiles.GetList()))
    offered.push_back(schema->GetName().GetText());
  EXPECT_EQ(offered, (std::vector<std::string>{"alpha", "beta", "Safety"}));
}

TEST_F(CompanyManagementModel, EditorRequestsAndEmails) {
  // The status selects the mode of the wizard: 0 gives 1, 1 gives 0 and 2 gives 4. The request
  // below uses the last of these.
  EXPECT_EQ(ProfileWizardMode(0), 1);
  EXPECT_EQ(ProfileWizardMode(1), 0);
  EXPECT_EQ(ProfileWizardMode(2), 4);
  // A profile whose texts would close the packet stays one element inside it.
  const std::string profile = std::string("<qn:companyprofile ") + Qn +
                              " companyprofileid=\"301\" name=\"&lt;/qn:packet&gt;&lt;x/&gt;\"/>";
  // The profile's text is put into the request and parsed again. If its name were unescaped on the
  // way, "</qn:packet>" would end the packet early and the parse or the count below would fail.
  const TXMLNode request = LoadXML(ProfileEditorUrlRequest(profile, 2));
  // Makes the "qn" prefix usable in the XPath expressions that follow.
  EnsureQnSelection(request);
  EXPECT_EQ(request.GetAttribute("externallocationtype"), "0");
  EXPECT_EQ(request.GetAttribute("type"), "1");
  // Status 2 was passed, and it arrives as mode 4, the same mapping as checked above.
  EXPECT_EQ(request.SelectSingleNode("qn:parameters").GetAttribute("schemawizardmode"), "4");
  ASSERT_EQ(request.SelectNodes("qn:packet/*").Count(), 1);
  // The parser turns the entities back, so the name reads as plain text with its angle brackets.
  EXPECT_EQ(request.SelectSingleNode("qn:packet/qn:companyprofile").GetAttribute("name"), "</qn:packet><x/>");
  EXPECT_EQ(LoadXML(CompanyProfileRequest("301")).GetAttribute("companyprofileid"), "301");

  // The template depends on the kind of review answer: 0 gives 16 and 2 gives 17, while 1 gives 0.
  EXPECT_EQ(ReviewEmailTemplate(0), 16);
  EXPECT_EQ(ReviewEmailTemplate(1), 0);
  EXPECT_EQ(ReviewEmailTemplate(2), 17);

  // Rejected: the submitter is "to", the reviser and the other users blind copies; a disabled
  // user is not added.
  const std::string user = "<qn:user userid=\"%s\" firstname=\"%s\" lastname=\"L\" email=\"%s@x.example\" isenabled=\"%s\"/>";
  const auto u = [&](const char* id, const char* name, const char* enabled) {
    return Format(user, {id, name, name, enabled});
  };
  auto company = Company("companyid=\"9201\"",
                         "<qn:users companyid=\"9201\">" + u("601", "jonas", "1") + u("602", "marta", "1") +
                             u("603", "olga", "0") + u("604", "piet", "1") + "</qn:users>"
                         "<qn:companyprofiles companyid=\"9201\"><qn:companyprofile companyprofileid=\"301\" "
                         "completionstatusid=\"2\" submittedby=\"601\" revisedby=\"602\"><qn:companyprofileusers>" +
                             u("601", "jonas", "1") + u("602", "marta", "1") +
                             "</qn:companyprofileusers></qn:companyprofile></qn:companyprofiles>");
  // A reference into the company, so the status changed further down is also what ProfileEmail
  // finds there.
  TQVCompanyProfile& submitted = company->GetProfiles().GetList().GetItem(0);
  const TXMLNode email = ProfileEmail(17, &submitted, *company, "to");
  EnsureQnSelection(email);
  std::vector<std::string> recipients;
  for (const TXMLNode& r : email.SelectNodes("qn:recipients/qn:recipient"))
    recipients.push_back(r.GetAttribute("userid") + " " + r.GetAttribute("type") + " " + r.GetAttribute("address"));
  // Marta and Jonas are listed both in the profile and in the company but get one entry each. They
  // come first, in the order reviser then submitter, and Piet follows from the company's users.
  // Olga is disabled and left out.
  EXPECT_EQ(recipients, (std::vector<std::string>{"602 bcc marta@x.example", "601 to jonas@x.example",
                                                 "604 bcc piet@x.example"}));
  // A profile not submitted has no submitter: everybody enabled is a blind copy.
  submitted.GetCompletionStatusID().SetAsInteger(1);
  // submittedby still holds 601, but with status 1 it no longer counts, so Jonas joins the blind
  // copies.
  const TXMLNode saved = ProfileEmail(18, &submitted, *company, "to");
  EnsureQnSelection(saved);
  EXPECT_EQ(saved.SelectNodes("qn:recipients/qn:recipient[@type = 'to']").Count(), 0);
  // Jonas, Marta and Piet: the number of recipients stays the same and only the type of one
  // changes.
  EXPECT_EQ(saved.SelectNodes("qn:recipients/qn:recipient").Count(), 3);
}

// ---- Attachments ---------------------------------------------------------------------------

class CompanyAttachmentsModel : public CompanyManagementModel {
protected:
  void SetUp() override {
    // Has to come first, because the objects parsed below need the namespace and the registered
    // classes.
    CompanyManagementModel::SetUp();
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    Folder = std::filesystem::temp_directory_path() / ("company-attachments-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    // Three definitions share type 11 and can hold attachments. Duns has type 0 and serves as the
    // counterexample.
    Definitions = Make<TQVSchemaFieldDefinitions>(
        std::string("<qn:schemafielddefinitions ") + Qn + " schematypeid=\"1\">"
        "<qn:schemafielddefinition schemafielddefinitionid=\"205\" schemafieldtypeid=\"11\" fieldname=\"Insurance\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"206\" schemafieldtypeid=\"11\" fieldname=\"Audit\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"207\" schemafieldtypeid=\"11\" fieldname=\"Unplaced\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"201\" schemafieldtypeid=\"0\" fieldname=\"Duns\"/>"
        "</qn:schemafielddefinitions>");
    // Schema 21 places Insurance and Duns, schema 22 places Audit, and no schema places Unplaced.
    // The tests below depend on this layout.
    Schemas = Make<TQVSchemas>(std::string("<qn:schemas ") + Qn + " schematypeid=\"1\">"
                               "<qn:schema schemaid=\"21\"><qn:schemapage schemapageid=\"1\">"
                               "<qn:schemafield schemafieldid=\"1\" schemafielddefinitionid=\"205\"/>"
                               "<qn:schemafield schemafieldid=\"2\" schemafielddefinitionid=\"201\"/></qn:schemapage></qn:schema>"
                               "<qn:schema schemaid=\"22\"><qn:schemapage schemapageid=\"2\">"
                               "<qn:schemafield schemafieldid=\"3\" schemafielddefinitionid=\"206\"/></qn:schemapage></qn:schema>"
                               "</qn:schemas>");
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // keep the base TearDown from running.
    std::filesystem::remove_all(Folder, ignored);
    CompanyManagementModel::TearDown();
  }
  // Keeps the order of the fields, so the comparisons check the order as well as the choice.
  std::vector<std::string> Names(const std::vector<TQVSchemaFieldDefinition*>& fields) {
    std::vector<std::string> names;
    for (TQVSchemaFieldDefinition* field : fields) names.push_back(field->GetFieldName().GetText());
    return names;
  }

  // Holds the files that a test needs on disk and is removed with its contents after each test.
  std::filesystem::path Folder;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVSchemas> Schemas;
};

TEST_F(CompanyAttachmentsModel, OnlyFieldsOfLiveProfilesAreOffered) {
  // One live profile, one deleted, and one whose schema 99 is not in the list. The last adds no
  // fields and causes no error.
  auto company = Company("companyid=\"9201\"",
                         "<qn:companyprofiles><qn:companyprofile companyprofileid=\"1\" schemaid=\"21\"/>"
                         "<qn:companyprofile companyprofileid=\"2\" schemaid=\"22\" isdeleted=\"1\"/>"
                         "<qn:companyprofile companyprofileid=\"3\" schemaid=\"99\"/></qn:companyprofiles>");
  // Null stands for a new attachment. Insurance remains: Audit belongs to the deleted profile, and
  // Duns is placed by the live one but is not of the attachment type.
  EXPECT_EQ(Names(OfferedAttachmentFields(*Definitions, nullptr, *company, Schemas->GetList())),
            (std::vector<std::string>{"Insurance"}));
  // An attachment keeps its own field even when no profile places it.
  auto attachment = Make<TQVSchemaInstanceDocument>(std::string("<qn:schemainstancedocument ") + Qn +
                                                     " schemadocumentid=\"1\" schemafielddefinitionid=\"207\"/>");
  EXPECT_EQ(Names(OfferedAttachmentFields(*Definitions, attachment.get(), *company, Schemas->GetList())),
            (std::vector<std::string>{"Insurance", "Unplaced"}));
  auto without = Company("companyid=\"9202\"");
  // Without profiles no schema places a field, so there is nothing to offer.
  EXPECT_TRUE(OfferedAttachmentFields(*Definitions, nullptr, *without, Schemas->GetList()).empty());
  EXPECT_EQ(LibraryDocumentTypeFor(1), 2);
  EXPECT_EQ(LibraryDocumentTypeFor(0), 3);
  // Types other than the two known ones are refused with an exception and not given a default.
  EXPECT_THROW(LibraryDocumentTypeFor(2), EQVCompanyAttachmentError);
}

TEST_F(CompanyAttachmentsModel, RowsShowTheCurrentRevisionOrTheLatest) {
  // Four documents, one per rule: an older revision flagged as current, two revisions without a
  // flag, no revision at all, and a deleted library document. The pointers in the list below refer
  // to this object, which has to stay alive.
  auto instance = Make<TQVSchemaInstance>(
      std::string("<qn:schemainstance ") + Qn + " schemainstanceid=\"9101\">"
      "<qn:schemainstancedocument schemadocumentid=\"1\" schemafielddefinitionid=\"205\">"
      "<qn:librarydocument name=\"Flagged\"/>"
      "<qn:schemainstancedocumentrevision librarydocumentrevisionid=\"11\" effectivetime=\"2025-01-01T00:00:00\" expirationtime=\"2025-12-31T00:00:00\">"
      "<qn:librarydocumentrevision librarydocumentrevisionid=\"11\" revision=\"1\" iscurrent=\"1\"/></qn:schemainstancedocumentrevision>"
      "<qn:schemainstancedocumentrevision librarydocumentrevisionid=\"12\" effectivetime=\"2026-01-01T00:00:00\">"
      "<qn:librarydocumentrevision librarydocumentrevisionid=\"12\" revision=\"2\"/></qn:schemainstancedocumentrevision>"
      "</qn:schemainstancedocument>"
      "<qn:schemainstancedocument schemadocumentid=\"2\" schemafielddefinitionid=\"999\"><qn:librarydocument name=\"Latest\"/>"
      "<qn:schemainstancedocumentrevision librarydocumentrevisionid=\"21\" effectivetime=\"2024-01-01T00:00:00\">"
      "<qn:librarydocumentrevision librarydocumentrevisionid=\"21\" revision=\"1\"/></qn:schemainstancedocumentrevision>"
      "<qn:schemainstancedocumentrevision librarydocumentrevisionid=\"22\" effectivetime=\"2024-06-01T00:00:00\">"
      "<qn:librarydocumentrevision librarydocumentrevisionid=\"22\" revision=\"2\"/></qn:schemainstancedocumentrevision>"
      "</qn:schemainstancedocument>"
      "<qn:schemainstancedocument schemadocumentid=\"3\"><qn:librarydocument name=\"Empty\"/></qn:schemainstancedocument>"
      "<qn:schemainstancedocument schemadocumentid=\"4\"><qn:librarydocument name=\"Gone\" isdeleted=\"1\"/></qn:schemainstancedocument>"
      "</qn:schemainstance>");
  const std::vector<TQVSchemaInstanceDocument*> shown = ShownAttachments(*instance);
  ASSERT_EQ(shown.size(), 3u) << "a deleted document is not listed";
  const TAttachmentRow flagged = AttachmentRowOf(*shown[0], Definitions.get());
  // The count covers both revisions, but the dates are those of revision 11, which has the flag
  // although revision 12 is newer. The expected dates are formatted by the same function, so the
  // date settings of the machine do not matter.
  EXPECT_EQ((std::vector<std::string>{flagged.Name, flagged.Field, flagged.Revisions, flagged.Effective, flagged.Expires}),
            (std::vector<std::string>{"Flagged", "Insurance", "2", FormatDateTime("ddddd", EncodeDate(2025, 1, 1)),
                                      FormatDateTime("ddddd", EncodeDate(2025, 12, 31))}));
  const TAttachmentRow latest = AttachmentRowOf(*shown[1], Definitions.get());
  EXPECT_EQ(latest.Field, "") << "a field the definitions do not have";
  EXPECT_EQ(latest.Effective, FormatDateTime("ddddd", EncodeDate(2024, 6, 1))) << "no current flag: the latest";
  // The revision has no expirationtime, and the row shows a text in place of a date.
  EXPECT_EQ(latest.Expires, Text(SNeverExpires));
  const TAttachmentRow empty = AttachmentRowOf(*shown[2], Definitions.get());
  EXPECT_EQ(empty.Effective + empty.Expires, "") << "no revision, no dates";
  // Dates sort with none first.
  EXPECT_TRUE(AttachmentRowLess(empty, latest, 3));
  // Column 3 compares the dates and not the text shown: 1 June 2024 lies before 1 January 2025.
  EXPECT_TRUE(AttachmentRowLess(latest, flagged, 3));
  EXPECT_FALSE(AttachmentRowLess(flagged, empty, 3));
  // The row shows the "never expires" text, yet in column 4 it sorts as having no date and so
  // comes before 31 December 2025.
  EXPECT_TRUE(AttachmentRowLess(latest, flagged, 4)) << "one that never expires has no date";
}

TEST_F(CompanyAttachmentsModel, TheDialogsStoreThenRefuse) {
  auto instance = Make<TQVSchemaInstance>(std::string("<qn:schemainstance ") + Qn + " schemainstanceid=\"9101\"/>");
  // A document and a revision made by the instance itself, as for a new attachment; both stay
  // owned by it.
  TQVSchemaInstanceDocument& attachment = instance->AddDocument();
  TQVSchemaInstanceDocumentRevision& revision = attachment.AddRevision();
  // A fixed day is passed in, so the result does not depend on the clock.
  const TDateTime today = EncodeDate(2026, 12, 16);
  TAttachmentEdit edit = ReadAttachmentEdit(attachment, revision, today);
  // A revision without dates is offered as effective from today and without an expiry.
  EXPECT_EQ(edit.Revision.Effective, today);
  EXPECT_TRUE(edit.Revision.NeverExpires);

  // No file, then a file that is not there, then no field, then dates the wrong way round;
  // what was stored stays on the copy each time.
  struct TStep {
    std::string File;
    std::string Field;
    bool NeverExpires;
    TDateTime Expiration;
    // The expected message, or empty for the step that has to be accepted.
    std::string Refusal;
  };
  const std::string path = (Folder / "insurance-2027.pdf").string();
  // The check looks for the file on disk. The stream is a temporary that closes at the end of this
  // statement, so the file is complete before the first step.
  std::ofstream(path) << "%PDF-1.4 test";
  const std::string missing = (Folder / "missing.pdf").string();
  // Effective stays at 16 December 2026 in all steps, so an expiry of 1 January 2026 is refused
  // and one of 31 December 2027 passes.
  const TStep steps[] = {
      {"", "205", true, 0, Text(SErrorFileRequired)},
      {missing, "205", true, 0, Format(Text(SErrorFileNotFound), {missing})},
      {path, "", true, 0, Text(SErrorNoSchemaFieldDefinition)},
      {path, "205", false, EncodeDate(2026, 1, 1), Text(SErrorExpirationDateBeforeEffectiveDate)},
      {path, "205", false, EncodeDate(2027, 12, 31), ""},
  };
  for (const TStep& step : steps) {
    edit.Revision.File = step.File;
    edit.FieldID = step.Field;
    edit.Name = "Insurance 2027";
    edit.Description = "Line one\nLine two";
    edit.Revision.NeverExpires = step.NeverExpires;
    edit.Revision.Expiration = step.Expiration;
    // Comes before the check because ValidateAttachmentEdit reads the stored objects and not the
    // edit record.
    StoreAttachmentEdit(attachment, revision, true, edit);
    EXPECT_EQ(revision.GetLibraryDocumentRevision().GetURL().GetText(), step.File);
    try {
      ValidateAttachmentEdit(attachment, revision, true);
      // A step that should have been refused but was not has a message in Refusal and so fails
      // here.
      EXPECT_EQ(step.Refusal, "") << "accepted " << step.File;
    } catch (const std::exception& error) {
      EXPECT_EQ(error.what(), step.Refusal);
    }
  }
  // The line break typed in the dialog is stored as markup.
  EXPECT_EQ(attachment.GetLibraryDocument().GetDescription().GetText(), "Line one<br />Line two");
  // The stored file name is the last part of the path, while the URL keeps the whole of it.
  EXPECT_EQ(revision.GetLibraryDocumentRevision().GetFileName().GetText(), "insurance-2027.pdf");
  // The first revision of a new attachment becomes the current one.
  EXPECT_TRUE(revision.GetLibraryDocumentRevision().GetIsCurrent().GetAsBoolean());
  // "Does not expire" removes the date again.
  edit.Revision.NeverExpires = true;
  StoreAttachmentEdit(attachment, revision, true, edit);
  // An expiry date was stored by the last step, so this shows that the value is taken away and not
  // just ignored.
  EXPECT_FALSE(revision.GetExpirationTime().HasValue()) << revision.GetXML();
  // Both the folder and the extension are dropped.
  EXPECT_EQ(NameFromFile("/tmp/x/insurance-2027.pdf"), "insurance-2027");
}

TEST_F(CompanyAttachmentsModel, CurrentToggleAndPendingUploads) {
  // Revision 11 is current and has an uploaded file name; revision 12 has neither. Both carry ids
  // from the database.
  auto instance = Make<TQVSchemaInstance>(
      std::string("<qn:schemainstance ") + Qn + " schemainstanceid=\"9101\">"
      "<qn:schemainstancedocument schemadocumentid=\"1\" librarydocumentid=\"5\">"
      "<qn:schemainstancedocumentrevision librarydocumentrevisionid=\"11\">"
      "<qn:librarydocumentrevision librarydocumentrevisionid=\"11\" revision=\"1\" iscurrent=\"1\" uploadedfilename=\"a\"/></qn:schemainstancedocumentrevision>"
      "<qn:schemainstancedocumentrevision librarydocumentrevisionid=\"12\">"
      "<qn:librarydocumentrevision librarydocumentrevisionid=\"12\" revision=\"2\"/></qn:schemainstancedocumentrevision>"
      "</qn:schemainstancedocument></qn:schemainstance>");
  TQVSchemaInstanceDocument& attachment = instance->GetDocuments().GetItem(0);
  // One digit for each shown revision, in list order and read anew at each call: "01" means that
  // the second is current.
  const auto current = [&] {
    std::string flags;
    for (TQVSchemaInstanceDocumentRevision* revision : ShownRevisions(attachment))
      flags += RevisionRowOf(*revision, attachment).Current ? "1" : "0";
    return flags;
  };
  TQVSchemaInstanceDocumentRevision& second = attachment.GetRevisions().GetItem(1);
  // The flag moves: setting it on the second revision takes it from the first, so at most one is
  // current.
  ToggleCurrentRevision(attachment, second);
  EXPECT_EQ(current(), "01");
  ToggleCurrentRevision(attachment, second);
  EXPECT_EQ(current(), "00") << "choosing the current revision leaves none current";

  // Revision 12 has no uploaded file name and is still not pending, so that alone does not make a
  // revision one to send.
  EXPECT_TRUE(PendingRevisions(*instance).empty()) << "stored revisions are not uploaded";
  TQVSchemaInstanceDocumentRevision& added = attachment.AddRevision();
  // Numbered after the existing revisions 1 and 2.
  EXPECT_EQ(added.GetLibraryDocumentRevision().GetRevision().GetAsInteger(), 3);
  ASSERT_EQ(PendingRevisions(*instance).size(), 1u);
  // Stands for a finished upload; once the name is set, the new revision drops out of the pending
  // list, so a repeated save does not send its file again.
  added.GetLibraryDocumentRevision().GetUploadedFileName().SetAsString("up-1");
  EXPECT_TRUE(PendingRevisions(*instance).empty()) << "an uploaded file is not sent twice";
  EXPECT_EQ(RevisionRowOf(added, attachment).Expires, Text(SNeverExpires));
}

}  // namespace
