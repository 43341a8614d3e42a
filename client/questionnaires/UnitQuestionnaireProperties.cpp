/*
 * Edits a survey's properties and its attendees' access in memory, as XML documents that the
 * caller stores later. Load must run first: it fills the wrapper, the project's attendees and the
 * survey attendee records, then copies the wrapper's attributes into Values. Property edits stay
 * in Values until GetQuestionnaireXML writes them back, while attendee commands change the records
 * directly and end in RefreshItems, which recomputes and re-sorts the rows. Row indexes passed to
 * the commands refer to the current order of Items, so a caller must take a new selection after a
 * change. Refusals are thrown as EQuestionnaireError from the checks inside each step.
 */
#include "client/questionnaires/UnitQuestionnaireProperties.h"

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitDocumentsPrompt.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"

namespace {

constexpr const char* PropertiesClassName = "TFormQuestionnaireProperties";
constexpr int PermissionRespond = 904;
constexpr int PermissionRespondAlternate = 1301;
constexpr int EvaluatePermission = 905;
constexpr int PermissionSeeNames = 909;
constexpr int PermissionOverrideProject = 614;
constexpr int PermissionOverrideSubdomain = 512;
// The largest 32-bit int, so that within one user type an attendee without a survey role sorts
// after those with one when the order is ascending.
constexpr int NoRoleSortOrder = 2147483647;
constexpr const char* InvalidNameChars = "\\/:*?\"<>|";

std::string PropertiesText(const char* literal) { return Translate(PropertiesClassName, literal); }

// Being noreturn, it ends the calling method; code after a Refuse can rely on the tested
// condition.
[[noreturn]] void Refuse(const std::string& text) { throw EQuestionnaireError(text); }

bool ConfirmProperties(const std::string& text, TMsgDlgType type = TMsgDlgType::mtConfirmation) {
  return DocumentsMessageDlg(text, type, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
}

TXMLNode RoleSetOf(const TXMLNode& role) { return role ? role.SelectSingleNode("qn:permissionset") : TXMLNode(); }

// Text that is not a number gives -1, which differs from the user types 0 and 1 that Roles offers.
int RoleUserType(const TXMLNode& role) {
  return StrToIntDef(GetAttribute(RoleSetOf(role), "permissionusertypeid"), -1);
}

bool HasAny(const TXMLNode& record, std::initializer_list<int> permissions) {
  for (int permission : permissions)
    if (UserHasPermission(record, permission)) return true;
  return false;
}

bool IsRespondent(const TXMLNode& record) { return HasAny(record, {PermissionRespond, PermissionRespondAlternate}); }

bool HasSurveyRole(const TXMLNode& record) { return record && !FindUserRole(record).IsEmpty(); }

// Blind means that the record may evaluate (905) but lacks the permission to see names (909). A
// record without a survey role does not count as blind.
bool IsBlind(const TXMLNode& record) {
  return HasSurveyRole(record) && UserHasPermission(record, EvaluatePermission) &&
         !UserHasPermission(record, PermissionSeeNames);
}

// Gives a null node when the permissions object does not exist; ToggleBlindEvaluation tests for
// that before it uses the set.
TXMLNode CurrentUserSubdomainSet() {
  if (!GQuarnelPermissions) return {};
  return GQuarnelPermissions->GetConnectionPermissions().Root().GetCurrentUserPermissionSet();
}

TXMLNode RoleById(int roleId) {
  if (!GQuarnelPermissions) return {};
  const TXMLNode roles = GQuarnelPermissions->GetRoles();
  if (!roles) return {};
  return roles.SelectSingleNode(Format("qn:permissionrole[@permissionroleid = \"%d\"]", {roleId}));
}

// Touches only the role id and the modified mark. An override already stored as a permissionset
// child of qn:permissions stays in place when the role changes.
void SetRole(const TXMLNode& record, int roleId) {
  TXMLNode permissions = record.SelectSingleNode("qn:permissions");
  if (!permissions) permissions = AppendElement(record, "qn:permissions");
  permissions.SetAttribute("permissionroleid", IntToStr(roleId));
  permissions.SetAttribute("modified", "true");
}

std::string ToISOUTC(TDateTime local) { return DateTimeToISO(LocalToUTCDateTime(local)); }

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty one is found at every
// position and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Refreshes the attendee items as a change over several attendees ends, refused or not.
struct TRefreshItemsOnExit {
  TQuestionnairePropertiesModel& Model;
  ~TRefreshItemsOnExit() {
    // The destructor also runs while a Refuse from the loop is unwinding the stack. An exception
    // leaving it would then terminate the program, so a failing refresh is swallowed and the
    // refusal reaches the caller.
    try {
      Model.RefreshItems();
    } catch (...) {
    }
  }
};

// The selected items' attendees, held apart from the items a refresh rebuilds.
std::vector<TXMLNode> SelectedAttendees(const std::vector<TSurveyAttendeeItem>& items, const std::vector<int>& selected) {
  std::vector<TXMLNode> attendees;
  // An index outside the list throws here, before the calling loop has changed a record.
  for (int index : selected) attendees.push_back(items.at(static_cast<size_t>(index)).Attendee);
  return attendees;
}

}  // namespace

// Only a reference is kept, so the server object must outlive the model.
TQuestionnairePropertiesModel::TQuestionnairePropertiesModel(TQuarnelServer& server) : FServer(server) {}

// The order of the steps matters: the project must be parsed before its attendees are requested by
// its id, and the wrapper and the acting attendee must be known before a new attendee document is
// built from them.
void TQuestionnairePropertiesModel::Load(int mode, const std::string* surveyXml, const std::string& projectXml,
                                         const std::string* attendeesXml) {
  FMode = mode;
  FEvent = LoadQuestionnaireXML(projectXml);
  // The project's attendees with their users.
  const std::string reply = FServer.SendRequest("<qn:attendees xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" +
                                                QuarnelEscapeAttribute(FEvent.GetAttribute("internaleventid")) +
                                                "\" includeusers=\"true\" />");
  const TXMLNode answer = FServer.ParseReply(reply);
  // Without an answer an empty attendee list takes its place, so RefreshItems can still run its
  // selection and simply finds no rows.
  FProjectAttendees = LoadQuestionnaireXML(answer ? answer.Xml() : std::string("<qn:attendees xmlns:qn=\"quarnel-node-2.2\"/>"));

  if (surveyXml) {
    FWrapper = LoadQuestionnaireXML(*surveyXml);
  } else {
    // A new survey starts with empty option sets and sections. They stay that way unless
    // ChooseTemplate marks a template, whose content then replaces them in GetQuestionnaireXML.
    FWrapper = LoadQuestionnaireXML(
        "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" publishtypeid=\"0\"><eq:questionnaire "
        "xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:optionsets/><eq:sections/></eq:questionnaire></qn:questionnaire>");
    FWrapper.SetAttribute("internaleventid", FEvent.GetAttribute("internaleventid"));
  }
  Values = {};
  Values.TemplateId = FWrapper.GetAttribute("eventquestionnairetemplateid");
  Values.TemplateName = FWrapper.GetAttribute("templatename");
  // The server is asked for the name only when the wrapper carries a template id without one.
  if (Values.TemplateName.empty() && !Values.TemplateId.empty())
    Values.TemplateName = GetAttribute(RequestQuestionnaireTemplateHead(FServer, Values.TemplateId), "name");
  // Tells GetQuestionnaireXML to keep the loaded questionnaire content; ChooseTemplate turns it to
  // true.
  FWrapper.SetAttribute("newtemplate", "false");

  // The acting attendee: the session's user, else (and in administrator view) the project's owner.
  FActing = GAdministratorView ? TXMLNode()
                               : FEvent.SelectSingleNode("qn:attendees/qn:attendee[@userid = " +
                                                         XPathStringLiteral(FServer.UserId()) + "]");
  if (!FActing) FActing = FEvent.SelectSingleNode("qn:attendees/qn:attendee[@isowner = \"1\"]");
  if (attendeesXml) {
    FAttendees = LoadQuestionnaireXML(*attendeesXml);
  } else {
    FAttendees = LoadQuestionnaireXML("<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"" +
                                      QuarnelEscapeAttribute(FWrapper.GetAttribute("eventquestionnaireid")) + "\"/>");
    const TXMLNode record = AppendElement(FAttendees, "qn:questionnaireattendee");
    record.SetAttribute("eventattendeeid", GetAttribute(FActing, "eventattendeeid"));
    record.SetAttribute("isowner", "1");
    record.SetAttribute("isenabled", "1");
    const TXMLNode user = UserOf(FActing);
    // The role is searched without a granter, because no survey record exists yet from which the
    // acting attendee's rights could come. A negative result means no role fits, and the load is
    // refused, as the new survey's owner would have no access.
    const int role = FindMatchingRole(user, {}, pmoQuestionnaire, GetUserPermissionUserType(FActing), false, false);
    if (role < 0) Refuse(PropertiesText(SErrorCurrentUserNoRole));
    SetRole(record, role);
  }

  Values.Name = FWrapper.GetAttribute("name");
  // Line breaks are stored as br tags and edited as CR LF; GetQuestionnaireXML turns them back.
  Values.Description = Replaced(FWrapper.GetAttribute("description"), "<br />", "\r\n");
  Values.SignificantDigits = StrToIntDef(FWrapper.GetAttribute("significantdigits"), 0);
  const std::string due = FWrapper.GetAttribute("duedatetime");
  // TDateTime counts in days, so 0.5 is twelve hours: a new survey opened today at 15:20 is due
  // today at 12:00. With no evaluator date stored either, the evaluators' default below becomes
  // tomorrow at 12:00.
  Values.DueDateTime = due.empty() ? DateOf(LocalNow()) + 0.5 : UTCToLocalDateTime(ISOToDateTime(due));
  Values.ForceEvaluatorDueDate = FWrapper.GetAttribute("forceevaluatorduedatetime") == "1";
  const std::string evaluatorDue = FWrapper.GetAttribute("evaluatorduedatetime");
  Values.EvaluatorDueDateTime =
      evaluatorDue.empty() ? Values.DueDateTime + 1 : UTCToLocalDateTime(ISOToDateTime(evaluatorDue));

  // RefreshItems builds rows only when the list is empty, so without this a second Load would keep
  // the rows of the previous project.
  Items.clear();
  // The modes without an attendees page leave Items empty. This also keeps RecordOf from adding
  // survey records for project attendees who have none.
  if (FMode == qpmWizard || FMode == qpmAttendees) RefreshItems();
  // The attendees-only dialog stands on page 1 although PageCount is 1, which is why BackEnabled
  // looks at the mode as well as the page.
  Page = FMode == qpmAttendees ? 1 : 0;
}

std::string TQuestionnairePropertiesModel::Caption() const {
  // Page counts from 0, the title from 1: page 0 of the wizard reads "Step 1 of 2".
  if (FMode == qpmWizard) return Format(PropertiesText(SCaptionPropertiesWizard), {Page + 1, PageCount()});
  return PropertiesText(FMode == qpmAttendees ? SCaptionAttendeesOnly : SCaptionPropertiesOnly);
}

std::string TQuestionnairePropertiesModel::NextCaption() const {
  return PropertiesText(FMode != qpmWizard || Page == PageCount() - 1 ? SCaptionPropertiesFinish : SCaptionPropertiesNext);
}

// A failed check throws, so the page does not change and the dialog stays open. In the wizard page
// 0 leads to page 1 and returns false; page 1, and the single page of the other modes, returns
// true.
bool TQuestionnairePropertiesModel::Next() {
  if (Page == 0) ValidateProperties();
  else ValidateAttendees();
  if (FMode == qpmWizard && Page < PageCount() - 1) {
    ++Page;
    return false;
  }
  return true;
}

// Going back validates too, so a page with invalid entries cannot be left in either direction.
void TQuestionnairePropertiesModel::Back() {
  if (Page == 0) ValidateProperties();
  else ValidateAttendees();
  if (Page > 0) --Page;
}

// ---- Properties -------------------------------------------------------------------------------------

void TQuestionnairePropertiesModel::SetDueDateTime(TDateTime local) {
  Values.DueDateTime = local;
  // An equal time counts as too early, as in ValidateProperties. With evaluators due Thursday
  // 12:00, moving the respondents' date to Friday 12:00 moves the evaluators' to Saturday 12:00;
  // moving it to Wednesday leaves Thursday alone.
  if (Values.DueDateTime >= Values.EvaluatorDueDateTime) Values.EvaluatorDueDateTime = Values.DueDateTime + 1;
}

void TQuestionnairePropertiesModel::SetForceEvaluatorDueDate(bool force) {
  Values.ForceEvaluatorDueDate = force;
  // Turning the option on or off drops an evaluator date chosen before and returns to one day
  // after the respondents' date.
  Values.EvaluatorDueDateTime = Values.DueDateTime + 1;
}

void TQuestionnairePropertiesModel::ChooseTemplate(const std::string& documentXml) {
  const TXMLNode document = LoadXML(documentXml);
  EnsureQnSelection(document);
  const std::string id = GetNodeText(
      document, Format("qn:librarydocumentrevisions/qn:librarydocumentrevision[@iscurrent = %d]/@applicationid", {1}));
  int numeric = 0;
  // The number is used only as a check that the document has a usable application id; the request
  // below sends the original text. A document without a current revision is refused here.
  if (!TryStrToInt(id, numeric)) Refuse(Translate("TQuarnelServer", SErrorInvalidXML));
  const TXMLNode head = RequestQuestionnaireTemplateHead(FServer, id);
  if (!head) Refuse(Translate("TQuarnelServer", SErrorInvalidXML));
  // Set only after both checks have passed, so a refused document leaves the former template in
  // force. Only the template's head is read here; its content is fetched in GetQuestionnaireXML.
  FWrapper.SetAttribute("newtemplate", "true");
  Values.TemplateId = head.GetAttribute("eventquestionnairetemplateid");
  Values.TemplateName = head.GetAttribute("name");
}

void TQuestionnairePropertiesModel::ValidateProperties() const {
  // Both required fields are collected first, so that one message names everything that is
  // missing.
  std::string missing;
  if (Values.Name.empty()) missing += PropertiesText(SFieldSurveyName);
  if (Values.TemplateId.empty()) missing += PropertiesText(SFieldSurveyTemplate);
  if (!missing.empty()) Refuse(Format(PropertiesText(SErrorRequiredFields), {missing}));
  // Needed although SetDueDateTime keeps the order, because a loaded survey can bring its own
  // dates and Values can be written from outside.
  if (Values.DueDateTime >= Values.EvaluatorDueDateTime) Refuse(PropertiesText(SErrorEvaluatorDueDate));
  // One character of the set is enough to refuse: "Q1/Q2" fails because of the slash.
  if (Values.Name.find_first_of(InvalidNameChars) != std::string::npos)
    Refuse(PropertiesText(SPromptInvalidNameChars) + ": \r\n\\ / : * ? \" < > |");
}

// ---- Attendees --------------------------------------------------------------------------------------

TXMLNode TQuestionnairePropertiesModel::UserOf(const TXMLNode& attendee) const {
  if (!attendee) return {};
  EnsureQnSelection(attendee);
  const TXMLNode user = attendee.SelectSingleNode("qn:user");
  // An attendee element without a nested qn:user is itself taken as the source of the user's
  // permissions.
  return user ? user : attendee;
}

// Project attendees and survey records are joined by eventattendeeid. The result is null when
// there is no record yet; RecordOf is the variant that adds one.
TXMLNode TQuestionnairePropertiesModel::FindRecord(const TXMLNode& attendee) const {
  return FAttendees.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = " +
                                     XPathStringLiteral(GetAttribute(attendee, "eventattendeeid")) + "]");
}

