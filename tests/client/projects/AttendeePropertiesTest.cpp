// The attendee properties model: the role list and its refusals, role changes with spectators
// and lots, the Finish checks, the attendee XML it writes, and the survey access it prepares.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitAttendeeProperties.h"
#include "tests/client/projects/AttendeePropertiesTestSupport.h"

namespace attendee_test {

// Exercises the model behind an attendee's properties: it is opened from an attendee and a project
// given as XML, edited through calls that may refuse, and read back as XML. Whatever the model
// must ask from outside goes through Rights, whose callbacks read the fixture's own fields, so a
// test changes an answer by setting a field, even after loading. Refusals are compared as text,
// with an empty string for success. Finish runs the last checks and prepares survey access, so the
// survey tests call it before reading the XML.
class AttendeeProperties : public ::testing::Test {
protected:
  // The callbacks capture this, so a model must not outlive the fixture. GoogleTest builds a new
  // fixture for each test, which keeps changed answers from leaking into the next one.
  AttendeeProperties() {
    RolesNode = permission_test::QnElement(permission_test::RolesXml(Roles()));
    Rights.Roles = RolesNode;
    Rights.SubdomainSet = GranterSet();
    Rights.AdministratorView = true;
    Rights.CurrentUserId = "42";
    // Searches the list on every call, so replacing Subdomain takes effect at once on a model that
    // is already loaded.
    Rights.HasSubdomainPermission = [this](int p) {
      for (int granted : Subdomain)
        if (granted == p) return true;
      return false;
    };
    // Only 1101, the right to bid, can be granted here; a question about another permission gets
    // no, whatever the user record says.
    Rights.UserRecordHasPermission = [this](const TXMLNode&, int p) { return p == 1101 && UserMayBid; };
    // Ignores its arguments and returns one fixed role id. Tests use -1 for "no role fits".
    Rights.FindSurveyRole = [this](const TXMLNode&, const TXMLNode&, int) { return FoundSurveyRole; };
    // Stands in for the question box: it keeps the prompt, so tests can check the wording and how
    // often it was asked, and returns the prepared answer.
    Rights.Confirm = [this](const std::string& prompt) {
      Prompts.push_back(prompt);
      return Answer;
    };
  }

  // A refusal while opening leaves as an exception, so tests that expect one wrap this call in
  // ErrorOf.
  TAttendeeProperties Load(const std::string& attendee, const std::string& project = ProjectXml()) {
    TAttendeeProperties model(Rights);
    model.Load(attendee, project);
    return model;
  }

  // Tests look roles up by id because positions shift: the list also holds a separator, and a
  // deleted role shown for its holder pushes role 13 from index 2 to 3. Returns -1 for a role that
  // is not listed.
  int IndexOf(const TAttendeeProperties& model, const std::string& roleId) {
    for (size_t i = 0; i < model.RoleEntries().size(); ++i)
      if (GetAttribute(model.RoleEntries()[i].Role, "permissionroleid") == roleId) return static_cast<int>(i);
    return -1;
  }

