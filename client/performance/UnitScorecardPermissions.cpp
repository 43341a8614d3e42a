/*
 * Answers two permission questions at access level: subdomain rights from the global permission
 * cache, scorecard rights from an attendee's own permissions judged against the roles passed in.
 */
#include "client/performance/UnitScorecardPermissions.h"

#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/performance/UnitQVScorecard.h"

bool HasScorecardSubdomainPermission(int permission) {
  return GQVPermissionsCache != nullptr && GQVPermissionsCache->HasPermission(permission, pmAccess);
}

bool HasScorecardAttendeePermission(TQVScorecardAttendee& attendee, int permission, TQVPermissionRoles& roles) {
  return attendee.GetPermissions().HasPermission(permission, roles, pmAccess);
}