TXMLNode TQuestionnairePropertiesModel::ActingRecord() const { return FActing ? FindRecord(FActing) : TXMLNode(); }

// The permission set that limits what may be handed out: the subdomain's in administrator view,
// else what the acting attendee effectively holds in this survey.
TXMLNode TQuestionnairePropertiesModel::GranterSet() const {
  if (GAdministratorView) return CurrentUserSubdomainSet();
  return GetUserEffectivePermissionSet(ActingRecord());
}

// Finds the attendee's survey record or appends one that is neither owner nor enabled, with a
// matching role if there is one. A record for which no role fits gets no qn:permissions element,
// and GetAttendeesXML leaves it out of the result.
TXMLNode TQuestionnairePropertiesModel::RecordOf(const TXMLNode& attendee) {
  if (TXMLNode found = FindRecord(attendee)) return found;
  const TXMLNode record = AppendElement(FAttendees, "qn:questionnaireattendee");
  record.SetAttribute("eventattendeeid", GetAttribute(attendee, "eventattendeeid"));
  record.SetAttribute("isowner", "0");
  record.SetAttribute("isenabled", "0");
  const bool acting = GetAttribute(attendee, "eventattendeeid") == GetAttribute(FActing, "eventattendeeid");
  // For the acting attendee, ActingRecord would find the record appended just above, which has no
  // role yet and so cannot serve as its own granter.
  const TXMLNode granter = GAdministratorView || acting ? TXMLNode() : ActingRecord();
  const int role =
      FindMatchingRole(UserOf(attendee), granter, pmoQuestionnaire, GetUserPermissionUserType(attendee), true, true);
  if (role >= 0) SetRole(record, role);
  return record;
}

