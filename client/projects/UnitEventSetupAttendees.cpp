/*
 * Keeps the attendee list of an event in step with its XML document. FRows is a sorted view whose
 * rows hold nodes of the document; edits write attributes to those nodes and refill the row in
 * place. RefreshRights fills FRights, which the role lookups, the role menu and the grant checks
 * read, and RefreshAttendeeList rebuilds the rows, after which the commands act on the selected
 * ones. Questions, pickers, editors and server requests go through FHost, which is also told of
 * changes by SetChanged. Refusals are thrown as EEventSetupError with translated text.
 */
#include "client/projects/UnitEventSetupAttendees.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

// An empty id gives an empty node at once, so it can't match a role whose own id is blank. The id
// enters the XPath through XPathStringLiteral, so it is compared as a string.
TXMLNode RoleById(const TXMLNode& roles, const std::string& roleId) {
  if (roles.IsEmpty() || roleId.empty()) return {};
  return roles.SelectSingleNode("qn:permissionrole[@permissionroleid = " + XPathStringLiteral(roleId) + "]");
}

// The user type sits on the qn:permissionset child, not on the role itself. A missing role, a
// missing set and a value that is no number all give -1, which callers can tell from a real type
// by its sign.
int RoleTypeOf(const TXMLNode& role) {
  const std::string text = GetAttribute(role.IsEmpty() ? TXMLNode() : role.SelectSingleNode("qn:permissionset"),
                                        "permissionusertypeid");
  return text.empty() ? -1 : StrToIntDef(text, -1);
}

std::string DisplayText(const TXMLNode& node) {
  return GetAttribute(node, "lastname") + ", " + GetAttribute(node, "firstname");
}

// Compares by number, so "9" comes before "10", which a text comparison would reverse. Empty or
// non-numeric text counts as 0. The two comparisons avoid the overflow that a subtraction of large
// values could cause.
int CompareInts(const std::string& a, const std::string& b) {
  const int x = StrToIntDef(a, 0);
  const int y = StrToIntDef(b, 0);
  return x < y ? -1 : (x > y ? 1 : 0);
}

std::string SubItem(const TAttendeeRow& row, size_t index) {
  return index < row.SubItems.size() ? row.SubItems[index] : std::string();
}

// The five fields are written unconditionally, so one that is blank in the source also becomes
// blank in the target.
void CopyUserFields(const TXMLNode& from, const TXMLNode& to) {
  for (const char* name : {"userid", "firstname", "lastname", "companyname", "email"})
    to.SetAttribute(name, GetAttribute(from, name));
}

}  // namespace

TAttendeesPageRights CurrentAttendeesPageRights() {
  TAttendeesPageRights rights;
  rights.Attendee = CurrentAttendeeRights();
  // This is FindMatchingRole pinned to the project module. CreateAttendeeFromUser calls it with
  // the current user's attendee as the granter and takes a negative result to mean that no role
  // can be granted.
  rights.FindProjectRole = [](const TXMLNode& user, const TXMLNode& granter, int userType) {
    return FindMatchingRole(user, granter, pmoProject, userType, true, true);
  };
  return rights;
}

TEventSetupAttendees::TEventSetupAttendees(TEventSetupDocument& document, IAttendeesPageHost& host,
                                           TRightsSource rights)
    : FDocument(document), FHost(host), FRightsSource(std::move(rights)) {}

std::string TEventSetupAttendees::Text(const char* literal) const { return Translate(EventSetupTextNamespace, literal); }

void TEventSetupAttendees::RefreshRights() {
  // Without a source the rights fetched or set before stay in force.
  if (FRightsSource) FRights = FRightsSource();
  // Has to follow the fetch, because the role list may be a new document and later queries on it
  // use the qn prefix.
  if (!FRights.Attendee.Roles.IsEmpty()) EnsureQnSelection(FRights.Attendee.Roles);
}

// ---- Rows -----------------------------------------------------------------------------------------

void TEventSetupAttendees::SetSelected(int row, bool selected) {
  if (row >= 0 && row < static_cast<int>(FRows.size())) FRows[static_cast<size_t>(row)].Selected = selected;
}

// A row outside the list, such as -1, clears the whole selection.
void TEventSetupAttendees::SelectOnly(int row) {
  for (size_t i = 0; i < FRows.size(); ++i) FRows[i].Selected = static_cast<int>(i) == row;
}

