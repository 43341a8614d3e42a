// The project wizard's attendees page without widgets: the rows and their sort, adding users from
// the picker's answer, removal and its refusals, the owner, manager and disabled actions, the role
// menu and role changes, and the editors' answers written back into the project document.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitEventSetupAttendees.h"
#include "tests/client/projects/AttendeePropertiesTestSupport.h"

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

// Looks the text up through the same translation call and namespace that the page's own messages
// are compared in, so the expectations follow the active language instead of fixed English
// wording.
std::string Shown(const char* literal) { return Translate(EventSetupTextNamespace, literal); }

// An attendee of the project: id, user, names, company, project role, attributes and children.
std::string Att(const std::string& id, const std::string& user, const std::string& last, int role,
                const std::string& extra = "isenabled=\"1\" isowner=\"0\" ismessagemanager=\"0\"",
                const std::string& children = {}) {
  return "<qn:attendee eventattendeeid=\"" + id + "\" userid=\"" + user + "\" firstname=\"F" + id + "\" lastname=\"" +
         last + "\" companyname=\"Co " + last + "\" email=\"" + id + "@x.example\" " + extra + ">" +
         "<qn:permissions permissionroleid=\"" + std::to_string(role) + "\"/>" + children + "</qn:attendee>";
}

std::string UserRecord(const std::string& id, int userType, const std::string& extra = "isenabled=\"1\"") {
  // The record follows the same pattern: id 3 becomes U3 L3 of company C3. In this fixture type 0
  // leads to the sponsor role and any other type to the bidder role, see MakeRights. The default
  // extra text carries no iscompanyenabled attribute, which raises no question when the user is
  // added.
  return "<qn:user userid=\"" + id + "\" firstname=\"U" + id + "\" lastname=\"L" + id + "\" companyname=\"C" + id +
         "\" email=\"" + id + "@u.example\" permissionusertypeid=\"" + std::to_string(userType) + "\" " + extra + ">" +
         permission_test::PermissionsXml(0, 0, userType == 1 ? 1 : 2, 0, {}, false, false) + "</qn:user>";
}

// Gives the picker's answer its root element with the namespace declaration, which the user
// elements inside rely on for their prefix.
std::string Users(const std::string& inner) { return "<qn:users " + Qn + ">" + inner + "</qn:users>"; }

// Takes the place of the dialogs, the picker and the service. Tests set the answers beforehand in
// its fields and afterwards read back what was asked, requested and reported as changed. Its state
// outlives a Load, so tests that loop over cases reset the fields they count.
class TFakeHost : public IAttendeesPageHost {
public:
  TModalResult Ask(const std::string& text, TMsgDlgType, TMsgDlgButtons buttons) override {
    Questions.push_back(text);
    // Without a scripted answer the question is agreed to, with mrOk where an OK button is offered
    // and mrYes otherwise. Tests therefore script answers just where a refusal or the order of the
    // questions matters.
    if (Answers.empty()) return buttons.Contains(TMsgDlgBtn::mbOK) ? mrOk : mrYes;
    const TModalResult answer = Answers.front();
    // Answers are used up from the front, so their order in the list must be the order in which
    // the page asks.
    Answers.erase(Answers.begin());
    return answer;
  }
  bool PickUsers(std::string& text) override {
    text = Picked;
    // An empty Picked acts as a picker closed without a choice.
    return !text.empty();
  }
  TXMLNode RequestEventPackage(const std::string& requestXml) override {
    PackageRequests.push_back(requestXml);
    // The text is parsed again for each request, so one removal cannot alter the package that the
    // next one receives.
    return LoadXML(Package);
  }
  bool AttendeeHasAward(const std::string&, int attendeeId) override {
    // The project id is ignored; the attendee id alone decides, and it is an int, so attendees
    // with ids such as a1 cannot be listed as awarded.
    for (int awarded : Awarded)
      if (awarded == attendeeId) return true;
    return false;
  }
  // A user record already under the attendee wins. Otherwise the record is looked up by user id
  // and a copy is appended to the attendee, so the call changes the attendee and a second call
  // finds the copy. A user without a record gives an empty node.
  TXMLNode GetUserNode(const TXMLNode& attendee) override {
    TXMLNode user = attendee.SelectSingleNode("qn:user");
    if (!user.IsEmpty()) return user;
    const auto found = UserRecords.find(GetAttribute(attendee, "userid"));
    if (found == UserRecords.end()) return {};
    return AppendNodeCopy(LoadXML(permission_test::WithQn(found->second)), attendee);
  }
  bool EditAttendee(const std::string& attendeeXml, const std::string& projectXml,
                    TAttendeeDialogAnswer& answer) override {
    // Both texts are kept before the answer is decided, so a test can inspect what the dialog was
    // given even when it is cancelled. An unset DialogEdit means cancel.
    DialogAttendee = attendeeXml;
    DialogProject = projectXml;
    if (!DialogEdit) return false;
    answer = DialogEdit(attendeeXml);
    return true;
  }
  // An empty SavedUser gives an empty node, which is how the editor reports that nothing was
  // saved.
  TXMLNode EditUser(const TXMLNode&) override { return SavedUser.empty() ? TXMLNode() : LoadXML(SavedUser); }
  bool InstantMessengerChecked() const override { return InstantMessenger; }
  void SetChanged() override { ++Changes; }

  std::vector<std::string> Questions;
  std::vector<TModalResult> Answers;
  std::string Picked;
  std::string Package = "<qn:eventpackage " + Qn + "/>";
  std::vector<std::string> PackageRequests;
  std::vector<int> Awarded;
  std::map<std::string, std::string> UserRecords;
  std::function<TAttendeeDialogAnswer(const std::string&)> DialogEdit;
  std::string DialogAttendee;
  std::string DialogProject;
  std::string SavedUser;
  bool InstantMessenger = true;
  int Changes = 0;
};