std::string TQuestionnairePropertiesModel::DisplayName(const TXMLNode& attendee) const {
  return GetUserDisplayName(attendee);
}

void TQuestionnairePropertiesModel::FillItem(TSurveyAttendeeItem& item) {
  const TXMLNode& a = item.Attendee;
  // The record must be fetched first, since it may be created here and the survey columns below
  // are read from it.
  item.Record = RecordOf(a);
  const TXMLNode& r = item.Record;
  item.Caption = Format("%s %s", {a.GetAttribute("firstname"), a.GetAttribute("lastname")});
  item.Company = a.GetAttribute("companyname");
  const TXMLNode projectRole = FindUserRole(a);
  item.ProjectAccess = GetAttribute(projectRole, "name");
  if (a.GetAttribute("isenabled") != "1") item.ProjectAccess = Format(PropertiesText(SFormatDisabled), {item.ProjectAccess});
  const TXMLNode surveyRole = FindUserRole(r);
  item.Enabled = r.GetAttribute("isenabled") == "1";
  // The missing role is tested before the disabled flag, so a disabled attendee without a role
  // shows "* Denied *". One with a role named Editor shows "Editor (Disabled)".
  if (!surveyRole)
    item.SurveyAccess = PropertiesText(SCaptionNoPossibleRole);
  else if (!item.Enabled)
    item.SurveyAccess = Format(PropertiesText(SFormatDisabled), {surveyRole.GetAttribute("name")});
  else
    item.SurveyAccess = surveyRole.GetAttribute("name");
  item.UserType = RoleUserType(projectRole);
  item.ProjectSortOrder = StrToIntDef(GetAttribute(projectRole, "sortorder"), 0);
  item.SurveySortOrder = surveyRole ? StrToIntDef(surveyRole.GetAttribute("sortorder"), 0) : NoRoleSortOrder;
  // The first match decides the image. A disabled owner still gets 0, and an attendee with both
  // 903 and 905 gets 1, not 2.
  if (r.GetAttribute("isowner") == "1") item.Image = 0;
  else if (!item.Enabled) item.Image = 5;
  else if (HasAny(r, {902, 903, 906, 907, 908})) item.Image = 1;
  else if (UserHasPermission(r, EvaluatePermission)) item.Image = 2;
  else if (IsRespondent(r)) item.Image = 3;
  else item.Image = -1;
  // More than display: ToggleBlindEvaluation reads this value to choose its direction and to
  // decide on the warning.
  item.StateImage = IsBlind(r) ? 1 : 0;
}