  TXMLNode RolesNode;
  TAttendeeRights Rights;
  // 103 allows a new project owner to be chosen, and 203 is needed in administrator view for the
  // survey access to be written.
  std::vector<int> Subdomain{103, 203};
  bool UserMayBid = true;
  int FoundSurveyRole = 31;
  bool Answer = true;
  std::vector<std::string> Prompts;
  permission_test::TPermissionWorld World;
};

// Role 12 is deleted and therefore hidden, except for an attendee who holds it; there it takes its
// place in the order, marked in its caption. Joining the captions into one string checks order,
// separator and marking in a single comparison.
TEST_F(AttendeeProperties, RoleListOrdersByUserTypeAndShowsOnlyTheAttendeesDeletedRole) {
  auto captions = [](const TAttendeeProperties& model) {
    std::string text;
    for (const auto& entry : model.RoleEntries()) text += entry.Caption + ";";
    return text;
  };
  EXPECT_EQ(captions(Load(AttendeeXml("a1", 10, 0))),
            "Role 10;Role 11;Role 13;-------------------------;Role 20;Role 21;");
  TAttendeeProperties deleted = Load(AttendeeXml("a1", 12, 0));
  EXPECT_EQ(captions(deleted), "Role 10;Role 11;Role 12 (*Deleted*);Role 13;-------------------------;Role 20;Role 21;");
  EXPECT_EQ(deleted.RoleIndex(), 2);
  EXPECT_EQ(deleted.AttendeeName(), "Ann Lee");
  EXPECT_EQ(deleted.CompanyName(), "Lee & Sons");
}

TEST_F(AttendeeProperties, OpeningPicksTheRoleOrRefuses) {
  struct TCase {
    const char* Name;
    int Role;
    int UserType;
    // One column serves both outcomes: the loop compares the error text if there is one and the
    // selected role id otherwise.
    std::string Expected;  // role id selected, or the refusal
  };
  const std::vector<TCase> cases = {
      {"own role", 13, 0, "13"},
      {"no role: the user type's default", 0, 1, "20"},
      {"ungrantable role", 11, 0, "You do not have permission to edit this user's permissions."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string got;
    const std::string error = ErrorOf([&] {
      TAttendeeProperties model = Load(AttendeeXml("a1", c.Role, c.UserType));
      got = GetAttribute(model.RoleEntries()[model.RoleIndex()].Role, "permissionroleid");
      // Opening must not count as an edit, even where the model itself had to pick a default role.
      EXPECT_FALSE(model.Changed());
    });
    EXPECT_EQ(error.empty() ? got : error, c.Expected);
  }
  // A granter who may grant nothing of a sponsor and finds no bidder role to fall back on.
  Rights.SubdomainSet = permission_test::QnElement(permission_test::SetXml("qn:permissionset", "s", 0, 1, {}));
  EXPECT_EQ(ErrorOf([&] { Load(AttendeeXml("a1", 0, 0)); }),
            "You do not have permission to grant any roles in the system.  Therefore, you cannot create a new user.");
}

// In administrator view the subdomain rights are enough. Outside it the current user's own
// attendee in the project is consulted as well, so a user who is not among the attendees can grant
// nothing.
TEST_F(AttendeeProperties, OutsideAdministratorViewTheCurrentAttendeeMustGrantToo) {
  Rights.AdministratorView = false;
  TAttendeeProperties model = Load(AttendeeXml("a1", 10, 0));
  EXPECT_TRUE(model.OwnerEnabled());  // a0, the current user, owns the project
  const TXMLNode project = permission_test::QnElement(ProjectXml());
  // Without an attendee of his own the current user grants nothing.
  Rights.CurrentUserId = "999";
  // Asked directly, without a model, so the check sees the changed CurrentUserId and nothing left
  // over from the load above.
  EXPECT_FALSE(TAttendeeProperties::CanGrantRole(Rights, project, RolesNode.SelectSingleNode(
                                                                      "qn:permissionrole[@permissionroleid='10']"),
                                                 {}));
}

// A refused choice must leave the selected role and the Changed flag as they were, so the user can
// simply pick again.
TEST_F(AttendeeProperties, RoleChangesAndTheirRefusals) {
  TAttendeeProperties model = Load(AttendeeXml("a1", 20, 1));
  ASSERT_EQ(model.LotRows().size(), 3u);
  // The separator snaps back.
  model.ChooseRole(IndexOf(model, "20") - 1);
  EXPECT_EQ(model.RoleIndex(), IndexOf(model, "20"));
  struct TCase {
    const char* Role;
    bool MayBid;
    std::string Error;
  };
  const std::vector<TCase> refusals = {
      {"10", true, "A user with bidder privileges cannot become a administrative sponsor."},
      {"11", true, "You do not have permission to grant this role."},
  };
  for (const TCase& c : refusals) {
    SCOPED_TRACE(c.Role);
    // Read by the rights callback at the moment of the choice, so it works on the model loaded
    // before the loop.
    UserMayBid = c.MayBid;
    EXPECT_EQ(ErrorOf([&] { model.ChooseRole(IndexOf(model, c.Role)); }), c.Error);
    EXPECT_EQ(model.RoleIndex(), IndexOf(model, "20"));
  }
  EXPECT_FALSE(model.Changed());
}

// The attendee starts as a spectator, role 21, which does not need the right to bid, so loading
// succeeds and only the step to role 20 is refused.
TEST_F(AttendeeProperties, BidderRoleNeedsTheUsersBidRight) {
  UserMayBid = false;
  TAttendeeProperties model = Load(AttendeeXml("a1", 21, 1));
  EXPECT_EQ(ErrorOf([&] { model.ChooseRole(IndexOf(model, "20")); }),
            "A user who does not have permission to be a bidder cannot become a bidder for this project.");
  EXPECT_EQ(model.RoleIndex(), IndexOf(model, "21"));
}

// Role 21 makes the attendee a spectator, who may be tied to one bidder. Lots and Wexels go away
// with the bidder role, and the link is written as spectatorattendeeid.
TEST_F(AttendeeProperties, SpectatorListsOtherBiddersAndStoresTheLink) {
  TAttendeeProperties model = Load(AttendeeXml("a1", 20, 1));
  EXPECT_TRUE(model.LotsVisible());
  EXPECT_TRUE(model.WexelsEnabled());
  model.ChooseRole(IndexOf(model, "21"));
  EXPECT_TRUE(model.Spectator());
  EXPECT_FALSE(model.LotsVisible());
  EXPECT_FALSE(model.WexelsEnabled());
  // Neither the owner (sponsor), the other spectator nor the attendee itself.
  ASSERT_EQ(model.BidderEntries().size(), 2u);
  EXPECT_EQ(model.BidderEntries()[0].Caption, "(not associated with another bidder)");
  EXPECT_EQ(model.BidderEntries()[1].EventAttendeeId, "a2");
  model.ChooseBidder(1);
  const TXMLNode written = LoadXML(model.GetAttendeeXML());
  EXPECT_EQ(GetAttribute(written, "spectatorattendeeid"), "a2");
  EXPECT_EQ(GetAttribute(written, "modified"), "true");
  // A role change is flagged in three places: modified and modifiedpermissions on the attendee,
  // and modified on its permissions element.
  EXPECT_EQ(GetAttribute(written, "modifiedpermissions"), "true");
  EnsureQnSelection(written);
  EXPECT_EQ(GetAttribute(written.SelectSingleNode("qn:permissions"), "permissionroleid"), "21");
  EXPECT_EQ(GetAttribute(written.SelectSingleNode("qn:permissions"), "modified"), "true");

  // Opening again with the link selects that bidder; back to a bidder role drops it.
  TAttendeeProperties again = Load(model.GetAttendeeXML());
  EXPECT_EQ(again.BidderIndex(), 1);
  again.ChooseRole(IndexOf(again, "20"));
  // The attribute has to be gone, not just blank, once the attendee is a bidder again.
  EXPECT_FALSE(LoadXML(again.GetAttendeeXML()).HasAttribute("spectatorattendeeid"));
}

// State 2 is view and bid and has no exclude element behind it. An exclusion with view state 0
// gives state 0, and an unreadable value such as "x" is taken as 1.
TEST_F(AttendeeProperties, LotStatesComeFromExclusionsAndAreWrittenBack) {
  const std::string exclusions =
      "<qn:exclude internallotid=\"L1\" attendeeviewstate=\"0\"/><qn:exclude internallotid=\"L2\" "
      "attendeeviewstate=\"x\"/>";
  TAttendeeProperties model = Load(AttendeeXml("a1", 20, 1, {}, exclusions));
  ASSERT_EQ(model.LotRows().size(), 3u);
  EXPECT_EQ(model.LotRows()[0].Caption, "Lot 1: Copper");
  EXPECT_EQ(model.LotRows()[2].Caption, "Lot 3: Zinc");
  EXPECT_EQ(model.LotRows()[0].State, 0);
  EXPECT_EQ(model.LotRows()[1].State, 1);
  EXPECT_EQ(model.LotRows()[2].State, 2);

  // Presses: state image 0 -> 1, image 1 -> 2, and 2 -> 0 through the state image.
  model.PressLotStateImage(0);
  EXPECT_EQ(model.LotRows()[0].State, 1);
  model.PressLotImage(1);
  EXPECT_EQ(model.LotRows()[1].State, 2);
  model.PressLotStateImage(2);
  EXPECT_EQ(model.LotRows()[2].State, 0);
  EXPECT_TRUE(model.Changed());

  const TXMLNode written = LoadXML(model.GetAttendeeXML());
  EnsureQnSelection(written);
  const TXMLNode l1 = written.SelectSingleNode("qn:exclude[@internallotid='L1']");
  const TXMLNode l2 = written.SelectSingleNode("qn:exclude[@internallotid='L2']");
  // L3 had no exclusion when the model was loaded, so this element was created by the write.
  const TXMLNode l3 = written.SelectSingleNode("qn:exclude[@internallotid='L3']");
  EXPECT_EQ(GetAttribute(l1, "attendeeviewstate"), "1");
  EXPECT_EQ(GetAttribute(l1, "modified"), "true");
  EXPECT_EQ(GetAttribute(l2, "deleted"), "true");  // back to view and bid: kept, flagged
  EXPECT_EQ(GetAttribute(l3, "attendeeviewstate"), "0");
  EXPECT_EQ(GetAttribute(l3, "modified"), "true");
}

// A sponsor has no lot rows. The write must not take the empty list to mean that every lot is
// biddable, which would flag the stored exclusion as deleted.
TEST_F(AttendeeProperties, SponsorSavedUnchangedKeepsItsExclusions) {
  const std::string exclusions = "<qn:exclude internallotid=\"L1\" attendeeviewstate=\"0\"/>";
  TAttendeeProperties model = Load(AttendeeXml("a1", 10, 0, {}, exclusions));
  EXPECT_TRUE(model.LotRows().empty());
  model.Finish();
  const TXMLNode written = LoadXML(model.GetAttendeeXML());
  EnsureQnSelection(written);
  const TXMLNode l1 = written.SelectSingleNode("qn:exclude[@internallotid='L1']");
  EXPECT_EQ(GetAttribute(l1, "attendeeviewstate"), "0");
  EXPECT_FALSE(l1.HasAttribute("deleted"));
  // Saving without an edit leaves both flags off, so the attendee is not reported as changed.
  EXPECT_FALSE(written.HasAttribute("modified"));
  EXPECT_FALSE(written.HasAttribute("modifiedpermissions"));
}

// Each edit is accepted when made and judged only in Finish. The two bidder cases hold 103, so
// their refusal comes from the role and not from a missing right; the last case repeats the
// refused owner change with 103 and passes.
TEST_F(AttendeeProperties, FinishRefusals) {
  struct TCase {
    const char* Name;
    int Role;
    int UserType;
    std::function<void(TAttendeeProperties&)> Edit;
    std::vector<int> Subdomain;
    std::string Error;
  };
  const std::vector<TCase> cases = {
      {"bidder owner", 20, 1, [](TAttendeeProperties& m) { m.SetOwner(true); }, {103},
       "A user with a bidder role cannot become the project owner."},
      {"bidder message manager", 20, 1, [](TAttendeeProperties& m) { m.SetMessageManager(true); }, {103},
       "A user with a bidder role cannot become the project message manager."},
      {"owner without 103", 10, 0, [](TAttendeeProperties& m) { m.SetOwner(true); }, {},
       "Only a subdomain administrator or the current project owner can select a new project owner."},
      {"no biddable lot", 20, 1,
       [](TAttendeeProperties& m) {
         // States 0, 1 and 1: two lots can still be viewed, but none is at 2, so there is nothing
         // to bid on.
         m.SetLotState(0, 0);
         m.SetLotState(1, 1);
         m.SetLotState(2, 1);
       },
       {103},
       "At least one lot must be biddable for a bidder.  If you would like to exclude this user from all lots, "
       "either set the access to \"Unqualified Bidder\" or remove the attendee from the project."},
      {"owner with 103", 10, 0, [](TAttendeeProperties& m) { m.SetOwner(true); }, {103}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Subdomain = c.Subdomain;
    // Loaded anew for each case, since the edit of the previous one would otherwise still be in
    // the model.
    TAttendeeProperties model = Load(AttendeeXml("a1", c.Role, c.UserType));
    c.Edit(model);
    EXPECT_EQ(ErrorOf([&] { model.Finish(); }), c.Error);
  }
}

TEST_F(AttendeeProperties, ReenablingADisabledUserIsRefused) {
  std::string attendee = AttendeeXml("a1", 10, 0);
  // Two flags are switched off: first the one followed by permissionusertypeid, then the first
  // that still says 1. The 13 is the length of isenabled="1", so the longer search text only
  // locates the place. If the text is not found, replace throws, and a changed fixture shows up at
  // once.
  attendee.replace(attendee.find("isenabled=\"1\" permissionusertypeid"), 13, "isenabled=\"0\"");
  attendee.replace(attendee.find("isenabled=\"1\""), 13, "isenabled=\"0\"");
  TAttendeeProperties model = Load(attendee);
  EXPECT_TRUE(model.Disabled());
  EXPECT_EQ(ErrorOf([&] { model.SetDisabled(false); }),
            "A user who is disabled cannot be enabled in a project.  You must first enable them in the User "
            "Properties.");
  EXPECT_TRUE(model.Disabled());
  EXPECT_FALSE(model.Changed());
}

// Covers three steps: whether overrides may be opened at all, what the editor is given to start
// with, and whether the result stays within the user's own rights.
TEST_F(AttendeeProperties, OverridesAreCheckedAndStored) {
  const std::string refusedAny = "You do not have access to override user permissions";
  Subdomain = {};
  TAttendeeProperties refused = Load(AttendeeXml("a1", 20, 1));
  std::string base, over;
  EXPECT_EQ(ErrorOf([&] { refused.CheckCanOverride(base, over); }), refusedAny);

  Subdomain = {512};
  TAttendeeProperties model = Load(AttendeeXml("a1", 20, 1));
  // Fills both strings: the base set to compare with, and the override set, which is empty because
  // this attendee has none yet.
  model.CheckCanOverride(base, over);
  EXPECT_NE(base.find("permissionsetid=\"1020\""), std::string::npos);
  EXPECT_TRUE(over.empty());
  // More than the user's own rights hold: sub-module 5 is not in the bidder user's set.
  const std::string tooMuch = permission_test::WithQn(
      permission_test::SetXml("qn:permissionset", "ov", 1, -1, {{5, Bits({0}), 0, Bits({0})}}));
  EXPECT_EQ(ErrorOf([&] { model.PutOverride(tooMuch); }),
            "This user's system-level permissions prevent the user from being granted one or more of these "
            "overrides.  Please try again.");
  // A refused override must not be stored in part, so the model still counts as unchanged.
  EXPECT_FALSE(model.Changed());
  model.PutOverride(permission_test::WithQn(
      permission_test::SetXml("qn:permissionset", "ov", 1, -1, {{11, Bits({3}), 0, Bits({3})}})));
  EXPECT_TRUE(model.PermissionsChanged());
  const TXMLNode written = LoadXML(model.GetAttendeeXML());
  EnsureQnSelection(written);
  // Storing an override marks the permissions element and the override set itself, although the
  // role stays the same.
  EXPECT_EQ(GetAttribute(written.SelectSingleNode("qn:permissions"), "modified"), "true");
  EXPECT_EQ(GetAttribute(written.SelectSingleNode("qn:permissions/qn:permissionset[@permissionsetid='ov']"), "modified"),
            "true");
}

TEST_F(AttendeeProperties, WexelFormulasNeedTheirRight) {
  Subdomain = {};
  TAttendeeProperties model = Load(AttendeeXml("a1", 20, 1), ProjectXml("wexelformulasenabled=\"1\""));
  EXPECT_TRUE(model.UsesWexelFormulas());
  EXPECT_EQ(ErrorOf([&] { model.CheckCanManageWexelFormulas(); }),
            "Wexel Formulas are enabled for this project, but you do not have permission to edit them.");
  // The same model now passes: the right is asked for on each call and not remembered from
  // loading.
  Subdomain = {113};
  EXPECT_EQ(ErrorOf([&] { model.CheckCanManageWexelFormulas(); }), "");
  EXPECT_EQ(GetAttribute(model.PrepareWexelFormulas(), "internaleventid"), "77");
  // A forward project hides the button.
  EXPECT_FALSE(Load(AttendeeXml("a1", 20, 1), ProjectXml("wexelformulasenabled=\"0\" eventtype=\"2\"")).WexelsVisible());
}

// Adds projects with surveys to the fixture. Subclassing it gives these tests the same Rights
// callbacks, above all Confirm and FindSurveyRole, which decide whether survey access is written
// and with which role.
class AttendeeSurveys : public AttendeeProperties {
protected:
  // Survey q1 holds a1 enabled with its own role; q2 holds a1 enabled without one; q3 lacks a1.
  static std::string Surveys(int ownRole = 31) {
    // ownRole is the survey role a1 holds in q1. The default 31 suits a bidder; 30 belongs to a
    // sponsor and provokes the user type refusal.
    return "<qn:questionnaire eventquestionnaireid=\"q1\"><qn:questionnaireattendee eventattendeeid=\"a1\" "
           "isenabled=\"1\">" +
           permission_test::PermissionsXml(0, 2, ownRole, 900, {}, false, false) +
           "</qn:questionnaireattendee></qn:questionnaire><qn:questionnaire eventquestionnaireid=\"q2\">"
           "<qn:questionnaireattendee eventattendeeid=\"a1\" isenabled=\"1\"/></qn:questionnaire>"
           "<qn:questionnaire eventquestionnaireid=\"q3\"/>";
  }
  // Flattens the access elements in document order, for example "q1=0/31;" for survey q1,
  // disabled, with role 31. No elements give an empty string, so unwanted writes show up too.
  std::string Access(const std::string& xml) {
    const TXMLNode written = LoadXML(xml);
    EnsureQnSelection(written);
    std::string text;
    for (const TXMLNode& a : written.SelectNodes("qn:updatequestionnaireaccess"))
      text += GetAttribute(a, "eventquestionnaireid") + "=" + GetAttribute(a, "isenabled") + "/" +
              GetAttribute(a, "permissionroleid") + ";";
    return text;
  }
};

// One question covers all surveys concerned. Only q1 and q2 hold the attendee, so q3 gets no
// element.
TEST_F(AttendeeSurveys, DisablingAsksAndWritesTheSurveyAccess) {
  TAttendeeProperties model = Load(AttendeeXml("a1", 20, 1), ProjectXml({}, Surveys()));
  model.SetDisabled(true);
  model.Finish();
  ASSERT_EQ(Prompts.size(), 1u);
  EXPECT_EQ(Prompts[0], "Disable Ann Lee in this project's surveys?");
  // q1 keeps the attendee's own survey role; q2 gets the matching one.
  EXPECT_EQ(Access(model.GetAttendeeXML()), "q1=0/31;q2=0/31;");
  EXPECT_EQ(GetAttribute(LoadXML(model.GetAttendeeXML()), "isenabled"), "0");
}

// The first three cases end without an error and without survey access: the answer was no, the
// enabled state was not touched, or 203 is missing in administrator view. The last two are
// refusals by name, because no survey role fits or the role held in q1 belongs to the other user
// type.
TEST_F(AttendeeSurveys, SurveyAnswersAndRefusals) {
  struct TCase {
    const char* Name;
    std::function<void(TAttendeeProperties&)> Edit;
    std::string Surveys;
    bool Answer;
    std::vector<int> Subdomain;
    int FoundRole;
    std::string Access;
    std::string Error;
  };
  const std::vector<TCase> cases = {
      {"No writes nothing", [](TAttendeeProperties& m) { m.SetDisabled(true); }, Surveys(), false, {203}, 31, "", ""},
      {"only the owner box", [](TAttendeeProperties& m) { m.SetMessageManager(false); }, Surveys(), true, {203}, 31,
       "", ""},
      {"administrator view without 203", [](TAttendeeProperties& m) { m.SetDisabled(true); }, Surveys(), true, {}, 31,
       "", ""},
      {"no survey role fits", [](TAttendeeProperties& m) { m.SetDisabled(true); }, Surveys(), true, {203}, -1, "",
       "\"Lee & Sons (Ann Lee)\" cannot be assigned a survey role."},
      {"sponsor survey role of a bidder", [](TAttendeeProperties& m) { m.SetDisabled(true); }, Surveys(30), true,
       {203}, 31, "",
       "\"Lee & Sons (Ann Lee)\" is invited to one or more surveys in this project as a different user type.  You cannot change "
       "him from a sponsor to a bidder or vice versa.  The only way you can accomplish this is by removing this user "
       "from the project and adding him back to the project."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Answer = c.Answer;
    Subdomain = c.Subdomain;
    FoundSurveyRole = c.FoundRole;
    // Added to every case, so the lists in the table differ only in whether 203 is held.
    Subdomain.push_back(103);
    TAttendeeProperties model = Load(AttendeeXml("a1", 20, 1), ProjectXml({}, c.Surveys));
    c.Edit(model);
    EXPECT_EQ(ErrorOf([&] { model.Finish(); }), c.Error);
    // The XML is checked only after a successful Finish; a refused one leaves nothing that is
    // meant to be sent.
    if (c.Error.empty()) EXPECT_EQ(Access(model.GetAttendeeXML()), c.Access);
  }
}

// Calls the static step directly on two nodes. The attendee is already enabled in q1 and q2, so
// only q3 is written, with the role from FindSurveyRole. The leftover "old" element must be gone,
// or repeated calls would pile up outdated access.
TEST_F(AttendeeSurveys, EnablingCoversEverySurveyTheAttendeeIsNotEnabledIn) {
  const TXMLNode project = permission_test::QnElement(ProjectXml({}, Surveys()));
  const TXMLNode attendee = permission_test::QnElement(AttendeeXml("a1", 20, 1, {}, "<qn:updatequestionnaireaccess eventquestionnaireid=\"old\"/>"));
  attendee.SetAttribute("isenabled", "0");
  TAttendeeProperties::ApplyEnabledStateToSurveys(Rights, attendee, project, false, 1);
  EXPECT_EQ(Prompts.at(0), "Enable Ann Lee in this project's surveys?");
  EXPECT_EQ(Access(attendee.Xml()), "q3=1/31;");
}

}  // namespace attendee_test