std::vector<TXMLNode> TEventSetupAttendees::SelectedAttendees() const {
  std::vector<TXMLNode> result;
  for (const TAttendeeRow& row : FRows)
    if (row.Selected) result.push_back(row.Attendee);
  return result;
}

int TEventSetupAttendees::SelectedCount() const {
  return static_cast<int>(std::count_if(FRows.begin(), FRows.end(), [](const TAttendeeRow& r) { return r.Selected; }));
}

// Gives the lowest selected index, or -1 when nothing is selected; callers must test for that
// before indexing FRows.
int TEventSetupAttendees::FirstSelected() const {
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Selected) return static_cast<int>(i);
  return -1;
}

// Creates the container when it is missing, so a call can alter the document. The const methods
// query Event() directly instead.
TXMLNode TEventSetupAttendees::Attendees() {
  TXMLNode attendees = Event().SelectSingleNode("qn:attendees");
  if (attendees.IsEmpty()) attendees = AppendElement(Event(), "qn:attendees");
  return attendees;
}

// Empty for an administrator view, an unknown user or an unloaded document. ActionStates then has
// no own attendee to protect from removal, and a new attendee's role is looked up with an empty
// granter.
TXMLNode TEventSetupAttendees::CurrentUserAttendee() const {
  const std::string& userId = FRights.Attendee.CurrentUserId;
  if (FRights.Attendee.AdministratorView || userId.empty() || !FDocument.Loaded()) return {};
  return Event().SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(userId) + "]");
}

// The attendee stores just a role id under qn:permissions; the name, type and sort order come from
// the role list in FRights. An id absent from that list gives an empty node, and the access text
// then has no role name.
TXMLNode TEventSetupAttendees::RoleOf(const TXMLNode& attendee) const {
  if (attendee.IsEmpty()) return {};
  return RoleById(FRights.Attendee.Roles,
                  GetAttribute(attendee.SelectSingleNode("qn:permissions"), "permissionroleid"));
}

int TEventSetupAttendees::RoleUserType(const TXMLNode& attendee) const { return RoleTypeOf(RoleOf(attendee)); }

// Rebuilds the rows from the document, so the earlier selection is lost and selectNode alone
// decides what is selected. An empty selectNode leaves nothing selected.
void TEventSetupAttendees::RefreshAttendeeList(const TXMLNode& selectNode) {
  FRows.clear();
  if (!FDocument.Loaded()) return;
  EnsureQnSelection(Event());
  for (const TXMLNode& attendee : Event().SelectNodes("qn:attendees/qn:attendee[not(@deleted)]")) {
    TAttendeeRow row;
    row.Attendee = attendee;
    row.Selected = !selectNode.IsEmpty() && selectNode == attendee;
    // The row is stored before it is filled, because FillAttendeeItem finds it by index.
    FRows.push_back(row);
    FillAttendeeItem(static_cast<int>(FRows.size()) - 1);
  }
  // Sorting comes last, since it compares the captions and sub items filled in the loop.
  Sort();
}

void TEventSetupAttendees::FillAttendeeItem(int index) {
  if (index < 0 || index >= static_cast<int>(FRows.size())) return;
  TAttendeeRow& row = FRows[static_cast<size_t>(index)];
  const TXMLNode& attendee = row.Attendee;
  const TXMLNode role = RoleOf(attendee);
  row.Caption = DisplayText(attendee);
  // The suffixes added below affect the shown text alone; the access column is sorted by the
  // separate values in sub items 3 to 5.
  std::string access = GetAttribute(role, "name");
  const bool owner = GetAttribute(attendee, "isowner") == "1";
  const bool enabled = GetAttribute(attendee, "isenabled") != "0";
  if (owner) access += Text(SCaptionAttendeeOwner);
  if (!enabled) access += Text(SCaptionAttendeeDisabled);
  const int userType = RoleTypeOf(role);
  // The order is fixed by CompareRows: company and email sit at their column number minus one,
  // while positions 3, 4 and 5 hold the enabled flag, the user type and the role's sort order.
  // Moving an entry changes the sorting.
  row.SubItems = {GetAttribute(attendee, "companyname"),
                  GetAttribute(attendee, "email"),
                  access,
                  GetAttribute(attendee, "isenabled"),
                  userType < 0 ? std::string() : IntToStr(userType),
                  GetAttribute(role, "sortorder")};
  // The manager flag shows while the messenger option is checked. SetFlagOnRows later picks rows
  // by this image, so a change of the option matters to it once the rows are refilled.
  const bool manager = GetAttribute(attendee, "ismessagemanager") == "1" && FHost.InstantMessengerChecked();
  // Owner and manager images take precedence over the enabled state, so a disabled owner keeps the
  // owner image and is marked as disabled in the access text.
  if (owner && manager) row.ImageIndex = AttendeeImageOwnerAndManager;
  else if (owner) row.ImageIndex = AttendeeImageOwner;
  else if (manager) row.ImageIndex = AttendeeImageMessageManager;
  else if (GetAttribute(attendee, "isenabled") == "1") row.ImageIndex = AttendeeImageEnabled;
  else row.ImageIndex = AttendeeImageDisabled;
}