// Rows are created once per Load and afterwards refilled from the records, so edits must go to the
// record; a value set only on the row is overwritten. The closing sort can move rows to other
// indexes.
void TQuestionnairePropertiesModel::RefreshItems() {
  if (Items.empty()) {
    for (const TXMLNode& attendee : FProjectAttendees.SelectNodes("descendant-or-self::qn:attendee")) {
      TSurveyAttendeeItem item;
      item.Attendee = attendee;
      Items.push_back(item);
    }
  }
  for (TSurveyAttendeeItem& item : Items) FillItem(item);
  Sort();
}

int TQuestionnairePropertiesModel::CompareItems(const TSurveyAttendeeItem& a, const TSurveyAttendeeItem& b) const {
  // Compares instead of subtracting, since a difference with NoRoleSortOrder could overflow an
  // int.
  const auto cmp = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
  int result = 0;
  switch (SortColumn) {
    case 0: result = AnsiCompareText(a.Caption, b.Caption); break;
    case 1: result = AnsiCompareText(a.Company, b.Company); break;
    case 2:
      result = cmp(a.UserType, b.UserType);
      if (result == 0) result = cmp(a.ProjectSortOrder, b.ProjectSortOrder);
      break;
    default:
      // Enabled attendees come first, then user type, then the role's sort order. SortColumn
      // starts at 3, so this is the initial order.
      result = cmp(a.Enabled ? 0 : 1, b.Enabled ? 0 : 1);
      if (result == 0) result = cmp(a.UserType, b.UserType);
      if (result == 0) result = cmp(a.SurveySortOrder, b.SurveySortOrder);
  }
  // The whole result is negated, tie-breakers included, so descending order by survey access puts
  // disabled attendees on top.
  return Descending ? -result : result;
}