// Wires the page model to a real project document and the fake host. Tests build a project with
// Load, act on the model, then check both the document and the rows. The rights come from a
// callback that reads the fixture's fields, so one test can switch a right on or off midway.
class EventSetupAttendees : public ::testing::Test {
protected:
  EventSetupAttendees() {
    // The roles are parsed before the model exists, so the callback passed to it has them from its
    // first call.
    Roles = permission_test::QnElement(permission_test::RolesXml(attendee_test::Roles()));
    Model = std::make_unique<TEventSetupAttendees>(Document, Host, [this] { return MakeRights(); });
  }

  // Builds the rights from the current fixture fields. Roles and AdministratorView are stored as
  // values, so changing them has no effect until this runs again, which RefreshRights brings
  // about. The callbacks capture the fixture and read May108, NotInvitable and the two role ids at
  // the moment they are called.
  TAttendeesPageRights MakeRights() {
    TAttendeesPageRights rights;
    rights.Attendee.Roles = Roles;
    rights.Attendee.SubdomainSet = attendee_test::GranterSet();
    rights.Attendee.AdministratorView = AdministratorView;
    // LoadProject gives this user id to attendee a0, which makes a0 the attendee of the person at
    // work in the removal tests.
    rights.Attendee.CurrentUserId = "42";
    rights.Attendee.HasSubdomainPermission = [this](int p) { return p == 108 && May108; };
    // Permission 1101 is granted to users other than the one named in NotInvitable, and further
    // permissions to nobody. With NotInvitable left empty, no user with an id is refused.
    rights.Attendee.UserRecordHasPermission = [this](const TXMLNode& user, int p) {
      return p == 1101 && GetAttribute(user, "userid") != NotInvitable;
    };
    rights.Attendee.Confirm = [](const std::string&) { return true; };
    // The type decides the role: 0 gives SponsorRole, anything else BidderRole. A test sets one of
    // them to -1 to have no role found.
    rights.FindProjectRole = [this](const TXMLNode&, const TXMLNode&, int userType) {
      return userType == 0 ? SponsorRole : BidderRole;
    };
    return rights;
  }

  // Replaces the whole project, so nodes and rows obtained before the call must be fetched again.
  // The attendees go into their list and the last argument is placed beside it, for example a list
  // of deletions.
  void Load(const std::string& attendees, const std::string& attributes = "internaleventid=\"77\"",
            const std::string& more = {}) {
    Document.ReplaceEventXML("<qn:event " + Qn + " " + attributes + "><qn:attendees>" + attendees +
                             "</qn:attendees>" + more + "</qn:event>");
    // Rights first, then the list, so that the rows are built under the fixture's current
    // settings. A test can therefore set AdministratorView before Load and needs no refresh of its
    // own.
    Model->RefreshRights();
    Model->RefreshAttendeeList();
  }

  TXMLNode Event() { return Document.EventXML(); }
  TXMLNode AttendeeOf(const std::string& userId) {
    // Searches the attendee list but not the deletions, so an empty result means that the user is
    // absent or was removed. The id is put between double quotes, so it must not contain one
    // itself.
    return Event().SelectSingleNode("qn:attendees/qn:attendee[@userid = \"" + userId + "\"]");
  }
  // Row numbers change with sorting and refreshing, so tests name attendees by id and ask for the
  // row just before they use it. An attendee without a row gives -1.
  int RowOf(const std::string& id) {
    for (size_t i = 0; i < Model->Rows().size(); ++i)
      if (GetAttribute(Model->Rows()[i].Attendee, "eventattendeeid") == id) return static_cast<int>(i);
    return -1;
  }
  void Select(std::initializer_list<const char*> ids) {
    // Selecting row -1 clears the selection, so the ids that follow make up the whole of it.
    Model->SelectOnly(-1);
    for (const char* id : ids) Model->SetSelected(RowOf(id), true);
  }
  // Lists the ids in display order with a space after each, including the last, hence expected
  // texts such as "a1 a3 ".
  std::string RowIds() {
    std::string text;
    for (const TAttendeeRow& row : Model->Rows()) text += GetAttribute(row.Attendee, "eventattendeeid") + " ";
    return text;
  }
  // Lists the removed attendees in document order, which also shows the order in which they were
  // moved there.
  std::string DeletedIds() {
    std::string text;
    for (const TXMLNode& node : Event().SelectNodes("qn:deletions/qn:attendee"))
      text += GetAttribute(node, "eventattendeeid") + " ";
    return text;
  }

  TXMLNode Roles;
  TEventSetupDocument Document;
  TFakeHost Host;
  std::unique_ptr<TEventSetupAttendees> Model;
  bool AdministratorView = true;
  bool May108 = true;
  std::string NotInvitable;
  int SponsorRole = 10;
  int BidderRole = 20;
};

// ---- Rows and sorting ---------------------------------------------------------------------------

TEST_F(EventSetupAttendees, RowsShowNamesRoleFlagsAndTheImageInItsOrder) {
  // Ownership and messaging combine: both give image 3, ownership alone 1, messaging alone 2,
  // neither 0. With instant messaging off the manager flag stops counting, so 3 falls to 1 and 2
  // to 0. A disabled attendee gets 4 unless he is the owner, who keeps 1, while the access text
  // mentions both states.
  struct TCase {
    const char* Flags;
    bool InstantMessenger;
    int Image;
    const char* Access;
  };
  const std::vector<TCase> cases = {
      {"isenabled=\"1\" isowner=\"1\" ismessagemanager=\"1\"", true, 3, "Role 10 (Owner)"},
      {"isenabled=\"1\" isowner=\"1\" ismessagemanager=\"1\"", false, 1, "Role 10 (Owner)"},
      {"isenabled=\"1\" isowner=\"0\" ismessagemanager=\"1\"", true, 2, "Role 10"},
      {"isenabled=\"1\" isowner=\"0\" ismessagemanager=\"1\"", false, 0, "Role 10"},
      {"isenabled=\"0\" isowner=\"1\" ismessagemanager=\"0\"", true, 1, "Role 10 (Owner) (Disabled)"},
      {"isenabled=\"0\" isowner=\"0\" ismessagemanager=\"0\"", true, 4, "Role 10 (Disabled)"},
  };
  for (const TCase& c : cases) {
    // Set before Load, because the images are checked on the rows that Load's refresh leaves
    // behind.
    Host.InstantMessenger = c.InstantMessenger;
    Load(Att("a1", "1", "Lee", 10, c.Flags));
    ASSERT_EQ(Model->Rows().size(), 1u);
    const TAttendeeRow& row = Model->Rows()[0];
    EXPECT_EQ(row.ImageIndex, c.Image) << c.Flags << " " << c.InstantMessenger;
    EXPECT_EQ(row.SubItems[2], c.Access) << c.Flags;
    EXPECT_EQ(row.Caption, "Lee, Fa1");
    EXPECT_EQ(row.SubItems[0], "Co Lee");
    EXPECT_EQ(row.SubItems[1], "a1@x.example");
    EXPECT_EQ(row.SubItems[4], "0");
    EXPECT_EQ(row.SubItems[5], "10");
  }
}