int TEventSetupAttendees::CompareRows(const TAttendeeRow& a, const TAttendeeRow& b, int column) {
  switch (column) {
    case AttendeeColumnName: return CompareText(a.Caption, b.Caption);
    case AttendeeColumnCompany:
    case AttendeeColumnEmail:
      return CompareText(SubItem(a, static_cast<size_t>(column - 1)), SubItem(b, static_cast<size_t>(column - 1)));
    // The negation puts the larger flag first: "1" against "0" compares as 1, becomes -1, and the
    // enabled row leads.
    case AttendeeColumnAccess: {
      // Enabled rows first, then sponsors before bidders, then the role's sort order.
      int result = -CompareInts(SubItem(a, 3), SubItem(b, 3));
      // A row without a known role has an empty type here, which compares as 0.
      if (result == 0) result = CompareInts(SubItem(a, 4), SubItem(b, 4));
      if (result == 0) result = CompareInts(SubItem(a, 5), SubItem(b, 5));
      return result;
    }
    // An unknown column makes all rows equal, and the stable sort then leaves their order alone.
    default: return 0;
  }
}

// A second click on the same column flips the direction; another column starts ascending.
void TEventSetupAttendees::ColumnClick(int column) {
  if (column == FSortColumn) {
    FSortAscending = !FSortAscending;
  } else {
    FSortColumn = column;
    FSortAscending = true;
  }
  Sort();
}

void TEventSetupAttendees::Sort() {
  // Ties keep their present order, so sorting by name and then by company leaves names ordered
  // within a company.
  std::stable_sort(FRows.begin(), FRows.end(), [this](const TAttendeeRow& a, const TAttendeeRow& b) {
    const int result = CompareRows(a, b, FSortColumn);
    // Descending tests for result > 0 rather than negating the ascending test. A negated test
    // would call equal rows less than each other, which breaks the strict order std::stable_sort
    // requires.
    return FSortAscending ? result < 0 : result > 0;
  });
}

// ---- Adding -----------------------------------------------------------------------------------------

void TEventSetupAttendees::CheckAttendeeInvitable(const TXMLNode& user) const {
  // Users of other types pass without a check. For type 1 a missing permission callback counts as
  // a refusal, so the error is thrown unless the callback exists and agrees.
  if (GetAttribute(user, "permissionusertypeid") != "1") return;
  const auto& may = FRights.Attendee.UserRecordHasPermission;
  if (may && may(user, 1101)) return;
  throw EEventSetupError(
      Format(Text(SErrorCannotAddAttendee), {GetAttribute(user, "firstname"), GetAttribute(user, "lastname")}));
}