void TQuestionnairePropertiesModel::Sort() {
  // A stable sort keeps equal rows in their earlier order, in both directions: sorting by name and
  // then by company leaves the names ordered within each company.
  std::stable_sort(Items.begin(), Items.end(), [this](const TSurveyAttendeeItem& a, const TSurveyAttendeeItem& b) {
    return CompareItems(a, b) < 0;
  });
}

void TQuestionnairePropertiesModel::ColumnClick(int column) {
  // A second click on the same column reverses it; another column starts ascending.
  if (column == SortColumn) Descending = !Descending;
  else {
    SortColumn = column;
    Descending = false;
  }
  Sort();
}

std::vector<TSurveyRoleChoice> TQuestionnairePropertiesModel::Roles() const {
  // Lists the survey roles that are not deleted, those of user type 0 before those of type 1.
  // Without loaded roles the list is empty.
  std::vector<TSurveyRoleChoice> choices;
  if (!GQuarnelPermissions) return choices;
  const TXMLNode roles = GQuarnelPermissions->GetRoles();
  if (!roles) return choices;
  for (int type : {0, 1})
    for (const TXMLNode& role : roles.SelectNodes(
             Format("qn:permissionrole[(qn:permissionset[(@permissionmoduleid = \"%d\") and (@permissionusertypeid = "
                    "\"%d\")]) and (@isdeleted = \"%d\")]",
                    {pmoQuestionnaire, type, 0})))
      choices.push_back({StrToIntDef(role.GetAttribute("permissionroleid"), 0), role.GetAttribute("name"), type});
  return choices;
}

