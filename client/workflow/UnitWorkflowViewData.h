#pragma once
// The values the workflow style sheets draw from, written into the copy before each display:
// the progress of every activity, the calendar month and the scheduled trigger times. Also the
// rule of who takes part in an activity and how an attendee's status element is found, shared by
// the tree, the progress and the attendee commands.

#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

// True when the activity lists the attendee, or its group string holds the attendee's owner
// flag, its role (enabled attendees) or "isenabled=0" (disabled attendees).
bool IsAttendeeInActivity(const TXMLNode& activity, const TXMLNode& attendee);
// The activity's qn:attendeestatus of the attendee, else its qn:nonattendeestatus; with create,
// a taking-part attendee without either gets a qn:nonattendeestatus appended. Nothing otherwise.
TXMLNode FindAttendeeStatus(const TXMLNode& activity, const TXMLNode& attendee, bool create);
// "|value|" occurs in the group string.
bool ContainsGroup(const std::string& groups, const std::string& value);

// nowUtc is the current UTC time; the local zone is the process's (UTCToLocalDateTime).
void ComputeActivityProgress(const TXMLNode& workflow, const TXMLNode& project, TDateTime nowUtc);
void BuildCalendar(const TXMLNode& workflow, TDateTime nowUtc);
void ScheduleTriggerTimes(const TXMLNode& workflow, const TXMLNode& catalogue);
// The three above, in this order.
void ComputeViewData(const TXMLNode& workflow, const TXMLNode& project, const TXMLNode& catalogue, TDateTime nowUtc);
