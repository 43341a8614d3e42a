#pragma once
// The rights of the scorecard module (permission module 4). The subdomain-level ones are the
// signed-in user's, read through the permission cache; the scorecard-level ones are an
// attendee's, read from the attendee's permissions against the module's roles. The windows test
// them explicitly; no data-object class declares them.

#include "client/core/UnitQVPermissions.h"

class TQVScorecardAttendee;

// Subdomain level.
inline constexpr int PermissionCreateScorecards = 1702;
inline constexpr int PermissionSeeAllScorecards = 1703;
inline constexpr int PermissionViewAnyScorecardReports = 1704;
inline constexpr int PermissionEditAnyScorecard = 1705;
inline constexpr int PermissionManageAnyScorecardEvaluations = 1706;
inline constexpr int PermissionDeleteAnyScorecard = 1707;
inline constexpr int PermissionMetricAdministration = 1708;
// Scorecard level.
inline constexpr int PermissionScorecardViewReports = 1801;
inline constexpr int PermissionScorecardEdit = 1802;
inline constexpr int PermissionScorecardManageEvaluations = 1803;
inline constexpr int PermissionScorecardEvaluateInternal = 1804;
inline constexpr int PermissionScorecardDelete = 1805;
inline constexpr int PermissionScorecardSelfAssessInternal = 1806;
inline constexpr int PermissionScorecardEvaluateBidder = 1901;
inline constexpr int PermissionScorecardSelfAssessBidder = 1902;

// The signed-in user holds the subdomain-level right (false when not signed in).
bool HasScorecardSubdomainPermission(int permission);
// The attendee's role (among the scorecard module's roles) grants the scorecard-level right;
// the permission objects' own messages are raised when the roles do not fit.
bool HasScorecardAttendeePermission(TQVScorecardAttendee& attendee, int permission, TQVPermissionRoles& roles);