TEST_F(EventSetupAttendees, DeletedAttendeesHaveNoRowAndTheSelectNodeIsSelected) {
  Load(Att("a1", "1", "Lee", 10) + Att("a2", "2", "Ng", 20, "isenabled=\"1\" deleted=\"true\"") + Att("a3", "3", "Ox", 20));
  EXPECT_EQ(RowIds(), "a1 a3 ");
  Model->RefreshAttendeeList(AttendeeOf("3"));
  // The node passed to the refresh decides the selection, and its row number is looked up in the
  // new list, where the deleted attendee takes no place.
  EXPECT_EQ(Model->FirstSelected(), RowOf("a3"));
  EXPECT_EQ(Model->SelectedCount(), 1);
}

TEST_F(EventSetupAttendees, EachColumnSortsBothWays) {
  // Names, companies and e-mails differ in order; case does not count. Access: enabled first,
  // sponsors before bidders, then the role's sort order.
  Load(Att("b", "1", "beta", 20) + Att("A", "2", "Alpha", 13, "isenabled=\"0\"") + Att("c", "3", "Gamma", 21) +
       Att("d", "4", "delta", 10));
  // The ids differ from the names in order, so a wrong key shows: by e-mail d follows c, while by
  // name delta precedes Gamma. In the access column d comes first as a sponsor, then bidders b and
  // c by role, and A last because he is disabled, although his role is a sponsor's.
  struct TCase {
    int Column;
    const char* Ascending;
  };
  const std::vector<TCase> cases = {
      {0, "A b d c "}, {1, "A b d c "}, {2, "A b c d "}, {3, "d b c A "}};
  for (const TCase& c : cases) {
    // A click on the current sort column would turn its direction round. Moving to another column
    // first makes the next click start ascending, whatever the previous case left behind.
    if (Model->SortColumn() == c.Column) Model->ColumnClick(c.Column == 0 ? 1 : 0);
    Model->ColumnClick(c.Column);
    EXPECT_TRUE(Model->SortAscending());
    EXPECT_EQ(RowIds(), c.Ascending) << c.Column;
    Model->ColumnClick(c.Column);
    EXPECT_FALSE(Model->SortAscending());
    std::string reversed;
    std::vector<std::string> ids;
    // Inserting at the front turns the rows round, so one expected text serves both directions.
    // This works because no two attendees share a value in any of the tested columns.
    for (const TAttendeeRow& row : Model->Rows()) ids.insert(ids.begin(), GetAttribute(row.Attendee, "eventattendeeid"));
    for (const std::string& id : ids) reversed += id + " ";
    EXPECT_EQ(reversed, c.Ascending) << "descending " << c.Column;
  }
}

// ---- Adding -------------------------------------------------------------------------------------

TEST_F(EventSetupAttendees, AddingMakesRefreshesOrRestoresAttendees) {
  Load(Att("5", "1", "Lee", 10), "internaleventid=\"77\"",
       "<qn:deletions>" + Att("6", "2", "Gone", 20, "isenabled=\"1\" deleted=\"true\"") + "</qn:deletions>");
  // One user for each outcome: 1 is in the list, 2 is among the deletions, and 3 is unknown to the
  // project.
  Host.Picked = Users(UserRecord("1", 0) + UserRecord("2", 1) + UserRecord("3", 1));
  Model->AddAttendees();
  // The one already there is refreshed from the user record.
  EXPECT_EQ(Event().SelectNodes("qn:attendees/qn:attendee[@userid = \"1\"]").Count(), 1);
  EXPECT_EQ(GetAttribute(AttendeeOf("1"), "lastname"), "L1");
  EXPECT_EQ(GetAttribute(AttendeeOf("1"), "modified"), "true");
  // The one removed in this edit comes back with its id and role.
  const TXMLNode restored = AttendeeOf("2");
  EXPECT_EQ(GetAttribute(restored, "eventattendeeid"), "6");
  EXPECT_EQ(GetAttribute(restored, "deleted"), "");
  EXPECT_EQ(GetAttribute(restored.SelectSingleNode("qn:permissions"), "permissionroleid"), "20");
  EXPECT_EQ(DeletedIds(), "");
  // A new one gets a GUID, the role found for its type and the user's enabled state.
  const TXMLNode created = AttendeeOf("3");
  EXPECT_EQ(GetAttribute(created, "new"), "true");
  // The usual text form of a GUID without braces: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(GetAttribute(created, "eventattendeeid").size(), 36u);
  EXPECT_EQ(GetAttribute(created.SelectSingleNode("qn:permissions"), "permissionroleid"), "20");
  EXPECT_EQ(GetAttribute(created.SelectSingleNode("qn:permissions"), "modified"), "true");
  EXPECT_EQ(GetAttribute(created, "isenabled"), "1");
  EXPECT_EQ(Model->Rows().size(), 3u);
  EXPECT_GT(Host.Changes, 0);
}

