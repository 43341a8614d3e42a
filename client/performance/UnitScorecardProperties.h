#pragma once
// A scorecard's basic setup without widgets: name, description and opt-out default; the subject
// companies; the attendees with their roles (self-assessors of subject companies included); the
// calculated metrics it uses; and the self-assessment list over the subjects' users. Everything
// is written into a private copy of the scorecard; nothing is sent to the service here, only the
// users and roles needed for the checks are asked for (through IScorecardRoleRules).

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/core/UnitAttendeeRoleTexts.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"

class TQVCompanies;
class TQuarnelServer;

inline constexpr const char* SErrorNoScorecardName = "_CErrorNoName|Please specify a name for the scorecard.";
inline constexpr const char* SErrorSubjectHasSelfAssessmentAttendees =
    "_CErrorSubjectHasSelfAssessmentAttendees|The subject \"%s\" cannot be removed because one or more users in this "
    "company are invited for a self-assessment.  Please remove the attendees and try again.";
inline constexpr const char* SErrorCannotGrantSelfAnyRoles =
    "_CErrorCannotGrantAnyRoles|You cannot be granted any role to this scorecard.  Please contact your system "
    "administrator.";
inline constexpr const char* SErrorCannotGrantScorecardRole =
    "_CErrorCannotGrantRole|You do not have permission to grant this role.  Please try again.";
inline constexpr const char* SErrorCannotHaveSelfAssessmentRole =
    "_CErrorCannotHaveSelfAssessmentRole|The user \"%s\" cannot be granted this role.  Self-assessment roles can only "
    "be granted to users whose company is specified as a subject.  If you want this user to perform a "
    "self-assessment, please first add their company as a subject and try again.";
inline constexpr const char* SErrorCannotRemoveSelf =
    "_CErrorCannotRemoveSelf|You cannot remove yourself as an attendee of this scorecard.";
inline constexpr const char* SErrorNoAdministrator =
    "_CErrorNoAdministrator|The scorecard must have at least one administrator before continuing.";
inline constexpr const char* SErrorInvalidCheckboxState = "_CErrorInvalidCheckboxState|Invalid checkbox state";
inline constexpr const char* SErrorInvalidAttendeeSortColumn = "invalid sort column";

// The role rules the setup needs: the scorecard module's roles of the viewed subdomain, the
// signed-in user, the grant and fit checks, and users asked for once and kept.
class IScorecardRoleRules {
public:
  virtual ~IScorecardRoleRules() = default;
  virtual TQVPermissionRoles& Roles() = 0;
  virtual TQVUser& CurrentUser() = 0;
  virtual bool CurrentUserCanGrantRole(TQVPermissionRole& role) = 0;
  virtual bool CanGrantRole(TQVPermissions& granter, TQVPermissionRole& role) = 0;
  virtual bool RoleFitsUserRights(TQVUser& user, TQVPermissionRole& role) = 0;
  virtual TQVPermissionRole* FindAssignableRole(TQVUser& user) = 0;
  // The user of that id, requested on first use.
  virtual TQVUser& User(const std::string& userId) = 0;
};

// The rules of the viewed subdomain's permission cache, users asked of the session.
std::unique_ptr<IScorecardRoleRules> CreateConnectionScorecardRoleRules(TQuarnelServer& session);

// Grants 1806 or 1902.
bool IsSelfAssessmentRole(TQVPermissionRole& role);
int RoleUserType(TQVPermissionRole& role);
TQVPermissionRole* FindScorecardRole(TQVPermissionRoles& roles, const std::string& roleId);

// The message to attendees of a scorecard as the module's page link and the setup wizard open it:
// each attendee a blind copy with the fields the templates read (its role's name among roles as
// "access"), the scorecard's header as the data field "Scorecard"; deleted attendees are left out.
TSendEmailRequest ScorecardAttendeesEmail(TQVScorecard& scorecard, const std::vector<TQVScorecardAttendee*>& attendees,
                                          TQVPermissionRoles* roles);
// The attendees that are not deleted, in list order.
std::vector<TQVScorecardAttendee*> LiveScorecardAttendees(TQVScorecard& scorecard);

class TScorecardPermissionsHelper {
public:
  explicit TScorecardPermissionsHelper(IScorecardRoleRules& rules) : FRules(&rules) {}
  void Init(TQVScorecard& scorecard, TQVUser& user);
  TQVPermissionRole* FindRole(TQVUser& user);

  bool RequireSelfAssessment = false;
  bool PreferSelfAssessment = false;
  bool ExcludeSelfAssessment = false;

private:
  TQVPermissionRole* Search(TQVUser& user, bool require);
  IScorecardRoleRules* FRules;
};

struct TScorecardGeneralValues {
  std::string Name;
  std::string Description;  // lines separated by CR LF
  bool AlwaysUseOptOut = true;
};