TSurveyAttendeeStates TQuestionnairePropertiesModel::States(const std::vector<int>& selected) const {
  TSurveyAttendeeStates s;
  if (selected.empty()) return s;
  // The "all" flags start true and are cleared by the first row that does not fit; anyEnabled
  // works the other way round. An empty selection has already returned, else these flags would
  // wrongly stay true for it.
  bool allRoles = true;
  bool anyEnabled = false;
  bool allType0 = true;
  bool allOther = true;
  bool all905 = true;
  bool allBlind = true;
  for (int index : selected) {
    const TSurveyAttendeeItem& item = Items.at(static_cast<size_t>(index));
    const bool role = HasSurveyRole(item.Record);
    allRoles = allRoles && role;
    anyEnabled = anyEnabled || item.Record.GetAttribute("isenabled") == "1";
    allType0 = allType0 && item.UserType == 0;
    allOther = allOther && item.UserType != 0;
    all905 = all905 && role && UserHasPermission(item.Record, EvaluatePermission);
    allBlind = allBlind && IsBlind(item.Record);
  }
  const TSurveyAttendeeItem& first = Items.at(static_cast<size_t>(selected.front()));
  s.Owner = selected.size() == 1 && first.UserType == 0 && HasSurveyRole(first.Record);
  s.Access = true;
  // A selection that mixes user types 0 and 1 turns both of these off.
  s.AccessUserType0 = allType0;
  s.AccessUserType1 = allOther;
  s.EnableDisable = allRoles;
  s.DisableCaption = anyEnabled;
  s.Permissions = selected.size() == 1 && HasSurveyRole(first.Record);
  // Offered only when every selected attendee has a role and may evaluate; the check mark needs
  // all of them to be blind already.
  s.Blind = allRoles && all905;
  s.BlindChecked = allBlind;
  return s;
}

// Checks the role itself against the acting user's rights once, then each attendee in turn, and
// writes the role as it goes. An attendee refused in the middle therefore ends the loop with the
// earlier ones already changed.
void TQuestionnairePropertiesModel::AssignRole(int roleId, const std::vector<int>& selected) {
  const TXMLNode roleSet = RoleSetOf(RoleById(roleId));
  if (!roleSet) Refuse(PropertiesText(SErrorCannotGrantSurveyRole));
  // Outside administrator view the role must be grantable twice, by the user's subdomain
  // permissions and by the acting attendee's rights in this survey.
  if (!CanGrantPermissionSet(CurrentUserSubdomainSet(), roleSet) ||
      (!GAdministratorView && !CanGrantPermissionSet(GetUserEffectivePermissionSet(ActingRecord()), roleSet)))
    Refuse(PropertiesText(SErrorCannotGrantSurveyRole));
  const TXMLNode granter = GranterSet();
  const bool toEvaluator = TestPermissionNode(roleSet, EvaluatePermission, pmAccess, false);
  const bool toRespondent = TestPermissionNode(roleSet, PermissionRespond, pmAccess, false) ||
                            TestPermissionNode(roleSet, PermissionRespondAlternate, pmAccess, false);
  // Refusals leave what was changed before the refused attendee.
  const TRefreshItemsOnExit refresh{*this};
  const std::vector<TXMLNode> attendees = SelectedAttendees(Items, selected);
  for (const TXMLNode& attendee : attendees) {
    const TXMLNode record = RecordOf(attendee);
    if (!HasSurveyRole(record)) Refuse(Format(PropertiesText(SErrorAttendeeNoRole), {DisplayName(attendee)}));
    // Looks at what the attendee holds now, not at the new role: whoever could not grant the
    // present rights may not replace them either.
    if (!CanGrantPermissionSet(granter, GetUserEffectivePermissionSet(record)))
      Refuse(Format(PropertiesText(SErrorCannotChangeAttendee), {DisplayName(attendee)}));
    // The attendee's own user permissions are the ceiling; a role that reaches beyond them is
    // refused.
    if (!PermissionSetCovers(GetUserEffectivePermissionSet(UserOf(attendee)), roleSet))
      Refuse(PropertiesText(SErrorCannotBeGrantedSurveyRole));
    bool asked = false;
    // A missing or unreadable revision counts as 1, so no question is asked for it.
    if (StrToIntDef(record.GetAttribute("revision"), 1) > 1) {
      const std::string name = attendee.GetAttribute("firstname") + " " + attendee.GetAttribute("lastname");
      // The question depends on the old access and the new role together. A respondent moved to a
      // role with 905 is asked about evaluating; a respondent given another role that only
      // responds is not asked.
      const char* question = nullptr;
      if (IsRespondent(record) && toEvaluator) question = SPromptChangeToEvaluator;
      else if (UserHasPermission(record, EvaluatePermission) && toRespondent) question = SPromptChangeToRespondent;
      if (question) {
        // Cancel skips this attendee and goes on with the next, unlike a refusal, which ends the
        // whole command.
        if (!ConfirmProperties(Format(PropertiesText(question), {name}))) continue;
        asked = true;
      }
    }
    SetRole(record, roleId);
    if (asked) record.SetAttribute("reset", "true");
    else record.RemoveAttribute("reset");
  }
}

