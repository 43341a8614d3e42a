#pragma once
// The refusals that every attendee list with access roles gives (contracts, scorecards): one text
// of each, so that two modules' windows can be used side by side.

inline constexpr const char* SErrorUserCannotGrantAnyRoles = "_CErrorCannotGrantAnyRoles|The user \"%s\" cannot be assigned any role.";
inline constexpr const char* SErrorCannotChangeOwnRole = "_CErrorCannotChangeOwnRole|You cannot change your own permissions.";
inline constexpr const char* SErrorAttendeeCannotGrantRole =
    "_CErrorAttendeeCannotGrantRole|You do not have permission as an attendee to grant this role.  Please try again.";
inline constexpr const char* SErrorCannotBeGrantedRole =
    "_CErrorCannotBeGrantedRole|The user \"%s\" cannot be granted this role.  Please try again.";