TEST_F(EventSetupAttendees, OnlyTheFirstSponsorBecomesOwnerAndMessageManager) {
  Load("");
  Host.Picked = Users(UserRecord("1", 1) + UserRecord("2", 0) + UserRecord("3", 0));
  Model->AddAttendees();
  // Joins the two flags into one text, owner first: "11" is owner and manager, "00" neither.
  auto flags = [this](const char* user) {
    return GetAttribute(AttendeeOf(user), "isowner") + GetAttribute(AttendeeOf(user), "ismessagemanager");
  };
  // The bidder comes first in the picker's answer and is passed over, so the position in the
  // answer does not decide; the first sponsor takes both flags.
  EXPECT_EQ(flags("1"), "00");
  EXPECT_EQ(flags("2"), "11");
  EXPECT_EQ(flags("3"), "00");
  // An owner without a manager: the next sponsor is neither.
  Load(Att("a1", "9", "Own", 10, "isenabled=\"1\" isowner=\"1\" ismessagemanager=\"0\""));
  Host.Picked = Users(UserRecord("4", 0));
  Model->AddAttendees();
  EXPECT_EQ(flags("4"), "00");
}

TEST_F(EventSetupAttendees, InvitationRefusalAddsNobody) {
  Load("");
  NotInvitable = "3";
  Model->RefreshRights();
  // The user who may not be invited comes last, yet the two before him are not added either. The
  // invitation check thus covers the whole answer before anything is written, unlike the search
  // for a role, which stops midway.
  Host.Picked = Users(UserRecord("1", 0) + UserRecord("2", 1) + UserRecord("3", 1));
  EXPECT_EQ(ErrorOf([this] { Model->AddAttendees(); }), Format(Shown(SErrorCannotAddAttendee), {"U3", "L3"}));
  EXPECT_EQ(Event().SelectNodes("qn:attendees/qn:attendee").Count(), 0);
  // A sponsor needs no invitation right.
  Host.Picked = Users(UserRecord("3", 0));
  Model->AddAttendees();
  EXPECT_FALSE(AttendeeOf("3").IsEmpty());
}

TEST_F(EventSetupAttendees, DisabledCompanyAndInactiveUserQuestionsSkipOnlyThatUser) {
  // The company question comes before the one about the inactive user, and both must be agreed to.
  // In the fourth case Yes passes the company and No then drops the user, which makes two
  // questions and no attendee.
  struct TCase {
    const char* Flags;
    std::vector<TModalResult> Answers;
    bool Added;
    size_t Questions;
  };
  const std::vector<TCase> cases = {
      {"isenabled=\"1\" iscompanyenabled=\"0\"", {mrNo}, false, 1},
      {"isenabled=\"1\" iscompanyenabled=\"0\"", {mrYes}, true, 1},
      {"isenabled=\"0\" iscompanyenabled=\"1\"", {mrNo}, false, 1},
      {"isenabled=\"0\" iscompanyenabled=\"0\"", {mrYes, mrNo}, false, 2},
      {"isenabled=\"0\" iscompanyenabled=\"0\"", {mrYes, mrYes}, true, 2},
  };
  for (const TCase& c : cases) {
    Load("");
    Host.Questions.clear();
    Host.Answers = c.Answers;
    // The second user has nothing to ask about. His presence in each case shows that a No ends the
    // handling of one user and not the whole addition.
    Host.Picked = Users(UserRecord("1", 1, c.Flags) + UserRecord("2", 1));
    Model->AddAttendees();
    EXPECT_EQ(!AttendeeOf("1").IsEmpty(), c.Added) << c.Flags;
    EXPECT_FALSE(AttendeeOf("2").IsEmpty()) << c.Flags;
    ASSERT_EQ(Host.Questions.size(), c.Questions) << c.Flags;
    // The first question is about the company whenever that is disabled, even if the user is
    // inactive as well.
    const char* first = std::string(c.Flags).find("iscompanyenabled=\"0\"") != std::string::npos
                            ? SWarningAddDisabledCompany
                            : SWarningAddInactiveBidder;
    EXPECT_EQ(Host.Questions[0], Format(Shown(first), {"L1, U1"}));
  }
}

TEST_F(EventSetupAttendees, NoGrantableRoleStopsWithTheEarlierUsersAdded) {
  Load("");
  BidderRole = -1;
  Model->RefreshRights();
  // User 3 would get the sponsor role, so his absence shows that the walk ends at user 2. The
  // single row checked below shows that the list was refreshed in spite of the error.
  Host.Picked = Users(UserRecord("1", 0) + UserRecord("2", 1) + UserRecord("3", 0));
  EXPECT_EQ(ErrorOf([this] { Model->AddAttendees(); }), Format(Shown(SErrorCannotGrantAnyRole), {"L2, U2"}));
  EXPECT_FALSE(AttendeeOf("1").IsEmpty());
  EXPECT_TRUE(AttendeeOf("2").IsEmpty());
  EXPECT_TRUE(AttendeeOf("3").IsEmpty());
  EXPECT_EQ(Model->Rows().size(), 1u);
}

TEST_F(EventSetupAttendees, PickerIdsEnterXPathOnlyAsLiterals) {
  // An id that would close the XPath's string matches only itself.
  Load(Att("a1", "x", "Lee", 10) + Att("a2", "1&quot;] | //*[&quot;", "Odd", 20));
  // One id contains double quotes and the other an apostrophe, so a lookup that relied on a single
  // kind of quote would fail for one of them. &quot; becomes a plain double quote when the XML is
  // read.
  Host.Picked = Users(UserRecord("1&quot;] | //*[&quot;", 1) + UserRecord("it's", 1));
  Model->AddAttendees();
  // Two attendees were there and one is new: the odd id found its own attendee and refreshed him,
  // and it's was added.
  EXPECT_EQ(Event().SelectNodes("qn:attendees/qn:attendee").Count(), 3);
  EXPECT_EQ(GetAttribute(AttendeeOf("x"), "lastname"), "Lee");
  EXPECT_EQ(GetAttribute(Event().SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid = \"a2\"]"), "lastname"),
            "L1\"] | //*[\"");
}