struct TScorecardAccessEntry {
  bool Separator = false;
  std::string Caption;
  int RoleId = 0;
};

// Attendee list columns.
inline constexpr int AttendeeSortName = 0;
inline constexpr int AttendeeSortCompany = 1;
inline constexpr int AttendeeSortAccess = 2;

// Removes a child the service does not know from its list; flags a known one as deleted.
void RemoveScorecardChild(TQVDataObjectList& list, TQVDataObject& item, bool isNew);

class TScorecardPropertiesModel {
public:
  // A copy of the scorecard (a new empty one when none is given).
  TScorecardPropertiesModel(TQVScorecard* scorecard, IScorecardRoleRules& rules, bool childSubdomain);
  ~TScorecardPropertiesModel();

  TQVScorecard& Scorecard() { return *FCopy; }
  IScorecardRoleRules& Rules() { return *FRules; }
  bool IsNewScorecard() { return FCopy->IsNew(); }

  // General page.
  TScorecardGeneralValues LoadGeneral();
  void ValidateGeneral(const TScorecardGeneralValues& values);
  void ApplyGeneral(const TScorecardGeneralValues& values);

  // Subjects page: the live subjects by name.
  std::vector<TQVScorecardSubject*> Subjects();
  void AddSubjects(const std::string& companiesXml);
  // In the given order; a refusal leaves the subjects removed before it removed.
  void RemoveSubjects(const std::vector<TQVScorecardSubject*>& subjects);

  // Attendees page. A new scorecard outside a child subdomain gets the signed-in user first.
  void LoadAttendees();
  std::vector<TQVScorecardAttendee*> Attendees(int sortColumn = AttendeeSortName);
  TQVPermissionRole* RoleOf(TQVScorecardAttendee& attendee);
  std::string RoleName(TQVScorecardAttendee& attendee);
  std::vector<TScorecardAccessEntry> AccessEntries();
  // Raises the first refusal of giving the role to the attendee.
  void CheckGrant(TQVScorecardAttendee& attendee, TQVPermissionRole& role);
  // All or nothing.
  void GrantRole(const std::vector<TQVScorecardAttendee*>& attendees, TQVPermissionRole& role);
  void AddAttendees(const std::string& usersXml);
  void RemoveAttendees(const std::vector<TQVScorecardAttendee*>& attendees);
  void ValidateAttendees();
  // The self-assessment dialog's list taken over whole.
  void ReplaceAttendees(TQVScorecardAttendees& attendees);
  bool IsSignedInUser(TQVScorecardAttendee& attendee);

  // Metrics page: live, enabled definitions by field name.
  std::vector<TQVScorecardMetricDefinition*> MetricRows(TQVScorecardMetricDefinitions& definitions);
  bool IsMetricChecked(TQVScorecardMetricDefinition& definition);
  void ToggleMetric(TQVScorecardMetricDefinition& definition);

private:
  TQVScorecardMetric* FindMetric(const std::string& definitionId);

  std::unique_ptr<TQVScorecard> FCopy;
  IScorecardRoleRules* FRules;
  bool FChildSubdomain;
  // Metric uses have no key of their own: the ones made here are the new ones.
  std::set<TQVScorecardMetric*> FNewMetrics;
};

// The self-assessment list: every active user of the subject companies, ticked when an attendee.
class TScorecardSelfAssessmentModel {
public:
  TScorecardSelfAssessmentModel(TQVScorecard& scorecard, IScorecardRoleRules& rules);
  ~TScorecardSelfAssessmentModel();

  // "id1,id2,...," of every subject, deleted ones included.
  std::string CompanyIDs();
  // Fills the rows from the service's companies answer (enabled companies and users only).
  void Load(TQVCompanies& companies);
  // Asks the session for the subjects' companies and fills the rows.
  void Request(TQuarnelServer& session);

  struct TRow {
    TQVUser* User = nullptr;
    std::string Company;
  };
  std::vector<TRow>& Rows() { return FRows; }
  TQVScorecardAttendee* AttendeeOf(const TRow& row);
  bool IsChecked(const TRow& row);
  std::string RoleName(const TRow& row);
  // state: 1 unchecked, 2 checked.
  void SetChecked(TRow& row, int state);
  void Toggle(TRow& row);
  // Column 0 company, 1 user, 2 role; case-insensitive.
  void Sort(int column, bool ascending);

  TQVScorecard& Copy() { return *FCopy; }
  TQVScorecardAttendees& GetAttendees() { return FCopy->GetAttendees(); }

private:
  std::unique_ptr<TQVScorecard> FCopy;
  IScorecardRoleRules* FRules;
  std::unique_ptr<TQVCompanies> FCompanies;
  std::vector<TRow> FRows;
};