void TQuestionnairePropertiesModel::SetOwner(const std::vector<int>& selected) {
  // Writes the flag on every row, so the former owner loses it. An empty or multiple selection is
  // not refused here but by the owner count in ValidateAttendees.
  for (size_t i = 0; i < Items.size(); ++i) {
    const bool chosen = std::find(selected.begin(), selected.end(), static_cast<int>(i)) != selected.end();
    Items[i].Record.SetAttribute("isowner", chosen ? "1" : "0");
  }
  RefreshItems();
}

void TQuestionnairePropertiesModel::ToggleEnabled(const std::vector<int>& selected) {
  bool anyEnabled = false;
  // The selection ends up uniform: one enabled and two disabled attendees all become disabled, and
  // the next call enables all three. States derives DisableCaption by the same rule.
  for (int index : selected) anyEnabled = anyEnabled || Items.at(static_cast<size_t>(index)).Record.GetAttribute("isenabled") == "1";
  for (int index : selected) Items.at(static_cast<size_t>(index)).Record.SetAttribute("isenabled", anyEnabled ? "0" : "1");
  // Refreshed only after the loop, because the sort would make the remaining indexes point to
  // other attendees.
  RefreshItems();
}

void TQuestionnairePropertiesModel::ToggleBlindEvaluation(const std::vector<int>& selected) {
  if (selected.empty()) return;
  const TXMLNode granter = GranterSet();
  // Blind evaluation is the withdrawal of 909, so the acting user needs both access to that
  // permission and the right to grant it.
  if (!granter || !TestPermissionNode(granter, PermissionSeeNames, pmAccess, false) ||
      !TestPermissionNode(granter, PermissionSeeNames, pmGrant, false))
    Refuse(PropertiesText(SErrorCannotToggleBlind));
  // The first selected row sets the direction for all: if it is blind, names become visible for
  // the whole selection, else hidden.
  const bool blind = Items.at(static_cast<size_t>(selected.front())).StateImage != 1;
  if (blind) {
    bool anyBlind = false;
    // The warning appears only when no attendee in the list is blind yet. Cancel returns before a
    // record is touched.
    for (const TSurveyAttendeeItem& item : Items) anyBlind = anyBlind || item.StateImage == 1;
    if (!anyBlind && !ConfirmProperties(PropertiesText(SWarningHideRespondentNames), TMsgDlgType::mtWarning)) return;
  }
  const TRefreshItemsOnExit refresh{*this};
  const std::vector<TXMLNode> attendees = SelectedAttendees(Items, selected);
  for (const TXMLNode& attendee : attendees) {
    const TXMLNode record = RecordOf(attendee);
    if (!CanGrantPermissionSet(granter, GetUserEffectivePermissionSet(record)))
      Refuse(Format(PropertiesText(SErrorCannotSetBlindFor), {DisplayName(attendee)}));
    // The change is tried on a separately parsed copy, so that an attendee whose permissions do
    // not cover the result is refused with the real record unchanged.
    const TXMLNode copy = LoadQuestionnaireXML(record.Xml());
    SetUserPermission(copy, PermissionSeeNames, !blind, pmAccess);
    if (!PermissionSetCovers(GetUserEffectivePermissionSet(UserOf(attendee)), GetUserEffectivePermissionSet(copy)))
      Refuse(Format(PropertiesText(SErrorCannotHaveBlindAccess), {DisplayName(attendee)}));
    SetUserPermission(record, PermissionSeeNames, !blind, pmAccess);
  }
}

void TQuestionnairePropertiesModel::PreparePermissions(int index, std::string& roleSetXml, std::string& overrideSetXml) {
  const TSurveyAttendeeItem& item = Items.at(static_cast<size_t>(index));
  // First comes the general right to override, from the subdomain or the project depending on the
  // view, then the right over this attendee's present permissions. The output strings are filled
  // only after both checks.
  const bool may = GAdministratorView ? HasSubdomainPermission(PermissionOverrideSubdomain)
                                      : UserHasPermission(FActing, PermissionOverrideProject);
  if (!may) Refuse(PropertiesText(SErrorCannotOverrideAny));
  if (!CanGrantPermissionSet(GranterSet(), GetUserEffectivePermissionSet(item.Record)))
    Refuse(PropertiesText(SErrorCannotOverrideUser));
  roleSetXml = RoleSetOf(FindUserRole(item.Record)).Xml();
  const TXMLNode existing = item.Record.SelectSingleNode("qn:permissions/qn:permissionset");
  // An empty string tells the caller that the attendee has no override yet.
  overrideSetXml = existing ? existing.Xml() : std::string();
}