// ---- Removing -----------------------------------------------------------------------------------

class EventSetupAttendeesRemoval : public EventSetupAttendees {
protected:
  // a0 owner; a1 bidder watched by spectator a2; a3 bidder with bids; a4 sponsor with bids;
  // 5 (stored) awarded; 6 owns a survey; 7 and 8 answer one.
  void LoadProject(const std::string& attributes = "internaleventid=\"77\"") {
    // The same bids go to a bidder and to a sponsor, so the different outcomes, a3 refused and a4
    // removed, come from the role.
    const std::string bids = "<qn:metadata><qn:bid bidid=\"1\"/></qn:metadata>";
    Load(Att("a0", "42", "Own", 10, "isenabled=\"1\" isowner=\"1\"") + Att("a1", "1", "Watched", 20) +
             Att("a2", "2", "Seer", 21, "isenabled=\"1\" spectatorattendeeid=\"a1\"") +
             Att("a3", "3", "Bids", 20, "isenabled=\"1\"", bids) + Att("a4", "4", "Spons", 10, "isenabled=\"1\"", bids) +
             Att("5", "5", "Award", 20) + Att("6", "6", "Owner", 10) + Att("7", "7", "Resp", 20) +
             Att("8", "8", "Resp2", 20),
         attributes);
    Host.Awarded = {5};
    Host.Package = "<qn:eventpackage " + Qn +
                   "><qn:questionnaires><qn:questionnaire><qn:questionnaireattendee eventattendeeid=\"6\" "
                   "questionnaireattendeetypeid=\"0\"/><qn:questionnaireattendee eventattendeeid=\"7\" "
                   "questionnaireattendeetypeid=\"1\"/><qn:questionnaireattendee eventattendeeid=\"8\" "
                   "questionnaireattendeetypeid=\"1\"/></qn:questionnaire></qn:questionnaires></qn:eventpackage>";
  }
};

TEST_F(EventSetupAttendeesRemoval, RefusalsStopTheWalkWithEarlierRemovalsKept) {
  struct TCase {
    const char* Refused;
    const char* Message;
    const char* Name;
  };
  // Each case fails on a different check. The second argument of Select is the attendee refused;
  // a2 is selected with him as one whose removal has already gone through by then.
  const std::vector<TCase> cases = {
      {"a1", SErrorCannotDeleteSpectatorAttendee, "Co Watched (Fa1 Watched)"},
      {"a3", SErrorCannotDeleteAttendeeWithBids, "Co Bids (Fa3 Bids)"},
      {"5", SErrorCannotDeleteAttendeeWithAward, "Co Award (F5 Award)"},
      {"6", SErrorSurveyOwner, "Co Owner (F6 Owner)"},
  };
  for (const TCase& c : cases) {
    LoadProject();
    Host.Changes = 0;
    // Names descending: the spectator a2 comes after the watched a1 and before the others.
    if (Model->SortAscending()) Model->ColumnClick(AttendeeColumnName);
    const bool watched = std::string(c.Refused) == "a1";
    if (watched) Select({"a1"});
    else Select({"a2", c.Refused});
    // The message about a watched attendee has a second part that lists who watches him, with a
    // line break after the name. The other messages name the refused attendee alone.
    const std::string expected = watched ? Format(Shown(c.Message), {c.Name, "Co Seer (Fa2 Seer)\r\n"})
                                         : Format(Shown(c.Message), {c.Name});
    EXPECT_EQ(ErrorOf([this] { Model->RemoveSelectedAttendees(); }), expected) << c.Refused;
    EXPECT_NE(RowOf(c.Refused), -1) << c.Refused;
    EXPECT_EQ(DeletedIds(), watched ? "" : "a2 ") << c.Refused;
    // The earlier removal must be reported as a change even though the call ends in an error;
    // otherwise the altered project would look untouched. In the watched case nothing was removed,
    // so nothing is reported.
    EXPECT_EQ(Host.Changes > 0, !watched) << c.Refused;
  }
}

TEST_F(EventSetupAttendeesRemoval, AllowedRemovalsMoveToTheDeletions) {
  LoadProject();
  // A spectator, a sponsor with bids and an unstored awarded id are no obstacle.
  Select({"a2", "a4"});
  Model->RemoveSelectedAttendees();
  // Removal follows the rows, and by name Seer comes before Spons.
  EXPECT_EQ(DeletedIds(), "a2 a4 ");
  EXPECT_EQ(GetAttribute(Event().SelectSingleNode("qn:deletions/qn:attendee"), "deleted"), "true");
  EXPECT_EQ(RowOf("a2"), -1);
  // Two attendees went, but the change is reported once for the whole action.
  EXPECT_EQ(Host.Changes, 1);
  // Now nobody watches a1.
  Select({"a1"});
  Model->RemoveSelectedAttendees();
  EXPECT_EQ(DeletedIds(), "a2 a4 a1 ");
}

TEST_F(EventSetupAttendeesRemoval, SurveyResponseCancelKeepsOnlyThatAttendee) {
  LoadProject();
  Select({"7", "8", "a2"});
  Host.Answers = {mrOk, mrCancel, mrOk};  // the removal, then 7 or 8 in row order
  // The names Resp and Resp2 compare differently depending on how punctuation is ordered, so the
  // test finds out which row comes first. It must do so before the removal, which changes the row
  // numbers.
  const int first = std::min(RowOf("7"), RowOf("8"));
  const std::string kept = GetAttribute(Model->Rows()[static_cast<size_t>(first)].Attendee, "eventattendeeid");
  Model->RemoveSelectedAttendees();
  EXPECT_NE(RowOf(kept), -1);
  EXPECT_EQ(RowOf(kept == "7" ? "8" : "7"), -1);
  EXPECT_EQ(RowOf("a2"), -1);
  // One question for the removal as a whole and one for each attendee who answers the survey; the
  // spectator raises none.
  ASSERT_EQ(Host.Questions.size(), 3u);
  EXPECT_EQ(Host.Questions[0], Shown(SPromptDeleteAttendee));
}