// Returns the attendee that now stands for the user, or an empty node when a warning is declined.
// Both warnings come before an attendee is touched, so answering no leaves the existing ones as
// they were.
TXMLNode TEventSetupAttendees::AddUserAsAttendee(const TXMLNode& user) {
  CheckAttendeeInvitable(user);
  const TXMLNode attendees = Attendees();
  const TXMLNode own = CurrentUserAttendee();
  const std::string display = DisplayText(user);
  const auto yes = [this, &display](const char* literal) {
    return FHost.Ask(Format(Text(literal), {display}), TMsgDlgType::mtWarning, mbYesNo) == mrYes;
  };
  if (GetAttribute(user, "iscompanyenabled") == "0" && !yes(SWarningAddDisabledCompany)) return {};
  if (GetAttribute(user, "isenabled") == "0" && !yes(SWarningAddInactiveBidder)) return {};

  const std::string userLiteral = XPathStringLiteral(GetAttribute(user, "userid"));
  // A user who is already an attendee is reused, so adding the same person twice refreshes the
  // copied fields and creates no second entry.
  TXMLNode attendee =
      attendees.SelectSingleNode("qn:attendee[(@userid = " + userLiteral + ") and (not(@deleted))]");
  if (attendee.IsEmpty()) {
    // A removed attendee is preferred to a new one because it keeps its eventattendeeid, role and
    // flags. Creation follows when there is nothing to restore.
    attendee = RestoreDeletedAttendee(attendees, userLiteral);
    if (attendee.IsEmpty()) attendee = CreateAttendeeFromUser(user, attendees, own, display);
  }
  CopyUserFields(user, attendee);
  attendee.SetAttribute("modified", "true");
  FHost.SetChanged();
  return attendee;
}

TXMLNode TEventSetupAttendees::RestoreDeletedAttendee(const TXMLNode& attendees, const std::string& userLiteral) {
  const std::string xpath = "qn:deletions/qn:attendee[@userid = " + userLiteral + "]";
  const TXMLNode deleted = Event().SelectSingleNode(xpath);
  if (deleted.IsEmpty()) return {};
  // Moving the first match out of qn:deletions has to precede the loop. The same query then finds
  // just further deletions of this user, which are dropped so that the restored attendee isn't
  // also listed as deleted.
  attendees.AppendChild(deleted);
  for (const TXMLNode& further : Event().SelectNodes(xpath)) further.Detach();
  deleted.RemoveAttribute("deleted");
  return deleted;
}

TXMLNode TEventSetupAttendees::CreateAttendeeFromUser(const TXMLNode& user, const TXMLNode& attendees,
                                                      const TXMLNode& own, const std::string& displayText) {
  const int userType = StrToIntDef(GetAttribute(user, "permissionusertypeid"), -1);
  const int role = FRights.FindProjectRole ? FRights.FindProjectRole(user, own, userType) : -1;
  // The role is settled before the element is appended, so a refusal leaves no half-built attendee
  // in the document.
  if (role < 0) throw EEventSetupError(Format(Text(SErrorCannotGrantAnyRole), {displayText}));
  // Both flags are read before the new element exists. In a list without owner or manager, the
  // first sponsor added gets isowner 1 and ismessagemanager 1, and the next sponsor gets 0 for
  // both. If a manager exists but no owner, the new sponsor becomes owner alone. Bidders get 0 for
  // both.
  const bool hasOwner = !attendees.SelectSingleNode("qn:attendee[@isowner = \"1\"]").IsEmpty();
  const bool hasManager = !attendees.SelectSingleNode("qn:attendee[@ismessagemanager = \"1\"]").IsEmpty();
  const TXMLNode attendee = AppendElement(attendees, "qn:attendee");
  attendee.SetAttribute("isenabled", GetAttribute(user, "isenabled"));
  attendee.SetAttribute("ismessagemanager", userType == putSponsor && !hasOwner && !hasManager ? "1" : "0");
  attendee.SetAttribute("isowner", userType == putSponsor && !hasOwner ? "1" : "0");
  const TXMLNode permissions = AppendElement(attendee, "qn:permissions");
  permissions.SetAttribute("permissionroleid", IntToStr(role));
  permissions.SetAttribute("modified", "true");
  attendee.SetAttribute("eventattendeeid", NewGuidString());
  attendee.SetAttribute("new", "true");
  return attendee;
}

void TEventSetupAttendees::AddAttendees() {
  std::string text;
  if (!FHost.PickUsers(text) || text.empty()) return;
  AddUsersFromAnswer(text);
}