void TQuestionnairePropertiesModel::ApplyPermissionOverride(int index, const std::string& overrideSetXml) {
  const TSurveyAttendeeItem item = Items.at(static_cast<size_t>(index));
  const TXMLNode roleSet = RoleSetOf(FindUserRole(item.Record));
  const TXMLNode override = LoadQuestionnaireXML(overrideSetXml);
  // The role and the override are merged before the checks, since the attendee's final rights come
  // from both. Both checks run before the record is changed.
  const TXMLNode effective = BuildEffectivePermissionSet(roleSet, override);
  if (!PermissionSetCovers(GetUserEffectivePermissionSet(UserOf(item.Attendee)), effective))
    Refuse(PropertiesText(SErrorCannotBeGrantedOverrides));
  if (!CanGrantPermissionSet(GranterSet(), effective)) Refuse(PropertiesText(SErrorCannotOverrideUser));
  const TXMLNode permissions = item.Record.SelectSingleNode("qn:permissions");
  // The override was parsed into a document of its own, and a DOM node must be imported before it
  // can be inserted into another document.
  const TXMLNode imported = permissions.OwnerDocument().ImportNode(override, true);
  imported.SetAttribute("modified", "true");
  // Replacing keeps a single override per record, which is what PreparePermissions reads back.
  if (const TXMLNode existing = permissions.SelectSingleNode("qn:permissionset"))
    permissions.ReplaceChild(imported, existing);
  else
    permissions.AppendChild(imported);
  permissions.SetAttribute("modified", "true");
  RefreshItems();
}

std::vector<std::string> TQuestionnairePropertiesModel::SpectatorEntries() const {
  std::vector<std::string> entries;
  for (const TSurveyAttendeeItem& item : Items)
    if (HasSurveyRole(item.Record) && IsRespondent(item.Record))
      entries.push_back(item.Caption + ", " + item.Company);
  // The list is never empty: without respondents its one entry is the placeholder text, which a
  // caller must not take for an attendee.
  if (entries.empty()) entries.push_back(PropertiesText(SCaptionNoRespondents));
  return entries;
}

void TQuestionnairePropertiesModel::ValidateAttendees() const {
  // Reads the document and not Items, so records that have no row in the list count as well.
  const TXMLNodeList owners = FAttendees.SelectNodes("qn:questionnaireattendee[@isowner = \"1\"]");
  if (owners.Length() != 1) Refuse(PropertiesText(SErrorOnlyOneOwner));
  if (owners[0].GetAttribute("isenabled") != "1") Refuse(PropertiesText(SErrorOwnerDisabled));
  // Records without qn:permissions have no role to examine and are passed over.
  for (const TXMLNode& record : FAttendees.SelectNodes("qn:questionnaireattendee[qn:permissions]"))
    if (HasSurveyRole(record) && UserHasPermission(record, EvaluatePermission) &&
        UserHasPermission(record, PermissionRespond))
      Refuse(PropertiesText(SErrorEvaluateAndRespond));
}

// ---- Results -----------------------------------------------------------------------------------------

std::string TQuestionnairePropertiesModel::GetQuestionnaireXML() {
  // The template's content is fetched only now, so trying several templates in the dialog costs
  // one content request, for the last one chosen.
  if (FWrapper.GetAttribute("newtemplate") == "true") {
    const TXMLNode templateWrapper = RequestQuestionnaireTemplate(FServer, Values.TemplateId);
    const TXMLNode content = FWrapper.OwnerDocument().ImportNode(QuestionnaireRoot(templateWrapper), true);
    if (const TXMLNode old = FWrapper.SelectSingleNode("eq:questionnaire"))
      FWrapper.ReplaceChild(content, old);
    else
      FWrapper.AppendChild(content);
  }
  FWrapper.SetAttribute("name", Values.Name);
  FWrapper.SetAttribute("description", Replaced(Values.Description, "\r\n", "<br />"));
  FWrapper.SetAttribute("eventquestionnairetemplateid", Values.TemplateId);
  FWrapper.SetAttribute("significantdigits", IntToStr(Values.SignificantDigits));
  // The dates in Values are local and are stored in UTC; Load converts them the other way.
  FWrapper.SetAttribute("duedatetime", ToISOUTC(Values.DueDateTime));
  FWrapper.SetAttribute("forceevaluatorduedatetime", Values.ForceEvaluatorDueDate ? "1" : "0");
  FWrapper.SetAttribute("evaluatorduedatetime", ToISOUTC(Values.EvaluatorDueDateTime));
  // Must follow the template exchange above, or the name would be set on content that is then
  // replaced.
  if (const TXMLNode questionnaire = FWrapper.SelectSingleNode("eq:questionnaire"))
    questionnaire.SetAttribute("name", Values.Name);
  return FWrapper.Xml();
}

std::string TQuestionnairePropertiesModel::GetAttendeesXML() const {
  // Works on a copy, because the rows in Items still refer to the records without a role that are
  // removed from the result.
  const TXMLNode copy = LoadQuestionnaireXML(FAttendees.Xml());
  for (const TXMLNode& record : copy.SelectNodes("qn:questionnaireattendee[not(qn:permissions)]")) record.Detach();
  return copy.Xml();
}