TEST_F(EventSetupAttendeesRemoval, CancelRemovesNothingAndThePackageRequestIsEscaped) {
  LoadProject("internaleventid=\"7&quot;7\"");
  Select({"a2"});
  Host.Answers = {mrCancel};
  Model->RemoveSelectedAttendees();
  EXPECT_EQ(DeletedIds(), "");
  // The package is requested after the confirmation, so a cancelled removal causes no request to
  // the service.
  EXPECT_TRUE(Host.PackageRequests.empty());
  // The selection survives the cancel, and with the scripted answer used up the host now agrees.
  Model->RemoveSelectedAttendees();
  ASSERT_EQ(Host.PackageRequests.size(), 1u);
  // Reading the project turned &quot; into a plain quote, so the id has to be escaped again when
  // the request is written, or the attribute would end after the first 7.
  EXPECT_EQ(Host.PackageRequests[0], "<qn:eventpackage xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"7&quot;7\" />");
  // An unstored project asks nothing of the service.
  LoadProject("internaleventid=\"\"");
  Host.PackageRequests.clear();
  Select({"5"});
  Model->RemoveSelectedAttendees();
  EXPECT_TRUE(Host.PackageRequests.empty());
  // The host still lists 5 as awarded, yet he is removed: with an empty project id the award does
  // not hold him back.
  EXPECT_EQ(DeletedIds(), "5 ");
}

TEST_F(EventSetupAttendeesRemoval, RemoveIsEnabledWithoutTheOwnerOrOneself) {
  struct TCase {
    bool AdministratorView;
    std::vector<const char*> Selected;
    bool Enabled;
  };
  // Selecting the owner along with others switches the action off for all of them. In this project
  // the owner is also the current user, so the two reasons are told apart by the separate project
  // loaded below.
  const std::vector<TCase> cases = {
      {true, {}, false},       {true, {"a1"}, true},         {true, {"a1", "a0"}, false},
      {false, {"a1"}, true},   {false, {"a1", "a0"}, false}, {true, {"6"}, true},
  };
  for (const TCase& c : cases) {
    AdministratorView = c.AdministratorView;
    LoadProject();
    Model->SelectOnly(-1);
    for (const char* id : c.Selected) Model->SetSelected(RowOf(id), true);
    EXPECT_EQ(Model->ActionStates().Remove, c.Enabled) << c.AdministratorView << " " << c.Selected.size();
  }
  // Outside the administrator view one's own attendee (user 42) may not be removed, owner or not.
  AdministratorView = false;
  Load(Att("a0", "42", "Me", 10) + Att("a1", "1", "Own", 10, "isenabled=\"1\" isowner=\"1\""));
  Select({"a0"});
  EXPECT_FALSE(Model->ActionStates().Remove);
  AdministratorView = true;
  // The project is not loaded again, so the rights have to be refreshed by hand. The selection
  // stays, and the same row becomes removable.
  Model->RefreshRights();
  EXPECT_TRUE(Model->ActionStates().Remove);
}

// ---- Owner, manager, disabled -------------------------------------------------------------------

TEST_F(EventSetupAttendees, OwnerAndManagerMoveToTheSelectedSponsor) {
  Load(Att("a0", "1", "Old", 10, "isenabled=\"1\" isowner=\"1\" ismessagemanager=\"1\"") + Att("a1", "2", "New", 13) +
       Att("a2", "3", "Bid", 20));
  Select({"a1"});
  TAttendeeActionStates states = Model->ActionStates();
  EXPECT_TRUE(states.Owner);
  EXPECT_FALSE(states.OwnerChecked);
  EXPECT_TRUE(states.MessageManager);
  Model->MakeOwner();
  // Ownership leaves the old owner with the same action that gives it to the new one, so there is
  // no moment with two owners afterwards. The manager flag stays where it was until its own action
  // moves it.
  EXPECT_EQ(GetAttribute(AttendeeOf("1"), "isowner"), "0");
  EXPECT_EQ(GetAttribute(AttendeeOf("1"), "ismessagemanager"), "1");
  EXPECT_EQ(GetAttribute(AttendeeOf("2"), "isowner"), "1");
  EXPECT_EQ(GetAttribute(AttendeeOf("1"), "modified"), "true");
  EXPECT_TRUE(Model->ActionStates().OwnerChecked);
  EXPECT_EQ(Model->Rows()[static_cast<size_t>(RowOf("a0"))].ImageIndex, AttendeeImageMessageManager);
  Model->MakeMessageManager();
  EXPECT_EQ(GetAttribute(AttendeeOf("1"), "ismessagemanager"), "0");
  EXPECT_EQ(Model->Rows()[static_cast<size_t>(RowOf("a1"))].ImageIndex, AttendeeImageOwnerAndManager);
  // One report for each of the two actions, although each of them alters two attendees.
  EXPECT_EQ(Host.Changes, 2);

  // A bidder, two rows, or no instant messaging leave the actions off.
  Select({"a2"});
  EXPECT_FALSE(Model->ActionStates().Owner);
  Select({"a0", "a1"});
  EXPECT_FALSE(Model->ActionStates().Owner);
  Host.InstantMessenger = false;
  Select({"a0"});
  // Switching instant messaging off affects the manager action alone; the same sponsor can still
  // be made owner.
  EXPECT_TRUE(Model->ActionStates().Owner);
  EXPECT_FALSE(Model->ActionStates().MessageManager);
}