void TEventSetupAttendees::AddUsersFromAnswer(const std::string& answerText) {
  if (answerText.empty()) return;
  const TXMLNode answer = LoadXML(answerText);
  EnsureQnSelection(answer);
  std::vector<TXMLNode> users;
  // The answer may itself be a single qn:user, which the descendant query below doesn't return.
  if (answer.NodeName() == "qn:user") users.push_back(answer);
  for (const TXMLNode& user : answer.SelectNodes(".//qn:user")) users.push_back(user);
  // Checking the whole list first means that a user who may not be invited stops the run before an
  // attendee is added. A failed role lookup can still stop it midway.
  for (const TXMLNode& user : users) CheckAttendeeInvitable(user);
  TXMLNode last;
  try {
    // A declined user gives an empty node and leaves last alone, so the refreshed list selects the
    // last one really added.
    for (const TXMLNode& user : users)
      if (TXMLNode added = AddUserAsAttendee(user)) last = added;
  } catch (...) {
    // The users before the refusal stay added; the list shows them.
    RefreshAttendeeList(last);
    throw;
  }
  RefreshAttendeeList(last);
  FHost.SetChanged();
}

// ---- Removing ---------------------------------------------------------------------------------------

bool TEventSetupAttendees::CanRemove(const TXMLNode& attendee, const TXMLNode& package) {
  // A forbidden removal throws and so ends the whole run, while false means the user declined for
  // this attendee and the caller goes on with the next row.
  const std::string name = GetUserDisplayName(attendee);
  const std::string id = GetAttribute(attendee, "eventattendeeid");
  const std::string idLiteral = XPathStringLiteral(id);
  // Spectators point to their attendee by id, so removing it would leave them with a dangling
  // reference. The error lists them by name, one on a line.
  const TXMLNodeList spectators =
      Event().SelectNodes("qn:attendees/qn:attendee[@spectatorattendeeid = " + idLiteral + "]");
  if (!spectators.Empty()) {
    std::string list;
    for (const TXMLNode& spectator : spectators) list += GetUserDisplayName(spectator) + "\r\n";
    throw EEventSetupError(Format(Text(SErrorCannotDeleteSpectatorAttendee), {name, list}));
  }
  // The bid test applies when the attendee's present role is of the bidder type.
  if (RoleUserType(attendee) == putBidder &&
      !Event()
           .SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid = " + idLiteral + "]/qn:metadata/qn:bid")
           .IsEmpty())
    throw EEventSetupError(Format(Text(SErrorCannotDeleteAttendeeWithBids), {name}));
  const std::string eventId = GetAttribute(Event(), "internaleventid");
  int attendeeId = 0;
  // An attendee created here carries a GUID, which doesn't parse as an integer, so the award
  // lookup is made for numeric ids alone. It also needs an event id.
  if (TryStrToInt(id, attendeeId) && !eventId.empty() && FHost.AttendeeHasAward(eventId, attendeeId))
    throw EEventSetupError(Format(Text(SErrorCannotDeleteAttendeeWithAward), {name}));
  if (!package.IsEmpty()) {
    const TXMLNodeList surveys = package.SelectNodes(
        "qn:questionnaires/qn:questionnaire/qn:questionnaireattendee[@eventattendeeid = " + idLiteral + "]");
    // The loop finishes before the question is put, so a survey entry of type 0 refuses the
    // removal without asking first.
    for (const TXMLNode& survey : surveys)
      if (GetAttribute(survey, "questionnaireattendeetypeid") == "0")
        throw EEventSetupError(Format(Text(SErrorSurveyOwner), {name}));
    // One question covers all surveys of this attendee; the answer is not carried over to the next
    // attendee.
    if (!surveys.Empty() && FHost.Ask(Format(Text(SPromptDeleteAttendeeWithSurveyResponse), {name}),
                                      TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
      return false;
  }
  return true;
}

void TEventSetupAttendees::RemoveSelectedAttendees() {
  if (FHost.Ask(Text(SPromptDeleteAttendee), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  const std::string eventId = GetAttribute(Event(), "internaleventid");
  // The id travels escaped; an unstored project has no surveys to look up.
  const std::string request = Format(SEventPackageRequest, {QuarnelEscapeAttribute(eventId)});
  // Without an event id the request text itself is parsed as the package. It holds no
  // questionnaires, so the survey checks in CanRemove find nothing and no server request is made.
  TXMLNode package = eventId.empty() ? LoadXML(Format(SEventPackageRequest, {std::string()}))
                                     : FHost.RequestEventPackage(request);
  if (!package.IsEmpty()) EnsureQnSelection(package);
  bool removed = false;
  try {
    // The index advances just for rows that stay. With rows 1 and 2 selected, erasing row 1 moves
    // the old row 2 to index 1, where the next pass looks; advancing here would skip it.
    for (size_t i = 0; i < FRows.size();) {
      if (!FRows[i].Selected || !CanRemove(FRows[i].Attendee, package)) {
        ++i;
        continue;
      }
      // The node has to be moved before its row is erased, because the row supplies it.
      FDocument.MoveNodeToDeletions(FRows[i].Attendee);
      FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
    }
  } catch (...) {
    // Attendees removed before the refusal stay removed, and that is a change of the project.
    if (removed) FHost.SetChanged();
    throw;
  }
  FHost.SetChanged();
}

// ---- Access -----------------------------------------------------------------------------------------

TAttendeeActionStates TEventSetupAttendees::ActionStates() const {
  TAttendeeActionStates states;
  const std::vector<TXMLNode> selected = SelectedAttendees();
  const TXMLNode own = CurrentUserAttendee();
  states.Remove = !selected.empty();
  // One owner, or the current user's own attendee, in the selection turns removal off for the
  // whole selection.
  for (const TXMLNode& attendee : selected)
    if ((!own.IsEmpty() && attendee == own) || GetAttribute(attendee, "isowner") == "1") states.Remove = false;
  states.SingleSelection = selected.size() == 1;
  if (selected.size() == 1) {
    // The owner command needs exactly one selected row whose role is of the sponsor type; with
    // several rows Owner isn't set here.
    states.Owner = RoleUserType(selected.front()) == putSponsor;
    states.OwnerChecked = GetAttribute(selected.front(), "isowner") == "1";
    states.MessageManagerChecked = GetAttribute(selected.front(), "ismessagemanager") == "1";
  }
  // Must follow the block above, because it builds on the Owner state set there.
  states.MessageManager = FHost.InstantMessengerChecked() && states.Owner;
  states.Disabled = !selected.empty();
  // Checked when no selected attendee is enabled. Two disabled rows and an enabled one give
  // unchecked. An empty selection gives checked, but the command itself is then off.
  states.DisabledChecked = std::none_of(selected.begin(), selected.end(),
                                        [](const TXMLNode& a) { return GetAttribute(a, "isenabled") == "1"; });
  states.Roles = !selected.empty();
  const auto& has = FRights.Attendee.HasSubdomainPermission;
  // Outside the administrator view email is available without a permission; inside it, a missing
  // callback counts as no permission.
  states.Email = !FRights.Attendee.AdministratorView || (has && has(108));
  states.Export = !selected.empty();
  return states;
}

// Hands a flag that one attendee should hold to the first selected row. The two images name the
// rows that can show the flag, and those holding it are cleared and refilled first. If A is owner
// and B is selected, MakeOwner sets A to 0 and B to 1.
void TEventSetupAttendees::SetFlagOnRows(const char* attribute, int imageA, int imageB) {
  const int chosen = FirstSelected();
  if (chosen < 0) return;
  for (size_t i = 0; i < FRows.size(); ++i) {
    const TAttendeeRow& row = FRows[i];
    if ((row.ImageIndex == imageA || row.ImageIndex == imageB) && GetAttribute(row.Attendee, attribute) == "1") {
      row.Attendee.SetAttribute(attribute, "0");
      row.Attendee.SetAttribute("modified", "true");
      FillAttendeeItem(static_cast<int>(i));
    }
  }
  // Setting comes after the loop because the chosen row may hold the flag already and have just
  // been cleared with the others.
  FRows[static_cast<size_t>(chosen)].Attendee.SetAttribute(attribute, "1");
  FRows[static_cast<size_t>(chosen)].Attendee.SetAttribute("modified", "true");
  FillAttendeeItem(chosen);
  FHost.SetChanged();
}

void TEventSetupAttendees::MakeOwner() {
  SetFlagOnRows("isowner", AttendeeImageOwner, AttendeeImageOwnerAndManager);
}

void TEventSetupAttendees::MakeMessageManager() {
  SetFlagOnRows("ismessagemanager", AttendeeImageMessageManager, AttendeeImageOwnerAndManager);
}

void TEventSetupAttendees::ToggleDisabled() {
  // The new state is worked out once, before rows change, so a mixed selection ends up uniform:
  // one enabled and one disabled row give checked = true and both become disabled. A second call
  // enables both.
  const bool checked = !ActionStates().DisabledChecked;
  for (size_t i = 0; i < FRows.size(); ++i) {
    if (!FRows[i].Selected) continue;
    const TXMLNode& attendee = FRows[i].Attendee;
    // The coming state is passed as an argument, since isenabled still holds the old one at this
    // point.
    TAttendeeProperties::ApplyEnabledStateToSurveys(FRights.Attendee, attendee, Event(), checked,
                                                    RoleUserType(attendee));
    attendee.SetAttribute("isenabled", checked ? "0" : "1");
    attendee.SetAttribute("modifiedpermissions", "true");
    attendee.SetAttribute("modified", "true");
    FillAttendeeItem(static_cast<int>(i));
    FHost.SetChanged();
  }
}

std::vector<TAttendeeRoleMenuItem> TEventSetupAttendees::BuildAttendeeRoleMenu() const {
  std::vector<TAttendeeRoleMenuItem> items;
  if (FRights.Attendee.Roles.IsEmpty()) return items;
  const TXMLNodeList roles = FRights.Attendee.Roles.SelectNodes(
      Format("qn:permissionrole[(qn:permissionset[@permissionmoduleid = \"%d\"]) and (@isdeleted = \"%d\")]",
             {pmoProject, 0}));
  // One pass for each type groups sponsors before bidders and keeps the list order within a group.
  // Roles of other types are left out.
  for (int userType : {putSponsor, putBidder}) {
    // The separator has an empty role id and is added even when one of the groups is empty.
    if (userType == putBidder) items.push_back({"-", {}});
    for (const TXMLNode& role : roles)
      if (RoleTypeOf(role) == userType)
        items.push_back({GetAttribute(role, "name"), GetAttribute(role, "permissionroleid")});
  }
  return items;
}

void TEventSetupAttendees::AttendeeRoleClick(const std::string& roleId) {
  const TAttendeeRights& rights = FRights.Attendee;
  const TXMLNode role = RoleById(rights.Roles, roleId);
  // The role to be given is checked once, without an override set, since that doesn't depend on
  // the attendee.
  if (!TAttendeeProperties::CanGrantRole(rights, Event(), role, {}))
    throw EEventSetupError(Text(SErrorCannotGrantRole));
  // Every attendee is checked before any changes.
  for (const TAttendeeRow& row : FRows) {
    if (!row.Selected) continue;
    const TXMLNode& attendee = row.Attendee;
    const std::string name = GetUserDisplayName(attendee);
    const TXMLNode current = RoleOf(attendee);
    const TXMLNode overrideSet = attendee.SelectSingleNode("qn:permissions/qn:permissionset[@permissionsetid]");
    // The user must also be able to grant the role being taken away, together with the attendee's
    // own permission set if it has an id. An attendee without a known role has nothing to check
    // here.
    if (!current.IsEmpty() && !TAttendeeProperties::CanGrantRole(rights, Event(), current, overrideSet))
      throw EEventSetupError(Format(Text(SErrorCannotChangeAttendeeRole), {name}));
    FHost.GetUserNode(attendee);
    try {
      TAttendeeProperties::CheckRoleAllowedForUser(rights, attendee, role);
    } catch (const EAttendeePropertiesError&) {
      throw EEventSetupError(Format(Text(SErrorCannotBeGivenThisRole), {name}));
    }
  }
  const int userType = RoleTypeOf(role);
  for (size_t i = 0; i < FRows.size(); ++i) {
    if (!FRows[i].Selected) continue;
    const TXMLNode& attendee = FRows[i].Attendee;
    // The type of the new role is passed in, because the attendee still refers to the old one
    // until the lines below.
    TAttendeeProperties::ApplyEnabledStateToSurveys(rights, attendee, Event(),
                                                    GetAttribute(attendee, "isenabled") == "0", userType);
    // An existing element is kept and its role id overwritten, so a permission set inside it
    // survives the change.
    TXMLNode permissions = attendee.SelectSingleNode("qn:permissions");
    if (permissions.IsEmpty()) permissions = AppendElement(attendee, "qn:permissions");
    permissions.SetAttribute("permissionroleid", roleId);
    permissions.SetAttribute("modified", "true");
    attendee.SetAttribute("modifiedpermissions", "true");
    attendee.SetAttribute("modified", "true");
    FillAttendeeItem(static_cast<int>(i));
  }
  FHost.SetChanged();
}

// ---- Editors ----------------------------------------------------------------------------------------

void TEventSetupAttendees::EditAttendeeProperties() {
  if (SelectedCount() != 1) return;
  const int index = FirstSelected();
  const TXMLNode attendee = FRows[static_cast<size_t>(index)].Attendee;
  // A deep copy is needed because the comparison below runs after the attendee has been replaced
  // in the document.
  const TXMLNode before = attendee.CloneNode(true);
  FHost.GetUserNode(attendee);
  TAttendeeDialogAnswer answer;
  // A cancelled dialog ends here, before an answer is applied to the document.
  if (!FHost.EditAttendee(attendee.Xml(), Event().Xml(), answer)) return;

  const TXMLNode edited = LoadXML(answer.AttendeeXml);
  const TXMLNode replaced = ReplaceNode(attendee, edited);
  // Later edits through this row go to the attendee that is now in the document.
  FRows[static_cast<size_t>(index)].Attendee = replaced;
  EnsureQnSelection(Event());
  replaced.SetAttribute("modified", "true");
  const auto roleId = [](const TXMLNode& node) {
    return GetAttribute(node.SelectSingleNode("qn:permissions"), "permissionroleid");
  };
  // The access mark is set when the enabled state, the role id or the attendee's own permission
  // set has changed. Changing just the email, for example, sets modified alone.
  if (GetAttribute(replaced, "isenabled") != GetAttribute(before, "isenabled") || roleId(replaced) != roleId(before) ||
      GetAttribute(replaced.SelectSingleNode("qn:permissions/qn:permissionset"), "modified") == "true")
    replaced.SetAttribute("modifiedaccess", "true");
  FillAttendeeItem(index);

  // Empty XML means the dialog sent nothing for this element: the old one stays and the result is
  // false. Otherwise the old element is replaced, or a copy is appended when there was none.
  const auto replaceChild = [this](const char* name, const std::string& xml) {
    if (xml.empty()) return false;
    const TXMLNode fresh = LoadXML(xml);
    const TXMLNode old = Event().SelectSingleNode(name);
    if (old.IsEmpty()) AppendNodeCopy(fresh, Event());
    else ReplaceNode(old, fresh);
    return true;
  };
  replaceChild("qn:eventwexels", answer.EventWexelsXml);
  // The formulas are looked at just when new ones were put in. One formula of type 1 that isn't
  // flagged deleted is enough to switch the display type.
  if (replaceChild("qn:wexelformulas", answer.WexelFormulasXml) &&
      !Event()
           .SelectSingleNode(Format("qn:wexelformulas/qn:formulas/qn:formula[(@wexelformulatypeid = \"%d\") and "
                                    "(not(@isdeleted = \"%d\"))]",
                                    {1, 1}))
           .IsEmpty())
    Event().SetAttribute("biddisplaytype", "3");
  // These moves come after the replacements, because the fragments just put in can carry nodes
  // flagged deleted. Whole eventwexel elements go before their children, so the last call deals
  // with flagged children of those that remain.
  FDocument.MoveNodesToDeletions("qn:attendees/qn:attendee/qn:exclude[@deleted]");
  FDocument.MoveNodesToDeletions("qn:eventwexels/qn:eventwexel[@deleted]");
  FDocument.MoveNodesToDeletions("qn:eventwexels/qn:eventwexel/qn:attendeewexel[@deleted]");
  FHost.SetChanged();
}

void TEventSetupAttendees::EditUserProperties() {
  if (SelectedCount() != 1) return;
  const int index = FirstSelected();
  const TXMLNode attendee = FRows[static_cast<size_t>(index)].Attendee;
  const TXMLNode saved = FHost.EditUser(attendee);
  // An empty node means there is nothing to take over, so neither the row nor the document
  // changes.
  if (saved.IsEmpty()) return;
  // Just the user id, names, company and email are taken over; the attendee's role and flags stay
  // as they are.
  CopyUserFields(saved, attendee);
  FillAttendeeItem(index);
  FHost.SetChanged();
}
