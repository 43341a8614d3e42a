#pragma once
// What the attendees page, the project flows and the main window do with a project's attendees
// beyond editing them: e-mail them through the composer, invite the bidders, and export them as
// CSV. The event is the project's qn:event element.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* SErrorCannotEmailAttendees =
    "_CErrorCannotEmailAttendees|You do not have permission to e-mail the attendees of this project.";

inline constexpr int EmailTemplateAttendees = 10;
inline constexpr int EmailTemplateProjectInvitation = 2;

// Opens the composer with every given attendee as a bcc recipient (none: an empty recipient
// list); true when the mail was sent. Refuses without the right to e-mail attendees: subdomain
// permission 108 in the administrator view, else 606 in the current user's own attendee.
bool EmailAttendees(const TXMLNode& event, int templateTypeId, const std::vector<TXMLNode>& attendees);

// The enabled bidder attendees holding permission 1205.
std::vector<TXMLNode> ProjectInvitationRecipients(const TXMLNode& event);
// EmailAttendees with the invitation template and ProjectInvitationRecipients.
bool EmailProjectInvitation(const TXMLNode& event);

// The export document: qn:attendees with the project's eventid and a deep copy of each attendee.
TXMLNode AttendeeExportXML(const TXMLNode& event, const std::vector<TXMLNode>& attendees);
// Asks for a CSV file and writes the attendees to it through export/UserCSV.xsl, with the
// subdomain's roles as GPermissionsXML. Nothing is written when the user cancels.
void ExportAttendeesToCSV(const TXMLNode& event, const std::vector<TXMLNode>& attendees);