TEST_F(EventSetupAttendees, DisabledTogglesTheSelectedAttendees) {
  Load(Att("a0", "1", "On", 20) + Att("a1", "2", "Off", 20, "isenabled=\"0\""));
  Select({"a1"});
  EXPECT_TRUE(Model->ActionStates().DisabledChecked);
  Select({"a0", "a1"});
  // The check mark needs all selected attendees to be disabled, so a mixed selection shows as
  // unchecked.
  EXPECT_FALSE(Model->ActionStates().DisabledChecked);
  // From the unchecked state the toggle disables everybody selected. a1 was disabled already and
  // is still marked as having modified permissions. The next toggle starts from the checked state
  // and enables them.
  Model->ToggleDisabled();
  for (const char* user : {"1", "2"}) {
    EXPECT_EQ(GetAttribute(AttendeeOf(user), "isenabled"), "0") << user;
    EXPECT_EQ(GetAttribute(AttendeeOf(user), "modifiedpermissions"), "true") << user;
  }
  EXPECT_EQ(Model->Rows()[static_cast<size_t>(RowOf("a0"))].SubItems[2], "Role 20 (Disabled)");
  Model->ToggleDisabled();
  EXPECT_EQ(GetAttribute(AttendeeOf("1"), "isenabled"), "1");
  Model->SelectOnly(-1);
  EXPECT_FALSE(Model->ActionStates().Disabled);
}

TEST_F(EventSetupAttendees, EmailNeedsSubdomainRightOnlyInTheAdministratorView) {
  Load("");
  for (bool view : {true, false})
    for (bool may : {true, false}) {
      AdministratorView = view;
      May108 = may;
      Model->RefreshRights();
      // Of the four combinations one switches the action off: the administrator view without
      // permission 108.
      EXPECT_EQ(Model->ActionStates().Email, !view || may) << view << may;
    }
}

// ---- Roles --------------------------------------------------------------------------------------

TEST_F(EventSetupAttendees, RoleMenuListsProjectRolesSponsorsFirst) {
  Load("");
  std::string menu;
  for (const TAttendeeRoleMenuItem& item : Model->BuildAttendeeRoleMenu()) menu += item.Caption + "=" + item.RoleId + ";";
  // The separator between sponsor and bidder roles is an item with the caption "-" and no role id,
  // hence the "-=;" in the middle.
  EXPECT_EQ(menu, "Role 10=10;Role 11=11;Role 13=13;-=;Role 20=20;Role 21=21;");
}

TEST_F(EventSetupAttendees, RoleClickRefusesAndChangesNothingOrChangesAll) {
  struct TCase {
    const char* Role;
    std::vector<const char*> Selected;
    std::string Error;
  };
  // The four outcomes: role 11 may not be granted at all; a1 holds role 11, which may not be taken
  // from him; bidder a2 cannot receive a sponsor's role; and two sponsors receive role 13. Where
  // two are selected, a0 himself would be acceptable.
  const std::vector<TCase> cases = {
      {"11", {"a0"}, Shown(SErrorCannotGrantRole)},
      {"10", {"a0", "a1"}, Format(Shown(SErrorCannotChangeAttendeeRole), {"Co High (Fa1 High)"})},
      {"10", {"a0", "a2"}, Format(Shown(SErrorCannotBeGivenThisRole), {"Co Bid (Fa2 Bid)"})},
      {"13", {"a0", "a3"}, ""},
  };
  for (const TCase& c : cases) {
    Load(Att("a0", "1", "Low", 10) + Att("a1", "2", "High", 11) + Att("a2", "3", "Bid", 20) + Att("a3", "4", "S", 10));
    Host.UserRecords = {{"1", UserRecord("1", 0)}, {"2", UserRecord("2", 0)}, {"3", UserRecord("3", 1)},
                        {"4", UserRecord("4", 0)}};
    Host.Changes = 0;
    Model->SelectOnly(-1);
    for (const char* id : c.Selected) Model->SetSelected(RowOf(id), true);
    EXPECT_EQ(ErrorOf([&] { Model->AttendeeRoleClick(c.Role); }), c.Error) << c.Role;
    const std::string roleOfA0 = GetAttribute(AttendeeOf("1").SelectSingleNode("qn:permissions"), "permissionroleid");
    if (c.Error.empty()) {
      EXPECT_EQ(roleOfA0, "13");
      EXPECT_EQ(GetAttribute(AttendeeOf("4").SelectSingleNode("qn:permissions"), "modified"), "true");
      EXPECT_EQ(GetAttribute(AttendeeOf("4"), "modifiedpermissions"), "true");
      EXPECT_EQ(Model->Rows()[static_cast<size_t>(RowOf("a3"))].SubItems[2], "Role 13");
      EXPECT_EQ(Host.Changes, 1);
    } else {
      EXPECT_EQ(roleOfA0, "10") << c.Role;
      // In two of the refused cases a0 already holds the role that was clicked, so his role alone
      // would prove nothing. The missing mark shows that all selected attendees are checked before
      // the first one is written.
      EXPECT_EQ(GetAttribute(AttendeeOf("1"), "modified"), "") << c.Role;
      EXPECT_EQ(Host.Changes, 0);
    }
  }
}

// ---- Editors ------------------------------------------------------------------------------------

TEST_F(EventSetupAttendees, AttendeeDialogAnswerReplacesTheAttendeeAndTheRowFollowsIt) {
  Load(Att("a0", "1", "Lee", 20, "isenabled=\"1\"",
           "<qn:exclude internallotid=\"L1\" deleted=\"true\"/><qn:exclude internallotid=\"L2\"/>"),
       "internaleventid=\"77\" biddisplaytype=\"1\"",
       "<qn:eventwexels><qn:eventwexel eventwexelid=\"w1\"/></qn:eventwexels>");
  Host.UserRecords = {{"1", UserRecord("1", 1)}};
  Select({"a0"});
  Host.DialogEdit = [](const std::string& xml) {
    const TXMLNode attendee = LoadXML(xml);
    EnsureQnSelection(attendee);
    // Adds a plus sign to whatever name the dialog was given, so the name counts the edits that
    // started from the current attendee.
    attendee.SetAttribute("lastname", attendee.GetAttribute("lastname") + "+");
    TAttendeeDialogAnswer answer;
    answer.AttendeeXml = attendee.Xml();
    answer.EventWexelsXml = "<qn:eventwexels " + Qn +
                            "><qn:eventwexel eventwexelid=\"w1\" deleted=\"true\"/><qn:eventwexel eventwexelid=\"w2\">"
                            "<qn:attendeewexel eventattendeeid=\"a0\" deleted=\"true\"/></qn:eventwexel></qn:eventwexels>";
    answer.WexelFormulasXml = "<qn:wexelformulas " + Qn +
                              "><qn:formulas><qn:formula wexelformulatypeid=\"1\" isdeleted=\"0\"/></qn:formulas>"
                              "</qn:wexelformulas>";
    return answer;
  };
  // The answer replaces the attendee's node, and children marked deleted move to the project's
  // deletions. There they no longer have their parent, so they carry its id: the exclusion gets
  // eventattendeeid a0 and the attendee's wexel entry gets eventwexelid w2. The exclusion for L2
  // is not marked and stays.
  Model->EditAttendeeProperties();
  // The dialog saw the user record fetched for it.
  EXPECT_NE(Host.DialogAttendee.find("permissionusertypeid=\"1\""), std::string::npos);
  const TXMLNode edited = AttendeeOf("1");
  EXPECT_EQ(GetAttribute(edited, "lastname"), "Lee+");
  EXPECT_EQ(GetAttribute(edited, "modified"), "true");
  // A changed name is a modification but not a change of access, which has its own mark.
  EXPECT_EQ(GetAttribute(edited, "modifiedaccess"), "");
  EXPECT_EQ(Model->Rows()[0].Caption, "Lee+, Fa0");
  EXPECT_EQ(GetAttribute(Event(), "biddisplaytype"), "3");
  EXPECT_EQ(Event().SelectNodes("qn:deletions/qn:exclude[@eventattendeeid = \"a0\"]").Count(), 1);
  EXPECT_EQ(Event().SelectNodes("qn:deletions/qn:eventwexel").Count(), 1);
  EXPECT_EQ(Event().SelectNodes("qn:deletions/qn:attendeewexel[@eventwexelid = \"w2\"]").Count(), 1);
  EXPECT_EQ(Event().SelectNodes("qn:attendees/qn:attendee/qn:exclude").Count(), 1);

  // A second edit through the same row reaches the attendee now in the document.
  Model->EditAttendeeProperties();
  // Lee++ shows that the row now refers to the replacement. Had it kept the old node, the dialog
  // would have started from Lee again.
  EXPECT_EQ(GetAttribute(AttendeeOf("1"), "lastname"), "Lee++");
  EXPECT_EQ(Event().SelectNodes("qn:attendees/qn:attendee").Count(), 1);
  EXPECT_EQ(Host.Changes, 2);
}

TEST_F(EventSetupAttendees, AccessChangesOfTheDialogAreMarked) {
  // Three kinds of change count as access: the enabled state, the role, and a permission set
  // marked as modified beneath the role. The first case confirms that closing the dialog without a
  // change sets no mark.
  struct TCase {
    const char* Name;
    std::function<void(const TXMLNode&)> Edit;
    bool Access;
  };
  const std::vector<TCase> cases = {
      {"nothing", [](const TXMLNode&) {}, false},
      {"enabled", [](const TXMLNode& a) { a.SetAttribute("isenabled", "0"); }, true},
      {"role", [](const TXMLNode& a) { a.SelectSingleNode("qn:permissions").SetAttribute("permissionroleid", "21"); },
       true},
      {"override",
       [](const TXMLNode& a) {
         AppendElement(a.SelectSingleNode("qn:permissions"), "qn:permissionset").SetAttribute("modified", "true");
       },
       true},
  };
  for (const TCase& c : cases) {
    Load(Att("a0", "1", "Lee", 20));
    Host.UserRecords = {{"1", UserRecord("1", 1)}};
    Select({"a0"});
    // The case is captured by reference, so this function is valid for one pass of the loop; the
    // next pass replaces it and the code after the loop clears it.
    Host.DialogEdit = [&c](const std::string& xml) {
      const TXMLNode attendee = LoadXML(xml);
      EnsureQnSelection(attendee);
      c.Edit(attendee);
      TAttendeeDialogAnswer answer;
      answer.AttendeeXml = attendee.Xml();
      return answer;
    };
    Model->EditAttendeeProperties();
    EXPECT_EQ(GetAttribute(AttendeeOf("1"), "modifiedaccess") == "true", c.Access) << c.Name;
    // This answer leaves the formulas empty, and the project's attribute stays unset; the test
    // before this one returns a formula and sees it change.
    EXPECT_EQ(GetAttribute(Event(), "biddisplaytype"), "") << c.Name;
  }
  // Cancel leaves the attendee as it was.
  Host.DialogEdit = nullptr;
  Host.Changes = 0;
  Model->EditAttendeeProperties();
  EXPECT_EQ(Host.Changes, 0);
}

TEST_F(EventSetupAttendees, SavedUserRecordIsCopiedIntoTheAttendee) {
  Load(Att("a0", "1", "Lee", 20));
  Select({"a0"});
  // No saved record yet, so this first call acts as a cancelled editor and must not report a
  // change.
  Model->EditUserProperties();
  EXPECT_EQ(Host.Changes, 0);
  Host.SavedUser = "<qn:user " + Qn + " userid=\"1\" firstname=\"Ann\" lastname=\"Lea\" companyname=\"New Co\" email=\"ann@new.example\"/>";
  Model->EditUserProperties();
  const TXMLNode attendee = AttendeeOf("1");
  EXPECT_EQ(GetAttribute(attendee, "companyname"), "New Co");
  EXPECT_EQ(GetAttribute(attendee, "email"), "ann@new.example");
  // The caption is built from the attendee's own names, so the new text shows both that the record
  // was copied and that the row was refreshed.
  EXPECT_EQ(Model->Rows()[0].Caption, "Lea, Ann");
  EXPECT_EQ(Host.Changes, 1);
}

}  // namespace
